"""Conversions and decompression through libqrvl."""

from __future__ import annotations

import ctypes
import io
import os
from typing import IO, Any, BinaryIO, Callable, List, NamedTuple, Optional, Tuple, Union

from . import _native
from .errors import Error, InputFileNotFoundError, InputKind, input_kind, raise_for

Source = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]", "os.PathLike[bytes]", IO[bytes], IO[str]]
ImageHandler = Callable[[bytes, str, int], Optional[str]]
Images = Union[None, str, "os.PathLike[str]", ImageHandler]

_FORMATS = {"html": _native.FORMAT_HTML, "text": _native.FORMAT_TEXT, "markdown": _native.FORMAT_MARKDOWN}


# Named tuples: immutable records, and quicker to import than dataclasses
# (a fresh process per document pays for every import).
class Fault(NamedTuple):
    """The first fault of a conversion: found in the input and repaired."""

    code: int
    name: str
    text: str
    offset: int


class Result(NamedTuple):
    """What `convert_detailed` and the file and stream calls return.

    output: the page or text (``None`` when it went to a file or stream).
    repairs: how many faults in the input were repaired.
    first_fault: the first of them, or ``None``.
    input_kind: what the input was found to be (`InputKind.RTF`,
        `InputKind.COMPRESSED_RTF`, ...).
    """

    output: Optional[str]
    repairs: int
    first_fault: Optional[Fault]
    input_kind: InputKind = InputKind.UNKNOWN


def _options(
    to: str,
    fragment: bool,
    style: bool,
    keep_headers: bool,
    strict: bool,
    raw_html: bool,
    remote_images: bool,
    front_matter: bool,
) -> _native.Options:
    if to not in _FORMATS:
        raise ValueError(f"qrvl: to must be one of {', '.join(sorted(_FORMATS))}, not {to!r}")
    flags = 0
    for wanted, flag in (
        (fragment, _native.FLAG_FRAGMENT),
        (strict, _native.FLAG_STRICT),
        (keep_headers, _native.FLAG_KEEP_HEADERS),
        (not style, _native.FLAG_NO_STYLE),
        (raw_html, _native.FLAG_RAW_HTML),
        (remote_images, _native.FLAG_REMOTE_IMAGES),
        (front_matter, _native.FLAG_FRONT_MATTER),
    ):
        if wanted:
            flags |= flag
    return _native.Options(size=ctypes.sizeof(_native.Options), profile=0, format=_FORMATS[to], flags=flags)


class _Pictures:
    """The picture callback: a folder to write pictures into, or the
    caller's function. An exception it raises is kept and raised again
    after the call (the library goes on with a placeholder)."""

    def __init__(self, images: Images, stem: str, base: Optional[str]) -> None:
        self.images = images
        self.stem = stem
        self.base = base  # the folder URLs are relative to (the output's), or None
        self.error: Optional[BaseException] = None
        self.keep: Optional[bytes] = None  # the URL handed back, alive until the next call
        self.callback = _native.PictureFn(self._picture)

    def _folder_url(self, data: bytes, extension: str, number: int) -> str:
        folder = os.fspath(self.images)  # type: ignore[arg-type]
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{self.stem}-{number}.{extension}")
        with open(path, "wb") as f:
            f.write(data)
        url = os.path.relpath(path, self.base) if self.base is not None else path
        return url.replace(os.sep, "/")

    def _picture(self, picture: Any, _user: Any) -> Optional[int]:
        if self.error is not None:
            return None
        try:
            p = picture.contents
            data = ctypes.string_at(p.data, p.data_size) if p.data_size else b""
            mime = p.mime_type.decode("ascii", "replace")
            extension = p.extension.decode("ascii", "replace")
            if callable(self.images):
                url = self.images(data, mime, int(p.number))
            else:
                url = self._folder_url(data, extension, int(p.number))
            if url is None or not p.linked:
                return None
            self.keep = os.fsencode(url) if not isinstance(url, bytes) else url
            return ctypes.cast(ctypes.c_char_p(self.keep), ctypes.c_void_p).value
        except BaseException as error:  # raised again after the call
            self.error = error
            return None


class _Sink:
    """The write callback: pieces into a list, or into a binary stream."""

    def __init__(self, stream: Optional[IO[bytes]] = None) -> None:
        self.pieces: List[bytes] = []
        self.stream = stream
        self.error: Optional[BaseException] = None
        self.callback = _native.WriteFn(self._write)

    def _write(self, data: int, size: int, _user: Any) -> int:
        try:
            piece = ctypes.string_at(data, size)
            if self.stream is None:
                self.pieces.append(piece)
            else:
                self.stream.write(piece)
            return 0
        except BaseException as error:
            self.error = error
            return 1

    def text(self) -> str:
        return b"".join(self.pieces).decode("utf-8")


class _Source:
    """The read callback over a binary stream."""

    def __init__(self, stream: Any) -> None:
        self.stream = stream
        self.error: Optional[BaseException] = None
        self.callback = _native.ReadFn(self._read)

    def _read(self, buffer: int, size: int, _user: Any) -> int:
        try:
            reader = getattr(self.stream, "readinto", None)
            if reader is not None:
                view = (ctypes.c_char * size).from_address(buffer)
                n = reader(memoryview(view).cast("B"))
                return int(n or 0)
            data = self.stream.read(size)
            if isinstance(data, str):
                data = _rtf_bytes(data)
            if not data:
                return 0
            data = data[:size]
            ctypes.memmove(buffer, data, len(data))
            return len(data)
        except BaseException as error:
            self.error = error
            return -1


def _rtf_bytes(text: str) -> bytes:
    """RTF given as text: ASCII as it is; any other character as the RTF
    escape \\uN? (its UTF-16 units, as RTF counts them)."""
    try:
        return text.encode("ascii")
    except UnicodeEncodeError:
        pass
    out = []
    for ch in text:
        code = ord(ch)
        if code < 0x80:
            out.append(ch)
            continue
        units = ch.encode("utf-16-le")
        for i in range(0, len(units), 2):
            unit = int.from_bytes(units[i : i + 2], "little")
            out.append(f"\\u{unit - 0x10000 if unit >= 0x8000 else unit}?")
    return "".join(out).encode("ascii")


def _source_bytes(source: Source) -> Tuple[Union[bytes, bytearray, memoryview], str]:
    """The RTF of source in memory, and a name for pictures' files."""
    if isinstance(source, (bytes, bytearray)):
        return source, "image"
    if isinstance(source, memoryview):
        return (source if source.contiguous and source.format in ("B", "b", "c") else source.tobytes()), "image"
    if isinstance(source, str):
        return _rtf_bytes(source), "image"
    if isinstance(source, os.PathLike):
        path = os.fspath(source)
        with open(path, "rb") as f:
            return f.read(), _stem(path)
    read = getattr(source, "read", None)
    if read is None:
        raise TypeError(f"qrvl: cannot read RTF from {type(source).__name__}")
    data = read()
    if isinstance(data, str):
        return _rtf_bytes(data), "image"
    return data, _stem(getattr(source, "name", "image"))


def _stem(path: Any) -> str:
    name = os.path.basename(os.fsdecode(path)) if isinstance(path, (str, bytes, os.PathLike)) else "image"
    return os.path.splitext(name)[0] or "image"


def _finish(status: int, result: _native.Result, strict: bool, *callbacks: Any, path: str = "") -> None:
    for c in callbacks:
        if c is not None and c.error is not None:
            raise c.error
    if status != _native.OK:
        raise_for(status, result, strict, path)


def _fault(result: _native.Result) -> Optional[Fault]:
    if result.repairs == 0 or result.first_fault == 0:
        return None
    message = result.first_fault_message.decode("utf-8", "replace") if result.first_fault_message else ""
    return Fault(
        result.first_fault,
        _native.status_name(result.first_fault),
        message or _native.status_text(result.first_fault),
        int(result.first_fault_offset),
    )


def _with_pictures(options: _native.Options, images: Images, stem: str, base: Optional[str]) -> Optional[_Pictures]:
    if images is None:
        return None
    if not callable(images) and not isinstance(images, (str, os.PathLike)):
        raise TypeError("qrvl: images must be None, a folder or a callable")
    pictures = _Pictures(images, stem, base)
    options.picture = pictures.callback
    return pictures


def convert_detailed(
    source: Source,
    *,
    to: str = "html",
    fragment: bool = False,
    style: bool = True,
    keep_headers: bool = False,
    strict: bool = False,
    raw_html: bool = False,
    remote_images: bool = False,
    front_matter: bool = False,
    images: Images = None,
) -> Result:
    """Converts RTF to an HTML page or text and tells what was repaired.

    Takes the same arguments as `convert`; returns a `Result` whose
    ``output`` is the page or text.
    """
    options = _options(to, fragment, style, keep_headers, strict, raw_html, remote_images, front_matter)
    data, stem = _source_bytes(source)
    pictures = _with_pictures(options, images, stem, None)
    sink = _Sink()
    result = _native.new_result()
    size = len(data) if not isinstance(data, memoryview) else data.nbytes
    if isinstance(data, bytes):
        pointer: Any = data
    elif size == 0:
        pointer = None
    else:
        pointer = (ctypes.c_char * size).from_buffer(data) if not getattr(data, "readonly", False) else None
        if pointer is None:
            data = bytes(data)
            pointer = data
    status = _native.lib.qrvl_convert_memory(
        ctypes.cast(pointer, ctypes.c_void_p) if pointer is not None else None,
        size,
        sink.callback,
        None,
        ctypes.byref(options),
        ctypes.byref(result),
    )
    _finish(status, result, strict, pictures, sink)
    return Result(sink.text(), int(result.repairs), _fault(result), input_kind(result.input_kind))


def convert(
    source: Source,
    *,
    to: str = "html",
    fragment: bool = False,
    style: bool = True,
    keep_headers: bool = False,
    strict: bool = False,
    raw_html: bool = False,
    remote_images: bool = False,
    front_matter: bool = False,
    images: Images = None,
) -> str:
    """Converts RTF to an HTML5 page (or its body's content), UTF-8 text or Markdown.

    source: the RTF as ``bytes``, ``bytearray`` or ``memoryview``; a ``str``
        of RTF text (characters outside ASCII become RTF escapes); a path
        (``os.PathLike``); or a file object opened for reading. A mail
        store's compressed RTF body is recognised by its header.
    to: ``"html"`` (the default), ``"text"`` or ``"markdown"`` (CommonMark
        with GitHub's tables, strikethrough and footnotes).
    fragment: the body's content only, for embedding in a page.
    style: ``False`` leaves out the look (fonts, colours, spacing; no CSS).
    keep_headers: keep the document's page headers and footers.
    strict: the first fault fails the conversion with `StrictError`
        instead of being repaired.
    raw_html: a mail body's wrapped HTML as its sender wrote it, unfiltered.
    remote_images: keep a mail body's images from the network.
    front_matter: Markdown: the document's title, author, subject and
        keywords as YAML front matter.
    images: ``None`` puts pictures in the page as ``data:`` URIs; a folder
        receives them as files (``NAME-N.EXT``) linked from the page; a
        callable ``f(data, mime_type, number)`` returns the URL to link each
        with (``None`` for a placeholder). An exception it raises is raised
        again after the conversion.

    Faults in the RTF are repaired; `convert_detailed` tells which.
    Raises `NotRtfError`, `ContainerError`, `StrictError` or `Error`.
    """
    return convert_detailed(
        source,
        to=to,
        fragment=fragment,
        style=style,
        keep_headers=keep_headers,
        strict=strict,
        raw_html=raw_html,
        remote_images=remote_images,
        front_matter=front_matter,
        images=images,
    ).output  # type: ignore[return-value]


def convert_file(
    src: "Union[str, os.PathLike[str]]", dst: "Union[str, os.PathLike[str]]", **options: Any
) -> Result:
    """Converts the RTF file src into the file dst (made or replaced) without
    holding the document in memory; the options of `convert`. A failed
    conversion leaves no dst behind. A missing src raises
    `FileNotFoundError` (a `qrvl.Error` too)."""
    images = options.pop("images", None)
    strict = bool(options.get("strict", False))
    native = _options(**_defaults(options))
    src_path, dst_path = os.fspath(src), os.fspath(dst)
    if not os.path.exists(src_path):
        raise InputFileNotFoundError(_native.INPUT_OPEN_FAILED, "the input file does not exist", path=src_path)
    base = os.path.dirname(os.path.abspath(dst_path))
    pictures = _with_pictures(native, images, _stem(dst_path), base)
    result = _native.new_result()
    status = _native.lib.qrvl_convert_file(
        os.fsencode(src_path), os.fsencode(dst_path), ctypes.byref(native), ctypes.byref(result)
    )
    _finish(status, result, strict, pictures, path=src_path)
    return Result(None, int(result.repairs), _fault(result), input_kind(result.input_kind))


def convert_stream(src: Union[BinaryIO, Any], dst: Union[BinaryIO, Any], **options: Any) -> Result:
    """Converts RTF read from the binary stream src (``read`` or
    ``readinto``) and writes the page or text to the binary stream dst in
    pieces, without holding the document; the options of `convert`. An
    exception raised by either stream ends the conversion and is raised
    again."""
    images = options.pop("images", None)
    strict = bool(options.get("strict", False))
    native = _options(**_defaults(options))
    pictures = _with_pictures(native, images, _stem(getattr(dst, "name", "image")), None)
    source = _Source(src)
    sink = _Sink(dst)
    result = _native.new_result()
    status = _native.lib.qrvl_convert_stream(
        source.callback, None, sink.callback, None, ctypes.byref(native), ctypes.byref(result)
    )
    _finish(status, result, strict, pictures, source, sink)
    return Result(None, int(result.repairs), _fault(result), input_kind(result.input_kind))


def _defaults(options: dict) -> dict:
    known = {
        "to": "html",
        "fragment": False,
        "style": True,
        "keep_headers": False,
        "strict": False,
        "raw_html": False,
        "remote_images": False,
        "front_matter": False,
    }
    unknown = set(options) - set(known)
    if unknown:
        raise TypeError(f"qrvl: unknown option {sorted(unknown)[0]!r}")
    known.update(options)
    return known


def decompress(data: Union[bytes, bytearray, memoryview], *, strict: bool = False) -> bytes:
    """Turns a mail store's compressed RTF body (an Outlook message's
    ``PR_RTF_COMPRESSED`` stream: "LZFu" or "MELA") into the RTF it holds.

    Faults of the compressed form (a wrong CRC or size, a reference to
    bytes not decoded yet) are repaired, keeping what can be kept; with
    ``strict=True`` they raise `StrictError` instead. Data that is not such
    a body raises `Error` (CompressedHeader).
    """
    body = bytes(data) if not isinstance(data, bytes) else data
    sink = _Sink()
    result = _native.new_result()
    status = _native.lib.qrvl_decompress(body, len(body), sink.callback, None, ctypes.byref(result))
    _finish(status, result, strict, sink)
    if strict and result.repairs:
        raise_for(result.first_fault, result, True)
    return b"".join(sink.pieces)


__all__ = ["Fault", "Result", "convert", "convert_detailed", "convert_file", "convert_stream", "decompress", "Error"]
