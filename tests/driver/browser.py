"""Debian's chromium, headless with SwiftShader's WebGL, driven over its DevTools protocol.

    from driver.browser import PageServer, Browser
    with PageServer("build/web/page") as server, Browser() as browser:
        page = browser.open(server.url("index.html"))
        page.answer("Start FullScreen?", "No")     # the page's dialog, by a real click
        page.wait_frames(3)                        # frames the page has presented
        img = page.picture()                       # the canvas, as driver.xdriver's Image
        page.hold("Up", frames=5)

The protocol runs over a pipe (--remote-debugging-pipe: NUL-separated JSON on file
descriptors 3 and 4), so nothing but the standard library is needed. Every wait is for
something the page shows; a wait that times out raises with what the page showed last.
"""

import base64
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time


from .image import Image
from .xdriver import end_with_driver, wait_until


class BrowserError(Exception):
    pass


def png_to_image(png):
    """driver.xdriver's Image of PNG bytes, through ImageMagick."""
    width, height = (int(v) for v in subprocess.run(
        ["identify", "-format", "%w %h", "png:-"], input=png, capture_output=True,
        check=True).stdout.split())
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png,
                         capture_output=True, check=True).stdout
    return Image(width, height, rgb)


class PageServer:
    """Serves a folder over http on 127.0.0.1 at a free port (wasm does not load from file://)."""

    def __init__(self, root, port=0):
        root = os.path.abspath(root)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=root, **kwargs)

            def log_message(self, *args):
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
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
            # The browser ends with the test, however the test ends (killed by a timeout
            # included); its own children end with it.
            end_with_driver(signal.SIGKILL)()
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

    def open(self, url, phone=False):
        """A new tab on url; with phone, a touch phone's (Page.as_phone)."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, target)
        if phone:
            page.as_phone()
        page.send("Page.enable")
        page.send("Runtime.enable")
        page.send("Log.enable")
        page.send("Page.navigate", {"url": url})
        page.wait_for("document.readyState === 'complete'")
        return page


class Page:
    """A tab. `doc` is the JavaScript expression of the document the helpers act on: the
    tab's own, or that of an iframe in it (whose offset clicks then add)."""

    def __init__(self, browser, session, target):
        self.browser = browser
        self.session = session
        self.target = target
        self.doc = "document"
        self.frame = None  # CSS selector of the iframe that holds `doc`

    def enter_frame(self, selector):
        self.frame = selector
        self.doc = "document.querySelector(%s).contentDocument" % json.dumps(selector)

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})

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
        return wait_until(lambda: self.evaluate(expression), timeout,
                          lambda: "the page to show %s\npage: %s\n%s" % (
                              what or expression, self.describe(), self.browser.log()),
                          interval=1, events=self)

    def take_events(self, block=0):
        """What wait_until waits on between looks: the page's next animation frame, the
        page's own event loop rather than a fixed time."""
        if block:
            self.evaluate("new Promise(r => requestAnimationFrame(() => r(1)))")

    def describe(self):
        return self.evaluate("""(() => { const d = %s; if (!d || !d.getElementById('desktop')) return 'no page';
            return JSON.stringify({
            boxes: [...d.querySelectorAll('.box')].map(b => b.innerText),
            windows: [...d.querySelectorAll('.window')].map(w => w.id + (w.hidden ? ' hidden' : '')),
            desktop: Object.assign({}, d.getElementById('desktop').dataset),
            ended: d.getElementById('ended').hidden ? '' : d.getElementById('ended').innerText,
            fullscreen: !!d.fullscreenElement}); })()""" % self.doc)

    def desktop(self, field):
        return self.evaluate("(%s.getElementById('desktop') || {dataset: {}}).dataset.%s" % (self.doc, field))

    def frames(self):
        return int(self.desktop("frames") or 0)

    def wait_frames(self, count, timeout=30):
        """Waits until `count` more frames than now have been presented."""
        target = self.frames() + count
        self.wait_for("+%s.getElementById('desktop').dataset.frames >= %d" % (self.doc, target),
                      timeout, "%d more frames" % count)

    def center_of(self, selector):
        box = self.evaluate("""(() => { const e = %s.querySelector(%s);
            if (!e) return null; const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; })()""" % (self.doc, json.dumps(selector)))
        if not box:
            raise BrowserError("nothing on the page matches %s\npage: %s" % (selector, self.describe()))
        if self.frame:
            offset = self.evaluate("""(() => { const r = document.querySelector(%s).getBoundingClientRect();
                return [r.left, r.top]; })()""" % json.dumps(self.frame))
            box = [box[0] + offset[0], box[1] + offset[1]]
        return box

    # -- the hallway's page ------------------------------------------------------

    def boxes(self):
        """The open dialogs as (caption, text, buttons)."""
        return [tuple(b[1:]) for b in self._boxes()]

    def _boxes(self):
        return self.evaluate("""[...%s.querySelectorAll('.box-backdrop')].map(b =>
            [b.dataset.box, b.querySelector('.box-caption').textContent,
             b.querySelector('.box-text').textContent,
             [...b.querySelectorAll('button')].map(x => x.textContent)])""" % self.doc)

    def wait_box(self, caption, timeout=30):
        self.wait_for("[...%s.querySelectorAll('.box-caption')].some(c => c.textContent === %s)"
                      % (self.doc, json.dumps(caption)), timeout, "the dialog %r" % caption)
        return [tuple(b[1:]) for b in self._boxes() if b[1] == caption][0]

    def answer(self, caption, button, timeout=30):
        """Waits for the dialog and clicks its button; gives the dialog as it was."""
        self.wait_box(caption, timeout)
        number, caption, text, buttons = [b for b in self._boxes() if b[1] == caption][0]
        self.click("[data-box='%s'] .box-buttons button:nth-child(%d)"
                   % (number, buttons.index(button) + 1))
        self.wait_for("!%s.querySelector(\"[data-box='%s']\")" % (self.doc, number), timeout,
                      "the dialog to close")
        return (caption, text, buttons)

    def window(self):
        """The visible window: its kind (framed or popup), title and canvas size."""
        return self.evaluate("""(() => { const w = %s.querySelector('.window:not([hidden])');
            if (!w) return null; const c = w.querySelector('canvas');
            return [w.classList.contains('popup') ? 'popup' : 'framed', c.dataset.title,
                    c.width, c.height, w.id]; })()""" % self.doc)

    def wait_window(self, title, timeout=30):
        self.wait_for("(() => { const w = %s.querySelector('.window:not([hidden]) canvas');"
                      " return w && w.dataset.title === %s; })()" % (self.doc, json.dumps(title)),
                      timeout, "a window titled %r" % title)
        self.wait_frames(2, timeout)
        return self.window()

    def fullscreen(self):
        return self.evaluate("!!%s.fullscreenElement" % self.doc)

    def ended(self):
        return self.desktop("state") == "ended"

    def wait_ended(self, timeout=30):
        self.wait_for("%s.getElementById('desktop').dataset.state === 'ended'" % self.doc,
                      timeout, "the program to end")
        return int(self.desktop("exitCode"))

    def hold(self, key, frames=3):
        """Holds a key for `frames` presented frames: the program polls its keys once a
        frame, so a press and release in one frame would do nothing."""
        self.key(key, True)
        self.wait_frames(frames)
        self.key(key, False)
        self.wait_frames(1)

    def picture(self, selector=".window:not([hidden]) canvas"):
        return png_to_image(self.screenshot(selector))

    def write_file(self, path, data):
        """Writes bytes into the running program's file system (pic/ is there)."""
        self.evaluate("program.FS.writeFile(%s, new Uint8Array(%s)), 1" % (json.dumps(path), list(data)))

    def click(self, selector):
        """A real mouse click, which counts as the user's gesture the Fullscreen API asks for."""
        x, y = self.center_of(selector)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "clickCount": 1})

    KEYS = {"Escape": (27, "Escape", "Escape"), "Up": (38, "ArrowUp", "ArrowUp"),
            "Down": (40, "ArrowDown", "ArrowDown"), "Left": (37, "ArrowLeft", "ArrowLeft"),
            "Right": (39, "ArrowRight", "ArrowRight"), "F1": (112, "F1", "F1"),
            "d": (68, "KeyD", "d"), "n": (78, "KeyN", "n"), "Return": (13, "Enter", "Enter"),
            "Tab": (9, "Tab", "Tab"), "Space": (32, "Space", " "), "y": (89, "KeyY", "y")}

    def key(self, name, down=True, shift=False):
        vk, code, key = self.KEYS[name]
        params = {"type": "keyDown" if down else "keyUp", "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "code": code, "key": key,
                  "modifiers": 8 if shift else 0}
        if down and (len(key) == 1 or key == "Enter"):
            # The character is what makes Enter act on a focused button.
            params["text"] = "\r" if key == "Enter" else key
        self.send("Input.dispatchKeyEvent", params)

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)

    def choose_files(self, paths, selector="#picture-file"):
        """Puts files into the page's file input, as the browser's chooser does."""
        node = self.send("DOM.getDocument")["root"]["nodeId"]
        chooser = self.send("DOM.querySelector", {"nodeId": node, "selector": selector})["nodeId"]
        self.send("DOM.setFileInputFiles", {"nodeId": chooser, "files": list(paths)})

    def as_phone(self, width=390, height=844):
        """From the next navigation on, a touch phone held upright."""
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def touch(self, selectors):
        """Fingers down on the middle of each element, all at once; touch(()) lifts them."""
        points = [dict(zip(("x", "y"), self.center_of(s)), id=i) for i, s in enumerate(selectors)]
        self.send("Input.dispatchTouchEvent",
                  {"type": "touchStart" if points else "touchEnd", "touchPoints": points})

    def hold_touch(self, selectors, frames=3):
        """Fingers on the controls for `frames` presented frames, then lifted."""
        self.touch(selectors)
        self.wait_frames(frames)
        self.touch(())
        self.wait_frames(1)

    def console(self):
        """The texts the page has logged (console and the browser's own warnings)."""
        texts = []
        for event in self.browser._events:
            if event.get("sessionId") != self.session:
                continue
            if event.get("method") == "Log.entryAdded":
                texts.append(event["params"]["entry"]["text"])
            elif event.get("method") == "Runtime.consoleAPICalled":
                texts.append(" ".join(str(a.get("value", a.get("description", "")))
                                      for a in event["params"]["args"]))
        return texts

    def screenshot(self, selector):
        """PNG bytes of the element's box on the page, at one device pixel per CSS pixel."""
        # The clip is on the document, the element's box on the viewport: a scrolled page
        # adds its scroll.
        rect = self.evaluate("""(() => { const r = %s.querySelector(%s).getBoundingClientRect();
            return [r.left + scrollX, r.top + scrollY, r.width, r.height]; })()"""
                             % (self.doc, json.dumps(selector)))
        clip = {"x": rect[0], "y": rect[1], "width": rect[2], "height": rect[3], "scale": 1}
        data = self.send("Page.captureScreenshot", {"format": "png", "clip": clip})["data"]
        return base64.b64decode(data)
