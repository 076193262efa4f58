"""A batch on Dask: every .rtf file of a folder tree converted on a
cluster, a page per file and a report of faults per file.

The same code runs on a real cluster: pass the scheduler's address with
--scheduler instead of starting a LocalCluster here. Each worker imports
qrvl and converts the files of its partitions; the report has one JSON line
per file, in the shape of `qrvl convert --report`:

    {"path": ..., "output": ..., "status": 0, "name": "Ok", "repairs": 1,
     "first_fault": {"code": 3, "name": "UnmatchedBrace", "text": ..., "offset": 120}}

    python3 dask_batch.py SOURCE TARGET [--workers 2] [--scheduler ADDRESS] [--to html|text|markdown]
"""

import argparse
import json
import os
import sys
import time

import dask.bag as db
from dask.distributed import Client, LocalCluster

import qrvl

EXTENSIONS = {"text": ".txt", "html": ".html", "markdown": ".md"}


def convert_one(path: str, source: str, target: str, to: str) -> dict:
    """Runs on a worker: one file to its page, and its line of the report."""
    out = os.path.join(target, os.path.splitext(os.path.relpath(path, source))[0] + EXTENSIONS[to])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    line = {"path": path, "output": out, "status": 0, "name": "Ok", "repairs": 0, "first_fault": None}
    try:
        result = qrvl.convert_file(path, out, to=to)
    except qrvl.Error as error:
        line.update(status=error.status, name=error.name)
        line["first_fault"] = {"code": error.status, "name": error.name, "text": error.text, "offset": error.offset or 0}
        return line
    line["repairs"] = result.repairs
    if result.first_fault is not None:
        f = result.first_fault
        line["first_fault"] = {"code": f.code, "name": f.name, "text": f.text, "offset": f.offset}
    return line


def documents(source: str):
    return sorted(
        os.path.join(folder, name)
        for folder, _, names in os.walk(source)
        for name in names
        if name.lower().endswith(".rtf")
    )


def main() -> int:
    parser = argparse.ArgumentParser(description="RTF to pages on Dask")
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--scheduler", help="a running scheduler's address; else a LocalCluster here")
    parser.add_argument("--to", choices=sorted(EXTENSIONS), default="html")
    parser.add_argument("--report", help="the report's path (default TARGET/report.jsonl)")
    args = parser.parse_args()
    source, target = os.path.abspath(args.source), os.path.abspath(args.target)
    report = args.report or os.path.join(target, "report.jsonl")
    os.makedirs(target, exist_ok=True)

    started = time.monotonic()
    if args.scheduler:
        client = Client(args.scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"])
        paths = documents(source)
        bag = db.from_sequence(paths, npartitions=max(1, min(len(paths), workers * 4)))
        lines = bag.map(convert_one, source, target, args.to).compute()
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    seconds = time.monotonic() - started

    with open(report, "w", encoding="utf-8") as f:
        for line in lines:
            f.write(json.dumps(line, ensure_ascii=False) + "\n")
    failed = sum(1 for line in lines if line["status"] != 0)
    repaired = sum(1 for line in lines if line["status"] == 0 and line["repairs"])
    print(f"{len(lines)} files, {seconds:.1f} seconds, {workers} workers: "
          f"{len(lines) - failed} converted ({repaired} with repairs), {failed} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
