#!/usr/bin/env python3
"""The WebAssembly build of qrvl (js/, run in Node) beside the native tool
and the npm peers: time and peak memory per document, as whole processes.

    python3 bench/js_compare.py [--runs N] [--no-browser] [--publish]

Documents: those of bench/compare (build/compare/docs, made by
`bench/compare --runs 1 --programs cat` when missing: pandoc's RTF of two
real documents and generated ones) and the mail bodies of bench/mail_compare
(bench/make_mail_body.py: 100 KB, 2 MB, 8 MB with tables). Programs:
  native       build/compare/build/qrvl (Release), qrvl convert IN OUT
  wasm         node js/bench/convert.mjs IN OUT (js/dist from npm run build)
  rtf-to-html  @iarna/rtf-to-html (bench/rtf_to_html.js)
  stream-parser rtf-stream-parser, de-encapsulating the mail bodies
               (bench/mail_peer.js); beside it wasm and native run with
               --raw-html, the same work
  rtf.js       in Debian's Chromium (js/bench/rtfjs_browser.mjs): the time
               of its render in the page and the page's peak JS heap
The peers are installed with npm into build/js-compare/node. N runs each
(default 3), interleaved; medians. Peak memory is the process's maximum RSS
(the kernel's accounting). Writes build/js-compare/table.md; --publish
copies it to bench/results/js.md.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "build", "js-compare")
DOCS = os.path.join(ROOT, "build", "compare", "docs")
NATIVE = os.environ.get("QRVL_BIN", os.path.join(ROOT, "build", "compare", "build", "qrvl"))
NODE_DIR = os.path.join(OUT, "node")
PEERS = ["@iarna/rtf-to-html", "rtf-stream-parser", "iconv-lite", "rtf.js"]
# bench/compare's documents the peers finish on; the large generated ones
# are run by the two qrvl builds only.
DOCUMENTS = ["changelog-v12", "node-api", "node-api-x3", "mix-1mb", "plain-24mb", "mix-24mb", "mix-100mb"]
PEER_DOCUMENTS = {"changelog-v12", "node-api", "node-api-x3", "mix-1mb"}
MAIL = [("body-100k", ["100000"]), ("body-2m", ["2000000"]), ("body-8m-tables", ["8000000", "--tables"])]
LIMIT = 120


def run(command, env=None):
    """Wall seconds, CPU seconds, peak RSS in MB, stderr; None on failure."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    try:
        _, status, usage = os.wait4(process.pid, 0)
    except KeyboardInterrupt:
        process.kill()
        raise
    wall = time.perf_counter() - start
    err = process.stderr.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, err


def prepare():
    os.makedirs(OUT, exist_ok=True)
    if not os.path.isdir(DOCS) or not any(f.endswith(".rtf") for f in os.listdir(DOCS)) or not os.path.exists(NATIVE):
        subprocess.run([os.path.join(ROOT, "bench", "compare"), "--runs", "1", "--programs", "cat"], check=True)
    if not os.path.isdir(os.path.join(NODE_DIR, "node_modules", "rtf.js")):
        os.makedirs(NODE_DIR, exist_ok=True)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--loglevel=error", "--prefix", NODE_DIR] + PEERS,
                       check=True, stdout=subprocess.DEVNULL)
    if not os.path.exists(os.path.join(ROOT, "js", "dist", "qrvl_wasm.wasm")):
        subprocess.run(["npm", "run", "build"], cwd=os.path.join(ROOT, "js"), check=True)
    mail = os.path.join(OUT, "mail")
    os.makedirs(mail, exist_ok=True)
    for name, args in MAIL:
        path = os.path.join(mail, name + ".rtf")
        if not os.path.exists(path):
            with open(path, "wb") as f:
                subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_mail_body.py")] + args, stdout=f,
                               check=True)


def commands(doc, mail):
    out = os.path.join(OUT, "out.tmp")
    raw = ["--raw-html"] if mail else []
    env = dict(os.environ, NODE_PATH=os.path.join(NODE_DIR, "node_modules"))
    listed = {
        "native": ([NATIVE, "convert"] + raw + [doc, out + ".html"], None),
        "wasm": (["node", os.path.join(ROOT, "js", "bench", "convert.mjs"), doc, out] + raw, None),
    }
    if mail:
        listed["stream-parser"] = (["node", os.path.join(ROOT, "bench", "mail_peer.js"), doc], env)
    else:
        listed["rtf-to-html"] = (["node", os.path.join(ROOT, "bench", "rtf_to_html.js"), doc, out], env)
    return listed


def timeout_wrap(command):
    return ["timeout", str(LIMIT)] + command


def measure(docs, runs, browser):
    results = {}
    for name, path, mail in docs:
        listed = commands(path, mail)
        if not mail and name not in PEER_DOCUMENTS:
            listed.pop("rtf-to-html")
        samples = {program: [] for program in listed}
        failed = set()
        for _ in range(runs):
            for program, (command, env) in listed.items():
                if program in failed:
                    continue
                got = run(timeout_wrap(command), env)
                if got is None:
                    failed.add(program)
                else:
                    samples[program].append(got)
        row = {}
        for program, got in samples.items():
            if program in failed or not got:
                row[program] = None
                continue
            convert = [float(g[3].split()[-1]) / 1000 for g in got if g[3].startswith("convert")]
            row[program] = (statistics.median(g[0] for g in got), statistics.median(g[1] for g in got),
                            max(g[2] for g in got), statistics.median(convert) if convert else None)
        if browser and not mail and name in PEER_DOCUMENTS:
            row["rtf.js"] = rtfjs(path)
        results[name] = (os.path.getsize(path), row)
        print(name, row, file=sys.stderr)
    return results


def rtfjs(path):
    dist = os.path.join(NODE_DIR, "node_modules", "rtf.js", "dist")
    try:
        line = subprocess.run(["timeout", str(LIMIT), "node", os.path.join(ROOT, "js", "bench", "rtfjs_browser.mjs"),
                               dist, path], capture_output=True, text=True, check=True).stdout.split()
    except subprocess.CalledProcessError:
        return None
    if line[2] != "0":
        return None
    return float(line[0]) / 1000, None, float(line[1]), None


def cell(value):
    if value is None:
        return "failed or cut off"
    wall, cpu, peak, _ = value
    if cpu is None:
        return "%.2f s wall, %.0f MB heap" % (wall, peak)
    return "%.2f s CPU (%.2f wall), %.0f MB" % (cpu, wall, peak)


def table(results, browser):
    programs = ["native", "wasm", "rtf-to-html", "stream-parser"] + (["rtf.js"] if browser else [])
    lines = [
        "| document | size | " + " | ".join(programs) + " | wasm / native (CPU, process) | wasm's conversion alone (CPU) |",
        "|---" * (len(programs) + 4) + "|",
    ]
    for name, (size, row) in results.items():
        cells = [cell(row[p]) if p in row else "—" for p in programs]
        ratio = "—"
        alone = "—"
        if row.get("native") and row.get("wasm"):
            ratio = "%.1f×" % (row["wasm"][1] / row["native"][1])
            if row["wasm"][3] is not None:
                alone = "%.3f s (%.1f× native)" % (row["wasm"][3], row["wasm"][3] / row["native"][1])
        lines.append("| %s | %.1f MB | %s | %s | %s |" % (name, size / 1e6, " | ".join(cells), ratio, alone))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--no-browser", action="store_true")
    parser.add_argument("--publish", action="store_true")
    parser.add_argument("--only", help="comma-separated document names")
    args = parser.parse_args()
    prepare()
    docs = [(d, os.path.join(DOCS, d + ".rtf"), False) for d in DOCUMENTS if os.path.exists(os.path.join(DOCS, d + ".rtf"))]
    docs += [(m, os.path.join(OUT, "mail", m + ".rtf"), True) for m, _ in MAIL]
    if args.only:
        keep = set(args.only.split(","))
        docs = [d for d in docs if d[0] in keep]
    load = os.getloadavg()[0]
    results = measure(docs, args.runs, not args.no_browser)
    text = ("Medians of %d runs; processor time (user + system), wall time and peak RSS of the whole process "
            "(rtf.js: the wall time of its render in Chromium and the page's peak JS heap). Load average %.1f before, "
            "%.1f after, on %d cores.\n\n"
            % (args.runs, load, os.getloadavg()[0], os.cpu_count()))
    text += table(results, not args.no_browser)
    with open(os.path.join(OUT, "table.md"), "w") as f:
        f.write(text)
    print(text)
    if args.publish:
        shutil.copy(os.path.join(OUT, "table.md"), os.path.join(ROOT, "bench", "results", "js.md"))


if __name__ == "__main__":
    main()
