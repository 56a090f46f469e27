#!/usr/bin/env python3
"""Times a fresh helper from its start to its first "ocr" reply, for two helper binaries in turn
(A B A B ...), on the window of class "Player" on $DISPLAY. Three ways a parent starts:
  fields       the first line is an "ocr" request for 8 regions
  window       the first line is an "ocr" request for the whole window
  after 0.5 s  "access" at once, then the 8-region request half a second later (a parent that
               looks the window up first)
Prints the median of each binary and the median of the ratios A/B, pair by pair.

Usage: first_reply.py WINTEXT_A WINTEXT_B ROUNDS
"""
import json
import statistics
import subprocess
import sys
import time

REGIONS = [[20, 54, 280, 28], [20, 86, 200, 24], [320, 56, 120, 26], [320, 86, 120, 26],
           [460, 86, 120, 26], [660, 56, 300, 28], [660, 86, 250, 24], [960, 56, 120, 26]]
FIELDS = json.dumps({"cmd": "ocr", "owner": "Player", "regions": REGIONS})
WINDOW = json.dumps({"cmd": "ocr", "owner": "Player"})
ACCESS = json.dumps({"cmd": "access"})


def first_reply_seconds(binary, requests, pause):
    """Seconds from starting `binary` to the reply to the last of `requests`; `pause` seconds pass
    between the replies and the next request."""
    start = time.monotonic()
    helper = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    for index, request in enumerate(requests):
        if index:
            time.sleep(pause)
        helper.stdin.write(request + "\n")
        helper.stdin.flush()
        reply = json.loads(helper.stdout.readline())
        if "error" in reply or reply.get("running") is False:
            sys.exit(f"{binary}: {reply}")
    elapsed = time.monotonic() - start - pause * (len(requests) - 1)
    helper.stdin.close()
    helper.wait()
    return elapsed


def main():
    a, b, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    ways = {"fields": ([FIELDS], 0), "window": ([WINDOW], 0), "after 0.5 s": ([ACCESS, FIELDS], 0.5)}
    print(f"A = {a}\nB = {b}\nms from start to the first ocr reply (median of {rounds}); A/B pair by pair")
    for name, (requests, pause) in ways.items():
        times = {a: [], b: []}
        ratios = []
        for _ in range(rounds):
            pair = [first_reply_seconds(binary, requests, pause) for binary in (a, b)]
            times[a].append(pair[0])
            times[b].append(pair[1])
            ratios.append(pair[0] / pair[1])
        print(f"{name:12} A {1000 * statistics.median(times[a]):7.0f}   B "
              f"{1000 * statistics.median(times[b]):7.0f}   A/B {statistics.median(ratios):.2f}")


if __name__ == "__main__":
    main()
