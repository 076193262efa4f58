#!/usr/bin/python3
"""Compares the decoders of src/codepage (through the codepage_dump program)
with Python's codecs: every byte of each single-byte page, every byte and
every pair after a lead byte of each double-byte page, a large set of UTF-8
sequences, and the language tags of locale.windows_locale.

Usage: /usr/bin/python3 tests/codepage_check.py [EMULATOR...] PATH/TO/codepage_dump
(an emulator such as qemu-i386 runs the program of a 32-bit build)
Prints each difference (at most 20 per page) and exits 1 if there is any.
"""
import codecs
import locale
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import gen_codepages  # noqa: E402  (the list of pages and the tag corrections)

DUMP = sys.argv[1:]
failures = 0


def run(args, stdin=""):
    out = subprocess.run(DUMP + args, input=stdin, capture_output=True, text=True, check=True).stdout
    result = {}
    for line in out.splitlines():
        key, _, value = line.partition("=")
        result[key] = value
    return result


def as_hex(text):
    return " ".join(f"{ord(c):X}" for c in text)


def strict(codec, data):
    try:
        return codecs.decode(bytes(data), codec)
    except UnicodeDecodeError:
        return None


def compare(name, got, expected):
    """expected: key -> hex string."""
    global failures
    bad = [k for k in expected if got.get(k) != expected[k]]
    extra = [k for k in got if k not in expected]
    for k in (bad + extra)[:20]:
        print(f"{name}: {k}: got {got.get(k)!r}, expected {expected.get(k)!r}")
    failures += len(bad) + len(extra)
    print(f"{name}: {len(expected)} checked, {len(bad) + len(extra)} differ")


def single_expected(codec):
    expected = {}
    for b in range(256):
        s = strict(codec, [b])
        expected[f"{b:02X}"] = as_hex(s) if s is not None and len(s) == 1 else "FFFD"
    return expected


def check_single(page, codec):
    compare(f"{page} ({codec}) bytes", run(["single", str(page)]), single_expected(codec))


def check_double(page, codec):
    compare(f"{page} ({codec}) bytes", run(["single", str(page)]), single_expected(codec))
    expected = {}
    for lead in range(256):
        if strict(codec, [lead]) is not None:
            continue
        if not any(strict(codec, [lead, t]) is not None for t in range(256)):
            continue
        for trail in range(256):
            s = strict(codec, [lead, trail])
            if s is not None and len(s) == 1:
                expected[f"{lead:02X}{trail:02X}"] = as_hex(s)
            else:
                # An invalid pair: U+FFFD, and an ASCII second byte on its own.
                rest = chr(trail) if trail < 0x80 else ""
                expected[f"{lead:02X}{trail:02X}"] = as_hex("\ufffd" + rest)
    compare(f"{page} ({codec}) pairs", run(["pairs", str(page)]), expected)


def check_utf8():
    sequences = [[b] for b in range(256)]
    sequences += [[a, b] for a in range(0x80, 0x100) for b in range(256)]
    edges = [0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xFF]
    sequences += [[a, b, c] for a in range(0xE0, 0xF0) for b in range(0x7F, 0xC1) for c in edges]
    sequences += [[a, b, c, d] for a in range(0xF0, 0xF6) for b in range(0x7F, 0xC1) for c in edges[:10]
                  for d in edges]
    rng = random.Random(12)
    pool = [0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xDF, 0xE0, 0xE2, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF8, 0xFF]
    sequences += [[rng.choice(pool) for _ in range(rng.randint(2, 9))] for _ in range(20000)]
    keys = ["".join(f"{b:02X}" for b in s) for s in sequences]
    expected = {k: as_hex(bytes(s).decode("utf-8", "replace")) for k, s in zip(keys, sequences)}
    compare("65001 (utf-8) sequences", run(["bytes", "65001"], "\n".join(keys) + "\n"), expected)


def check_languages():
    lcids = sorted(locale.windows_locale)
    expected = {str(l): gen_codepages.bcp47(l, locale.windows_locale[l]) for l in lcids}
    compare("language tags", run(["lang"], "\n".join(map(str, lcids)) + "\n"), expected)


for page, codec in gen_codepages.SINGLE_BYTE:
    check_single(page, codec)
for page, codec in gen_codepages.DOUBLE_BYTE:
    check_double(page, codec)
for alias, target in gen_codepages.ALIASES:
    check_double(alias, dict(gen_codepages.DOUBLE_BYTE)[target])
check_utf8()
check_languages()
if failures:
    print(f"{failures} differences")
    sys.exit(1)
print("all equal")
