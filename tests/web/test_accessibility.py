"""The page checked with axe-core (node_modules, scripts/install-web-tools) in Debian's
headless chromium, with every rule axe runs by default, in each state a visitor meets:
the start-up question, the hallway running, the offer that asks which picture a file
replaces, and the program ended; on a desktop and on a touch phone. No violation is
allowed; a failure lists each rule with the elements it found."""

import argparse
import os
import sys
import unittest

from driver.viewer import FIRST_TITLE, START_CAPTION
from test_page import ServedPage

PAGE = None
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "node_modules",
                   "axe-core", "axe.min.js")

# The violations as [rule, impact, [element, ...]].
RUN = """axe.run(document).then(r => r.violations.map(v =>
    [v.id, v.impact, v.nodes.map(n => n.html.slice(0, 120))]))"""


class Accessibility(ServedPage):
    @classmethod
    def setUpClass(cls):
        with open(AXE) as f:
            cls.axe = f.read()
        super().setUpClass()

    def violations(self, page):
        if not page.evaluate("typeof axe !== 'undefined'"):
            page.evaluate(self.axe + ";1")
        return page.evaluate(RUN)

    def test_every_state_on_a_desktop_and_a_phone(self):
        for phone in (False, True):
            page = self.browser.open(self.server.url("index.html"), phone=phone)
            self.addCleanup(page.close)
            self.addCleanup(page.send, "Storage.clearDataForOrigin",
                            {"origin": self.server.url().rstrip("/"), "storageTypes": "all"})
            found = {}
            page.wait_box(START_CAPTION)
            found["the question"] = self.violations(page)
            page.answer(START_CAPTION, "No")
            page.wait_window(FIRST_TITLE)
            found["running"] = self.violations(page)
            page.choose_files([self.red])
            page.wait_for("!!document.querySelector('.page-dialog')", what="the offer")
            found["the offer"] = self.violations(page)
            page.click(".page-dialog button[data-picture='wall.bmp']")
            page.wait_for("!document.querySelector('.page-dialog')", what="the offer answered")
            page.key("Escape")
            page.wait_ended()
            page.key("Escape", False)
            found["ended"] = self.violations(page)
            for state, violations in found.items():
                with self.subTest(state, phone=phone):
                    self.assertEqual(violations, [])
            self.doCleanups()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder scripts/build-web fills")
    args, rest = parser.parse_known_args()
    PAGE = ServedPage.page = args.page
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
