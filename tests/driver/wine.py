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


def main_under_wine(context, rest, unpacked_name):
    """Runs the calling suite (unittest's __main__) on the Windows zip's program under
    Wine, the way its Linux runs go through driver.viewer.Config: reads --zip, --compiler
    and --artifacts from `rest`, unpacks the zip, makes a throw-away prefix, and sets
    context.wine, context.compiler and context.timeout (45 s: Wine's first start of a
    program takes seconds). Exits with the suite's result."""
    import argparse
    import unittest
    from . import viewer as hd
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--zip", default=default_zip())
    parser.add_argument("--compiler", default=default_compiler())
    parser.add_argument("--artifacts", default=os.path.join(WINDOWS_BUILD, "wine-artifacts"))
    args, rest = parser.parse_known_args(rest)
    with unpacked_zip(args.zip, unpacked_name) as exe:
        context.wine = WinePrefix(args.compiler).create()
        context.compiler = args.compiler
        context.timeout = 45
        try:
            hd.Config.binary = exe
            hd.Config.cwd = os.path.dirname(exe)
            hd.Config.prefix = context.wine.launch_prefix
            hd.Config.exit_code_file = context.wine.exit_code_file
            hd.Config.env = context.wine.env
            hd.Config.no_key = "n"
            hd.Config.artifacts = os.path.abspath(args.artifacts)
            program = unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest, exit=False)
        finally:
            context.wine.destroy()
    sys.exit(0 if program.result.wasSuccessful() and program.result.testsRun else 1)
