"""Held keys, focus, owned boxes, the display mode and a missing display, as Win32 gives
them: one table of rows, run on the Linux build and, for the rows Wine can run, on the
Windows build under Wine with the same driver.

    test_win32_rows.py --binary build/linux/hallway [--workdir DIR] [--artifacts DIR]
    test_win32_rows.py --wine [--zip build/win32/hallway-*-win32.zip] [--artifacts DIR]

| row | done | expected |
|---|---|---|
| focus_elsewhere  | Right held, the focus to another X window, released there | the view keeps turning |
| minimised        | Up held, minimised by openbox, released, restored | the view has walked on |
| f1               | Right held, F1, released in the new window | the view stops |
| loader_box       | Up held across the loader's box (key repeat off), released after OK | the view stops |
| close_during_box | a close request while the loader's box is open | nothing; the viewer runs on after OK |
| mode_*           | fullscreen at 640x480, then SIGTERM, SIGKILL, Ctrl+C or the X client killed | the screen's own mode is back within a second |
| two_viewers      | A fullscreen, B fullscreen, Escape A, Escape B | the desktop's own mode is back |
| mode_*_streams_closed | the same started with standard input, output and error closed, then SIGKILL | the same; standard error is /dev/null |
| no_display       | DISPLAY naming no server, or unset | the first line names it; exit code 0 |
| screen_saver     | the viewer active, then another window focused | the saver stays off, then starts |
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from Xlib import X
from Xlib.error import XError
from Xlib.protocol import event as xevent, request

from driver import viewer as hd
from driver.viewer import (FIRST_TITLE, START_CAPTION, TOGGLED_TITLE, alike, differs, hallway_problems,
                           linux_only)
from driver.xdriver import DriverError, Program, XServer, add_640x480_mode, crtc_modes, wait_until

LOADER_CAPTION = "Error"
LAMP_PICTURE = os.path.join("pic", "ceilinglampday.bmp")


# -- the X side ---------------------------------------------------------------------

class ManagedServer(XServer):
    """An XServer whose top-level windows may sit inside a window manager's frames:
    windows() lists the client windows (those with a title) wherever they are."""

    def windows(self, mapped_only=True):
        out = []

        def visit(win, depth):
            try:
                attributes = win.get_attributes()
                children = win.query_tree().children
            except XError:
                return
            if mapped_only and attributes.map_state != X.IsViewable:
                return
            title = self.title(win)
            if title:
                out.append((win, title))
            elif depth < 4:  # openbox: frame, plate, client
                for child in children:
                    visit(child, depth + 1)
        try:
            top = self.root.query_tree().children
        except XError:
            return out
        for win in top:
            visit(win, 1)
        return out


def pointer_in(x, win):
    """True when the pointer is over the window or a window inside it."""
    under = x.root
    while True:
        child = under.query_pointer().child
        if not child:
            return False
        if child.id == win.id:
            return True
        under = child


def has_focus(x, win, or_pointer=False):
    """True when the keyboard focus is the window or inside it; with `or_pointer` also
    when the focus follows the pointer and the pointer is over the window (X leaves the
    focus so when a focused window goes, and Wine does not take it back after a box)."""
    focus = x.conn.get_input_focus().focus
    if focus == X.PointerRoot:
        return or_pointer and pointer_in(x, win)
    while not isinstance(focus, int):  # NONE and PointerRoot come as numbers
        if focus.id == win.id:
            return True
        try:
            parent = focus.query_tree().parent
        except XError:
            return False
        if not parent or parent.id == x.root.id:
            return False
        focus = parent
    return False


def other_window(x):
    """A plain X window of another client, mapped and given the keyboard focus."""
    screen = x.conn.screen()
    win = x.root.create_window(700, 500, 200, 150, 0, screen.root_depth,
                               background_pixel=screen.white_pixel,
                               event_mask=X.KeyPressMask | X.KeyReleaseMask)
    win.set_wm_name("another window")
    win.map()
    x.conn.sync()
    wait_until(lambda: win.get_attributes().map_state == X.IsViewable, None, "the other window to map")
    win.set_input_focus(X.RevertToParent, X.CurrentTime)
    x.conn.sync()
    wait_until(lambda: has_focus(x, win), None, "the other window to have the keyboard focus")
    return win


def minimise(x, win):
    """Asks the window manager to iconify the window, as its minimise button does."""
    ev = xevent.ClientMessage(window=win, client_type=x.conn.intern_atom("WM_CHANGE_STATE"),
                              data=(32, [3, 0, 0, 0, 0]))  # IconicState
    x.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    x.conn.sync()


def restore(x, win):
    """Asks the window manager to activate the window again, as its taskbar entry does."""
    ev = xevent.ClientMessage(window=win, client_type=x.conn.intern_atom("_NET_ACTIVE_WINDOW"),
                              data=(32, [2, X.CurrentTime, 0, 0, 0]))  # from a pager
    x.root.send_event(ev, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    x.conn.sync()


def wm_state(x, win):
    """The ICCCM state the window manager gives the window: 1 normal, 3 iconic."""
    values = x.property_values(win, "WM_STATE")
    return values[0] if values else None


def kill_x_client(run, win):
    """Has the server drop the program's connection, as xkill does."""
    request.KillClient(display=run.x.conn.display, resource=win.id)
    run.x.conn.sync()


def set_screen_saver_timeout(x, seconds):
    subprocess.run(["xset", "-display", x.display_name, "s", str(seconds), "0"],
                   check=True, timeout=20, stdin=subprocess.DEVNULL)


def set_key_repeat(x, on):
    subprocess.run(["xset", "-display", x.display_name, "r", "on" if on else "off"],
                   check=True, timeout=20, stdin=subprocess.DEVNULL)


# -- one run ------------------------------------------------------------------------

class Run(hd.HallwayRun):
    """The viewer on its own X server, with a window manager (openbox) when asked, and
    the screen prepared by `setup(x)` before the program starts."""

    def __init__(self, name, screen=(1024, 768), wm=False, setup=None, cwd=None, prefix=None):
        super().__init__(hd.Target.binary, screen=screen, timeout=hd.wait_time(20),
                         **hd.target_settings(name, cwd))
        if prefix is not None:
            self.prefix = list(prefix)
        self.wm = wm
        self.setup = setup
        self.wm_proc = None

    def __enter__(self):
        self.x = ManagedServer(self.screen[0], self.screen[1], timeout=self.timeout).start()
        try:
            if self.wm:
                self._start_wm()
            if self.setup:
                self.setup(self.x)
            self.program = Program(self.x, [self.binary], cwd=self.cwd, env=self.env,
                                   prefix=self.prefix, exit_code_file=self.exit_code_file).start()
        except BaseException:
            self._stop_wm()
            self.x.stop()
            raise
        return self

    def __exit__(self, kind, value, tb):
        try:
            return super().__exit__(kind, value, tb)
        finally:
            self._stop_wm()

    def _start_wm(self):
        env = dict(os.environ, DISPLAY=self.x.display_name)
        # openbox runs its --startup command once it manages the screen; a window
        # mapped before then may never be shown.
        ready = tempfile.NamedTemporaryFile(prefix="openbox-ready-", delete=False)
        ready.close()
        os.unlink(ready.name)
        self.wm_proc = subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + ready.name],
                                        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            wait_until(lambda: os.path.exists(ready.name), self.timeout, "openbox to manage the screen",
                       abort=lambda: self.wm_proc.poll() is not None and "openbox ended")
        finally:
            if os.path.exists(ready.name):
                os.unlink(ready.name)

    def _stop_wm(self):
        if self.wm_proc is not None and self.wm_proc.poll() is None:
            os.killpg(self.wm_proc.pid, signal.SIGTERM)
            self.wm_proc.wait(10)

    # -- what the view does --------------------------------------------------------

    def keeps_changing(self, win, what, times=3):
        """Waits for the picture to change `times` times running: the view moves on."""
        last = self.picture(win)
        for _ in range(times):
            last = self.wait_picture(win, lambda img, prev=last: differs(img, prev), what)

    def settled(self, win, what, inside=False):
        """Waits for three pictures in a row alike, with whole frames drawn between them:
        the view has stopped; with `inside` they must show something of the hallway too
        (a walk that went on has passed the back wall and sees nothing). Gives the last."""
        pictures = [self.picture(win)]

        def look():
            self.x.wait_drawn(win, 2, abort=self.ended)
            pictures.append(self.picture(win))
            recent = pictures[-3:]
            return (len(recent) == 3 and all(alike(a, b, 0.005) for a, b in zip(recent, recent[1:]))
                    and not (inside and sees_nothing(recent[-1])) and recent[-1])
        try:
            return wait_until(look, self.timeout, what, interval=0)
        except DriverError as e:
            last = "sees nothing" if sees_nothing(pictures[-1]) else "still changing"
            raise DriverError("%s; last picture: %s" % (e, last)) from None

    def wait_focus(self, win, or_pointer=False):
        wait_until(lambda: has_focus(self.x, win, or_pointer), self.timeout,
                   "the viewer to have the keyboard focus", abort=self.ended)

    def start_windowed(self):
        self.answer(START_CAPTION, "no")
        win = self.wait_viewer(FIRST_TITLE)
        self.x.focus(win)
        self.wait_focus(win)
        return win


def sees_nothing(img):
    """One colour all over: the eye has passed the back wall and everything is behind it."""
    return img.distinct_colours() < 3


def work_dir_with_pictures(case):
    work = tempfile.mkdtemp(prefix="hallway-rows-")
    case.addCleanup(shutil.rmtree, work, ignore_errors=True)
    shutil.copytree(os.path.join(hd.Target.cwd, "pic"), os.path.join(work, "pic"))
    return work


def write_large_pictures(work, size=2048):
    """Replaces every picture with a large one, so that frames come slower (a held key
    moves a step a frame) and a walk stays inside the hallway while the driver acts."""
    row = bytearray()
    for x in range(size):
        row += bytes(((x * 7) % 256, (x * 3) % 256, 128))
    row += bytes(-len(row) % 4)
    header_size, image_size = 54, len(row) * size
    header = (b"BM" + struct.pack("<IHHI", header_size + image_size, 0, 0, header_size)
              + struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, image_size, 2835, 2835, 0, 0))
    data = header + bytes(row) * size
    for name in os.listdir(os.path.join(work, "pic")):
        if name.endswith(".bmp"):
            with open(os.path.join(work, "pic", name), "wb") as f:
                f.write(data)


def damage(path):
    """Gives the picture a header of a size no bitmap has ("Unknown DIB file format."):
    damaged as a whole, so the loader's box comes at the next frame. (A file cut short
    is silent until the viewer has seen it still for the settle time, seconds in which
    a held key walks the view out of the hallway.)"""
    with open(path, "r+b") as f:
        f.seek(14)
        f.write(struct.pack("<I", 99))


# -- the table ----------------------------------------------------------------------

class Rows(unittest.TestCase):

    def test_focus_elsewhere_right_released_there_keeps_turning(self):
        with Run("focus-elsewhere") as run:
            win = run.start_windowed()
            run.x.key_down("Right")
            try:
                run.keeps_changing(win, "the view to turn while Right is held")
                other_window(run.x)
            finally:
                run.x.key_up("Right")  # in the other window
            run.keeps_changing(win, "the view to go on turning after Right was released elsewhere")
            self.assertTrue(run.program.running())

    @linux_only
    def test_minimised_up_held_the_view_walks_on(self):
        with Run("minimised", wm=True) as run:
            win = run.start_windowed()
            start = run.steady_picture(win)
            run.x.key_down("Up")
            try:
                minimise(run.x, win)
                wait_until(lambda: wm_state(run.x, win) == 3, run.timeout, "the window to be iconic")
            finally:
                run.x.key_up("Up")  # while the window is iconic: elsewhere
            restore(run.x, win)
            wait_until(lambda: wm_state(run.x, win) == 1 and run.x.find_window(FIRST_TITLE),
                       run.timeout, "the window to be restored")
            # Up was held all along for the viewer: it walked on while minimised and on
            # through the back wall; a frozen camera stays near the start.
            run.wait_picture(win, lambda img: differs(img, start) and hallway_problems(img),
                             "the view to walk on past the back wall",
                             describe=lambda img: "the hallway still shows")

    def test_f1_with_right_held_released_in_the_new_window_stops(self):
        with Run("f1-held", screen=(640, 480)) as run:
            win = run.start_windowed()
            run.x.key_down("Right")
            try:
                run.keeps_changing(win, "the view to turn while Right is held")
                run.toggle(win)
                new = run.wait_viewer(TOGGLED_TITLE)
                run.x.focus(new)
                run.wait_focus(new)
                run.keeps_changing(new, "the new window to turn on while Right is held")
            finally:
                run.x.key_up("Right")
            run.settled(new, "the view to stop after Right was released in the new window")
            self.assertEqual(run.escape(new), 0)

    def test_loader_box_up_held_released_after_ok_stops(self):
        work = work_dir_with_pictures(self)
        write_large_pictures(work)
        with Run("loader-box", setup=lambda x: set_key_repeat(x, False), cwd=work) as run:
            win = run.start_windowed()
            run.x.key_down("Up")
            try:
                damage(os.path.join(work, LAMP_PICTURE))
                box = run.wait_box(LOADER_CAPTION)
                # OK at once, and Up released as soon as the viewer has the keyboard
                # again: it walks on meanwhile, and must stay inside the hallway.
                run.x.focus(box)
                run.x.key_down("Return")
                run.x.key_up("Return")
                # The Linux build gives its window the focus back once the box is over;
                # Wine leaves it following the pointer, over the viewer.
                run.wait_focus(win, or_pointer=hd.Target.wine)
            finally:
                run.x.key_up("Up")
            run.settled(win, "the view to stop after Up was released", inside=True)
            self.assertEqual(run.escape(win), 0)

    def test_close_request_while_the_loader_box_is_open_does_nothing(self):
        work = work_dir_with_pictures(self)
        with Run("close-during-box", cwd=work) as run:
            win = run.start_windowed()
            day = run.steady_picture(win)
            damage(os.path.join(work, LAMP_PICTURE))
            box = run.wait_box(LOADER_CAPTION)
            run.close(win)
            run.x.conn.sync()
            # The box is still up and the program with it.
            self.assertEqual(box.id, run.wait_box(LOADER_CAPTION).id)
            run.answer(LOADER_CAPTION, "ok")
            # A close request that got through ends the run at the next pass after OK;
            # N showing the night proves the viewer still runs.
            run.press_until("n", win,
                            lambda: run.program.running() and differs(run.picture(win), day),
                            "the night after N")
            self.assertTrue(run.program.running(), "the viewer runs on after OK")
            self.assertEqual(run.escape(win), 0)

    @linux_only
    def test_screen_saver_held_off_only_while_the_viewer_is_active(self):
        with Run("screen-saver", setup=lambda x: set_screen_saver_timeout(x, 1)) as run:
            win = run.start_windowed()
            saver = lambda: run.x.root.screensaver_query_info()
            # Idle for well over the saver's second, by the server's own clock.
            wait_until(lambda: saver().idle >= 2500, run.timeout, "the server to be idle")
            self.assertEqual(saver().state, 0,
                             "the active viewer holds the screen saver off")
            other_window(run.x)
            wait_until(lambda: saver().state == 1, run.timeout,
                       "the screen saver to start with the viewer in the background")
            self.assertTrue(run.program.running())

    def assert_mode_given_back(self, name, end, prefix=None):
        with Run(name, setup=add_640x480_mode, prefix=prefix) as run:
            own = crtc_modes(run.x)
            self.assertEqual(own, [(1024, 768)])
            run.answer(START_CAPTION, "yes")
            win = run.wait_viewer(FIRST_TITLE)
            wait_until(lambda: crtc_modes(run.x) == [(640, 480)], run.timeout, "the switch to 640x480")
            end(run, win)
            ended = time.monotonic()
            wait_until(lambda: crtc_modes(run.x) == own, run.timeout, "the screen's own mode after the end")
            run.wait_exit()
            print("%s: the mode came back %.0f ms after the end"
                  % (name, 1000 * (time.monotonic() - ended)), file=sys.stderr)

    def test_mode_sigterm_gives_the_screen_its_own_mode_back(self):
        if hd.Target.wine:
            # NOTE: Wine 8.0 keeps a killed program's mode: measured not back 20 s after
            # SIGTERM (Windows itself gives it back, however the process ends).
            self.skipTest("Wine 8.0 does not give a killed program's display mode back")
        self.assert_mode_given_back("mode-sigterm", lambda run, win: os.kill(run.program.proc.pid, signal.SIGTERM))

    @linux_only
    def test_mode_other_ends_give_the_screen_its_own_mode_back(self):
        ends = {
            "sigkill": lambda run, win: os.kill(run.program.proc.pid, signal.SIGKILL),
            # The terminal's Ctrl+C reaches the whole process group.
            "ctrl-c": lambda run, win: os.killpg(run.program.proc.pid, signal.SIGINT),
            # The server drops the program's connection, as xkill does.
            "x-client-killed": kill_x_client,
        }
        for name, end in ends.items():
            with self.subTest(end=name):
                self.assert_mode_given_back("mode-" + name, end)

    @linux_only
    def test_two_viewers_give_the_desktop_its_own_mode_back(self):
        # NOTE: Xvfb with a 640x480 mode added shows what Xorg's dummy driver showed: B
        # took A's 640x480 for the desktop's own mode.
        with Run("two-viewers", setup=add_640x480_mode) as run:
            own = crtc_modes(run.x)
            run.answer(START_CAPTION, "yes")
            first = run.wait_viewer(FIRST_TITLE)
            wait_until(lambda: crtc_modes(run.x) == [(640, 480)], run.timeout, "the switch to 640x480")
            other = Program(run.x, [hd.Target.binary], cwd=hd.Target.cwd, env=hd.Target.env).start()
            self.addCleanup(other.stop)
            run.answer(START_CAPTION, "yes")
            second = run.wait_viewer(FIRST_TITLE, after=first)
            self.assertEqual(run.escape(first), 0)
            run.x.press_until("Escape", lambda: run.x.gone(second) or other.returncode is not None,
                              "the second viewer's window to go after Escape", win=second,
                              timeout=run.timeout)
            self.assertEqual(other.wait(run.timeout), 0)
            wait_until(lambda: crtc_modes(run.x) == own, run.timeout,
                       lambda: "the desktop's own mode after both viewers (now %r)" % crtc_modes(run.x))

    @linux_only
    def test_mode_sigkill_with_standard_streams_closed_gives_the_mode_back(self):
        error_stream = []

        def kill(run, win):
            error_stream.append(os.readlink("/proc/%d/fd/2" % run.program.proc.pid))
            os.kill(run.program.proc.pid, signal.SIGKILL)
        # As `hallway <&- >&- 2>&-` starts it.
        self.assert_mode_given_back("mode-streams-closed", kill,
                                    prefix=["sh", "-c", 'exec "$0" <&- >&- 2>&-'])
        self.assertEqual(error_stream, ["/dev/null"], "the viewer's standard error")

    @linux_only
    def test_no_display_names_it_on_the_first_line(self):
        number = free_display_number()
        cases = [(":%d" % number, "':%d'" % number), ("nohost:0", "'nohost:0'"), (None, "DISPLAY")]
        for display, named in cases:
            with self.subTest(display=display):
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                if display is not None:
                    env["DISPLAY"] = display
                env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="hallway-rows-")
                self.addCleanup(shutil.rmtree, env["XDG_RUNTIME_DIR"], ignore_errors=True)
                done = subprocess.run([hd.Target.binary], cwd=hd.Target.cwd, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                lines = done.stderr.splitlines()
                self.assertTrue(lines and named in lines[0], done.stderr)
                self.assertIn("Start FullScreen?: Would You Like To Run In Fullscreen Mode?", lines[1])
                self.assertNotIn("zenity", done.stderr)


def free_display_number():
    """A display number no X server here has: neither its socket nor its lock exists."""
    for number in range(44, 1000):
        if not (os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number)):
            return number
    raise DriverError("no free display number")


if __name__ == "__main__":
    hd.main()
