#!/usr/bin/python3
"""markdown_page.py - an RTF document's Markdown, rendered as an HTML page.

For scoring a Markdown writer with tools that read HTML (fidelity.py's
--conv): the Markdown is made by qrvl (--qrvl TOOL) or by pandoc
(--pandoc: pandoc -f rtf -t gfm), rendered by cmark-gfm with the table,
strikethrough and footnotes extensions (not autolink: bare addresses stay
text, as on a page), and the rendered footnotes are marked as notes
(role="doc-endnotes"), as a page marks its own.

Usage:
  markdown_page.py --qrvl build/linux/qrvl IN.rtf OUT.html
  markdown_page.py --pandoc IN.rtf OUT.html
  fidelity.py --peers '' \\
    --conv "qrvl-md=/usr/bin/python3 tools/markdown_page.py --qrvl build/linux/qrvl {in} {out}" \\
    --conv "pandoc-gfm=/usr/bin/python3 tools/markdown_page.py --pandoc {in} {out}" DOCUMENTS
"""
import argparse
import subprocess
import sys


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    who = ap.add_mutually_exclusive_group(required=True)
    who.add_argument("--qrvl", help="the qrvl tool")
    who.add_argument("--pandoc", action="store_true", help="pandoc -f rtf -t gfm")
    ap.add_argument("--cmark", default="cmark-gfm")
    ap.add_argument("--timeout", type=float, default=170,
                    help="seconds the converter may take (under fidelity.py's own limit, which ends only this script)")
    ap.add_argument("input")
    ap.add_argument("output")
    args = ap.parse_args()
    if args.qrvl:
        cmd = [args.qrvl, "convert", "-q", "--to", "markdown", args.input, "-"]
    else:
        cmd = ["pandoc", "-f", "rtf", "-t", "gfm", args.input]
    try:
        made = subprocess.run(cmd, capture_output=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        sys.stderr.write(f"markdown_page: {cmd[0]} took over {args.timeout:g} s\n")
        return 124
    if made.returncode != 0:
        sys.stderr.write(made.stderr.decode(errors="replace"))
        return made.returncode
    rendered = subprocess.run([args.cmark, "--unsafe", "-e", "table", "-e", "strikethrough", "-e", "footnotes"],
                              input=made.stdout, capture_output=True, check=True).stdout.decode()
    rendered = rendered.replace("<section class=\"footnotes\" data-footnotes>",
                                "<section class=\"footnotes\" data-footnotes role=\"doc-endnotes\">")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n")
        f.write(rendered)
        f.write("</body>\n</html>\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
