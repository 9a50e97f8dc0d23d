"""The web build as a user meets it, in Debian's headless chromium with SwiftShader's WebGL:
the start-up question both ways, the hallway, walking and turning, night and day, F1 both
ways, a refused fullscreen request, a damaged picture, a dropped picture, Escape and the
start again; and the page's folder, which holds the page alone. Every wait is for
something the page shows: a dialog, a window, frames presented, the end."""

import argparse
import contextlib
import http.server
import json
import os
import re
import shutil
import struct
import sys
import tempfile
import threading
import unittest

from driver.browser import Browser, PageServer
from driver.viewer import FIRST_TITLE, TOGGLED_TITLE, START_CAPTION, REFUSAL_CAPTION, \
    ERROR_CAPTION, hallway_problems, differs, alike

PAGE = None
OTHER_BUILD = None  # another build's whole page (the GL stream's), for a new version


class FlakyServer:
    """Serves a folder on 127.0.0.1 as the page's server does, but for the files named in
    `failing`: each is answered with 404, "drop" (the connection closed without an
    answer), or other bytes."""

    def __init__(self, root):
        self.failing = {}
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

            def log_message(self, *args):
                pass

            def end_headers(self):
                # Each tab asks again: the browser's cache never answers for the server.
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

            def do_GET(self):
                how = server.failing.get(self.path.split("?")[0].lstrip("/"))
                if how is None:
                    return super().do_GET()
                if how == 404:
                    return self.send_error(404, "Not Found")
                if how == "drop":
                    self.close_connection = True
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(how)))
                self.end_headers()
                self.wfile.write(how)

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.http.server_address[1], path)

    def close(self):
        self.http.shutdown()
        self.http.server_close()


def bmp(width, height, rgb):
    """A 24-bit Windows bitmap of one colour."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


class ServedPage(unittest.TestCase):
    """A suite's class with the page served (`server`), a browser (`browser`) and a folder of
    pictures to choose (`folder`) holding a small red bitmap (`red`). The suite's main sets
    `page` to the folder scripts/build-web fills."""
    page = None

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(ServedPage.page).__enter__()
        cls.browser = Browser()
        cls.folder = tempfile.TemporaryDirectory()
        cls.red = os.path.join(cls.folder.name, "red.bmp")
        with open(cls.red, "wb") as f:
            f.write(bmp(64, 64, (255, 0, 0)))

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.__exit__(None, None, None)
        cls.folder.cleanup()


def back_wall_colour(img):
    """The mean colour of the middle of the view, where the back wall is at the start."""
    region = img.region(0.45, 0.45, 0.1, 0.1)
    samples = region.samples(step=2)
    return tuple(sum(p[i] for p in samples) / len(samples) for i in range(3))


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(PAGE).__enter__()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.__exit__(None, None, None)

    def open(self):
        page = self.browser.open(self.server.url("index.html"))
        self.addCleanup(page.close)
        # The page keeps a chosen picture in the browser's storage: each test starts afresh.
        self.addCleanup(page.send, "Storage.clearDataForOrigin",
                        {"origin": self.server.url().rstrip("/"), "storageTypes": "all"})
        return page

    def start_windowed(self, page):
        box = page.answer(START_CAPTION, "No")
        self.assertEqual(box, (START_CAPTION, "Would You Like To Run In Fullscreen Mode?",
                               ["Yes", "No"]))
        return page.wait_window(FIRST_TITLE)

    def test_no_walk_turn_night_day_escape_and_start_again(self):
        page = self.open()
        self.assertEqual(self.start_windowed(page)[:4], ["framed", FIRST_TITLE, 640, 480])
        self.assertFalse(page.fullscreen())
        day = page.picture()
        self.assertEqual(hallway_problems(day), [])
        # What the browser would do with the keys (scroll, open its help) is prevented.
        page.evaluate("window.kept = []; window.addEventListener('keydown',"
                      " e => kept.push([e.key, e.defaultPrevented])), 1")
        page.hold("Up")
        walked = page.picture()
        self.assertTrue(differs(walked, day), "Up changed nothing")
        page.hold("Left")
        turned = page.picture()
        self.assertTrue(differs(turned, walked), "Left changed nothing")
        page.hold("n")
        night = page.picture()
        self.assertTrue(differs(night, turned), "N changed nothing")
        page.hold("d")
        self.assertTrue(alike(page.picture(), turned, 0.001), "D did not bring the day back")
        self.assertEqual(page.evaluate("kept"), [["ArrowUp", True], ["ArrowLeft", True],
                                                 ["n", True], ["d", True]])
        page.key("Escape")
        self.assertEqual(page.wait_ended(), 0)
        self.assertIn("ended", page.evaluate("document.getElementById('ended').innerText"))
        page.key("Escape", False)
        page.click("#restart")
        self.start_windowed(page)
        self.assertEqual(hallway_problems(page.picture()), [])

    def press(self, page, keys):
        """Keys by name: "+Space" and "-Space" press and release, "^Tab" is Shift+Tab, any
        other name is pressed and released."""
        for key in keys:
            if key[0] in "+-":
                page.key(key[1:], key[0] == "+")
            else:
                page.key(key.lstrip("^"), True, shift=key[0] == "^")
                page.key(key.lstrip("^"), False, shift=key[0] == "^")

    def test_box_keys_answer_as_on_the_desktop(self):
        # Space presses the focused button when it is released there; the focus moves
        # with Tab (backwards with Shift) and the arrows, and lets go of a pushed button;
        # Return presses the focused button; Y and N their buttons; Escape does nothing
        # on a box without Cancel.
        cases = [
            (["+Space", "-Space"], "popup"),
            (["+Space", "Tab", "-Space", "Return"], "framed"),
            (["Tab", "Return"], "framed"),
            (["Right", "Left", "Return"], "popup"),
            (["^Tab", "Return"], "framed"),
            (["n"], "framed"),
            (["y"], "popup"),
            (["Escape", "Return"], "popup"),
        ]
        for keys, kind in cases:
            with self.subTest(keys=keys):
                page = self.open()
                page.wait_box(START_CAPTION)
                self.press(page, keys)
                self.assertEqual(page.wait_window(FIRST_TITLE)[0], kind)

    def test_an_ok_box_answers_escape_and_space(self):
        for keys in (["Escape"], ["+Space", "-Space"]):
            with self.subTest(keys=keys):
                page = self.open()
                self.start_windowed(page)
                page.write_file("/pic/wall.bmp", b"BM" + b"\0" * 60)
                page.wait_box("Error")
                self.press(page, keys)
                page.wait_frames(3)
                self.assertEqual(page.boxes(), [])

    def test_yes_fullscreen_and_f1_both_ways(self):
        page = self.open()
        page.answer(START_CAPTION, "Yes")  # the click is the gesture fullscreen needs
        first = page.wait_window(FIRST_TITLE)
        self.assertEqual(first[:4], ["popup", FIRST_TITLE, 640, 480])
        self.assertTrue(page.fullscreen())
        page.evaluate("window.kept = []; window.addEventListener('keydown',"
                      " e => kept.push([e.key, e.defaultPrevented])), 1")
        # The 640x480 picture fills the screen, keeping its shape.
        fit = page.evaluate("getComputedStyle(document.querySelector('.window canvas')).objectFit")
        self.assertEqual(fit, "contain")
        self.assertEqual(hallway_problems(page.picture()), [])
        page.hold("F1", frames=1)
        windowed = page.wait_window(TOGGLED_TITLE)
        self.assertEqual(windowed[:2], ["framed", TOGGLED_TITLE])
        # Released and made anew: another window, its canvas and context new with it.
        self.assertNotEqual(windowed[4], first[4])
        self.assertEqual(page.evaluate("document.querySelectorAll('canvas').length"), 1)
        page.wait_for("!document.fullscreenElement", what="fullscreen left")
        self.assertEqual(page.evaluate("kept"), [["F1", True]], "F1 would open the help")
        page.hold("F1", frames=1)
        again = page.wait_window(TOGGLED_TITLE)
        self.assertEqual(again[0], "popup")
        self.assertNotIn(again[4], (first[4], windowed[4]))
        page.wait_for("!!document.fullscreenElement", what="fullscreen again")
        self.assertEqual(hallway_problems(page.picture()), [])
        # Escape from fullscreen: the program ends and gives the screen back.
        page.key("Escape")
        self.assertEqual(page.wait_ended(), 0)
        page.wait_for("!document.fullscreenElement", what="fullscreen given back")

    def refused(self):
        """The page in a frame that may not go fullscreen: the browser refuses."""
        page = self.open()
        page.evaluate("document.body.innerHTML = '<iframe src=\"index.html\" width=760 height=640"
                      " allow=\"fullscreen \\'none\\'\"></iframe>', 1")
        page.enter_frame("iframe")
        page.wait_for("%s && %s.readyState === 'complete'" % (page.doc, page.doc))
        page.answer(START_CAPTION, "Yes")
        return page

    def test_refused_fullscreen_yes_gives_a_window(self):
        page = self.refused()
        box = page.answer(REFUSAL_CAPTION, "Yes")
        self.assertEqual(box[1], "The Requested Fullscreen Mode Is Not Supported By\n"
                                 "Your Video Card. Use Windowed Mode Instead?")
        self.assertEqual(page.wait_window(FIRST_TITLE)[0], "framed")

    def test_refused_fullscreen_no_closes(self):
        page = self.refused()
        page.answer(REFUSAL_CAPTION, "No")
        self.assertEqual(page.answer(ERROR_CAPTION, "OK")[1], "Program Will Now Close.")
        self.assertEqual(page.wait_ended(), 0)
        self.assertIsNone(page.window())

    def test_lost_graphics_are_said_and_come_back_on_their_own(self):
        page = self.open()
        self.start_windowed(page)
        page.evaluate("window.lose = document.querySelector('.window:not([hidden]) canvas')"
                      ".getContext('webgl2').getExtension('WEBGL_lose_context'), 1")
        page.evaluate("lose.loseContext(), 1")
        page.wait_for("!document.getElementById('graphics-lost').hidden",
                      what="the line that says the graphics were lost")
        page.wait_frames(3)  # the program runs on meanwhile
        page.evaluate("lose.restoreContext(), 1")
        page.wait_for("document.getElementById('graphics-lost').hidden",
                      what="the graphics given back")
        page.wait_frames(3)
        back = page.picture()
        self.assertEqual(hallway_problems(back), [])
        page.hold("Up")
        self.assertTrue(differs(page.picture(), back), "Up changed nothing")

    def test_damaged_picture_box_once_then_the_hallway(self):
        page = self.open()
        self.start_windowed(page)
        # A header of 108 bytes, which the loader does not read.
        damaged = struct.pack("<2sIHHII", b"BM", 200, 0, 0, 122, 108) + b"\0" * 186
        page.write_file("/pic/wall.bmp", damaged)
        box = page.answer("Error", "OK")
        self.assertEqual(box, ("Error", "Unknown DIB file format.", ["OK"]))
        page.wait_frames(10)
        self.assertEqual(page.boxes(), [])
        self.assertFalse(page.ended())

    def test_dropped_or_chosen_bitmap_shows_in_the_next_frames(self):
        for how in ("dropped", "chosen"):
            with self.subTest(how):
                page = self.open()
                self.start_windowed(page)
                before = back_wall_colour(page.picture())
                with tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "red.bmp")
                    with open(path, "wb") as f:
                        f.write(bmp(64, 64, (255, 0, 0)))
                    if how == "dropped":
                        x, y = page.center_of("#desktop")
                        for kind in ("dragEnter", "dragOver", "drop"):
                            page.send("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y,
                                      "data": {"items": [], "files": [path],
                                               "dragOperationsMask": 1}})
                    else:
                        node = page.send("DOM.getDocument")["root"]["nodeId"]
                        chooser = page.send("DOM.querySelector", {
                            "nodeId": node, "selector": "#picture-file"})["nodeId"]
                        page.send("DOM.setFileInputFiles", {"nodeId": chooser, "files": [path]})
                    page.wait_for("!!document.querySelector('.page-dialog')",
                                  what="the question which picture it replaces")
                    page.click(".page-dialog button[data-picture='wall.bmp']")
                page.wait_frames(2)
                red = back_wall_colour(page.picture())
                self.assertGreater(red[0], 200, "the back wall is not red: %s (before %s)"
                                   % (red, before))
                self.assertLess(red[1], 40)


class Loading(unittest.TestCase):
    """The page's start when a file of the program does not come, or comes from another
    build: a line says what failed, and trying again works once the file comes."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def serve(self, root):
        server = FlakyServer(root)
        self.addCleanup(server.close)
        return server

    @contextlib.contextmanager
    def opened(self, server):
        """A fresh tab on the page, its origin's storage and service worker gone after it."""
        page = self.browser.open(server.url("index.html"))
        try:
            yield page
        finally:
            page.send("Storage.clearDataForOrigin",
                      {"origin": server.url().rstrip("/"), "storageTypes": "all"})
            page.close()

    def failed_line(self, page):
        # Asked from the tab's first document on, which may still be the blank one.
        page.wait_for("(document.getElementById('loading') || {dataset: {}}).dataset.state"
                      " === 'failed'", what="the line that says the load failed")
        self.assertTrue(page.evaluate("!document.getElementById('retry').hidden"))
        return page.evaluate("document.getElementById('loading-text').textContent")

    def test_a_file_that_does_not_come_is_named_and_tried_again(self):
        with open(os.path.join(OTHER_BUILD, "hallway.wasm"), "rb") as f:
            other_wasm = f.read()
        cases = [
            ("hallway.js", 404, "hallway.js could not be downloaded: the server answered 404"),
            ("hallway.wasm", 404, "hallway.wasm could not be downloaded: the server answered 404"),
            ("hallway.data", 404, "hallway.data could not be downloaded: the server answered 404"),
            ("hallway.wasm", "drop", "hallway.wasm could not be downloaded: the connection failed"),
            ("hallway.wasm", other_wasm, "hallway.wasm is not of the build the page lists"),
        ]
        server = self.serve(PAGE)
        for name, how, said in cases:
            server.failing = {name: how}
            with self.subTest(name=name, how=how if how in (404, "drop") else "another build"), \
                    self.opened(server) as page:
                self.assertIn(said, self.failed_line(page))
                self.assertEqual(page.boxes(), [])
                server.failing = {}
                page.click("#retry")
                page.answer(START_CAPTION, "No")
                page.wait_window(FIRST_TITLE)
                self.assertEqual(hallway_problems(page.picture()), [])
                self.assertTrue(page.evaluate("document.getElementById('loading').hidden"))


    def test_a_browser_without_webassembly_is_told_so(self):
        server = self.serve(PAGE)
        page = self.browser.open("about:blank")
        self.addCleanup(page.close)
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.WebAssembly"})
        page.send("Page.navigate", {"url": server.url("index.html")})
        self.assertIn("runs no WebAssembly", self.failed_line(page))


class Versions(unittest.TestCase):
    """A page kept by the browser while the server gets a new build."""

    def test_the_old_version_runs_whole_until_the_new_one_takes_over(self):
        # The new version runs from Start again, or at once from the line's button.
        for how in ("#restart", "#use-version"):
            with self.subTest(how), tempfile.TemporaryDirectory(prefix="hallway-versions-") as root:
                self.new_version_taken(root, how)

    def new_version_taken(self, root, how):
        # A browser of its own for each: its kept versions go with it.
        shutil.copytree(PAGE, root, dirs_exist_ok=True)
        server = FlakyServer(root)
        self.addCleanup(server.close)
        with Browser() as browser:
            self.run_versions(browser, server, root, how)

    def run_versions(self, browser, server, root, how):
        page = browser.open(server.url("index.html"))
        page.answer(START_CAPTION, "No")
        page.wait_window(FIRST_TITLE)
        page.wait_for("!!navigator.serviceWorker.controller", what="the kept page")
        # Build B: another build of the program with the same page around it.
        shutil.copytree(OTHER_BUILD, root, dirs_exist_ok=True)

        def started():
            page.answer(START_CAPTION, "No")
            page.wait_window(FIRST_TITLE)
            return page.evaluate("'_RecordedGlCalls' in program")

        page.evaluate("window.before = 1")
        page.send("Page.reload")
        page.wait_for("!window.before && document.readyState === 'complete'", what="the reload")
        self.assertFalse(started(), "the reload did not run build A whole")
        page.wait_for("!document.getElementById('version').hidden",
                      what="the line that says a new version is here")
        if how == "#restart":
            page.key("Escape")
            page.wait_ended()
        page.evaluate("window.before = 1")
        page.click(how)
        page.wait_for("!window.before && document.readyState === 'complete'",
                      what="the page again, under the new version")
        self.assertTrue(started(), "build B did not run whole")
        self.assertEqual(page.evaluate("document.getElementById('loading').hidden"), True)


class PageFolder(unittest.TestCase):
    def test_the_folder_holds_only_what_the_page_loads(self):
        # Whatever a server serves of the folder is public: a build file there (the
        # CMake cache names the build machine's paths) would be published with the page.
        with open(os.path.join(PAGE, "service-worker.js")) as f:
            kept = json.loads(re.search(r"const files = (\{.*\});", f.read()).group(1))
        with open(os.path.join(PAGE, "hallway.webmanifest")) as f:
            icons = [icon["src"] for icon in json.load(f)["icons"]]
        served = set(kept) | set(icons) | {"service-worker.js", "build.json"}
        listed = set(os.listdir(PAGE))
        # The compressed copies a server sends in their place (scripts/build-web).
        compressed = {name for name in listed if name.endswith((".gz", ".br"))}
        self.assertEqual(sorted(listed - compressed), sorted(served))
        self.assertLessEqual({name[:-3] for name in compressed}, served)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder scripts/build-web fills")
    parser.add_argument("--other-build", required=True,
                        help="another build's page (web-tests' gl-stream/)")
    args, rest = parser.parse_known_args()
    PAGE = args.page
    OTHER_BUILD = args.other_build
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
