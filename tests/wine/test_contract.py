"""The Win32 contract table (tests/contract) on a real Win32: its Windows build, the
table over the system's own calls (contract_win32.exe, from scripts/build-windows
--tests), run under Wine on a Wine desktop on an X server of its own. Every row must
run and hold.

    /usr/bin/python3 tests/wine/test_contract.py [--exe PATH] [--compiler CXX]
        [unittest options]
"""

import argparse
import json
import os
import subprocess
import sys
import unittest

from driver.viewer import PROJECT_ROOT
from driver.wine import WinePrefix, default_compiler
from driver.xdriver import DriverError, XServer

DEFAULT_EXE = os.path.join(PROJECT_ROOT, "build", "win32-tests", "tests", "contract",
                           "contract_win32.exe")
# Wine's own desktop, as a desktop session has: without a window manager Wine's
# windows take seconds to go and keep no focus of their own.
DESKTOP = "contract,1024x768"


class Context:
    exe = DEFAULT_EXE
    compiler = None


def run_table(prefix, exe):
    """Runs every row once; gives googletest's report and the table's exit code."""
    report = os.path.join(prefix.root, "rows.json")
    with XServer(1024, 768) as x:
        argv = (["wine", "explorer", "/desktop=" + DESKTOP] + prefix.launch_prefix[1:]
                + [exe, "--gtest_output=json:Z:" + report])
        env = dict(os.environ, DISPLAY=x.display_name, **prefix.env)
        try:
            done = subprocess.run(argv, env=env, cwd=prefix.root, timeout=300,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace")
        except subprocess.TimeoutExpired:
            raise DriverError("the table did not end within 300 s") from None
        finally:
            prefix.end_processes()
    output = done.stdout.replace("\r", "") + done.stderr.replace("\r", "")
    try:
        with open(prefix.exit_code_file) as f:
            code = int(f.read())
        with open(report) as f:
            rows = json.load(f)
    except (OSError, ValueError) as e:
        raise DriverError("the table left no report (%s): %s" % (e, output)) from None
    return rows, code, output


class Win32Contract(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        prefix = WinePrefix(Context.compiler).create()
        try:
            cls.rows, cls.code, cls.output = run_table(prefix, Context.exe)
        finally:
            prefix.destroy()

    def test_every_row_runs_and_holds(self):
        tests = [t for suite in self.rows["testsuites"] for t in suite["testsuite"]]
        self.assertTrue(tests, self.output)
        for test in tests:
            with self.subTest(row=test["name"]):
                self.assertEqual((test["status"], test.get("result")), ("RUN", "COMPLETED"),
                                 "the row did not run")
                failures = [f["failure"] for f in test.get("failures", [])]
                self.assertEqual(failures, [], "\n".join(failures))
                print("%s: holds on Win32 under Wine" % test["name"], file=sys.stderr)
        self.assertEqual(self.code, 0, self.output)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--exe", default=DEFAULT_EXE)
    parser.add_argument("--compiler", default=default_compiler())
    args, rest = parser.parse_known_args()
    if not os.path.exists(args.exe):
        sys.exit("no %s: run scripts/build-windows --tests first" % args.exe)
    Context.exe = os.path.abspath(args.exe)
    Context.compiler = args.compiler
    unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
