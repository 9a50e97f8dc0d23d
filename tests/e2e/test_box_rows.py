"""The message boxes as Win32's MessageBoxA answers them: every key on both kinds of box
the viewer shows (the start-up question, MB_YESNO; the loader's box, MB_OK), the window
manager's close, clicks, and a box killed with its viewer. One table, run on Xvfb, on
weston (natively on Wayland and through XWayland) and, for the rows Wine can run, on the
Windows build under Wine with the same driver.

    test_box_rows.py --binary build/linux/hallway [--workdir DIR] [--artifacts DIR]
    test_box_rows.py --wine [--zip build/win32/hallway-*-win32.zip] [--artifacts DIR]

| row | done to the box | Win32's answer |
|---|---|---|
| question_keys | Return, Space, Y, N, Tab/Shift+Tab/arrows then Return or Space | the focused button, or the letter's |
| question_ignores | Escape, the window's close; then Tab and Return | nothing, then No |
| question_click | a click on No | No |
| loader_keys | Return, Space, Escape, the close, Tab then Return, a click | OK; the viewer draws on |
| loader_ignores | Y, N, Tab, the arrows; then Space | nothing, then OK on Space's release |
| killed_* | SIGTERM, SIGKILL or Ctrl+C during either box | no window and no process left |

The question's answer shows in what follows it on a screen that offers no 640x480 mode
(a 1024x768 Xvfb, a 600x450 weston output through XWayland, a 1024x768 one natively with
SDL's mode emulation off): Yes asks the windowed-mode question ("Tavrin
GL"), No opens the window.
A key that must do nothing is followed by one that redraws the box (Tab moves the focus;
Space pushes OK): the program takes its events in order, so once the box is redrawn the
key before was taken, and the box still showing is its answer.

Measured on this machine with the Linux build before the layer drew its own boxes (SDL
2.26's box, a forked child on X11), on all three desktops: of the question's keys only
Return and the click answered, Escape was ignored but the close answered No; SIGTERM and
SIGKILL during either box, and Ctrl+C during the loader's, left the box on screen (and
SIGKILL the dead viewer's window) until someone pressed OK in the orphan; Ctrl+C during
the start-up question did end both. Natively on Wayland with no X display the box could
not be shown at all (SDL wanted zenity), and its failure counted as Yes. Now every row
passes on Xvfb, natively on Wayland and through XWayland; the windows were gone 3-90 ms
after a kill on Xvfb and within 1.1 s on weston (read from its scene graph, polled).

Under Wine 8.0 every row agrees with Win32 but two, which say so: Escape and the close
on the question answer IDCANCEL there. Wine's boxes are answered by keys only (the
driver finds buttons by their fill, which Wine's lack), and Ctrl+C is not tried (a
Windows GUI program has no console to take it).
"""

import os
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

import test_win32_rows as rows
from driver import viewer as hd
from driver.viewer import FIRST_TITLE, REFUSAL_CAPTION, START_CAPTION
from driver.wayland import WaylandRun
from driver.xdriver import DriverError, wait_until

LOADER_CAPTION = rows.LOADER_CAPTION

# Where a row runs: Xvfb with no window manager; weston's kiosk shell with the viewer a
# native Wayland client or an X11 client of XWayland (the Linux build only).
XVFB, WAYLAND, XWAYLAND = "xvfb", "wayland", "xwayland"


def desktops():
    return (XVFB,) if hd.Target.wine else (XVFB, WAYLAND, XWAYLAND)


def start(desktop, name, cwd=None):
    if desktop == XVFB:
        return rows.Run(name, cwd=cwd)
    # NOTE: SDL's Wayland video and XWayland both offer every common mode smaller than
    # the output's (measured: 640x480 on a 1024x768 weston output, so Yes went
    # fullscreen). Through XWayland an output smaller than 640x480 offers none, so Yes
    # is refused; natively SDL's mode emulation is turned off instead, as the kiosk
    # shell ends a native window larger than the output (xdg_wm_base error 4).
    # Natively the viewer is given no X display, as in a Wayland session without one.
    native = desktop == WAYLAND
    env = {"DISPLAY": "", "SDL_VIDEO_WAYLAND_MODE_EMULATION": "0"} if native else None
    return WaylandRun(hd.Target.binary, native=native, screen=(1024, 768) if native else (600, 450),
                      env=env, cwd=cwd or hd.Target.cwd,
                      artifacts=hd.Target.artifacts, name="%s-%s" % (desktop, name), no_key="n",
                      timeout=hd.wait_time(20))


# -- doing things to a box ----------------------------------------------------------

def press(run, box, keys):
    """Taps each key in turn into the box; ("Shift_L", "Tab") taps Tab with Shift held."""
    for key in keys:
        run.x.focus(box)
        if isinstance(key, tuple):
            held, key = key
            run.x.key_down(held)
            try:
                run.x.tap(key)
            finally:
                run.x.key_up(held)
        else:
            run.x.tap(key)


def redrawn_after(run, box, act):
    """Does `act` and waits for the box to be drawn again because of it."""
    run.x.watch_drawing(box)
    before = run.x.drawn(box)
    act()
    wait_until(lambda: run.x.drawn(box) > before or run.x.gone(box), run.timeout,
               "the box %r to be drawn again" % box, abort=run.ended, events=run.x)
    if run.x.gone(box):
        raise DriverError("the box went where it should have stayed")


def still_showing(run, box):
    return not run.x.gone(box) and run.program.running()


def question(run):
    box = run.wait_box(START_CAPTION)
    run._drawn(box)
    return box


def question_answer(run):
    """'yes' or 'no', from what follows the start-up question."""
    title = wait_until(lambda: (run.x.find_window(REFUSAL_CAPTION) and "yes")
                       or (run.x.find_window(FIRST_TITLE) and "no"),
                       run.timeout, "the windowed-mode question or the viewer's window",
                       abort=run.ended, events=run.x)
    return title


def loader_box(run, work):
    """The viewer windowed, then the lamp picture damaged: the loader's box."""
    box = question(run)
    press(run, box, ["n"])
    win = run.wait_viewer(FIRST_TITLE)
    rows.damage(os.path.join(work, rows.LAMP_PICTURE))
    box = run.wait_box(LOADER_CAPTION)
    run._drawn(box)
    return win, box


def answered_ok(run, win, box, what):
    """The loader's box has gone and the viewer draws on: its key reached only the box."""
    run.x.wait_gone(box, "the loader's box to close after %s" % what, run.timeout)
    run.x.wait_drawn(win, 2, abort=run.ended)
    if not run.program.running():
        raise DriverError("the viewer ended after %s in its box" % what)


# -- the rows -----------------------------------------------------------------------

# The start-up question: what is done, and Win32's answer.
QUESTION_KEYS = [
    ("return", ["Return"], "yes"),  # the default, focused button
    ("space", ["space"], "yes"),    # pushes the focused button; its release presses it
    ("y", ["y"], "yes"),
    ("n", ["n"], "no"),
    ("tab-return", ["Tab", "Return"], "no"),  # the default follows the focus
    ("tab-tab-space", ["Tab", "Tab", "space"], "yes"),
    ("shift-tab-return", [("Shift_L", "Tab"), "Return"], "no"),
    ("right-return", ["Right", "Return"], "no"),
    ("down-space", ["Down", "space"], "no"),
    ("left-return", ["Left", "Return"], "no"),  # round from Yes to No
    ("up-return", ["Up", "Return"], "no"),
]

# The loader's box: OK is its only button, so Escape and the close answer OK.
LOADER_KEYS = [
    ("return", ["Return"]),
    ("space", ["space"]),
    ("escape", ["Escape"]),
    ("tab-return", ["Tab", "Return"]),
]


class Rows(unittest.TestCase):

    def test_question_keys_answer_as_win32(self):
        for desktop in desktops():
            for name, keys, answer in QUESTION_KEYS:
                with self.subTest(desktop=desktop, keys=name):
                    with start(desktop, "question-" + name) as run:
                        press(run, question(run), keys)
                        self.assertEqual(question_answer(run), answer)

    def test_question_ignores_escape_and_the_close(self):
        cases = [("escape", lambda run, box: press(run, box, ["Escape"]))]
        cases.append(("close", lambda run, box: run.x.close_window(box)))
        for desktop in desktops():
            for name, act in cases:
                if name == "close" and desktop != XVFB:
                    continue  # the kiosk shell offers no close
                with self.subTest(desktop=desktop, done=name):
                    with start(desktop, "question-ignores-" + name) as run:
                        box = question(run)
                        act(run, box)
                        if hd.Target.wine:
                            # NOTE: Wine 8.0 answers Escape and the close on MB_YESNO with
                            # IDCANCEL (2), which the viewer takes, as any answer but Yes,
                            # for a window; Windows ignores both there (the box has no
                            # Cancel, its close button is greyed).
                            self.assertEqual(question_answer(run), "no", "Wine's answer")
                            continue
                        redrawn_after(run, box, lambda: press(run, box, ["Tab"]))
                        self.assertTrue(still_showing(run, box), "%s did nothing" % name)
                        press(run, box, ["Return"])
                        self.assertEqual(question_answer(run), "no")

    def test_question_click_on_no(self):
        if hd.Target.wine:
            # Buttons are found by their fill, and Wine's have the box's own colour.
            self.skipTest("the driver finds no buttons in Wine's boxes")
        with start(XVFB, "question-click") as run:
            box = question(run)
            run.x.click(*run._no_button(box))
            self.assertEqual(question_answer(run), "no")

    def test_loader_box_keys_answer_ok(self):
        for desktop in desktops():
            for name, keys in LOADER_KEYS:
                with self.subTest(desktop=desktop, keys=name):
                    work = rows.work_dir_with_pictures(self)
                    with start(desktop, "loader-" + name, cwd=work) as run:
                        win, box = loader_box(run, work)
                        press(run, box, keys)
                        answered_ok(run, win, box, name)

    def test_loader_box_close_and_click_answer_ok(self):
        def click_ok(run, box):
            buttons = wait_until(lambda: run.x.box_buttons(box), run.timeout, "OK's button")
            self.assertEqual(len(buttons), 1)
            run.x.click(buttons[0][0], buttons[0][1])
        for name, act in [("close", lambda run, box: run.x.close_window(box)), ("click", click_ok)]:
            if hd.Target.wine and name == "click":
                continue  # no buttons are found in Wine's boxes (test_question_click_on_no)
            with self.subTest(done=name):
                work = rows.work_dir_with_pictures(self)
                with start(XVFB, "loader-" + name, cwd=work) as run:
                    win, box = loader_box(run, work)
                    act(run, box)
                    answered_ok(run, win, box, name)

    def test_loader_box_ignores_letters_tab_and_arrows(self):
        for desktop in desktops():
            with self.subTest(desktop=desktop):
                work = rows.work_dir_with_pictures(self)
                with start(desktop, "loader-ignores", cwd=work) as run:
                    win, box = loader_box(run, work)
                    press(run, box, ["y", "n", "Tab", "Left", "Right", "Up", "Down"])
                    # Space pushes OK (drawn pushed) and presses it only when released.
                    run.x.focus(box)
                    redrawn_after(run, box, lambda: run.x.key_down("space"))
                    try:
                        self.assertTrue(still_showing(run, box), "the keys before did nothing")
                    finally:
                        run.x.key_up("space")
                    answered_ok(run, win, box, "Space")

    def test_killed_with_a_box_open_leaves_nothing(self):
        # Under Wine the drivers start the program through a launcher of its own group
        # (to read its exit code): the group is what is killed there.
        kill = os.killpg if hd.Target.wine else os.kill
        ends = {
            "sigterm": lambda run: kill(run.program.proc.pid, signal.SIGTERM),
            "sigkill": lambda run: kill(run.program.proc.pid, signal.SIGKILL),
            # The terminal's Ctrl+C reaches the whole process group.
            "ctrl-c": lambda run: os.killpg(run.program.proc.pid, signal.SIGINT),
        }
        if hd.Target.wine:
            # A Windows GUI program has no console, so no Ctrl+C reaches it; under Wine
            # the launcher's console takes it and ends, which tells nothing of Win32.
            del ends["ctrl-c"]
        for desktop in desktops():
            for kind in ("question", "loader"):
                for name, end in ends.items():
                    with self.subTest(desktop=desktop, box=kind, end=name):
                        work = rows.work_dir_with_pictures(self)
                        with start(desktop, "killed-%s-%s" % (kind, name), cwd=work) as run:
                            if kind == "question":
                                question(run)
                            else:
                                loader_box(run, work)
                            self.assert_nothing_left(run, name, end)

    def assert_nothing_left(self, run, name, end):
        end(run)
        ended = time.monotonic()
        wait_until(lambda: not run.x.showings(), run.timeout,
                   lambda: "no window on screen after %s (now: %r)" % (name, run.x.showings()),
                   events=run.x)
        shown = time.monotonic() - ended
        if not hd.Target.wine:  # Wine's own server outlives the program by design
            group = run.program.proc.pid
            wait_until(lambda: run.program.returncode is not None and not group_alive(group),
                       run.timeout, "no process left of the viewer's group after %s" % name)
        print("%s: no window %.0f ms, no process %.0f ms after the end"
              % (name, 1000 * shown, 1000 * (time.monotonic() - ended)), file=sys.stderr)
        # A box must not outlive its viewer by more than a moment (we measured 30-200 ms).
        self.assertLess(shown, 3.0, "windows stayed %.1f s after %s" % (shown, name))


def group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


if __name__ == "__main__":
    hd.main()
