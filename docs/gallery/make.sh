#!/usr/bin/env bash
# The gallery: for each document below, qrvl's page beside LibreOffice's
# own HTML export of the same document, both drawn by headless Chromium at
# one window size, side by side in one PNG (docs/gallery/NAME.png).
#
# Run by hand, not in CI:  bash docs/gallery/make.sh
# It needs a built qrvl (build/linux/qrvl, or QRVL=/path/to/qrvl) and the
# Debian packages libreoffice-writer, chromium and python3-pil:
#   apt-get install libreoffice-writer chromium python3-pil fonts-wqy-microhei
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
qrvl=${QRVL:-$root/build/linux/qrvl}
width=${GALLERY_WIDTH:-760}
height=${GALLERY_HEIGHT:-1000}
[ -x "$qrvl" ] || { echo "no qrvl at $qrvl: build it (cmake --preset linux && cmake --build --preset linux) or set QRVL" >&2; exit 1; }
for tool in soffice chromium /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install libreoffice-writer chromium python3-pil" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "python3-pil is missing: apt-get install python3-pil" >&2; exit 1; }

# name | document (from the repository root) | what it shows
documents=(
    "letter|tests/corpus/rtfpipe/Issue52.rtf|a business letter"
    "word_list|tests/corpus/tika/testRTFListMicrosoftWord.rtf|a Word list"
    "nested_table|tests/corpus/rtfpipe/nested_table_report.rtf|a nested table"
    "pictures|tests/corpus/tika/testRTFRegularImages.rtf|pictures"
    "metafile|docs/gallery/fixtures/metafiles.rtf|Windows metafiles (a WMF chart, an EMF diagram)"
    "japanese|tests/corpus/tika/testRTFJapanese.rtf|Japanese"
    "right_to_left|docs/gallery/fixtures/right_to_left.rtf|right to left (Hebrew, Arabic)"
    "footnotes|tests/corpus/rtfpipe/phprtflite_footnotes.rtf|footnotes"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" # LibreOffice's profile, apart from the user's
mkdir -p "$HOME"

shot() { # shot PAGE PNG: the page drawn by headless Chromium
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --allow-file-access-from-files \
        --window-size="$width,$height" --screenshot="$2" "file://$1" >/dev/null 2>&1
}

for entry in "${documents[@]}"; do
    IFS='|' read -r name document what <<<"$entry"
    echo "$name: $document"
    mkdir -p "$work/$name/qrvl" "$work/$name/lo"
    cp "$root/$document" "$work/$name/$name.rtf"
    "$qrvl" convert -q "$work/$name/$name.rtf" "$work/$name/qrvl/$name.html" || true
    (cd "$work/$name/lo" && soffice --headless --convert-to html --outdir "$work/$name/lo" "$work/$name/$name.rtf" \
        >/dev/null 2>&1) || true
    shot "$work/$name/qrvl/$name.html" "$work/$name/qrvl.png"
    shot "$work/$name/lo/$name.html" "$work/$name/lo.png"
    /usr/bin/python3 - "$work/$name/qrvl.png" "$work/$name/lo.png" "$here/$name.png" "$what" "$document" <<'PY'
import sys
from PIL import Image, ImageDraw
left, right, out, what, document = sys.argv[1:6]
def load(path):
    try:
        return Image.open(path).convert("RGB")
    except OSError:
        return None
a, b = load(left), load(right)
w = max(i.width for i in (a, b) if i) if (a or b) else 760
h = max(i.height for i in (a, b) if i) if (a or b) else 1000
band, gap = 44, 12
sheet = Image.new("RGB", (2 * w + gap, h + band), "#d0d0d0")
draw = ImageDraw.Draw(sheet)
for x, image, label in ((0, a, "qrvl"), (w + gap, b, "LibreOffice (--convert-to html)")):
    draw.text((x + 8, 6), label, fill="black")
    draw.text((x + 8, 24), what + " - " + document, fill="#404040")
    if image:
        sheet.paste(image, (x, band))
    else:
        draw.text((x + 8, band + 8), "no page", fill="red")
sheet.save(out, optimize=True)
PY
done
echo "written: $(cd "$here" && ls ./*.png | tr '\n' ' ')"
