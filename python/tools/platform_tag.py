"""The wheel platform tag a built libqrvl deserves, read from the file.

ELF: manylinux_X_Y_ARCH, where X.Y is the highest GLIBC_ symbol version the
library needs (readelf -V); a library that still needs libstdc++ (GLIBCXX_,
CXXABI_) is refused, as the wheel carries no C++ runtime. libgcc_s (GCC_)
is on every glibc system. PE: win_amd64 or win32.

    python3 platform_tag.py LIBRARY      prints the tag
"""

import re
import struct
import subprocess
import sys

_ELF_MACHINES = {"X86-64": "x86_64", "Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64", "Intel 80386": "i686"}
_PE_MACHINES = {0x8664: "win_amd64", 0x14C: "win32", 0xAA64: "win_arm64"}


def library_kind(path):
    with open(path, "rb") as f:
        head = f.read(4)
    if head == b"\x7fELF":
        return "elf"
    if head[:2] == b"MZ":
        return "pe"
    raise SystemExit(f"platform_tag: {path} is neither an ELF nor a PE library")


def needed_versions(path):
    """The symbol versions the library needs, e.g. {"GLIBC_2.34", ...}."""
    out = subprocess.run(["readelf", "-V", "--wide", path], check=True, capture_output=True, text=True).stdout
    section = out.split(".gnu.version_r", 1)[1] if ".gnu.version_r" in out else ""
    return set(re.findall(r"Name: ((?:GLIBC|GLIBCXX|CXXABI|GCC)_[0-9.]+)", section))


def _key(version):
    return tuple(int(p) for p in version.split("_", 1)[1].split("."))


def glibc_needed(path):
    """(major, minor) of the highest GLIBC_ version the library needs."""
    versions = needed_versions(path)
    runtime = sorted(v for v in versions if v.startswith(("GLIBCXX_", "CXXABI_")))
    if runtime:
        raise SystemExit(
            f"platform_tag: {path} needs the C++ runtime ({', '.join(runtime)}): "
            "build it with -DQRVL_LIB_STATIC_CXX_RUNTIME=ON"
        )
    glibc = [_key(v) for v in versions if v.startswith("GLIBC_")]
    if not glibc:
        raise SystemExit(f"platform_tag: {path} needs no GLIBC_ symbol version")
    top = max(glibc)
    return top[0], top[1] if len(top) > 1 else 0


def elf_machine(path):
    out = subprocess.run(["readelf", "-h", path], check=True, capture_output=True, text=True).stdout
    machine = re.search(r"Machine:\s+(.*)", out).group(1).strip()
    if machine not in _ELF_MACHINES:
        raise SystemExit(f"platform_tag: {path}: machine {machine!r} not known")
    return _ELF_MACHINES[machine]


def pe_machine(path):
    with open(path, "rb") as f:
        data = f.read(4096)
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[offset : offset + 4] != b"PE\0\0":
        raise SystemExit(f"platform_tag: {path}: no PE header")
    (machine,) = struct.unpack_from("<H", data, offset + 4)
    if machine not in _PE_MACHINES:
        raise SystemExit(f"platform_tag: {path}: machine {machine:#x} not known")
    return _PE_MACHINES[machine]


def platform_tag(path):
    if library_kind(path) == "pe":
        return pe_machine(path)
    major, minor = glibc_needed(path)
    return f"manylinux_{major}_{minor}_{elf_machine(path)}"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: platform_tag.py LIBRARY")
    print(platform_tag(sys.argv[1]))
