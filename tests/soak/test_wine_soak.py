"""The Windows build under Wine through the Linux soak with fewer toggles: 10 F1
toggles and 2,000 frames, then Escape (test_xvfb_soak.py says what is compared).

    /usr/bin/python3 tests/soak/test_wine_soak.py [--zip build/win32/hallway-*-win32.zip]
        [--compiler i686-w64-mingw32-g++-posix] [--artifacts DIR]

The program runs from the unpacked zip in a throw-away prefix (tests/driver/wine.py).
"""

import argparse
import os
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.soak import assert_nothing_grew, soak
from driver.wine import WinePrefix, default_compiler, default_zip, unpacked_zip


class WineSoak(unittest.TestCase):

    def test_ten_toggles_and_two_thousand_frames_leave_nothing_behind(self):
        early, late, recreations = soak(self, "wine-soak", 10, 2000)
        assert_nothing_grew(self, early, late, recreations)


def main():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zip", default=default_zip())
    parser.add_argument("--compiler", default=default_compiler())
    parser.add_argument("--artifacts", default=os.path.join(hd.PROJECT_ROOT, "build", "win32", "wine-artifacts"))
    args, rest = parser.parse_known_args()
    with unpacked_zip(args.zip, "hallway-win-soak-") as exe:
        prefix = WinePrefix(args.compiler).create()
        try:
            hd.Config.binary = exe
            hd.Config.cwd = os.path.dirname(exe)
            hd.Config.prefix = prefix.launch_prefix
            hd.Config.exit_code_file = prefix.exit_code_file
            hd.Config.env = prefix.env
            hd.Config.no_key = "n"
            hd.Config.artifacts = os.path.abspath(args.artifacts)
            program = unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest, exit=False)
        finally:
            prefix.destroy()
    sys.exit(0 if program.result.wasSuccessful() and program.result.testsRun else 1)


if __name__ == "__main__":
    main()
