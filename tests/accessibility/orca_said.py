# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Checks what Orca has spoken since a mark.

Usage: orca_said.py [--exact] SPOKEN MARK PIECE...

SPOKEN holds one utterance a line (orca_run.py writes it); the utterances
after the first MARK lines are read. Succeeds when the pieces are spoken in
this order, each within one utterance, as whole words and whole numbers:
"10.0" is not found in "10.00", nor "Retail" in "Retailer". A piece "~TEXT"
starts a new run of pieces in this order, which may be spoken before or
amid the pieces before it. With --exact,
each piece that holds a figure is also spoken only once, and a piece "!TEXT"
means that TEXT is not spoken at all. Exits 1 otherwise, printing what is missing under
--exact."""

import re
import sys


def pattern(piece):
    # A number goes on across a "." followed by a digit, a word across letters.
    return re.compile(r"(?<![\w.])" + re.escape(piece) + r"(?!\w|\.\d)")


def main():
    arguments = sys.argv[1:]
    exact = arguments[:1] == ["--exact"]
    if exact:
        arguments = arguments[1:]
    spoken_path, mark, pieces = arguments[0], int(arguments[1]), arguments[2:]
    with open(spoken_path, encoding="utf-8") as spoken:
        utterances = spoken.read().splitlines()[mark:]
    problems = []
    place = (0, 0)  # utterance and character where the next piece may start
    for piece in pieces:
        if piece.startswith("!"):
            unwanted = pattern(piece[1:])
            if any(unwanted.search(text) for text in utterances):
                problems.append(f"spoken, but should not be: {piece[1:]!r}")
            continue
        if piece.startswith("~"):
            piece = piece[1:]
            place = (0, 0)
        wanted = pattern(piece)
        found = None
        for index in range(place[0], len(utterances)):
            start = place[1] if index == place[0] else 0
            match = wanted.search(utterances[index], start)
            if match:
                found = (index, match.end())
                break
        if found is None:
            problems.append(f"not spoken in this order: {piece!r}")
        else:
            place = found
        if exact and any(character.isdigit() for character in piece):
            count = sum(len(wanted.findall(text)) for text in utterances)
            if count > 1:
                problems.append(f"spoken {count} times: {piece!r}")
    if problems and exact:
        print("\n".join(problems), file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
