#!/usr/bin/env python3
"""Search texts for the benchmarks of one list, and the line each must choose.

  texts.py LIST

Prints one line per text, tab-separated: the kind, the text as typed to kaz,
the same bytes as a fixed string for grep, and the line kaz must choose (empty
when nothing matches). The choice comes from a naive reading of the search
rules, so that a benchmark can check that kaz chose it before timing:

  common    a word found in many names
  late      the last name of a line near the end, found in no other line
  nothing   a text that matches no line
  wildcard  that late line's top-level name and last name as two pieces
  anchored  a common word anchored in the top-level name
  anchored2 another word anchored in the top-level name
  top       the name of the top-level directory that holds the most lines, anchored
            (a word without blanks): every line below it begins with the text
  utf8      a text beyond ASCII that matches no line (searched under a UTF-8 locale)
  pieces    a wildcard whose first piece is common and whose last matches nowhere
"""
import sys

COMMON = "games"
NOTHING = "zqxj"
ANCHORED = "work"
UTF8_NOTHING = "\u00d1AND\u00da-x"


def fold(text):
    return text.translate(str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"))


def plain_match(line, text, anchored):
    """The text must end in the last name; anchored, it must begin in the first."""
    start = line.find(text)
    while start >= 0:
        ends_in_last = line.find("\\", start + len(text)) < 0
        begins_in_first = not anchored or start == 0 or "\\" not in line[1:start + 1]
        if ends_in_last and begins_in_first:
            return True
        start = line.find(text, start + 1)
    return False


def wildcard_match(line, pieces):
    position = 0
    for piece in pieces:
        found = line.find(piece, position)
        if found < 0:
            return False
        position = found + len(piece)
    return True


def first_wildcard(lines, text):
    return next((line for line in lines if wildcard_match(fold(line), fold(text).split("."))), "")


def last_plain(lines, text, anchored=False):
    for line in reversed(lines):
        if plain_match(fold(line), fold(text), anchored):
            return line
    return ""


def late_unique(lines):
    """A late line whose last name (a plain word of 8 to 31 characters) no other line's last name holds."""
    last_names = [fold(line.rsplit("\\", 1)[-1]) for line in lines]
    for index in range(len(lines) - 3, max(len(lines) - 2000, 0), -1):
        parts = lines[index].split("\\")
        name = parts[-1]
        if len(parts) < 3 or not (8 <= len(name) <= 31) or not name.replace("_", "").replace("-", "").isalnum():
            continue
        if not parts[1].isalnum() or len(parts[1]) > 31:
            continue
        if sum(fold(name) in other for other in last_names) == 1:
            return lines[index]
    sys.exit("no late line has a name of its own: try another seed")


def largest_top(lines):
    """The top-level name (a plain word) that the most lines begin with."""
    counts = {}
    for line in lines:
        top = line.split("\\", 2)[1] if line.startswith("\\") else ""
        if top.replace("_", "").replace("-", "").isalnum():
            counts[top] = counts.get(top, 0) + 1
    return max(counts, key=lambda name: (counts[name], name))


def main():
    with open(sys.argv[1], newline="") as source:
        lines = [line.rstrip("\r\n") for line in source]
    late = late_unique(lines)
    parts = late.split("\\")
    wildcard = parts[1] + "." + parts[-1]
    pieces = COMMON + "." + NOTHING
    top = largest_top(lines)
    rows = [
        ("common", COMMON, COMMON, last_plain(lines, COMMON)),
        ("late", parts[-1], parts[-1], late),
        ("nothing", NOTHING, NOTHING, last_plain(lines, NOTHING)),
        ("wildcard", wildcard, wildcard, first_wildcard(lines, wildcard)),
        ("anchored", "/" + COMMON, "\\" + COMMON, last_plain(lines, COMMON, anchored=True)),
        ("anchored2", "/" + ANCHORED, "\\" + ANCHORED, last_plain(lines, ANCHORED, anchored=True)),
        ("top", "/" + top, "\\" + top, last_plain(lines, top, anchored=True)),
        ("utf8", UTF8_NOTHING, UTF8_NOTHING, last_plain(lines, UTF8_NOTHING)),
        ("pieces", pieces, COMMON, first_wildcard(lines, pieces)),
    ]
    sys.stdout.reconfigure(encoding="utf-8")
    for row in rows:
        print("\t".join(row))


if __name__ == "__main__":
    main()
