#!/usr/bin/python3
"""markdown_roundtrip.py - does qrvl's Markdown say what its html5 page says?

Every RTF document given (files, or folders searched for *.rtf) is converted
twice by the qrvl tool: to the html5 page, and to Markdown, which cmark-gfm
renders to HTML (extensions table, strikethrough, footnotes; not autolink, so
that bare addresses stay text as on the page; --unsafe, so that the HTML the
Markdown holds on purpose, <sup>, <a id>, table blocks, is kept). Both are
parsed by html5lib and compared:

  words   F1 of the multisets of words (Unicode \\w+, NFKC): 1.000 = the same
          words as often. The label a browser draws for an <ol> item counts
          as a word on both sides; the notes' marks and links back are left out
          (a Markdown renderer numbers notes itself).
  order   the fraction of the page's words found in the same order, in the
          main text (a renderer orders the notes by their first mark).
  counts  headings, list items (not the rendered footnote list), table cells,
          links (note marks and links back left out) and pictures.

A document passes with words >= 0.995, order >= 0.99 and every count equal.
Prints one line per document and a summary; the exit status is 1 when any
fails (2 when a tool is missing).

Usage: markdown_roundtrip.py --qrvl build/linux/qrvl [--cmark cmark-gfm] PATH...
"""
import argparse
import collections
import difflib
import os
import re
import shutil
import subprocess
import sys
import threading
import unicodedata

try:
    import html5lib
except ImportError:
    print("markdown_roundtrip: html5lib is missing (Debian: python3-html5lib)", file=sys.stderr)
    sys.exit(2)

WORD = re.compile(r"\w+", re.UNICODE)
NS = "{http://www.w3.org/1999/xhtml}"
SKIP = {"head", "script", "style", "template"}
# Elements that end a word where they start and end; inline ones do not.
BLOCK = {"p", "br", "div", "td", "th", "tr", "li", "ul", "ol", "table", "h1", "h2", "h3", "h4", "h5", "h6",
         "hr", "blockquote", "pre", "section", "body", "header", "footer", "thead", "tbody", "img"}
COUNTED = ("headings", "items", "cells", "links", "pictures")


def roman(n, upper):
    pairs = [(1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"),
             (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]
    out = ""
    for value, digits in pairs:
        while n >= value:
            out += digits
            n -= value
    return out.upper() if upper else out


def letters(n, upper):
    out = ""
    while n > 0:
        n, r = divmod(n - 1, 26)
        out = chr(ord("a") + r) + out
    return out.upper() if upper else out


def drawn_label(kind, n):
    """The label a browser draws for item n of an <ol type=kind>."""
    if kind in "aA" and n > 0:
        return letters(n, kind == "A")
    if kind in "iI" and 0 < n < 4000:
        return roman(n, kind == "I")
    return str(n)


def is_note_link(a):
    """A note's mark or its link back, in either page."""
    return (a.get("role") in ("doc-noteref", "doc-backlink") or "data-footnote-ref" in a.attrib
            or "data-footnote-backref" in a.attrib)


def is_notes(el):
    """The notes at the end: the page's sections, the rendered footnote list."""
    return el.tag == NS + "section" and ("data-footnotes" in el.attrib or el.get("role") == "doc-endnotes")


class Reading:
    """The words and counts of one parsed page."""

    def __init__(self):
        self.main, self.notes = [], []
        self.parts = self.main
        self.count = collections.Counter()

    def walk(self, el, note_list=False, label=None):
        """note_list: el is the rendered footnote list, whose items are the notes."""
        tag = el.tag[len(NS):] if isinstance(el.tag, str) and el.tag.startswith(NS) else None
        if tag is None or tag in SKIP:
            if el.tail:
                self.parts.append(el.tail)
            return
        # A note's mark is drawn by the Markdown renderer in numbers of its
        # own; its link back is "1" on the page, an arrow in Markdown.
        if tag == "a" and is_note_link(el):
            if el.tail:
                self.parts.append(el.tail)
            return
        if is_notes(el):
            self.parts = self.notes
            for child in el:
                self.walk(child, child.tag == NS + "ol" and "data-footnotes" in el.attrib)
            self.parts = self.main
            if el.tail:
                self.parts.append(el.tail)
            return
        if tag in ("h1", "h2", "h3", "h4", "h5", "h6"):
            self.count["headings"] += 1
        elif tag == "li" and label != "":
            self.count["items"] += 1
        elif tag in ("td", "th"):
            self.count["cells"] += 1
        elif tag == "a" and el.get("href") and not is_note_link(el):
            self.count["links"] += 1
        elif tag == "img":
            self.count["pictures"] += 1
        space = " " if tag in BLOCK else ""
        self.parts.append(space)
        if label:
            self.parts.append(label + " ")
        if el.text:
            self.parts.append(el.text)
        if note_list:  # each item a note: not a list item, no label
            for child in el:
                self.walk(child, False, "")
        elif tag == "ol":
            start = el.get("start", "1")
            n = int(start) if start.lstrip("-").isdigit() else 1
            kind = el.get("type", "1")
            for child in el:
                if isinstance(child.tag, str) and child.tag == NS + "li":
                    value = child.get("value")
                    if value and value.lstrip("-").isdigit():
                        n = int(value)
                    self.walk(child, False, drawn_label(kind, n))
                    n += 1
                else:
                    self.walk(child)
        else:
            for child in el:
                self.walk(child)
        self.parts.append(space)
        if el.tail:
            self.parts.append(el.tail)

    def words(self, parts=None):
        text = "".join(self.main + self.notes if parts is None else parts)
        return WORD.findall(unicodedata.normalize("NFKC", text))


def read_page(html_text):
    tree = html5lib.parse(html_text, treebuilder="etree", namespaceHTMLElements=True)
    body = tree.find(NS + "body")
    reading = Reading()
    if body is not None:
        reading.walk(body)
    return reading


def f1(ours, ref):
    a, b = collections.Counter(ours), collections.Counter(ref)
    common = sum((a & b).values())
    if not ours and not ref:
        return 1.0
    if common == 0:
        return 0.0
    precision, recall = common / sum(a.values()), common / sum(b.values())
    return 2 * precision * recall / (precision + recall)


def in_order(ours, ref):
    if not ref:
        return 1.0
    matcher = difflib.SequenceMatcher(None, ref, ours, autojunk=False)
    return sum(block.size for block in matcher.get_matching_blocks()) / len(ref)


def run(cmd, stdin=None):
    done = subprocess.run(cmd, input=stdin, capture_output=True, timeout=300)
    if done.returncode != 0:
        raise RuntimeError("%s: exit %d: %s" % (cmd[0], done.returncode, done.stderr.decode(errors="replace")[:200]))
    return done.stdout


def render_markdown(cmark, markdown):
    return run([cmark, "--unsafe", "-e", "table", "-e", "strikethrough", "-e", "footnotes"], markdown)


def inputs(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, _, files in sorted(os.walk(path)):
                for name in sorted(files):
                    if name.lower().endswith(".rtf"):
                        yield os.path.join(root, name)
        else:
            yield path


class Refused(Exception):
    pass


def convert(qrvl, rtf, *options):
    done = subprocess.run([qrvl, "convert", "-q", *options, rtf, "-"], capture_output=True, timeout=300)
    return done.returncode, done.stdout


def compare(qrvl, cmark, rtf):
    status, page_html = convert(qrvl, rtf)
    md_status, markdown = convert(qrvl, rtf, "--to", "markdown")
    if status != md_status:
        raise RuntimeError("the page's exit status is %d, the Markdown's %d" % (status, md_status))
    if status != 0:
        raise Refused("both refused (exit status %d)" % status)
    page = read_page(page_html.decode("utf-8"))
    rendered = read_page(render_markdown(cmark, markdown).decode("utf-8"))
    # The renderer orders the notes by their first mark: the order is the main text's.
    result = {"words": f1(rendered.words(), page.words()),
              "order": in_order(rendered.words(rendered.main), page.words(page.main))}
    for name in COUNTED:
        result[name] = (rendered.count[name], page.count[name])
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--qrvl", required=True, help="the qrvl tool")
    ap.add_argument("--cmark", default="cmark-gfm", help="the Markdown renderer (cmark-gfm)")
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args()
    cmark = shutil.which(args.cmark)
    if cmark is None:
        print("markdown_roundtrip: %s is missing (Debian: cmark-gfm)" % args.cmark, file=sys.stderr)
        return 2
    failed = total = compared = 0
    sums = collections.Counter()
    for rtf in inputs(args.paths):
        total += 1
        try:
            r = compare(args.qrvl, cmark, rtf)
        except Refused as e:
            print("ok   %s: %s" % (rtf, e))
            continue
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            failed += 1
            print("FAIL %s: %s" % (rtf, e))
            continue
        compared += 1
        sums["words"] += r["words"]
        sums["order"] += r["order"]
        bad = [n for n in COUNTED if r[n][0] != r[n][1]]
        ok = r["words"] >= 0.995 and r["order"] >= 0.99 and not bad
        failed += not ok
        counts = " ".join("%s %d/%d" % (n, r[n][0], r[n][1]) for n in COUNTED)
        print("%s %s: words %.4f order %.4f %s" % ("ok  " if ok else "FAIL", rtf, r["words"], r["order"], counts))
    if total == 0:
        print("markdown_roundtrip: no RTF documents given")
        return 1
    print("%d documents, %d failed; mean words %.4f, mean order %.4f over the %d converted" %
          (total, failed, sums["words"] / max(compared, 1), sums["order"] / max(compared, 1), compared))
    return 1 if failed else 0


if __name__ == "__main__":
    # Deeply nested documents make deep trees: room for the walk.
    sys.setrecursionlimit(200000)
    threading.stack_size(512 * 1024 * 1024)
    outcome = []
    worker = threading.Thread(target=lambda: outcome.append(main()))
    worker.start()
    worker.join()
    sys.exit(outcome[0] if outcome else 1)
