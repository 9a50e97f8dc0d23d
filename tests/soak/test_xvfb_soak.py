"""The real viewer through 50 F1 toggles and 5,000 frames on a private X server, then
Escape: exit code 0, and nothing it holds grows between an early and a late sample.

    /usr/bin/python3 tests/soak/test_xvfb_soak.py --binary build/linux/hallway
        [--workdir DIR-WITH-pic] [--artifacts DIR]

The Windows build under Wine takes the same run with fewer toggles: test_wine_soak.py.

What is compared (tests/soak/soak_support.py says how each is measured):
- the X server's count of the viewer's windows and GLX contexts, and of every other kind
  of X resource it holds; only colormaps may grow, by at most one per re-creation:
  NOTE: SDL 2.26 makes a colormap for every X window it creates and never frees it.
- the process's threads (llvmpipe runs rasteriser threads per context) and open file
  descriptors, which a context left open would raise; of those on the bitmaps at most
  the two of one load may be open, where one left open per load would be thousands;
- resident memory, within RSS_TOLERANCE_KB. The early sample is taken after six
  toggles, by day, in the same display mode as the late one, so the window, the
  context and the JIT-compiled day and night shaders all exist in both. One leaked
  context (its colour and depth buffers alone are over 2 MB at 640x480) or one leaked
  image a frame (48 KiB for a 128x128 picture) would exceed it many times over; what is
  left below it is the allocator's and the X library's caches settling.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import hallway_driver as hd  # noqa: E402
from hallway_driver import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE  # noqa: E402
from soak_support import Holdings, OpenCounter, wait_frames  # noqa: E402
from xdriver import wait_until  # noqa: E402

SCREEN = (640, 480)  # offers the viewer's mode: every fullscreen request succeeds
RSS_TOLERANCE_KB = 8 * 1024
EARLY_TOGGLES = 6


def viewer_pid(run):
    """The viewer's own process: the one started, or under Wine the one that runs the
    exe, which the launcher started in the same session."""
    launcher = run.program.proc.pid
    if not hd.Config.prefix:
        return launcher
    exe = os.path.basename(hd.Config.binary).encode()

    def running_exe():
        for entry in os.listdir("/proc"):
            try:
                with open("/proc/%s/stat" % entry) as f:
                    session = int(f.read().rsplit(")", 1)[1].split()[3])
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    argv = f.read().split(b"\0")
            except (OSError, ValueError, IndexError):
                continue
            if session == launcher and any(a.endswith(exe) for a in argv):
                return int(entry)
        return None
    return wait_until(running_exe, 30, "the process running " + exe.decode())


def toggle(run, counter, win, timeout):
    """F1, then the new window's first frames; gives the new window."""
    run.toggle(win)

    def recreated():
        new = run.x.find_window(TOGGLED_TITLE)
        return new is not None and new.id != win.id and new
    new = wait_until(recreated, timeout, "the window re-created by F1", abort=run.ended)
    wait_frames(counter, counter.frames() + 3, timeout, abort=run.ended)
    return new


def switch_lamp(run, counter, win, key, lamp):
    """N or D, until the frames load the lamp of that time of day."""
    before = counter.opens(lamp)
    run.tap_until(key, win, lambda: counter.opens(lamp) > before, "frames with " + lamp)


def soak(case, name, toggles, frames, timeout=60):
    """The run itself; gives the early and the late sample."""
    work = tempfile.mkdtemp(prefix="hallway-soak-")
    try:
        pic = os.path.join(work, "pic")
        shutil.copytree(os.path.join(hd.Config.cwd, "pic"), pic)
        with OpenCounter(pic) as counter, \
                hd.HallwayRun(hd.Config.binary, screen=SCREEN, cwd=work, prefix=hd.Config.prefix,
                              env=hd.Config.env, artifacts=hd.Config.artifacts, name=name,
                              no_key=hd.Config.no_key, timeout=timeout) as run:
            run.answer(START_CAPTION, "yes")
            win = run.wait_viewer(FIRST_TITLE)
            pid = viewer_pid(run)
            per_toggle = frames // toggles
            early = None
            # Each toggle is followed by its share of the frames, so that no key comes
            # while a new window is still taking the focus.
            for done in range(1, toggles + 1):
                win = toggle(run, counter, win, timeout)
                wait_frames(counter, per_toggle * done, timeout, abort=run.ended)
                if done == 2:  # night's lamps and lights, before the early sample
                    switch_lamp(run, counter, win, "n", "ceilinglampnight.bmp")
                if done == 4:
                    switch_lamp(run, counter, win, "d", "ceilinglampday.bmp")
                if done == min(EARLY_TOGGLES, toggles):
                    early = Holdings.of(pid, run.x.conn, pic)
            late = Holdings.of(pid, run.x.conn, pic)
            drawn = counter.frames()
            case.assertEqual(run.escape(win), 0, "exit code after Escape")
            print("%s: %d frames, %d toggles\n  early: %r\n  late:  %r"
                  % (name, drawn, toggles, early, late), file=sys.stderr)
            return early, late, toggles - min(EARLY_TOGGLES, toggles)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def assert_nothing_grew(case, early, late, recreations):
    case.assertIsNotNone(early.x, "the viewer's X client was not found")
    case.assertEqual(late.x.get("WINDOW"), early.x.get("WINDOW"), "X windows")
    case.assertEqual(late.x.get("GLXContext"), 1, "GLX contexts")
    for kind in set(early.x) | set(late.x):
        grown = late.x.get(kind, 0) - early.x.get(kind, 0)
        allowed = recreations if kind == "COLORMAP" else 0
        case.assertLessEqual(grown, allowed, "X resources of kind %s" % kind)
    case.assertEqual(late.threads, early.threads, "threads")
    case.assertEqual(late.fds, early.fds, "open file descriptors")
    case.assertLessEqual(late.bitmap_fds, 2, "descriptors on the bitmaps")
    case.assertLess(late.rss_kb - early.rss_kb, RSS_TOLERANCE_KB, "resident memory (kB)")


class Soak(unittest.TestCase):

    def test_fifty_toggles_and_five_thousand_frames_leave_nothing_behind(self):
        early, late, recreations = soak(self, "soak", 50, 5000)
        assert_nothing_grew(self, early, late, recreations)


if __name__ == "__main__":
    hd.main()
