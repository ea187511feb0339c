#!/usr/bin/env python3
"""Reproducible synthetic inputs for the benchmarks.

  generate.py tree ROOT COUNT [SEED]   a directory tree of COUNT directories, built
                                       beside ROOT and renamed to it when complete
  generate.py deep ROOT COUNT DEPTH [SEED]
                                       COUNT directories in chains DEPTH deep below a
                                       top-level directory (with it, COUNT + 1)
  generate.py list FILE COUNT [SEED] [TOP]
                                       a directory list of COUNT lines; with TOP, every
                                       line lies under one top-level directory TOP, as
                                       on a drive whose files all live in /home or /work

Names are realistic and of mixed case, the tree is up to 10 levels deep, and
every directory holds 0 to 8 empty files (four on average, as in a home
directory; empty, so that a tree of a million directories costs inodes, not
data blocks). The same seed gives the same input.
"""
import os
import random
import shutil
import sys

WORDS = """src lib bin include docs Documents Pictures Photos Music Videos Downloads Desktop
projects Projects work Work archive Archive backup Backups build dist node_modules vendor
assets images img css js scripts tools Tools test tests spec fixtures data Data config conf
cache tmp logs reports Reports invoices Invoices letters drafts Drafts music albums Albums
games Games saves mods Mods levels maps textures sounds fonts themes icons plugins Plugins
android ios web server client api core common utils helpers models views controllers
2019 2020 2021 2022 2023 2024 2025 January February March April May June July August
Holiday Family School University thesis Thesis papers Papers books Books notes Notes
linux windows macos kernel drivers firmware release Release debug Debug old new final
""".split()


def name(rng):
    parts = [rng.choice(WORDS) for _ in range(rng.choice((1, 1, 1, 2, 2, 3)))]
    sep = rng.choice((" ", "_", "-", ""))
    text = sep.join(parts)
    if rng.random() < 0.3:
        text += str(rng.randint(1, 999))
    return text


def add_files(directory, rng):
    for _ in range(rng.randint(0, 8)):
        path = os.path.join(directory, name(rng) + rng.choice((".txt", ".jpg", ".pdf", ".c", "")))
        os.close(os.open(path, os.O_WRONLY | os.O_CREAT, 0o644))


def tree(root, count, seed):
    rng = random.Random(seed)
    file_rng = random.Random(seed + 1)  # apart, so that the directories do not depend on the files
    os.makedirs(root, exist_ok=True)
    made = 0
    frontier = [(root, 0)]
    while made < count:
        parent, depth = frontier[rng.randrange(len(frontier))]
        children = rng.randint(1, 12)
        for _ in range(children):
            if made >= count:
                break
            path = os.path.join(parent, name(rng))
            if os.path.exists(path):
                continue
            os.mkdir(path)
            made += 1
            if depth + 1 < 10:
                frontier.append((path, depth + 1))
            add_files(path, file_rng)


SHORT_WORDS = [word for word in WORDS if len(word) <= 7]


def deep(root, count, depth, seed):
    """Chains of depth directories each, as in package caches and source
    trees: every directory but the last of a chain holds one subdirectory and
    a few files. Names are short words, so that 400 levels fit a path; a
    chain's first name is numbered, so that no two chains meet."""
    rng = random.Random(seed)
    file_rng = random.Random(seed + 1)
    top = os.path.join(root, "deep")
    os.makedirs(top)
    made = chains = 0
    while made < count:
        parent = os.path.join(top, "chain%d" % chains)
        chains += 1
        for level in range(min(depth, count - made)):
            if level:
                parent = os.path.join(parent, rng.choice(SHORT_WORDS) + str(rng.randint(0, 9)))
            os.mkdir(parent)
            made += 1
            for _ in range(file_rng.randint(0, 2)):
                os.close(os.open(os.path.join(parent, name(file_rng) + ".txt"), os.O_WRONLY | os.O_CREAT, 0o644))


def list_file(path, count, seed, top=None):
    rng = random.Random(seed)
    stack = []
    with open(path, "w", newline="") as out:
        if top:
            out.write("\\" + top + "\r\n")
        for _ in range(count - (1 if top else 0)):
            depth = min(len(stack), rng.randint(0, 9))
            del stack[depth:]
            stack.append(name(rng))
            out.write("\\" + "\\".join(([top] if top else []) + stack) + "\r\n")


def main():
    kind, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    if kind == "tree":
        partial = target + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        tree(partial, count, seed)
        os.rename(partial, target)
    elif kind == "deep":
        partial = target + ".partial"
        shutil.rmtree(partial, ignore_errors=True)
        deep(partial, count, int(sys.argv[4]), int(sys.argv[5]) if len(sys.argv) > 5 else 1)
        os.rename(partial, target)
    elif kind == "list":
        list_file(target, count, seed, sys.argv[5] if len(sys.argv) > 5 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
