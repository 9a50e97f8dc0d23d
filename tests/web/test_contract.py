"""The Win32 contract table (tests/contract) run against the web layer, in headless
chromium: the page runs googletest's rows and shows their output and result."""

import argparse
import sys
import unittest

from driver.browser import Browser, PageServer

ARGS = None


class Contract(unittest.TestCase):
    def test_every_row_holds_on_the_web_layer(self):
        with PageServer(ARGS.page) as server, Browser() as browser:
            page = browser.open(server.url("index.html"))
            page.wait_for("document.getElementById('desktop').dataset.result !== undefined",
                          timeout=120, what="the table's end")
            output = page.evaluate("document.getElementById('output').textContent")
            result = page.evaluate("document.getElementById('desktop').dataset.result")
        print(output)
        self.assertEqual(result, "0", "rows failed on the web layer")
        self.assertIn("PASSED", output)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the contract page's folder")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
