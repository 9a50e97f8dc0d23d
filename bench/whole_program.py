"""The real program on a private Xvfb: frames presented per second, on Linux and under
Wine, and its resident size across F1 toggles. The rate is taken again with pic/try.bmp
a 1 GiB file of zeros, which the loader refuses on every frame from its first bytes:
it stays within a few percent of the normal rate.

    /usr/bin/python3 bench/whole_program.py --binary build/bench/hallway
        [--exe build/win32/hallway.exe] [--seconds 10] [--toggles 100]

Frames are counted from outside, as X sees them: a second client asks the X server's
DAMAGE extension for a report of every drawing into the viewer's window and its
subwindows, and each buffer swap of the viewer is one drawing of its whole client area
(the SDL window itself; under Wine the subwindow that holds the GL client area). The
rate is the number of such whole-area reports over the span of their server
timestamps. The same count works for the SDL build and for the Windows build under
Wine, and the program keeps no options for it. On Linux the count agrees with a
uprobe count of glXSwapBuffers calls (perf stat -e probe_libGLX:glXSwapBuffers).

Resident size is read from /proc/PID/status of the viewer's process; for Wine, of the
process running hallway.exe.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.dont_write_bytecode = True

from driver import viewer as hd  # noqa: E402
from driver.viewer import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE  # noqa: E402
from driver.wine import WinePrefix  # noqa: E402
from driver.xdriver import wait_until  # noqa: E402
from Xlib import display as xdisplay  # noqa: E402
from Xlib.ext import damage  # noqa: E402

def subtree(win):
    found = [win]
    for child in win.query_tree().children:
        found += subtree(child)
    return found


def presents_per_second(display_name, window_id, seconds):
    """Buffer swaps per second, seen as drawings into the viewer's window or one of its
    subwindows: each swap puts the GL surface into its window as one rectangle, the
    same one every frame (the whole SDL window; under Wine the client area inside the
    frame it draws). The drawable and rectangle reported most often, among rectangles
    of at least half the drawable's area, are taken as the swaps."""
    d = xdisplay.Display(display_name)
    try:
        d.damage_query_version()
        top = d.create_resource_object("window", window_id)
        sizes = {}
        for w in subtree(top):
            g = w.get_geometry()
            sizes[w.id] = g.width * g.height
            w.damage_create(damage.DamageReportRawRectangles)
        d.sync()
        stamps = {}
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if not d.pending_events():
                time.sleep(0.0005)
                continue
            e = d.next_event()
            if e.type != d.extension_event.DamageNotify or e.drawable.id not in sizes:
                continue
            a = e.area
            if 2 * a.width * a.height >= sizes[e.drawable.id]:
                stamps.setdefault((e.drawable.id, a.x, a.y, a.width, a.height), []).append(e.timestamp)
        if not stamps:
            return 0.0, 0
        best = max(stamps.values(), key=len)
        if len(best) < 2 or best[-1] == best[0]:
            return 0.0, len(best)
        return (len(best) - 1) * 1000.0 / (best[-1] - best[0]), len(best)
    finally:
        d.close()


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def exe_pid(name):
    """The pid of the process whose command line runs `name` (Wine's process of the exe)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].decode(errors="replace").lower().endswith(name):
            return int(entry)
    return None


def app_with_zeros():
    """A folder whose pic/ holds the pictures with try.bmp replaced by a 1 GiB file of
    zeros, which the loader refuses from its first bytes, on every frame."""
    app = tempfile.mkdtemp(prefix="hallway-bench-zeros-")
    shutil.copytree(os.path.join(ROOT, "pic"), os.path.join(app, "pic"))
    with open(os.path.join(app, "pic", "try.bmp"), "wb") as f:
        f.truncate(1 << 30)
    return app


def measure(run, seconds, toggles, pid_of, refused=False):
    """Frame rate of the windowed viewer, then its resident size across F1 toggles.
    refused: the floor's picture is refused; its one box is answered first."""
    run.answer(START_CAPTION, "no", timeout=60)
    if refused:
        run.answer("Error", "ok", timeout=60)
    win = run.wait_viewer(FIRST_TITLE, timeout=60)
    time.sleep(1.0)  # past the first frames and the shaders they compile
    fps, frames = presents_per_second(run.x.display_name, win.id, seconds)
    result = {"fps": fps, "frames": frames}
    if toggles:
        pid = pid_of()
        rss = {0: resident_kib(pid)}
        for i in range(toggles):
            run.toggle(win)
            # On a 640x480 screen the fullscreen mode exists, so every F1 re-creates the
            # window, windowed and fullscreen in turns, under the second title.
            old = win
            wait_until(lambda: (run.x.find_window(TOGGLED_TITLE) or old).id != old.id,
                          60, "the window after F1 number %d" % (i + 1))
            # The next F1 goes to the new window once it shows the hallway.
            win = run.wait_viewer(TOGGLED_TITLE, timeout=60)
            if i + 1 in (10, toggles // 2, toggles):
                rss[i + 1] = resident_kib(pid)
        result["rss"] = rss
    run.escape(win)
    return result


def report(name, r, toggles):
    print("%s: %.1f frames presented per second (%d counted)" % (name, r["fps"], r["frames"]))
    if "rss" in r:
        print("%s: RSS after F1 toggles: %s" % (name, ", ".join(
            "%d: %.1f MiB" % (n, kib / 1024) for n, kib in sorted(r["rss"].items()))))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--exe")
    parser.add_argument("--compiler", default="i686-w64-mingw32-g++-posix")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--toggles", type=int, default=100)
    args = parser.parse_args()

    screen = (640, 480)  # fullscreen exists here, so F1 switches back and forth
    binary = os.path.abspath(args.binary)
    with hd.HallwayRun(binary, screen=screen, cwd=ROOT, name="bench", timeout=60) as run:
        r = measure(run, args.seconds, args.toggles, lambda: run.program.proc.pid)
    report("linux", r, args.toggles)
    for threads in ("2",):
        with hd.HallwayRun(binary, screen=screen, cwd=ROOT, name="bench",
                           env={"LP_NUM_THREADS": threads}, timeout=60) as run:
            r = measure(run, args.seconds, 0, None)
        report("linux LP_NUM_THREADS=%s" % threads, r, 0)
    zeros = app_with_zeros()
    try:
        with hd.HallwayRun(binary, screen=screen, cwd=zeros, name="bench-zeros", timeout=60) as run:
            r = measure(run, args.seconds, 0, None, refused=True)
        report("linux with a 1 GiB file of zeros as pic/try.bmp", r, 0)
    finally:
        shutil.rmtree(zeros, ignore_errors=True)

    if args.exe:
        app = tempfile.mkdtemp(prefix="hallway-bench-app-")
        zeros = app_with_zeros()
        prefix = None
        try:
            shutil.copy(args.exe, os.path.join(app, "hallway.exe"))
            shutil.copytree(os.path.join(ROOT, "pic"), os.path.join(app, "pic"))
            prefix = WinePrefix(args.compiler).create()
            with hd.HallwayRun(os.path.join(app, "hallway.exe"), screen=screen, cwd=app,
                               prefix=["wine"], env=prefix.env, name="bench-wine",
                               no_key="n", timeout=60) as run:
                r = measure(run, args.seconds, 0, None)
            prefix.end_processes()
            report("wine", r, 0)
            shutil.copy(args.exe, os.path.join(zeros, "hallway.exe"))
            with hd.HallwayRun(os.path.join(zeros, "hallway.exe"), screen=screen, cwd=zeros,
                               prefix=["wine"], env=prefix.env, name="bench-wine-zeros",
                               no_key="n", timeout=60) as run:
                r = measure(run, args.seconds, 0, None, refused=True)
            prefix.end_processes()
            report("wine with a 1 GiB file of zeros as pic/try.bmp", r, 0)
        finally:
            if prefix is not None:
                prefix.destroy()
            shutil.rmtree(app, ignore_errors=True)
            shutil.rmtree(zeros, ignore_errors=True)


if __name__ == "__main__":
    main()
