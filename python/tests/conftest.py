"""Shared pieces of the package's tests: where the source tree and the qrvl
tool are, and small documents."""

from __future__ import annotations

import os
import struct
import sys
import zlib

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

ROOT = os.environ.get("QRVL_SOURCE_ROOT") or os.path.dirname(os.path.dirname(HERE))


def tiny_png() -> bytes:
    """A 1x1 PNG, made here."""

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\0\xff\0\0")) + chunk(b"IEND", b"")


def rtf_with_pictures(count: int = 1) -> bytes:
    png = tiny_png().hex().encode("ascii")
    pictures = b"".join(b"{\\pict\\pngblip\\picw1\\pich1\\picwgoal20\\pichgoal20 " + png + b"}" for _ in range(count))
    return b"{\\rtf1\\ansi before " + pictures + b" after\\par}"


@pytest.fixture
def source_root() -> str:
    return ROOT


@pytest.fixture
def tool() -> str:
    """The qrvl tool of the same tree: QRVL_TOOL, or build/linux/qrvl."""
    path = os.environ.get("QRVL_TOOL") or os.path.join(ROOT, "build", "linux", "qrvl")
    if not os.access(path, os.X_OK):
        pytest.fail(f"no qrvl tool at {path}: build the tree or set QRVL_TOOL")
    return path
