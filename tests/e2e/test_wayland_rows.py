"""The viewer on a Wayland desktop: weston 10 with its kiosk shell on the test's own
Xvfb (driver.wayland), the viewer through XWayland and natively (SDL_VIDEODRIVER=wayland).
The rows of test_win32_rows.py that Wayland changes, as Win32 gives them.

    test_wayland_rows.py --binary build/linux/hallway [--workdir DIR] [--artifacts DIR]

| row | client | done | expected |
|---|---|---|---|
| keys | XWayland, native | Yes at start; N; Escape | night shows; the viewer ends with 0 |
| focus_elsewhere | XWayland, native | Right held, another window takes the keyboard, released there, the window closed once the release has reached it | the view keeps turning |
| fullscreen_fills | XWayland, native | Yes at start, on weston's desktop shell (which ignores XWayland's mode emulation), outputs of 960x720 and 1280x720 | the picture fills each output keeping its shape: the wide one's middle is the narrow one |
| f1_twice | native, desktop shell | Yes at start; F1 (windowed); F1 (fullscreen); Escape | each window shows the hallway; the viewer ends with 0 (SDL's libdecor frames crashed it at the first F1) |
| no_x_server | native, no XWayland | start; the question answered Yes if it shows; Escape | the viewer ends with 0 (no key left it before) |
| compositor_closes | native, kiosk shell on a 600x450 output | No at start: a 640x480 window the kiosk shell will not take, so it closes the connection | the viewer ends with 1 and says why (it ran on with no window before) |
| compositor_killed_during_question | native | weston killed while the start-up question is open | the viewer ends within a few seconds with 1 and says why, nothing of it left (it looped in the box for ever before) |
| screen_saver | XWayland, native | the same activations | nothing on standard error of a missing screen-saver extension (XWayland has none) |
"""

import os
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from test_box_rows import group_alive
from driver.viewer import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE, alike, differs
from driver.wayland import WaylandRun
from driver.xdriver import wait_until

CLIENTS = {"xwayland": False, "native": True}


def run(name, native, **kwargs):
    return WaylandRun(hd.Target.binary, native=native, cwd=hd.Target.cwd,
                      artifacts=hd.Target.artifacts, name="wayland-" + name, **kwargs)


class Rows(unittest.TestCase):

    def test_keys_reach_the_viewer(self):
        for client, native in CLIENTS.items():
            with self.subTest(client=client), run("keys-" + client, native) as r:
                r.answer(START_CAPTION, "yes")
                win = r.wait_viewer(FIRST_TITLE)
                day = r.steady_picture(win)
                r.press_until("n", win, lambda: differs(r.picture(win), day), "the night after N")
                self.assertEqual(r.escape(win), 0)

    def test_focus_elsewhere_right_released_there_keeps_turning(self):
        for client, native in CLIENTS.items():
            with self.subTest(client=client), run("focus-elsewhere-" + client, native) as r:
                r.answer(START_CAPTION, "yes")
                win = r.wait_viewer(FIRST_TITLE)
                r.x.key_down("Right")
                try:
                    keeps_changing(r, win, "the view to turn while Right is held")
                    other = r.weston.other_window()
                finally:
                    r.x.key_up("Right")  # in the other window
                other.wait_key_release("Right's release to reach the other window")
                # Found while it shows: once closed it can leave the scene before a look.
                shown = r.x.wait_window("another window")
                other.close()
                r.x.wait_gone(shown, "the other window to go")
                keeps_changing(r, win, "the view to go on turning after Right was released elsewhere")
                self.assertEqual(r.escape(win), 0)
                # The screen saver's hold-off followed each activation without a word.
                self.assertNotIn("MIT-SCREEN-SAVER", r.program.stderr())

    def test_a_connection_the_compositor_closes_ends_the_viewer(self):
        # weston 10's kiosk shell closes the connection of a client whose window is
        # larger than its output ("xdg_surface geometry (640 x 480) is larger than the
        # configured fullscreen state (600 x 450)"); SDL 2.26 then goes on pumping it.
        with run("compositor-closes", True, screen=(600, 450), no_key="n") as r:
            r.answer(START_CAPTION, "no")
            self.assertEqual(r.wait_exit(), 1)
            self.assertIn("the Wayland compositor closed the connection", r.program.stderr())

    def test_a_compositor_killed_during_the_question_ends_the_viewer(self):
        with run("compositor-killed", True) as r:
            r.wait_box(START_CAPTION)
            os.kill(r.weston.proc.pid, signal.SIGKILL)
            killed = time.monotonic()
            group = r.program.proc.pid  # the viewer's own, with its display guard
            wait_until(lambda: r.program.returncode is not None and not group_alive(group),
                       5.0, "the viewer and its group to end after weston was killed")
            print("ended %.0f ms after weston was killed" % (1000 * (time.monotonic() - killed)),
                  file=sys.stderr)
            self.assertEqual(r.program.returncode, 1)
            self.assertIn("the Wayland compositor closed the connection", r.program.stderr())

    def test_f1_twice_natively_on_the_desktop_shell(self):
        with run("f1-twice", True, shell="desktop-shell.so") as r:
            r.answer(START_CAPTION, "yes")
            first = r.wait_viewer(FIRST_TITLE)
            r.toggle(first)
            windowed = r.wait_viewer(TOGGLED_TITLE)
            r.toggle(windowed)
            again = r.wait_viewer(TOGGLED_TITLE, after=windowed)
            self.assertEqual(r.escape(again), 0)

    def test_without_an_x_server_escape_ends_the_viewer(self):
        with run("no-x-server", True, xwayland=False) as r:
            # The layer's own box shows here; SDL 2.26's had no way to (it needed
            # zenity, or an X server), and its failure counted as Yes. A box that shows
            # is answered Yes.
            title = wait_until(lambda: r.x.find_window(START_CAPTION) and START_CAPTION
                               or r.x.find_window(FIRST_TITLE) and FIRST_TITLE,
                               r.timeout, "the question or the viewer", abort=r.ended, events=r.x)
            if title == START_CAPTION:
                r.answer(START_CAPTION, "yes")
            win = r.wait_viewer(FIRST_TITLE)
            self.assertEqual(r.escape(win), 0)

    def test_fullscreen_fills_the_output_keeping_the_pictures_shape(self):
        for client, native in CLIENTS.items():
            with self.subTest(client=client):
                narrow = fullscreen_picture(client, native, (960, 720))
                wide = fullscreen_picture(client, native, (1280, 720))
                # The same projection a pixel of height: the wider view holds the narrow
                # one in its middle, not stretched, nothing in a corner.
                self.assertTrue(alike(wide.crop(160, 0, 960, 720), narrow),
                                "the wide output's middle differs from the narrow output")


def fullscreen_picture(client, native, screen):
    """The whole output once the viewer shows fullscreen on the desktop shell."""
    name = "fullscreen-%s-%dx%d" % (client, screen[0], screen[1])
    with run(name, native, shell="desktop-shell.so", screen=screen) as r:
        r.answer(START_CAPTION, "yes")
        win = r.wait_viewer(FIRST_TITLE)
        r.steady_picture(win)
        picture = r.x.screenshot()
        r.save(picture, "output")
        r.escape(win)
        return picture


def keeps_changing(r, win, what, times=3):
    """Waits for the picture to change `times` times running: the view moves on."""
    last = r.picture(win)
    for _ in range(times):
        last = r.wait_picture(win, lambda img, prev=last: differs(img, prev), what)


if __name__ == "__main__":
    hd.main()
