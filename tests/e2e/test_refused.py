"""A 1024x768 screen has no 640x480 mode: the viewer offers windowed mode instead.

    /usr/bin/python3 tests/e2e/test_refused.py --binary build/linux/hallway [--artifacts DIR]
    /usr/bin/python3 tests/e2e/test_refused.py --wine [--zip ZIP] [--artifacts DIR]

Under Wine a probe also reads Windows' own view of the windows and the boxes' texts.
"""

import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver import wine
from driver.viewer import ERROR_CAPTION, FIRST_TITLE, REFUSAL_CAPTION, START_CAPTION, TOGGLED_TITLE

SCREEN = (1024, 768)
REFUSAL_TEXT = ("The Requested Fullscreen Mode Is Not Supported By\n"
                "Your Video Card. Use Windowed Mode Instead?")


class RefusedFullscreenRun(unittest.TestCase):

    def assert_windowed(self, run, win, title):
        if run.wine:
            wine.assert_windowed(self, run, win, title, hd.CLIENT_SIZE)
        g = run.geometry(win)
        self.assertEqual((g.width, g.height), hd.CLIENT_SIZE)
        self.assertFalse(run.covers_screen(win))
        self.assertFalse(run.cursor_hidden_over(win), "windowed shows the cursor")

    def test_yes_to_windowed_mode_gives_a_window_and_every_f1_asks_again(self):
        with hd.run("refused-yes", SCREEN) as run:
            run.answer(START_CAPTION, "yes")
            if run.wine:
                self.assertIn(REFUSAL_TEXT, wine.box_texts(self, run, REFUSAL_CAPTION))
            refusal = run.answer(REFUSAL_CAPTION, "yes")
            run.save(refusal, "refusal")
            self.assertEqual(hd.box_text_lines(refusal), 2, "the question breaks after 'By'")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_windowed(run, win, FIRST_TITLE)

            for _ in range(2):
                run.toggle(win)
                run.answer(REFUSAL_CAPTION, "yes")
                win = run.wait_viewer(TOGGLED_TITLE)
                self.assert_windowed(run, win, TOGGLED_TITLE)
                self.assertEqual(len(run.on_screen()), 1, "the old window is gone")

            self.assertEqual(run.escape(win), 0)

    def test_no_to_windowed_mode_closes_the_program_with_code_0(self):
        with hd.run("refused-no", SCREEN) as run:
            run.answer(START_CAPTION, "yes")
            run.answer(REFUSAL_CAPTION, "no")
            if run.wine:
                self.assertIn("Program Will Now Close.", wine.box_texts(self, run, ERROR_CAPTION))
            closing = run.answer(ERROR_CAPTION, "ok")
            run.save(closing, "will-close")
            self.assertEqual(hd.box_text_lines(closing), 1)
            self.assertEqual(run.wait_exit(), 0)
            self.assertIsNone(run.x.find_window(FIRST_TITLE), "no viewer window was made")

    def test_f1_refused_and_declined_ends_the_run_with_code_0(self):
        with hd.run("f1-refused-no", SCREEN) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            run.toggle(win)
            run.answer(REFUSAL_CAPTION, "no")
            run.answer(ERROR_CAPTION, "ok")
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual(run.on_screen(), [])


if __name__ == "__main__":
    hd.main()
