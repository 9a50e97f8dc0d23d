"""The Windows build under Wine, driven as a user drives it, with the Linux end-to-end
driver. The program runs from the unpacked Windows zip, as a Windows user gets it.

    /usr/bin/python3 tests/wine/test_wine.py [--zip build/win32/hallway-*-win32.zip]
        [--compiler i686-w64-mingw32-g++-posix] [--artifacts DIR] [unittest options]

Besides what X shows (titles, sizes, pictures, the cursor), a probe run in the same
prefix reads what Windows reports: window class and styles, outer and client
rectangles, the texts of the message boxes and the display's mode.

Wine answers a Yes/No box's No with the n key and Yes with Return.
"""

import os
import signal
import subprocess
import sys
import unittest

from driver import viewer as hd
from driver.viewer import (ERROR_CAPTION, FIRST_TITLE, REFUSAL_CAPTION, START_CAPTION,
                            TOGGLED_TITLE, ceiling, differs)
from driver.wine import WinePrefix, default_compiler, default_zip, unpacked_zip

WS_POPUP = 0x80000000
WS_VISIBLE = 0x10000000
WS_CLIPSIBLINGS = 0x04000000
WS_CLIPCHILDREN = 0x02000000
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_APPWINDOW = 0x00040000

FULLSCREEN_STYLE = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
WINDOWED_STYLE = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN

REFUSAL_TEXT = ("The Requested Fullscreen Mode Is Not Supported By\n"
                "Your Video Card. Use Windowed Mode Instead?")

class Context:
    prefix = None    # WinePrefix
    app_dir = None   # the unpacked zip: hallway.exe and pic\
    artifacts = None


def size(rect):
    return rect[2] - rect[0], rect[3] - rect[1]


class WineCase(unittest.TestCase):

    def run_viewer(self, name, screen):
        return hd.HallwayRun(os.path.join(Context.app_dir, "hallway.exe"), screen=screen,
                             cwd=Context.app_dir, prefix=Context.prefix.launch_prefix,
                             exit_code_file=Context.prefix.exit_code_file, env=Context.prefix.env,
                             artifacts=Context.artifacts, name="wine-" + name, no_key="n")

    def tearDown(self):
        # The X server of the scenario is gone; nothing of the prefix may outlive it.
        Context.prefix.end_processes()

    def probe(self, run):
        return Context.prefix.probe(run.x.display_name)

    def probe_window(self, run, title):
        return Context.prefix.probe_window(run.x.display_name, title)

    def box_texts(self, run, caption):
        """The texts inside the box with this caption, once it shows one."""
        run.wait_box(caption)
        box = self.probe_window(run, caption)
        self.assertEqual(box["class"], "#32770", "a system message box")
        return box["texts"]

    def assert_windowed(self, run, win, title, full_client=True):
        info = self.probe_window(run, title)
        self.assertEqual(info["class"], "OpenGL")
        self.assertEqual(info["style"], WINDOWED_STYLE, "windowed style %#x" % info["style"])
        self.assertEqual(info["exstyle"] & (WS_EX_APPWINDOW | WS_EX_WINDOWEDGE),
                         WS_EX_APPWINDOW | WS_EX_WINDOWEDGE)
        self.assertEqual(info["window"][:2], [0, 0], "the frame starts at the screen's corner")
        g = run.geometry(win)
        if full_client:
            self.assertEqual(size(info["client"]), hd.CLIENT_SIZE, "client area")
            self.assertEqual((g.width, g.height), hd.CLIENT_SIZE, "client area as X shows it")
        self.assertEqual((g.x, g.y), tuple(info["client"][:2]), "X shows the client area")
        self.assertFalse(run.cursor_hidden_over(win), "a windowed viewer shows the cursor")
        return info

    def assert_fullscreen(self, run, win, title):
        windows, mode = self.probe(run)
        info = [w for w in windows if w["title"] == title]
        self.assertEqual(len(info), 1, [w["title"] for w in windows])
        info = info[0]
        self.assertEqual(info["class"], "OpenGL")
        self.assertEqual(info["style"], FULLSCREEN_STYLE, "borderless popup, style %#x" % info["style"])
        self.assertTrue(info["exstyle"] & WS_EX_APPWINDOW)
        self.assertEqual(info["window"], [0, 0, 640, 480], "covers the switched display")
        self.assertEqual(info["client"], [0, 0, 640, 480])
        # Wine reports success for the 16-bit mode but goes on reporting the X
        # server's depth, so only the resolution can be checked.
        self.assertEqual(mode[:2], (640, 480), "the display runs the viewer's resolution")
        self.assertTrue(run.covers_screen(win), "covers the screen: %r" % run.geometry(win))
        self.assertTrue(run.cursor_hidden_over(win), "fullscreen hides the cursor")


class WindowedUnderWine(WineCase):

    def test_no_gives_a_window_that_walks_and_lights_until_escape(self):
        with self.run_viewer("windowed", (1024, 768)) as run:
            self.assertIn("Would You Like To Run In Fullscreen Mode?", self.box_texts(run, START_CAPTION))
            run.save(run.answer(START_CAPTION, "no"), "start-question")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_windowed(run, win, FIRST_TITLE)
            _, mode = self.probe(run)
            self.assertEqual(mode[:2], (1024, 768), "windowed leaves the display alone")

            day = run.steady_picture(win)
            run.save(day, "day")
            walked = run.hold_until("Up", win, lambda img: differs(img, day), "change of the view")
            run.save(walked, "walked")

            run.press_until("n", win, lambda: differs(ceiling(run.picture(win)), ceiling(walked), 0.3),
                            "the night lamps after N")
            night = run.steady_picture(win)
            run.save(night, "night")

            self.assertEqual(run.escape(win), 0)
            self.assertIsNone(run.x.find_window(FIRST_TITLE))

    def test_closing_the_window_exits_0(self):
        with self.run_viewer("close", (1024, 768)) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            run.close(win)
            self.assertEqual(run.wait_exit(), 0)


class FullscreenUnderWine(WineCase):

    def test_yes_switches_the_display_and_f1_toggles_to_windowed_and_back(self):
        with self.run_viewer("fullscreen", (640, 480)) as run:
            run.answer(START_CAPTION, "yes")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_fullscreen(run, win, FIRST_TITLE)
            run.save(run.picture(win), "fullscreen")

            run.toggle(win)
            run.x.wait_window_gone(FIRST_TITLE)
            win = run.wait_viewer(TOGGLED_TITLE)
            # Windows keeps a sizable window within the screen: on a 640x480 display
            # the frame and title bar leave less than 480 rows of client area.
            self.assert_windowed(run, win, TOGGLED_TITLE, full_client=False)

            run.toggle(win)
            win = run.wait_viewer(TOGGLED_TITLE, after=win)
            self.assert_fullscreen(run, win, TOGGLED_TITLE)

            self.assertEqual(run.escape(win), 0)


class RefusedFullscreenUnderWine(WineCase):

    def test_yes_to_windowed_instead_gives_a_window_and_f1_asks_again(self):
        with self.run_viewer("refused-yes", (1024, 768)) as run:
            run.answer(START_CAPTION, "yes")
            self.assertIn(REFUSAL_TEXT, self.box_texts(run, REFUSAL_CAPTION))
            run.save(run.answer(REFUSAL_CAPTION, "yes"), "refusal")
            win = run.wait_viewer(FIRST_TITLE)
            self.assert_windowed(run, win, FIRST_TITLE)

            run.toggle(win)
            self.assertIn(REFUSAL_TEXT, self.box_texts(run, REFUSAL_CAPTION))
            run.answer(REFUSAL_CAPTION, "yes")
            win = run.wait_viewer(TOGGLED_TITLE)
            self.assert_windowed(run, win, TOGGLED_TITLE)
            self.assertIsNone(run.x.find_window(FIRST_TITLE), "the old window is gone")

            self.assertEqual(run.escape(win), 0)

    def test_no_to_windowed_instead_closes_the_program_with_code_0(self):
        with self.run_viewer("refused-no", (1024, 768)) as run:
            run.answer(START_CAPTION, "yes")
            run.wait_box(REFUSAL_CAPTION)
            run.answer(REFUSAL_CAPTION, "no")
            self.assertIn("Program Will Now Close.", self.box_texts(run, ERROR_CAPTION))
            run.save(run.answer(ERROR_CAPTION, "ok"), "will-close")
            self.assertEqual(run.wait_exit(), 0)
            self.assertIsNone(run.x.find_window(FIRST_TITLE), "no viewer window was made")


class ExitCodeUnderWine(WineCase):

    def test_a_program_whose_linux_side_ends_late_keeps_its_exit_code(self):
        # wineserver SIGKILLs a Wine process whose Linux side has not ended within about
        # half a second of its Windows side, as happens under load. strace holds every
        # exit of the run 1.5 s; the program is the launcher without arguments (code 2).
        code_file = os.path.join(Context.prefix.root, "late-end-code")
        launch = Context.prefix.launch_exe
        done = subprocess.run(
            ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=exit_group",
             "-e", "inject=exit_group:delay_enter=1500000",
             "wine", launch, "Z:" + code_file, launch],
            env=dict(os.environ, **Context.prefix.env), stdin=subprocess.DEVNULL,
            capture_output=True, text=True, errors="replace", timeout=300)
        # strace ends as the program it ran ended: here by wineserver's SIGKILL.
        self.assertEqual(done.returncode, -signal.SIGKILL,
                         "wine's own status after a late end: " + done.stderr)
        with open(code_file) as f:
            self.assertEqual(f.read().strip(), "2", "the program's own code, from the launcher")


# -- the run ---------------------------------------------------------------------------

def main():
    import argparse
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zip", default=default_zip())
    parser.add_argument("--compiler", default=default_compiler())
    parser.add_argument("--artifacts", default=os.path.join(hd.PROJECT_ROOT, "build", "win32", "wine-artifacts"))
    args, rest = parser.parse_known_args()
    Context.artifacts = os.path.abspath(args.artifacts)
    with unpacked_zip(args.zip, "hallway-win-app-") as exe:
        Context.app_dir = os.path.dirname(exe)
        Context.prefix = WinePrefix(args.compiler).create()
        try:
            program = unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest, exit=False)
        finally:
            Context.prefix.destroy()
    result = program.result
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    passed = result.testsRun - failed - len(result.skipped)
    print("wine: %d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed or result.testsRun == 0 else 0)


if __name__ == "__main__":
    main()
