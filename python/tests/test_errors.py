"""Failures: what is not RTF, containers, missing files, compressed bodies
and their faults; every exception a qrvl.Error with status, name, offset."""

from __future__ import annotations

import pickle

import pytest
from fixtures import compound_file, compress_rtf, outlook_message

import qrvl

RTF = b"{\\rtf1\\ansi Hello {\\b world}\\par}"
TNEF = b"\x78\x9f\x3e\x22\x01\x00\x01\x06\x90\x08\x00" + bytes(200)


@pytest.mark.parametrize(
    "data, cls, status, says, kind",
    [
        (b"%PDF-1.4\n1 0 obj", qrvl.NotRtfError, 10, "not RTF", qrvl.InputKind.PDF),
        (b"PK\x03\x04" + bytes(60), qrvl.NotRtfError, 10, "not RTF", qrvl.InputKind.ZIP),
        (outlook_message(RTF), qrvl.ContainerError, 26, "Outlook message", qrvl.InputKind.COMPOUND_FILE),
        (
            compound_file({"WordDocument": bytes(100), "1Table": bytes(10)}),
            qrvl.ContainerError,
            26,
            "Word document",
            qrvl.InputKind.WORD,
        ),
        (TNEF, qrvl.ContainerError, 27, "TNEF", qrvl.InputKind.TNEF),
    ],
)
def test_what_is_not_rtf_is_refused_saying_what_it_is(data, cls, status, says, kind):
    with pytest.raises(cls) as caught:
        qrvl.convert(data)
    error = caught.value
    assert isinstance(error, qrvl.Error) and isinstance(error, ValueError)
    assert error.status == status and error.name == qrvl._native.status_name(status)
    assert error.offset is None and error.input_kind == kind
    assert says in str(error) and says in error.text
    # Exceptions travel between processes whole.
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is cls and (again.status, again.text, again.offset) == (error.status, error.text, None)
    assert again.input_kind is kind


def test_a_missing_file_is_file_not_found(tmp_path):
    missing = tmp_path / "none.rtf"
    with pytest.raises(FileNotFoundError):
        qrvl.convert(missing)
    with pytest.raises(FileNotFoundError) as caught:
        qrvl.convert_file(missing, tmp_path / "none.html")
    assert isinstance(caught.value, qrvl.Error)
    assert caught.value.filename == str(missing) and caught.value.status == 8
    assert not (tmp_path / "none.html").exists()


def test_an_output_that_cannot_be_written(tmp_path):
    src = tmp_path / "a.rtf"
    src.write_bytes(RTF)
    with pytest.raises(qrvl.Error) as caught:
        qrvl.convert_file(src, tmp_path / "no" / "such" / "a.html")
    assert caught.value.name == "OutputOpenFailed"
    # Never the input as its own output.
    with pytest.raises(qrvl.Error):
        qrvl.convert_file(src, src)
    assert src.read_bytes() == RTF


def flip_crc(body: bytes) -> bytes:
    return body[:12] + bytes([body[12] ^ 0x40]) + body[13:]


def test_decompress_gives_the_rtf_of_a_body():
    for compress in (True, False):
        body = compress_rtf(RTF, compress)
        assert qrvl.decompress(body) == RTF
        assert qrvl.decompress(bytearray(body), strict=True) == RTF
        assert qrvl.decompress(memoryview(body)) == RTF
        # The conversions take the body itself.
        assert qrvl.convert(body) == qrvl.convert(RTF)
        assert qrvl.convert_detailed(body).input_kind is qrvl.InputKind.COMPRESSED_RTF


@pytest.mark.parametrize(
    "body, status, kept",
    [
        (flip_crc(compress_rtf(RTF)), 22, RTF),
        (compress_rtf(RTF)[:4] + (5).to_bytes(4, "little") + compress_rtf(RTF)[8:], 23, RTF),
        (compress_rtf(RTF) + b"tail", 23, RTF),
    ],
)
def test_decompress_repairs_faults_or_fails_strict(body, status, kept):
    assert qrvl.decompress(body) == kept
    with pytest.raises(qrvl.StrictError) as caught:
        qrvl.decompress(body, strict=True)
    assert caught.value.status == status and caught.value.offset == len(kept)
    detailed = qrvl.convert_detailed(body)
    assert detailed.first_fault.code == status and detailed.output == qrvl.convert(RTF)
    with pytest.raises(qrvl.StrictError):
        qrvl.convert(body, strict=True)


@pytest.mark.parametrize("data", [b"", RTF, compress_rtf(RTF)[:15], outlook_message(RTF)])
def test_decompress_refuses_what_is_no_compressed_body(data):
    with pytest.raises(qrvl.Error) as caught:
        qrvl.decompress(data)
    assert caught.value.name == "CompressedHeader"
