"""The recipes of python/examples, run as a user runs them."""

from __future__ import annotations

import json
import os
import re
import subprocess
import sys

from conftest import ROOT
from fixtures import outlook_message

import qrvl

EXAMPLES = os.path.join(ROOT, "python", "examples")
BODY = b"{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 {\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}{\\*\\htmltag64 <p>}Caf\\'e9 " \
    b"{\\*\\htmltag84 <b onclick=\"x()\">}bold{\\*\\htmltag92 </b>}{\\*\\htmltag72 </p>}{\\*\\htmltag59 </body>}}"


def run(script: str, *args: str) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, os.path.join(EXAMPLES, script), *args], capture_output=True, text=True, timeout=600
    )


def test_msg_to_html(tmp_path):
    msg = tmp_path / "minutes.msg"
    msg.write_bytes(outlook_message(BODY))
    done = run("msg_to_html.py", str(msg), str(tmp_path / "minutes.html"))
    assert done.returncode == 0, done.stderr
    page = (tmp_path / "minutes.html").read_text(encoding="utf-8")
    assert page == qrvl.convert(BODY)
    assert "Caf\u00e9 <b>bold</b>" in page and "onclick" not in page
    # A stored (uncompressed) body, to standard output.
    msg.write_bytes(outlook_message(BODY, compress=False))
    done = run("msg_to_html.py", str(msg))
    assert done.returncode == 0 and done.stdout == page


def make_tree(root, files):
    for name, data in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


TREE = {
    "a.rtf": b"{\\rtf1 first\\par}",
    "deep/b.RTF": b"{\\rtf1 second {\\b open\\par}",
    "deep/er/c.rtf": b"%PDF-1.4 not rtf",
    "deep/er/notes.txt": b"not converted",
}


def test_folder_to_markdown_on_threads(tmp_path):
    make_tree(tmp_path / "in", TREE)
    done = run("folder_to_markdown.py", str(tmp_path / "in"), str(tmp_path / "out"), "--jobs", "4")
    assert done.returncode == 1  # one failed
    assert "3 files, 2 converted, 1 failed" in done.stdout
    assert (tmp_path / "out" / "a.md").read_text() == qrvl.convert(TREE["a.rtf"], to="markdown", front_matter=True)
    b = (tmp_path / "out" / "deep" / "b.md").read_text()
    assert b == qrvl.convert(TREE["deep/b.RTF"], to="markdown", front_matter=True) and "second" in b
    assert not (tmp_path / "out" / "deep" / "er" / "c.md").exists()
    assert "NotRtf" in done.stderr and "UnmatchedBrace" in done.stderr


def test_dask_batch_on_two_workers(tmp_path):
    make_tree(tmp_path / "in", TREE)
    for i in range(20):
        make_tree(tmp_path / "in", {f"many/{i:02}.rtf": b"{\\rtf1 document %d\\par}" % i})
    done = run("dask_batch.py", str(tmp_path / "in"), str(tmp_path / "out"), "--workers", "2")
    assert done.returncode == 0, done.stderr
    summary = re.search(r"(\d+) files, ([0-9.]+) seconds, (\d+) workers", done.stdout)
    assert summary and summary.group(1) == "23" and summary.group(3) == "2", done.stdout
    lines = [json.loads(line) for line in (tmp_path / "out" / "report.jsonl").read_text().splitlines()]
    by_name = {os.path.relpath(line["path"], tmp_path / "in"): line for line in lines}
    assert len(by_name) == 23
    assert by_name["a.rtf"]["status"] == 0 and by_name["a.rtf"]["first_fault"] is None
    assert by_name["deep/b.RTF"]["first_fault"]["name"] == "UnmatchedBrace"
    assert by_name["deep/b.RTF"]["repairs"] == 1
    assert by_name["deep/er/c.rtf"]["name"] == "NotRtf" and by_name["deep/er/c.rtf"]["status"] == 10
    page = (tmp_path / "out" / "many" / "07.html").read_text()
    assert page == qrvl.convert(b"{\\rtf1 document 7\\par}")
