"""The tour that scripts/run takes where there is no display (tools/tour.py), run as
scripts/run runs it, with the built viewer: it leaves a picture of every stage and an
animated GIF of the walk, prints where they are, and exits with 0 as the viewer did.
Its pictures go to <artifacts>/tour (a temporary folder without --artifacts)."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

from driver import viewer as hd

TOUR = os.path.join(hd.PROJECT_ROOT, "tools", "tour.py")
STAGES = ["start-question", "start", "walked", "turned", "night", "day-again"]
WALK_TO = 4.0   # units the tour walks before turning
TURN_TO = 15.0  # degrees it turns to the right


def take_tour(out):
    """Runs the tour; gives its exit status and what it printed."""
    done = subprocess.run([sys.executable, TOUR, "--binary", hd.Target.binary, "--out", out,
                           "--workdir", hd.Target.cwd], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          timeout=hd.TIMEOUT * 10)
    print(done.stdout, end="")
    return done.returncode, done.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def gif_frames(path):
    """(width, height, number of images) of a GIF file, read block by block."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:6] not in (b"GIF87a", b"GIF89a"):
        raise AssertionError("%s is no GIF" % path)
    width, height, flags = struct.unpack_from("<HHB", data, 6)
    i = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    images = 0

    def skip_sub_blocks(i):
        while data[i]:
            i += data[i] + 1
        return i + 1

    while data[i] != 0x3B:  # the trailer
        if data[i] == 0x21:  # an extension: label, then sub-blocks
            i = skip_sub_blocks(i + 2)
        elif data[i] == 0x2C:  # an image: descriptor, local colour table, LZW size, data
            images += 1
            local = data[i + 9]
            i += 10 + (3 << ((local & 7) + 1) if local & 0x80 else 0)
            i = skip_sub_blocks(i + 1)
        else:
            raise AssertionError("%s: unknown GIF block 0x%02x at %d" % (path, data[i], i))
    return width, height, images


class HeadlessTour(unittest.TestCase):

    def setUp(self):
        if hd.Target.artifacts:
            self.out = os.path.join(hd.Target.artifacts, "tour")
            shutil.rmtree(self.out, ignore_errors=True)
        else:
            self.out = tempfile.mkdtemp(prefix="hallway-tour-test-")
            self.addCleanup(shutil.rmtree, self.out, ignore_errors=True)

    def test_the_tour_leaves_a_picture_of_each_stage_and_a_gif_of_the_walk(self):
        status, printed = take_tour(self.out)
        self.assertEqual(status, 0, "the tour's exit status")
        self.assertIn("hallway exited with code 0", printed)
        measured = re.search(r"^walked ([0-9.]+) units and turned ([0-9.]+) degrees", printed, re.M)
        self.assertIsNotNone(measured, "the tour says how far it went")
        walked, turned = float(measured.group(1)), float(measured.group(2))
        pictures = re.findall(r"^(\S+) +(\S+\.png)$", printed, re.M)
        gif = re.search(r"^walk +(\S+\.gif) \((\d+) frames\)$", printed, re.M)
        self.assertIsNotNone(gif, "the tour names its GIF")

        self.assertEqual([name for name, _ in pictures], STAGES)
        for name, path in pictures:
            path = os.path.abspath(path)
            self.assertEqual(os.path.dirname(path), self.out)
            size = png_size(path)
            self.assertIsNotNone(size, "%s is a PNG" % path)
            if name != "start-question":
                self.assertEqual(size, hd.CLIENT_SIZE, "%s shows the viewer's client area" % name)
        self.assertEqual(sorted(os.listdir(self.out)),
                         sorted([os.path.basename(p) for _, p in pictures] + ["tour-walk.gif"]),
                         "nothing else is left behind")

        # The walk and the turn went as far as asked, and no further than the hallway.
        self.assertGreaterEqual(walked, WALK_TO)
        self.assertLess(walked, 9.0, "the walk stopped short of the back wall")
        self.assertGreaterEqual(turned, TURN_TO)
        self.assertLess(turned, 45.0)

        width, height, images = gif_frames(os.path.abspath(gif.group(1)))
        self.assertEqual((width, height), hd.CLIENT_SIZE)
        self.assertEqual(images, int(gif.group(2)))
        # The start, a step or more of the walk and of the turn, night, day again.
        self.assertGreaterEqual(images, 5)


if __name__ == "__main__":
    hd.main()
