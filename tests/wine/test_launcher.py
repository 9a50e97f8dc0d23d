"""The launcher the Wine suites start programs through keeps a program's own exit code
when wineserver ends its Linux side late (tests/wine/launch.cpp says why it exists).

    /usr/bin/python3 tests/wine/test_launcher.py --wine [--compiler i686-w64-mingw32-g++-posix]

The windowed, fullscreen and refused runs of the Windows build are the Linux ones run
with --wine (tests/e2e/).
"""

import os
import signal
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd


class ExitCodeUnderWine(unittest.TestCase):

    def test_a_program_whose_linux_side_ends_late_keeps_its_exit_code(self):
        # wineserver SIGKILLs a Wine process whose Linux side has not ended within about
        # half a second of its Windows side, as happens under load. strace holds every
        # exit of the run 1.5 s; the program is the launcher without arguments (code 2).
        prefix = hd.Target.wine
        code_file = os.path.join(prefix.root, "late-end-code")
        launch = prefix.launch_exe
        done = subprocess.run(
            ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=exit_group",
             "-e", "inject=exit_group:delay_enter=1500000",
             "wine", launch, "Z:" + code_file, launch],
            env=dict(os.environ, **prefix.env), stdin=subprocess.DEVNULL,
            capture_output=True, text=True, errors="replace", timeout=300)
        # strace ends as the program it ran ended: here by wineserver's SIGKILL.
        self.assertEqual(done.returncode, -signal.SIGKILL,
                         "wine's own status after a late end: " + done.stderr)
        with open(code_file) as f:
            self.assertEqual(f.read().strip(), "2", "the program's own code, from the launcher")


if __name__ == "__main__":
    hd.main()
