#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Feeds the same requests to two calc-jsonl programs and compares the answers.

    same_answers.py --native PROGRAM --requests FILE [--random N] -- COMMAND...

COMMAND runs the other program (for the Windows build: the Wine wrapper and
calc-jsonl.exe). The requests are FILE's lines followed by N generated ones
(the same N every run, from a fixed seed): texts built from the characters
the core reads, stored values around rounding ties and the ends of the range,
and margin panels filled at random. The answers must be equal byte for byte.
"""
import argparse
import json
import random
import subprocess
import sys

SETTINGS = [
    None,
    {"decimalSeparator": ",", "thousandSeparator": ".", "currencyString": "€",
     "currencyFormat": 3, "negCurrFormat": 8},
    {"decimalSeparator": ",", "thousandSeparator": "\u202f", "currencyString": "€",
     "currencyFormat": 3, "negCurrFormat": 8},
    {"decimalSeparator": ".", "thousandSeparator": ",", "currencyString": "￥",
     "currencyFormat": 0, "negCurrFormat": 1},
    {"decimalSeparator": ",", "thousandSeparator": ".", "currencyString": "€",
     "currencyFormat": 2, "negCurrFormat": 12},
    {"decimalSeparator": ".", "thousandSeparator": "", "currencyString": "NZ$",
     "currencyFormat": 1, "negCurrFormat": 15},
]


def number_text(rng, separator):
    """A text of digits, separators, signs and exponents, mostly near a number."""
    if rng.random() < 0.3:
        return "".join(rng.choice("0123456789.,-+eE :5") for _ in range(rng.randint(0, 12)))
    whole = str(rng.choice([0, 1, 5, 9, 10, 99, 100, 12345, 10**9, 922337203685477,
                            rng.randint(0, 10**rng.randint(1, 18))]))
    text = rng.choice(["", "-", "+", " "]) + whole
    if rng.random() < 0.7:
        text += separator + "".join(rng.choice("0123456789") for _ in range(rng.randint(0, 8)))
    if rng.random() < 0.25:
        text += rng.choice("eE") + rng.choice(["", "-", "+"]) + str(
            rng.choice([0, 1, 2, 4, 17, 18, 19, 27, 28, 300, 499, 500, 4931, 4932, 4933]))
    if rng.random() < 0.1:
        text += rng.choice(["-", " ", "x", "."])
    return text


def stored_value(rng):
    """A stored integer near a tie, a round figure or an end of the range."""
    edge = 2**63
    return str(rng.choice([
        rng.randint(-edge, edge - 1),
        rng.randint(-10**9, 10**9) * 100 + rng.choice([0, 49, 50, 51]),
        rng.choice([-edge, edge - 1, -edge + 1, edge - 50, -1, 0, 1, 50, -50, 150]),
        rng.randint(-10**6, 10**6),
    ]))


def minutes_text(rng):
    return rng.choice([
        str(rng.randint(0, 10**rng.randint(1, 12))),
        "%d:%d" % (rng.randint(0, 999), rng.randint(0, 99)),
        "".join(rng.choice("0123456789: .-") for _ in range(rng.randint(0, 10))),
    ])


def generated(rng):
    settings = rng.choice(SETTINGS)
    separator = settings["decimalSeparator"] if settings else "."
    op = rng.choice(["TextToCurrency", "FieldTextToCurrency", "CleanNumberText", "GeneralText",
                     "FixedText", "MoneyText", "DigitsToInt", "NormalizeMinutesText",
                     "HoursFractionText", "ItemsTotalMinutesText", "Calculate", "Calculate",
                     "Calculate"])
    request = {"op": op}
    if op in ("TextToCurrency", "FieldTextToCurrency", "CleanNumberText"):
        request["text"] = number_text(rng, separator)
    elif op in ("GeneralText", "FixedText", "MoneyText"):
        request["value"] = stored_value(rng)
    elif op in ("DigitsToInt", "NormalizeMinutesText", "HoursFractionText"):
        request["text"] = minutes_text(rng)
    elif op == "ItemsTotalMinutesText":
        request["quantity"] = number_text(rng, separator)
        request["minutes"] = number_text(rng, separator)
    else:
        filled = rng.sample(range(5), rng.choice([1, 2, 2, 2, 3, 5]))
        request["fields"] = [number_text(rng, separator) if i in filled else "" for i in range(5)]
        request["lastEnteredField"] = rng.randint(0, 5)
        if rng.random() < 0.2:
            request["gst"] = rng.choice(["11500", "10000", "0", "12500", stored_value(rng)])
    if settings:
        request["settings"] = settings
    return json.dumps(request, ensure_ascii=False).encode() + b"\n"


def answers(command, requests):
    done = subprocess.run(command, input=requests, stdout=subprocess.PIPE, check=False)
    if done.returncode != 0:
        sys.exit("%s ended with status %d" % (" ".join(command), done.returncode))
    return done.stdout.split(b"\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native", required=True)
    parser.add_argument("--requests", required=True)
    parser.add_argument("--random", type=int, default=20000)
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()

    with open(options.requests, "rb") as file:
        requests = file.read()
    rng = random.Random(10)
    requests += b"".join(generated(rng) for _ in range(options.random))
    lines = requests.split(b"\n")

    native = answers([options.native], requests)
    other = answers(options.command, requests)
    # One answer per request line, and the empty rest after the last newline.
    if len(native) != len(lines):
        sys.exit("the native driver gave %d answers to %d requests" % (len(native) - 1,
                                                                        len(lines) - 1))
    differences = [i for i in range(max(len(native), len(other)))
                   if i >= len(other) or i >= len(native) or native[i] != other[i]]
    for i in differences[:10]:
        print("request:", lines[i] if i < len(lines) else b"(none)")
        print("  native:", native[i] if i < len(native) else b"(none)")
        print("  other: ", other[i] if i < len(other) else b"(none)")
    if differences:
        sys.exit("%d of %d answers differ" % (len(differences), len(lines) - 1))
    print("%d answers equal" % (len(lines) - 1))


if __name__ == "__main__":
    main()
