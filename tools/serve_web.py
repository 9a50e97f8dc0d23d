"""Serves the web page (build/web/page) on 127.0.0.1 and prints its address, until Ctrl+C.

    python3 tools/serve_web.py [--port N] [FOLDER]

A file the build compressed beside itself (NAME.br, NAME.gz: scripts/build-web makes
them) is sent compressed to a browser that takes that encoding, with the original's
type; what a host must do for the same is in the README. Anything else is sent as it
is. Only files in the folder are served, and no listing of it.
"""

import argparse
import http.server
import os
import threading

# The encodings the build makes, the better first.
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]
TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".html": "text/html; charset=utf-8"}


def accepted(header):
    """The content codings an Accept-Encoding header takes (a q of 0 refuses one)."""
    taken = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = params.strip()
        if q.startswith("q=") and float(q[2:] or 0) == 0:
            continue
        taken.add(name.strip().lower())
    return taken


class PageHandler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def log_message(self, *args):
        pass

    def list_directory(self, path):
        self.send_error(404)
        return None

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path) or path.endswith((".br", ".gz")):
            self.send_error(404)
            return None
        taken = accepted(self.headers.get("Accept-Encoding"))
        for coding, suffix in ENCODINGS:
            if coding in taken and os.path.isfile(path + suffix):
                return self.send_file(path + suffix, self.guess_type(path), coding)
        return self.send_file(path, self.guess_type(path), None)

    def send_file(self, path, content_type, coding):
        f = open(path, "rb")
        try:
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            if coding:
                self.send_header("Content-Encoding", coding)
            # Which file is sent depends on the request's encodings: caches must know.
            self.send_header("Vary", "Accept-Encoding")
            # Revalidated on every visit: a new build is taken at once (the service
            # worker keeps the files for visits without a network).
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise


class PageServer:
    """The server on 127.0.0.1 at port (0: a free one), in a thread of its own."""

    def __init__(self, root, port=0):
        root = os.path.abspath(root)

        class Handler(PageHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self._server.server_address[1], path)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build/web/page")
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    args = parser.parse_args()
    with PageServer(args.folder, port=args.port) as server:
        print("run: the hallway is at %s (Ctrl+C ends the server)" % server.url(), flush=True)
        try:
            threading.Event().wait()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
