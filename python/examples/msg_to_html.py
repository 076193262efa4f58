"""The HTML of an Outlook message's body.

An Outlook .msg is a Compound File; its body as RTF is the compressed RTF
property PR_RTF_COMPRESSED (0x1009, binary), the stream
__substg1.0_10090102. python3-olefile reads the stream, qrvl decompresses
and converts it (mail bodies that wrap HTML give that HTML back, cleaned).

    python3 msg_to_html.py MESSAGE.msg [PAGE.html]
"""

import sys

import olefile

import qrvl

RTF_COMPRESSED = "__substg1.0_10090102"


def message_html(path: str) -> str:
    with olefile.OleFileIO(path) as message:
        if not message.exists(RTF_COMPRESSED):
            raise SystemExit(f"{path}: the message has no RTF body")
        body = message.openstream(RTF_COMPRESSED).read()
    rtf = qrvl.decompress(body)  # the RTF itself, to keep or search
    return qrvl.convert(rtf)  # qrvl.convert(body) does both steps at once


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 64
    page = message_html(sys.argv[1])
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="utf-8") as f:
            f.write(page)
    else:
        sys.stdout.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
