"use strict";
// The page around the program: starting it (again), the touch controls, the pictures a
// visitor drops or chooses, and what the browser's graphics allow. load.js loads the
// program's files and keeps the page for visits without a network.
const pictures = [
  ["try.bmp", "the floor"],
  ["wall.bmp", "the back and left walls"],
  ["rightwall.bmp", "the right wall"],
  ["ceilinglampday.bmp", "the lamps by day"],
  ["ceilinglampnight.bmp", "the lamps by night"],
];
const desktop = document.getElementById("desktop");
const endedText = document.getElementById("ended-text");
const restart = document.getElementById("restart");
const shippedButton = document.getElementById("shipped");
const notice = document.getElementById("notice");
let program = null;
let shipped = [];  // [[name, bytes]] as the page packs them, for putting them back

// The page's line about a picture, where the visitor sees it: over the picture in
// fullscreen, else scrolled into view (below the fold on a phone held sideways).
function tell(text) {
  notice.textContent = text;
  notice.hidden = !text;
  placeNotice();
  if (text && !document.fullscreenElement) notice.scrollIntoView({block: "nearest"});
}

const noticePlace = notice.previousElementSibling;

function placeNotice() {
  if (document.fullscreenElement) document.fullscreenElement.appendChild(notice);
  else if (notice.previousElementSibling !== noticePlace) noticePlace.after(notice);
}

function showGraphics(version) {
  const note = document.getElementById("graphics");
  note.textContent = version === 1
    ? "This browser offers WebGL 1 only: a picture whose sides are not powers of two " +
      "(such as 800 x 600) shows plain white there."
    : version === 0
    ? "This browser gave the page no WebGL context (WebGL is switched off, or not offered " +
      "for this graphics hardware), so the hallway cannot be drawn."
    : "";
  note.hidden = !note.textContent;
}

function start() {
  endedText.textContent = "";
  restart.hidden = true;
  desktop.dataset.frames = "0";
  desktop.dataset.state = "running";
  let kept = [];
  const module = {
    desktop: desktop,
    onGraphics: showGraphics,
    onGraphicsLost: (lost) => { document.getElementById("graphics-lost").hidden = !lost; },
    onProgramEnded: (code) => {
      program = null;
      desktop.dataset.state = "ended";
      desktop.dataset.exitCode = String(code);
      endedText.textContent = "The program has ended (exit code " + code + ").";
      restart.hidden = false;
      restart.focus();
    },
    // The visitor's pictures are in pic/ before the program starts.
    preRun: [() => {
      if (!Pictures.anyKept()) return;
      module.addRunDependency("kept pictures");
      Pictures.stored().then((list) => {
        kept = list;
        module.removeRunDependency("kept pictures");
      });
    }],
    onRuntimeInitialized: () => {
      shipped = pictures.map(([name]) => [name, module.FS.readFile("/pic/" + name)]);
      for (const [name, bytes] of kept) module.FS.writeFile("/pic/" + name, bytes);
      shippedButton.hidden = kept.length === 0;
    },
  };
  Load.start(module).then((instance) => {
    program = instance;
    showNextOffer();
  }, () => {
    desktop.dataset.state = "failed";
  });
}

// Pictures dropped or chosen, offered one at a time, and only while no box of the
// program is open: the box has the keyboard, as on the desktop.
const offers = [];
let offering = false;

function offerPicture(file) {
  offers.push(file);
  showNextOffer();
}

function showNextOffer() {
  if (offering || !offers.length || !program || desktop.querySelector(".box-backdrop")) return;
  offering = true;
  const file = offers.shift();
  Pictures.prepare(file, largestTextureSide(), bitmapDamage).then(
    (bytes) => askWhich(file.name, bytes),
    (refused) => {
      tell(refused.message);
      offered();
    });
}

// The largest texture side of the browser's graphics, as the program's context has it:
// asked once of a context of the same kind (the program's own canvas is not asked, as
// a canvas between two of its contexts would take the page's context for good).
let largestSide = null;

function largestTextureSide() {
  if (largestSide === null) {
    const canvas = document.createElement("canvas");
    const gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
    largestSide = gl ? gl.getParameter(gl.MAX_TEXTURE_SIZE) : 0;
    const lose = gl && gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
  }
  return largestSide;
}

// What the program's own decoder finds wrong with a bitmap, or null (picture_check.cpp;
// the codes are its BitmapFailure).
const damages = [null, "it is empty or cut short", "its header is of a kind the program does not read",
                 "its pixels are damaged or of a kind the program does not read",
                 "there is not the memory to read it"];

function bitmapDamage(bytes) {
  const at = program._malloc(bytes.length || 1);
  if (!at) return damages[4];
  program.HEAPU8.set(bytes, at);
  // Its size was judged already: the decoder is not to turn it away for that.
  const failure = program._web_picture_damage(at, bytes.length, 1 << 30);
  program._free(at);
  return damages[failure] || null;
}

function offered() {
  offering = false;
  showNextOffer();
}

// Asks which of the five pictures the file replaces, then writes it where the program
// reads its pictures on every frame, and keeps it.
function askWhich(fileName, bytes) {
  const dialog = document.createElement("div");
  dialog.className = "page-dialog";
  dialog.setAttribute("role", "dialog");
  dialog.setAttribute("aria-labelledby", "replace-caption");
  dialog.setAttribute("aria-describedby", "replace-text");
  dialog.innerHTML = "<h2 id=replace-caption>Replace a picture</h2><p id=replace-text></p>" +
                     "<div class=choices></div>";
  dialog.querySelector("p").textContent = "Which picture does " + fileName + " replace?";
  const before = document.activeElement;
  const close = () => {
    const hadFocus = dialog.contains(document.activeElement);
    dialog.remove();
    openDialog = null;
    // The focus goes back where it was, the program's canvas as a rule (a box that had
    // it is gone by now).
    const back = before && before.isConnected && before !== document.body ? before
      : desktop.querySelector(".window:not([hidden]) canvas");
    if (hadFocus && back) back.focus({preventScroll: true});
    offered();
  };
  const choices = dialog.querySelector(".choices");
  for (const [name, what] of pictures) {
    const button = document.createElement("button");
    button.textContent = name + " (" + what + ")";
    button.dataset.picture = name;
    button.onclick = () => {
      if (program) program.FS.writeFile("/pic/" + name, bytes);
      close();
      shippedButton.hidden = false;
      Pictures.keep(name, bytes).then(
        () => tell(fileName + " is now " + name + " (" + what + "), kept in this browser " +
                   "until you put the shipped pictures back."),
        () => tell(fileName + " is now " + name + " (" + what + "), but this browser keeps " +
                   "no pictures for the page: it is gone after a reload."));
    };
    choices.appendChild(button);
  }
  const cancel = document.createElement("button");
  cancel.textContent = "Cancel";
  cancel.onclick = close;
  choices.appendChild(cancel);
  dialog.addEventListener("keydown", (e) => { if (e.key === "Escape") close(); });
  openDialog = dialog;
  placeDialog();
  choices.firstChild.focus();
}

// The page's dialog open now, if any: it goes where the screen shows it, into the
// fullscreen element while there is one (else the page's main part), and keeps the
// keyboard when it moves there.
let openDialog = null;

function placeDialog() {
  const host = document.fullscreenElement || document.getElementById("page");
  if (!openDialog || openDialog.parentNode === host) return;
  const focused = openDialog.contains(document.activeElement) ? document.activeElement : null;
  host.appendChild(openDialog);
  (focused || openDialog.querySelector("button")).focus({preventScroll: true});
}

function putShippedBack() {
  Pictures.forget().catch(() => {});
  if (program) for (const [name, bytes] of shipped) program.FS.writeFile("/pic/" + name, bytes);
  shippedButton.hidden = true;
  tell("The shipped pictures are back.");
}

// Each touch control holds its key while a finger stays on it; several at once.
function holdOnTouch(button) {
  const fingers = new Set();
  const press = (down) => { if (program) program.pressKey(button.dataset.code, down); };
  button.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    button.setPointerCapture(e.pointerId);
    if (fingers.size === 0) press(true);
    fingers.add(e.pointerId);
  });
  const lift = (e) => {
    if (!fingers.delete(e.pointerId) || fingers.size) return;
    press(false);
  };
  button.addEventListener("pointerup", lift);
  button.addEventListener("pointercancel", lift);
  button.addEventListener("lostpointercapture", lift);
  button.addEventListener("contextmenu", (e) => e.preventDefault());
  // Activated from a keyboard or a screen reader: pressed for two frames, so that the
  // program, which looks at its keys once a frame, sees it.
  button.addEventListener("click", (e) => {
    if (e.detail !== 0 || fingers.size) return;
    press(true);
    requestAnimationFrame(() => requestAnimationFrame(() => press(false)));
  });
}

for (const button of document.querySelectorAll("#touch button")) holdOnTouch(button);
restart.onclick = start;
shippedButton.onclick = putShippedBack;
const chooser = document.getElementById("picture-file");
document.getElementById("choose").onclick = () => chooser.click();
chooser.onchange = () => {
  for (const file of chooser.files) offerPicture(file);
  chooser.value = "";
};
document.addEventListener("fullscreenchange", () => {
  placeDialog();
  placeNotice();
});
// A box of the program that closes lets the next offer through.
new MutationObserver(showNextOffer).observe(desktop, {childList: true});
document.addEventListener("dragover", (e) => { e.preventDefault(); desktop.classList.add("dropping"); });
document.addEventListener("dragleave", () => desktop.classList.remove("dropping"));
document.addEventListener("drop", (e) => {
  e.preventDefault();
  desktop.classList.remove("dropping");
  for (const file of e.dataTransfer.files) offerPicture(file);
});
Load.onRetry(start);
start();
