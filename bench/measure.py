#!/usr/bin/env python3
"""Times commands in one run, alternating them, and prints medians, peak memory and ratios.

  measure.py [options] NAME=COMMAND [NAME=COMMAND ...]
  measure.py [options] --samples FILE
  measure.py --counts FILE --record FILE [--title TEXT] [--tag KEY=VALUE ...]

Each COMMAND is split as a shell would split it and started directly (no
shell in between, whose start would weigh on every figure alike), in a
session of its own, so that it has no terminal to ask a question on. Leading
VAR=VALUE words set its environment, and a trailing "> FILE" sends its output
to FILE (else to /dev/null), opened and emptied inside the timed run. Exit statuses 0 and 1 count as success (kaz ends
with 1 when it found a directory, grep -c when it counted none).

Peak memory is the largest resident set of the command in its untimed run,
as GNU time (/usr/bin/time) reports it: a process started straight from here
would carry this interpreter's own resident set into the figure. Disk reads
are the median over the timed runs (wait4's block input): on warm caches
they should be zero. With --samples, the times come from FILE instead, one "NAME SECONDS"
a line (the jump benchmark times its loops inside the shells).

Options:
  --runs N          timed runs of each command (default 11), after one untimed run
  --cold            drop the page cache before every run, the untimed one included
  --title TEXT      a heading for the tables
  --ratio A/B[<=X]  print median(A) / median(B), with PASS or MISS against X;
                    A/B/C/D is (A / B) / (C / D): how a ratio changes from one input to another
  --beyond A,B/C[<=X]  print (median(A) - median(B)) / median(C): what A spends
                    beyond B (the same work with a part left out), as a share of C
  --peak NAME<KIB   PASS or MISS for NAME's peak memory against KIB (NAME may
                    be a pattern, as kaz-*: the largest peak of those commands)
  --time NAME<=MS   PASS or MISS for NAME's median against MS milliseconds
  --record FILE     also append the table's raw figures to FILE as one line of
                    JSON: every run's seconds, the medians, peaks, reads and
                    figures, the machine and the commit (charts.py draws them)
  --tag KEY=VALUE   a field of the record's "tags", naming which table it is
  --counts FILE     record figures that are not times, one "NAME KEY VALUE" a
                    line (compile.sh: each walker's system calls a directory),
                    instead of timing anything
"""
import argparse
import datetime
import fnmatch
import json
import os
import re
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

GNU_TIME = "/usr/bin/time"


def split(command):
    words, _, target = command.partition(" > ")
    words = shlex.split(words)
    env = dict(os.environ)
    while words and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", words[0]):
        key, value = words.pop(0).split("=", 1)
        env[key] = value
    return words, env, shlex.split(target)[0] if target else os.devnull


def drop_caches():
    os.sync()
    with open("/proc/sys/vm/drop_caches", "w") as control:
        control.write("3\n")


def run_once(command, cold, prefix=()):
    """Wall seconds of one run, and the KiB it read from the disk."""
    argv, env, target = split(command)
    argv = list(prefix) + argv
    if cold:
        drop_caches()
    # The output is opened and emptied inside the timed run, as a shell's
    # redirection is: a walker whose last output was large pays for
    # throwing it away, as kaz does when it replaces its list.
    start = time.perf_counter()
    out = os.open(target, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    pid = os.posix_spawnp(argv[0], argv, env, setsid=True,
                          file_actions=[(os.POSIX_SPAWN_DUP2, out, 1), (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(out)
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"command failed ({os.waitstatus_to_exitcode(status)}): {command}")
    return elapsed, usage.ru_inblock // 2


def peak_kib(command, cold):
    """Peak resident KiB of one run, or None without GNU time."""
    if not os.access(GNU_TIME, os.X_OK):
        return None
    with tempfile.NamedTemporaryFile("r") as report:
        run_once(command, cold, (GNU_TIME, "-f", "%M", "-o", report.name))
        return int(report.read().split()[-1])


def run_all(commands, runs, cold):
    peaks = {name: peak_kib(command, cold) for name, command in commands}  # also warms caches and binaries
    times = {name: [] for name, _ in commands}
    reads = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, command in commands:
            elapsed, read = run_once(command, cold)
            times[name].append(elapsed)
            reads[name].append(read)
    return times, peaks, reads


def read_samples(path):
    times = {}
    with open(path) as samples:
        for line in samples:
            name, seconds = line.split()
            times.setdefault(name, []).append(float(seconds))
    return times


def verdict(value, limit, strict=False):
    met = value < limit if strict else value <= limit
    return "PASS" if met else "MISS"


def figures(times, peaks, ratios, peak_targets, time_targets, beyond=()):
    """The rows of the figures table: (label, value, target, verdict), and each ratio's value."""
    medians = {name: statistics.median(values) for name, values in times.items()}
    checks, values = [], {}
    for spec in ratios:
        pair, _, limit = spec.partition("<=")
        names = pair.split("/")
        if len(names) == 4:
            value = (medians[names[0]] / medians[names[1]]) / (medians[names[2]] / medians[names[3]])
            label = f"({names[0]} / {names[1]}) / ({names[2]} / {names[3]})"
        else:
            value = medians[names[0]] / medians[names[1]]
            label = f"{names[0]} / {names[1]}"
        values[pair] = value
        checks.append((label, f"{value:.2f}", f"<= {limit}" if limit else "", verdict(value, float(limit)) if limit else ""))
    for spec in beyond:
        pair, _, limit = spec.partition("<=")
        names, whole = pair.split("/")
        first, second = names.split(",")
        value = (medians[first] - medians[second]) / medians[whole]
        values[pair] = value
        checks.append((f"({first} - {second}) / {whole}", f"{value:.2f}", f"<= {limit}" if limit else "",
                       verdict(value, float(limit)) if limit else ""))
    for spec in peak_targets:
        pattern, limit = spec.split("<")
        measured = [peaks[name] for name in peaks if fnmatch.fnmatchcase(name, pattern) and peaks[name]]
        if measured:
            peak = max(measured)
            checks.append((f"peak {pattern}", f"{peak / 1024:.1f} MiB", f"< {int(limit) / 1024:.0f} MiB", verdict(peak, int(limit), strict=True)))
    for spec in time_targets:
        name, limit = spec.split("<=")
        checks.append((f"{name}", f"{medians[name] * 1000:.2f} ms", f"<= {limit} ms", verdict(medians[name] * 1000, float(limit))))
    return checks, values


def report(title, times, peaks, reads, checks):
    medians = {name: statistics.median(values) for name, values in times.items()}
    if title:
        print(f"\n### {title}\n")
    runs = len(next(iter(times.values())))
    with_peaks, with_reads = any(peaks.values()), bool(reads)
    print(f"| command | median ms of {runs} | min ms | max ms |" + (" peak KiB |" if with_peaks else "")
          + (" disk read KiB |" if with_reads else ""))
    print("|---|---:|---:|---:|" + ("---:|" if with_peaks else "") + ("---:|" if with_reads else ""))
    for name, values in times.items():
        row = f"| {name} | {medians[name] * 1000:.2f} | {min(values) * 1000:.2f} | {max(values) * 1000:.2f} |"
        if with_peaks:
            row += f" {peaks[name] or '-'} |"
        if with_reads:
            row += f" {statistics.median(reads[name]):.0f} |"
        print(row)
    if checks:
        print("\n| figure | value | target | |\n|---|---:|---|---|")
        for row in checks:
            print("| " + " | ".join(row) + " |")


def machine():
    """What the figures were taken on, for the record and the charts' captions."""
    def first(path, pattern):
        try:
            with open(path) as source:
                return next((m.group(1) for m in map(re.compile(pattern).match, source) if m), "")
        except OSError:
            return ""
    memory = first("/proc/meminfo", r"MemTotal:\s*(\d+)")
    return {"cores": os.cpu_count(), "cpu": first("/proc/cpuinfo", r"model name\s*:\s*(.*)").strip(),
            "memory_kib": int(memory) if memory else None, "kernel": os.uname().release,
            "load_at_end": list(os.getloadavg())}


def commit():
    """The commit of the source beside this script, with "-dirty" where the
    program's source (outside bench/ and docs/) holds changes not committed."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        head = subprocess.run(["git", "-C", here, "rev-parse", "--short", "HEAD"], capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", os.path.dirname(here), "status", "--porcelain", "--untracked-files=no", "--", ".", ":!bench", ":!docs"],
                               capture_output=True, text=True).stdout.strip()
        return head + ("-dirty" if dirty else "")
    except (OSError, subprocess.CalledProcessError):
        return ""


def record(path, tags, title, cold, started, load, times, peaks, reads, checks, values):
    entry = {
        "tags": tags, "title": title, "cold": cold, "runs": len(next(iter(times.values()))),
        "started": started.isoformat(timespec="seconds"),
        "ended": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds"),
        "machine": machine(), "load_at_start": load, "commit": commit(), "kaz": os.environ.get("KAZ", ""),
        "commands": [{"name": name, "seconds": values_of_name, "median": statistics.median(values_of_name),
                      "min": min(values_of_name), "max": max(values_of_name), "peak_kib": peaks.get(name),
                      "read_kib": statistics.median(reads[name]) if name in reads else None}
                     for name, values_of_name in times.items()],
        "ratios": values,
        "figures": [dict(zip(("figure", "value", "target", "verdict"), row)) for row in checks],
    }
    append(path, entry)


def append(path, entry):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "a") as out:
        out.write(json.dumps(entry, ensure_ascii=False) + "\n")


def record_counts(path, tags, title, source):
    """A record of counts in place of times: {NAME: {KEY: VALUE}}, in the file's order."""
    counts = {}
    with open(source) as lines:
        for line in lines:
            name, key, value = line.split()
            counts.setdefault(name, {})[key] = float(value)
    now = datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="seconds")
    entry = {"tags": tags, "title": title, "started": now, "ended": now, "machine": machine(),
             "load_at_start": list(os.getloadavg()), "commit": commit(), "kaz": os.environ.get("KAZ", ""), "counts": counts}
    append(path, entry)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--title", default="")
    parser.add_argument("--ratio", action="append", default=[])
    parser.add_argument("--beyond", action="append", default=[])
    parser.add_argument("--peak", action="append", default=[])
    parser.add_argument("--time", action="append", default=[])
    parser.add_argument("--samples")
    parser.add_argument("--counts")
    parser.add_argument("--record")
    parser.add_argument("--tag", action="append", default=[])
    parser.add_argument("commands", nargs="*")
    args = parser.parse_args()
    started, load = datetime.datetime.now(datetime.timezone.utc), list(os.getloadavg())
    if args.counts:
        if args.record:
            record_counts(args.record, dict(tag.split("=", 1) for tag in args.tag), args.title, args.counts)
        return
    if args.samples:
        times, peaks, reads = read_samples(args.samples), {}, {}
    else:
        commands = [arg.split("=", 1) for arg in args.commands]
        times, peaks, reads = run_all(commands, args.runs, args.cold)
    checks, values = figures(times, peaks, args.ratio, args.peak, args.time, args.beyond)
    report(args.title, times, peaks, reads, checks)
    if args.record:
        tags = dict(tag.split("=", 1) for tag in args.tag)
        record(args.record, tags, args.title, args.cold, started, load, times, peaks, reads, checks, values)


if __name__ == "__main__":
    main()
