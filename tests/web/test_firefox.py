"""The page on a second engine: Debian's Firefox ESR on an Xvfb of its own (headless it
has no WebGL), driven over WebDriver BiDi by firefox_rows.mjs with puppeteer-core from
npm (scripts/install-web-tools; it brings no browser). The start-up question, the
first frame of the hallway, a 20000 x 20000 PNG refused from its header, Up walking, N
bringing the night and Escape ending the program with exit code 0."""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import unittest

from driver.browser import PageServer, png_to_image
from driver.viewer import FIRST_TITLE, hallway_problems, differs
from driver.xdriver import XServer, end_with_driver
from test_pictures import png

PAGE = None
ROWS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox_rows.mjs")


class Firefox(unittest.TestCase):
    def test_first_frame_and_keys(self):
        with tempfile.TemporaryDirectory() as out, XServer() as x, PageServer(PAGE) as server:
            env = dict(os.environ, DISPLAY=x.display_name, MOZ_CRASHREPORTER_DISABLE="1")
            env.pop("WAYLAND_DISPLAY", None)
            huge = os.path.join(out, "huge.png")
            with open(huge, "wb") as f:
                f.write(png(20000, 20000))
            run = subprocess.run(["node", ROWS, server.url("index.html"), out, huge], env=env,
                                 capture_output=True, text=True, timeout=240,
                                 preexec_fn=end_with_driver(9))
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            seen = json.loads(run.stdout.strip().splitlines()[-1])
            pictures = {}
            for name in ("first", "walked", "night"):
                with open(os.path.join(out, name + ".png"), "rb") as f:
                    pictures[name] = png_to_image(f.read())
        self.assertEqual(seen["question"], "Would You Like To Run In Fullscreen Mode?")
        self.assertEqual(seen["title"], FIRST_TITLE)
        self.assertEqual(seen["focused"], "CANVAS")
        self.assertEqual(seen["webgl"], "", "the page says this Firefox's WebGL lacks something")
        self.assertEqual((pictures["first"].width, pictures["first"].height), (640, 480))
        self.assertEqual(hallway_problems(pictures["first"]), [], seen["logged"])
        self.assertTrue(differs(pictures["walked"], pictures["first"]), "Up did not walk")
        self.assertTrue(differs(pictures["night"], pictures["walked"]), "N did not bring the night")
        self.assertIn("huge.png is not put on a wall: it is too large (20000 x 20000 pixels)",
                      seen["refusal"])
        self.assertEqual(seen["exitCode"], 0)
        self.assertIn("ended", seen["ended"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder scripts/build-web fills")
    args, rest = parser.parse_known_args()
    PAGE = args.page
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
