// The page's first frame and keys in Firefox, driven over WebDriver BiDi with
// puppeteer-core (test_firefox.py runs it on an Xvfb of its own, where Firefox has
// WebGL; headless it has none). Answers No to the start-up question, waits for the
// window's frames, chooses PICTURE and reads the page's line on it, walks with Up, switches to night with N and quits with Escape,
// leaving the canvas as first.png, walked.png and night.png in the output folder;
// prints what it saw as one line of JSON. Every wait is for something the page shows.
//
//   node tests/web/firefox_rows.mjs URL OUTPUT-FOLDER [PICTURE [FIREFOX]]
import puppeteer from "puppeteer-core";
import path from "node:path";

const [url, output, picture, firefox = "/usr/bin/firefox-esr"] = process.argv.slice(2);
const seen = {};
const browser = await puppeteer.launch({
  browser: "firefox", executablePath: firefox, headless: false,
  userDataDir: path.join(output, "profile"), defaultViewport: {width: 800, height: 700},
});
try {
  const page = await browser.newPage();
  const logged = [];
  page.on("console", (m) => logged.push(m.text()));
  page.on("pageerror", (e) => logged.push(String(e)));
  const until = (fn, ...args) => page.waitForFunction(fn, {polling: "raf", timeout: 30000}, ...args);
  const frames = () => page.evaluate(() => +document.getElementById("desktop").dataset.frames);
  const moreFrames = async (count) => {
    const target = (await frames()) + count;
    await until((n) => +document.getElementById("desktop").dataset.frames >= n, target);
  };
  const canvas = ".window:not([hidden]) canvas";
  const shot = async (name) => {
    await (await page.$(canvas)).screenshot({path: path.join(output, name)});
  };
  const hold = async (key, count) => {
    await page.keyboard.down(key);
    await moreFrames(count);
    await page.keyboard.up(key);
    await moreFrames(1);
  };

  await page.goto(url);
  await until(() => [...document.querySelectorAll(".box-caption")]
    .some((c) => c.textContent === "Start FullScreen?"));
  seen.question = await page.evaluate(() => document.querySelector(".box-text").textContent);
  await page.click(".box-buttons button:nth-child(2)");  // No
  await until((s) => { const c = document.querySelector(s); return c && c.dataset.title; }, canvas);
  seen.title = await page.evaluate((s) => document.querySelector(s).dataset.title, canvas);
  seen.focused = await page.evaluate(() => document.activeElement.tagName);
  seen.webgl = await page.evaluate(() => document.getElementById("graphics").textContent);
  await moreFrames(3);
  await shot("first.png");
  // A picture of gigabytes in a small file, refused from its header before any decode.
  if (picture) {
    await (await page.$("#picture-file")).uploadFile(picture);
    await until(() => { const n = document.getElementById("notice"); return !n.hidden && n.textContent; });
    seen.refusal = await page.evaluate(() => document.getElementById("notice").textContent);
    await page.click(canvas);  // the visitor's click back on the window
  }
  await hold("ArrowUp", 5);
  await shot("walked.png");
  await hold("n", 2);
  await moreFrames(2);
  await shot("night.png");
  await page.keyboard.down("Escape");
  await until(() => document.getElementById("desktop").dataset.state === "ended");
  await page.keyboard.up("Escape");
  seen.exitCode = await page.evaluate(() => +document.getElementById("desktop").dataset.exitCode);
  seen.ended = await page.evaluate(() => document.getElementById("ended-text").textContent);
  seen.logged = logged;
} finally {
  await browser.close();
}
console.log(JSON.stringify(seen));
