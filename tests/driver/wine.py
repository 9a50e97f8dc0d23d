"""A throw-away 32-bit Wine prefix for one test run, and the probe that reads windows.

One prefix serves every scenario of a run (its first boot takes about 15 s); the
wineserver is ended after each scenario, because Wine's desktop process stays tied
to the X server it first met, and each scenario brings its own.

Every command here has a timeout.
"""

import contextlib
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from .viewer import PROJECT_ROOT
from .xdriver import DriverError, XServer

# 32-bit Windows, no debug chatter, and no offer to install Mono or Gecko.
BASE_ENV = {
    "WINEARCH": "win32",
    "WINEDEBUG": "-all",
    "WINEDLLOVERRIDES": "mscoree,mshtml=",
}

PROBE_SOURCE = os.path.join(PROJECT_ROOT, "tests", "wine", "probe.cpp")
LAUNCH_SOURCE = os.path.join(PROJECT_ROOT, "tests", "wine", "launch.cpp")


# The Windows build: the test suites name their own (scripts/build-windows --into).
WINDOWS_BUILD = os.environ.get("HALLWAY_WINDOWS_BUILD") or os.path.join(PROJECT_ROOT, "build", "win32")


def default_zip():
    """The Windows zip scripts/build-windows made, or None."""
    found = sorted(glob.glob(os.path.join(WINDOWS_BUILD, "hallway-*-win32.zip")))
    return found[-1] if found else None


def default_compiler():
    """The cross compiler the Windows build was configured with (for the probe)."""
    cache = os.path.join(WINDOWS_BUILD, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache) as f:
            for line in f:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    return line.split("=", 1)[1].strip()
    return "i686-w64-mingw32-g++-posix"


class WinePrefix:
    """Make with create(); end with destroy(), which ends its processes and removes it."""

    def __init__(self, compiler, boot_timeout=180):
        self.compiler = compiler
        self.boot_timeout = boot_timeout
        self.root = None
        self.probe_exe = None
        self.launch_exe = None

    @property
    def path(self):
        return os.path.join(self.root, "prefix")

    @property
    def exit_code_file(self):
        """Where launch_prefix writes the exit code of the program it ran last."""
        return os.path.join(self.root, "exit-code")

    @property
    def launch_prefix(self):
        """The command prefix that runs a program in this prefix and writes its own exit
        code to exit_code_file (give both to driver.xdriver.Program): Wine's exit
        status is not the program's (tests/wine/launch.cpp)."""
        return ["wine", self.launch_exe, "Z:" + self.exit_code_file]

    @property
    def env(self):
        """What a program started in this prefix needs besides DISPLAY."""
        return dict(BASE_ENV, WINEPREFIX=self.path)

    def _environ(self, display=None):
        env = dict(os.environ)
        env.update(self.env)
        if display is not None:
            env["DISPLAY"] = display
        return env

    def create(self):
        self.root = tempfile.mkdtemp(prefix="hallway-wine-")
        try:
            self._build_helpers()
            # wineboot starts Wine's desktop process, which wants an X server.
            with XServer(640, 480) as x:
                self._run(["wineboot", "-i"], self.boot_timeout, display=x.display_name)
                self.end_processes()
        except BaseException:
            self.destroy()
            raise
        return self

    def _build_helpers(self):
        self.probe_exe = os.path.join(self.root, "probe.exe")
        self.launch_exe = os.path.join(self.root, "launch.exe")
        for source, exe in ((PROBE_SOURCE, self.probe_exe), (LAUNCH_SOURCE, self.launch_exe)):
            subprocess.run([self.compiler, "-O2", "-static", "-static-libgcc", "-static-libstdc++",
                            source, "-o", exe], check=True, timeout=120, stdin=subprocess.DEVNULL)

    def _run(self, argv, timeout, display=None):
        try:
            return subprocess.run(argv, env=self._environ(display), timeout=timeout, check=True,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, errors="replace")
        except subprocess.TimeoutExpired:
            raise DriverError("%s did not finish within %d s" % (" ".join(argv), timeout)) from None
        except subprocess.CalledProcessError as e:
            raise DriverError("%s failed with %d: %s" % (" ".join(argv), e.returncode, e.stderr)) from None

    def end_processes(self, timeout=30):
        """Ends every process of the prefix (wineserver -k) and waits for the server."""
        if self.root is None or not os.path.isdir(self.path):
            return
        env = self._environ()
        for argv in (["wineserver", "-k"], ["wineserver", "-w"]):
            try:
                subprocess.run(argv, env=env, timeout=timeout, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                raise DriverError("%s did not finish within %d s" % (" ".join(argv), timeout)) from None

    def destroy(self):
        if self.root is None:
            return
        try:
            self.end_processes()
        finally:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def run_launched(self, argv, display, cwd, timeout=120):
        """Runs a Windows program of this prefix to its end through the launcher, with an
        exit-code file of its own; gives its own exit code and its output."""
        handle, code_file = tempfile.mkstemp(prefix="exit-code-", dir=self.root)
        os.close(handle)
        try:
            done = subprocess.run(["wine", self.launch_exe, "Z:" + code_file] + list(argv),
                                  env=self._environ(display), cwd=cwd, timeout=timeout,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  errors="replace")
            with open(code_file) as f:
                text = f.read()
        except subprocess.TimeoutExpired:
            raise DriverError("%s did not finish within %d s" % (" ".join(argv), timeout)) from None
        finally:
            os.remove(code_file)
        output = done.stdout + done.stderr
        if not text.strip():
            raise DriverError("%s left no exit code (wine's status %d): %s"
                              % (" ".join(argv), done.returncode, output))
        return int(text), output

    def probe(self, display, timeout=30):
        """What Windows reports of the visible top-level windows, as a list of dicts
        (title, class, style, exstyle, window, client, foreground, texts), and the
        display's current mode as (width, height, bits per pixel)."""
        out = self._run(["wine", self.probe_exe], timeout, display=display).stdout
        windows, mode = [], None
        for line in out.splitlines():
            line = line.strip()
            if not line.startswith("{"):
                continue
            item = json.loads(line)
            if "display" in item:
                mode = tuple(item["display"])
            else:
                windows.append(item)
        return windows, mode

    def probe_window(self, display, title, timeout=30):
        """The probe's record of the one visible window with this title."""
        windows, _ = self.probe(display, timeout)
        found = [w for w in windows if w["title"] == title]
        if len(found) != 1:
            raise DriverError("expected one window titled %r, Windows reports %r"
                              % (title, [w["title"] for w in windows]))
        return found[0]


@contextlib.contextmanager
def unpacked_zip(zip_path, prefix):
    """The Windows zip unpacked into a folder of its own, as a user unpacks it; gives the
    path of its hallway.exe and removes the folder afterwards. Ends the run when there is
    no zip or it holds no single program."""
    if not zip_path or not os.path.exists(zip_path):
        sys.exit("no Windows zip: run scripts/build-windows first")
    with tempfile.TemporaryDirectory(prefix=prefix) as unpacked:
        with zipfile.ZipFile(zip_path) as z:
            z.extractall(unpacked)
        exes = glob.glob(os.path.join(unpacked, "*", "hallway.exe"))
        if len(exes) != 1:
            sys.exit("the zip holds no single */hallway.exe")
        yield exes[0]


# -- what Windows reports of the viewer (the probe), for the suites run with --wine --------

WS_POPUP = 0x80000000
WS_VISIBLE = 0x10000000
WS_CLIPSIBLINGS = 0x04000000
WS_CLIPCHILDREN = 0x02000000
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_EX_WINDOWEDGE = 0x00000100
WS_EX_APPWINDOW = 0x00040000

FULLSCREEN_STYLE = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
WINDOWED_STYLE = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN


def _size(rect):
    return rect[2] - rect[0], rect[3] - rect[1]


def box_texts(case, run, caption):
    """The texts inside the box with this caption, once it shows one: a system box."""
    run.wait_box(caption)
    box = run.wine.probe_window(run.x.display_name, caption)
    case.assertEqual(box["class"], "#32770", "a system message box")
    return box["texts"]


def assert_windowed(case, run, win, title, client_size):
    """Windows' view of a windowed viewer: its class, styles, the frame at the screen's
    corner, the client area X shows; the full client_size when the screen has room."""
    info = run.wine.probe_window(run.x.display_name, title)
    case.assertEqual(info["class"], "OpenGL")
    case.assertEqual(info["style"], WINDOWED_STYLE, "windowed style %#x" % info["style"])
    case.assertEqual(info["exstyle"] & (WS_EX_APPWINDOW | WS_EX_WINDOWEDGE),
                     WS_EX_APPWINDOW | WS_EX_WINDOWEDGE)
    case.assertEqual(info["window"][:2], [0, 0], "the frame starts at the screen's corner")
    g = run.geometry(win)
    screen_w, screen_h = run.screen
    if client_size[0] < screen_w and client_size[1] < screen_h:
        case.assertEqual(_size(info["client"]), client_size, "client area")
        case.assertEqual((g.width, g.height), client_size, "client area as X shows it")
    case.assertEqual((g.x, g.y), tuple(info["client"][:2]), "X shows the client area")


def assert_fullscreen(case, run, title, client_size):
    """Windows' view of a fullscreen viewer: a borderless popup over the switched display."""
    windows, mode = run.wine.probe(run.x.display_name)
    info = [w for w in windows if w["title"] == title]
    case.assertEqual(len(info), 1, [w["title"] for w in windows])
    info = info[0]
    case.assertEqual(info["class"], "OpenGL")
    case.assertEqual(info["style"], FULLSCREEN_STYLE, "borderless popup, style %#x" % info["style"])
    case.assertTrue(info["exstyle"] & WS_EX_APPWINDOW)
    full = [0, 0, client_size[0], client_size[1]]
    case.assertEqual(info["window"], full, "covers the switched display")
    case.assertEqual(info["client"], full)
    # Wine reports success for the 16-bit mode but goes on reporting the X server's
    # depth, so only the resolution can be checked.
    case.assertEqual(mode[:2], tuple(client_size), "the display runs the viewer's resolution")


def display_mode(run):
    """The display's mode as Windows reports it: (width, height, bits per pixel)."""
    return run.wine.probe(run.x.display_name)[1]

