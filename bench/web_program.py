"""Frames presented per second of the web build in headless chromium (SwiftShader's
WebGL, on the CPU as llvmpipe is), beside the Linux build's on Xvfb, measured one after
the other on the same machine; what a first visit costs: the bytes the page loads and
the time from navigation to the start-up question; and the page's Lighthouse scores on
the mobile and desktop profiles (Lighthouse from node_modules, scripts/install-web-tools,
on Debian's chromium). The page is served by the project's server (tools/serve_web.py),
which sends the build's compressed copies.

The page's own count of SwapBuffers over a span of its own clock, twice: as a browser
shows it, one frame per animation frame (at most the display's rate, 60 here), and with
chromium's frame-rate limit off, where an animation frame comes as soon as the last one
is drawn: what the program and SwiftShader can draw. The Linux build's rate is counted
as whole_program.py counts it (X DAMAGE reports of its buffer swaps).

    /usr/bin/python3 bench/web_program.py --binary build/linux/hallway
        [--page build/web/page] [--seconds 10] [--visits 9] [--lighthouse-runs 5]

Run scripts/build-web first.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

sys.path.insert(0, os.path.join(ROOT, "tools"))
from driver.browser import Browser, chromium_flags  # noqa: E402
from serve_web import PageServer  # noqa: E402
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


LIGHTHOUSE = os.path.join(ROOT, "node_modules", ".bin", "lighthouse")
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]


def lighthouse(page_folder, desktop):
    """The page's Lighthouse scores (0 to 100) by category, and its metrics, in one run:
    the mobile profile (a mid-range phone on a slow 4G network, simulated) or desktop."""
    # Headless with SwiftShader as the suites run it; no pipe: Lighthouse connects itself.
    flags = [f for f in chromium_flags() if f != "--remote-debugging-pipe"]
    with PageServer(page_folder) as server, tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.json")
        subprocess.run([LIGHTHOUSE, server.url("index.html"), "--quiet", "--output=json",
                        "--output-path=" + report, "--chrome-flags=" + " ".join(flags),
                        "--only-categories=" + ",".join(CATEGORIES)]
                       + (["--preset=desktop"] if desktop else []),
                       env=dict(os.environ, CHROME_PATH="/usr/bin/chromium"), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            result = json.load(f)
    scores = {c: round(100 * result["categories"][c]["score"]) for c in CATEGORIES}
    metrics = {a: result["audits"][a]["numericValue"] for a in
               ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time")}
    return scores, metrics


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def print_lighthouse(page_folder, runs):
    for name, desktop in (("mobile", False), ("desktop", True)):
        results = [lighthouse(page_folder, desktop) for _ in range(runs)]
        performance = [s["performance"] for s, _ in results]
        others = ", ".join("%s %d" % (c, min(s[c] for s, _ in results)) for c in CATEGORIES[1:])
        lcp = median(m["largest-contentful-paint"] for _, m in results)
        fcp = median(m["first-contentful-paint"] for _, m in results)
        print("web, Lighthouse %s: performance %d (median of %d, %d to %d; FCP %.1f s, LCP %.1f s),"
              " lowest %s" % (name, median(performance), runs, min(performance), max(performance),
                              fcp / 1000, lcp / 1000, others))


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
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web", "page"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--visits", type=int, default=9, help="first visits to take the median of")
    parser.add_argument("--lighthouse-runs", type=int, default=5,
                        help="Lighthouse runs of each profile to take the median of (0: none)")
    args = parser.parse_args()
    if args.lighthouse_runs:
        print_lighthouse(args.page, args.lighthouse_runs)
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
