"""qrvl: RTF to HTML5 or text, through libqrvl.

    >>> import qrvl
    >>> qrvl.convert(b"{\\\\rtf1 hi}", fragment=True)
    '<p>hi</p>\\n'

The library is carried inside the package: nothing to compile. Every call
releases the GIL while it converts, so threads convert at once.
"""

from ._convert import Fault, Result, convert, convert_detailed, convert_file, convert_stream, decompress
from ._native import version as _version
from .errors import ContainerError, Error, InputFileNotFoundError, InputKind, NotRtfError, StrictError

__version__: str = _version()

__all__ = [
    "ContainerError",
    "Error",
    "Fault",
    "InputFileNotFoundError",
    "InputKind",
    "NotRtfError",
    "Result",
    "StrictError",
    "__version__",
    "convert",
    "convert_detailed",
    "convert_file",
    "convert_stream",
    "decompress",
]
