"""The real program on a private Xvfb: frames presented per second, on Linux and under
Wine, and its resident size across F1 toggles. The rate is taken again with pic/try.bmp
a 1 GiB file of zeros, which the loader refuses on every frame from its first bytes:
it stays within a few percent of the normal rate. Last, beside the rate and the peak
resident size with the pictures as shipped, the same two with each giant picture of
tests/driver/giant_pictures.py as pic/try.bmp (--giants-only: these runs alone).

    /usr/bin/python3 bench/whole_program.py --binary build/bench/hallway
        [--exe build/win32/hallway.exe] [--seconds 10] [--toggles 100] [--giants-only]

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
from driver.giant_pictures import GIANTS, box_of, write_giant  # noqa: E402
from driver.soak import viewer_pid  # noqa: E402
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


def resident_kib(pid, field="VmRSS"):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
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


def app_with_giant(name, exe=None):
    """A folder with the pictures, pic/try.bmp the giant file `name` unless None (and
    the exe)."""
    app = tempfile.mkdtemp(prefix="hallway-bench-giant-")
    shutil.copytree(os.path.join(ROOT, "pic"), os.path.join(app, "pic"))
    if name:
        write_giant(name, os.path.join(app, "pic", "try.bmp"))
    if exe:
        shutil.copy(exe, os.path.join(app, "hallway.exe"))
    return app


def measure_giants(program, seconds, pid_of, wine=None):
    """With the pictures as shipped, then with each giant file as pic/try.bmp: frames
    per second and peak resident size, or how the run ended when the viewer did not
    keep drawing."""
    for name in [None] + list(GIANTS):
        app = app_with_giant(name, program if wine else None)
        binary = os.path.join(app, "hallway.exe") if wine else program
        label = "%s with %s" % ("wine" if wine else "linux",
                                "%s as pic/try.bmp" % name if name else "the pictures as shipped")
        try:
            with hd.HallwayRun(binary, screen=(640, 480), cwd=app, name="bench-giant",
                               prefix=["wine"] if wine else (), env=wine.env if wine else None,
                               no_key="n" if wine else None, timeout=120) as run:
                run.answer(START_CAPTION, "no", timeout=60)
                win = run.x.wait_window(FIRST_TITLE, 120, abort=run.ended)
                # The loader's boxes over the first frames (a damaged file's, or memory
                # a picture could not have), each answered: the rate is taken after them.
                boxes = []
                end = time.monotonic() + (10 if name and box_of(name) else 3)
                while time.monotonic() < end and not run.ended():
                    if run.x.find_window("Error") is None:
                        time.sleep(0.1)
                        continue
                    text = "a box"
                    if wine:
                        text = " ".join(wine.probe_window(run.x.display_name, "Error")["texts"])
                    boxes.append(text.strip())
                    run.answer("Error", "ok", timeout=120)
                    end = time.monotonic() + 3
                time.sleep(1.0)
                fps, frames = presents_per_second(run.x.display_name, win.id, seconds)
                pid = pid_of(run)
                peak = resident_kib(pid, "VmHWM") if pid else 0
                if run.ended():
                    raise RuntimeError(run.ended())
                print("%s: %.1f frames presented per second (%d counted), peak RSS %.0f MiB%s"
                      % (label, fps, frames, peak / 1024,
                         ", after %s" % "; ".join(boxes) if boxes else ""), flush=True)
                run.escape(win)
        except Exception as e:  # a viewer that died is the figure
            print("%s: did not keep drawing: %s" % (label, str(e).splitlines()[0]), flush=True)
        finally:
            if wine:
                wine.end_processes()
            shutil.rmtree(app, ignore_errors=True)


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
    parser.add_argument("--giants-only", action="store_true",
                        help="only the runs with each giant file as pic/try.bmp")
    args = parser.parse_args()
    if args.giants_only:
        return giants(args)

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
    giants(args)


def giants(args):
    binary = os.path.abspath(args.binary)
    measure_giants(binary, args.seconds, lambda run: run.program.proc.pid)
    if args.exe:
        prefix = WinePrefix(args.compiler).create()
        try:
            # The process that runs the exe in the run's own session (other runs on the
            # machine may have theirs).
            hd.Target.prefix, hd.Target.binary = ["wine"], "hallway.exe"
            measure_giants(os.path.abspath(args.exe), args.seconds, viewer_pid, wine=prefix)
        finally:
            prefix.destroy()


if __name__ == "__main__":
    main()
