"""to="markdown": the Markdown rendered back by cmark-gfm (Debian's
cmark-gfm) gives the document's structure, and front_matter adds the
document's properties as YAML."""

from __future__ import annotations

import shutil
import subprocess

import pytest

import qrvl

DOCUMENT = (
    b"{\\rtf1\\ansi{\\stylesheet{\\s1\\outlinelevel0 heading 1;}}{\\info{\\title Minutes}{\\author Ann}}"
    b"{\\s1\\outlinelevel0 Agenda\\par}"
    b"{\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\fi-360\\li720 apples\\par}"
    b"{\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\fi-360\\li720 pears and {\\b 2*3}\\par}"
    b"\\pard Caf\\'e9 [not a link]\\par}"
)


def render(markdown: str) -> str:
    """The HTML cmark-gfm makes of markdown, with GitHub's extensions."""
    cmark = shutil.which("cmark-gfm")
    if cmark is None:
        pytest.fail("cmark-gfm is not installed (Debian's cmark-gfm)")
    done = subprocess.run(
        [cmark, "-e", "table", "-e", "strikethrough", "--to", "html"],
        input=markdown.encode("utf-8"),
        capture_output=True,
        check=True,
    )
    return done.stdout.decode("utf-8")


def test_markdown_renders_back_to_the_structure():
    markdown = qrvl.convert(DOCUMENT, to="markdown")
    html = render(markdown)
    assert "<h1>Agenda</h1>" in html, markdown
    assert "<ul>" in html and "<li>apples</li>" in html.replace("\n", ""), markdown
    assert "<strong>2*3</strong>" in html, markdown
    # Characters stay characters: no emphasis or link made of them.
    assert "Café [not a link]" in html and "<a " not in html, markdown
    assert not markdown.startswith("---")
    # The same from every way in.
    assert qrvl.convert_detailed(DOCUMENT, to="markdown").output == markdown


def test_front_matter_carries_the_properties(tmp_path):
    markdown = qrvl.convert(DOCUMENT, to="markdown", front_matter=True)
    head, _, body = markdown.partition("\n---\n")
    assert head.startswith("---\n"), markdown
    assert "title: " in head and "Minutes" in head and "Ann" in head, head
    assert body.lstrip("\n") == qrvl.convert(DOCUMENT, to="markdown")
    src, dst = tmp_path / "minutes.rtf", tmp_path / "minutes.md"
    src.write_bytes(DOCUMENT)
    qrvl.convert_file(src, dst, to="markdown", front_matter=True)
    assert dst.read_text(encoding="utf-8") == markdown


def test_unknown_format_is_refused():
    with pytest.raises(ValueError):
        qrvl.convert(DOCUMENT, to="docx")
