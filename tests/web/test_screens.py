"""The page on small screens, in Debian's headless chromium: a phone held sideways (844x390
and 568x320, touch) and a desktop page zoomed to 400% (320x256 CSS pixels at 4 device
pixels each). On each the page is no wider than the screen (a phone would zoom it out),
the touch keys stay on it, the start-up question's buttons and every button of the offer
that asks which picture a file replaces can be reached (the dialog within the screen,
scrolling inside), and the line that tells what became of the picture comes into view.
Every wait is for something the page shows."""

import argparse
import sys
import unittest

from driver.viewer import FIRST_TITLE, START_CAPTION
from test_page import ServedPage

PAGE = None

# name, CSS width and height, device pixels per CSS pixel, a touch phone
SCREENS = [
    ("phone 844x390", 844, 390, 3, True),
    ("phone 568x320", 568, 320, 2, True),
    ("desktop at 400%", 320, 256, 4, False),
]

# The element's box on the screen, and whether a press at its middle lands on it.
WHERE = """(e => { const r = e.getBoundingClientRect();
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
            hit: !!hit && (hit === e || e.contains(hit))}; })"""


class Screens(ServedPage):
    def open(self, width, height, scale, phone):
        page = self.browser.open("about:blank")
        self.addCleanup(page.close)
        self.addCleanup(page.send, "Storage.clearDataForOrigin",
                        {"origin": self.server.url().rstrip("/"), "storageTypes": "all"})
        page.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": phone})
        if phone:
            page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        page.send("Page.navigate", {"url": self.server.url("index.html")})
        page.wait_for("document.readyState === 'complete'")
        return page

    def assertOnScreen(self, page, where, what):
        width, height = page.evaluate("[innerWidth, innerHeight]")
        self.assertTrue(where["left"] >= 0 and where["top"] >= 0 and where["right"] <= width + 0.5
                        and where["bottom"] <= height + 0.5,
                        "%s is not on the %dx%d screen: %s" % (what, width, height, where))

    def test_the_offer_and_the_keys_fit_the_screen(self):
        for name, width, height, scale, phone in SCREENS:
            with self.subTest(name):
                page = self.open(width, height, scale, phone)
                # The program's question, a dialog too, with both its buttons at hand.
                page.wait_box(START_CAPTION)
                for i in (1, 2):
                    where = page.evaluate("%s(document.querySelector('.box-buttons button:nth-child(%d)'))"
                                          % (WHERE, i))
                    self.assertOnScreen(page, where, "the question's button %d" % i)
                    self.assertTrue(where["hit"], "the question's button %d is covered" % i)
                page.answer(START_CAPTION, "No")
                page.wait_window(FIRST_TITLE)
                self.assertEqual(page.evaluate("innerWidth"), width, "the page is laid out wider")
                self.assertLessEqual(page.evaluate("document.documentElement.scrollWidth"), width,
                                     "the page is wider than the screen")
                if phone:
                    for i in range(page.evaluate("document.querySelectorAll('#touch button').length")):
                        where = page.evaluate("%s(document.querySelectorAll('#touch button')[%d])"
                                              % (WHERE, i))
                        self.assertOnScreen(page, where, "touch key %d" % i)
                page.choose_files([self.red])
                page.wait_for("!!document.querySelector('.page-dialog')", what="the offer")
                self.assertOnScreen(page, page.evaluate("%s(document.querySelector('.page-dialog'))"
                                                        % WHERE), "the offer")
                # Each button, scrolled to as a visitor scrolls the dialog, can be pressed.
                buttons = page.evaluate("[...document.querySelectorAll('.page-dialog button')]"
                                        ".map(b => b.textContent)")
                self.assertEqual(len(buttons), 6)
                for i, label in enumerate(buttons):
                    where = page.evaluate("""(b => { b.scrollIntoView({block: 'nearest'});
                        return %s(b); })(document.querySelectorAll('.page-dialog button')[%d])"""
                                          % (WHERE, i))
                    self.assertOnScreen(page, where, label)
                    self.assertTrue(where["hit"], "%s is covered" % label)
                # The last choice, pressed where it shows; then the line that says so.
                choice = ".page-dialog button[data-picture='ceilinglampnight.bmp']"
                page.evaluate("document.querySelector(%r).scrollIntoView({block: 'nearest'})" % choice)
                if phone:
                    page.touch([choice])
                    page.touch(())
                else:
                    page.click(choice)
                page.wait_for("!document.querySelector('.page-dialog')", what="the offer answered")
                page.wait_for("(n => !n.hidden && n.textContent.includes('is now ceilinglampnight.bmp'))"
                              "(document.getElementById('notice'))", what="the line on the picture")
                self.assertOnScreen(page, page.evaluate("%s(document.getElementById('notice'))" % WHERE),
                                    "the line on the picture")
            self.doCleanups()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder scripts/build-web fills")
    args, rest = parser.parse_known_args()
    PAGE = ServedPage.page = args.page
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
