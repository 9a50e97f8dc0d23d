"""Keys as the keyboard layout in use gives them: a layout switched while the viewer runs
is followed at once, as Win32's virtual keys follow it, by the viewer and its boxes. On
Xvfb, and on weston natively and through XWayland.

    test_layout_rows.py --binary build/linux/hallway [--workdir DIR] [--artifacts DIR]

The keyboard has two layouts, US and Dvorak, and Alt+Shift switches between them
(`setxkbmap -layout us,us -variant ,dvorak -option grp:alt_shift_toggle` on the X server
before the viewer starts; weston's keyboard takes the keymap of the X server it runs
in). Once switched, the key that types n is the one US has l on.

| row | done | expected |
|---|---|---|
| viewer_n | No at start; Alt+Shift; the key that types n in Dvorak | night shows |
| question_n | Alt+Shift with the start-up question open; the key that types n in Dvorak | No: the viewer's window opens |
| refusal_n | No at start; Alt+Shift in the viewer; F1 (the screen has no 640x480 mode); the key that types n in Dvorak on the windowed-mode question | No: "Program Will Now Close." |

Measured with SDL 2.26 before the layer took the letter from the layout in use:
viewer_n and refusal_n failed on Xvfb and through XWayland (the key was L, as in the
layout in use when SDL read the keymap) and passed natively on Wayland, where SDL
follows the switch; question_n passed on all three (SDL's keycode followed a switch
made in the start-up question, though not one made in the viewer's window). Now every
row passes on all three.
"""

import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from Xlib import XK

import test_box_rows as boxes
import test_win32_rows as rows
from driver import viewer as hd
from driver.viewer import ERROR_CAPTION, FIRST_TITLE, REFUSAL_CAPTION, START_CAPTION, differs
from driver.wayland import WaylandRun

SECOND_LAYOUT = ["-layout", "us,us", "-variant", ",dvorak", "-option", "grp:alt_shift_toggle"]
DVORAK_GROUP_COLUMN = 2  # the core keyboard map lists each key's symbols group by group


def two_layouts(x):
    subprocess.run(["setxkbmap", "-display", x.display_name] + SECOND_LAYOUT, check=True,
                   timeout=20)


def run(desktop, name):
    name = "layout-%s-%s" % (desktop, name)
    if desktop == boxes.XVFB:
        return rows.Run(name, setup=two_layouts)
    # As the box rows run there: a screen on which Yes is refused (boxes.start).
    native = desktop == boxes.WAYLAND
    env = {"DISPLAY": "", "SDL_VIDEO_WAYLAND_MODE_EMULATION": "0"} if native else None
    return WaylandRun(hd.Target.binary, native=native, screen=(1024, 768) if native else (600, 450),
                      env=env, cwd=hd.Target.cwd, artifacts=hd.Target.artifacts, name=name,
                      setup=two_layouts, timeout=hd.wait_time(20))


def switch_layout(r):
    """Alt+Shift: the server switches to the other layout as Shift goes down."""
    r.x.key_down("Alt_L")
    r.x.key_down("Shift_L")
    r.x.key_up("Shift_L")
    r.x.key_up("Alt_L")


def typing_in_dvorak(r, letter):
    """Lets the driver's key named `letter` be the key that types it in Dvorak, which
    types another letter in US (the driver would press the US one)."""
    keyboard = getattr(r.x, "outer", r.x)  # on weston, the keys go to the outer server
    first = keyboard.conn.display.info.min_keycode
    keymap = keyboard.conn.get_keyboard_mapping(first,
                                                keyboard.conn.display.info.max_keycode - first + 1)
    wanted = XK.string_to_keysym(letter)
    codes = [first + i for i, syms in enumerate(keymap)
             if len(syms) > DVORAK_GROUP_COLUMN and syms[DVORAK_GROUP_COLUMN] == wanted
             and syms[0] != wanted]
    if not codes:
        raise AssertionError("no key types %s in Dvorak alone" % letter)
    us_keycode = keyboard.keycode
    keyboard.keycode = lambda key: codes[0] if key == letter else us_keycode(key)


class Rows(unittest.TestCase):

    def test_viewer_n_in_the_layout_switched_to_is_night(self):
        for desktop in boxes.desktops():
            with self.subTest(desktop=desktop), run(desktop, "viewer-n") as r:
                boxes.press(r, boxes.question(r), ["n"])  # in US: No
                win = r.wait_viewer(FIRST_TITLE)
                day = r.steady_picture(win)
                r.x.focus(win)
                switch_layout(r)
                typing_in_dvorak(r, "n")
                r.press_until("n", win, lambda: differs(r.picture(win), day), "the night after n")

    def test_question_n_in_the_layout_switched_to_is_no(self):
        for desktop in boxes.desktops():
            with self.subTest(desktop=desktop), run(desktop, "question-n") as r:
                box = boxes.question(r)
                r.x.focus(box)
                switch_layout(r)
                typing_in_dvorak(r, "n")
                boxes.press(r, box, ["n"])
                self.assertEqual(boxes.question_answer(r), "no")
                self.assertEqual(r.escape(r.wait_viewer(FIRST_TITLE)), 0)

    def test_refusal_n_after_a_switch_in_the_viewer_is_no(self):
        for desktop in boxes.desktops():
            with self.subTest(desktop=desktop), run(desktop, "refusal-n") as r:
                boxes.press(r, boxes.question(r), ["n"])  # in US: No
                win = r.wait_viewer(FIRST_TITLE)
                r.x.focus(win)
                switch_layout(r)
                r.toggle(win)
                box = r.wait_box(REFUSAL_CAPTION)
                r._drawn(box)
                typing_in_dvorak(r, "n")
                boxes.press(r, box, ["n"])
                r.wait_box(ERROR_CAPTION)


if __name__ == "__main__":
    hd.main()
