#!/usr/bin/env python3
"""The kit's pack time against the least a shell script must do for the same installer and
listing: a copy of the stub and sha256sum of the four files. Interleaved runs; the medians and
their ratio.

usage: kit_bench.py KIT STUB WORK [RUNS]
    WORK: a folder for the payload and the outputs (made, and cleared afterwards)
"""
import random
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

TARGETS = ["Duskhollow.exe", "Data/tutorial", "Data/25", "Game.ini"]
# About 4 MB, the whole entry area.
SIZES = [3000000, 600000, 390000, 9968]


def timed(commands):
    started = time.perf_counter()
    for command in commands:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - started


def main():
    kit, stub, work = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    payload = work / "payload"
    generator = random.Random(4)
    for target, size in zip(TARGETS, SIZES):
        (payload / target).parent.mkdir(parents=True, exist_ok=True)
        (payload / target).write_bytes(generator.randbytes(size))
    packed, copied = work / "packed.exe", work / "copied.exe"
    pack = [[kit, "pack", stub, str(payload), str(packed)]]
    script = [["cp", stub, str(copied)], ["sha256sum"] + [str(payload / t) for t in TARGETS]]

    times = {"pack": [], "script": []}
    for run in range(runs + 1):  # the first round warms the caches and is not counted
        for name, commands in (("pack", pack), ("script", script)):
            took = timed(commands)
            if run:
                times[name].append(took)
    shutil.rmtree(work)

    median = {name: statistics.median(values) * 1000 for name, values in times.items()}
    least = {name: min(values) * 1000 for name, values in times.items()}
    print("pack    oprava-kit pack STUB FOLDER OUT    median %5.1f ms (min %.1f)" %
          (median["pack"], least["pack"]))
    print("script  cp STUB OUT; sha256sum 4 files     median %5.1f ms (min %.1f)" %
          (median["script"], least["script"]))
    ratio = median["pack"] / median["script"]
    print("ratio: %.2fx pack against the script (%d interleaved runs each, a %s-byte payload; "
          "target at most 1.5x)" % (ratio, runs, format(sum(SIZES), ",")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
