#!/usr/bin/python3
"""Times zarik-host run on a scenario whose plan is a large drawing.

Usage: time_load.py LIMIT SCENARIO OUT [EMULATOR...] HOST

Runs the scenario three times and fails when the best run takes LIMIT
seconds or more (LIMIT 0: only reported), or when a run does not exit 0.
"""

import subprocess
import sys
import time


def main():
    limit, scenario, out = float(sys.argv[1]), sys.argv[2], sys.argv[3]
    command = [part for part in sys.argv[4:] if part] + ["run", scenario, "--out", out]
    best = None
    for _ in range(3):
        start = time.monotonic()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        took = time.monotonic() - start
        if done.returncode != 0:
            print(done.stderr)
            print("zarik-host exited %d" % done.returncode)
            return 1
        best = took if best is None else min(best, took)
    print(done.stderr.splitlines()[0])
    print("run of %s: %.3f s (best of 3)%s" % (scenario, best, "" if limit == 0 else ", limit %.1f s" % limit))
    return 1 if limit and best >= limit else 0


if __name__ == "__main__":
    sys.exit(main())
