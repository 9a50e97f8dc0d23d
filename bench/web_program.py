"""Frames presented per second of the web build in headless chromium (SwiftShader's
WebGL, on the CPU as llvmpipe is), beside the Linux build's on Xvfb, measured one after
the other on the same machine; and what a first visit costs: the bytes the page loads
and the time from navigation to the start-up question.

The page's own count of SwapBuffers over a span of its own clock, twice: as a browser
shows it, one frame per animation frame (at most the display's rate, 60 here), and with
chromium's frame-rate limit off, where an animation frame comes as soon as the last one
is drawn: what the program and SwiftShader can draw. The Linux build's rate is counted
as whole_program.py counts it (X DAMAGE reports of its buffer swaps).

    /usr/bin/python3 bench/web_program.py --binary build/linux/hallway
        [--page build/web] [--seconds 10]

Run scripts/build-web first.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

from driver.browser import Browser, PageServer  # noqa: E402
from driver.viewer import FIRST_TITLE, START_CAPTION, HallwayRun  # noqa: E402
from whole_program import presents_per_second as x_presents_per_second  # noqa: E402

UNCAPPED = ["--disable-frame-rate-limit", "--disable-gpu-vsync"]


def presents_per_second(page_folder, seconds, flags):
    with PageServer(page_folder) as server, Browser(extra_flags=flags) as browser:
        page = browser.open(server.url("index.html"))
        page.answer(START_CAPTION, "No")
        page.wait_window(FIRST_TITLE)
        page.wait_frames(30)  # past the first frames' compiles
        # The count and the clock are read together, between two frames.
        now = "[+document.getElementById('desktop').dataset.frames, performance.now()]"
        frames0, t0 = page.evaluate(now)
        page.evaluate("new Promise(r => setTimeout(r, %d))" % int(seconds * 1000))
        frames1, t1 = page.evaluate(now)
        return (frames1 - frames0) / ((t1 - t0) / 1000.0), frames1 - frames0


# Notes the time the first dialog of the page appears, on the page's own clock.
QUESTION_WATCH = """new MutationObserver((m, o) => {
    if (document.querySelector('.box-caption')) { window.questionAt = performance.now(); o.disconnect(); }
  }).observe(document, {childList: true, subtree: true});"""


def first_visit(page_folder):
    """Milliseconds from navigation to the question, and the bytes of every file the page
    loaded (bodies as sent, the page itself included), in a fresh profile."""
    with PageServer(page_folder) as server, Browser() as browser:
        page = browser.open("about:blank")
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": QUESTION_WATCH})
        page.send("Page.navigate", {"url": server.url("index.html")})
        page.wait_for("window.questionAt")
        page.wait_for("document.readyState === 'complete'")
        loaded = page.evaluate("[...performance.getEntriesByType('navigation'),"
                               " ...performance.getEntriesByType('resource')]"
                               ".reduce((sum, e) => sum + e.encodedBodySize, 0)")
        return page.evaluate("questionAt"), loaded


def linux_presents_per_second(binary, seconds):
    with HallwayRun(binary, screen=(1024, 768), cwd=ROOT) as run:
        run.answer(START_CAPTION, "no", timeout=60)
        win = run.wait_viewer(FIRST_TITLE, timeout=60)
        rate = x_presents_per_second(run.x.display_name, win.id, seconds)
        run.escape(win)
        return rate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the Linux build's hallway")
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--visits", type=int, default=9, help="first visits to take the median of")
    args = parser.parse_args()
    visits = [first_visit(args.page) for _ in range(args.visits)]
    times = sorted(t for t, _ in visits)
    print("web, first visit: the question %.0f ms after navigation (median of %d, %.0f to %.0f),"
          " %d bytes loaded" % (times[len(times) // 2], len(times), times[0], times[-1],
                                 visits[-1][1]))
    rate, frames = linux_presents_per_second(args.binary, args.seconds)
    print("linux, Xvfb, windowed: %.1f frames per second (%d frames in %.0f s)"
          % (rate, frames, args.seconds))
    for name, flags in (("as shown (animation frames)", []), ("frame-rate limit off", UNCAPPED)):
        rate, frames = presents_per_second(args.page, args.seconds, flags)
        print("web, %s: %.1f frames per second (%d frames in %.0f s)"
              % (name, rate, frames, args.seconds))


if __name__ == "__main__":
    main()
