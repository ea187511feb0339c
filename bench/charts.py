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
KINDS = ["common", "late", "nothing", "wildcard", "anchored", "anchored2", "top", "utf8", "pieces"]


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


def last(records, bench):
    """The record of one benchmark measured last, whatever its tags (deep.sh's depths)."""
    return max((entry for entry in records if entry["tags"].get("bench") == bench), key=lambda entry: entry["ended"], default=None)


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
    memory = f", {machine['memory_kib'] / 1048576:.1f} GiB" if machine.get("memory_kib") else ""
    cpu = f" ({machine['cpu']})" if machine.get("cpu") else ""
    load = f"; {about['load']}" if about["load"] else ""
    return (f"{medians_of(about['runs'], what)}, all commands alternating in one run. "
            f"{machine['cores']} cores{cpu}{memory}, Linux {machine['kernel']}{load}; "
            f"{about['days']}, commit {about['commits']}.")


def run_line(entries, what):
    """The sentence above a table: which run it is."""
    about = taken(entries)
    load = f", {about['load']}" if about["load"] else ""
    medians = medians_of(about["runs"], what)
    return f"Run of {about['days']} (commit {about['commits']}), {medians[0].lower() + medians[1:]}{load}:"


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
    figure, axes = plt.subplots(1, len(panels), figsize=(5.6 * len(panels) + 0.8, 5.6), squeeze=False)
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
        runs = " or ".join(str(runs) for runs in sorted({entry["runs"] for entry in entries}))
        axis.set_title(("warm caches" if cache == "warm" else "page cache dropped before every run") + f": medians of {runs} runs")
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
                              label=f"open marks: {usr[3:]} copies of /usr (a real tree)"))
    # The legend below the panels, so that the chart stays narrow enough for a page.
    figure.legend(handles=handles, loc="lower center", ncol=3, frameon=False, bbox_to_anchor=(0.5, 0.055), fontsize=8.5)
    entries = [entry for _, group in panels for entry in group]
    figure.tight_layout(rect=(0, 0.19, 1, 0.94))
    finish(figure, "Compiling a list: kaz -m against find, fd, bfs and updatedb on the same trees",
           caption(entries, "runs of each command (each panel says how many)")
           + " Generated trees: up to 10 levels, about 4 empty files a directory.",
           out, "compile", png)
    return True


def deep_chart(records, out, png):
    entry = last(records, "deep")
    if entry is None:
        return False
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
    shallow, deep = depths[0], depths[-1]
    if all(f"{name}-{depth}" in times for name in ("kaz", "find") for depth in (shallow, deep)):
        low, high = times[f"kaz-{shallow}"] / times[f"find-{shallow}"], times[f"kaz-{deep}"] / times[f"find-{deep}"]
        axis.text(0.02, 0.97, f"kaz / find: {low:.2f} at depth {shallow}, {high:.2f} at {deep};\ngrown {high / low:.2f} times (target: 1.3 at most)",
                  transform=axis.transAxes, ha="left", va="top", fontsize=8.5,
                  bbox=dict(facecolor="white", edgecolor="#bbbbbb", boxstyle="round,pad=0.4"))
    axis.legend(loc="upper left", bbox_to_anchor=(1.02, 1.0), frameon=False)
    figure.tight_layout(rect=(0, 0.06, 1, 0.93))
    finish(figure, "Compiling deep trees: time against depth", caption([entry], "runs of each command"), out, "deep", png)
    return True


def search_panels(records):
    """The generated lists by size, then those under one top-level directory, then the compiled lists."""
    tables = latest(records, "search", ("lines", "under"))

    def order(key):
        lines, under = key
        compiled = lines.startswith("tree")
        return compiled, under != "", int(lines[4:] if compiled else lines)
    return [tables[key] for key in sorted(tables, key=order)]


def compiled(entry):
    """The directories of the tree whose compiled list a search record is of, or None for a generated list."""
    lines = entry["tags"]["lines"]
    return int(lines[4:]) if lines.startswith("tree") else None


def short_count(count):
    return f"{count / 1_000_000:g}M" if count >= 1_000_000 else f"{count / 1000:g}k" if count >= 1000 else f"{count}"


def list_title(entry):
    tags = entry["tags"]
    size = f"{int(tags['list_bytes']) / 1e6:.1f} MB"
    tree = compiled(entry)
    if tree is not None:
        lines = f", {int(tags['list_lines']):,} lines" if tags.get("list_lines") else ""
        return f"the compiled list of the {tree:,}-directory tree ({size}{lines})"
    under = f" under \\{tags['under']}" if tags.get("under") else ""
    return f"{int(tags['lines']):,} lines{under} ({size})"


def list_head(entry):
    """A list's name in a table's heading: 1M, 1M under `\\work`, compiled (300k tree)."""
    tree = compiled(entry)
    if tree is not None:
        return f"compiled ({short_count(tree)} tree)"
    under = f" under `\\{entry['tags']['under']}`" if entry["tags"].get("under") else ""
    return short_count(int(entry["tags"]["lines"])) + under


def search_chart(records, out, png):
    panels = search_panels(records)
    if not panels:
        return False
    columns = min(len(panels), 2)
    rows = (len(panels) + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(6.4 * columns + 0.6, 4.3 * rows + 1.0), squeeze=False)
    bars = [("base", "before (f3cab9f), scan", "#95a5a6"), ("kaz", "now, scan (no index)", "#c0392b"), ("idx", "now, with the name index", "#f5b041")]
    # One scale for every panel, so that bars of two lists compare.
    every = [value / medians(entry)["floor"] for entry in panels for name, value in medians(entry).items()
             if name.split("-", 1)[0] in ("base", "kaz", "idx")]
    scale = (min(0.1, min(every) / 1.6), max(3, max(every) * 1.6))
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
                    axis.text(value * 1.05, y, f"{value:.2f}", va="center", fontsize=6.6, color="#333333", zorder=4,
                              bbox=dict(facecolor="white", edgecolor="none", pad=0.3, alpha=0.85))
        axis.axvline(1.0, color="black", linewidth=1.0)
        if any(figure_row.get("target") for figure_row in entry.get("figures", []) if figure_row["figure"].endswith("/ floor")):
            axis.axvline(1.3, color="black", linewidth=0.9, linestyle="--")
        axis.set_yticks(range(len(kinds)))
        texts = [entry["tags"].get(f"text-{kind}", "") for kind in kinds]
        axis.set_yticklabels([f"{kind}  {text}" if len(text) <= 18 else f"{kind}  {text[:16]}…" for kind, text in zip(kinds, texts)], fontsize=8)
        axis.invert_yaxis()
        axis.set_xscale("log")
        log_axis(axis.xaxis, FuncFormatter(lambda value, _: f"{value:g}"))
        axis.set_xlim(*scale)
        axis.set_title(f"{list_title(entry)}; floor {floor * 1000:.2f} ms", fontsize=9.2)
        axis.grid(axis="y", visible=False)
        axis.set_xlabel("whole search / read floor (log scale)", fontsize=8.5)
    handles, labels = axes[0][0].get_legend_handles_labels()
    handles += [Line2D([], [], color="black", linewidth=1.0), Line2D([], [], color="black", linewidth=0.9, linestyle="--")]
    labels += ["1: reading the list once (cat LIST > /dev/null)", "1.3: the scan's target (1M, 3M and compiled lists)"]
    if len(panels) < rows * columns:
        # The spare panel holds the legend.
        spare = axes[-1][-1]
        spare.axis("off")
        spare.legend(handles, labels, loc="center", frameon=False, fontsize=9.5, title="each bar: the median search / the median floor",
                     title_fontsize=9.5)
        for index in range(len(panels), rows * columns - 1):
            axes[index // columns][index % columns].set_visible(False)
        top = 0.95
    else:
        figure.legend(handles, labels, loc="upper right", ncol=3, frameon=False, bbox_to_anchor=(0.995, 0.955))
        top = 0.91
    figure.tight_layout(rect=(0, 0.035, 1, top))
    generated = [entry for entry in panels if compiled(entry) is None]
    lists = "Generated lists, 45 bytes a line" if generated else ""
    if len(generated) < len(panels):
        lists += ("; the compiled list: " if lists else "The compiled list: ") + "what kaz -m writes for a generated tree"
    finish(figure, "A whole search against the read floor, with and without the name index",
           caption(panels, "runs of each search") + f" {lists}; texts from texts.py.",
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
        axis.set_xlabel("lines of the list, entries of the database (log scale)")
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
        # The name index's share of a compile: (with it - kept from writing it) / with it.
        share = "kaz-index,kaz-no-index/kaz-index"
        with_share = any(share in entry.get("ratios", {}) for entry in entries)
        lines = [run_line(entries, "runs" + (", warm caches" if cache == "warm" else ", the page cache dropped before every run")), "",
                 "| tree | " + " | ".join(head for _, head in names) + " | " + " | ".join(head for _, head in ratios)
                 + (" | the index's share" if with_share else "") + " | peak, now |",
                 "|---|" + "---:|" * (len(names) + len(ratios) + with_share + 1)]
        for entry in entries:
            tree, dirs = entry["tags"]["tree"], int(entry["tags"]["dirs"])
            label = f"{dirs:,} in {tree[3:]} copies of `/usr`" if tree.startswith("usr") else f"{dirs:,} generated"
            times = medians(entry)
            peak = peaks(entry).get("kaz")
            lines.append(f"| {label} | " + " | ".join(duration(times[name]) if name in times else "-" for name, _ in names)
                         + " | " + " | ".join(ratio(times, "kaz", ref) for ref, _ in ratios)
                         + (f" | {entry['ratios'][share]:.2f}" if with_share and share in entry.get("ratios", {}) else " | -" if with_share else "")
                         + (f" | {peak / 1024:.1f} MiB |" if peak else " | - |"))
        blocks["compile" if cache == "warm" else "compile-cold"] = lines
    return blocks


def deep_tables(records):
    entry = last(records, "deep")
    if entry is None:
        return {}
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
    heads = [list_head(entry) for entry in panels]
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
    grep = [run_line(panels, "runs of each search"), "",
            "| text | " + " | ".join(f"{head}: now / grep" for head in heads) + " |", "|---|" + "---:|" * len(panels)]
    for kind in KINDS:
        grep.append(f"| {kind} | " + " | ".join(ratio(medians(entry), f"kaz-{kind}", f"grep-{kind}") for entry in panels) + " |")
    blocks["search-grep"] = grep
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


def syscalls_tables(records):
    entry = last(records, "syscalls")
    if entry is None:
        return {}
    day = entry["started"][:10]
    lines = [f"Run of {day} (commit {entry.get('commit') or 'unknown'}), `strace -f -c` of one compile or walk of the "
             f"{int(entry['tags']['dirs']):,}-directory tree, warm caches:", "",
             "| walker | calls a directory | the most frequent |", "|---|---:|---|"]
    for name, calls in entry["counts"].items():
        frequent = ", ".join(f"{call} {value:.2f}" for call, value in calls.items() if call != "total")
        lines.append(f"| {name} | {calls.get('total', 0):.2f} | {frequent} |")
    return {"syscalls": lines}


def list_tables(records):
    tables = latest(records, "list", ("lines", "kind"))
    kinds = [("late", "the last name of a line 3 from the end"), ("common", None), ("wildcard", None), ("every", "`c.` (every line)")]
    entries = [(tables[key], describe) for kind, describe in kinds for key in tables if key[1] == kind]
    if not entries:
        return {}
    with_before = any("before" in medians(entry) for entry, _ in entries)
    heads = ["text", "candidates", "kaz-shell list", "grep -i", "list / grep"] + (["before", "list / before"] if with_before else [])
    heads += ["the whole kaz search", "`cat LIST > file`", "peak, list"]
    lines = [run_line([entry for entry, _ in entries], f"runs, {int(entries[0][0]['tags']['lines']):,} lines"), "",
             "| " + " | ".join(heads) + " |", "|---|" + "---:|" * (len(heads) - 1)]
    for entry, describe in entries:
        times, tags = medians(entry), entry["tags"]
        text = describe or f"`{tags['text']}`" + (f" (grep: `{tags['text'].replace('.', '.*')}`)" if "." in tags["text"] else "")
        cells = [text, f"{int(tags['candidates']):,}", duration(times["list"]), duration(times["grep"]), ratio(times, "list", "grep")]
        if with_before:
            cells += [duration(times["before"]) if "before" in times else "-", ratio(times, "list", "before")]
        peak = peaks(entry).get("list")
        cells += [f"{duration(times['kaz'])} (list / kaz {ratio(times, 'list', 'kaz')})" if "kaz" in times else "-",
                  duration(times["cat"]), f"{peak / 1024:.1f} MiB" if peak else "-"]
        lines.append("| " + " | ".join(cells) + " |")
    return {"list": lines}


def musl_tables(records):
    entry = last(records, "musl")
    if entry is None:
        return {}
    tags, times = entry["tags"], medians(entry)
    a, b = f"{tags['libc-a']} (`{tags['build-a']}`)", f"{tags['libc-b']} (`{tags['build-b']}`)"
    lines = [run_line([entry], f"runs (hyperfine -N), the list of the {int(tags['size']):,}-directory tree"), "",
             f"| | {a} | {b} | {tags['libc-b']} / {tags['libc-a']} |", "|---|---:|---:|---:|",
             f"| `kaz CMD TEXT` | {duration(times['kaz-a'])} | {duration(times['kaz-b'])} | {ratio(times, 'kaz-b', 'kaz-a')} |",
             f"| `kaz-shell jump - TEXT` | {duration(times['jump-a'])} | {duration(times['jump-b'])} | {ratio(times, 'jump-b', 'jump-a')} |",
             f"| `/bin/true` (Debian's, dynamically linked) | {duration(times['true'])} | | |"]
    return {"musl": lines}


# The targets of the benchmarks, each the figures of its rows that carry one:
# (what is promised, the benchmark, the figure's name as measure.py prints it).
TARGETS = [
    ("a compile no slower than before (`f3cab9f`), at every size", "compile", r"kaz / kaz-base"),
    ("the name index's share of a compile at most 0.10, at every size", "compile", r"\(kaz-index - kaz-no-index\) / kaz-index"),
    ("a compile on a cold cache at most fd's time (fd: a thread a core)", "compile", r"kaz / fd"),
    ("deep trees: (kaz / find at the greatest depth) / (kaz / find at the least) at most 1.3", "deep",
     r"\(kaz-\d+ / find-\d+\) / \(kaz-\d+ / find-\d+\)"),
    ("deep trees: kaz at most 0.5 of fd at the greatest depth", "deep", r"kaz-\d+ / fd-\d+"),
    ("deep trees: kaz at most 0.25 of find at the greatest depth", "deep", r"kaz-\d+ / find-\d+"),
    ("every search text within 1.3 of the read floor, without the index (1M and 3M lines, the compiled list)", "search",
     r"kaz-\w+ / floor"),
    ("a search at most 0.6 of grep's (`-i -F -c`) time, for the first five kinds", "search", r"kaz-\w+ / grep-\w+"),
    ("`kaz-shell list` at most grep's time, for every text", "list", r"list / grep"),
    ("a jump over the largest list at most zoxide's over 500 entries, in bash, zsh and fish", "jump", r"kaz-\w+ / zoxide-\w+"),
    ("a bash jump over the 10,000-line list in at most 3 ms", "jump", r"kaz-10k"),
    ("peak memory under 8 MiB: compiles, searches, listings", None, r"peak .*"),
]


def targets_tables(records):
    """Each target against the figures of the last record of every table: their range and PASS or MISS."""
    tables = {}
    for entry in records:
        if entry.get("figures"):
            tables[(entry["tags"].get("bench"), tuple(sorted(entry["tags"].items())))] = entry
    lines = ["| target | this run | |", "|---|---:|---|"]
    for promise, bench, pattern in TARGETS:
        found = [row for (name, _), entry in tables.items() if bench in (None, name) for row in entry["figures"]
                 if row.get("target") and re.fullmatch(pattern, row["figure"])]
        if not found:
            continue
        values = sorted(found, key=lambda row: float(row["value"].split()[0]))
        low, high = values[0]["value"], values[-1]["value"]
        missed = sum(row["verdict"] != "PASS" for row in found)
        verdict = "PASS" if not missed else f"MISS ({missed} of {len(found)})"
        lines.append(f"| {promise} | {low if low == high else f'{low} to {high}'} | {verdict} |")
    if len(lines) == 2:
        return {}
    about = taken(list(tables.values()))
    load = f", {about['load']}" if about["load"] else ""
    return {"targets": [f"Run of {about['days']} (commit {about['commits']}){load}: of the medians that carry each target, "
                        "the lowest and the highest, from the tables below:", ""] + lines}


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
    for tables in (targets_tables, compile_tables, syscalls_tables, deep_tables, search_tables, list_tables, jump_tables, musl_tables):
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
