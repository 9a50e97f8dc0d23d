"""The real viewer with damaged pictures: each of the five bitmaps in turn missing, empty,
cut short, with a 108- or 124-byte header, and with an absurd width. Five runs, each
with all five files damaged in different ways, so that over the runs every file meets
every damage. In each run the program shows each failing file's box once (a missing
file is silent; a short one only once it has held still for the settle time), keeps
drawing, answers N and D, and exits with 0 on Escape. The first run also mends a reported file and breaks it
again: its box comes back once.

    /usr/bin/python3 tests/soak/test_bad_pictures.py --binary build/linux/hallway
        [--workdir DIR-WITH-pic] [--artifacts DIR]

Which file a box reports is read from the files the program opened (soak_support): a
box holds the program inside the load of the file it reports.
"""

import os
import shutil
import struct
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.viewer import FIRST_TITLE, START_CAPTION, WRITING_SETTLE_S
from driver.soak import OpenCounter, wait_frames
from driver.xdriver import TIMEOUT, wait_until

LOADER_CAPTION = "Error"
# In the order a frame by day loads them; the night lamp takes the day lamp's place.
DAY_FILES = ["try", "wall", "rightwall", "ceilinglampday"]
NIGHT_LAMP = "ceilinglampnight"
FILES = DAY_FILES + [NIGHT_LAMP]


def with_header_size(data, size):
    """The file with its 40-byte header grown to `size` bytes, as a V4 or V5 header is."""
    extra = size - 40
    out = bytearray(data[:54]) + bytes(extra) + data[54:]
    struct.pack_into("<I", out, 2, len(out))
    struct.pack_into("<I", out, 10, struct.unpack_from("<I", data, 10)[0] + extra)
    struct.pack_into("<I", out, 14, size)
    return bytes(out)


def with_width(data, width):
    out = bytearray(data)
    struct.pack_into("<i", out, 18, width)
    return bytes(out)


# Damage name -> bytes of the damaged file from the good one (None: the file is removed).
DAMAGES = [
    ("missing", None),
    ("empty", lambda data, run: b""),
    ("cut short", lambda data, run: data[:len(data) // 2]),
    ("long header", lambda data, run: with_header_size(data, 108 if run % 2 == 0 else 124)),
    ("absurd width", lambda data, run: with_width(data, 0x40000000)),
]


def replace(path, data):
    """Puts data at path in one step: the running viewer reads the file on every frame
    and would report a half-written one."""
    staged = os.path.join(os.path.dirname(os.path.dirname(path)), "staged.bmp")
    with open(staged, "wb") as f:
        f.write(data)
    os.replace(staged, path)


def damage(pic, name, kind, run):
    path = os.path.join(pic, name + ".bmp")
    make = dict(DAMAGES)[kind]
    if make is None:
        os.remove(path)
        return
    with open(path, "rb") as f:
        good = f.read()
    replace(path, make(good, run))


def answer_boxes(run, counter, settle_frames=30):
    """Answers every loader box until the settle time and then settle_frames frames pass
    without one (a short file is reported once the viewer has seen it unchanged for the
    settle time); gives the files they reported, sorted: whole files are reported at
    once, short ones after the settle time."""
    shown = []
    while True:
        quiet = time.monotonic() + WRITING_SETTLE_S
        target = [None]

        def box_or_quiet():
            if run.x.find_window(LOADER_CAPTION):
                return True
            if target[0] is None and time.monotonic() >= quiet:
                target[0] = counter.frames() + settle_frames
            return target[0] is not None and counter.frames() >= target[0] and "quiet"
        box = wait_until(box_or_quiet, TIMEOUT + WRITING_SETTLE_S,
                         lambda: "a box or frame %s (drawn: %d)" % (target[0], counter.frames()),
                         abort=run.ended, events=run.x)
        if box == "quiet":
            return sorted(shown)
        shown.append(counter.last()[:-len(".bmp")])
        run.answer(LOADER_CAPTION, "ok")


def lamp_lit(counter, kinds, night):
    """A done() for press_until: true once the frames load the lamp of that time of day,
    seen as its file's opens (or, when it is missing, as the other lamp's file no
    longer being opened over three frames)."""
    lit, unlit = (NIGHT_LAMP, "ceilinglampday") if night else ("ceilinglampday", NIGHT_LAMP)
    if kinds[lit] != "missing":
        before = counter.opens(lit + ".bmp")
        return lambda: counter.opens(lit + ".bmp") > before
    last = {"opens": counter.opens(unlit + ".bmp"), "frames": counter.frames()}

    def unlit_unopened():
        opens, frames = counter.opens(unlit + ".bmp"), counter.frames()
        if opens != last["opens"]:
            last.update(opens=opens, frames=frames)
        return frames - last["frames"] >= 3
    return unlit_unopened


def lamp_opens(counter, frames):
    """How often each lamp file was opened over the next `frames` frames."""
    before = {lamp: counter.opens(lamp + ".bmp") for lamp in ("ceilinglampday", NIGHT_LAMP)}
    wait_frames(counter, counter.frames() + frames, TIMEOUT)
    return {lamp: counter.opens(lamp + ".bmp") - n for lamp, n in before.items()}


class BadPictures(unittest.TestCase):

    def assert_lamp(self, counter, kinds, night):
        """Frames go on with the lamp of the time of day, as its file's opens show."""
        wait_frames(counter, counter.frames() + 3, TIMEOUT)  # the key has acted
        opens = lamp_opens(counter, 20)
        lit, unlit = (NIGHT_LAMP, "ceilinglampday") if night else ("ceilinglampday", NIGHT_LAMP)
        self.assertEqual(opens[unlit], 0, "%s opened %s" % ("by night" if night else "by day", unlit))
        if kinds[lit] != "missing":
            self.assertGreater(opens[lit], 0, "%s never opened" % lit)

    def test_each_file_with_each_damage(self):
        good = os.path.join(hd.Target.cwd, "pic")
        for number in range(len(DAMAGES)):
            kinds = {name: DAMAGES[(i + number) % len(DAMAGES)][0] for i, name in enumerate(FILES)}
            with self.subTest(run=number, damages=kinds):
                self.run_damaged(number, good, kinds)

    def run_damaged(self, number, good, kinds):
        work = tempfile.mkdtemp(prefix="hallway-bad-pictures-")
        try:
            pic = os.path.join(work, "pic")
            shutil.copytree(good, pic)
            for name, kind in kinds.items():
                damage(pic, name, kind, number)
            reported = sorted(name for name in DAY_FILES if kinds[name] != "missing")
            counted = next(name + ".bmp" for name in DAY_FILES if kinds[name] != "missing")
            with OpenCounter(pic, frame_file=counted) as counter, \
                    hd.run("bad-pictures-%d" % number, cwd=work, timeout=TIMEOUT) as run:
                run.answer(START_CAPTION, "no")
                win = run.x.wait_window(FIRST_TITLE, TIMEOUT, abort=run.ended)
                self.assertEqual(answer_boxes(run, counter), reported, "boxes of the first frames")

                run.press_until("n", win, lamp_lit(counter, kinds, night=True), "frames by night")
                night = [NIGHT_LAMP] if kinds[NIGHT_LAMP] != "missing" else []
                self.assertEqual(answer_boxes(run, counter), night, "boxes by night")
                self.assert_lamp(counter, kinds, night=True)
                if night:
                    # The box opened while N was held and took its key-up, as on Windows,
                    # where the box has the focus: N stays held until pressed again.
                    run.x.tap("n", win)
                run.press_until("d", win, lamp_lit(counter, kinds, night=False), "frames by day")
                self.assertEqual(answer_boxes(run, counter), [], "boxes by day again")
                self.assert_lamp(counter, kinds, night=False)

                if number == 0:
                    # The first file reported, mended, loads again: broken again, it is
                    # reported again, once.
                    mended = reported[0]
                    with open(os.path.join(good, mended + ".bmp"), "rb") as f:
                        replace(os.path.join(pic, mended + ".bmp"), f.read())
                    self.assertEqual(answer_boxes(run, counter), [], "boxes once it is mended")
                    damage(pic, mended, "cut short", number)
                    self.assertEqual(answer_boxes(run, counter), [mended], "boxes once it breaks again")

                self.assertEqual(run.escape(win), 0, "exit code after Escape")
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    hd.main()
