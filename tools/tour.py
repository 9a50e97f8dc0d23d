"""A short tour of the hallway on a private X server, with pictures of each stage.

    PYTHONPATH=tests /usr/bin/python3 tools/tour.py --binary build/linux/hallway --out screenshots

The real viewer, started from the project root (which holds pic/), is driven as a
user would drive it: No to the start-up question, a walk towards the back wall, a
turn to the right, night with N, day again with D, then Escape. Each stage is saved
as <out>/tour-<n>-<stage>.png, and the walk as a whole as the animated <out>/tour-walk.gif
(made with ImageMagick's convert). The paths and the program's exit code are printed;
the exit status is 0 when the viewer exited with 0.

scripts/run calls this where there is no display, and the e2e_tour test runs it the
same way to check that the headless path works. It drives the viewer with the test
driver package, tests/driver (hence PYTHONPATH). README's docs/day.png and
docs/night.png are this tour's tour-4-turned.png and tour-5-night.png.

The keys act once a frame, so how far a held key moves the camera depends on the
frame rate. The walk and the turn therefore go in short holds, timed by the X server,
each followed by a picture, until the picture shows that the camera has gone far enough: the distance
to the back wall is read from the wall's height on screen, the turn from where the
wall's right-hand corner has moved.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION, alike, ceiling, differs
from driver.xdriver import DriverError

CONVERT = "/usr/bin/convert"  # Debian's ImageMagick (scripts/install-deps installs it)
SCREEN = (1024, 768)

# The viewer's projection: 45 degrees of view height over a 640x480 window; the
# back wall is 10 units ahead at the start and its top edge 1.2 above the eye.
FOCAL = (hd.CLIENT_SIZE[1] / 2) / math.tan(math.radians(22.5))  # pixels
BACK_WALL = 10.0
WALL_TOP = 1.2

WALK_TO = 4.0      # units walked before turning (of the 10 to the back wall)
TURN_TO = 15.0     # degrees turned to the right
FRAME_CS = 20      # hundredths of a second a step of the walk shows in the GIF
STAGE_CS = 120     # the same for the start, the turned view, night and day again


# -- reading the camera off the picture --------------------------------------------

def _plaster(p):
    """The back and left walls' pale plaster (by day and by night), as against the
    grey ceiling and floor, the brown panelling and the opening."""
    r, g, b = p
    return r > 120 and 12 <= r - b <= 50 and r >= g >= b


def _panelling(p):
    r, g, b = p
    return r - b > 45 and r > 60


def back_wall_top(img):
    """The row of the back wall's top edge above the middle of the view, or None.
    Read at yaw 0, where the middle column of the view lies on the back wall."""
    x, y = img.width // 2, img.height // 2
    if not _plaster(img.pixel(x, y)):
        return None
    misses = 0
    while y > 0 and misses < 3:
        y -= 1
        misses = 0 if _plaster(img.pixel(x, y)) else misses + 1
    return y + misses if misses == 3 else None


def walked(img):
    """How far the camera has walked from the start, read from the back wall's height."""
    top = back_wall_top(img)
    if top is None:
        return None
    above = img.height / 2 - top
    return BACK_WALL - WALL_TOP * FOCAL / max(above, 1)


def corner_angle(img, row):
    """The angle (degrees, right positive) from the view's axis to the back wall's
    right-hand corner, found on `row` as the first panelling from the left."""
    for x in range(img.width):
        if _panelling(img.pixel(x, row)):
            return None if x == 0 else math.degrees(math.atan((x - img.width / 2) / FOCAL))
    return None


# -- the tour -------------------------------------------------------------------------

class Tour:
    """What a tour left: `pictures` as (stage, path) in order, `gif`, `gif_frames`,
    `walked` (units) and `turned` (degrees) as read off the pictures, `exit_code`."""

    def __init__(self):
        self.pictures = []
        self.gif = None
        self.gif_frames = 0
        self.walked = None
        self.turned = None
        self.exit_code = None


def _frame_ms(run, win):
    """How long the viewer takes to present a frame now, in milliseconds."""
    start = time.monotonic()
    run.x.wait_drawn(win, 2, abort=run.ended)
    return int((time.monotonic() - start) * 500)


def _steps(run, win, key, measure, target, what, ms, frames):
    """Holds `key` for `ms` at a time until measure(picture) reaches `target`; every
    picture on the way goes into `frames`. A hold that moves nothing (it fell between
    two polls of a slow frame) is followed by a longer one, but never longer than two of
    the frames the viewer draws now, and a hold that moves by a short one again: a long
    hold made once frames are fast again moves the camera by dozens of steps (on a
    loaded machine the turn went past the back wall's corner so). Gives up
    when holds move nothing for the run's timeout: a slow walk is no fault."""
    amount = measure(run.steady_picture(win))
    deadline = time.monotonic() + run.timeout
    hold = ms
    while True:
        img, moved = run.nudge(key, win, max(ms, min(hold, 2 * _frame_ms(run, win))))
        if not moved:
            hold = min(hold * 3 // 2, 200)
        else:
            hold = ms
            deadline = time.monotonic() + run.timeout
            frames.append((img, FRAME_CS))
            amount = measure(img)
            if amount is None:
                raise DriverError("%s: the picture no longer shows where the camera is" % what)
            if amount >= target:
                return img, amount
        if time.monotonic() > deadline:
            raise DriverError("%s: no hold moved the camera for %d s, at %s of %s"
                              % (what, run.timeout, amount, target))


def take_tour(binary, out_dir, cwd=None, log=None):
    """Runs the tour with the viewer `binary`, writing into `out_dir`; gives a Tour.
    Raises DriverError (an AssertionError) when the viewer does not do its part."""
    say = log or (lambda text: None)
    tour = Tour()
    os.makedirs(out_dir, exist_ok=True)
    gif = os.path.join(out_dir, "tour-walk.gif")
    if os.path.exists(gif):
        os.remove(gif)
    frames = []  # (picture, hundredths of a second)

    with hd.HallwayRun(binary, screen=SCREEN, cwd=cwd, artifacts=out_dir, name="tour") as run:
        def stage(img, name):
            tour.pictures.append((name, run.save(img, "%d-%s" % (len(tour.pictures) + 1, name))))

        stage(run.answer(START_CAPTION, "no"), "start-question")
        win = run.wait_viewer(FIRST_TITLE)
        start = run.steady_picture(win)
        stage(start, "start")
        frames.append((start, STAGE_CS))
        at_start = walked(start)
        if at_start is None or abs(at_start) > 0.5:
            raise DriverError("the start picture does not show the back wall 10 units ahead")

        here, tour.walked = _steps(run, win, "Up", walked, WALK_TO, "the walk", 20, frames)
        stage(here, "walked")
        row = back_wall_top(here) + 8  # just below the back wall's top edge
        corner = corner_angle(here, row)
        if corner is None:
            raise DriverError("the walked picture shows no corner of the back wall")

        def turned_by(img):
            now = corner_angle(img, row)
            return None if now is None else corner - now
        day, tour.turned = _steps(run, win, "Right", turned_by, TURN_TO, "the turn", 10, frames)
        frames[-1] = (day, STAGE_CS)
        stage(day, "turned")

        run.press_until("n", win, lambda: differs(ceiling(run.picture(win)), ceiling(day), 0.3),
                      "the night lamps after N")
        night = run.steady_picture(win)
        stage(night, "night")
        frames.append((night, STAGE_CS))
        run.press_until("d", win, lambda: alike(run.picture(win), day), "the day picture again after D")
        again = run.steady_picture(win)
        stage(again, "day-again")
        frames.append((again, STAGE_CS))

        tour.exit_code = run.escape(win)

    say("walked %.1f units and turned %.0f degrees to the right" % (tour.walked, tour.turned))
    tour.gif_frames = _write_gif(frames, gif)
    tour.gif = gif
    return tour


def _write_gif(frames, path):
    """Writes the pictures as an animated GIF that loops; gives the number of frames."""
    work = tempfile.mkdtemp(prefix="hallway-tour-")
    try:
        argv = [CONVERT]
        for i, (img, cs) in enumerate(frames):
            ppm = os.path.join(work, "%03d.ppm" % i)
            img.save_ppm(ppm)
            argv += ["-delay", str(cs), ppm]
        subprocess.run(argv + ["-loop", "0", path], check=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return len(frames)


def main():
    import argparse
    parser = argparse.ArgumentParser(description="A tour of the hallway on a private X server.")
    parser.add_argument("--binary", required=True, help="the Linux viewer, e.g. build/linux/hallway")
    parser.add_argument("--out", default="screenshots", help="where the pictures go")
    parser.add_argument("--workdir", default=hd.PROJECT_ROOT, help="the folder holding pic/")
    args = parser.parse_args()

    shown = lambda path: os.path.relpath(path) if not os.path.relpath(path).startswith("..") else path
    try:
        tour = take_tour(os.path.abspath(args.binary), os.path.abspath(args.out),
                         cwd=os.path.abspath(args.workdir), log=print)
    except (DriverError, subprocess.CalledProcessError, OSError) as e:
        print("tour: %s" % e, file=sys.stderr)
        return 1
    for name, path in tour.pictures:
        print("%-16s %s" % (name, shown(path)))
    print("%-16s %s (%d frames)" % ("walk", shown(tour.gif), tour.gif_frames))
    print("hallway exited with code %d" % tour.exit_code)
    return 0 if tour.exit_code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
