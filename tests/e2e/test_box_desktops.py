"""The message boxes on desktops off the happy path, as Win32's MessageBoxA gives them:
a window manager that focuses on click, a viewer held off the CPU, a click on a box's
disabled owner, two monitors, a desktop at twice the scale, and a system without the
box's font. The Linux build only.

    test_box_desktops.py --binary build/linux/hallway [--workdir DIR] [--artifacts DIR]

| row | done | Win32's answer |
|---|---|---|
| one_click | another window focused, then one click on No / OK (with openbox, and without) | the box answers |
| stalled_click | the viewer stopped, the box focused and clicked, the viewer let go (no window manager) | the box answers |
| owner_click | the loader's box open, a click on the viewer, then Return (with openbox, and without) | the box keeps the keyboard and answers OK |
| monitors | two outputs (Xorg's dummy driver) or one split in two: the question, the loader's box with the viewer on the right | each box wholly on one monitor: the owner's, or the pointer's |
| scale | Xft.dpi 192 against none (96); on Xvfb (with openbox and without), and through XWayland | the box and its text twice as large each way, the text unclipped |
| fonts | DejaVu's folder, or every font folder, hidden from the viewer; on Xvfb (with openbox and without), and on weston natively and through XWayland | the box shows (in the built-in font when none opens) and answers |

Measured on this machine with the Linux build before the layer mended them: the first
click after a focus change was lost every time with openbox, and every time after the
stall; Return after a click on the owner went to the disabled viewer; both boxes were
centred on the first output, and across the join of a split screen; at 192 dpi the
box was 329x106 as at 96; with DejaVu's folder hidden no box showed and the run ended
with exit code 0.

Natively on Wayland a box follows the output's scale through the compositor, which
scales a window that draws at scale 1: measured on weston with `--scale=2`, the
question's text was 520 pixels wide against 260 at scale 1. (The driver's weston has
no scaled output.)
"""

import os
import signal
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from Xlib import X
from Xlib import display as xdisplay

import test_box_rows as boxes
import test_win32_rows as rows
from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION
from driver.wayland import WaylandRun
from driver.xdriver import DriverError, DummyXorg, Program, monitors, wait_until

LOADER_CAPTION = rows.LOADER_CAPTION


class DummyManaged(DummyXorg, rows.ManagedServer):
    """Xorg's dummy driver with two outputs, its windows found inside openbox's frames."""


class Run(rows.Run):
    """rows.Run on a server of `server(timeout)`'s making (an Xvfb of `screen` by default)."""

    def __init__(self, name, server=None, **kwargs):
        super().__init__(name, **kwargs)
        self.server = server

    def __enter__(self):
        if self.server is None:
            return super().__enter__()
        self.x = self.server(self.timeout).start()
        try:
            if self.wm:
                self._start_wm()
            if self.setup:
                self.setup(self.x)
            self.program = Program(self.x, [self.binary], cwd=self.cwd, env=self.env,
                                   prefix=self.prefix).start()
        except BaseException:
            self._stop_wm()
            self.x.stop()
            raise
        return self


def two_outputs(timeout):
    return DummyManaged(1024, 768, outputs=2, timeout=timeout)


def wm_name(wm):
    return "openbox" if wm else "no-wm"


# -- the X side ---------------------------------------------------------------------

class ActiveWindows:
    """Follows the window manager's _NET_ACTIVE_WINDOW on a connection of its own, from
    the moment it is made."""

    def __init__(self, x):
        self.conn = xdisplay.Display(x.display_name)
        self.root = self.conn.screen().root
        self.atom = self.conn.intern_atom("_NET_ACTIVE_WINDOW")
        self.root.change_attributes(event_mask=X.PropertyChangeMask)
        self.conn.sync()
        self.changes = 0

    def close(self):
        self.conn.close()

    def take(self):
        while self.conn.pending_events():
            ev = self.conn.next_event()
            if ev.type == X.PropertyNotify and ev.atom == self.atom:
                self.changes += 1

    def active(self):
        self.take()
        prop = self.root.get_full_property(self.atom, X.AnyPropertyType)
        return prop.value[0] if prop is not None and len(prop.value) else None

    def wait_changed_to(self, win, since, timeout, what):
        """Waits for a change after `since` changes that leaves `win` active."""
        wait_until(lambda: self.active() == win.id and self.changes > since, timeout, what)


def xrandr(x, *args):
    subprocess.run(["xrandr"] + list(args), env=dict(os.environ, DISPLAY=x.display_name),
                   check=True, timeout=20, stdin=subprocess.DEVNULL, capture_output=True)


def split_screen(x):
    """One 2048x768 output split into two monitors, as `xrandr --setmonitor` does."""
    xrandr(x, "--setmonitor", "left", "1024/270x768/200+0+0", "screen")
    xrandr(x, "--setmonitor", "right", "1024/270x768/200+1024+0", "none")


def pointer_to(px, py):
    return lambda x: x.move_pointer(px, py)


def xft_dpi(dpi):
    def setup(x):
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, check=True,
                       env=dict(os.environ, DISPLAY=x.display_name), timeout=20)
    return setup


def monitor_of(x, win):
    """The monitor that holds the whole window, or None when it lies across two."""
    g = x.geometry(win)
    for mx, my, mw, mh in monitors(x):
        if mx <= g.x and g.x + g.width <= mx + mw and my <= g.y and g.y + g.height <= my + mh:
            return (mx, my, mw, mh)
    return None


def click_no(run, box, min_run=40):
    """Clicks No: of the two buttons, the one with the narrower label."""
    buttons = wait_until(lambda: len(run.x.box_buttons(box, min_run)) == 2 and run.x.box_buttons(box, min_run),
                         run.timeout, "the two buttons of a Yes/No box")
    run.x.click(*min(buttons, key=lambda b: b[2])[:2])


def click_ok(run, box):
    buttons = wait_until(lambda: run.x.box_buttons(box), run.timeout, "OK's button")
    run.x.click(buttons[0][0], buttons[0][1])


def loader_box(run, work):
    """The viewer windowed (No clicked), then the lamp picture damaged: the loader's box."""
    box = boxes.question(run)
    click_no(run, box)
    win = run.wait_viewer(FIRST_TITLE)
    rows.damage(os.path.join(work, rows.LAMP_PICTURE))
    box = run.wait_box(LOADER_CAPTION)
    run._drawn(box)
    return win, box


def tap_unfocused(run, key):
    """A key to wherever the keyboard focus is, without focusing anything first."""
    run.x.key_down(key)
    run.x.key_up(key)


def text_ink(picture):
    """(left, top, right, bottom) of the ink above the buttons."""
    bands = picture.ink_bands()
    above = picture.crop(0, 0, picture.width, bands[-1][0])
    background = above.pixel(0, 0)
    xs = [x for x in range(above.width) if any(above.pixel(x, y) != background for y in range(above.height))]
    ys = [y for y in range(above.height) if any(above.pixel(x, y) != background for x in range(above.width))]
    return min(xs), min(ys), max(xs) + 1, max(ys) + 1


def icon_and_text(picture):
    """(width, height) of the question's icon, and the width from the icon to the end of
    the line of text beside it: the icon's badge is the one blue of the picture."""
    badge = (0, 103, 192)
    at = [(x, y) for y in range(picture.height) for x in range(picture.width) if picture.pixel(x, y) == badge]
    x0, y0 = min(x for x, _ in at), min(y for _, y in at)
    x1, y1 = max(x for x, _ in at) + 1, max(y for _, y in at) + 1
    # Only the box's face counts: beside a box narrower than the output, the compositor's
    # black background would pass for text, as wide as weston happened to place the box.
    face = picture.pixel(x1, y0 - 2)
    edge = next((x for x in range(x1, picture.width) if picture.pixel(x, y0 - 2) != face), picture.width)
    right = max(x for y in range(y0, y1) for x in range(x1, edge) if max(picture.pixel(x, y)) < 90)
    return x1 - x0, y1 - y0, right + 1 - x1


def hiding(folder):
    """A command prefix that runs the program with `folder` hidden under an empty tmpfs,
    in a mount namespace of its own (which ends with it)."""
    return ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
            'mount -t tmpfs none "$0" && exec "$@"', folder]


class Rows(unittest.TestCase):

    def test_one_click_answers_a_box_after_another_window_had_the_focus(self):
        for wm in (True, False):
            with self.subTest(box="question", desktop=wm_name(wm)):
                with Run("one-click-question-" + wm_name(wm), wm=wm) as run:
                    box = boxes.question(run)
                    rows.other_window(run.x)
                    click_no(run, box)
                    self.assertEqual(boxes.question_answer(run), "no")
            with self.subTest(box="loader", desktop=wm_name(wm)):
                work = rows.work_dir_with_pictures(self)
                with Run("one-click-loader-" + wm_name(wm), wm=wm, cwd=work) as run:
                    win, box = loader_box(run, work)
                    rows.other_window(run.x)
                    click_ok(run, box)
                    boxes.answered_ok(run, win, box, "one click")

    def test_one_click_answers_a_box_after_a_stall(self):
        # The focus comes to the box while the viewer is stopped, and the click right
        # behind it: the viewer reads both at once when it runs again.
        for kind in ("question", "loader"):
            with self.subTest(box=kind):
                work = rows.work_dir_with_pictures(self)
                with Run("stalled-click-" + kind, cwd=work) as run:
                    if kind == "question":
                        box = boxes.question(run)
                        where = run._no_button(box)
                    else:
                        win, box = loader_box(run, work)
                        where = wait_until(lambda: run.x.box_buttons(box), run.timeout, "OK's button")[0][:2]
                    rows.other_window(run.x)
                    pid = run.program.proc.pid
                    os.kill(pid, signal.SIGSTOP)
                    try:
                        box.set_input_focus(X.RevertToParent, X.CurrentTime)
                        run.x.click(*where)
                    finally:
                        os.kill(pid, signal.SIGCONT)
                    if kind == "question":
                        self.assertEqual(boxes.question_answer(run), "no")
                    else:
                        boxes.answered_ok(run, win, box, "one click after a stall")

    def test_a_click_on_the_owner_leaves_the_keyboard_with_its_box(self):
        for wm in (False, True):
            with self.subTest(desktop=wm_name(wm)):
                work = rows.work_dir_with_pictures(self)
                with Run("owner-click-" + wm_name(wm), wm=wm, cwd=work) as run:
                    win, box = loader_box(run, work)
                    active = ActiveWindows(run.x) if wm else None
                    try:
                        before = active.changes if wm else 0
                        g = run.x.geometry(win)
                        run.x.click(g.x + 12, g.y + 12)  # the viewer's corner, clear of the box
                        if wm:
                            # openbox activates the viewer at the click; the box must win
                            # the keyboard back before Return is typed.
                            active.wait_changed_to(box, before, run.timeout,
                                                   "the box to be active again after a click on its owner")
                            wait_until(lambda: rows.has_focus(run.x, box), run.timeout,
                                       "the box to have the keyboard focus")
                        tap_unfocused(run, "Return")
                        boxes.answered_ok(run, win, box, "Return after a click on the owner")
                    finally:
                        if active:
                            active.close()

    def test_each_box_lies_on_one_monitor_its_owners_or_the_pointers(self):
        cases = [
            # (name, server, screen, setup, window manager)
            ("outputs-pointer-right", two_outputs, None, pointer_to(1536, 384), False),
            ("outputs-pointer-right-openbox", two_outputs, None, pointer_to(1536, 384), True),
            ("split-screen", None, (2048, 768), split_screen, False),
        ]
        for name, server, screen, setup, wm in cases:
            with self.subTest(question=name):
                with Run("monitors-" + name, server=server, screen=screen or (1024, 768),
                         setup=setup, wm=wm) as run:
                    box = boxes.question(run)
                    on = monitor_of(run.x, box)
                    self.assertIsNotNone(on, "the question lies across two monitors: %r" % run.x.geometry(box))
                    if server is not None:
                        self.assertEqual(on[0], 1024, "the question is not on the pointer's monitor")
        for wm in (False, True):
            with self.subTest(loader=wm_name(wm)):
                work = rows.work_dir_with_pictures(self)
                with Run("monitors-loader-" + wm_name(wm), server=two_outputs, cwd=work, wm=wm,
                         setup=pointer_to(512, 384)) as run:
                    box = boxes.question(run)
                    click_no(run, box)
                    win = run.wait_viewer(FIRST_TITLE)
                    win.configure(x=1024 + 192, y=144)  # as the user drags it to the right
                    run.x.conn.sync()
                    wait_until(lambda: run.x.geometry(win).x >= 1024, run.timeout,
                               "the viewer on the right monitor")
                    rows.damage(os.path.join(work, rows.LAMP_PICTURE))
                    box = run.wait_box(LOADER_CAPTION)
                    run._drawn(box)
                    self.assertEqual(monitor_of(run.x, box), (1024, 0, 1024, 768),
                                     "the loader's box is not on its owner's monitor: %r" % run.x.geometry(box))
                    click_ok(run, box)
                    boxes.answered_ok(run, win, box, "OK")

    def test_the_box_follows_the_desktops_scale(self):
        for wm in (False, True):
            with self.subTest(desktop=wm_name(wm)):
                self.check_scale(wm)

    def check_scale(self, wm):
        seen = {}
        for dpi in (96, 192):
            setup = xft_dpi(dpi) if dpi != 96 else None
            with Run("scale-%d-%s" % (dpi, wm_name(wm)), screen=(3840, 2160), setup=setup, wm=wm) as run:
                box = boxes.question(run)
                picture = run._drawn(box)
                g = run.x.geometry(box)
                seen[dpi] = (g.width, g.height, text_ink(picture), picture)
                click_no(run, box, min_run=40 + 40 * dpi // 96)  # wider than the icon at any scale
                self.assertEqual(boxes.question_answer(run), "no")
        (w1, h1, ink1, pic1), (w2, h2, ink2, pic2) = seen[96], seen[192]
        for what, small, large in (("width", w1, w2), ("height", h1, h2),
                                   ("text width", ink1[2] - ink1[0], ink2[2] - ink2[0]),
                                   ("text height", ink1[3] - ink1[1], ink2[3] - ink2[1])):
            self.assertTrue(1.8 <= large / small <= 2.2, "%s %d at 96 dpi, %d at 192" % (what, small, large))
        # Unclipped: the text keeps its margin on every side, and its one line.
        left, top, right, _ = ink2
        self.assertGreaterEqual(min(left, top, w2 - right), 16, "text at the box's edge: %r in %dx%d"
                                % (ink2, w2, h2))
        self.assertEqual(hd.box_text_lines(pic2), hd.box_text_lines(pic1))

    def test_the_box_follows_xft_dpi_through_xwayland(self):
        # weston's kiosk shell sizes the box's window itself: its contents are measured.
        seen = {}
        for dpi in (96, 192):
            set_dpi = ["sh", "-c", 'echo "Xft.dpi: %d" | xrdb -merge && exec "$0" "$@"' % dpi]
            with WaylandRun(hd.Target.binary, native=False, prefix=set_dpi, cwd=hd.Target.cwd,
                            artifacts=hd.Target.artifacts, name="xwayland-scale-%d" % dpi, no_key="n",
                            timeout=hd.wait_time(20)) as run:
                box = boxes.question(run)
                seen[dpi] = icon_and_text(run._drawn(box))
                run.x.tap("n", box)
                self.assertEqual(boxes.question_answer(run), "no")
        for what, small, large in zip(("icon width", "icon height", "text"), seen[96], seen[192]):
            self.assertTrue(1.8 <= large / small <= 2.2, "%s %d at 96 dpi, %d at 192" % (what, small, large))

    def test_without_the_font_the_box_still_shows_and_answers(self):
        def other_fonts(prefix):
            found = subprocess.run(prefix + ["fc-list", ":scalable=true", "file"], capture_output=True,
                                   text=True, timeout=60)
            return bool(found.stdout.strip())
        cases = [("dejavu-hidden", "/usr/share/fonts/truetype/dejavu"), ("all-hidden", "/usr/share/fonts")]
        for name, folder in cases:
            prefix = hiding(folder)
            built_in = not other_fonts(prefix)
            for desktop in (boxes.XVFB, "openbox", boxes.WAYLAND, boxes.XWAYLAND):
                with self.subTest(hidden=name, desktop=desktop):
                    on_x = desktop in (boxes.XVFB, "openbox")
                    if on_x:
                        run = Run("fonts-%s-%s" % (name, desktop), prefix=prefix, wm=desktop == "openbox")
                    else:
                        native = desktop == boxes.WAYLAND
                        run = WaylandRun(hd.Target.binary, native=native, env={"DISPLAY": ""} if native else None,
                                         prefix=prefix, cwd=hd.Target.cwd, artifacts=hd.Target.artifacts,
                                         name="%s-fonts-%s" % (desktop, name), no_key="n",
                                         timeout=hd.wait_time(20))
                    with run:
                        box = boxes.question(run)
                        if on_x:
                            click_no(run, box)
                        else:
                            run.x.tap("n", box)
                        self.assertEqual(boxes.question_answer(run), "no")
                        said = "No font for the message boxes" in run.program.stderr()
                        self.assertEqual(said, built_in, run.program.stderr())


if __name__ == "__main__":
    hd.main()
