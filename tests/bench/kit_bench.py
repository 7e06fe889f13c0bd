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
import struct
import subprocess
import sys
import time
from pathlib import Path

TARGETS = ["Duskhollow.exe", "Data/tutorial", "Data/25", "Game.ini"]
# About 4 MB, the whole entry area.
SIZES = [3000000, 600000, 390000, 9968]


def small_program():
    """A PE32 i386 GUI program of 1,024 bytes whose one section returns 0: pack takes only a
    Windows program as Duskhollow.exe, and bytes after the image are fine."""
    header = bytearray(0x200)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x40)  # e_lfanew
    # Signature; COFF header: i386, one section, a PE32 optional header, executable 32-bit image.
    struct.pack_into("<4sHHIIIHH", header, 0x40, b"PE\0\0", 0x14C, 1, 0, 0, 0, 224, 0x0102)
    optional = 0x58
    struct.pack_into("<HBBIIIIII", header, optional, 0x10B, 0, 0, 0x200, 0, 0, 0x1000, 0x1000,
                     0x2000)  # magic, linker version, code and data sizes, entry point, bases
    # Image base, alignments, Windows XP versions, image and header sizes, no checksum, the GUI
    # subsystem, ASLR and DEP; stack and heap sizes, 16 data directories (all empty).
    struct.pack_into("<IIIHHHHHHIIIIHH", header, optional + 28, 0x400000, 0x1000, 0x200, 5, 1, 0,
                     0, 5, 1, 0, 0x2000, 0x200, 0, 2, 0x0140)
    struct.pack_into("<IIIIII", header, optional + 72, 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    # .text: 1 byte in memory at 0x1000, 0x200 bytes of file at 0x200; code, read, execute.
    struct.pack_into("<8sIIIIIIHHI", header, optional + 224, b".text", 1, 0x1000, 0x200, 0x200, 0,
                     0, 0, 0, 0x60000020)
    return bytes(header) + b"\x31\xC0\xC3" + bytes(0x1FD)  # xor eax, eax; ret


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
        head = small_program() if target == "Duskhollow.exe" else b""
        (payload / target).write_bytes(head + generator.randbytes(size - len(head)))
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
