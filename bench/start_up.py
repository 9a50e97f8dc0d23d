"""The viewer's start and its running cost, on a private Xvfb: the time from exec to the
start-up question on screen, the time from the answer to the window's first frame, and
the minor page faults per frame presented once the viewer runs. With --before, a second
binary runs in turns with the first, so that both meet the same machine; each figure is
the median of the runs, with its range.

    /usr/bin/python3 bench/start_up.py --binary build/bench/hallway [--before OLD]
        [--runs 9] [--pictures DIR] [--seconds 4] [--exe build/win32/hallway.exe]

The question counts as shown when the X server maps its box (the box is drawn right
after); the answer is given half a second later, as a reader of the question gives it,
by the N key; the first frame is the first drawing into the viewer's window after it is
mapped. Page faults are the viewer's own (minflt of /proc/PID/stat) over a span of
frames counted as bench/whole_program.py counts them, starting a second after the first
frame; DIR holds the pic/ the viewer reads (by default the project's).

With --exe, the Windows build runs under Wine as well, on one X server for all its runs
(Wine's desktop process stays with the server it met first): each run's first start
with no wineserver running ("cold"), then with the one the first left ("warm"). Under
Wine the first frame is the first drawing into the window or a window inside it (the
client area Wine draws GL into).
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from driver.viewer import FIRST_TITLE, START_CAPTION  # noqa: E402
from driver.wine import WinePrefix, default_compiler  # noqa: E402
from driver.xdriver import Program, XServer  # noqa: E402
from Xlib import X  # noqa: E402
from Xlib.ext import damage  # noqa: E402
from whole_program import presents_per_second  # noqa: E402

# How long a reader takes over the question before answering it.
READING = 0.5


def minor_faults(pid):
    with open("/proc/%d/stat" % pid) as f:
        # The fields after the command's closing parenthesis; minflt is the 10th field.
        return int(f.read().rsplit(")", 1)[1].split()[7])


def wait_for(x, find, timeout=60):
    """The moment (monotonic) an X event first makes find() true, and its value."""
    deadline = time.monotonic() + timeout
    while True:
        x.take_events()
        value = find()
        if value:
            return time.monotonic(), value
        if time.monotonic() > deadline:
            raise RuntimeError("timed out")
        x.take_events(block=0.002)


def timed_start(x, program, first_drawn):
    """The question's time after exec and the first frame's after the answer."""
    started = time.monotonic()
    program.start()
    shown, box = wait_for(x, lambda: x.find_window(START_CAPTION))
    time.sleep(READING)
    answered = time.monotonic()
    x.tap("n", box)
    _, win = wait_for(x, lambda: x.find_window(FIRST_TITLE))
    first = first_drawn(win)
    return win, {"question": shown - started, "first frame": first - answered}


def one_run(binary, cwd, seconds):
    with XServer(640, 480, timeout=60).start() as x:
        program = Program(x, [binary], cwd=cwd)
        try:
            def first_drawn(win):
                drawing = x.watch_drawing(win)
                return wait_for(x, lambda: drawing.draws > 0)[0]
            win, result = timed_start(x, program, first_drawn)
            if seconds:
                time.sleep(1.0)  # past the first frames and what they set up
                before = minor_faults(program.proc.pid)
                _, frames = presents_per_second(x.display_name, win.id, seconds)
                result["faults a frame"] = (minor_faults(program.proc.pid) - before) / max(frames, 1)
            return result
        finally:
            program.stop()


def first_drawn_inside(x, win):
    """When the program first draws into win or a window inside it, made since."""
    conn, watched = x.conn, set()
    conn.damage_query_version()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        pending = [win]
        while pending:  # windows Wine makes inside it meanwhile are watched as they come
            w = pending.pop()
            try:
                pending += w.query_tree().children
                if w.id not in watched:
                    w.damage_create(damage.DamageReportNonEmpty)
                    watched.add(w.id)
            except Exception:  # gone meanwhile
                pass
        conn.sync()
        x.take_events(block=0.002)
        while conn.pending_events():
            if conn.next_event().type == conn.extension_event.DamageNotify:
                return time.monotonic()
    raise RuntimeError("timed out")


def wine_runs(exe, runs):
    """Cold and warm starts of the Windows build under Wine, in turns."""
    prefix = WinePrefix(default_compiler()).create()
    app = tempfile.mkdtemp(prefix="hallway-bench-start-")
    results = {"wine cold": [], "wine warm": []}
    try:
        shutil.copy(exe, os.path.join(app, "hallway.exe"))
        shutil.copytree(os.path.join(ROOT, "pic"), os.path.join(app, "pic"))
        with XServer(640, 480, timeout=60).start() as x:
            for _ in range(runs):
                for name in ("wine cold", "wine warm"):
                    if name == "wine cold":
                        prefix.end_processes()
                    program = Program(x, ["hallway.exe"], cwd=app, env=prefix.env, prefix=["wine"])
                    try:
                        _, result = timed_start(x, program, lambda w: first_drawn_inside(x, w))
                        results[name].append(result)
                    finally:
                        program.stop()
            prefix.end_processes()
    finally:
        prefix.destroy()
        shutil.rmtree(app, ignore_errors=True)
    return results


def summary(values, unit, scale):
    values = sorted(v * scale for v in values)
    return "%.1f %s [%.1f-%.1f]" % (statistics.median(values), unit, values[0], values[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--before", help="another build of the viewer, run in turns")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--pictures", help="the folder whose pic/ the viewer reads")
    parser.add_argument("--seconds", type=float, default=4,
                        help="the span the page faults are counted over (0: none)")
    parser.add_argument("--exe", help="the Windows build, run under Wine too")
    args = parser.parse_args()
    binaries = [("linux", os.path.abspath(args.binary))]
    if args.before:
        binaries.append(("before", os.path.abspath(args.before)))
    cwd = os.path.abspath(args.pictures or ROOT)
    results = {name: [] for name, _ in binaries}
    for _ in range(args.runs):
        for name, binary in binaries:
            results[name].append(one_run(binary, cwd, args.seconds))
    if args.exe:
        results.update(wine_runs(os.path.abspath(args.exe), args.runs))
    print("load average %s; pictures %s" % (" ".join(open("/proc/loadavg").read().split()[:3]), cwd))
    for name, runs in results.items():
        faults = [r["faults a frame"] for r in runs if "faults a frame" in r]
        print("%s: question %s, answer to first frame %s%s" % (
            name, summary([r["question"] for r in runs], "ms", 1000),
            summary([r["first frame"] for r in runs], "ms", 1000),
            ", minor page faults a frame " + summary(faults, "", 1) if faults else ""))


if __name__ == "__main__":
    main()
