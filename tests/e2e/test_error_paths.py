"""What a new user meets when something is missing: the viewer started from a folder
without pic/, with a damaged picture, and with no display at all.

Damaged pictures of every kind, in every file, by day and by night, are the subject of
tests/soak/test_bad_pictures.py, which counts the boxes and the frames drawn after them;
here one damaged file is looked at as a user sees it, on screen.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION, differs

LOADER_CAPTION = "Error"
WHITE = (255, 255, 255)


def white_share(img):
    samples = img.samples(2)
    return sum(1 for p in samples if p == WHITE) / len(samples)


def floor(img):
    """The band along the bottom of the view, all floor from the start position."""
    return img.region(0.3, 0.85, 0.4, 0.15)


class ErrorPaths(unittest.TestCase):

    def work_dir(self):
        work = tempfile.mkdtemp(prefix="hallway-error-paths-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        return work

    def assert_only_the_viewer(self, run, what):
        self.assertEqual(run.x.titles(), [FIRST_TITLE], what)

    def test_without_pic_the_hallway_is_plain_white_by_day_shaded_grey_by_night_and_no_box_shows(self):
        with hd.run("no-pic", cwd=self.work_dir()) as run:
            run.answer(START_CAPTION, "no")
            win = run.x.wait_window(FIRST_TITLE, run.timeout, abort=run.ended)
            # Every surface in OpenGL's current colour, unlit: one white picture.
            day = run.wait_picture(win, lambda img: white_share(img) == 1.0, "a plain white hallway",
                                   describe=lambda img: "%.1f%% white" % (100 * white_share(img)))
            run.save(day, "day")
            self.assert_only_the_viewer(run, "no box for pictures that are not there")

            run.press_until("n", win, lambda: differs(run.picture(win), day), "the lights after N")
            night = run.steady_picture(win)
            run.save(night, "night")
            colours = {p for p in night.samples(2)}
            self.assertTrue(all(r == g == b for r, g, b in colours), "no picture colours a surface")
            self.assertGreaterEqual(len(colours), 20, "the lights shade the walls, floor and ceiling")
            self.assertLess(white_share(night), 0.5)

            run.press_until("d", win, lambda: white_share(run.picture(win)) == 1.0, "plain white again after D")
            self.assert_only_the_viewer(run, "no box by night or by day again")
            self.assertEqual(run.escape(win), 0)
            self.assertNotIn("no message box could be shown", run.program.stderr())

    def test_a_damaged_picture_shows_one_box_and_the_hallway_goes_on_without_it(self):
        work = self.work_dir()
        shutil.copytree(os.path.join(hd.Target.cwd, "pic"), os.path.join(work, "pic"))
        floor_file = os.path.join(work, "pic", "try.bmp")
        with open(floor_file, "rb") as f:
            data = f.read()
        with open(floor_file, "wb") as f:
            f.write(data[:len(data) // 2])  # cut short, as by an interrupted copy

        with hd.run("damaged-picture", cwd=work) as run:
            run.answer(START_CAPTION, "no")
            box = run.answer(LOADER_CAPTION, "ok")
            run.save(box, "box")
            self.assertEqual(hd.box_text_lines(box), 1, "one line of text above OK")

            win = run.wait_viewer(FIRST_TITLE)  # the walls and lamps keep their pictures
            day = run.steady_picture(win)
            run.save(day, "day")
            self.assertEqual(white_share(floor(day)), 1.0, "the floor without its picture is plain white")
            self.assert_only_the_viewer(run, "the box came once")

            walked = run.hold_until("Up", win, lambda img: differs(img, day), "a step forward")
            run.save(walked, "walked")
            self.assertEqual(hd.hallway_problems(walked), [])
            self.assertEqual(white_share(floor(walked)), 1.0)
            self.assert_only_the_viewer(run, "no box on any later frame")
            self.assertEqual(run.escape(win), 0)

    def test_without_a_display_the_failure_goes_to_standard_error_and_the_exit_code_is_0(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = self.work_dir()  # no Wayland socket to fall back on
        done = subprocess.run([hd.Target.binary], cwd=hd.Target.cwd, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "")
        # The boxes that could not be shown, in the order the program meets them: the
        # start-up question (answered by no one, so the viewer starts in a window, and
        # says so), and the window that cannot be made without a display.
        texts = ["Start FullScreen?: Would You Like To Run In Fullscreen Mode?",
                 "hallway: the start-up question could not be shown; starting in a window",
                 "ERROR: Window Creation Error."]
        at = [done.stderr.find(text) for text in texts]
        self.assertNotIn(-1, at, done.stderr)
        self.assertEqual(at, sorted(at), done.stderr)
        self.assertEqual(done.stderr.count("no message box could be shown"), 2, done.stderr)


if __name__ == "__main__":
    hd.main()
