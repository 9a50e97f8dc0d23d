"""The page as the project's server (tools/serve_web.py) sends it: each file the build
compressed beside itself goes, to a browser that takes the encoding, as that copy, which
gives the file back byte for byte; to one that takes neither, or refuses them, as it is.
The copies are the same bytes in every build (gzip stores no name or time). Nothing but
the folder's files is served: no listing, nothing above it, no copy by its own name."""

import argparse
import gzip
import http.client
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from serve_web import PageServer  # noqa: E402

PAGE = None


def get(server, path, encoding=None):
    """Status, headers and body of a GET, with Accept-Encoding when given."""
    port = int(server.url().rsplit(":", 1)[1].strip("/"))
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request("GET", "/" + path,
                           headers={"Accept-Encoding": encoding} if encoding is not None else {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def unbrotli(data):
    return subprocess.run(["brotli", "-d", "-c"], input=data, capture_output=True,
                          check=True).stdout


class Serving(unittest.TestCase):
    def test_compressed_copies_go_to_browsers_that_take_them(self):
        names = sorted(n[:-3] for n in os.listdir(PAGE) if n.endswith(".gz"))
        self.assertIn("hallway.wasm", names)
        self.assertIn("index.html", names)
        cases = [
            # Accept-Encoding, the coding sent
            ("gzip, deflate, br", "br"),
            ("gzip", "gzip"),
            ("br;q=0, gzip", "gzip"),
            ("", None),
            ("identity", None),
            ("gzip;q=0", None),
        ]
        with PageServer(PAGE) as server:
            for name in names:
                with open(os.path.join(PAGE, name), "rb") as f:
                    original = f.read()
                for accept, coding in cases:
                    if coding == "br" and not os.path.exists(os.path.join(PAGE, name + ".br")):
                        coding = "gzip"
                    with self.subTest(name=name, accept=accept):
                        status, headers, body = get(server, name, accept)
                        self.assertEqual(status, 200)
                        self.assertEqual(headers.get("Content-Encoding"), coding)
                        self.assertEqual(headers.get("Vary"), "Accept-Encoding")
                        self.assertEqual(int(headers["Content-Length"]), len(body))
                        decoded = {"br": unbrotli, "gzip": gzip.decompress,
                                   None: lambda b: b}[coding](body)
                        self.assertEqual(decoded, original)
                # gzip's header: no name (FNAME flag clear), no time.
                with open(os.path.join(PAGE, name + ".gz"), "rb") as f:
                    head = f.read(10)
                self.assertEqual(head[3] & 0x08, 0, name)
                self.assertEqual(head[4:8], b"\0\0\0\0", name)
            status, headers, _ = get(server, "hallway.wasm", "gzip")
            self.assertEqual(headers["Content-Type"], "application/wasm")
            status, headers, _ = get(server, "", "gzip")
            self.assertEqual((status, headers.get("Content-Encoding")), (200, "gzip"))
            self.assertTrue(headers["Content-Type"].startswith("text/html"))

    def test_nothing_but_the_folders_files(self):
        with PageServer(PAGE) as server:
            for path in ("hallway.wasm.gz", "index.html.br", "missing.js", "../CMakeCache.txt",
                         "%2e%2e/CMakeCache.txt"):
                with self.subTest(path):
                    self.assertEqual(get(server, path, "gzip")[0], 404)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, help="the folder scripts/build-web fills")
    args, rest = parser.parse_known_args()
    PAGE = args.page
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
