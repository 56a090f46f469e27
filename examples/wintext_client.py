#!/usr/bin/python3
"""A parent application's side of wintext, in Python with the standard library only.

Starts the helper, asks whether the screen may be captured, then polls the text of some regions of
an application's window with an "ocr" request and prints what was read. A helper that dies or does
not answer in time is stopped and started again, and the request is asked once more.

  examples/wintext_client.py --owner Player --regions '[[10,10,300,36]]' --count 3 -- build/wintext
"""

import argparse
import json
import queue
import subprocess
import sys
import threading
import time


class HelperGone(Exception):
    """The helper died or did not answer in time."""


class Helper:
    """One running helper process; requests go one at a time."""

    def __init__(self, command):
        try:
            self.process = subprocess.Popen(
                command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        except OSError as problem:
            raise HelperGone("it cannot be started: %s" % problem)
        self.lines = queue.Queue()
        # Reading on a thread of its own lets every request wait with a time-out.
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        try:
            for line in self.process.stdout:
                self.lines.put(line)
        except (OSError, ValueError):
            pass  # stop() closed the pipe under us
        self.lines.put(None)

    def ask(self, request, timeout):
        try:
            self.process.stdin.write((json.dumps(request) + "\n").encode())
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            raise HelperGone("it died (" + self._status() + ")")
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise HelperGone("no reply within %g s" % timeout)
        if line is None:
            raise HelperGone("it died (" + self._status() + ")")
        return json.loads(line)

    def _status(self):
        try:
            code = self.process.wait(timeout=1)
        except subprocess.TimeoutExpired:
            return "still running"
        return "signal %d" % -code if code < 0 else "exit status %d" % code

    def stop(self):
        self.process.kill()
        self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except OSError:
                pass


class Client:
    """Keeps a helper running and asks it requests, starting a new one when it goes away."""

    def __init__(self, command, timeout, attempts):
        self.command = command
        self.timeout = timeout
        self.attempts = attempts
        self.helper = None

    def ask(self, request):
        for attempt in range(1, self.attempts + 1):
            try:
                if self.helper is None:
                    self._start()
                return self.helper.ask(request, self.timeout)
            except HelperGone as problem:
                print("wintext client: the helper is gone: %s; restarting (attempt %d of %d)"
                      % (problem, attempt, self.attempts), file=sys.stderr)
                self.close()
        raise HelperGone("no reply after %d attempts" % self.attempts)

    def _start(self):
        self.helper = Helper(self.command)
        access = self.helper.ask({"cmd": "access"}, self.timeout)
        if not access.get("granted"):
            print("wintext client: the screen may not be captured", file=sys.stderr)

    def close(self):
        if self.helper is not None:
            self.helper.stop()
            self.helper = None


def describe(reply, owner):
    """The lines to print for one "ocr" reply."""
    if "error" in reply:
        return ["error: " + reply["error"]]
    if not reply.get("running"):
        return [owner + " is not running"]
    window = reply["window"]
    lines = ["window %d: %gx%g at (%g, %g), scale %g, capture %.0f ms, ocr %.0f ms"
             % (window["id"], window["w"], window["h"], window["x"], window["y"],
                reply["scale"], reply["captureMs"], reply["ocrMs"])]
    for region in reply["regions"]:
        text = " / ".join(line["t"] for line in region["texts"])
        rect = "[" + ",".join("%g" % number for number in region["rect"]) + "]"
        lines.append("  %s %s" % (rect, text))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--owner", default="rekordbox", help="the application to read")
    parser.add_argument("--regions", type=json.loads, help="[[x,y,w,h],...] in window points")
    parser.add_argument("--languages", help="comma-separated, e.g. zh-Hans,en-US")
    parser.add_argument("--fast", action="store_true", help="the fast recognition level")
    parser.add_argument("--min-scale", type=float, help="wanted pixels per point")
    parser.add_argument("--count", type=int, default=1, help="polls to make (0: forever)")
    parser.add_argument("--interval", type=float, default=1.0, help="seconds between polls")
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds to wait for a reply")
    parser.add_argument("--attempts", type=int, default=3, help="helper starts per request")
    parser.add_argument("helper", nargs="*", default=["wintext"],
                        help="the helper's command line (after --)")
    options = parser.parse_args()

    request = {"cmd": "ocr", "owner": options.owner}
    if options.regions is not None:
        request["regions"] = options.regions
    if options.languages:
        request["languages"] = options.languages.split(",")
    if options.fast:
        request["level"] = "fast"
    if options.min_scale is not None:
        request["minScale"] = options.min_scale

    client = Client(options.helper, options.timeout, options.attempts)
    try:
        poll = 0
        while options.count == 0 or poll < options.count:
            if poll:
                time.sleep(options.interval)
            poll += 1
            for line in describe(client.ask(request), options.owner):
                print(line, flush=True)
    except HelperGone as problem:
        print("wintext client: giving up: %s" % problem, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
