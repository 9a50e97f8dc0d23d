"""A Wayland desktop for a test: weston on a private Xvfb, and a program on it.

    from driver.wayland import Weston, WaylandRun
    with Weston(1024, 768) as weston:                  # weston, XWayland on demand
        env = weston.env(native=True)                  # SDL_VIDEODRIVER=wayland
        ...                                            # or native=False: through XWayland
    with WaylandRun(binary, native=True) as run:       # a HallwayRun on weston
        run.answer(START_CAPTION, "yes")
        win = run.wait_viewer(FIRST_TITLE)
        assert run.escape(win) == 0

weston runs with its X11 backend inside the test's own Xvfb, so its output is one
window of that server ("Weston Compositor - screen0"): pictures of that window are
pictures of the output, and XTEST keys sent with it focused reach weston's seat, which
gives them to the surface the shell focused. The kiosk shell fullscreens every
top-level surface and gives the keyboard to the newest one, so a test needs no clicks
to focus. weston's log names the XWayland display, started for the first X client.

Windows are the compositor's own list, for native and XWayland clients alike: weston's
scene graph (its debug protocol, `weston-debug scene-graph`), with each top-level
surface's title and place on the output. `WaylandScreen` gives them in the shape
driver.xdriver's XServer gives X windows (showings, titles, pictures, keys, frames
drawn), so HallwayRun's waits and presses work unchanged; `WaylandRun` is HallwayRun
on it. Frames drawn are the output window's repaints: weston repaints when a client
commits, and in the kiosk shell the newest surface is all the output shows.

Facts measured with weston 10.0.1 from Debian 12:
- A surface is shown, and gets keys, only once its client has committed a buffer.
- `--debug` is needed for `weston-debug`; the scene graph is a one-shot snapshot, read
  in about 10 ms.
- The viewer draws its own message boxes: natively Wayland surfaces, through XWayland
  X windows, which the scene graph lists like any other. (SDL 2.26's own box on Wayland
  needs zenity; without it SDL falls back to its X11 box when DISPLAY names a server.)
- weston 10 offers no idle-inhibit protocol (zwp_idle_inhibit_manager_v1), so no client
  can hold its idle off. With `--idle-time=N` the desktop shell fades the output to
  black and locks N seconds after the last input; the kiosk shell never fades.
- The desktop shell ignores XWayland's mode emulation: a client that switched to
  640x480 gets its fullscreen window at the output's size, with
  _XWAYLAND_RANDR_EMU_MONITOR_RECTS 0, 0, 640, 480; SDL 2.26 reports the output's size
  for it once it is shown. The kiosk shell scales such a window to the output.
- SDL 2.26 on Wayland: on focus loss a key-up for every held key, then the focus lost;
  no key-down for keys held when a window gains the focus; SDL's own repeat of a held
  key every 20 ms or so after 400 ms (weston's repeat information).

Needs weston and xwayland (Debian packages), and Xvfb.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.protocol import display as pdisplay
from Xlib.protocol import event as xevent

from .viewer import HallwayRun
from .xdriver import TIMEOUT, DriverError, Geometry, Program, Screen, XServer, _end_process, wait_until

OUTPUT_TITLE = "Weston Compositor - screen0"

_VIEW = re.compile(r"^\s*View \d+ \(role ([^,]*), PID (\d+), surface ID (\d+), (.*), 0x[0-9a-f]+\):$")
_POSITION = re.compile(r"^\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
_TITLE = re.compile(r"window '(.*)'")


class Weston:
    """weston 10 on its own Xvfb of width x height, with `shell` (kiosk-shell.so
    unless given) and XWayland. `outer` is the Xvfb (an XServer), `output` its window
    that shows the compositor's output, `socket` the Wayland display's name."""

    def __init__(self, width=1024, height=768, shell="kiosk-shell.so", xwayland=True,
                 timeout=None, extra_args=(), setup=None):
        self.width, self.height = width, height
        self.setup = setup  # setup(outer) prepares the outer server before weston starts
        self.shell = shell
        self.xwayland = xwayland
        self.timeout = TIMEOUT if timeout is None else timeout
        self.extra_args = list(extra_args)
        self.outer = None
        self.output = None
        self.proc = None
        self.runtime_dir = None
        self.socket = None
        self._log = None

    def start(self):
        self.outer = XServer(self.width, self.height, timeout=self.timeout).start()
        try:
            if self.setup:
                self.setup(self.outer)  # weston's keyboard takes the outer server's keymap
            self._start_weston()
        except BaseException:
            self.stop()
            raise
        return self

    def _start_weston(self):
        self.runtime_dir = tempfile.mkdtemp(prefix="weston-")
        os.chmod(self.runtime_dir, 0o700)
        self.socket = "wayland-hallway"
        self._log = os.path.join(self.runtime_dir, "weston.log")
        argv = ["weston", "--backend=x11-backend.so", "--use-pixman",
                "--width=%d" % self.width, "--height=%d" % self.height,
                "--socket=" + self.socket, "--no-config", "--shell=" + self.shell,
                "--debug", "--log=" + self._log] + (["--xwayland"] if self.xwayland else [])
        env = dict(os.environ, DISPLAY=self.outer.display_name, XDG_RUNTIME_DIR=self.runtime_dir)
        for name in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET"):
            env.pop(name, None)
        self.proc = subprocess.Popen(argv + self.extra_args, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        ended = lambda: self.proc.poll() is not None and "weston ended: " + self.log_text()[-2000:]
        self.output = self.outer.wait_window(OUTPUT_TITLE, self.timeout, abort=ended)
        wait_until(lambda: os.path.exists(os.path.join(self.runtime_dir, self.socket)),
                   self.timeout, "weston's socket", abort=ended)
        if self.xwayland:
            wait_until(self.xwayland_display, self.timeout, "weston to name its XWayland display",
                       abort=ended)
        # Keys reach weston's seat through its window: the outer server has no window
        # manager, so the window gets the keyboard focus once and keeps it.
        self.outer.focus(self.output)
        self.outer.watch_drawing(self.output)

    def stop(self):
        if self.proc is not None:
            _end_group(self.proc)
            self.proc = None
        if self.outer is not None:
            self.outer.stop()
        if self.runtime_dir is not None:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False

    def log_text(self):
        try:
            with open(self._log, errors="replace") as f:
                return f.read()
        except (OSError, TypeError):
            return ""

    def xwayland_display(self):
        """The XWayland display (":N") weston listens on, or None before it says."""
        found = re.findall(r"xserver listening on display (:\d+)", self.log_text())
        return found[-1] if found else None

    def env(self, native=True):
        """The environment for a program on this desktop: natively on Wayland, or an
        X11 client of XWayland. Both see the Wayland display and, with XWayland, the X
        display, as in a desktop session."""
        env = {"XDG_RUNTIME_DIR": self.runtime_dir, "WAYLAND_DISPLAY": self.socket,
               "SDL_VIDEODRIVER": "wayland" if native else "x11"}
        # Without XWayland no X server is named: not the outer one, which only weston uses.
        env["DISPLAY"] = self.xwayland_display() if self.xwayland else ""
        return env

    def other_window(self, title="another window"):
        """A window of another client, through XWayland, once it has the keyboard:
        the kiosk shell shows it over the rest and gives it the keys. Gives an
        OtherWindow; closing it takes the window away (the focus goes back)."""
        conn = _connect_apart(self.xwayland_display())
        screen = conn.screen()
        win = screen.root.create_window(0, 0, 320, 240, 0, screen.root_depth,
                                        background_pixel=screen.white_pixel,
                                        event_mask=X.FocusChangeMask | X.KeyReleaseMask)
        win.set_wm_name(title)
        win.map()
        conn.sync()

        def focused():
            while conn.pending_events():
                if conn.next_event().type == X.FocusIn:
                    return True
            return conn.get_input_focus().focus == win
        try:
            wait_until(focused, self.timeout, "the other window to have the keyboard")
        except BaseException:
            conn.close()
            raise
        return OtherWindow(conn, self.timeout)

    # -- what the compositor shows ----------------------------------------------

    def scene(self):
        """The top-level surfaces on the output, topmost first, as dicts with `pid`,
        `surface`, `title`, `role` and `rect` (x0, y0, x1, y1 on the output)."""
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir, WAYLAND_DISPLAY=self.socket)
        try:
            text = subprocess.run(["weston-debug", "scene-graph"], env=env, capture_output=True,
                                  text=True, timeout=10, stdin=subprocess.DEVNULL).stdout
        except subprocess.TimeoutExpired:
            return []
        views, view = [], None
        for line in text.splitlines():
            m = _VIEW.match(line)
            if m:
                role, pid, surface, label = m.groups()
                title = _TITLE.search(label)
                view = None
                if "cursor" in role or "background" in role or "top-level" not in label:
                    continue
                view = {"role": role, "pid": int(pid), "surface": int(surface),
                        "title": title.group(1) if title else None, "rect": None}
                views.append(view)
                continue
            m = _POSITION.match(line)
            if m and view is not None and view["rect"] is None:
                view["rect"] = tuple(int(v) for v in m.groups())
        return views

    def screenshot(self, rect=None):
        """A picture of the output, whole or of rect (x0, y0, x1, y1) clipped to it."""
        img = self.outer.screenshot(self.output)
        if rect is None:
            return img
        x0, y0, x1, y1 = rect
        return img.crop(x0, y0, x1 - x0, y1 - y0)


class OtherWindow:
    """Another client's window on XWayland (Weston.other_window), on a connection of its
    own: closing it takes the window away."""

    def __init__(self, conn, timeout):
        self.conn = conn
        self.timeout = timeout

    def wait_key_release(self, what):
        """Waits for a key released while this window has the keyboard to reach it.

        NOTE: a key sent to the outer server reaches XWayland through weston, later than
        this connection's own requests: closed at once, the window would be gone when the
        release comes, and XWayland would give it to the window under the pointer (the
        focus reverts to the pointer's root), the viewer's (seen 2 runs in 68 with
        XWayland held on a busy core)."""
        def released():
            while self.conn.pending_events():
                if self.conn.next_event().type == X.KeyRelease:
                    return True
            self.conn.flush()
            return False
        wait_until(released, self.timeout, what)

    def close(self):
        self.conn.close()


def _connect_apart(name):
    """An Xlib connection to XWayland that leaves every other connection as it was.

    NOTE: python3-xlib 0.33 keeps one table of extension events and errors, and of
    extension opcodes, for all its connections, filled by each connection with its
    server's numbers; XWayland numbers its extensions apart from Xvfb, so connecting to
    both in one process breaks the later connections ("'type' object does not support
    item assignment"). This connection fills tables of its own."""
    cls = pdisplay.Display
    shared = (cls.extension_major_opcodes, cls.error_classes, cls.event_classes)
    cls.extension_major_opcodes = {}
    cls.error_classes = xerror.xerror_class.copy()
    cls.event_classes = xevent.event_class.copy()
    try:
        conn = xdisplay.Display(name)
        conn.display.extension_major_opcodes = cls.extension_major_opcodes
        conn.display.error_classes = cls.error_classes
        conn.display.event_classes = cls.event_classes
        return conn
    finally:
        cls.extension_major_opcodes, cls.error_classes, cls.event_classes = shared


def _end_group(proc, grace=5):
    """Ends a process we started in a group of its own and everything left in the
    group: weston's XWayland outlives weston for a moment, and while it lives it holds
    its display's socket, which the next Xvfb could be given."""
    _end_process(proc, grace)
    deadline = time.monotonic() + grace
    while True:
        try:
            os.killpg(proc.pid, 0 if time.monotonic() < deadline else signal.SIGKILL)
        except ProcessLookupError:
            return
        except PermissionError:
            return
        time.sleep(0.05)


class Surface:
    """A top-level surface as the compositor shows it; `showing` follows it as an X
    window's Showing does (ended once it left the scene)."""

    def __init__(self, key, title, serial):
        self.key = key
        self.id = key[1]
        self.showing = self
        self.title = title
        self.serial = serial
        self.ended = False
        self.rect = None
        self.draws = 0

    def __repr__(self):
        return "%r (surface %d of pid %d%s)" % (self.title, self.key[1], self.key[0],
                                                ", ended" if self.ended else "")


class WaylandScreen(Screen):
    """The compositor's surfaces and the outer server's keyboard, as a driver.xdriver
    Screen. Keys go to the surface the shell focused, whichever `win` is named."""

    def __init__(self, weston):
        self.weston = weston
        self.outer = weston.outer
        self.conn = self.outer.conn
        self.display_name = weston.outer.display_name
        self.width, self.height = weston.width, weston.height
        self._showings = []
        self._serial = 0
        self._looked = 0.0

    # -- windows -------------------------------------------------------------

    def take_events(self, block=0):
        self.outer.take_events(block)
        # What the output shows is drawn by whoever shows: every repaint counts.
        for s in self._showings:
            s.draws = self.weston.output.showing.draws
        # The scene graph is read from a process: at most every 50 ms.
        if time.monotonic() - self._looked < 0.05:
            return
        self._looked = time.monotonic()
        seen = {}
        for view in reversed(self.weston.scene()):  # bottom first: the order they came
            seen[(view["pid"], view["surface"])] = view
        for s in list(self._showings):
            if s.key not in seen:
                s.ended = True
                self._showings.remove(s)
        for key, view in seen.items():
            s = next((s for s in self._showings if s.key == key), None)
            if s is None:
                self._serial += 1
                s = Surface(key, view["title"], self._serial)
                self._showings.append(s)
            s.title, s.rect = view["title"], view["rect"]
            s.draws = self.weston.output.showing.draws

    def showings(self):
        self.take_events()
        return list(self._showings)

    def windows(self):
        return [(s, s.title) for s in self.showings()]

    def titles(self):
        return [s.title for s in self.showings() if s.title]

    def find_window(self, title, after=None):
        since = after.showing.serial if after is not None else 0
        found = [s for s in self.showings() if s.title == title and s.serial > since]
        return found[-1] if found else None

    def wait_window(self, title, timeout=None, abort=None, after=None):
        return wait_until(lambda: self.find_window(title, after), timeout,
                          lambda: "a surface titled %r (surfaces now: %r)" % (title, self._showings),
                          abort=abort, events=self)

    def gone(self, win):
        self.take_events()
        return win.ended

    def wait_gone(self, win, what=None, timeout=None, abort=None):
        wait_until(lambda: self.gone(win), timeout,
                   lambda: "%s (surfaces now: %r)" % (what or "%r to go" % win, self._showings),
                   abort=abort, events=self)

    def geometry(self, win):
        self.take_events()
        if win.rect is None:
            raise DriverError("%r has no place on the output" % win)
        x0, y0, x1, y1 = win.rect
        return Geometry(x0, y0, x1 - x0, y1 - y0, 0)

    # -- frames ----------------------------------------------------------------

    def watch_drawing(self, win):
        return win

    def drawn(self, win):
        self.take_events()
        return win.draws

    def wait_drawn(self, win, count=2, abort=None, timeout=None):
        target = self.drawn(win) + count
        wait_until(lambda: self.drawn(win) >= target or win.ended, timeout,
                   lambda: "%d more repaints with %r (%d seen)" % (count, win, win.draws),
                   abort=abort, events=self)
        if win.ended and win.draws < target:
            raise DriverError("%r went before %d more repaints" % (win, count))

    # -- pictures ----------------------------------------------------------------

    def screenshot(self, win=None):
        if win is None:
            return self.weston.screenshot()
        g = self.geometry(win)
        return self.weston.screenshot((g.x, g.y, g.x + g.width, g.y + g.height))

    def box_buttons(self, win):
        raise DriverError("no buttons are found on Wayland: answer boxes with keys")

    # -- input -------------------------------------------------------------------

    def focus(self, win=None):
        if win is not None and self.gone(win):
            raise DriverError("%r is gone: nothing to focus" % win)
        self.outer.focus(self.weston.output)

    def keycode(self, key):
        return self.outer.keycode(key)

    def key_down(self, key):
        self.outer.key_down(key)

    def key_up(self, key):
        self.outer.key_up(key)

    def tap(self, key, win=None):
        # Keys reach weston only through its output's window, focused whatever `win` is.
        self.focus(win)
        self.key_down(key)
        self.key_up(key)

    def nudge(self, key, ms, win=None):
        self.focus(win)
        self.outer.nudge(key, ms)

    def move_pointer(self, x, y):
        self.outer.move_pointer(x, y)

    def click(self, x, y, button=1):
        self.outer.click(x, y, button)


class WaylandRun(HallwayRun):
    """HallwayRun on weston: the program natively on Wayland (`native`) or through
    XWayland. `self.weston` is the desktop, `self.x` its WaylandScreen. A message box
    is answered with keys only: Return for "yes" and "ok", `no_key` for "no"."""

    def __init__(self, binary, native=True, screen=(1024, 768), shell="kiosk-shell.so",
                 env=None, weston_args=(), xwayland=True, setup=None, **kwargs):
        super().__init__(binary, screen=screen, **kwargs)
        self.native = native
        self.setup = setup  # as Weston's
        self.xwayland = xwayland
        self.shell = shell
        self.weston_args = list(weston_args)
        self.extra_env = dict(env or {})
        self.weston = None

    def __enter__(self):
        if self.artifacts:
            os.makedirs(self.artifacts, exist_ok=True)
        self.weston = Weston(self.screen[0], self.screen[1], shell=self.shell,
                             xwayland=self.xwayland, timeout=self.timeout,
                             extra_args=self.weston_args, setup=self.setup).start()
        try:
            self.x = WaylandScreen(self.weston)
            env = self.weston.env(self.native)
            env.update(self.env or {})
            env.update(self.extra_env)
            self.program = Program(self.weston.outer, [self.binary], cwd=self.cwd, env=env,
                                   prefix=self.prefix).start()
        except BaseException:
            self.weston.stop()
            raise
        return self

    def _stop_screen(self):
        self.weston.stop()

    def _drawn(self, box):
        """The output's picture once the box shows on it: more than one colour, the
        same twice running. (A box's place in the scene graph need not be where its
        picture is: weston places an XWayland box's frame apart from its contents.)"""
        prev = [None]

        def look():
            img = self.x.screenshot()
            done = prev[0] is not None and img.rgb == prev[0].rgb and img.distinct_colours() > 2
            prev[0] = img
            return done and img
        return self._wait(look, "the box %r to be drawn" % box)

    def answer(self, caption, answer, timeout=None):
        box = self.wait_box(caption, timeout)
        picture = self._drawn(box)
        key = "Return" if answer in ("yes", "ok") else self.no_key
        if key is None:
            raise DriverError("a box on Wayland is answered with keys: give no_key")
        self.x.tap(key, box)
        self.x.wait_gone(box, "the box %r to close after answering %s" % (caption, answer),
                         timeout or self.timeout)
        return picture
