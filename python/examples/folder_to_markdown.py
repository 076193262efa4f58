"""A folder of RTF documents to Markdown for a search index, on threads.

Every .rtf file under SOURCE becomes a .md file at the same place under
TARGET, its title, author, subject and keywords as YAML front matter for
the indexer. qrvl releases the GIL while it converts, so the threads convert at
once. A file that fails is reported and the rest go on; the exit status is
1 when any failed.

    python3 folder_to_markdown.py SOURCE TARGET [--jobs N] [--to markdown|text|html]
"""

import argparse
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import qrvl

EXTENSIONS = {"markdown": ".md", "text": ".txt", "html": ".html"}


def documents(source: str):
    for folder, _, names in os.walk(source):
        for name in sorted(names):
            if name.lower().endswith(".rtf"):
                yield os.path.join(folder, name)


def convert(path: str, source: str, target: str, to: str):
    out = os.path.join(target, os.path.splitext(os.path.relpath(path, source))[0] + EXTENSIONS[to])
    os.makedirs(os.path.dirname(out), exist_ok=True)
    try:
        result = qrvl.convert_file(path, out, to=to, front_matter=to == "markdown")
    except qrvl.Error as error:
        return path, f"{error}"
    if result.first_fault is not None:
        return path, f"warning: {result.first_fault.name} at byte {result.first_fault.offset} (repaired)"
    return path, None


def main() -> int:
    parser = argparse.ArgumentParser(description="RTF documents to Markdown, on threads")
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--to", choices=sorted(EXTENSIONS), default="markdown")
    args = parser.parse_args()
    paths = list(documents(args.source))
    failed = 0
    with ThreadPoolExecutor(args.jobs) as pool:
        for path, message in pool.map(lambda p: convert(p, args.source, args.target, args.to), paths):
            if message is not None:
                print(f"{path}: {message}", file=sys.stderr)
                failed += not message.startswith("warning")
    print(f"{len(paths)} files, {len(paths) - failed} converted, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
