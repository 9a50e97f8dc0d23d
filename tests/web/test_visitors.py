"""The page as visitors other than a desktop with a mouse meet it, in Debian's headless
chromium: a touch phone (390x844, its touch controls), keyboard only (Tab between the
page's controls, the program's keys on its canvas), a picture chosen while a box of the
program is open, one offered in fullscreen, chosen pictures kept across Start again and a reload, the page opened
again without a network, what the page says of the browser's WebGL, and the page's own
smaller faults (its size, its dialogs' names, a missing file, the fold). Every wait is for
something the page shows."""

import argparse
import os
import sys
import unittest

from driver.browser import Browser, PageServer
from driver.viewer import FIRST_TITLE, START_CAPTION, hallway_problems, differs, alike
from test_page import ServedPage, bmp, back_wall_colour

PAGE = None

# Each touch control: the key it stands for, as its accessible name says.
CONTROLS = [
    ("ArrowUp", "Walk forward", "Up arrow key"),
    ("ArrowDown", "Walk back", "Down arrow key"),
    ("ArrowLeft", "Turn left", "Left arrow key"),
    ("ArrowRight", "Turn right", "Right arrow key"),
    ("KeyN", "night", "N key"),
    ("KeyD", "day", "D key"),
    ("F1", "fullscreen or window", "F1 key"),
    ("Escape", "quit", "Escape key"),
]


def control(code):
    return "#touch button[data-code='%s']" % code


class Visitors(ServedPage):
    def open(self, phone=False):
        page = self.browser.open(self.server.url("index.html"), phone=phone)
        self.addCleanup(page.close)
        self.addCleanup(page.send, "Storage.clearDataForOrigin",
                        {"origin": self.server.url().rstrip("/"), "storageTypes": "all"})
        return page

    def start_windowed(self, page):
        page.answer(START_CAPTION, "No")
        return page.wait_window(FIRST_TITLE)

    def sizes(self, page, selector):
        return page.evaluate("""[...document.querySelectorAll(%r)].filter(e => e.offsetParent)
            .map(e => { const r = e.getBoundingClientRect();
                        return [e.getAttribute('aria-label') || e.textContent, r.width, r.height]; })"""
                             % selector)

    def test_phone_walks_switches_night_and_quits_by_touch(self):
        page = self.open(phone=True)
        self.assertEqual(page.evaluate("innerWidth"), 390, "the page is not laid out for the phone")
        page.wait_box(START_CAPTION)
        targets = self.sizes(page, "button")
        for name, width, height in targets:
            self.assertGreaterEqual(min(width, height), 44, "tap target %r is %gx%g" % (name, width, height))
        names = page.evaluate("[...document.querySelectorAll('#touch button')].map(b => "
                              "[b.dataset.code, b.getAttribute('aria-label')])")
        self.assertEqual(len(names), len(CONTROLS))
        for (code, label), (want, does, key) in zip(sorted(names), sorted(CONTROLS)):
            self.assertEqual(code, want)
            self.assertIn(does, label)
            self.assertIn(key, label)
        # The four arrows lie as on a keyboard: Left, Down and Right in a row under Up.
        at = {code: page.center_of(control(code)) for code, _, _ in CONTROLS[:4]}
        self.assertLess(at["ArrowLeft"][0], at["ArrowUp"][0])
        self.assertLess(at["ArrowUp"][0], at["ArrowRight"][0])
        self.assertEqual(at["ArrowUp"][0], at["ArrowDown"][0])
        self.assertLess(at["ArrowUp"][1], at["ArrowDown"][1])
        page.touch(["[data-box] .box-buttons button:nth-child(2)"])  # No
        page.touch(())
        page.wait_window(FIRST_TITLE)
        width = page.evaluate("document.querySelector('.window').getBoundingClientRect().right")
        self.assertLessEqual(width, 390, "the window is wider than the phone")
        for name, w, h in self.sizes(page, "button"):
            self.assertGreaterEqual(min(w, h), 44, "tap target %r is %gx%g" % (name, w, h))
        start = page.picture()
        page.hold_touch([control("ArrowUp")], frames=5)
        walked = page.picture()
        self.assertTrue(differs(walked, start), "holding forward did not walk")
        page.wait_frames(3)
        self.assertTrue(alike(page.picture(), walked, 0), "the view moves on after the finger left")
        # Two fingers at once: walking and turning together.
        page.hold_touch([control("ArrowDown"), control("ArrowRight")], frames=5)
        both = page.picture()
        self.assertTrue(differs(both, walked), "walking and turning together did nothing")
        page.hold_touch([control("KeyN")])
        self.assertTrue(differs(page.picture(), both), "N by touch did not bring the night")
        # F1 by touch: fullscreen, turned sideways, the keys still over the picture. A
        # finger activates the page only as it lifts, after the program has seen F1:
        # once the last touch's activation has lapsed (five seconds in Chromium), a
        # request made at once was refused and brought the windowed-mode question.
        page.wait_for("!navigator.userActivation.isActive", what="the last touch's activation to lapse")
        # The finger stays until the program has acted on F1 (its window released, it
        # asks for fullscreen): counting frames meanwhile raced that request, which
        # presents none until the lift.
        page.touch([control("F1")])
        page.wait_for("!document.querySelector('.window')", what="the window released for F1")
        page.touch(())
        page.wait_for("!!document.fullscreenElement", what="fullscreen")
        self.assertTrue(page.evaluate("screen.orientation.type.startsWith('landscape')"))
        self.assertEqual(len(self.sizes(page, "#touch button")), len(CONTROLS))
        page.touch([control("Escape")])
        self.assertEqual(page.wait_ended(), 0)
        page.touch(())
        page.wait_for("!document.fullscreenElement", what="fullscreen given back")

    def test_keyboard_reaches_every_control_and_the_program_keeps_its_keys(self):
        page = self.open()
        self.start_windowed(page)
        self.assertEqual(page.evaluate("document.activeElement.tagName"), "CANVAS")
        # The program's keys on the canvas: the view moves, the page does not scroll.
        start = page.picture()
        page.hold("Up")
        walked = page.picture()
        self.assertTrue(differs(walked, start), "Up on the canvas did nothing")
        page.choose_files([self.red])
        page.wait_for("!!document.querySelector('.page-dialog')", what="the page's dialog")
        page.key("Return")
        page.wait_for("!document.querySelector('.page-dialog')", what="the dialog answered")
        focused = ("(e => e.id || (e.tagName === 'CANVAS' ? 'CANVAS' : e.getAttribute('aria-label')"
                   " || e.tagName))(document.activeElement)")
        reached = []
        for _ in range(8):
            page.tap("Tab")
            reached.append(page.evaluate(focused))
        for want in ("choose", "shipped", "CANVAS"):
            self.assertIn(want, reached)
        self.assertTrue(any(r.startswith("Close") for r in reached), reached)
        page.evaluate("document.getElementById('choose').focus()")
        page.key("Tab", True, shift=True)
        page.key("Tab", False, shift=True)
        self.assertEqual(page.evaluate(focused), "CANVAS", "Shift+Tab did not go back")
        # On a page control the keys are the page's: the program does not walk.
        page.evaluate("document.getElementById('shipped').focus()")
        here = page.picture()
        page.hold("Up")
        self.assertTrue(alike(page.picture(), here, 0), "Up on a page button walked")
        # Space and Enter act on the focused control.
        page.key("Space")
        page.key("Space", False)
        page.wait_for("document.getElementById('shipped').hidden", what="the shipped pictures back")
        page.evaluate("document.querySelector('.title-bar .close').focus()")
        page.tap("Return")
        self.assertEqual(page.wait_ended(), 0)
        self.assertEqual(page.evaluate(focused), "restart")
        self.assertIn("ended", page.evaluate("document.getElementById('ended').textContent"))
        self.assertEqual(page.evaluate("document.getElementById('ended').getAttribute('role')"),
                         "status")
        page.tap("Return")
        page.wait_box(START_CAPTION)

    def test_a_picture_chosen_over_a_box_waits_for_it_and_takes_its_own_keys(self):
        page = self.open()
        page.wait_box(START_CAPTION)
        blue = os.path.join(self.folder.name, "blue.bmp")
        with open(blue, "wb") as f:
            f.write(bmp(64, 64, (0, 0, 255)))
        page.choose_files([self.red, blue])
        page.wait_for("document.getElementById('picture-file').files.length === 0",
                      what="the files taken")
        page.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))")
        self.assertFalse(page.evaluate("!!document.querySelector('.page-dialog')"),
                         "the page's dialog opened over the start-up question")
        page.answer(START_CAPTION, "No")
        page.wait_window(FIRST_TITLE)
        page.wait_for("!!document.querySelector('.page-dialog')", what="the queued dialog")
        self.assertEqual(page.evaluate("document.querySelectorAll('.page-dialog').length"), 1)
        self.assertIn("red.bmp", page.evaluate("document.querySelector('.page-dialog').innerText"))
        # A box of the program opens while the page's dialog is open: the dialog keeps
        # its own keys (Enter takes its focused button) and the box stays.
        page.write_file("/pic/rightwall.bmp", b"")
        page.wait_box("Error")
        page.evaluate("document.querySelector(\".page-dialog button[data-picture='wall.bmp']\").focus()")
        page.tap("Return")
        page.wait_for("program.FS.readFile('/pic/wall.bmp').length === %d" % len(bmp(64, 64, (0, 0, 0))),
                      what="red.bmp written as wall.bmp")
        self.assertEqual([b[0] for b in page.boxes()], ["Error"])
        self.assertFalse(page.fullscreen())
        # The second picture is offered only after the box is answered.
        self.assertFalse(page.evaluate("!!document.querySelector('.page-dialog')"))
        page.write_file("/pic/rightwall.bmp", bmp(64, 64, (128, 128, 128)))
        page.answer("Error", "OK")
        page.wait_for("!!document.querySelector('.page-dialog')", what="the second dialog")
        self.assertIn("blue.bmp", page.evaluate("document.querySelector('.page-dialog').innerText"))
        labels = page.evaluate("""[...document.querySelectorAll('[role=dialog]')].map(d =>
            document.getElementById(d.getAttribute('aria-labelledby')).textContent)""")
        self.assertEqual(labels, ["Replace a picture"])

    def test_a_picture_offered_in_fullscreen_is_seen_and_keeps_the_keyboard(self):
        page = self.open()
        page.wait_box(START_CAPTION)
        page.choose_files([self.red])
        page.wait_for("document.getElementById('picture-file').files.length === 0",
                      what="the file taken")
        page.answer(START_CAPTION, "Yes")
        page.wait_for("!!document.fullscreenElement", what="fullscreen")
        page.wait_window(FIRST_TITLE)
        page.wait_for("!!document.querySelector('.page-dialog')", what="the offer")
        # Shown: inside what the screen shows, on top where its buttons are.
        self.assertTrue(page.evaluate("""(() => {
            const d = document.querySelector('.page-dialog');
            const r = d.querySelector('button').getBoundingClientRect();
            return document.fullscreenElement.contains(d) &&
                   d.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)); })()"""),
                        "the offer is not on the fullscreen picture")
        self.assertTrue(page.evaluate("document.querySelector('.page-dialog').contains(document.activeElement)"),
                        "the offer has not the keyboard")
        # Escape is the offer's: it closes, the program runs on.
        page.tap("Escape")
        page.wait_for("!document.querySelector('.page-dialog')", what="the offer closed")
        page.wait_frames(3)
        self.assertFalse(page.ended(), "Escape on the offer ended the program")
        self.assertTrue(page.fullscreen())
        self.assertEqual(page.evaluate("document.activeElement.tagName"), "CANVAS")

    def test_a_chosen_picture_stays_after_start_again_and_a_reload(self):
        page = self.open()
        self.start_windowed(page)
        shipped = back_wall_colour(page.picture())
        page.choose_files([self.red])
        page.wait_for("!!document.querySelector('.page-dialog')", what="the page's dialog")
        page.click(".page-dialog button[data-picture='wall.bmp']")
        page.wait_for("!document.getElementById('shipped').hidden", what="the put-back control")
        self.assertIn("shipped pictures back", page.evaluate("document.getElementById('shipped').textContent"))

        def red_wall():
            colour = back_wall_colour(page.picture())
            return colour[0] > 200 and colour[1] < 40

        page.wait_frames(2)
        self.assertTrue(red_wall())
        page.key("Escape")
        page.wait_ended()
        page.key("Escape", False)
        page.click("#restart")
        self.start_windowed(page)
        self.assertTrue(red_wall(), "Start again brought the shipped wall back")
        page.send("Page.reload")
        page.wait_for("document.readyState === 'complete'")
        self.start_windowed(page)
        self.assertTrue(red_wall(), "a reload brought the shipped wall back")
        page.click("#shipped")
        page.wait_frames(2)
        self.assertFalse(red_wall(), "the shipped wall did not come back")
        self.assertLess(max(abs(a - b) for a, b in zip(back_wall_colour(page.picture()), shipped)), 4)
        page.send("Page.reload")
        page.wait_for("document.readyState === 'complete'")
        self.start_windowed(page)
        self.assertFalse(red_wall(), "the chosen wall came back after the shipped ones")

    def test_the_page_opens_again_without_a_network(self):
        server = PageServer(PAGE).__enter__()
        try:
            page = self.browser.open(server.url("index.html"))
            self.addCleanup(page.close)
            self.start_windowed(page)
            page.wait_for("navigator.serviceWorker.getRegistration().then(r => !!(r && r.active))",
                          what="the service worker")
            page.wait_for("caches.keys().then(k => k.length === 1)", what="the kept files")
        finally:
            server.__exit__(None, None, None)
        # No network and no HTTP cache: only the service worker's copy can answer.
        page.send("Network.enable")
        page.send("Network.setCacheDisabled", {"cacheDisabled": True})
        page.send("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        page.send("Page.reload")
        page.wait_for("document.readyState === 'complete'")
        self.start_windowed(page)
        self.assertEqual(hallway_problems(page.picture()), [])
        self.assertTrue(page.evaluate("!!navigator.serviceWorker.controller"))


    def test_the_page_fits_its_window_names_its_dialogs_and_misses_no_file(self):
        page = self.browser.open("about:blank")
        self.addCleanup(page.close)
        page.send("Emulation.setDeviceMetricsOverride",
                  {"width": 800, "height": 600, "deviceScaleFactor": 1, "mobile": False})
        page.send("Page.navigate", {"url": self.server.url("index.html")})
        page.wait_box(START_CAPTION)
        named = """[...document.querySelectorAll('[role=dialog]')].map(d =>
            (document.getElementById(d.getAttribute('aria-labelledby')) || {}).textContent)"""
        self.assertEqual(page.evaluate(named), [START_CAPTION])
        self.start_windowed(page)
        sizes = page.evaluate("""['#desktop', '.window'].map(s => {
            const r = document.querySelector(s).getBoundingClientRect(); return [r.width, r.height]; })""")
        self.assertEqual(sizes[0], sizes[1], "the desktop is not the framed window's size")
        self.assertEqual(sizes[1], [656, 519])
        page.wait_for("document.readyState === 'complete'")
        failed = page.evaluate("performance.getEntriesByType('resource').filter(e => "
                               "e.responseStatus >= 400).map(e => e.name)")
        self.assertEqual(failed, [])
        page.key("Escape")
        page.wait_ended()
        page.key("Escape", False)
        bottom = page.evaluate("document.getElementById('pictures').getBoundingClientRect().bottom")
        self.assertLessEqual(bottom, 600, "the picture line is below the fold once the program ended")

    def test_the_page_says_what_the_browsers_webgl_lacks(self):
        cases = [
            (["--disable-webgl2"], "WebGL 1 only: a picture whose sides are not powers of two",
             None),
            (["--disable-webgl"], "gave the page no WebGL context",
             "Can't Create A GL Rendering Context."),
        ]
        for flags, note, box in cases:
            with self.subTest(flags[0]), PageServer(PAGE) as server, Browser(flags) as browser:
                page = browser.open(server.url("index.html"))
                page.answer(START_CAPTION, "No")
                if box:
                    self.assertEqual(page.answer("ERROR", "OK")[1], box)
                    self.assertEqual(page.wait_ended(), 0)
                else:
                    page.wait_window(FIRST_TITLE)
                self.assertIn(note, page.wait_for(
                    "(n => !n.hidden && n.textContent)(document.getElementById('graphics'))",
                    what="the page's line on WebGL"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder scripts/build-web fills")
    args, rest = parser.parse_known_args()
    PAGE = ServedPage.page = args.page
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
