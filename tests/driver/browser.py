"""Debian's chromium, headless with SwiftShader's WebGL, driven over its DevTools protocol.

    with PageServer("build/web") as server, Browser() as browser:
        page = browser.open(server.url("index.html"))
        page.wait_for("document.querySelector('.box-caption')")
        page.click(".box-buttons button[data-answer='7']")
        page.wait_for("+document.getElementById('desktop').dataset.frames > 3")
        png = page.screenshot("canvas")

The protocol runs over a pipe (--remote-debugging-pipe: NUL-separated JSON on file
descriptors 3 and 4), so nothing but the standard library is needed. Every wait is for
something the page shows; a wait that times out raises with what the page showed last.
"""

import base64
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class BrowserError(Exception):
    pass


class PageServer:
    """Serves a folder over http on 127.0.0.1 at a free port (wasm does not load from file://)."""

    def __init__(self, root):
        root = os.path.abspath(root)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self._server.server_address[1], path)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()


def chromium_flags(extra=()):
    flags = ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--no-first-run", "--no-default-browser-check",
             "--disable-extensions", "--disable-background-networking", "--mute-audio",
             "--window-size=800,700", "--remote-debugging-pipe"]
    # The sandbox needs user namespaces that root may not use; only then is it left out.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags + list(extra)


class Browser:
    def __init__(self, extra_flags=(), binary="chromium"):
        self._profile = tempfile.mkdtemp(prefix="hallway-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def pipe_ends_on_3_and_4():
            # Moved above 4 first so that neither dup2 overwrites the other end.
            r, w = os.dup(to_browser_r) + 10, os.dup(from_browser_w) + 10
            os.dup2(to_browser_r, r)
            os.dup2(from_browser_w, w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self._proc = subprocess.Popen(
            [shutil.which(binary) or binary, "--user-data-dir=" + self._profile]
            + chromium_flags(extra_flags) + ["about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            pass_fds=(3, 4), preexec_fn=pipe_ends_on_3_and_4)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._buffer = b""
        self._events = []
        self._stderr = []
        threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read_stderr(self):
        for line in self._proc.stderr:
            self._stderr.append(line.decode(errors="replace"))

    def log(self):
        return "".join(self._stderr[-40:])

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._proc.poll() is None:
            try:
                self.send("Browser.close", timeout=10)
            except BrowserError:
                pass
            try:
                self._proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._proc.kill()
                self._proc.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self._profile, ignore_errors=True)

    def _read_message(self, deadline):
        import select
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("no answer from chromium in time\n" + self.log())
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise BrowserError("chromium closed its pipe\n" + self.log())
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, params=None, session=None, timeout=30):
        self._next_id += 1
        request = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = session
        os.write(self._to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            message = self._read_message(deadline)
            if message.get("id") == self._next_id:
                if "error" in message:
                    raise BrowserError("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            self._events.append(message)

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session)
        page.send("Page.enable")
        page.send("Runtime.enable")
        page.send("Page.navigate", {"url": url})
        page.wait_for("document.readyState === 'complete'")
        return page


class Page:
    def __init__(self, browser, session):
        self.browser = browser
        self.session = session

    def send(self, method, params=None, timeout=30):
        return self.browser.send(method, params, self.session, timeout)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, what=None):
        """Waits until the expression is truthy on the page; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("the page never showed %s\npage: %s\n%s" % (
                    what or expression, self.describe(), self.browser.log()))
            # The page's own event loop: the next animation frame, not a fixed time.
            self.evaluate("new Promise(r => requestAnimationFrame(() => r(1)))")

    def describe(self):
        return self.evaluate("""JSON.stringify({
            boxes: [...document.querySelectorAll('.box')].map(b => b.innerText),
            windows: [...document.querySelectorAll('.window')].map(w => w.id + (w.hidden ? ' hidden' : '')),
            desktop: Object.assign({}, document.getElementById('desktop').dataset),
            ended: document.getElementById('ended').innerText,
            fullscreen: !!document.fullscreenElement})""")

    def frames(self):
        return int(self.evaluate("document.getElementById('desktop').dataset.frames") or 0)

    def wait_frames(self, count, timeout=30):
        """Waits until `count` more frames than now have been presented."""
        target = self.frames() + count
        self.wait_for("+document.getElementById('desktop').dataset.frames >= %d" % target,
                      timeout, "%d more frames" % count)

    def center_of(self, selector):
        box = self.evaluate("""(() => { const e = document.querySelector(%s);
            if (!e) return null; const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; })()""" % json.dumps(selector))
        if not box:
            raise BrowserError("nothing on the page matches %s\npage: %s" % (selector, self.describe()))
        return box

    def click(self, selector):
        """A real mouse click, which counts as the user's gesture the Fullscreen API asks for."""
        x, y = self.center_of(selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "clickCount": 1})

    KEYS = {"Escape": (27, "Escape", "Escape"), "Up": (38, "ArrowUp", "ArrowUp"),
            "Down": (40, "ArrowDown", "ArrowDown"), "Left": (37, "ArrowLeft", "ArrowLeft"),
            "Right": (39, "ArrowRight", "ArrowRight"), "F1": (112, "F1", "F1"),
            "d": (68, "KeyD", "d"), "n": (78, "KeyN", "n"), "Return": (13, "Enter", "Enter")}

    def key(self, name, down=True):
        vk, code, key = self.KEYS[name]
        params = {"type": "keyDown" if down else "keyUp", "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "code": code, "key": key}
        if down and len(key) == 1:
            params["text"] = key
        self.send("Input.dispatchKeyEvent", params)

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)

    def screenshot(self, selector):
        """PNG bytes of the element's box on the page, at one device pixel per CSS pixel."""
        rect = self.evaluate("""(() => { const r = document.querySelector(%s).getBoundingClientRect();
            return [r.left, r.top, r.width, r.height]; })()""" % json.dumps(selector))
        clip = {"x": rect[0], "y": rect[1], "width": rect[2], "height": rect[3], "scale": 1}
        data = self.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        return base64.b64decode(data)
