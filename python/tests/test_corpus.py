"""The package writes what the qrvl tool writes, on every document of
tests/corpus, in HTML, text and Markdown, and tells the same faults as its --report."""

from __future__ import annotations

import json
import os
import pathlib
import subprocess

import pytest
from conftest import ROOT

import qrvl

CORPUS = os.path.join(ROOT, "tests", "corpus")


def corpus_files():
    found = sorted(
        os.path.relpath(os.path.join(folder, name), CORPUS)
        for folder, _, names in os.walk(CORPUS)
        for name in names
        if name.lower().endswith(".rtf")
    )
    assert len(found) > 50, f"no corpus under {CORPUS}"
    return found


@pytest.mark.parametrize("to, extension", [("html", ".html"), ("text", ".txt"), ("markdown", ".md")])
def test_the_package_writes_what_the_tool_writes(tmp_path, tool, to, extension):
    report = tmp_path / "report.jsonl"
    out = tmp_path / "out"
    done = subprocess.run(
        [tool, "convert", "-q", "-r", CORPUS, "-o", str(out), "--to", to, "--report", str(report)],
        capture_output=True,
    )
    # Some documents of the corpus are not RTF at all: refused by both.
    assert done.returncode in (0, 10), done.stderr
    lines = {os.path.relpath(line["path"], CORPUS): line for line in map(json.loads, report.read_text().splitlines())}
    files = corpus_files()
    assert sorted(lines) == files
    converted = 0
    for name in files:
        line = lines[name]
        if line["status"] != 0:
            with pytest.raises(qrvl.Error) as caught:
                qrvl.convert(pathlib.Path(CORPUS, name), to=to)
            assert caught.value.status == line["status"], name
            assert caught.value.text == line["first_fault"]["text"], name
            continue
        expected = (out / (os.path.splitext(name)[0] + extension)).read_bytes().decode("utf-8")
        with open(os.path.join(CORPUS, name), "rb") as f:
            result = qrvl.convert_detailed(f, to=to)
        assert result.output == expected, name
        converted += 1
        assert line["repairs"] == result.repairs, name
        fault = result.first_fault
        if fault is None:
            assert line["first_fault"] is None, name
        else:
            assert line["first_fault"] == {"code": fault.code, "name": fault.name, "text": fault.text,
                                           "offset": fault.offset}, name
    assert converted > 50
