"""Pictures a visitor has, chosen on the page in Debian's headless chromium: a PNG and a
JPEG on the wall and an 800x600 picture (sides no power of two) on the floor, each shown
as the Linux build shows the bitmap the page made of it; a picture wider than the
browser's largest texture, which is never uploaded; and a 201 MB bitmap, which the page
refuses with its reason. The fixtures are drawn here with ImageMagick; compare counts
the differing pixels as test_parity does. --artifacts keeps the pictures of both builds
and their differences."""

import argparse
import base64
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

from driver.browser import Browser, PageServer
from driver.viewer import FIRST_TITLE, START_CAPTION, HallwayRun, hallway_problems, alike, \
    back_wall
from test_parity import differing_pixels, FUZZ, LIMIT

ARGS = None

# name, what ImageMagick draws, the picture it replaces
FORMATS = [
    ("plasma.png", ["-size", "256x256", "-seed", "7", "plasma:red-blue"], "wall.bmp"),
    ("plasma.jpg", ["-size", "256x256", "-seed", "7", "plasma:red-blue", "-quality", "90"],
     "wall.bmp"),
    ("photo.png", ["-size", "800x600", "-seed", "3", "plasma:yellow-green"], "try.bmp"),
]
# Without gamma and colour chunks, which the browser would apply and ImageMagick not:
# the picture's values are then the same to both.
PLAIN = ["-strip", "-depth", "8"]


def rgb_of(path_or_bytes, fmt=None):
    """The picture's pixels, top row first, as ImageMagick decodes it."""
    source = path_or_bytes if isinstance(path_or_bytes, str) else fmt + ":-"
    data = None if isinstance(path_or_bytes, str) else path_or_bytes
    return subprocess.run(["convert", source, "-depth", "8", "rgb:-"], input=data,
                          capture_output=True, check=True).stdout


def bitmap_header(width, height, size):
    """The headers of a 24-bit bitmap of that size (the pixels not included)."""
    stride = (width * 3 + 3) & ~3
    return struct.pack("<2sIHHI", b"BM", size, 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, 24, 0, stride * height, 2835, 2835, 0, 0)


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = ARGS.artifacts or tempfile.mkdtemp(prefix="hallway-pictures-")
        os.makedirs(cls.folder, exist_ok=True)
        cls.server = PageServer(ARGS.page).__enter__()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.__exit__(None, None, None)
        if not ARGS.artifacts:
            shutil.rmtree(cls.folder, ignore_errors=True)

    def open(self):
        page = self.browser.open(self.server.url("index.html"))
        self.addCleanup(page.close)
        self.addCleanup(page.send, "Storage.clearDataForOrigin",
                        {"origin": self.server.url().rstrip("/"), "storageTypes": "all"})
        page.answer(START_CAPTION, "No")
        page.wait_window(FIRST_TITLE)
        return page

    def choose(self, page, path, replaces):
        page.choose_files([path])
        page.wait_for("!!document.querySelector('.page-dialog')", what="the page's dialog")
        page.click(".page-dialog button[data-picture='%s']" % replaces)
        page.wait_for("!document.querySelector('.page-dialog')", what="the dialog answered")

    def read(self, page, path):
        return base64.b64decode(page.evaluate("""new Promise(r => { const f = new FileReader();
            f.onload = () => r(f.result.split(',')[1]);
            f.readAsDataURL(new Blob([program.FS.readFile(%r)])); })""" % path))

    def linux_picture(self, name, replaces, bitmap):
        """The Linux build's first frame with the bitmap in place of `replaces`."""
        workdir = os.path.join(self.folder, "linux-" + name)
        shutil.rmtree(workdir, ignore_errors=True)
        shutil.copytree(os.path.join(ARGS.workdir, "pic"), os.path.join(workdir, "pic"))
        with open(os.path.join(workdir, "pic", replaces), "wb") as f:
            f.write(bitmap)
        with HallwayRun(ARGS.binary, screen=(1024, 768), cwd=workdir) as run:
            run.answer(START_CAPTION, "no")
            win = run.wait_viewer(FIRST_TITLE)
            path = os.path.join(self.folder, "linux-%s.png" % name)
            run.steady_picture(win).save_png(path)
            self.assertEqual(run.escape(win), 0)
        return path

    def test_formats_show_as_the_desktop_shows_their_bitmap(self):
        for name, draw, replaces in FORMATS:
            with self.subTest(name):
                source = os.path.join(self.folder, name)
                subprocess.run(["convert"] + draw + PLAIN + [source], check=True)
                page = self.open()
                shipped = self.read(page, "/pic/" + replaces)
                self.choose(page, source, replaces)
                bitmap = self.read(page, "/pic/" + replaces)
                self.assertNotEqual(bitmap, shipped)
                self.assertEqual(bitmap[:2], b"BM")
                self.assertEqual(struct.unpack("<H", bitmap[28:30])[0], 24)
                # The bitmap holds the picture the browser decoded: exactly for a PNG,
                # within what two JPEG decoders differ by for a JPEG.
                want, got = rgb_of(source), rgb_of(bitmap, "bmp")
                self.assertEqual(len(want), len(got))
                mean = sum(abs(a - b) for a, b in zip(want, got)) / len(want)
                self.assertLessEqual(mean, 0 if name.endswith(".png") else 2.0, name)
                page.wait_frames(2)
                web = os.path.join(self.folder, "web-%s.png" % name)
                with open(web, "wb") as f:
                    f.write(page.screenshot(".window canvas"))
                linux = self.linux_picture(name, replaces, bitmap)
                count = differing_pixels(linux, web, os.path.join(self.folder, "diff-%s.png" % name))
                self.assertLessEqual(count, LIMIT * 640 * 480, "%s: %d pixels differ by more than %s"
                                     % (name, count, FUZZ))
            self.doCleanups()  # the next picture on a page of its own, storage cleared

    def test_a_picture_wider_than_the_largest_texture_is_never_uploaded(self):
        # As on the desktop, the loader hands WebGL nothing larger than the context's
        # limit: no box, and not one of WebGL's warnings (90 of them before).
        page = self.open()
        largest = page.evaluate("document.createElement('canvas').getContext('webgl2')"
                                ".getParameter(WebGL2RenderingContext.MAX_TEXTURE_SIZE)")
        width, height = largest * 2, 4
        path = os.path.join(self.folder, "wide.bmp")
        stride = (width * 3 + 3) & ~3
        with open(path, "wb") as f:
            f.write(bitmap_header(width, height, 54 + stride * height) + b"\x80" * stride * height)
        before = back_wall(page.picture())
        self.choose(page, path, "try.bmp")
        page.wait_frames(10)
        self.assertEqual(page.boxes(), [])
        self.assertEqual([t for t in page.console() if "WebGL" in t], [])
        self.assertTrue(alike(back_wall(page.picture()), before, 0), "the back wall changed")

    def test_a_201_mb_bitmap_is_refused_with_its_reason(self):
        page = self.open()
        path = os.path.join(self.folder, "huge.bmp")
        size = 54 + 8192 * 8192 * 3
        with open(path, "wb") as f:
            f.write(bitmap_header(8192, 8192, size))
            f.truncate(size)  # sparse: only the header is on disk
        memory = page.evaluate("program.HEAP8.length")
        floor = self.read(page, "/pic/try.bmp")
        before = page.picture()
        page.choose_files([path])
        text = page.wait_for("(n => !n.hidden && n.textContent)(document.getElementById('notice'))",
                             what="the page's message")
        self.assertIn("huge.bmp is not put on a wall: it is too large (8192 x 8192 pixels, 201 MB)",
                      text)
        self.assertIn("make it smaller", text)
        self.assertFalse(page.evaluate("!!document.querySelector('.page-dialog')"))
        page.wait_frames(10)
        self.assertEqual(page.boxes(), [])
        self.assertEqual(self.read(page, "/pic/try.bmp"), floor)
        self.assertEqual(page.evaluate("program.HEAP8.length"), memory, "the program's memory grew")
        self.assertTrue(alike(page.picture(), before, 0))
        self.assertEqual(hallway_problems(page.picture()), [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--binary", required=True, help="the Linux build's hallway")
    parser.add_argument("--workdir", required=True, help="the folder that holds pic/")
    parser.add_argument("--artifacts", help="where the pictures and differences are left")
    ARGS, rest = parser.parse_known_args()
    ARGS.binary, ARGS.workdir = os.path.abspath(ARGS.binary), os.path.abspath(ARGS.workdir)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
