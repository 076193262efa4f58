"""The C library inside the package, loaded through ctypes.

Only this module knows the C API's records and calls; the rest of the
package speaks Python. ctypes releases the GIL for the length of each call
into the library and takes it again for the callbacks.
"""

from __future__ import annotations

import ctypes
import os
import sys

_HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY_NAME = "qrvl.dll" if sys.platform == "win32" else "libqrvl.so"

# Statuses of qrvl.h that the package treats apart.
OK = 0
INPUT_OPEN_FAILED = 8
OUTPUT_OPEN_FAILED = 9
NOT_RTF = 10
INVALID_ARGUMENT = 19
WRITE_FAILED = 20
READ_FAILED = 21
COMPOUND_FILE = 26
TNEF = 27

# The faults of the input: repaired in the html5 profile, the failure of a
# strict conversion.
INPUT_FAULTS = frozenset({1, 3, 4, 7, 11, 12, 13, 14, 15, 16, 17, 18, 22, 23, 24, 25, 30})

FORMAT_HTML = 0
FORMAT_TEXT = 1
FORMAT_MARKDOWN = 2

FLAG_FRAGMENT = 0x1
FLAG_STRICT = 0x2
FLAG_KEEP_HEADERS = 0x4
FLAG_NO_STYLE = 0x8
FLAG_RAW_HTML = 0x10
FLAG_REMOTE_IMAGES = 0x20
FLAG_FRONT_MATTER = 0x40


class Picture(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("data", ctypes.c_void_p),
        ("data_size", ctypes.c_size_t),
        ("mime_type", ctypes.c_char_p),
        ("extension", ctypes.c_char_p),
        ("number", ctypes.c_ulonglong),
        ("linked", ctypes.c_int),
    ]


# Every call and callback is __cdecl (also on 32-bit Windows): CFUNCTYPE.
PictureFn = ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.POINTER(Picture), ctypes.c_void_p)
WriteFn = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p)
ReadFn = ctypes.CFUNCTYPE(ctypes.c_longlong, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p)


class Options(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("profile", ctypes.c_int),
        ("format", ctypes.c_int),
        ("flags", ctypes.c_uint),
        ("picture", PictureFn),
        ("picture_user", ctypes.c_void_p),
    ]


class Result(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("status", ctypes.c_int),
        ("repairs", ctypes.c_ulonglong),
        ("first_fault", ctypes.c_int),
        ("first_fault_offset", ctypes.c_ulonglong),
        ("first_fault_message", ctypes.c_char_p),
        ("input_kind", ctypes.c_int),
    ]


def new_result() -> Result:
    return Result(size=ctypes.sizeof(Result))


def _load() -> ctypes.CDLL:
    path = os.path.join(_HERE, LIBRARY_NAME)
    if not os.path.exists(path):
        raise ImportError(f"qrvl: the package's library {path} is missing")
    lib = ctypes.CDLL(path)
    lib.qrvl_convert_file.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(Options), ctypes.POINTER(Result)]
    lib.qrvl_convert_memory.argtypes = [
        ctypes.c_void_p,
        ctypes.c_size_t,
        WriteFn,
        ctypes.c_void_p,
        ctypes.POINTER(Options),
        ctypes.POINTER(Result),
    ]
    lib.qrvl_convert_stream.argtypes = [
        ReadFn,
        ctypes.c_void_p,
        WriteFn,
        ctypes.c_void_p,
        ctypes.POINTER(Options),
        ctypes.POINTER(Result),
    ]
    lib.qrvl_decompress.argtypes = [ctypes.c_void_p, ctypes.c_size_t, WriteFn, ctypes.c_void_p, ctypes.POINTER(Result)]
    for name in ("qrvl_convert_file", "qrvl_convert_memory", "qrvl_convert_stream", "qrvl_decompress"):
        getattr(lib, name).restype = ctypes.c_int
    for name in ("qrvl_version", "qrvl_status_name", "qrvl_status_text"):
        getattr(lib, name).restype = ctypes.c_char_p
    lib.qrvl_version.argtypes = []
    lib.qrvl_status_name.argtypes = [ctypes.c_int]
    lib.qrvl_status_text.argtypes = [ctypes.c_int]
    return lib


lib = _load()


def status_name(status: int) -> str:
    return lib.qrvl_status_name(status).decode("utf-8")


def status_text(status: int) -> str:
    return lib.qrvl_status_text(status).decode("utf-8")


def version() -> str:
    return lib.qrvl_version().decode("ascii")
