"""Pictures a visitor has, chosen on the page in Debian's headless chromium: a PNG and a
JPEG on the wall and an 800x600 picture (sides no power of two) on the floor, each shown
as the Linux build shows the bitmap the page made of it; an SVG drawn at its fixed size;
a picture wider than the browser's largest texture, which the loader never uploads; and
what the page refuses with its reason: a 49 KB PNG of 20000 x 20000 pixels (judged by its
header, with no decode's gigabytes), pictures past the largest texture or a megapixel in
each format, bitmaps the program's decoder refuses, a file of no kind it takes, and a
201 MB bitmap. The fixtures are drawn here with ImageMagick; compare counts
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
import zlib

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


def png(width, height):
    """A black PNG of that size at one bit a pixel: a 20000 x 20000 one is 49 KB, and
    about 1.6 GB once a browser has decoded it."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    packer = zlib.compressobj(9)
    row = b"\0" * (1 + (width + 7) // 8)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def peak_memory(pid):
    """The peak resident memory of the process and every process below it, in bytes."""
    children, peaks = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/status" % entry) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        children.setdefault(int(fields["PPid"]), []).append(int(entry))
        peaks[int(entry)] = int(fields.get("VmHWM", "0 kB").split()[0]) * 1024
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        total += peaks.get(p, 0)
        todo += children.get(p, [])
    return total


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

    def largest(self, page):
        return page.evaluate("document.createElement('canvas').getContext('webgl2')"
                             ".getParameter(WebGL2RenderingContext.MAX_TEXTURE_SIZE)")

    def refusal(self, page, name):
        """Waits for the page's line about the file name; gives its text."""
        return page.wait_for("(n => !n.hidden && n.textContent.startsWith(%r) && n.textContent)"
                             "(document.getElementById('notice'))" % (name + " "),
                             what="the page's line about " + name)

    def test_a_picture_wider_than_the_largest_texture_is_never_uploaded(self):
        # As on the desktop, the loader hands WebGL nothing larger than the context's
        # limit: no box, and not one of WebGL's warnings (90 of them before). The page
        # turns such a picture away (below); one put in pic/ otherwise is the loader's.
        page = self.open()
        width, height = self.largest(page) * 2, 4
        stride = (width * 3 + 3) & ~3
        before = back_wall(page.picture())
        page.write_file("/pic/try.bmp", bitmap_header(width, height, 54 + stride * height)
                        + b"\x80" * stride * height)
        page.wait_frames(10)
        self.assertEqual(page.boxes(), [])
        self.assertEqual([t for t in page.console() if "WebGL" in t], [])
        self.assertTrue(alike(back_wall(page.picture()), before, 0), "the back wall changed")

    def test_a_picture_of_gigabytes_in_a_small_file_is_refused_from_its_header(self):
        # A browser of its own: the peak it had for other pages does not count.
        path = os.path.join(self.folder, "huge.png")
        with open(path, "wb") as f:
            f.write(png(20000, 20000))
        with Browser() as browser:
            page = browser.open(self.server.url("index.html"))
            page.answer(START_CAPTION, "No")
            page.wait_window(FIRST_TITLE)
            page.wait_frames(10)
            before = peak_memory(browser._proc.pid)
            page.choose_files([path])
            text = self.refusal(page, "huge.png")
            page.wait_frames(10)
            grown = peak_memory(browser._proc.pid) - before
        self.assertLess(grown, 16 << 20, "the peak memory grew by %d MB" % (grown >> 20))
        self.assertIn("it is too large (20000 x 20000 pixels). The hallway reads its pictures "
                      "on every frame and stays fluid with pictures of up to a megapixel", text)

    def test_pictures_the_page_cannot_show_are_refused_with_their_reason(self):
        page = self.open()
        largest = self.largest(page)
        wide = max(10000, largest + 1)
        made = {name: ["-size", size, "xc:red"] for name, size in
                (("big.jpg", "1100x1000"), ("big.gif", "1100x1000"), ("big.webp", "1100x1000"))}
        # A header the loader does not read (108 bytes), and one cut short of its pixels.
        damaged = struct.pack("<2sIHHII", b"BM", 200, 0, 0, 122, 108) + b"\0" * 186
        short = bitmap_header(64, 64, 54 + 64 * 64 * 3) + b"\0" * 100
        cases = [
            ("wide.png", png(wide, 64), "it is %d x 64 pixels, and this browser's graphics take "
             "pictures of at most %d pixels a side: it would show plain white" % (wide, largest)),
            ("big.jpg", None, "it is too large (1100 x 1000 pixels)."),
            ("big.gif", None, "it is too large (1100 x 1000 pixels)."),
            ("big.webp", None, "it is too large (1100 x 1000 pixels)."),
            ("header.bmp", damaged, "the program cannot read it as a bitmap (its header is of a "
             "kind the program does not read)."),
            ("short.bmp", short, "the program cannot read it as a bitmap (its pixels are damaged or of a kind the "
             "program does not read)."),
            ("notes.txt", b"not a picture\n", "the page takes bitmap (BMP), PNG, JPEG, GIF, WebP "
             "and SVG pictures, and this is none of them"),
        ]
        pictures = {name: self.read(page, "/pic/" + name) for name in
                    ("try.bmp", "wall.bmp", "rightwall.bmp")}
        for name, data, reason in cases:
            with self.subTest(name):
                path = os.path.join(self.folder, name)
                if data is None:
                    subprocess.run(["convert"] + made[name] + [path], check=True)
                else:
                    with open(path, "wb") as f:
                        f.write(data)
                page.choose_files([path])
                text = self.refusal(page, name)
                self.assertEqual(text, name + " is not put on a wall: " + text.split(": ", 1)[1])
                self.assertIn(reason, text)
                self.assertFalse(page.evaluate("!!document.querySelector('.page-dialog')"))
        page.wait_frames(5)
        self.assertEqual(page.boxes(), [])
        for name, bytes_ in pictures.items():
            self.assertEqual(self.read(page, "/pic/" + name), bytes_, name)
        self.assertTrue(page.evaluate("document.getElementById('shipped').hidden"), "a picture was kept")

    def test_an_svg_picture_is_drawn_at_a_fixed_size(self):
        page = self.open()
        path = os.path.join(self.folder, "red.svg")
        with open(path, "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">'
                    '<rect width="10" height="10" fill="#f00"/></svg>')
        self.choose(page, path, "wall.bmp")
        bitmap = self.read(page, "/pic/wall.bmp")
        self.assertEqual(struct.unpack("<ii", bitmap[18:26]), (512, 512))
        self.assertEqual(set(bitmap[54:54 + 512 * 3]), {0, 255})
        self.assertEqual(bitmap[54:57], b"\0\0\xff")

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
        text = self.refusal(page, "huge.bmp")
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
