"""The viewer at the limits a user's machine sets: a process limit that leaves no fork for
the display-mode guard, a relative XAUTHORITY, a guard that does not answer, too few
descriptors for the boxes, and a start-up question answered neither Yes nor No. One
table of rows, run on the Linux build and, for the row Wine can run, on the Windows
build under Wine.

    test_machine_limits.py --binary build/linux/hallway [--workdir DIR] [--artifacts DIR]
    test_machine_limits.py --wine [--zip build/win32/hallway-*-win32.zip] [--artifacts DIR]

| row | done | expected |
|---|---|---|
| no_fork_for_the_guard | started as a user at its process limit (prlimit --nproc); Yes, SIGKILL in fullscreen | standard error said before the switch that a kill leaves the mode |
| relative_xauthority | Xvfb with a cookie, XAUTHORITY naming it relative to the working folder; Yes, SIGKILL | the screen's own mode is back |
| guard_stopped | No, the guard stopped (SIGSTOP), F1 | fullscreen all the same, standard error says the guard did not answer; Escape gives the mode back |
| six_descriptors | prlimit --nofile=6: no font file opens; No, then OK on every box | the boxes show in the built-in font; the screen never leaves its mode; standard error says the font is missing; exit code 0 |
| six_descriptors_on_weston | the same on weston, through XWayland and natively | through XWayland the question shows in the built-in font; natively standard error says it could not be shown, and the viewer, whose connection breaks while its window is made, ends within seconds with exit 1 and the lost connection's line, its guard and surfaces gone |
| escape_on_the_question | Wine: Escape on the start-up question, which Wine answers with Cancel | a window; the screen keeps its mode |

Every mode row runs on a 1024x768 screen given a 640x480 mode, so that a switch and its
return show in XRandR.
"""

import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION, TOGGLED_TITLE, Target, linux_only
from driver.xdriver import Program, XServer, add_640x480_mode, crtc_modes, wait_until

OWN_MODE = [(1024, 768)]
SWITCHED = [(640, 480)]


def write_cookie(path):
    """An authority file whose one cookie serves every display of this host, as Xvfb's
    -auth reads it and as Xlib and python-xlib look it up (a local entry, no number)."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    entry = (struct.pack(">H", 256) + field(socket.gethostname().encode()) + field(b"")
             + field(b"MIT-MAGIC-COOKIE-1") + field(os.urandom(16)))
    with open(path, "wb") as f:
        f.write(entry)


def guard_of(pid):
    """The pid of the viewer's one child, its display-mode guard, or None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            return int(entry)
    return None


class Run(hd.HallwayRun):
    """The viewer on a 1024x768 screen with a 640x480 mode, on an Xvfb started with
    `server_args`, the program under `prefix` (before the target's own)."""

    def __init__(self, name, prefix=(), env=None, cwd=None, server_args=()):
        settings = hd.target_settings(name, cwd=cwd, env=env)
        settings["prefix"] = list(prefix) + list(settings["prefix"])
        super().__init__(Target.binary, screen=(1024, 768), timeout=hd.wait_time(30), **settings)
        self.server_args = list(server_args)

    def __enter__(self):
        self.x = XServer(self.screen[0], self.screen[1], timeout=self.timeout,
                         extra_args=self.server_args).start()
        try:
            add_640x480_mode(self.x)
            self.program = Program(self.x, [self.binary], cwd=self.cwd, env=self.env,
                                   prefix=self.prefix, exit_code_file=self.exit_code_file).start()
        except BaseException:
            self._stop_screen()
            raise
        return self

    def wait_mode(self, modes, what):
        wait_until(lambda: crtc_modes(self.x) == modes, self.timeout,
                   lambda: "%s (the CRTCs show %r)" % (what, crtc_modes(self.x)))

    def fullscreen_then_killed(self):
        """Yes, the switch, SIGKILL; gives the program's standard error as it was before
        the kill."""
        self.answer(START_CAPTION, "yes")
        self.wait_viewer(FIRST_TITLE)
        self.wait_mode(SWITCHED, "the switch to 640x480")
        said = self.program.stderr()
        os.kill(self.program.proc.pid, signal.SIGKILL)
        self.wait_exit()
        return said


class MachineLimits(unittest.TestCase):

    @linux_only
    def test_no_fork_for_the_guard_is_said_before_the_switch(self):
        # NOTE: root is never held to a process limit; a user of its own, with no other
        # process, is held to one: the viewer itself, so that its fork is refused.
        if os.geteuid() != 0:
            self.skipTest("taking another user's identity needs root")
        user = str(60000 + os.getpid() % 5000)
        home = tempfile.mkdtemp(prefix="hallway-limits-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        os.chown(home, int(user), int(user))
        prefix = ["setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups",
                  "prlimit", "--nproc=1", "--"]
        # llvmpipe draws on the calling thread, which the limit leaves it.
        env = {"HOME": home, "XDG_RUNTIME_DIR": home, "LP_NUM_THREADS": "0"}
        with Run("no-fork-for-the-guard", prefix=prefix, env=env) as run:
            said = run.fullscreen_then_killed()
            self.assertIn("hallway: no display-mode guard could start (fork: ", said)
            self.assertIn("a viewer killed in fullscreen would leave the screen in its mode", said)

    @linux_only
    def test_relative_xauthority_still_gives_the_mode_back(self):
        folder = tempfile.mkdtemp(prefix="hallway-limits-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        cookie = os.path.join(folder, "cookie")
        write_cookie(cookie)
        os.symlink(os.path.join(Target.cwd, "pic"), os.path.join(folder, "pic"))
        old = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = cookie  # for the driver's own connection and xrandr
        self.addCleanup(lambda: os.environ.pop("XAUTHORITY") if old is None
                        else os.environ.__setitem__("XAUTHORITY", old))
        with Run("relative-xauthority", cwd=folder, env={"XAUTHORITY": "cookie"},
                 server_args=["-auth", cookie]) as run:
            # Only a client with the cookie gets in.
            stranger = subprocess.run(["xrandr", "-q"], env=dict(os.environ, DISPLAY=run.x.display_name,
                                      XAUTHORITY="/nonexistent"), capture_output=True, timeout=20)
            self.assertNotEqual(stranger.returncode, 0, "the server takes clients without a cookie")
            said = run.fullscreen_then_killed()
            self.assertEqual(said.strip(), "")
            run.wait_mode(OWN_MODE, "the screen's own mode after SIGKILL")

    @linux_only
    def test_a_guard_that_does_not_answer_holds_f1_only_a_moment(self):
        with Run("guard-stopped") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            guard = guard_of(run.program.proc.pid)
            self.assertIsNotNone(guard, "the viewer's guard")
            os.kill(guard, signal.SIGSTOP)
            self.addCleanup(lambda: os.kill(guard, signal.SIGCONT))
            run.toggle(win)
            full = run.wait_viewer(TOGGLED_TITLE, after=win)
            run.wait_mode(SWITCHED, "the switch to 640x480")
            self.assertIn("hallway: the display-mode guard did not answer: a viewer killed in "
                          "fullscreen would leave the screen in its mode", run.program.stderr())
            os.kill(guard, signal.SIGCONT)
            self.assertEqual(run.escape(full), 0)
            run.wait_mode(OWN_MODE, "the screen's own mode after Escape")

    @linux_only
    def test_six_descriptors_keep_the_screen_in_its_mode_and_say_why(self):
        # With six descriptors no font file opens, so the boxes come in the built-in font
        # (without their captions, which SDL cannot set then), and the window gets no
        # pixel format. No to the question, OK to each box after it: nothing takes the
        # screen.
        with Run("six-descriptors", prefix=["prlimit", "--nofile=6", "--"]) as run:
            seen = []
            answered = []

            def ended():
                seen.append(crtc_modes(run.x))
                for showing in run.x.showings():
                    if showing.serial not in answered:
                        answered.append(showing.serial)
                        run.x.tap("n" if len(answered) == 1 else "Return", showing.window)
                return run.program.returncode is not None
            wait_until(ended, run.timeout, "the viewer to end", events=run.x)
            self.assertEqual(run.wait_exit(), 0)
            self.assertEqual({tuple(m) for m in seen}, {tuple(OWN_MODE)}, "the modes seen")
            self.assertIn("No font for the message boxes", run.program.stderr())
            self.assertNotIn(TOGGLED_TITLE, [t for _, t in run.x.windows()])

    @linux_only
    def test_six_descriptors_on_weston_say_why_there_is_no_question(self):
        # NOTE: natively the compositor's connection breaks as well, while the window is
        # made (libwayland: "dup failed: Too many open files"): there is no window to
        # show or to end, so the viewer ends as on any lost connection. Through XWayland
        # the question shows, in the built-in font.
        from driver.wayland import WaylandRun
        from test_box_rows import group_alive
        question = "hallway: the start-up question could not be shown; starting in a window"
        for client, native, line in (("xwayland", False, "No font for the message boxes: "),
                                     ("native", True, question)):
            with self.subTest(client=client), WaylandRun(
                    Target.binary, native=native, cwd=Target.cwd, artifacts=Target.artifacts,
                    name="six-descriptors-" + client, timeout=hd.wait_time(30),
                    prefix=["prlimit", "--nofile=6", "--"]) as run:
                wait_until(lambda: any(said.startswith(line) for said in run.program.stderr().splitlines()),
                           run.timeout, "the line that says why", events=run.x)
                if not native:
                    wait_until(lambda: run.x.showings(), run.timeout, "the question", events=run.x)
                    self.assertNotIn(TOGGLED_TITLE, run.x.titles())
                    continue
                group = run.program.proc.pid  # the viewer's own, with its display guard
                wait_until(lambda: run.program.returncode is not None and not group_alive(group),
                           5.0, lambda: "the viewer and its guard to end (standard error: %r)"
                           % run.program.stderr()[-600:], events=run.x)
                self.assertEqual(run.program.returncode, 1)
                self.assertIn("hallway: the Wayland compositor closed the connection (",
                              run.program.stderr())
                self.assertEqual(run.x.showings(), [], "surfaces left")

    def test_escape_on_the_question_leaves_the_screen_in_its_mode(self):
        if Target.wine is None:
            self.skipTest("the SDL layer's question takes no Escape (e2e_box_rows)")
        with Run("escape-on-the-question") as run:
            box = run.wait_box(START_CAPTION)
            run.x.tap("Escape", box)
            win = run.wait_viewer(FIRST_TITLE)
            self.assertFalse(run.covers_screen(win), "a window, not the whole screen")
            self.assertEqual(crtc_modes(run.x), OWN_MODE)
            self.assertEqual(run.escape(win), 0)


if __name__ == "__main__":
    hd.main()
