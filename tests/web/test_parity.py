"""Pixel parity of the web build with the Linux build: the first frame by day and the
night frame at the same camera, the Linux viewer on its own Xvfb and the page in
headless chromium (SwiftShader), compared with ImageMagick's compare.

Two rasterisers never agree on every pixel: edges that fall on a pixel centre, and the
texel a NEAREST minification picks where a bitmap repeats densely, come out differently.
A pixel counts as different when its colour is more than FUZZ apart (compare's -fuzz);
at most LIMIT of the 640x480 pixels may differ. Both pictures of each pair and a
difference picture are left in --artifacts."""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

from driver.browser import Browser, PageServer
from driver.viewer import FIRST_TITLE, START_CAPTION, HallwayRun, differs

FUZZ = "8%"
LIMIT = 0.01
ARGS = None


def differing_pixels(a, b, diff):
    """compare's count of pixels that differ by more than FUZZ; writes a difference picture."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", FUZZ, a, b, diff],
                            capture_output=True, text=True)
    return int(float(result.stderr.split()[0]))


class Parity(unittest.TestCase):
    def linux_pictures(self, folder):
        with HallwayRun(ARGS.binary, screen=(1024, 768), cwd=ARGS.workdir) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            day = run.steady_picture(win)
            night = run.hold_until("n", win, lambda img: differs(img, day), "night")
            day.save_png(os.path.join(folder, "linux-day.png"))
            night.save_png(os.path.join(folder, "linux-night.png"))
            self.assertEqual(run.escape(win), 0)

    def web_pictures(self, folder):
        with PageServer(ARGS.page) as server, Browser() as browser:
            page = browser.open(server.url("index.html"))
            page.answer(START_CAPTION, "No")
            page.wait_window(FIRST_TITLE)
            with open(os.path.join(folder, "web-day.png"), "wb") as f:
                f.write(page.screenshot(".window canvas"))
            page.hold("n")
            with open(os.path.join(folder, "web-night.png"), "wb") as f:
                f.write(page.screenshot(".window canvas"))

    def test_day_and_night_frames_match_the_linux_build(self):
        folder = ARGS.artifacts or tempfile.mkdtemp(prefix="hallway-parity-")
        os.makedirs(folder, exist_ok=True)
        self.linux_pictures(folder)
        self.web_pictures(folder)
        total = 640 * 480
        for name in ("day", "night"):
            with self.subTest(name):
                count = differing_pixels(os.path.join(folder, "linux-%s.png" % name),
                                         os.path.join(folder, "web-%s.png" % name),
                                         os.path.join(folder, "difference-%s.png" % name))
                print("%s: %d of %d pixels differ by more than %s (%.2f%%)"
                      % (name, count, total, FUZZ, 100.0 * count / total))
                self.assertLessEqual(count, LIMIT * total)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--binary", required=True, help="the Linux build's hallway")
    parser.add_argument("--workdir", required=True, help="the folder that holds pic/")
    parser.add_argument("--artifacts")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
