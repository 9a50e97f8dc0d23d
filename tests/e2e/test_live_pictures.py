"""Pictures that other programs change while the viewer runs, and files in pic/ that
are no pictures: a named pipe, a gigabyte of zeros, a picture saved in place every
50 ms, and (Windows only) a picture renamed and deleted by another program.

    /usr/bin/python3 tests/e2e/test_live_pictures.py --binary build/linux/hallway
        [--workdir DIR-WITH-pic] [--artifacts DIR]
    /usr/bin/python3 tests/e2e/test_live_pictures.py --wine [--zip build/win32/hallway-*-win32.zip]
        [--compiler i686-w64-mingw32-g++-posix] [--artifacts DIR]

With --wine the program runs from the unpacked Windows zip in a throw-away prefix.
Frames are counted by the viewer's opens of pic/wall.bmp (driver.soak.OpenCounter).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd
from driver.soak import OpenCounter, peak_resident_kb, viewer_pid, wait_frames
from driver.viewer import FIRST_TITLE, START_CAPTION, differs

LOADER_CAPTION = "Error"
HERE = os.path.dirname(os.path.abspath(__file__))
REPLACER_SOURCE = os.path.join(os.path.dirname(HERE), "wine", "replace_pictures.cpp")
# Resident memory the viewer may reach with a gigabyte file in pic/; it read the
# whole file on every frame and peaked at 1.1 GB.
PEAK_RESIDENT_LIMIT_KB = 400 * 1024


def picture_bytes(rgb, size=128):
    """A 24-bit bitmap of one colour, as the shipped pictures are made."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * size
    bits = row * size
    header = struct.pack("<2sIHHI", b"BM", 54 + len(bits), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return header + info + bits


def floor_colours(img):
    """The colours of the band along the bottom of the view, all floor from the start."""
    return set(img.region(0.3, 0.85, 0.4, 0.15).samples(4))


class LivePictures(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="hallway-live-pictures-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.pic = os.path.join(self.work, "pic")
        shutil.copytree(os.path.join(hd.Target.cwd, "pic"), self.pic)

    def start(self, name):
        return hd.run(name, cwd=self.work, timeout=hd.wait_time(20))

    def assert_no_box(self, run, what):
        self.assertEqual(run.x.titles(), [FIRST_TITLE], what)

    def fail_on_loader_box(self, run, what):
        """Fails with the text of a loader's box on screen: the title alone does not
        tell which file or failure it was."""
        if hd.Target.wine and LOADER_CAPTION in run.x.titles():
            box = hd.Target.wine.probe_window(run.x.display_name, LOADER_CAPTION)
            self.fail("%s: the box says %r" % (what, box["texts"]))

    def test_a_named_pipe_as_a_picture_never_blocks(self):
        floor = os.path.join(self.pic, "try.bmp")
        os.remove(floor)
        os.mkfifo(floor)  # there from the start
        with OpenCounter(self.pic, frame_file="wall.bmp") as counter, self.start("pipe") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            # Another picture becomes a pipe while the viewer runs.
            right = os.path.join(self.pic, "rightwall.bmp")
            os.remove(right)
            os.mkfifo(right)
            wait_frames(counter, counter.frames() + 50, run.timeout, abort=run.ended)
            day = run.steady_picture(win)
            run.hold_until("Up", win, lambda img: differs(img, day), "a step forward")
            self.assert_no_box(run, "a pipe is silent, as a file that cannot be opened")
            self.assertEqual(run.escape(win), 0, "exit code after Escape")

    def test_a_gigabyte_of_zeros_brings_one_box_and_keys_still_act(self):
        floor = os.path.join(self.pic, "try.bmp")
        with open(floor, "wb") as f:
            f.truncate(1 << 30)  # sparse: reads as zeros
        with OpenCounter(self.pic, frame_file="wall.bmp") as counter, self.start("zeros") as run:
            run.answer(START_CAPTION, "no")
            if hd.Target.wine:  # Windows tells a box's text; SDL's boxes are pictures only
                run.wait_box(LOADER_CAPTION)
                box = hd.Target.wine.probe_window(run.x.display_name, LOADER_CAPTION)
                self.assertIn("Unknown DIB file format.", box["texts"])
            run.answer(LOADER_CAPTION, "ok")
            win = run.wait_viewer(FIRST_TITLE)
            wait_frames(counter, counter.frames() + 50, run.timeout, abort=run.ended)
            day = run.steady_picture(win)
            walked = run.hold_until("Up", win, lambda img: differs(img, day), "a step forward")
            run.press_until("n", win, lambda: differs(run.steady_picture(win), walked),
                            "night after N")
            self.assert_no_box(run, "the box came once")
            peak = peak_resident_kb(viewer_pid(run))
            self.assertLess(peak, PEAK_RESIDENT_LIMIT_KB, "peak resident memory (kB)")
            self.assertEqual(run.escape(win), 0, "exit code after Escape")

    def test_a_picture_saved_in_place_every_50_ms_brings_no_box(self):
        floor = os.path.join(self.pic, "try.bmp")
        saves = [picture_bytes((200, 30, 30)), picture_bytes((30, 30, 200))]
        last = picture_bytes((30, 200, 30))
        boxes = []
        with self.start("saved-in-place") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            stop = time.monotonic() + 10
            stalls = []
            writer = threading.Thread(target=save_in_place, args=(floor, saves, last, stop, stalls),
                                      daemon=True)
            writer.start()
            while writer.is_alive():
                # A box holds the viewer; answered, so the count shows the old fault whole.
                if run.x.find_window(LOADER_CAPTION) is not None:
                    boxes.append(time.monotonic())
                    run.answer(LOADER_CAPTION, "ok")
                if run.ended():
                    break
                time.sleep(0.05)
            writer.join()
            green = {(30, 200, 30)}
            shown = run.wait_picture(win, lambda img: floor_colours(img) == green,
                                     "the floor in the last picture saved",
                                     describe=lambda img: "floor colours %r" % sorted(floor_colours(img))[:5])
            run.save(shown, "after")
            # A half-written file left alone for the settle time is one the viewer may
            # refuse: a box is a fault only when every save went on without such a pause.
            if stalls:
                print("the file may have held still %s s inside %d saves" % (
                    ", ".join("%.2f" % s for s in stalls), len(stalls)), file=sys.stderr)
            self.assertLessEqual(len(boxes), len(stalls),
                                 "boxes while the picture was saved 200 times, beyond saves "
                                 "that may have held still for the settle time")
            self.assert_no_box(run, "no box after the last save")
            self.assertEqual(run.escape(win), 0, "exit code after Escape")

    def test_renaming_and_deleting_a_picture_while_the_exe_runs_is_never_refused(self):
        if not hd.Target.wine:
            self.skipTest("sharing modes are Windows': unlinking on Linux is never refused")
        replacer = os.path.join(hd.Target.wine.root, "replace_pictures.exe")
        if not os.path.exists(replacer):
            subprocess.run([hd.Target.compiler, "-O2", "-static", "-static-libgcc", "-static-libstdc++",
                            REPLACER_SOURCE, "-o", replacer],
                           check=True, timeout=120, stdin=subprocess.DEVNULL)
        with OpenCounter(self.pic, frame_file="try.bmp") as counter, self.start("rename-delete") as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            wait_frames(counter, counter.frames() + 20, run.timeout, abort=run.ended)
            code, output = hd.Target.wine.run_launched([replacer, "pic\\wall.bmp", "100"],
                                                     run.x.display_name, self.work)
            print("replace_pictures: " + output.strip(), file=sys.stderr)
            self.assertEqual(code, 0, output)
            try:
                wait_frames(counter, counter.frames() + 20, run.timeout, abort=run.ended)
            finally:
                self.fail_on_loader_box(run, "no box for a picture renamed or deleted")
            self.assert_no_box(run, "no box for a picture renamed or deleted")
            self.assertEqual(run.escape(win), 0, "exit code after Escape")


# How long the viewer must see a short file unchanged before it counts as damaged.
SETTLE_S = hd.WRITING_SETTLE_S


def save_in_place(path, saves, last, stop, stalls):
    """Saves the picture as an editor that writes in place does: truncates the file,
    then writes it in 4 KiB pieces; every 50 ms until stop, then `last` once. A save
    in which the file may have held still for the settle time or longer (a starved test
    process) adds that span to stalls."""
    n = 0
    while time.monotonic() < stop:
        write_in_place(path, saves[n % len(saves)], stalls)
        n += 1
        time.sleep(0.05)
    write_in_place(path, last, stalls)


def write_in_place(path, data, stalls):
    # The file changes inside each call, so it may have held still from the start of
    # one change to the end of the next: the longest such span counts, which a thread
    # held up between a write and its clock reading cannot make look shorter.
    with open(path, "r+b") as f:
        longest, started = 0.0, time.monotonic()
        f.truncate(0)
        for at in range(0, len(data), 4096):
            before = time.monotonic()
            f.write(data[at:at + 4096])
            f.flush()
            longest, started = max(longest, time.monotonic() - started), before
    if longest >= SETTLE_S:
        stalls.append(longest)


if __name__ == "__main__":
    hd.main()
