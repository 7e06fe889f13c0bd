#!/usr/bin/env python3
"""scripts/unit-summary on small ctest logs, one per way a program can end: what it prints as
its last line, the programs it names and its exit code.

usage: unit_summary_test.py
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def program(number, name, body, result, start=True):
    """The lines ctest -V writes for one GoogleTest program."""
    lines = ["    Start %d: %s" % (number, name)] if start else []
    lines += ["%d: %s" % (number, line) for line in body]
    if result:
        lines.append("%d/9 Test #%d: %s ..........%s   1.02 sec" % (number, number, name, result))
    return lines


def cases(*names, ok=(), failed=(), skipped=()):
    body = ["[==========] Running %d tests from 1 test suite." % len(names)]
    for name in names:
        body.append("[ RUN      ] " + name)
        if name in failed:
            body += ["x.cpp:1: Failure", "[  FAILED  ] %s (3 ms)" % name]
        elif name in skipped:
            body.append("[  SKIPPED ] %s (0 ms)" % name)
        elif name in ok:
            body.append("[       OK ] %s (1 ms)" % name)
    return body


def closing(ran, passed, failed=(), skipped=()):
    body = ["[==========] %d tests from 1 test suite ran. (9 ms total)" % ran,
            "[  PASSED  ] %d tests." % passed]
    if skipped:
        body += ["[  SKIPPED ] %d test, listed below:" % len(skipped)]
        body += ["[  SKIPPED ] " + name for name in skipped]
    if failed:
        body += ["[  FAILED  ] %d test, listed below:" % len(failed)]
        body += ["[  FAILED  ] " + name for name in failed]
    return body


CRASH = ["wine: Unhandled page fault on read access to 00000000 at address 00401234 (thread 0024), "
         "starting debugger...", "Backtrace:", "=>0 0x00401234 in a_test (+0x1234)"]

# name, log lines, last line expected, programs named as failed, exit code
FIXTURES = [
    ("a pass",
     program(1, "a_test", cases("A.One", "A.Two", ok=("A.One", "A.Two")) + closing(2, 2), "   Passed"),
     "t unit tests: 2 test cases passed, 0 failed, 0 skipped", [], 0),
    ("a failed case",
     program(1, "a_test", cases("A.One", "A.Two", ok=("A.One",), failed=("A.Two",))
             + closing(2, 1, failed=("A.Two",)), "***Failed"),
     "t unit tests: 1 test cases passed, 1 failed, 0 skipped", ["[  FAILED  ] A.Two"], 1),
    ("a crash without failed cases",
     program(1, "a_test", cases("A.One", "A.Two", ok=("A.One",)) + CRASH, "***Exception: SegFault"),
     "t unit tests: 0 test cases passed, 1 failed, 0 skipped",
     ["FAILED: a_test: crashed: Unhandled page fault", "in A.Two"], 1),
    ("a crash after a failed case: each counted once",
     program(1, "a_test", cases("A.One", "A.Two", failed=("A.One",)) + CRASH, "***Exception: SegFault"),
     "t unit tests: 0 test cases passed, 2 failed, 0 skipped",
     ["[  FAILED  ] A.One", "FAILED: a_test: crashed: Unhandled page fault", "in A.Two"], 1),
    ("a child's crash in a program that passed",
     program(1, "a_test", cases("A.One") + CRASH + ["[       OK ] A.One (40 ms)"] + closing(1, 1),
             "   Passed"),
     "t unit tests: 1 test cases passed, 0 failed, 0 skipped", [], 0),
    ("a timeout",
     program(1, "a_test", cases("A.One", "A.Hangs", ok=("A.One",)), "***Timeout"),
     "t unit tests: 0 test cases passed, 1 failed, 0 skipped", ["FAILED: a_test: timed out, in A.Hangs"], 1),
    ("skips, and a program that ran no case",
     program(1, "a_test", cases("A.One", "A.Two", ok=("A.One",), skipped=("A.Two",))
             + closing(2, 1, skipped=("A.Two",)), "   Passed")
     + program(2, "b_test", ["[==========] Running 0 tests from 0 test suites.", "[==========] 0 tests "
                             "from 0 test suites ran. (0 ms total)", "[  PASSED  ] 0 tests."], "   Passed"),
     "t unit tests: 1 test cases passed, 1 failed, 1 skipped", ["FAILED: b_test: ran no test case"], 1),
    ("a log cut off before ctest's line",
     program(1, "a_test", cases("A.One", ok=("A.One",)), None),
     "t unit tests: 0 test cases passed, 1 failed, 0 skipped",
     ["FAILED: a_test: crashed or was cut off before its end (not finished)"], 1),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        log = os.path.join(work, "log")
        for name, lines, last, named, code in FIXTURES:
            with open(log, "w", encoding="utf-8") as out:
                out.write("\n".join(lines) + "\n")
            run = subprocess.run([os.path.join(ROOT, "scripts", "unit-summary"), "t", log],
                                 capture_output=True, text=True)
            printed = run.stdout.splitlines()
            wrong = []
            if not printed or not printed[-1].startswith(last + " (log: "):
                wrong.append("last line %r, expected %r" % (printed[-1:] or "", last))
            wrong += ["nothing names %r" % text for text in named
                      if not any(text in line for line in printed[:-1])]
            if not named and any(line.startswith(("FAILED", "[  FAILED")) for line in printed):
                wrong.append("names a failure")
            if run.returncode != code:
                wrong.append("exit code %d, expected %d" % (run.returncode, code))
            if wrong:
                failures += 1
                print("FAIL  unit-summary, %s: %s" % (name, "; ".join(wrong)))
                print("      " + "\n      ".join(printed + run.stderr.splitlines()))
    print("unit-summary on %d log fixtures: %d right, %d wrong" % (
        len(FIXTURES), len(FIXTURES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
