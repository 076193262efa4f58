#!/usr/bin/python3
"""Hostile texts in Markdown: each text of the table below, put in each
place a document may hold it (a paragraph's start and middle, emphasis, a
heading, a list item, the cells of a table, a link's text and address, a
picture's description), is converted by the qrvl tool to its html5 page and
to Markdown; the Markdown, rendered by cmark-gfm (table, strikethrough,
footnotes), must show exactly what the page shows there: the same text of
the element, the same address, the same description.

Usage: hostile_roundtrip.py QRVL [CMARK_GFM]
"""
import shutil
import subprocess
import sys
import urllib.parse

try:
    import html5lib
except ImportError:
    print("hostile_roundtrip: html5lib is missing (Debian: python3-html5lib)")
    sys.exit(1)

NS = "{http://www.w3.org/1999/xhtml}"

# Every character Markdown reads as syntax, alone, at a line's start, doubled,
# in the shapes of the constructs it makes, and beside the others.
HOSTILE = [
    "\\", "*", "_", "`", "[", "]", "<", ">", "&", "~", "!", "#", "-", "+", "=", "|", ":", "(", ")", '"', "'",
    "# heading", "#heading", "###### six", "> quote", "- item", "+ item", "* item", "1. item", "1) item",
    "1986. A great season", "123456789) x", "---", "===", "***", "___", "- - -", "* * *", "    four spaces",
    "\ttab", "  two spaces", "```", "~~~", "```js", "<div>", "<b>bold</b>", "<!-- c -->", "<script>x</script>",
    "&amp;", "&#65;", "&#x41;", "&copy", "AT&T", "a & b", "[a](b)", "![a](b)", "[^1]", "[a]: /b", "[a][b]",
    "a|b", "|a|b|", "**a**", "*a*", "_a_", "__a__", "a_b_c", "snake_case", "_leading", "trailing_",
    "~~a~~", "~a~", "`a`", "``a``", "a\\", "\\*", "\\\\", "x!", "Wow![x]", "http://x.org/a_b_c",
    "<http://x.org>", "www.example.com", "me@example.org", "a  b", "trailing  ", "end\\", "2*3*4", "*", "**",
    "a*b*c", "a**b", "*a **b** c*", "{braces}", "$x$", "a\u00a0b", "\u00ab*\u00bb", "caf\u00e9*", "\u2014_\u2014",
]


def rtf_text(text):
    """text as RTF characters."""
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\t":
            out.append("\\tab ")
        elif ord(ch) > 127:
            out.append("\\u%d?" % (ord(ch) if ord(ch) < 32768 else ord(ch) - 65536))
        else:
            out.append(ch)
    return "".join(out)


PNG = ("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c63f8cfc0f01f"
       "00050001ff89993d1d0000000049454e44ae426082")
LIST = (r"{\*\listtable{\list\listid1{\listlevel\levelnfc23\leveltext\'01\'b7;}}}"
        r"{\*\listoverridetable{\listoverride\listid1\ls1}}")


def document(place, t):
    """An RTF document holding t (already RTF) in a place; the element that shows it is marked."""
    field = r'{\field{\*\fldinst HYPERLINK "%s"}{\fldrslt %s}}'
    return {
        "start": r"{\rtf1 %s\par}" % t,
        "middle": r"{\rtf1 x %s y\par}" % t,
        "after break": r"{\rtf1 x\line %s\par}" % t,
        "bold": r"{\rtf1 x {\b %s} y\par}" % t,
        "italic start": r"{\rtf1{\i %s} y\par}" % t,
        "strike": r"{\rtf1 x{\strike %s}y\par}" % t,
        "heading": r"{\rtf1\pard\outlinelevel0 %s\par}" % t,
        "list item": r"{\rtf1%s\pard\ls1\ilvl0 %s\par}" % (LIST, t),
        "cell": r"{\rtf1\trowd\cellx1000\cellx2000\intbl %s\cell b\cell\row\trowd\cellx1000\cellx2000\intbl c\cell %s\cell\row}"
        % (t, t),
        "link text": r"{\rtf1 %s\par}" % (field % ("http://x.org/", t)),
        "link address": r"{\rtf1 %s\par}" % (field % ("http://x.org/" + t.replace('"', ""), "go")),
        "alt": r"{\rtf1{\pict{\*\picprop{\sp{\sn wzDescription}{\sv %s}}}\picw1\pich1\pngblip %s}\par}" % (t, PNG),
    }[place]


PLACES = ["start", "middle", "after break", "bold", "italic start", "strike", "heading", "list item", "cell",
          "link text", "link address", "alt"]


def body(html_text):
    return html5lib.parse(html_text, treebuilder="etree", namespaceHTMLElements=True).find(NS + "body")


def text_of(el):
    parts = [el.text or ""]
    for child in el:
        parts.append(text_of(child))
        parts.append(child.tail or "")
    return "".join(parts)


def shown(el):
    """What a reader sees: the text of every block, their links' addresses and pictures' descriptions."""
    blocks = []
    for e in el.iter():
        tag = e.tag[len(NS):] if isinstance(e.tag, str) else ""
        if tag in ("p", "h1") or (tag in ("li", "td", "th") and e.find(NS + "p") is None):
            blocks.append(" ".join(text_of(e).split()))
        elif tag == "a" and e.get("href"):
            # The renderer percent-encodes [ ] and the like, which reads the same.
            blocks.append("href=" + urllib.parse.unquote(e.get("href")))
        elif tag == "img":
            blocks.append("alt=" + e.get("alt", ""))
    return blocks


def main():
    qrvl = sys.argv[1]
    cmark = shutil.which(sys.argv[2] if len(sys.argv) > 2 else "cmark-gfm")
    if cmark is None:
        print("hostile_roundtrip: cmark-gfm is missing (Debian: cmark-gfm; tools/deps.sh cmark-gfm)")
        return 1
    failures = checked = 0
    for text in HOSTILE:
        for place in PLACES:
            rtf = document(place, rtf_text(text)).encode()
            page = subprocess.run([qrvl, "convert", "-q", "--no-style", "-", "-"], input=rtf, capture_output=True)
            md = subprocess.run([qrvl, "convert", "-q", "--to", "markdown", "-", "-"], input=rtf, capture_output=True)
            if page.returncode != 0 or md.returncode != 0:
                print("FAIL %r in %s: exit statuses %d, %d" % (text, place, page.returncode, md.returncode))
                failures += 1
                continue
            rendered = subprocess.run([cmark, "--unsafe", "-e", "table", "-e", "strikethrough", "-e", "footnotes"],
                                      input=md.stdout, capture_output=True, check=True)
            want, got = shown(body(page.stdout.decode())), shown(body(rendered.stdout.decode()))
            checked += 1
            if want != got:
                failures += 1
                print("FAIL %r in %s:\n  page     %r\n  markdown %r\n  source   %r" %
                      (text, place, want, got, md.stdout.decode()))
    print("%d hostile texts in %d places: %d checked, %d failed" % (len(HOSTILE), len(PLACES), checked, failures))
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
