"""The exceptions of qrvl: every failure of the library is a `qrvl.Error`."""

from __future__ import annotations

import enum
from typing import Optional

from . import _native


class InputKind(enum.IntEnum):
    """What the library found the input to be (qrvl.h's QRVL_INPUT_ values)."""

    UNKNOWN = 0  # not looked at (a failure before reading)
    RTF = 1  # RTF, perhaps wrapping a mail's HTML or text
    COMPRESSED_RTF = 2  # a mail body's compressed RTF
    EMPTY = 3  # no bytes, or blanks only
    TEXT = 4  # plain text, not RTF
    WORD = 5  # a Word document: .docx, or .doc
    OFFICE = 6  # another zip-based office document
    ZIP = 7
    PDF = 8
    PNG = 9
    JPEG = 10
    GIF = 11
    COMPOUND_FILE = 12  # another Compound File, such as an Outlook .msg
    TNEF = 13  # a TNEF attachment (winmail.dat)
    BINARY = 14  # other bytes that are not text


def input_kind(value: int) -> InputKind:
    """The kind for the library's code; UNKNOWN for one this package does not know."""
    try:
        return InputKind(value)
    except ValueError:
        return InputKind.UNKNOWN


class Error(Exception):
    """A conversion or decompression that failed.

    Attributes:
        status: the library's status code (see `qrvl.h`), e.g. 10.
        name: its name, e.g. ``"NotRtf"``.
        text: the library's sentence about it.
        offset: the byte offset in the RTF where the fault was found, or
            ``None`` when the failure has no place in the input.
        input_kind: what the input was found to be (an `InputKind`; for a
            refused input, e.g. ``InputKind.PDF``).
    """

    def __init__(
        self,
        status: int,
        text: Optional[str] = None,
        offset: Optional[int] = None,
        kind: InputKind = InputKind.UNKNOWN,
    ) -> None:
        self.status = status
        self.name = _native.status_name(status)
        self.text = text if text else _native.status_text(status)
        self.offset = offset
        self.input_kind = kind
        where = f" (at byte {offset})" if offset is not None else ""
        super().__init__(f"{self.name}: {self.text}{where}")

    def __reduce__(self):  # type: ignore[no-untyped-def]
        # Exceptions cross process boundaries (Dask, multiprocessing).
        return (_rebuild, (type(self), self.status, self.text, self.offset, int(self.input_kind)))


def _rebuild(cls, status, text, offset, kind=0):  # type: ignore[no-untyped-def]
    error = cls.__new__(cls)
    Error.__init__(error, status, text, offset, input_kind(kind))
    return error


class NotRtfError(Error, ValueError):
    """The input is not RTF at all (a PDF, a ZIP, a picture, ...)."""


class StrictError(Error, ValueError):
    """With ``strict=True``: the input has a fault that would have been repaired."""


class ContainerError(Error, ValueError):
    """The input is a container that holds an RTF body rather than RTF: a
    Compound File (an Outlook ``.msg``, an old Word ``.doc``) or a TNEF
    stream (``winmail.dat``). The message says which; take the body out
    first (for a ``.msg``: its compressed RTF stream, then `qrvl.decompress`
    or `qrvl.convert` on it)."""


class InputFileNotFoundError(Error, FileNotFoundError):
    """The input file does not exist (also a `FileNotFoundError`)."""

    def __init__(self, status: int, text: Optional[str] = None, offset: Optional[int] = None, *, path: str = "") -> None:
        Error.__init__(self, status, text, offset, InputKind.UNKNOWN)
        self.errno = 2
        self.strerror = self.text
        self.filename = path

    def __str__(self) -> str:
        return f"{self.name}: {self.text}: {self.filename!r}"


def raise_for(status: int, result: "_native.Result", strict: bool, path: str = "") -> None:
    """Raises the exception for a call that returned status (not OK)."""
    message = result.first_fault_message.decode("utf-8", "replace") if result.first_fault_message else ""
    own = result.first_fault == status and bool(message)
    offset: Optional[int] = result.first_fault_offset if own and status in _native.INPUT_FAULTS else None
    text = message if own else None
    kind = input_kind(result.input_kind)
    if status == _native.NOT_RTF:
        raise NotRtfError(status, text, None, kind)
    if status in (_native.COMPOUND_FILE, _native.TNEF):
        raise ContainerError(status, text, None, kind)
    if strict and status in _native.INPUT_FAULTS:
        raise StrictError(status, None, result.first_fault_offset, kind)
    if status == _native.INPUT_OPEN_FAILED and path:
        import os

        if not os.path.exists(path):
            raise InputFileNotFoundError(status, "the input file does not exist", path=path)
    raise Error(status, text, offset, kind)
