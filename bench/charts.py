#!/usr/bin/python3
"""Draws the charts of docs/performance.md from the figures of a bench run.

  charts.py [--figures FILE] [--out DIR] [--tables FILE] [--png DIR]

FILE is the figures.jsonl that measure.py appends a table to (default
$BENCH_DIR/results/figures.jsonl, the last run of run_all.sh); where a table
was measured more than once, the last record counts. DIR receives
compile.svg, deep.svg, search.svg and jump.svg (default docs/charts); a chart
whose tables are missing is left as it was. --tables writes the tables of
docs/performance.md, in its layout, from the same records; --png writes a
PNG of each chart beside, for looking at. Every chart says in its caption the
machine, the runs, that the figures are medians, the date and the commit.

Debian's /usr/bin/python3 with python3-matplotlib: the bench's other scripts
need no more than the standard library.
"""
import argparse
import json
import os
import re
import sys

import matplotlib

matplotlib.use("svg")
import matplotlib.pyplot as plt  # noqa: E402  (after the backend is chosen)
from matplotlib.lines import Line2D  # noqa: E402
from matplotlib.ticker import FuncFormatter, LogLocator, NullFormatter  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

plt.rcParams.update({
    "font.family": "DejaVu Sans", "font.size": 9.5, "axes.titlesize": 10.5, "axes.labelsize": 9.5,
    "legend.fontsize": 8.5, "axes.grid": True, "grid.color": "#dddddd", "grid.linewidth": 0.6,
    "axes.axisbelow": True, "axes.spines.top": False, "axes.spines.right": False,
    "svg.hashsalt": "kaz-bench",  # the same figures give the same file
    "svg.fonttype": "path",       # the text drawn as shapes: it reads the same in every viewer
})

# One look for each command across the charts: kaz strong, the references thin.
STYLE = {
    "kaz": dict(color="#c0392b", marker="o", linewidth=2.4, label="kaz -m"),
    "kaz-1": dict(color="#e59866", marker="o", linewidth=1.5, linestyle="--", label="kaz -m, one thread"),
    "kaz-base": dict(color="#7f8c8d", marker="s", linewidth=1.5, linestyle=":", label="kaz -m before (f3cab9f)"),
    "find": dict(color="#2471a3", marker="^", linewidth=1.5, label="find -type d"),
    "fd-j1": dict(color="#76448a", marker="v", linewidth=1.2, linestyle="--", label="fd, one thread"),
    "fd": dict(color="#76448a", marker="v", linewidth=1.5, label="fd, a thread a core"),
    "bfs": dict(color="#229954", marker="D", linewidth=1.5, label="bfs -type d"),
    "updatedb": dict(color="#b7950b", marker="P", linewidth=1.5, label="plocate's updatedb (files too)"),
}
KINDS = ["common", "late", "nothing", "wildcard", "anchored", "anchored2", "utf8", "pieces"]


# ---- reading the records ----

def load(path):
    with open(path) as source:
        return [json.loads(line) for line in source if line.strip()]


def latest(records, bench, key):
    """The last record of each table of one benchmark, by the tags that name it."""
    tables = {}
    for entry in records:
        if entry["tags"].get("bench") == bench:
            tables[tuple(entry["tags"].get(name, "") for name in key)] = entry
    return tables


def medians(entry):
    return {command["name"]: command["median"] for command in entry["commands"]}


def peaks(entry):
    return {command["name"]: command.get("peak_kib") for command in entry["commands"]}


def taken(entries):
    """What the records say of how they were taken: the runs, the days, the commits, the load."""
    loads = [entry["load_at_start"][0] for entry in entries if entry.get("load_at_start")]
    loads += [entry["machine"]["load_at_end"][0] for entry in entries if entry["machine"].get("load_at_end")]
    days = sorted({entry["started"][:10] for entry in entries})
    low, high = (round(min(loads)), round(max(loads))) if loads else (None, None)
    return {
        "runs": " or ".join(str(runs) for runs in sorted({entry["runs"] for entry in entries})),
        "days": " to ".join(dict.fromkeys([days[0], days[-1]])),
        "commits": ", ".join(sorted({entry.get("commit") or "unknown" for entry in entries})),
        "load": "" if low is None else (f"load average {low}" if low == high else f"load average {low} to {high}"),
    }


def medians_of(runs, what):
    """"Medians of 5 runs ...", or "One timed run ..." where each command ran once."""
    single = what.replace("runs", "run", 1).replace("rounds", "round", 1)
    return f"One timed {single}" if runs == "1" else f"Medians of {runs} {what}"


def caption(entries, what):
    """How the figures were taken: the machine, the runs, medians, the date and the commit."""
    machine, about = entries[0]["machine"], taken(entries)
    memory = f", {machine['memory_kib'] / 1048576:.0f} GiB" if machine.get("memory_kib") else ""
    cpu = f" ({machine['cpu']})" if machine.get("cpu") else ""
    load = f"; {about['load']}" if about["load"] else ""
    return (f"{medians_of(about['runs'], what)}, all commands alternating in one run. "
            f"{machine['cores']} cores{cpu}{memory}, Linux {machine['kernel']}{load}; "
            f"{about['days']}, commit {about['commits']}.")


def run_line(entries, what):
    """The sentence above a table: which run it is."""
    about = taken(entries)
    load = f", {about['load']}" if about["load"] else ""
    return f"Run of {about['days']} (commit {about['commits']}), {medians_of(about['runs'], what).lower()}{load}:"


# ---- drawing ----

def ms_formatter():
    def text(value, _):
        if value >= 1000:
            return f"{value / 1000:g} s"
        return f"{value:g} ms"
    return FuncFormatter(text)


def count_formatter():
    def text(value, _):
        if value >= 1_000_000:
            return f"{value / 1_000_000:g}M"
        if value >= 1000:
            return f"{value / 1000:g}k"
        return f"{value:g}"
    return FuncFormatter(text)


def log_axis(axis, formatter):
    axis.set_major_locator(LogLocator(base=10, subs=(1, 2, 5)))
    axis.set_major_formatter(formatter)
    axis.set_minor_formatter(NullFormatter())


def finish(figure, title, note, out, name, png):
    figure.suptitle(title, x=0.01, ha="left", fontsize=12, fontweight="bold")
    figure.text(0.01, 0.005, note, ha="left", va="bottom", fontsize=7.8, color="#555555", wrap=True)
    os.makedirs(out, exist_ok=True)
    figure.savefig(os.path.join(out, name + ".svg"), metadata={"Date": None})
    if png:
        os.makedirs(png, exist_ok=True)
        figure.savefig(os.path.join(png, name + ".png"), dpi=110)
    plt.close(figure)
    print(f"{os.path.join(out, name + '.svg')}")


def compile_chart(records, out, png):
    warm = latest(records, "compile", ("tree", "cache"))
    panels = [(cache, sorted((entry for (tree, c), entry in warm.items() if c == cache), key=lambda e: int(e["tags"]["dirs"])))
              for cache in ("warm", "cold")]
    panels = [(cache, entries) for cache, entries in panels if entries]
    if not panels:
        return False
    figure, axes = plt.subplots(1, len(panels), figsize=(6.6 * len(panels) + 2.6, 5.2), squeeze=False)
    used = []
    for axis, (cache, entries) in zip(axes[0], panels):
        generated = [entry for entry in entries if not entry["tags"]["tree"].startswith("usr")]
        real = [entry for entry in entries if entry["tags"]["tree"].startswith("usr")]
        for name, style in STYLE.items():
            points = [(int(entry["tags"]["dirs"]), medians(entry)[name] * 1000) for entry in generated if name in medians(entry)]
            if points:
                xs, ys = zip(*points)
                axis.plot(xs, ys, markersize=5, **style)
                used.append(name)
            for entry in real:
                if name in medians(entry):
                    axis.plot(int(entry["tags"]["dirs"]), medians(entry)[name] * 1000, marker=style["marker"], markersize=7,
                              markerfacecolor="white", markeredgecolor=style["color"], markeredgewidth=1.5, linestyle="none")
        axis.set_xscale("log")
        axis.set_yscale("log")
        log_axis(axis.xaxis, count_formatter())
        log_axis(axis.yaxis, ms_formatter())
        axis.set_xlabel("directories in the tree (log scale)")
        axis.set_ylabel("wall time of one walk, median (log scale)")
        axis.set_title("warm caches" if cache == "warm" else "page cache dropped before every run")
        every = generated + real
        low = min(value for entry in every for value in medians(entry).values()) * 1000
        high = max(value for entry in every for value in medians(entry).values()) * 1000
        axis.set_ylim(low / 1.6, high * 1.6)
        sizes = [int(entry["tags"]["dirs"]) for entry in every]
        axis.set_xlim(min(sizes) / 1.5, max(sizes) * 1.5)
    handles = [Line2D([], [], markersize=5, **STYLE[name]) for name in STYLE if name in used]
    if any(entry["tags"]["tree"].startswith("usr") for _, entries in panels for entry in entries):
        usr = next(entry["tags"]["tree"] for _, entries in panels for entry in entries if entry["tags"]["tree"].startswith("usr"))
        handles.append(Line2D([], [], marker="o", markerfacecolor="white", markeredgecolor="black", linestyle="none",
                              label=f"open marks: {usr[3:]} copies of /usr\n(a real tree), the same commands"))
    axes[0][-1].legend(handles=handles, loc="upper left", bbox_to_anchor=(1.02, 1.0), frameon=False)
    entries = [entry for _, group in panels for entry in group]
    figure.tight_layout(rect=(0, 0.06, 1, 0.94))
    finish(figure, "Compiling a list: kaz -m against find, fd, bfs and updatedb on the same trees",
           caption(entries, "runs of each command") + " Generated trees: up to 10 levels, about 4 empty files a directory.",
           out, "compile", png)
    return True


def deep_chart(records, out, png):
    tables = latest(records, "deep", ("count", "depths"))
    if not tables:
        return False
    entry = list(tables.values())[-1]
    depths = [int(depth) for depth in entry["tags"]["depths"].split()]
    times = medians(entry)
    figure, axis = plt.subplots(figsize=(9.2, 5.0))
    for name, style in STYLE.items():
        points = [(depth, times[f"{name}-{depth}"] * 1000) for depth in depths if f"{name}-{depth}" in times]
        if points:
            xs, ys = zip(*points)
            axis.plot(xs, ys, markersize=5, **style)
    axis.set_xscale("log", base=2)
    axis.set_yscale("log")
    axis.set_xticks(depths)
    axis.xaxis.set_major_formatter(FuncFormatter(lambda value, _: f"{value:g}"))
    axis.xaxis.set_minor_formatter(NullFormatter())
    axis.xaxis.set_minor_locator(matplotlib.ticker.NullLocator())
    log_axis(axis.yaxis, ms_formatter())
    axis.set_xlabel("depth of every chain (levels, log scale)")
    axis.set_ylabel("wall time of one walk, median (log scale)")
    count = int(entry["tags"]["count"])
    axis.set_title(f"{count:,} directories in chains, the same number at every depth; warm caches")
    axis.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), frameon=False)
    figure.tight_layout(rect=(0, 0.06, 1, 0.93))
    finish(figure, "Compiling deep trees: time against depth", caption([entry], "runs of each command"), out, "deep", png)
    return True


def search_panels(records):
    tables = latest(records, "search", ("lines", "under"))
    return [tables[key] for key in sorted(tables, key=lambda key: (key[1] != "", int(key[0])))]


def list_title(entry):
    tags = entry["tags"]
    under = f" under \\{tags['under']}" if tags.get("under") else ""
    return f"{int(tags['lines']):,} lines{under} ({int(tags['list_bytes']) / 1e6:.1f} MB)"


def search_chart(records, out, png):
    panels = search_panels(records)
    if not panels:
        return False
    columns = min(len(panels), 2)
    rows = (len(panels) + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(6.2 * columns + 0.6, 3.9 * rows + 0.9), squeeze=False, sharex=True)
    bars = [("base", "before (f3cab9f), scan", "#95a5a6"), ("kaz", "now, scan (no index)", "#c0392b"), ("idx", "now, with the name index", "#f5b041")]
    for index, entry in enumerate(panels):
        axis = axes[index // columns][index % columns]
        times = medians(entry)
        floor = times["floor"]
        kinds = [kind for kind in KINDS if f"kaz-{kind}" in times]
        present = [bar for bar in bars if any(f"{bar[0]}-{kind}" in times for kind in kinds)]
        height = 0.8 / len(present)
        for slot, (prefix, label, color) in enumerate(present):
            ys = [position + (slot - (len(present) - 1) / 2) * height for position in range(len(kinds))]
            values = [times.get(f"{prefix}-{kind}", float("nan")) / floor for kind in kinds]
            axis.barh(ys, values, height=height * 0.92, color=color, label=label)
            for y, value in zip(ys, values):
                if value == value:
                    axis.text(value * 1.05, y, f"{value:.2f}", va="center", fontsize=6.8, color="#333333", zorder=4,
                              bbox=dict(facecolor="white", edgecolor="none", pad=0.4, alpha=0.85))
        axis.axvline(1.0, color="black", linewidth=1.0)
        axis.axvline(1.3, color="black", linewidth=0.9, linestyle="--")
        axis.set_yticks(range(len(kinds)))
        texts = [entry["tags"].get(f"text-{kind}", "") for kind in kinds]
        axis.set_yticklabels([f"{kind}  {text}" if len(text) <= 18 else f"{kind}  {text[:16]}…" for kind, text in zip(kinds, texts)], fontsize=8)
        axis.invert_yaxis()
        axis.set_xscale("log")
        log_axis(axis.xaxis, FuncFormatter(lambda value, _: f"{value:g}"))
        axis.set_xlim(0.04, 12)
        axis.set_title(f"{list_title(entry)}; floor {floor * 1000:.2f} ms", fontsize=9.5)
        axis.grid(axis="y", visible=False)
    for index in range(len(panels), rows * columns):
        axes[index // columns][index % columns].set_visible(False)
    for axis in axes[-1]:
        axis.set_xlabel("time of the whole search / the read floor (cat LIST > /dev/null), log scale")
    handles, labels = axes[0][0].get_legend_handles_labels()
    handles += [Line2D([], [], color="black", linewidth=1.0), Line2D([], [], color="black", linewidth=0.9, linestyle="--")]
    labels += ["1: reading the list once", "1.3: the target"]
    figure.legend(handles, labels, loc="upper right", ncol=5, frameon=False, bbox_to_anchor=(0.995, 0.955))
    figure.tight_layout(rect=(0, 0.04, 1, 0.91))
    finish(figure, "A whole search against the read floor, with and without the name index",
           caption(panels, "runs of each search") + " Lists generated, 45 bytes a line; texts from texts.py.",
           out, "search", png)
    return True


def jump_chart(records, out, png):
    tables = latest(records, "jump", ("shell",))
    shells = [shell for shell in ("bash", "zsh", "fish") if (shell,) in tables]
    if not shells:
        return False
    figure, axes = plt.subplots(1, len(shells), figsize=(4.3 * len(shells) + 0.4, 4.9), squeeze=False, sharey=True)
    every = []
    for axis, shell in zip(axes[0], shells):
        entry = tables[(shell,)]
        tags, times = entry["tags"], medians(entry)
        every += [value * 1000 for value in times.values()]
        series = [("kaz-", "kaz, over a list of so many lines", "lines-kaz-", dict(color=STYLE["kaz"]["color"], marker="o", linewidth=2.4)),
                  ("before-", "kaz before (f3cab9f)", "lines-kaz-", dict(color="#7f8c8d", marker="s", linewidth=1.5, linestyle=":")),
                  ("zoxide-", "zoxide's z, over so many entries", "entries-zoxide-", dict(color="#34495e", marker="^", linewidth=1.5, linestyle="--"))]
        for prefix, label, size_tag, style in series:
            # kaz-10k and before-10k lie at lines-kaz-10k, zoxide-500 at entries-zoxide-500.
            points = sorted((int(tags[size_tag + name[len(prefix):]]), value * 1000)
                            for name, value in times.items() if name.startswith(prefix) and size_tag + name[len(prefix):] in tags)
            if points:
                xs, ys = zip(*points)
                axis.plot(xs, ys, markersize=5, label=label, **style)
        if "process" in times:
            axis.axhline(times["process"] * 1000, color="#999999", linewidth=1.0, linestyle="-.", label="one process start (/bin/true)")
        axis.set_xscale("log")
        axis.set_yscale("log")
        log_axis(axis.xaxis, count_formatter())
        log_axis(axis.yaxis, ms_formatter())
        axis.set_title(shell)
        axis.set_xlabel("lines of the list, entries of the database (log)")
    axes[0][0].set_ylabel("one jump, median (log scale)")
    positive = [value for value in every if value > 0.2]
    axes[0][0].set_ylim(min(positive) / 1.5, max(positive) * 1.6)
    handles, labels = axes[0][0].get_legend_handles_labels()
    figure.legend(handles, labels, loc="upper right", ncol=4, frameon=False, bbox_to_anchor=(0.995, 0.935))
    entries = [tables[(shell,)] for shell in shells]
    figure.tight_layout(rect=(0, 0.07, 1, 0.88))
    jumps = entries[0]["tags"].get("jumps", "?")
    finish(figure, "One jump through the shell function, against zoxide, by list size",
           caption(entries, f"rounds of {jumps} jumps (each round a new shell)").replace(" all commands alternating in one run.", " the ways of jumping alternating in each shell.")
           + " kaz's lists are those of generated trees, compiled with their indexes.",
           out, "jump", png)
    return True


# ---- the tables of docs/performance.md ----

def duration(seconds):
    ms = seconds * 1000
    if ms >= 10000:
        return f"{ms / 1000:.1f} s"
    if ms >= 1000:
        return f"{ms / 1000:.2f} s"
    if ms >= 100:
        return f"{ms:.0f} ms"
    if ms >= 10:
        return f"{ms:.1f} ms"
    return f"{ms:.2f} ms"


def ratio(times, a, b):
    return f"{times[a] / times[b]:.2f}" if a in times and b in times else "-"


def compile_tables(records):
    tables = latest(records, "compile", ("tree", "cache"))
    blocks = {}
    for cache in ("warm", "cold"):
        entries = sorted((entry for (tree, c), entry in tables.items() if c == cache),
                         key=lambda e: (e["tags"]["tree"].startswith("usr"), int(e["tags"]["dirs"])))
        if not entries:
            continue
        cores = entries[0]["machine"]["cores"]
        names = [("kaz-base", "before"), ("kaz", "now"), ("kaz-1", "now, one thread"), ("find", "find"), ("fd-j1", "fd -j1"),
                 ("fd", f"fd ({cores} threads)"), ("bfs", "bfs"), ("updatedb", "updatedb")]
        names = [(name, head) for name, head in names if any(name in medians(entry) for entry in entries)]
        ratios = [(ref, f"now / {head.split(' (')[0]}") for ref, head in names if ref not in ("kaz", "kaz-1", "fd-j1")]
        lines = [run_line(entries, "runs" + (", warm caches" if cache == "warm" else ", the page cache dropped before every run")), "",
                 "| tree | " + " | ".join(head for _, head in names) + " | " + " | ".join(head for _, head in ratios) + " | peak |",
                 "|---|" + "---:|" * (len(names) + len(ratios) + 1)]
        for entry in entries:
            tree, dirs = entry["tags"]["tree"], int(entry["tags"]["dirs"])
            label = f"{dirs:,} in {tree[3:]} copies of `/usr`" if tree.startswith("usr") else f"{dirs:,} generated"
            times = medians(entry)
            peak = peaks(entry).get("kaz")
            lines.append(f"| {label} | " + " | ".join(duration(times[name]) if name in times else "-" for name, _ in names)
                         + " | " + " | ".join(ratio(times, "kaz", ref) for ref, _ in ratios)
                         + (f" | {peak / 1024:.1f} MiB |" if peak else " | - |"))
        blocks["compile" if cache == "warm" else "compile-cold"] = lines
    return blocks


def deep_tables(records):
    tables = latest(records, "deep", ("count", "depths"))
    if not tables:
        return {}
    entry = list(tables.values())[-1]
    times = medians(entry)
    depths = entry["tags"]["depths"].split()
    names = [("kaz-base", "before"), ("kaz", "now"), ("kaz-1", "now, one thread"), ("find", "find"),
             ("fd", f"fd ({entry['machine']['cores']} threads)"), ("bfs", "bfs")]
    names = [(name, head) for name, head in names if f"{name}-{depths[0]}" in times]
    ratios = [(ref, f"now / {head.split(' (')[0]}") for ref, head in names if ref in ("find", "fd", "bfs", "kaz-base")]
    lines = [run_line([entry], f"runs, {int(entry['tags']['count']):,} directories in chains at every depth"), "",
             "| chains | " + " | ".join(head for _, head in names) + " | " + " | ".join(head for _, head in ratios) + " |",
             "|---|" + "---:|" * (len(names) + len(ratios))]
    for depth in depths:
        lines.append(f"| {depth} deep | " + " | ".join(duration(times[f"{name}-{depth}"]) for name, _ in names)
                     + " | " + " | ".join(ratio(times, f"kaz-{depth}", f"{ref}-{depth}") for ref, _ in ratios) + " |")
    shallow, deep = depths[0], depths[-1]
    growth = (times[f"kaz-{deep}"] / times[f"find-{deep}"]) / (times[f"kaz-{shallow}"] / times[f"find-{shallow}"])
    peak = max(value for name, value in peaks(entry).items() if name.startswith("kaz-") and value)
    lines += ["", f"(kaz / find at depth {deep}) / (kaz / find at depth {shallow}): {growth:.2f}; peak memory {peak / 1024:.1f} MiB."]
    return {"deep": lines}


def search_tables(records):
    panels = search_panels(records)
    if not panels:
        return {}
    heads = [list_title(entry).split(" (")[0].replace(",000,000 lines", "M").replace(",000 lines", "k").replace("\\", "`\\") + ("`" if entry["tags"].get("under") else "")
             for entry in panels]
    with_base = any(f"base-{kind}" in medians(entry) for entry in panels for kind in KINDS)
    scan = [run_line(panels, "runs of each search"), "",
            "| text | " + " | ".join((f"{head}: before / floor | now / floor" if with_base else f"{head}: now / floor") for head in heads) + " |",
            "|---|" + "---:|" * (len(panels) * (2 if with_base else 1))]
    for kind in KINDS:
        cells = []
        for entry in panels:
            times = medians(entry)
            if with_base:
                cells.append(ratio(times, f"base-{kind}", "floor"))
            cells.append(ratio(times, f"kaz-{kind}", "floor"))
        scan.append(f"| {kind} | " + " | ".join(cells) + " |")
    floors = [duration(medians(entry)["floor"]) for entry in panels]
    scan.append("| floor | " + " | ".join((f"{floor} | " if with_base else floor) for floor in floors) + " |")
    blocks = {"search": scan}
    if any(f"idx-{kind}" in medians(entry) for entry in panels for kind in KINDS):
        index = [run_line(panels, "runs of each search"), "",
                 "| text | " + " | ".join(f"{head}: index / floor | bytes read" for head in heads) + " |",
                 "|---|" + "---:|" * (2 * len(panels))]
        for kind in KINDS:
            cells = []
            for entry in panels:
                times, tags = medians(entry), entry["tags"]
                cells.append(ratio(times, f"idx-{kind}", "floor"))
                read = tags.get(f"index_read-{kind}")
                if read is None:
                    cells.append("-")
                elif int(read) >= int(tags["list_bytes"]):
                    cells.append("the list, scanned")
                else:
                    cells.append(f"{int(read) / 1000:.0f} KB" if int(read) < 1_000_000 else f"{int(read) / 1e6:.1f} MB")
            index.append(f"| {kind} | " + " | ".join(cells) + " |")
        blocks["search-index"] = index
    return blocks


def jump_tables(records):
    tables = latest(records, "jump", ("shell",))
    shells = [shell for shell in ("bash", "zsh", "fish") if (shell,) in tables]
    if not shells:
        return {}
    entries = [tables[(shell,)] for shell in shells]
    tags = entries[0]["tags"]
    lists = sorted((int(value), key[len("lines-kaz-"):]) for key, value in tags.items() if key.startswith("lines-kaz-"))
    zoxides = sorted((int(value), key[len("entries-zoxide-"):]) for key, value in tags.items() if key.startswith("entries-zoxide-"))
    with_before = any(name.startswith("before-") for name in medians(entries[0]))
    heads = ["cd", "one process start"] + [f"zoxide, {entries:,}" for entries, _ in zoxides]
    for lines, _ in lists:
        heads += ([f"{lines:,}: before"] if with_before else []) + [f"{lines:,}: now"]
    if lists and zoxides:
        heads.append(f"now {lists[-1][0]:,} / zoxide {zoxides[0][0]:,}")
    table = [run_line(entries, f"rounds of {tags.get('jumps')} jumps"), "",
             "| shell | " + " | ".join(heads) + " |", "|---|" + "---:|" * len(heads)]
    for shell, entry in zip(shells, entries):
        times = medians(entry)
        cells = [duration(times["cd"]), duration(times["process"])] + [duration(times[f"zoxide-{label}"]) for _, label in zoxides]
        for _, label in lists:
            cells += ([duration(times[f"before-{label}"])] if with_before else []) + [duration(times[f"kaz-{label}"])]
        if lists and zoxides:
            cells.append(ratio(times, f"kaz-{lists[-1][1]}", f"zoxide-{zoxides[0][1]}"))
        table.append(f"| {shell} | " + " | ".join(cells) + " |")
    return {"jump": table}


BLOCK = re.compile(r"(<!-- charts\.py: ([a-z-]+) -->\n).*?(<!-- /charts\.py -->)", re.S)


def fill_document(path, blocks):
    """Writes each table between its markers in the document, leaving the rest as it is."""
    with open(path) as source:
        text = source.read()
    filled = []

    def table(match):
        name = match.group(2)
        if name not in blocks:
            return match.group(0)
        filled.append(name)
        return match.group(1) + "\n".join(blocks[name]) + "\n" + match.group(3)
    text = BLOCK.sub(table, text)
    with open(path, "w") as out:
        out.write(text)
    print(f"{path}: tables {', '.join(filled) or 'none'} rewritten")


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    default = os.path.join(os.environ.get("BENCH_DIR", "/tmp/kaz-bench"), "results", "figures.jsonl")
    parser.add_argument("--figures", default=default)
    parser.add_argument("--out", default=os.path.join(HERE, "..", "docs", "charts"))
    parser.add_argument("--tables")
    parser.add_argument("--doc")
    parser.add_argument("--png")
    args = parser.parse_args()
    records = load(args.figures)
    for chart in (compile_chart, deep_chart, search_chart, jump_chart):
        if not chart(records, args.out, args.png):
            print(f"({chart.__name__}: no figures for it in {args.figures}; left as it was)", file=sys.stderr)
    blocks = {}
    for tables in (compile_tables, deep_tables, search_tables, jump_tables):
        blocks.update(tables(records))
    if args.tables:
        with open(args.tables, "w") as out:
            out.write(f"# The tables of {args.figures}\n")
            for name, lines in blocks.items():
                out.write(f"\n<!-- charts.py: {name} -->\n" + "\n".join(lines) + "\n<!-- /charts.py -->\n")
        print(args.tables)
    if args.doc:
        fill_document(args.doc, blocks)


if __name__ == "__main__":
    main()
