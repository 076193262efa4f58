#!/usr/bin/env python3
"""The Python package's speed on small documents (1 KB, 10 KB), two ways:
a fresh process per document (the tool, or python3 importing qrvl, each
converting one file) and the steady state (documents a second: the C API
in a loop, the tool over a batch of files in one process, qrvl.convert in a
loop), so the binding's overhead shows against the C API; four threads
against one on the bench documents; and the Python peers of the
distribution on the same documents: pypandoc (python3-pypandoc, which runs
pandoc) and a control-word stripper written as users write it (for text).

    python3 bench/python_bench.py [--build build/linux] [--seconds 2] [--runs 20]

qrvl must be importable (the wheel installed, or PYTHONPATH at a folder that
holds the package with its library). Prints a Markdown table.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

import qrvl

CONSTRUCTS = ["mix", "plain", "formatting", "tables", "lists"]


def document(build: str, construct: str, size: int) -> bytes:
    with tempfile.NamedTemporaryFile(suffix=".rtf", delete=False) as f:
        path = f.name
    try:
        subprocess.run([os.path.join(build, "bench", "write_document"), construct, str(size / 1e6), path], check=True)
        with open(path, "rb") as f:
            return f.read()
    finally:
        os.unlink(path)


def rate(call, seconds: float) -> float:
    """Calls per second of call() over about `seconds`."""
    call()
    calls, start = 0, time.perf_counter()
    end = start + seconds
    now = start
    while now < end:
        call()
        calls += 1
        now = time.perf_counter()
    return calls / (now - start)


def api_loop(build: str, rtf: bytes, seconds: float, to: str) -> float:
    with tempfile.NamedTemporaryFile(suffix=".rtf", delete=False) as f:
        f.write(rtf)
        path = f.name
    try:
        out = subprocess.run(
            [os.path.join(build, "bench", "api_loop"), path, str(seconds), to], check=True, capture_output=True, text=True
        ).stdout
        return float(out.split()[1])
    finally:
        os.unlink(path)


# A stripper as users write it: a regular expression over control words,
# groups that hold no text skipped by name, \'hh and \uN decoded.
_TOKEN = re.compile(rb"\\([a-zA-Z]+)(-?\d+)? ?|\\'([0-9a-fA-F]{2})|\\([^a-zA-Z])|([{}])|[\r\n]+|([^\\{}\r\n]+)")
_SKIP = {b"fonttbl", b"colortbl", b"stylesheet", b"info", b"pict", b"header", b"footer", b"listtable",
         b"listoverridetable", b"rsidtbl", b"generator", b"themedata", b"datastore", b"xmlnstbl"}


def strip_rtf(rtf: bytes) -> str:
    out, stack, skipping, ignorable, uc_skip = [], [], False, False, 0
    for word, param, hexbyte, symbol, brace, text in _TOKEN.findall(rtf):
        if brace == b"{":
            stack.append(skipping)
        elif brace == b"}":
            skipping = stack.pop() if stack else False
        elif symbol == b"*":
            ignorable = True
        elif word:
            if word in _SKIP or ignorable:
                skipping = True
            ignorable = False
            if skipping:
                continue
            if word in (b"par", b"line", b"row"):
                out.append("\n")
            elif word in (b"tab", b"cell"):
                out.append("\t")
            elif word == b"u" and param:
                out.append(chr(int(param) % 65536))
                uc_skip = 1
        elif skipping:
            continue
        elif hexbyte:
            if uc_skip:
                uc_skip = 0
            else:
                out.append(bytes([int(hexbyte, 16)]).decode("cp1252", "replace"))
        elif symbol:
            out.append({b"~": "\u00a0", b"-": "", b"_": "-"}.get(symbol, symbol.decode("latin-1")))
        elif text:
            if uc_skip:
                text, uc_skip = text[1:], 0
            out.append(text.decode("cp1252", "replace"))
    return "".join(out)


def per_process(command, runs: int) -> float:
    """Milliseconds a fresh process running command takes, the mean of runs."""
    subprocess.run(command, check=True, capture_output=True)
    start = time.perf_counter()
    for _ in range(runs):
        subprocess.run(command, check=True, capture_output=True)
    return (time.perf_counter() - start) / runs * 1e3


def tool_batch(tool: str, folder: str, count: int, to: str) -> float:
    """Documents a second the tool converts in one process over count files,
    into a folder of its own (replacing pages already there costs more)."""
    files = [os.path.join(folder, f"d{i}.rtf") for i in range(count)]
    subprocess.run([tool, "convert", "-q", "--to", to, "-o", os.path.join(folder, f"warm-{to}"), *files], check=True)
    start = time.perf_counter()
    subprocess.run([tool, "convert", "-q", "--to", to, "-o", os.path.join(folder, f"out-{to}"), *files], check=True)
    return count / (time.perf_counter() - start)


# One document converted by a Python that starts afresh and imports qrvl.
_PYTHON_ONE = "import sys, qrvl; qrvl.convert(open(sys.argv[1], 'rb').read(), to=sys.argv[2])"


def small_rows(build: str, label: str, rtf: bytes, seconds: float, runs: int):
    """The table's rows for one small document."""
    tool = os.path.join(build, "qrvl")
    batch = 500
    with tempfile.TemporaryDirectory() as folder:
        for i in range(batch):
            with open(os.path.join(folder, f"d{i}.rtf"), "wb") as f:
                f.write(rtf)
        one = os.path.join(folder, "d0.rtf")
        for to in ("html", "text"):
            c = api_loop(build, rtf, seconds, to)
            yield f"| {label} | C API in a loop, {to} | | {c:,.0f} | 1.00 |"
            page = os.path.join(folder, "one.html" if to == "html" else "one.txt")
            fresh = per_process([tool, "convert", "--to", to, one, page], runs)
            steady = tool_batch(tool, folder, batch, to)
            yield f"| {label} | qrvl tool, {to} | {fresh:.1f} | {steady:,.0f} | {steady / c:.2f} |"
            fresh = per_process([sys.executable, "-c", _PYTHON_ONE, one, to], runs)
            p = rate(lambda: qrvl.convert(rtf, to=to), seconds)
            yield f"| {label} | qrvl.convert, {to} | {fresh:.1f} | {p:,.0f} | {p / c:.2f} |"
    s = rate(lambda: strip_rtf(rtf), seconds)
    yield f"| {label} | control-word stripper (text) | | {s:,.0f} | |"
    try:
        import pypandoc

        d = rate(lambda: pypandoc.convert_text(rtf.decode("latin-1"), "html", format="rtf"), seconds)
        yield f"| {label} | pypandoc (pandoc {pypandoc.get_pandoc_version()}), html | | {d:,.1f} | |"
    except ImportError:
        yield f"| {label} | pypandoc | not installed (python3-pypandoc) | | |"


def threads_rate(documents, threads: int, seconds: float) -> float:
    """MB of RTF per second converted by `threads` threads, each converting
    the documents in turn."""
    total = sum(len(d) for d in documents)

    def work(_):
        done, end = 0, time.perf_counter() + seconds
        while time.perf_counter() < end:
            for d in documents:
                qrvl.convert(d)
            done += total
        return done

    start = time.perf_counter()
    with ThreadPoolExecutor(threads) as pool:
        done = sum(pool.map(work, range(threads)))
    return done / 1e6 / (time.perf_counter() - start)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/linux")
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    # The mix document has a 4.6 KB head (tables of fonts, colours, lists):
    # the 1 KB one is formatted text alone.
    small = {
        "1 KB, formatting": document(args.build, "formatting", 1000),
        "10 KB, mix": document(args.build, "mix", 10000),
    }

    print(f"qrvl {qrvl.__version__}, Python {sys.version.split()[0]}, {os.cpu_count()} processors, load "
          f"{os.getloadavg()[0]:.1f}")
    print()
    print("| document | way | fresh process, ms a document | steady state, documents/s | vs the C API |")
    print("|---|---|---:|---:|---:|")
    for label, rtf in small.items():
        for row in small_rows(args.build, f"{label} ({len(rtf)} B)", rtf, args.seconds, args.runs):
            print(row, flush=True)

    bench_documents = [document(args.build, c, 1_000_000) for c in CONSTRUCTS]
    print()
    print(f"Threads on the bench documents ({', '.join(CONSTRUCTS)}; 1 MB each), html:")
    print()
    print("| threads | MB/s | vs 1 thread |")
    print("|---:|---:|---:|")
    one = threads_rate(bench_documents, 1, args.seconds)
    print(f"| 1 | {one:.1f} | 1.00 |")
    for n in (2, 4):
        r = threads_rate(bench_documents, n, args.seconds)
        print(f"| {n} | {r:.1f} | {r / one:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
