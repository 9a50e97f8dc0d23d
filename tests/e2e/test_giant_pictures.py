"""Giant pictures as pic/try.bmp: wider or taller than any texture (which once aborted
the viewer inside Mesa), at the largest texture size, and small RLE pictures at the
start of huge sparse files. With each, the viewer keeps drawing, a held key walks,
only a damaged file brings its box (once), and Escape ends the run with exit code 0.
A picture past the texture limit costs no more memory than the normal pictures do.

    /usr/bin/python3 tests/e2e/test_giant_pictures.py --binary build/linux/hallway
        [--workdir DIR-WITH-pic] [--artifacts DIR]
    /usr/bin/python3 tests/e2e/test_giant_pictures.py --wine [--zip build/win32/hallway-*-win32.zip]
        [--compiler i686-w64-mingw32-g++-posix] [--artifacts DIR]

The files are made at test time (tests/driver/giant_pictures.py), sparse past their
first bytes. Frames are counted by the viewer's opens of pic/wall.bmp.
"""

import os
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.giant_pictures import GIANTS, box_of, shown, write_giant
from driver.soak import OpenCounter, peak_resident_kb, viewer_pid, wait_frames
from driver.viewer import FIRST_TITLE, START_CAPTION, differs
from driver.xdriver import wait_until

LOADER_CAPTION = "Error"
# The viewer with its own pictures peaks near 100 MB; a picture no texture can take
# once cost it up to 4 GB.
PEAK_RESIDENT_LIMIT_KB = 400 * 1024


class GiantPictures(unittest.TestCase):

    def run_with(self, name):
        work = tempfile.mkdtemp(prefix="hallway-giant-")
        try:
            pic = os.path.join(work, "pic")
            shutil.copytree(os.path.join(hd.Target.cwd, "pic"), pic)
            write_giant(name, os.path.join(pic, "try.bmp"))
            self.run_in(work, name)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def run_in(self, work, name):
        pic = os.path.join(work, "pic")
        # A picture at the largest texture size is decoded and uploaded on every frame:
        # about a gigabyte each, a frame every few seconds.
        slow = shown(name) and name.startswith(("rle8-16384", "1bit-16384"))
        timeout = hd.wait_time(20) * (6 if slow else 1)
        with OpenCounter(pic, frame_file="wall.bmp") as counter, \
                hd.run("giant-" + name, cwd=work, timeout=timeout) as run:
            run.answer(START_CAPTION, "no")
            text = box_of(name)
            if slow and hd.Target.wine:
                # A 32-bit process may find no room for the gigabyte such a picture
                # takes: the loader says so, once; or the first frames come.
                seen = wait_until(lambda: run.x.find_window(LOADER_CAPTION) or counter.frames() >= 2,
                                  timeout, "the loader's box or the first frames",
                                  abort=run.ended, events=run.x)
                if seen is not True:
                    text = "Out of memory."
            if text:
                if hd.Target.wine:  # Windows tells a box's text; SDL's boxes are pictures only
                    run.wait_box(LOADER_CAPTION)
                    box = hd.Target.wine.probe_window(run.x.display_name, LOADER_CAPTION)
                    self.assertIn(text, box["texts"])
                run.answer(LOADER_CAPTION, "ok")
            win = run.wait_viewer(FIRST_TITLE)
            wait_frames(counter, counter.frames() + (3 if slow else 50), timeout, abort=run.ended)
            day = run.steady_picture(win)
            run.press_until("Up", win, lambda: differs(run.picture(win), day), "a step forward")
            self.assertEqual(run.x.titles(), [FIRST_TITLE], "no box beyond the damaged file's one")
            if not shown(name) or not slow:
                peak = peak_resident_kb(viewer_pid(run))
                self.assertLess(peak, PEAK_RESIDENT_LIMIT_KB, "peak resident memory (kB)")
            self.assertEqual(run.escape(win), 0, "exit code after Escape")

    def test_each_giant_picture_as_the_floor(self):
        for name in GIANTS:
            with self.subTest(picture=name):
                self.run_with(name)


if __name__ == "__main__":
    hd.main()
