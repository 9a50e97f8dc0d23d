"""Drives a program on a private X server the way a user would.

Nothing here knows about the hallway viewer: the same code drives the Linux build,
the Windows build under Wine (pass a prefix such as driver.wine's launch_prefix, with
its exit_code_file, and a WINEPREFIX in `env`), and
the headless tour of scripts/run.

Windows are followed as the X server reports them: the driver listens to the root
window's substructure (CreateNotify, MapNotify, UnmapNotify, DestroyNotify), so every
showing of a window is one Showing, from the event that mapped it to the one that took
it away. The server gives a closed connection's resource ids to the next client, so a
message box shown right after another can carry the closed box's window id: a wait for
"the box is gone" waits for the end of its showing, never for its id to disappear.

Every wait follows one policy (wait_until): it waits for an event or for a state the
program shows, up to TIMEOUT seconds, and raises DriverError naming what it waited for
when that runs out, so a program that hangs fails its test instead of stalling the run.
No fixed sleep stands in for a wait. Key presses that must act are held down until the
program shows it acted (press_until). XServer and Program end only the processes they
started, by their pids, and those end with the driver however it ends (see
end_with_driver).

Needs Debian's /usr/bin/python3 with python3-xlib, and Xvfb.
"""

import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, error as xerror
from Xlib import display as xdisplay
from Xlib.ext import damage, xtest
from Xlib.protocol import event as xevent

from .image import Image, most_common

# How long any wait of the drivers waits for the next thing it waits for, in seconds.
# Long runs are made of many waits, each of which gets the whole of it.
TIMEOUT = 60
# A press can reach a program before the program takes it (a window not yet focused).
# A key held down while the program draws this many frames into the window it went to,
# with no effect, was not taken: it is let go and pressed again. A program that took it
# and is slow to show it (a window being released, an exit) draws no more frames there.
UNTAKEN_FRAMES = 10
# The same judged by time, for a press into no window the program draws.
PATIENCE = 3.0
# How often a wait looks again at a state no event announces (a picture, an exit).
_LOOK = 0.05


class DriverError(AssertionError):
    """A wait ran out or the X server / program did something unexpected."""


def wait_until(predicate, timeout, what, interval=_LOOK, abort=None, events=None):
    """Waits until predicate() gives a true value, which is returned.

    timeout: seconds, None for TIMEOUT. Looks again every `interval` seconds, or as
    soon as an X event comes when `events` is an XServer (whose events are taken in
    before each look). Raises DriverError naming `what` (a text, or a function giving
    one at the time of failure) when the time runs out, or at once when abort() gives
    a reason to stop.
    """
    timeout = TIMEOUT if timeout is None else timeout
    deadline = time.monotonic() + timeout
    while True:
        if events is not None:
            events.take_events()
        value = predicate()
        if value:
            return value
        reason = abort() if abort is not None else None
        left = deadline - time.monotonic()
        if reason or left <= 0:
            text = what() if callable(what) else what
            raise DriverError("%s while waiting for %s" % (reason or "timed out after %.1f s" % timeout, text))
        if events is not None:
            events.take_events(block=min(interval, left))
        else:
            time.sleep(min(interval, left))


PR_SET_PDEATHSIG = 1


def end_with_driver(sig):
    """A preexec_fn for Popen: the child gets `sig` when the driver's process ends.

    A child in a session of its own is out of reach of a signal sent to the driver's
    process group (as `timeout` sends it), and of every cleanup when the driver is
    killed with SIGKILL; the kernel's death signal reaches it either way.
    """
    def preexec():
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, sig)
    return preexec


def _exit_on(sig, frame):
    sys.exit(128 + sig)


# A driver ended by SIGTERM or SIGHUP (a harness's timeout, a closed terminal) unwinds
# as on an error, so that what it started is ended and removed as on any other end.
for _sig in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_sig) == signal.SIG_DFL:
        signal.signal(_sig, _exit_on)


def _end_process(proc, grace):
    """Ends a process we started: SIGTERM to its own group, then SIGKILL."""
    if proc.poll() is not None:
        return
    # start_new_session made the child the leader of a group with its own pid, so
    # this reaches its helpers (wine's, for one) and nothing else.
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            pass


class Geometry:
    """A window's outer rectangle in root coordinates; `width` x `height` is its
    inside, which for a top-level window without a window manager is the client area."""

    def __init__(self, x, y, width, height, border):
        self.x, self.y, self.width, self.height, self.border = x, y, width, height, border

    def __repr__(self):
        return "%dx%d+%d+%d" % (self.width, self.height, self.x, self.y)


class Showing:
    """One showing of a top-level window: from the event that mapped it to the one that
    unmapped or destroyed it (then `ended` is true). `window` is the Xlib window, `id`
    its id, `title` its title while it showed, `serial` the order of its map event
    among all showings of the server. A window shown again is a new showing."""

    def __init__(self, window, title, serial):
        self.window, self.id, self.title, self.serial = window, window.id, title, serial
        self.ended = False
        self.draws = 0  # DamageNotify events seen since watch_drawing()
        self.damage = None
        window.showing = self  # the window objects the driver hands out know their showing

    def __repr__(self):
        return "%r (0x%x%s)" % (self.title, self.id, ", ended" if self.ended else "")


class Screen:
    """What a run's screen gives its driver (HallwayRun's `x`): the X server here, or
    weston's output (driver.wayland.WaylandScreen). Each screen gives

        take_events(block)      takes in what the screen reports, waiting up to `block` s
        showings(), windows(), titles(), find_window(title, after), wait_window(...),
        gone(win), wait_gone(...), geometry(win)
                                the windows (or surfaces) on it, each showing apart
        watch_drawing(win), drawn(win), wait_drawn(win, count)
                                the frames a window is drawn with
        screenshot(win), box_buttons(win)
                                pictures, and where a box's buttons are
        focus(win), keycode(key), key_down(key), key_up(key), nudge(key, ms, win),
        move_pointer(x, y), click(x, y, button)
                                the keyboard and the pointer

    and on those, the same on every screen, tap() and press_until().
    """

    def tap(self, key, win=None):
        """Presses and releases a key at once, focusing `win` first when given: for
        what acts on the release, as message boxes do. A program that polls its keys
        once a frame needs press_until() or hold_frames()."""
        if win is not None:
            self.focus(win)
        self.key_down(key)
        self.key_up(key)

    def press_until(self, key, done, what, win=None, abort=None, timeout=None):
        """Holds `key` down until done() gives a true value, which is returned, then
        lets it go; focuses `win` first when given.

        Held until the program shows it acted, the press cannot fall between two of its
        polls. done() should be the first sign of the effect (for Escape: the window
        goes). A press that shows no effect while the program draws UNTAKEN_FRAMES
        frames into `win` (PATIENCE seconds without `win`) was not taken: it is let go
        and made again. So only for keys whose second press is harmless while the
        first has not acted: a state (night, day), an end (Escape), a window's
        release (F1).
        """
        deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
        presses = 0
        while True:
            self.take_events()
            value = done()
            if value:
                return value
            left = deadline - time.monotonic()
            if presses and left <= 0:
                raise DriverError("timed out after %d presses of %s while waiting for %s"
                                  % (presses, key, what() if callable(what) else what))
            if presses:
                print("note: %s showed no effect yet (%s); pressing it again" % (key, what),
                      file=sys.stderr)
            if win is not None:
                try:
                    self.focus(win)
                except (xerror.XError, DriverError):
                    if done():  # it went as the key acted
                        return done()
                    raise
            drawing = self.watch_drawing(win) if win is not None else None
            self.key_down(key)
            presses += 1
            try:
                self.take_events()  # frames from now on were drawn with the key down
                if drawing is None:
                    untaken = lambda: False
                    patience = min(PATIENCE, max(left, 0.1))
                else:
                    target = drawing.draws + UNTAKEN_FRAMES
                    untaken = lambda: drawing.draws >= target and not drawing.ended
                    patience = max(left, 0.1)
                got = []
                wait_until(lambda: got.append(done()) or got[-1] or untaken(), patience, what,
                           abort=abort, events=self)
                if got[-1]:
                    return got[-1]
            except DriverError:
                if drawing is not None or (abort is not None and abort()):
                    raise
            finally:
                self.key_up(key)



class XServer(Screen):
    """A private Xvfb with one screen of width x height x depth.

    Use as a context manager, or call start() and stop(). `display_name` is the
    display to hand to programs (":N"); `conn` is our own Xlib connection, which
    follows the windows (see Showing). The keyboard does not repeat keys: a key held
    down until the program acts (press_until) is one press.
    """

    def __init__(self, width=1024, height=768, depth=24, timeout=None, log_dir=None, extra_args=()):
        self.width, self.height, self.depth = width, height, depth
        self.timeout = TIMEOUT if timeout is None else timeout
        self.extra_args = list(extra_args)
        self.log_dir = log_dir
        self.proc = None
        self.display_name = None
        self.conn = None
        self._log = None
        self._showings = []     # what shows now, in the order it was mapped
        self._reparented = {}   # id -> Showing or None: top-level windows a window manager framed
        self._serial = 0

    # -- life --------------------------------------------------------------

    def server_argv(self, display_fd):
        """The server's command, which writes its display number to display_fd."""
        return ["Xvfb", "-displayfd", str(display_fd), "-screen", "0",
                "%dx%dx%d" % (self.width, self.height, self.depth),
                "-nolisten", "tcp", "-noreset"] + self.extra_args

    def start(self):
        read_end, write_end = os.pipe()
        self._log = tempfile.NamedTemporaryFile(prefix="xvfb-", suffix=".log", dir=self.log_dir, delete=False)
        argv = self.server_argv(write_end)
        try:
            # SIGTERM, on which Xvfb removes its lock file and socket.
            self.proc = subprocess.Popen(argv, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                         stdout=self._log, stderr=subprocess.STDOUT,
                                         start_new_session=True,
                                         preexec_fn=end_with_driver(signal.SIGTERM))
        finally:
            os.close(write_end)
        try:
            number = self._read_display_number(read_end)
        except BaseException:
            os.close(read_end)
            self.stop()
            raise
        os.close(read_end)
        self.display_name = ":%d" % number
        try:
            self.conn = wait_until(self._connect, self.timeout, "a connection to Xvfb " + self.display_name)
            for ext in ("XTEST", "XFIXES"):
                if not self.conn.has_extension(ext):
                    raise DriverError("Xvfb offers no %s extension" % ext)
            self.conn.xfixes_query_version()  # XFixes answers nothing before this
            self._follow_windows()
        except BaseException:
            self.stop()
            raise
        return self

    def _read_display_number(self, fd):
        deadline = time.monotonic() + self.timeout
        data = b""
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise DriverError("Xvfb gave no display number within %d s: %s" % (self.timeout, self.log_text()))
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise DriverError("Xvfb ended before giving a display number: %s" % self.log_text())
                data += chunk
        return int(data.strip())

    def _connect(self):
        try:
            return xdisplay.Display(self.display_name)
        except Exception:
            return None

    def stop(self):
        if self.conn is not None:
            try:
                self.conn.close()
            except Exception:
                pass
            self.conn = None
        if self.proc is not None:
            _end_process(self.proc, 5)
        if self._log is not None:
            self._log.close()

    def log_text(self):
        if self._log is None:
            return ""
        with open(self._log.name, errors="replace") as f:
            return f.read()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    # -- windows -----------------------------------------------------------

    @property
    def root(self):
        return self.conn.screen().root

    def _atom(self, name):
        return self.conn.intern_atom(name)

    def _follow_windows(self):
        for ext in ("DAMAGE",):
            if not self.conn.has_extension(ext):
                raise DriverError("Xvfb offers no %s extension" % ext)
        self.conn.damage_query_version()
        self._title_atoms = {self._atom("WM_NAME"), self._atom("_NET_WM_NAME")}
        self.conn.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.conn.sync()
        for win in self.root.query_tree().children:  # what showed before we listened
            try:
                if win.get_attributes().map_state == X.IsViewable:
                    self._shown(win)
            except xerror.XError:
                pass

    def take_events(self, block=0):
        """Takes in the X events that have come, after waiting up to `block` seconds
        for the first when none has."""
        if not self.conn.pending_events() and block > 0:
            select.select([self.conn.fileno()], [], [], block)
        while self.conn.pending_events():
            self._event(self.conn.next_event())

    def _current(self, wid):
        for s in self._showings:
            if s.id == wid:
                return s
        return None

    def _shown(self, win):
        if self._current(win.id) is None:
            self._serial += 1
            self._showings.append(Showing(win, self.title(win), self._serial))

    def _ended(self, wid):
        s = self._current(wid)
        if s is not None:
            s.ended = True
            self._showings.remove(s)

    def _event(self, ev):
        kind = ev.type
        if kind == self.conn.extension_event.DamageNotify:
            for s in self._showings:
                if s.damage == ev.damage:
                    s.draws += 1
            # So that the next drawing reports again; the window may be gone already.
            damage.DamageSubtract(display=self.conn.display, onerror=xerror.CatchError(),
                                  opcode=self.conn.display.get_extension_major(damage.extname),
                                  damage=ev.damage, repair=X.NONE, parts=X.NONE)
            return
        if kind == X.PropertyNotify:
            s = self._current(ev.window.id)
            if s is not None and ev.atom in self._title_atoms:
                s.title = self.title(s.window)
            return
        if kind not in (X.CreateNotify, X.MapNotify, X.UnmapNotify, X.DestroyNotify, X.ReparentNotify):
            return
        win = ev.window
        # The root's children report through the root; a child a window manager framed
        # reports through itself (it was asked to when it left the root).
        mine = ev.event.id == self.root.id if kind != X.CreateNotify else True
        if not mine and not (win.id in self._reparented and ev.event.id == win.id):
            return
        if kind == X.CreateNotify:
            # Titles set while a window shows (Wine sets some late) come as PropertyNotify.
            win.change_attributes(event_mask=X.PropertyChangeMask, onerror=xerror.CatchError())
        elif kind == X.MapNotify:
            self._shown(win)
        elif kind == X.UnmapNotify:
            self._ended(win.id)
        elif kind == X.DestroyNotify:
            self._ended(win.id)
            self._reparented.pop(win.id, None)
        elif kind == X.ReparentNotify and ev.event.id == self.root.id:
            if ev.parent.id == self.root.id:
                self._reparented.pop(win.id, None)
                return
            # Framed by a window manager: the window keeps its title and is still what
            # the user sees as the window; follow it through its own events.
            self._ended(win.id)
            self._reparented[win.id] = None
            win.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask,
                                  onerror=xerror.CatchError())
            try:
                if win.get_attributes().map_state == X.IsViewable:
                    self._shown(win)
            except xerror.XError:
                pass

    def title(self, win):
        """The window's title (WM_NAME, else _NET_WM_NAME), or None."""
        for name in ("WM_NAME", "_NET_WM_NAME"):
            try:
                prop = win.get_full_property(self._atom(name), X.AnyPropertyType)
            except xerror.XError:
                return None
            if prop is not None and prop.format == 8 and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)
        return None

    def showings(self):
        """What shows now, as Showings in the order they were mapped."""
        self.take_events()
        return list(self._showings)

    def windows(self):
        """What shows now, as (window, title) pairs in the order they were mapped."""
        return [(s.window, s.title) for s in self.showings()]

    def titles(self):
        return [s.title for s in self.showings() if s.title]

    def find_window(self, title, after=None):
        """The window shown last with exactly this title, or None; with `after` (a
        window), only one whose showing began after that window's."""
        since = after.showing.serial if after is not None else 0
        found = [s for s in self.showings() if s.title == title and s.serial > since]
        return found[-1].window if found else None

    def wait_window(self, title, timeout=None, abort=None, after=None):
        """Waits for a window with this title to show (after `after`'s showing began,
        when given); gives the window."""
        return wait_until(lambda: self.find_window(title, after), timeout,
                          lambda: "a window titled %r (windows now: %r)" % (title, self.showings()),
                          abort=abort, events=self)

    def gone(self, win):
        """True once the showing in which `win` was handed out has ended."""
        self.take_events()
        return win.showing.ended

    def wait_gone(self, win, what=None, timeout=None, abort=None):
        """Waits for the end of the showing in which `win` was handed out."""
        wait_until(lambda: win.showing.ended, timeout,
                   lambda: "%s (windows now: %r)" % (what or "%r to go" % win.showing, self.showings()),
                   abort=abort, events=self)

    def wait_window_gone(self, title, timeout=None):
        """Waits until no window with this title shows."""
        wait_until(lambda: self.find_window(title) is None, timeout,
                   lambda: "the window titled %r to close (windows now: %r)" % (title, self.showings()),
                   events=self)

    def watch_drawing(self, win):
        """Counts from now on what the program draws into the window: its showing's
        `draws` goes up (at least) once a frame presented there."""
        s = win.showing
        if s.damage is None and not s.ended:
            s.damage = win.damage_create(damage.DamageReportNonEmpty)
            self.conn.sync()
        return s

    def drawn(self, win):
        """How many drawings of the window have been seen (watch_drawing() first)."""
        self.take_events()
        return win.showing.draws

    def wait_drawn(self, win, count=2, abort=None, timeout=None):
        """Waits until the program has drawn into the window `count` times more. Two
        drawings are one whole frame begun and presented after the call."""
        s = self.watch_drawing(win)
        target = self.drawn(win) + count
        wait_until(lambda: s.draws >= target or s.ended, timeout,
                   lambda: "%d more frames in %r (%d seen)" % (count, s, s.draws), abort=abort,
                   events=self)
        if s.ended and s.draws < target:
            raise DriverError("%r went before drawing %d more frames" % (s, count))

    def geometry(self, win):
        g = win.get_geometry()
        pos = self.root.translate_coords(win, 0, 0)
        return Geometry(pos.x, pos.y, g.width, g.height, g.border_width)

    def property_values(self, win, name):
        prop = win.get_full_property(self._atom(name), X.AnyPropertyType)
        return None if prop is None else list(prop.value)

    def decorations(self, win):
        """What the window asks of a window manager's frame: False for none
        (override-redirect, or Motif hints without decorations), True when its Motif
        hints ask for decorations, None when it says nothing (then a window manager
        would frame it)."""
        if win.get_attributes().override_redirect:
            return False
        hints = self.property_values(win, "_MOTIF_WM_HINTS")
        # flags, functions, decorations, input mode, status; bit 1 of flags: decorations valid.
        if not hints or len(hints) < 3 or not (hints[0] & 2):
            return None
        return hints[2] != 0

    def cursor_hidden_at(self, x, y):
        """Moves the pointer to root position (x, y) and tells whether the cursor
        shown there is fully transparent (a program hid it)."""
        self.move_pointer(x, y)  # synced: the server has placed the pointer
        image = self.conn.xfixes_get_cursor_image(self.root)
        return not any((p >> 24) & 0xFF for p in image.cursor_image)

    def close_window(self, win):
        """Asks the window to close as a window manager does for the user's close
        button: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
        protocols = self._atom("WM_PROTOCOLS")
        ev = xevent.ClientMessage(window=win, client_type=protocols,
                                  data=(32, [self._atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        win.send_event(ev, event_mask=X.NoEventMask)
        self.conn.sync()

    # -- input -------------------------------------------------------------

    def focus(self, win):
        """Raises the window, puts the pointer in it and gives it the keyboard focus,
        as clicking into it would under a window manager."""
        if self.gone(win):
            raise DriverError("%r is gone: nothing to focus" % win.showing)
        win.configure(stack_mode=X.Above)
        g = self.geometry(win)
        self.move_pointer(g.x + g.width // 2, g.y + min(g.height - 1, 4))
        if self.conn.get_input_focus().focus != win:
            win.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
        self.conn.sync()

    def keycode(self, key):
        """Keycode of an X keysym name ('Up', 'Escape', 'F1', 'n', 'Return')."""
        sym = XK.string_to_keysym(key)
        code = self.conn.keysym_to_keycode(sym) if sym else 0
        if not code:
            raise DriverError("no keycode for key %r" % key)
        return code

    def key_down(self, key):
        xtest.fake_input(self.conn, X.KeyPress, self.keycode(key))
        self.conn.sync()

    def key_up(self, key):
        xtest.fake_input(self.conn, X.KeyRelease, self.keycode(key))
        self.conn.sync()

    def nudge(self, key, ms, win=None):
        """Presses a key and lets it go `ms` milliseconds later by the X server's clock
        (XTEST's delay), however late this process gets to run: for keys that act on
        every frame they are held (a step, a turn), where a hold ended by us could
        last many frames on a loaded machine. Focuses `win` first when given."""
        if win is not None:
            self.focus(win)
        code = self.keycode(key)
        xtest.fake_input(self.conn, X.KeyPress, code)
        xtest.fake_input(self.conn, X.KeyRelease, code, time=max(1, int(ms)))
        self.conn.sync()

    def move_pointer(self, x, y):
        xtest.fake_input(self.conn, X.MotionNotify, x=x, y=y)
        self.conn.sync()

    def click(self, x, y, button=1):
        """Moves the pointer to root position (x, y) and clicks there. The server takes
        the three in order, so the press and release come where the pointer went."""
        self.move_pointer(x, y)
        xtest.fake_input(self.conn, X.ButtonPress, button)
        self.conn.sync()
        xtest.fake_input(self.conn, X.ButtonRelease, button)
        self.conn.sync()

    # -- pictures ----------------------------------------------------------

    def screenshot(self, win=None):
        """What the screen shows, whole or inside one window's rectangle."""
        if win is None:
            x, y, w, h = 0, 0, self.width, self.height
        else:
            g = self.geometry(win)
            x, y = max(0, g.x), max(0, g.y)
            w = min(self.width, g.x + g.width) - x
            h = min(self.height, g.y + g.height) - y
            if w <= 0 or h <= 0:
                raise DriverError("window %r is off screen" % g)
        reply = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        return Image(w, h, self._to_rgb(reply.data, w, h))

    def _to_rgb(self, data, w, h):
        screen = self.conn.screen()
        visual = next(v for d in screen.allowed_depths for v in d.visuals if v.visual_id == screen.root_visual)
        fmt = next(f for f in self.conn.display.info.pixmap_formats if f.depth == screen.root_depth)
        if fmt.bits_per_pixel != 32 or (visual.red_mask, visual.green_mask, visual.blue_mask) != (0xFF0000, 0xFF00, 0xFF):
            raise DriverError("screenshots need a 24-bit TrueColor screen stored 32 bits a pixel")
        data = bytes(data)[:w * h * 4]
        rgb = bytearray(w * h * 3)
        if self.conn.display.info.image_byte_order == X.LSBFirst:
            rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        else:
            rgb[0::3], rgb[1::3], rgb[2::3] = data[1::4], data[2::4], data[3::4]
        return rgb

    # -- message boxes ---------------------------------------------------------

    def box_buttons(self, win, min_run=40):
        """Finds the push buttons of a message box from its picture.

        Gives a list of (x, y, ink_width) in root coordinates, left to right: the
        centre of each button and the width of the text drawn on it. A button is a
        filled rectangle of a colour other than the box's background, so it shows as
        a long unbroken run in a row of pixels; text lines break into short runs.
        `min_run` must exceed the box's icon: a box drawn at twice the scale needs 80.
        """
        img = self.screenshot(win)
        g = self.geometry(win)
        bg = most_common(img.samples(1))
        spans = {}  # (x0, x1) -> [rows]
        for y in range(img.height):
            x = 0
            while x < img.width:
                if img.pixel(x, y) == bg:
                    x += 1
                    continue
                start = x
                while x < img.width and img.pixel(x, y) != bg:
                    x += 1
                if x - start >= min_run and x - start < img.width - 4:
                    spans.setdefault((start, x), []).append(y)
        buttons = []
        for (x0, x1), rows in spans.items():
            if len(rows) < 12:
                continue
            y0, y1 = min(rows), max(rows) + 1
            face = img.crop(x0 + 3, y0 + 3, x1 - x0 - 6, y1 - y0 - 6)
            fill = most_common(face.samples(1))
            ink = [x for x in range(face.width)
                   if any(sum(abs(a - b) for a, b in zip(face.pixel(x, y), fill)) > 120 for y in range(face.height))]
            ink_width = (max(ink) - min(ink) + 1) if ink else 0
            buttons.append((g.x + (x0 + x1) // 2, g.y + (y0 + y1) // 2, ink_width))
        buttons.sort()
        return buttons


# -- display modes -------------------------------------------------------------------

def crtc_modes(x):
    """(width, height) of every CRTC in use, as XRandR reports them now."""
    resources = x.root.xrandr_get_screen_resources()
    sizes = []
    for crtc in resources.crtcs:
        info = x.conn.xrandr_get_crtc_info(crtc, resources.config_timestamp)
        if info.mode:
            sizes.append((info.width, info.height))
    return sizes


def add_640x480_mode(x):
    """Gives a 1024x768 Xvfb screen a 640x480 mode, so that a switch can be seen."""
    env = dict(os.environ, DISPLAY=x.display_name)
    for argv in (["xrandr", "--newmode", "640x480_60", "23.75", "640", "664", "720", "800",
                  "480", "483", "487", "500", "-hsync", "+vsync"],
                 ["xrandr", "--addmode", "screen", "640x480_60"]):
        subprocess.run(argv, env=env, check=True, timeout=20, stdin=subprocess.DEVNULL,
                       capture_output=True)


# Xorg's dummy driver: a screen of outputs side by side, as a desktop's monitors are.
DUMMY_XORG_CONF = """Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 131072
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual %(virtual_width)d %(height)d
    Modes "%(width)dx%(height)d"
  EndSubSection
EndSection
"""


class DummyXorg(XServer):
    """Xorg with the dummy driver (xserver-xorg-video-dummy): `outputs` outputs of
    width x height each, left to right, the first the primary one. Needs root (a
    configuration file outside Xorg's own folders)."""

    def __init__(self, width=1024, height=768, outputs=2, timeout=None):
        super().__init__(width * outputs, height, timeout=timeout)
        self.output_size = (width, height)
        self.outputs = outputs
        self._folder = None

    def server_argv(self, display_fd):
        self._folder = tempfile.mkdtemp(prefix="xorg-dummy-")
        conf = os.path.join(self._folder, "xorg.conf")
        width, height = self.output_size
        with open(conf, "w") as f:
            f.write(DUMMY_XORG_CONF % {"virtual_width": self.width, "width": width, "height": height})
        return ["Xorg", "-displayfd", str(display_fd), "-config", conf, "-nolisten", "tcp",
                "-noreset", "-logfile", os.path.join(self._folder, "xorg.log")]

    def start(self):
        super().start()
        try:
            width, height = self.output_size
            mode = "%dx%d" % (width, height)
            env = dict(os.environ, DISPLAY=self.display_name)
            for i in range(1, self.outputs):
                for argv in (["xrandr", "--addmode", "DUMMY%d" % i, mode],
                             ["xrandr", "--output", "DUMMY%d" % i, "--mode", mode,
                              "--right-of", "DUMMY%d" % (i - 1)]):
                    subprocess.run(argv, env=env, check=True, timeout=20, stdin=subprocess.DEVNULL,
                                   capture_output=True)
            wait_until(lambda: self.conn.screen().root.get_geometry().width == self.width,
                       self.timeout, "the screen to span its %d outputs" % self.outputs)
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        super().stop()
        if self._folder is not None:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = None


def monitors(x):
    """The monitors XRandR reports, as (x, y, width, height), the primary one first."""
    found = x.root.xrandr_get_monitors().monitors
    return [(m.x, m.y, m.width_in_pixels, m.height_in_pixels)
            for m in sorted(found, key=lambda m: not m.primary)]


class Program:
    """A program started on an XServer.

    argv: the command; prefix: prepended to it (e.g. ["wine"]); cwd: its working
    directory; env: variables added to ours (DISPLAY is set to the server's).
    exit_code_file: where a launcher in the prefix writes the program's exit code,
    which is then the exit code given (see tests/wine/launch.cpp).
    Standard output and error go to files, read back with stdout() / stderr().
    """

    def __init__(self, server, argv, cwd=None, env=None, prefix=(), log_dir=None,
                 exit_code_file=None):
        self.server = server
        self.argv = list(prefix) + list(argv)
        self.exit_code_file = exit_code_file
        self.cwd = cwd
        self.env = dict(os.environ)
        self.env["DISPLAY"] = server.display_name
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(env or {})
        self.log_dir = log_dir
        self.proc = None
        self._out = self._err = None

    def start(self):
        self._out = tempfile.NamedTemporaryFile(prefix="stdout-", dir=self.log_dir, delete=False)
        self._err = tempfile.NamedTemporaryFile(prefix="stderr-", dir=self.log_dir, delete=False)
        if self.exit_code_file and os.path.exists(self.exit_code_file):
            os.remove(self.exit_code_file)  # an earlier run's
        self.proc = subprocess.Popen(self.argv, cwd=self.cwd, env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=self._out, stderr=self._err, start_new_session=True,
                                     preexec_fn=end_with_driver(signal.SIGKILL))
        return self

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait(self, timeout=None):
        """Waits for the program to end; gives its exit code."""
        timeout = TIMEOUT if timeout is None else timeout
        try:
            self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise DriverError("the program did not end within %.1f s" % timeout) from None
        return self.returncode

    @property
    def returncode(self):
        status = None if self.proc is None else self.proc.poll()
        if status is None or not self.exit_code_file:
            return status
        # No code written (the launcher itself was ended): the status tells how.
        try:
            with open(self.exit_code_file) as f:
                return int(f.read())
        except (OSError, ValueError):
            return status

    def stop(self):
        """Ends the program if it still runs (only it and its own process group)."""
        if self.proc is not None:
            _end_process(self.proc, 3)
        for f in (self._out, self._err):
            if f is not None:
                f.close()

    def _read(self, f):
        if f is None:
            return ""
        f.flush()
        with open(f.name, errors="replace") as r:
            return r.read()

    def stdout(self):
        return self._read(self._out)

    def stderr(self):
        return self._read(self._err)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False
