#!/usr/bin/env python3
"""Times commands in one run, alternating them, and reports medians and peak memory.

  measure.py RUNS NAME=COMMAND [NAME=COMMAND ...]

Each COMMAND is split as a shell would split it and started directly (no
shell in between, whose start would weigh on every figure alike); a trailing
"> FILE" sends its output to FILE. Prints one line per command: median wall seconds, peak resident
memory in KiB, and the ratio to the first command.
"""
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time


def split(command):
    argv, _, target = command.partition(" > ")
    return shlex.split(argv), shlex.split(target)[0] if target else os.devnull


def run_once(command):
    argv, target = split(command)
    with open(target, "w") as out:
        start = time.perf_counter()
        status = subprocess.call(argv, stdout=out)
        elapsed = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit(f"command failed ({status}): {command}")
    return elapsed


def peak_kib(command):
    """Peak resident memory of the command itself, as GNU time reports it."""
    with tempfile.NamedTemporaryFile("r") as report:
        argv, target = split(command)
        with open(target, "w") as out:
            subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, stdout=out)
        return int(report.read().split()[-1])


def main():
    runs = int(sys.argv[1])
    commands = [arg.split("=", 1) for arg in sys.argv[2:]]
    times = {name: [] for name, _ in commands}
    peaks = {name: peak_kib(command) for name, command in commands}  # also warms the caches
    for _ in range(runs):
        for name, command in commands:
            times[name].append(run_once(command))
    reference = statistics.median(times[commands[0][0]])
    for name, _ in commands:
        median = statistics.median(times[name])
        print(f"{name:12s} {median * 1000:9.1f} ms  peak {peaks[name]:7d} KiB  ratio {median / reference:5.2f}")


if __name__ == "__main__":
    main()
