"""Inputs the tests make themselves: compressed RTF bodies as mail stores
keep them, and small Compound Files (an Outlook message's form) holding
streams."""

from __future__ import annotations

import struct
import zlib
from typing import Dict, List, Tuple


def compressed_crc(data: bytes) -> int:
    """The CRC of compressed RTF: CRC-32 started at 0, not inverted at the end."""
    return ~zlib.crc32(data, 0xFFFFFFFF) & 0xFFFFFFFF


def compress_rtf(rtf: bytes, compress: bool = True) -> bytes:
    """A compressed RTF body: "MELA" (stored) or "LZFu" with literals only and
    the reference that ends the data (to the ring's write position)."""
    if not compress:
        return struct.pack("<IIII", len(rtf) + 12, len(rtf), 0x414C454D, 0) + rtf
    out = bytearray()
    position = 207  # the ring starts after its fixed dictionary
    for start in range(0, len(rtf), 8):
        chunk = rtf[start : start + 8]
        control = 0
        if len(chunk) < 8:
            control = 1 << len(chunk)  # the end reference follows the literals
        out.append(control)
        out += chunk
        position = (position + len(chunk)) % 4096
        if len(chunk) < 8:
            out += struct.pack(">H", position << 4)
    if len(rtf) % 8 == 0:
        out.append(1)
        out += struct.pack(">H", ((207 + len(rtf)) % 4096) << 4)
    data = bytes(out)
    return struct.pack("<IIII", len(data) + 12, len(rtf), 0x75465A4C, compressed_crc(data)) + data


FREE, END, FAT_SECTOR, NO_STREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
SECTOR, MINI, CUTOFF = 512, 64, 4096


def _chain(table: List[int], first: int, count: int) -> None:
    for i in range(count):
        table[first + i] = first + i + 1 if i + 1 < count else END


def _entry(name: str, kind: int, start: int, size: int, right: int = NO_STREAM, child: int = NO_STREAM) -> bytes:
    encoded = name.encode("utf-16-le") + b"\0\0"
    assert len(encoded) <= 64
    return (
        encoded.ljust(64, b"\0")
        + struct.pack("<HBB", len(encoded), kind, 1)
        + struct.pack("<III", NO_STREAM, right, child)
        + bytes(16 + 4 + 16)
        + struct.pack("<IQ", start, size)
    )


def compound_file(streams: Dict[str, bytes]) -> bytes:
    """A version 3 Compound File whose root storage holds streams (name ->
    bytes): small ones in the mini stream, the rest in sectors of their own.
    The directory is a chain of right siblings in the format's name order."""
    names = sorted(streams, key=lambda n: (len(n), n.upper()))
    small = [n for n in names if len(streams[n]) < CUTOFF]
    large = [n for n in names if len(streams[n]) >= CUTOFF]

    mini = bytearray()
    mini_starts: Dict[str, int] = {}
    mini_fat: List[int] = []
    for n in small:
        data = streams[n]
        count = max(1, -(-len(data) // MINI)) if data else 0
        mini_starts[n] = len(mini_fat) if count else END
        mini_fat += [0] * count
        _chain(mini_fat, len(mini_fat) - count, count) if count else None
        mini += data.ljust(count * MINI, b"\0")

    def sectors(size: int) -> int:
        return -(-size // SECTOR)

    dir_sectors = sectors((1 + len(names)) * 128)
    minifat_sectors = sectors(len(mini_fat) * 4)
    ministream_sectors = sectors(len(mini))
    large_sectors = [sectors(len(streams[n])) for n in large]
    body = dir_sectors + minifat_sectors + ministream_sectors + sum(large_sectors)
    fat_sectors = 1
    while fat_sectors * (SECTOR // 4) < fat_sectors + body:
        fat_sectors += 1
    assert fat_sectors <= 109

    fat = [FREE] * (fat_sectors * SECTOR // 4)
    for i in range(fat_sectors):
        fat[i] = FAT_SECTOR
    at = fat_sectors
    layout: List[Tuple[int, int]] = []  # (first sector, count) of each region
    for count in [dir_sectors, minifat_sectors, ministream_sectors] + large_sectors:
        if count:
            _chain(fat, at, count)
        layout.append((at if count else END, count))
        at += count
    (dir_first, _), (minifat_first, _), (ministream_first, _) = layout[:3]
    large_first = {n: layout[3 + i][0] for i, n in enumerate(large)}

    ids = {n: 1 + i for i, n in enumerate(names)}
    directory = _entry("Root Entry", 5, ministream_first if mini else END, len(mini), child=1 if names else NO_STREAM)
    for i, n in enumerate(names):
        right = ids[names[i + 1]] if i + 1 < len(names) else NO_STREAM
        start = large_first[n] if n in large_first else mini_starts[n]
        directory += _entry(n, 2, start, len(streams[n]), right=right)

    header = bytearray(SECTOR)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<III", header, 0x2C, fat_sectors, dir_first, 0)
    struct.pack_into("<IIIII", header, 0x38, CUTOFF, minifat_first if mini_fat else END, minifat_sectors, END, 0)
    difat = list(range(fat_sectors)) + [FREE] * (109 - fat_sectors)
    struct.pack_into("<109I", header, 0x4C, *difat)

    def padded(data: bytes, count: int) -> bytes:
        return data.ljust(count * SECTOR, b"\0")

    out = bytearray(header)
    out += padded(struct.pack(f"<{len(fat)}I", *fat), fat_sectors)
    out += padded(directory, dir_sectors)
    out += padded(struct.pack(f"<{len(mini_fat)}I", *mini_fat), minifat_sectors)
    out += padded(bytes(mini), ministream_sectors)
    for n, count in zip(large, large_sectors):
        out += padded(streams[n], count)
    return bytes(out)


def outlook_message(rtf: bytes, subject: str = "Minutes", compress: bool = True) -> bytes:
    """An Outlook message (.msg) as a Compound File: its properties stream,
    its subject, and its body as compressed RTF (PR_RTF_COMPRESSED)."""
    return compound_file(
        {
            "__properties_version1.0": bytes(32),
            "__substg1.0_0037001F": subject.encode("utf-16-le"),
            "__substg1.0_10090102": compress_rtf(rtf, compress),
        }
    )
