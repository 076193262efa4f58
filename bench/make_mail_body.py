#!/usr/bin/env python3
"""Writes an RTF mail body that wraps HTML (\\fromhtml1), as a mail client
encapsulates it, of about SIZE bytes: paragraphs with links, character
references and their RTF fallbacks, styled spans; with --tables most of it
is large tables.

    python3 bench/make_mail_body.py SIZE [--tables] > body.rtf
"""
import sys

HEADER = (r"{\rtf1\ansi\ansicpg1252\fromhtml1 \fbidis \deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}"
          r"{\f1\fmodern Courier New;}{\f2\fnil\fcharset2 Symbol;}{\f3\fmodern\fcharset0 Courier New;}}" "\r\n"
          r"{\colortbl\red0\green0\blue0;\red5\green99\blue193;}" "\r\n"
          r"\uc1\pard\plain\deftab360 \f0\fs24 ")


def tag(n, s):
    return r"{\*\htmltag%d %s}" % (n, s)


def paragraph(i):
    return (tag(148, '<p class="MsoNormal">') + r"\htmlrtf {\htmlrtf0 Paragraph %d of the message" % i +
            tag(84, "&#8217;") + r"\htmlrtf \rquote \htmlrtf0 s body, with " +
            tag(84, '<span style="color:#1F497D">') + r"\htmlrtf {\cf1 \htmlrtf0 styled text\htmlrtf }\htmlrtf0 " +
            tag(92, "</span>") + " and a " +
            tag(84, '<a href="https://example.com/item/%d?ref=mail&amp;x=1">' % i) +
            r"\htmlrtf {\field{\*\fldinst{HYPERLINK " + '"https://example.com/item/%d"' % i +
            r"}}{\fldrslt {\cf1\ul \htmlrtf0 link\htmlrtf }}}\htmlrtf0 " + tag(92, "</a>") + tag(84, "&nbsp;") +
            r"\htmlrtf \~\htmlrtf0 caf\'e9." + r"\htmlrtf\par}\htmlrtf0" + "\r\n" + tag(244, "</p>") +
            tag(1, r"\par "))


def table(i, rows=40, cols=6):
    out = [tag(8, '<table border="1" cellspacing="0" cellpadding="3" style="border-collapse:collapse">'),
           r"\htmlrtf {\htmlrtf0 "]
    for r in range(rows):
        out.append(tag(8, "<tr>"))
        for c in range(cols):
            out.append(tag(8, '<td width="120" valign="top" style="padding:0in 5.4pt">') +
                       tag(148, '<p class="MsoNormal">') + "t%d r%d c%d" % (i, r, c) + tag(244, "</p>") +
                       r"\htmlrtf\cell\htmlrtf0 " + tag(8, "</td>"))
        out.append(r"\htmlrtf\row\htmlrtf0 " + tag(8, "</tr>") + "\r\n")
    out.append(r"\htmlrtf }\htmlrtf0 " + tag(8, "</table>") + tag(1, r"\par "))
    return "".join(out)


def main():
    size = int(sys.argv[1])
    tables = "--tables" in sys.argv[2:]
    parts = [HEADER, tag(19, "<html>"), tag(34, "<head>"),
             tag(161, '<meta http-equiv="Content-Type" content="text/html; charset=us-ascii">'),
             tag(241, r"<style><!--p.MsoNormal \{margin:0in;font-size:11.0pt;\}--></style>"), tag(41, "</head>"),
             tag(50, '<body lang="EN-US">'), tag(64, "")]
    length = sum(len(p) for p in parts)
    i = 0
    while length < size:
        piece = table(i) if tables and i % 4 != 3 else paragraph(i)
        parts.append(piece)
        length += len(piece)
        i += 1
    parts += [tag(58, "</body>"), tag(27, "</html>"), "}"]
    sys.stdout.buffer.write("".join(parts).encode("latin-1"))


if __name__ == "__main__":
    main()
