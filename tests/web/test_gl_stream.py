"""The GL call stream of a frame through the web layer equals the desktop's: the
recording GL stand-in takes the web layer's OpenGL subset's place on the page, the
program answers No and draws; the calls of its first two frames must be the calls the
same program makes on the fake desktop platform (gl_stream_reference), float for float.
(Before the first frame the layers differ as Win32 allows: the web layer, like the SDL
layer, reports the window's size once more, and so projects once more.)"""

import argparse
import subprocess
import sys
import unittest

from driver.browser import Browser, PageServer
from driver.viewer import FIRST_TITLE, START_CAPTION

ARGS = None


def frames(lines, count):
    """The calls of the first `count` frames, or None when fewer were drawn; a frame
    starts with the camera's glLoadIdentity, which glRotatef follows."""
    starts = [i for i in range(len(lines) - 1)
              if lines[i] == "glLoadIdentity()" and lines[i + 1].startswith("glRotatef(")]
    starts.append(len(lines))
    return lines[starts[0]:starts[count]] if len(starts) > count else None


class GlStream(unittest.TestCase):
    def test_the_first_two_frames_call_for_call(self):
        desktop = subprocess.run([ARGS.reference], cwd=ARGS.workdir, capture_output=True,
                                 text=True, check=True).stdout.splitlines()
        desktop = frames(desktop, 2)  # the reference draws two frames, then closes
        with PageServer(ARGS.page) as server, Browser() as browser:
            page = browser.open(server.url("index.html"))
            page.answer(START_CAPTION, "No")
            page.wait_window(FIRST_TITLE)
            # Read while the program waits for its next frame: whole frames only, and at
            # least three by now (wait_window waits for two more after the first).
            web = page.evaluate("program.UTF8ToString(program._RecordedGlCalls())").splitlines()
        web = frames(web, 2)
        self.assertIsNotNone(web, "the page drew fewer than two frames")
        self.assertGreater(len(desktop), 2 * 7000)
        if web != desktop:
            import difflib
            diff = list(difflib.unified_diff(desktop, web, "desktop", "web", lineterm="", n=2))
            self.fail("the streams differ:\n" + "\n".join(diff[:60]))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the recording page's folder")
    parser.add_argument("--reference", required=True)
    parser.add_argument("--workdir", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
