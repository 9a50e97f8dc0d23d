"""Windowed runs on a 1024x768 screen: walking, turning, day and night, and both ways out.

    /usr/bin/python3 tests/e2e/test_windowed.py --binary build/linux/hallway [--artifacts DIR]
    /usr/bin/python3 tests/e2e/test_windowed.py --wine [--zip ZIP] [--artifacts DIR]

Under Wine a probe in the same prefix also reads what Windows reports: the window's
class and styles, its outer and client rectangles, the box's texts, the display's mode.
"""

import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver import wine
from driver.viewer import FIRST_TITLE, START_CAPTION, alike, ceiling, differs


class WindowedRun(unittest.TestCase):

    def assert_changed(self, before, after, what):
        self.assertTrue(differs(before, after), "%s: %.1f%% of the pixels changed"
                        % (what, 100 * before.differing_fraction(after, threshold=16)))

    def test_no_gives_a_window_to_walk_in_by_day_and_night_until_escape(self):
        with hd.run("windowed", (1024, 768)) as run:
            if run.wine:
                self.assertIn("Would You Like To Run In Fullscreen Mode?",
                              wine.box_texts(self, run, START_CAPTION))
            question = run.answer(START_CAPTION, "no")
            run.save(question, "start-question")
            self.assertEqual(hd.box_text_lines(question), 1)
            win = run.wait_viewer(FIRST_TITLE)
            if run.wine:
                wine.assert_windowed(self, run, win, FIRST_TITLE, hd.CLIENT_SIZE)
                self.assertEqual(wine.display_mode(run)[:2], (1024, 768),
                                 "windowed leaves the display alone")
            else:
                g = run.geometry(win)
                self.assertEqual((g.width, g.height), hd.CLIENT_SIZE, "client area")
                self.assertEqual((g.x, g.y), (0, 0), "the window starts at the screen's corner")
                self.assertIsNot(run.x.decorations(win), False, "a windowed viewer has a frame")
            self.assertFalse(run.cursor_hidden_over(win), "a windowed viewer keeps the cursor")

            day = run.steady_picture(win)
            run.save(day, "day")
            run.press_until("n", win, lambda: differs(ceiling(run.picture(win)), ceiling(day), 0.3),
                          "the night lamps after N")
            night = run.steady_picture(win)
            run.save(night, "night")
            self.assertEqual(hd.hallway_problems(night), [], "the hallway by night")
            run.press_until("d", win, lambda: alike(run.picture(win), day), "the day picture again after D")
            back = run.steady_picture(win)
            self.assertTrue(differs(ceiling(back), ceiling(night), 0.3))

            walked = run.hold_until("Up", win, lambda img: differs(img, day), "a step forward")
            run.save(walked, "walked")
            self.assert_changed(day, walked, "holding Up moves the view")
            self.assertEqual(hd.hallway_problems(walked), [], "still inside the hallway")
            turned = run.hold_until("Left", win, lambda img: differs(img, walked), "a turn to the left")
            run.save(turned, "turned")
            self.assert_changed(walked, turned, "holding Left turns the view")
            self.assertEqual(hd.hallway_problems(turned), [], "still inside the hallway")

            self.assertEqual(run.escape(win), 0)
            self.assertIsNone(run.x.find_window(FIRST_TITLE))

    def test_closing_the_window_ends_the_run_with_code_0(self):
        with hd.run("close", (1024, 768)) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            run.close(win)
            self.assertEqual(run.wait_exit(), 0)


if __name__ == "__main__":
    hd.main()
