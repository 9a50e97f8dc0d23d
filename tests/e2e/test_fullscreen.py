"""A 640x480 screen offers the viewer's mode: fullscreen is accepted, and F1 switches."""

import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE

SCREEN = (640, 480)


class FullscreenRun(unittest.TestCase):

    def assert_fullscreen(self, run, win):
        self.assertTrue(run.covers_screen(win), "fullscreen covers the screen: %r" % run.geometry(win))
        self.assertTrue(run.cursor_hidden_over(win), "fullscreen hides the cursor")
        self.assertIsNot(run.x.decorations(win), True, "fullscreen asks for no frame")

    def assert_windowed(self, run, win):
        g = run.geometry(win)
        self.assertEqual((g.x, g.y, g.width, g.height), (0, 0) + hd.CLIENT_SIZE)
        self.assertFalse(run.cursor_hidden_over(win), "windowed shows the cursor")
        self.assertIsNot(run.x.decorations(win), False, "windowed asks for a frame")

    def test_yes_goes_fullscreen_and_f1_switches_to_windowed_and_back(self):
        with hd.run("fullscreen", SCREEN) as run:
            run.answer(START_CAPTION, "yes")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_fullscreen(run, win)
            run.save(run.picture(win), "first")

            run.toggle(win)
            run.x.wait_window_gone(FIRST_TITLE)
            win = run.wait_viewer(TOGGLED_TITLE)
            self.assert_windowed(run, win)

            run.toggle(win)
            win = run.wait_viewer(TOGGLED_TITLE, after=win)
            self.assert_fullscreen(run, win)

            self.assertEqual(run.escape(win), 0)
            self.assertFalse(run.x.windows(), "nothing left on screen")

    def test_no_then_f1_goes_fullscreen_until_the_window_is_closed(self):
        with hd.run("to-fullscreen", SCREEN) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_windowed(run, win)
            run.toggle(win)
            run.x.wait_window_gone(FIRST_TITLE)
            win = run.wait_viewer(TOGGLED_TITLE)
            self.assert_fullscreen(run, win)
            run.close(win)
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    hd.main()
