"""convert_file and convert_stream: documents streamed to files and file
objects, failures of either side, pictures as files or through a callable,
and threads."""

from __future__ import annotations

import io
from concurrent.futures import ThreadPoolExecutor

import pytest
from conftest import rtf_with_pictures, tiny_png

import qrvl

DOCUMENT = b"{\\rtf1\\ansi " + b"".join(b"Paragraph %d \\'e9\\par " % i for i in range(3000)) + b"}"


class Trickle(io.RawIOBase):
    """A source that gives at most n bytes a read, like a pipe."""

    def __init__(self, data: bytes, n: int) -> None:
        self.data, self.n, self.at = data, n, 0

    def readable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:  # type: ignore[no-untyped-def]
        piece = self.data[self.at : self.at + min(self.n, len(buffer))]
        buffer[: len(piece)] = piece
        self.at += len(piece)
        return len(piece)


class Broken(io.RawIOBase):
    def readable(self) -> bool:
        return True

    def writable(self) -> bool:
        return True

    def readinto(self, buffer) -> int:  # type: ignore[no-untyped-def]
        raise OSError("the source broke")

    def write(self, data) -> int:  # type: ignore[no-untyped-def]
        raise OSError("the disk is full")


class Pieces:
    def __init__(self) -> None:
        self.pieces = []

    def write(self, data: bytes) -> int:
        self.pieces.append(bytes(data))
        return len(data)


def test_file_to_file_equals_memory(tmp_path):
    src = tmp_path / "long.rtf"
    src.write_bytes(DOCUMENT)
    for options in ({}, {"to": "text"}, {"fragment": True, "style": False}):
        dst = tmp_path / "long.out"
        result = qrvl.convert_file(src, dst, **options)
        assert result.output is None and result.repairs == 0
        assert dst.read_bytes().decode("utf-8") == qrvl.convert(DOCUMENT, **options)
    # str paths too, and a strict failure leaves nothing behind.
    (tmp_path / "bad.rtf").write_bytes(b"{\\rtf1 open")
    with pytest.raises(qrvl.StrictError):
        qrvl.convert_file(str(tmp_path / "bad.rtf"), str(tmp_path / "bad.html"), strict=True)
    assert not (tmp_path / "bad.html").exists()
    repaired = qrvl.convert_file(str(tmp_path / "bad.rtf"), str(tmp_path / "bad.html"))
    assert repaired.first_fault.name == "UnmatchedBrace"


@pytest.mark.parametrize("piece", [1, 7, 4096, 1 << 20])
def test_stream_to_stream_in_pieces(piece):
    out = Pieces()
    result = qrvl.convert_stream(Trickle(DOCUMENT, piece), out)
    assert result.repairs == 0
    assert b"".join(out.pieces).decode("utf-8") == qrvl.convert(DOCUMENT)
    assert len(out.pieces) > 1  # the page came in pieces, not whole


def test_stream_sources_with_read_only_and_text():
    class ReadOnly:
        def __init__(self, data):
            self.f = io.BytesIO(data)

        def read(self, n=-1):
            return self.f.read(n)

    out = io.BytesIO()
    qrvl.convert_stream(ReadOnly(DOCUMENT), out, to="text")
    assert out.getvalue().decode("utf-8") == qrvl.convert(DOCUMENT, to="text")
    out = io.BytesIO()
    qrvl.convert_stream(io.StringIO("{\\rtf1 caf\u00e9}"), out, to="text")
    assert out.getvalue().decode("utf-8") == "caf\u00e9\n"


def test_errors_of_either_stream_reach_the_caller():
    with pytest.raises(OSError, match="the source broke"):
        qrvl.convert_stream(Broken(), io.BytesIO())
    with pytest.raises(OSError, match="the disk is full"):
        qrvl.convert_stream(io.BytesIO(DOCUMENT), Broken())
    with pytest.raises(qrvl.NotRtfError):
        qrvl.convert_stream(io.BytesIO(b"%PDF-1.7 " * 100), io.BytesIO())


def test_pictures_default_to_data_uris():
    page = qrvl.convert(rtf_with_pictures(), fragment=True)
    assert 'src="data:image/png;base64,' in page


def test_pictures_into_a_folder(tmp_path):
    images = tmp_path / "images"
    page = qrvl.convert(rtf_with_pictures(2), fragment=True, images=images)
    files = sorted(p.name for p in images.iterdir())
    assert files == ["image-1.png", "image-2.png"]
    assert (images / "image-1.png").read_bytes() == tiny_png()
    assert f'src="{images.as_posix()}/image-1.png"' in page
    # Beside a page written to a file, the links are relative to it.
    src = tmp_path / "letter.rtf"
    src.write_bytes(rtf_with_pictures())
    (tmp_path / "site").mkdir()
    qrvl.convert_file(src, tmp_path / "site" / "letter.html", images=tmp_path / "site" / "pics")
    assert (tmp_path / "site" / "pics" / "letter-1.png").read_bytes() == tiny_png()
    assert 'src="pics/letter-1.png"' in (tmp_path / "site" / "letter.html").read_text()


def test_pictures_through_a_callable():
    seen = []

    def keep(data: bytes, mime: str, number: int) -> str:
        seen.append((data, mime, number))
        return f"cid:picture{number}?a&b"

    page = qrvl.convert(rtf_with_pictures(2), fragment=True, images=keep)
    assert seen == [(tiny_png(), "image/png", 1), (tiny_png(), "image/png", 2)]
    assert 'src="cid:picture1?a&amp;b"' in page and 'src="cid:picture2?a&amp;b"' in page
    # None: the placeholder, no link.
    page = qrvl.convert(rtf_with_pictures(), fragment=True, images=lambda d, m, n: None)
    assert "cid:" not in page and "data:image/png" not in page


def test_an_exception_in_the_images_callable_is_raised_after_the_call():
    calls = []
    failure = KeyError("no room for pictures")

    def fail(data: bytes, mime: str, number: int) -> str:
        calls.append(number)
        raise failure

    with pytest.raises(KeyError) as caught:
        qrvl.convert(rtf_with_pictures(3), images=fail)
    assert caught.value is failure
    assert calls == [1]  # not called again once it failed
    with pytest.raises(TypeError):
        qrvl.convert(rtf_with_pictures(), images=42)  # type: ignore[arg-type]


def test_threads_convert_at_once_and_alike():
    documents = [DOCUMENT.replace(b"Paragraph", b"Item %d" % i) for i in range(16)]
    alone = [qrvl.convert(d, to="text") for d in documents]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda d: qrvl.convert(d, to="text"), documents))
    assert together == alone
    with ThreadPoolExecutor(4) as pool:
        errors = list(pool.map(lambda d: pytest.raises(qrvl.NotRtfError, qrvl.convert, d), [b"%PDF"] * 8))
    assert all(e.value.status == 10 for e in errors)
