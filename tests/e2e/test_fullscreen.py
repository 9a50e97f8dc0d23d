"""A 640x480 screen offers the viewer's mode: fullscreen is accepted, and F1 switches.

    /usr/bin/python3 tests/e2e/test_fullscreen.py --binary build/linux/hallway [--artifacts DIR]
    /usr/bin/python3 tests/e2e/test_fullscreen.py --wine [--zip ZIP] [--artifacts DIR]

Under Wine a probe also reads Windows' own view of each window and the display's mode.
"""

import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver import wine
from driver.viewer import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE

SCREEN = (640, 480)


class FullscreenRun(unittest.TestCase):

    def assert_fullscreen(self, run, win, title):
        if run.wine:
            wine.assert_fullscreen(self, run, title, hd.CLIENT_SIZE)
        else:
            self.assertIsNot(run.x.decorations(win), True, "fullscreen asks for no frame")
        self.assertTrue(run.covers_screen(win), "fullscreen covers the screen: %r" % run.geometry(win))
        self.assertTrue(run.cursor_hidden_over(win), "fullscreen hides the cursor")

    def assert_windowed(self, run, win, title):
        if run.wine:
            # Windows keeps a sizable window within the screen: on a 640x480 display the
            # frame and title bar leave less than 480 rows of client area.
            wine.assert_windowed(self, run, win, title, hd.CLIENT_SIZE)
        else:
            g = run.geometry(win)
            self.assertEqual((g.x, g.y, g.width, g.height), (0, 0) + hd.CLIENT_SIZE)
            self.assertIsNot(run.x.decorations(win), False, "windowed asks for a frame")
        self.assertFalse(run.cursor_hidden_over(win), "windowed shows the cursor")

    def test_yes_goes_fullscreen_and_f1_switches_to_windowed_and_back(self):
        with hd.run("fullscreen", SCREEN) as run:
            run.answer(START_CAPTION, "yes")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_fullscreen(run, win, FIRST_TITLE)
            run.save(run.picture(win), "first")

            run.toggle(win)
            run.x.wait_window_gone(FIRST_TITLE)
            win = run.wait_viewer(TOGGLED_TITLE)
            self.assert_windowed(run, win, TOGGLED_TITLE)

            run.toggle(win)
            win = run.wait_viewer(TOGGLED_TITLE, after=win)
            self.assert_fullscreen(run, win, TOGGLED_TITLE)

            self.assertEqual(run.escape(win), 0)
            self.assertFalse(run.on_screen(), "nothing left on screen")

    def test_no_then_f1_goes_fullscreen_until_the_window_is_closed(self):
        with hd.run("to-fullscreen", SCREEN) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_windowed(run, win, FIRST_TITLE)
            run.toggle(win)
            run.x.wait_window_gone(FIRST_TITLE)
            win = run.wait_viewer(TOGGLED_TITLE)
            self.assert_fullscreen(run, win, TOGGLED_TITLE)
            run.close(win)
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    hd.main()
