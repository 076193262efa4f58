#!/usr/bin/env python3
"""Runs a command once, its output thrown away, and appends to TIMES one
line: the wall time and the CPU time (user + system, from the kernel's
accounting in microseconds) in seconds.

    python3 bench/run_times.py TIMES COMMAND [ARG...]
"""
import os
import subprocess
import sys
import time


def main():
    times, command = sys.argv[1], sys.argv[2:]
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("run_times: %s exited with %d" % (command[0], process.returncode))
    with open(times, "a") as f:
        f.write("%.4f %.4f\n" % (wall, usage.ru_utime + usage.ru_stime))


if __name__ == "__main__":
    main()
