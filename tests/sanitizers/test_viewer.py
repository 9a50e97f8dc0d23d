"""The real viewer as built with AddressSanitizer and UndefinedBehaviorSanitizer
(build/asan), on its own Xvfb, through a short run: the start-up question, a walk, a
picture damaged while it runs (its box, answered), night, and Escape. A sanitizer's
report ends the program with another exit code than 0, and the test prints it.
`ctest --preset asan` runs it with the preset's options and suppressions.
"""

import glob
import os
import shutil
import struct
import sys
import sysconfig
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION, differs

LOADER_CAPTION = "Error"


def kept_mesa_driver():
    """The environment that keeps Mesa's DRI driver loaded to the end of the run.

    NOTE: Mesa closes its driver library when SDL closes the display, before the leak
    check runs; what the driver keeps for its lifetime then looks leaked, from a module
    the check can no longer name, so no suppression can match it. Loaded from the start,
    the library stays, and what it keeps is reachable from it, as it is while it runs.
    """
    # The driver of the machine's own architecture (Debian's Python was built for it).
    drivers = glob.glob("/usr/lib/%s/dri/swrast_dri.so" % sysconfig.get_config_var("MULTIARCH"))
    if not drivers:
        return {}
    options = os.environ.get("ASAN_OPTIONS", "")
    # The sanitizer's runtime must otherwise be the first library of all.
    return {"LD_PRELOAD": drivers[0],
            "ASAN_OPTIONS": options + (":" if options else "") + "verify_asan_link_order=0"}


def with_long_header(data):
    """The picture with a 124-byte header, which the loader refuses at once."""
    out = bytearray(data[:54]) + bytes(84) + data[54:]
    struct.pack_into("<I", out, 2, len(out))
    struct.pack_into("<I", out, 10, struct.unpack_from("<I", data, 10)[0] + 84)
    struct.pack_into("<I", out, 14, 124)
    return bytes(out)


class SanitizedViewer(unittest.TestCase):

    def test_a_short_run_ends_with_exit_code_0(self):
        work = tempfile.mkdtemp(prefix="hallway-asan-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        pic = os.path.join(work, "pic")
        shutil.copytree(os.path.join(hd.Target.cwd, "pic"), pic)
        # The sanitized program is several times slower than the release build.
        with hd.run("asan", cwd=work, timeout=60, env=kept_mesa_driver()) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            day = run.steady_picture(win)
            walked = run.hold_until("Up", win, lambda img: differs(img, day), "a step forward")
            wall = os.path.join(pic, "wall.bmp")
            with open(wall, "rb") as f:
                damaged = with_long_header(f.read())
            staged = os.path.join(work, "staged.bmp")
            with open(staged, "wb") as f:
                f.write(damaged)
            os.replace(staged, wall)
            run.answer(LOADER_CAPTION, "ok")
            run.press_until("n", win, lambda: differs(run.steady_picture(win), walked), "night after N")
            code = run.escape(win)
            report = run.program.stderr()
            self.assertEqual(code, 0, "exit code after Escape; the program said:\n" + report[-4000:])
            self.assertNotIn("runtime error", report)


if __name__ == "__main__":
    hd.main()
