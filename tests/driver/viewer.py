"""The hallway viewer as a user meets it, on a private X server.

    from driver.viewer import HallwayRun, START_CAPTION, FIRST_TITLE, differs
    with HallwayRun("build/linux/hallway", screen=(1024, 768)) as run:
        run.answer(START_CAPTION, "no")           # the start-up question
        win = run.wait_viewer(FIRST_TITLE)        # its window, showing the hallway
        day = run.steady_picture(win)
        run.hold_until("Up", win, lambda img: differs(img, day), "a step")
        assert run.escape(win) == 0               # Escape; the exit code

HallwayRun starts its own Xvfb and the program, and on leaving the block ends both
(by pid); when the block fails it prints the windows on screen, the program's
output and exit code, and saves a picture of the screen. Its `x` is the XServer of
driver.xdriver for anything lower-level (titles, geometry, keys, clicks, pictures).

A suite runs against one Target, which main() reads from its command line: the Linux
binary (--binary), or the Windows zip's program under Wine (--wine), in a
driver.wine.WinePrefix, started through its launcher, with n for No in its boxes.
run() makes a HallwayRun of the target.

The picture checks look for what a broken build would lose (textures, the scene, a
response to keys) without depending on exact rasterisation.
"""

import functools
import os
import sys
import time

from .xdriver import TIMEOUT, DriverError, Program, XServer, wait_until

FIRST_TITLE = "Velmora 2"
TOGGLED_TITLE = "Tavrin Hallway Walkthrough"
START_CAPTION = "Start FullScreen?"
REFUSAL_CAPTION = "Tavrin GL"
ERROR_CAPTION = "ERROR"
CLIENT_SIZE = (640, 480)
# How long the viewer watches a file shorter than its header says, unchanged, before it
# reports it as damaged rather than being written (the loader's kWritingSettleNs).
WRITING_SETTLE_S = 4.0

PROJECT_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


# -- picture checks ---------------------------------------------------------------

def back_wall(img):
    """The middle of the view, which shows the back wall from the start position."""
    return img.region(0.42, 0.42, 0.16, 0.16)


def ceiling(img):
    """The band along the top of the view, where the lamp panels are."""
    return img.region(0.15, 0.0, 0.7, 0.16)


def hallway_problems(img):
    """Why the picture does not look like the textured hallway; empty when it does."""
    problems = []
    if img.mean() < 12:
        problems.append("the picture is (nearly) black, mean %.1f" % img.mean())
    colours = img.distinct_colours()
    if colours < 40:
        problems.append("only %d distinct colours" % colours)
    # The wall's bitmap is soft and low in contrast (about ten shades there from the
    # start position, fewer close up); without its texture the wall is one flat colour.
    wall = back_wall(img)
    if wall.distinct_colours(step=1) < 3 or wall.stddev(step=1) < 1.0:
        problems.append("the middle shows no texture (%d colours, deviation %.1f)"
                        % (wall.distinct_colours(step=1), wall.stddev(step=1)))
    return problems


def box_text_lines(box_picture):
    """How many lines of text a message box shows above its buttons: the bands of ink
    above the row of buttons, right of the box's icon when it has one. The icon is the
    first ink from the left, apart from the text by 8 or more columns of background;
    letters and words are never that far apart."""
    bands = box_picture.ink_bands()
    above = box_picture.crop(0, 0, box_picture.width, bands[-1][0])
    background = above.pixel(0, 0)
    inked = [any(above.pixel(x, y) != background for y in range(above.height))
             for x in range(above.width)]
    first = inked.index(True)
    run, x = 0, first
    while x < len(inked):
        run = 0 if inked[x] else run + 1
        if run >= 8 and any(inked[x:]):
            above = above.crop(x, 0, above.width - x, above.height)
            break
        x += 1
    return len(above.ink_bands())


def differs(a, b, fraction=0.02):
    """True when more than `fraction` of the pictures' pixels changed clearly.

    The viewer draws the same picture for the same state, so an unchanged view
    differs in no pixel at all. A change can still be small: the floor and wall
    textures repeat every 2 units along the hallway, so a walk of 10 frames (2 units)
    shows them as before and only the nearer back wall and the lamp panels differ.
    """
    return a.differing_fraction(b, threshold=16) > fraction


def alike(a, b, fraction=0.03):
    return a.differing_fraction(b, threshold=16) <= fraction


# -- one run ----------------------------------------------------------------------

class HallwayRun:
    """The viewer started on its own Xvfb of `screen` size.

    binary: the program (the Linux `hallway`, or `hallway.exe` with a wine prefix);
    cwd: its working directory, by default the project root that holds pic/;
    prefix, env: command prefix and extra environment (for Wine);
    exit_code_file: where a launcher in the prefix writes the exit code (Program);
    artifacts: directory for screenshots (save()) and for a failure's picture;
    name: prefix of the files saved there;
    no_key: the key that answers No in a message box; None clicks the No button;
    timeout: of each wait, TIMEOUT unless given;
    wine: the driver.wine.WinePrefix the program runs in, whose processes end with the run.
    """

    def __init__(self, binary, screen=(1024, 768), cwd=None, prefix=(), env=None,
                 artifacts=None, name="run", no_key=None, timeout=None, exit_code_file=None,
                 wine=None):
        self.binary = binary
        self.screen = screen
        self.cwd = cwd or PROJECT_ROOT
        self.prefix = list(prefix)
        self.env = env
        self.exit_code_file = exit_code_file
        self.artifacts = artifacts
        self.name = name
        self.no_key = no_key
        self.timeout = TIMEOUT if timeout is None else timeout
        self.wine = wine
        self.x = None
        self.program = None

    def __enter__(self):
        if self.artifacts:
            # Pictures of an earlier run of the same name would pass for this one's.
            os.makedirs(self.artifacts, exist_ok=True)
            for f in os.listdir(self.artifacts):
                if f.startswith(self.name + "-") and f.endswith(".png"):
                    os.remove(os.path.join(self.artifacts, f))
        self.x = XServer(self.screen[0], self.screen[1], timeout=self.timeout).start()
        try:
            self.program = Program(self.x, [self.binary], cwd=self.cwd, env=self.env,
                                   prefix=self.prefix, exit_code_file=self.exit_code_file).start()
        except BaseException:
            self.x.stop()
            raise
        return self

    def __exit__(self, kind, value, tb):
        try:
            if kind is not None:
                self._report_failure()
        finally:
            self.program.stop()
            self._stop_screen()
        return False

    def _stop_screen(self):
        self.x.stop()
        # Wine's desktop process stays tied to the X server it first met: nothing of the
        # prefix may outlive this run's server.
        if self.wine is not None:
            self.wine.end_processes()

    def _report_failure(self):
        lines = ["--- %s failed; windows on screen: %r" % (self.name, self._showings())]
        if self.artifacts and self.x.conn is not None:
            try:
                path = self.save(self.x.screenshot(), "failure")
                lines.append("screen at the failure: " + path)
            except Exception as e:  # the server may be the thing that broke
                lines.append("no screenshot: %s" % e)
        code = self.program.returncode
        lines.append("program exit code: %s" % ("still running" if code is None else code))
        lines.append("stdout: " + self.program.stdout().strip())
        lines.append("stderr: " + self.program.stderr().strip())
        print("\n".join(lines), file=sys.stderr)

    def _showings(self):
        try:
            return self.x.showings()
        except Exception:
            return "unknown"

    def _wait(self, predicate, what, interval=0.05):
        """The driver's one wait, given up when the program ends."""
        return wait_until(predicate, self.timeout, what, interval=interval, abort=self.ended,
                          events=self.x)

    # -- boxes --------------------------------------------------------------------

    def ended(self):
        """Why waiting for the program is pointless: it has exited; else None."""
        code = self.program.returncode
        return None if code is None else "the program ended with exit code %d" % code

    def wait_box(self, caption, timeout=None):
        return self.x.wait_window(caption, timeout or self.timeout, abort=self.ended)

    def answer(self, caption, answer, timeout=None):
        """Waits for the message box with this caption and answers it: "yes" and
        "ok" press Return (the default button), "no" clicks No (or presses no_key).
        Waits for that box's showing to end (the next box may reuse its window id);
        gives the box's picture as it was shown."""
        box = self.wait_box(caption, timeout)
        picture = self._drawn(box)
        if answer in ("yes", "ok"):
            self.x.tap("Return", box)
        elif answer == "no":
            if self.no_key:
                self.x.tap(self.no_key, box)
            else:
                self.x.click(*self._no_button(box))
        else:
            raise ValueError("answer must be yes, no or ok, not %r" % answer)
        self.x.wait_gone(box, "the box %r to close after answering %s" % (caption, answer),
                         timeout or self.timeout)
        return picture

    def _drawn(self, box):
        """The box's picture once it is drawn: not blank, and the same twice running."""
        prev = [None]

        def look():
            img = self.x.screenshot(box)
            done = prev[0] is not None and img.rgb == prev[0].rgb and len(img.ink_bands()) >= 2
            prev[0] = img
            return done and img
        return self._wait(look, "the box %r to be drawn" % box.showing)

    def _no_button(self, box):
        # Which button is which is read from the box itself, not from the order the
        # layer passes them in: "No" is the button with the narrower label.
        buttons = self._wait(lambda: len(self.x.box_buttons(box)) == 2 and self.x.box_buttons(box),
                             "the two buttons of a Yes/No box")
        x, y, _ = min(buttons, key=lambda b: b[2])
        return x, y

    # -- the viewer's window --------------------------------------------------------

    def wait_viewer(self, title, timeout=None, after=None):
        """Waits for the viewer's window with this title (shown after `after`'s
        showing, when given) to show the hallway; gives the window."""
        win = self.x.wait_window(title, timeout or self.timeout, abort=self.ended, after=after)
        self.x.watch_drawing(win)
        self.wait_picture(win, lambda img: not hallway_problems(img), "the hallway on screen",
                          timeout, describe=lambda img: "; ".join(hallway_problems(img)))
        return win

    def picture(self, win):
        return self.x.screenshot(win)

    def wait_picture(self, win, predicate, what, timeout=None, describe=None):
        """Takes pictures of the window until predicate(picture) holds; gives that one."""
        last = [None]

        def look():
            try:
                last[0] = self.picture(win)
            except DriverError:
                return False  # not on screen yet: a window manager is still placing it
            return predicate(last[0]) and last[0]
        try:
            return wait_until(look, timeout or self.timeout, what, interval=0.1, abort=self.ended,
                              events=self.x)
        except DriverError as e:
            if describe is not None and last[0] is not None:
                raise DriverError("%s; last picture: %s" % (e, describe(last[0]))) from None
            raise

    def steady_picture(self, win, timeout=None):
        """A picture once two in a row agree with whole frames drawn between them, so
        that a key's effect has settled (the viewer draws the same picture for the
        same state)."""
        prev = [self.picture(win)]

        def settled():
            self.x.wait_drawn(win, 2, abort=self.ended)
            img = self.picture(win)
            same = alike(prev[0], img, 0.005)
            prev[0] = img
            return same and img
        return wait_until(settled, timeout or self.timeout, "the picture to settle", interval=0,
                          abort=self.ended, events=self.x)

    def on_screen(self):
        """The windows the program shows: (window, title) pairs; under Wine only the
        titled ones, as Wine keeps an untitled window of its own mapped."""
        return [(w, t) for w, t in self.x.windows() if t or not self.wine]

    def geometry(self, win):
        return self.x.geometry(win)

    def covers_screen(self, win):
        g = self.x.geometry(win)
        return (g.x, g.y, g.width, g.height) == (0, 0, self.screen[0], self.screen[1])

    def cursor_hidden_over(self, win):
        g = self.x.geometry(win)
        return self.x.cursor_hidden_at(g.x + g.width // 2, g.y + g.height // 2)

    def nudge(self, key, win, ms):
        """Holds a key for `ms` milliseconds by the X server's clock; gives the settled
        picture after it and whether the picture moved."""
        before = self.picture(win)
        self.x.nudge(key, ms, win)
        img = self.steady_picture(win)
        return img, img.rgb != before.rgb  # the same state gives the very same picture

    def hold_until(self, key, win, predicate, what, ms=20, timeout=None):
        """Holds a key in short holds until the settled picture satisfies
        predicate(picture); gives that picture. The camera moves a step per frame, so
        short holds keep a walk inside the hallway on a fast machine; a hold that
        moved nothing (it fell between two polls of a slow frame) is followed by a
        longer one."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            img, moved = self.nudge(key, win, ms)
            if predicate(img):
                return img
            if not moved:
                ms = min(ms * 3 // 2, 200)
            if time.monotonic() > deadline:
                raise DriverError("holding %s brought no %s" % (key, what))

    def press_until(self, key, win, done, what):
        """Holds a key down until done() gives a true value, which is returned (see
        XServer.press_until: pressed again when it showed no effect). Only for keys
        whose effect is a state or an end, so that a second press is harmless."""
        return self.x.press_until(key, done, what, win=win, abort=self.ended, timeout=self.timeout)

    def toggle(self, win):
        """Holds F1 until the showing of the window `win` ends, its replacement (or a
        box about it) to follow. Pressing again is safe only because nothing has
        happened yet: a press that was taken releases the window at once."""
        self.press_until("F1", win, lambda: self.x.gone(win), "F1 to release the window")

    def escape(self, win):
        """Holds Escape until the window goes or the program ends, as a user who wants
        out does; gives the exit code."""
        self.press_until("Escape", win, lambda: self.x.gone(win) or self.program.returncode is not None,
                         "the window to go after Escape")
        return self.wait_exit()

    def close(self, win):
        self.x.close_window(win)

    def wait_exit(self, timeout=None):
        return self.program.wait(timeout or self.timeout)

    def save(self, img, name):
        """Saves a picture as <artifacts>/<run name>-<name>.png; gives the path."""
        if not self.artifacts:
            return None
        path = os.path.join(self.artifacts, "%s-%s.png" % (self.name, name))
        img.save_png(path)
        return path


# -- the build a suite runs against ------------------------------------------------

class Target:
    """The one settings record of the suites: the build they run against, read from the
    command line by main(). The Linux binary, or with --wine the Windows zip's
    hallway.exe in a throw-away prefix (`wine`, a driver.wine.WinePrefix)."""
    binary = None
    cwd = PROJECT_ROOT
    artifacts = None
    prefix = []
    env = {}
    exit_code_file = None
    no_key = None   # Wine's boxes take n for No; SDL's answer No to a click
    timeout = None  # of each wait, where a suite's own is shorter: see wait_time()
    wine = None
    compiler = None  # the cross compiler, with --wine (for helper programs)


def linux_only(test):
    """A row the Windows build under Wine does not run (decided when it runs)."""
    @functools.wraps(test)
    def run(case):
        if Target.wine:
            case.skipTest("a row for the Linux build")
        return test(case)
    return run


def wait_time(linux):
    """Seconds for each wait: `linux` on the Linux build, the target's own under Wine."""
    return Target.timeout or linux


def target_settings(name, cwd=None, env=None):
    """A HallwayRun's settings (but its binary, screen and waits) for the target, in `cwd`
    (the target's own folder by default), with `env` beside the target's; its pictures
    are named wine-NAME under Wine."""
    return dict(cwd=cwd or Target.cwd, prefix=Target.prefix, env=dict(Target.env, **(env or {})),
                artifacts=Target.artifacts, name=("wine-" if Target.wine else "") + name,
                no_key=Target.no_key, exit_code_file=Target.exit_code_file, wine=Target.wine)


def run(name, screen=(1024, 768), cwd=None, timeout=None, env=None):
    """A HallwayRun of the target, each wait `timeout` seconds (TIMEOUT by default)."""
    return HallwayRun(Target.binary, screen=screen, timeout=timeout,
                      **target_settings(name, cwd, env))


def parse_args(argv=None):
    """Reads the target from the command line: --binary PATH [--workdir DIR], or --wine
    [--zip ZIP] [--compiler CXX]; and [--artifacts DIR]. Gives the rest for unittest and
    the zip to run under Wine (None for the Linux binary)."""
    import argparse
    from . import wine
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--binary")
    parser.add_argument("--workdir", default=PROJECT_ROOT)
    parser.add_argument("--artifacts")
    parser.add_argument("--wine", action="store_true")
    parser.add_argument("--zip")
    parser.add_argument("--compiler")
    args, rest = parser.parse_known_args(argv)
    if args.wine == bool(args.binary):
        parser.error("give either --binary or --wine")
    Target.artifacts = args.artifacts and os.path.abspath(args.artifacts)
    if not args.wine:
        Target.binary = os.path.abspath(args.binary)
        Target.cwd = os.path.abspath(args.workdir)
        return rest, None
    if not Target.artifacts:
        Target.artifacts = os.path.join(wine.WINDOWS_BUILD, "wine-artifacts")
    Target.compiler = args.compiler or wine.default_compiler()
    return rest, args.zip or wine.default_zip()


def run_suite(rest):
    """Runs the calling suite (unittest's __main__) with the rest of its command line and
    exits with its result: failed when it failed or ran nothing."""
    import unittest
    program = unittest.main(module="__main__", argv=[sys.argv[0], "-v"] + rest, exit=False)
    result = program.result
    sys.exit(0 if result.wasSuccessful() and result.testsRun else 1)


def main(argv=None):
    """Runs the calling suite (unittest's __main__) on the target its command line names;
    under Wine from the unpacked zip in a prefix made for the run. Exits with the suite's
    result: failed when it failed or ran nothing."""
    from . import wine
    rest, zip_path = parse_args(argv)

    if zip_path is None:
        run_suite(rest)
    with wine.unpacked_zip(zip_path, "hallway-wine-run-") as exe:
        Target.wine = wine.WinePrefix(Target.compiler).create()
        try:
            Target.binary = exe
            Target.cwd = os.path.dirname(exe)
            Target.prefix = Target.wine.launch_prefix
            Target.exit_code_file = Target.wine.exit_code_file
            Target.env = Target.wine.env
            Target.no_key = "n"
            Target.timeout = 45  # Wine's first start of a program in a prefix takes seconds
            run_suite(rest)
        finally:
            Target.wine.destroy()
