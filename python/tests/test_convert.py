"""convert and convert_detailed: every kind of input, the options, repaired
faults and where they are."""

from __future__ import annotations

import ctypes
import io
import pathlib

import pytest

import qrvl

DOCUMENT = b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 {\\b bold} \\u8364?\\par second\\par}"


def test_every_kind_of_input_gives_the_same_page(tmp_path):
    path = tmp_path / "letter.rtf"
    path.write_bytes(DOCUMENT)
    expected = qrvl.convert(DOCUMENT)
    inputs = {
        "bytes": DOCUMENT,
        "bytearray": bytearray(DOCUMENT),
        "memoryview": memoryview(DOCUMENT),
        "memoryview of a bytearray": memoryview(bytearray(DOCUMENT)),
        "memoryview slice": memoryview(b"xx" + DOCUMENT)[2:],
        "str": DOCUMENT.decode("ascii"),
        "pathlib.Path": path,
        "binary file": io.BytesIO(DOCUMENT),
        "text file": io.StringIO(DOCUMENT.decode("ascii")),
    }
    for label, source in inputs.items():
        assert qrvl.convert(source) == expected, label
    with open(path, "rb") as f:
        assert qrvl.convert(f) == expected
    assert "Café <b>bold</b> €" in expected


def test_str_input_keeps_characters_beyond_ascii():
    # Characters of a str become RTF escapes, those beyond the BMP as two.
    text = qrvl.convert("{\\rtf1 caf\u00e9 \u4e2d \U0001f600}", to="text")
    assert text == "caf\u00e9 \u4e2d \U0001f600\n"


def test_empty_and_unreadable_inputs():
    with pytest.raises(TypeError):
        qrvl.convert(12)  # type: ignore[arg-type]
    with pytest.raises(qrvl.NotRtfError):
        qrvl.convert(b"")


@pytest.mark.parametrize(
    "options, present, absent",
    [
        ({}, ["<!DOCTYPE html>", "<style>", "Caf\u00e9 <b>bold</b>"], []),
        ({"fragment": True}, ["Caf\u00e9 <b>bold</b>"], ["<!DOCTYPE html>", "<body>"]),
        ({"to": "text"}, ["Caf\u00e9 bold \u20ac\nsecond\n"], ["<p>"]),
        ({"to": "text", "fragment": True}, ["Caf\u00e9 bold"], ["<"]),
    ],
)
def test_formats_and_fragments(options, present, absent):
    out = qrvl.convert(DOCUMENT, **options)
    for text in present:
        assert text in out
    for text in absent:
        assert text not in out


def test_look_headers_and_bad_options():
    styled = b"{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\header head}\\cf1\\fs40 red\\par}"
    assert "color:" in qrvl.convert(styled, fragment=True)
    assert "color:" not in qrvl.convert(styled, fragment=True, style=False)
    assert "<header>" not in qrvl.convert(styled, fragment=True)
    assert "<header>" in qrvl.convert(styled, fragment=True, keep_headers=True)
    with pytest.raises(ValueError):
        qrvl.convert(DOCUMENT, to="pdf")
    with pytest.raises(TypeError):
        qrvl.convert(DOCUMENT, colour=True)  # type: ignore[call-arg]


FAULTS = [
    # (input, status, name, offset, what the output keeps)
    (b"{\\rtf1 x", 3, "UnmatchedBrace", 8, "<p>x</p>"),
    (b"{\\rtf1 a\\'zz b}", 4, "InvalidHex", 10, "<p>azz b</p>"),
    (b"{\\rtf1 a}tail", 12, "TextAfterEnd", 9, "<p>a</p>"),
    (b"hello {\\b x}", 11, "MissingHeader", 0, "<b>x</b>"),
    (b"{\\rtf1 \\f9 x}", 15, "UnknownFont", 7, "<p>x</p>"),
]


@pytest.mark.parametrize("rtf, status, name, offset, kept", FAULTS)
def test_faults_are_repaired_and_located_or_fail_strict(rtf, status, name, offset, kept):
    result = qrvl.convert_detailed(rtf, fragment=True)
    assert kept in result.output
    assert result.repairs >= 1
    fault = result.first_fault
    assert (fault.code, fault.name, fault.offset) == (status, name, offset)
    assert fault.text == qrvl.convert_detailed(rtf, to="text").first_fault.text != ""
    with pytest.raises(qrvl.StrictError) as caught:
        qrvl.convert(rtf, strict=True)
    error = caught.value
    assert isinstance(error, ValueError) and isinstance(error, qrvl.Error)
    assert (error.status, error.name, error.offset) == (status, name, offset)
    assert name in str(error) and f"at byte {offset}" in str(error)
    assert error.input_kind is qrvl.InputKind.RTF


def test_no_text_leaks_from_after_the_last_brace():
    assert qrvl.convert(b"{\\rtf1 a}tail", fragment=True) == "<p>a</p>\n"
    assert qrvl.convert(b"{\\rtf1 a}tail", to="text") == "a\n"


def test_a_sound_document_has_no_fault():
    result = qrvl.convert_detailed(DOCUMENT, strict=True)
    assert result.repairs == 0 and result.first_fault is None
    assert result.output == qrvl.convert(DOCUMENT)
    assert result.input_kind is qrvl.InputKind.RTF


def test_version_and_library():
    assert qrvl.__version__.count(".") == 2
    assert qrvl.__version__ == qrvl._native.version()
    # ctypes.CDLL (not PyDLL) releases the GIL around every call.
    assert type(qrvl._native.lib) is ctypes.CDLL
    assert pathlib.Path(qrvl.__file__).with_name(qrvl._native.LIBRARY_NAME).exists()
