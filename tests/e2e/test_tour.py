"""The tour that scripts/run takes where there is no display, run once with the built viewer:
it leaves a picture of every stage and an animated GIF of the walk, and the viewer exits
with 0. Its pictures go to <artifacts>/tour (a temporary folder without --artifacts)."""

import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source tree clean

import hallway_driver as hd
import tour as tr

STAGES = ["start-question", "start", "walked", "turned", "night", "day-again"]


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
        if hd.Config.artifacts:
            self.out = os.path.join(hd.Config.artifacts, "tour")
            shutil.rmtree(self.out, ignore_errors=True)
        else:
            self.out = tempfile.mkdtemp(prefix="hallway-tour-test-")
            self.addCleanup(shutil.rmtree, self.out, ignore_errors=True)

    def test_the_tour_leaves_a_picture_of_each_stage_and_a_gif_of_the_walk(self):
        tour = tr.take_tour(hd.Config.binary, self.out, cwd=hd.Config.cwd, log=print)
        self.assertEqual(tour.exit_code, 0, "the viewer's exit code after Escape")

        self.assertEqual([name for name, _ in tour.pictures], STAGES)
        for name, path in tour.pictures:
            self.assertEqual(os.path.dirname(path), self.out)
            size = png_size(path)
            self.assertIsNotNone(size, "%s is a PNG" % path)
            if name != "start-question":
                self.assertEqual(size, hd.CLIENT_SIZE, "%s shows the viewer's client area" % name)
        self.assertEqual(sorted(os.listdir(self.out)),
                         sorted([os.path.basename(p) for _, p in tour.pictures] + ["tour-walk.gif"]),
                         "nothing else is left behind")

        # The walk and the turn went as far as asked, and no further than the hallway.
        self.assertGreaterEqual(tour.walked, tr.WALK_TO)
        self.assertLess(tour.walked, 9.0, "the walk stopped short of the back wall")
        self.assertGreaterEqual(tour.turned, tr.TURN_TO)
        self.assertLess(tour.turned, 45.0)

        width, height, images = gif_frames(tour.gif)
        self.assertEqual((width, height), hd.CLIENT_SIZE)
        self.assertEqual(images, tour.gif_frames)
        # The start, a step or more of the walk and of the turn, night, day again.
        self.assertGreaterEqual(images, 5)


if __name__ == "__main__":
    hd.main()
