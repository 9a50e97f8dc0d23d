"use strict";
// Loads the program's three files (hallway.js, hallway.wasm, hallway.data) as one set
// for each start, with their progress on the window's place, and on any failure a line
// that says what failed with a way to try again. Keeps the page's files for visits
// without a network (service-worker.js) and tells the visitor when a new version of the
// page is ready: it runs from the next start.
const Load = (() => {
  const files = ["hallway.js", "hallway.wasm", "hallway.data"];
  const line = document.getElementById("loading");
  const lineText = document.getElementById("loading-text");
  const retry = document.getElementById("retry");
  const versionLine = document.getElementById("version");
  let script = null;       // the text of the program's script the page runs
  let newVersion = null;   // the waiting service worker of a newer version of the page
  let takingOver = false;  // the new version was asked to take over: the page reloads
  let replaced = false;    // a new version took over (from another tab): the next start reloads
  let running = false;

  class Failure extends Error {
    constructor(message, reload) {
      super(message);
      this.reload = reload;  // trying again takes the whole page again
    }
  }

  function show(text, failed, reload) {
    lineText.textContent = text;
    line.hidden = false;
    line.dataset.state = failed ? "failed" : "loading";
    retry.hidden = !failed;
    retry.dataset.reload = reload ? "1" : "";
  }

  function kilobytes(bytes) {
    return Math.ceil(bytes / 1024) + " kB";
  }

  // The file's bytes, reporting each chunk as it arrives.
  function fetchFile(name, progress) {
    return fetch(name).catch(() => {
      throw new Failure(name + " could not be downloaded: the connection failed.");
    }).then((response) => {
      if (!response.ok)
        throw new Failure(name + " could not be downloaded: the server answered " +
                          response.status + (response.statusText ? " " + response.statusText : "") + ".");
      // A compressed file's length is not what its reader gives: no total is known.
      const compressed = response.headers.get("Content-Encoding");
      progress(name, 0, compressed ? 0 : +response.headers.get("Content-Length") || 0);
      const reader = response.body.getReader();
      const chunks = [];
      let received = 0;
      const next = () => reader.read().then(({done, value}) => {
        if (done) return new Blob(chunks).arrayBuffer();
        chunks.push(value);
        received += value.length;
        progress(name, received);
        return next();
      });
      return next().catch(() => {
        throw new Failure(name + " could not be downloaded: the connection broke off.");
      });
    });
  }

  function hex(buffer) {
    return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // The three files are one build's when each is the file the build's list names. A
  // script and a wasm of two builds may even link, and then run wrongly.
  // NOTE: browsers give digests only to secure pages (https, or this machine); elsewhere
  // the page runs unchecked, as it has no service worker there either.
  function checkBuild(build, loaded) {
    if (!(window.crypto && crypto.subtle)) return Promise.resolve();
    return Promise.all(loaded.map((bytes) => crypto.subtle.digest("SHA-256", bytes)))
      .then((digests) => digests.forEach((digest, i) => {
        if (hex(digest) !== build.files[files[i]])
          throw new Failure(files[i] + " is not of the build the page lists: the page was " +
                            "being updated on the server.", true);
      }));
  }

  function fetchBuild() {
    return fetch("build.json", {cache: "no-cache"}).then((response) => {
      if (!response.ok) throw new Error();
      return response.json();
    }).catch(() => {
      throw new Failure("build.json, the list of the page's files, could not be downloaded.");
    });
  }

  function fetchAll() {
    const received = {}, sizes = {};
    let failed = false;  // the other files' progress no longer counts
    const progress = (name, bytes, size) => {
      if (failed) return;
      received[name] = bytes;
      if (size !== undefined) sizes[name] = size;
      const got = files.reduce((sum, f) => sum + (received[f] || 0), 0);
      const known = files.every((f) => sizes[f]);
      const total = files.reduce((sum, f) => sum + (sizes[f] || 0), 0);
      show("Loading the hallway: " + kilobytes(got) + (known ? " of " + kilobytes(total) : "") +
           "\u2026", false);
    };
    show("Loading the hallway\u2026", false);
    return Promise.all([fetchBuild()].concat(files.map((name) => fetchFile(name, progress))))
      .then(([build, ...loaded]) => checkBuild(build, loaded).then(() => loaded))
      .catch((error) => {
        failed = true;
        throw error;
      });
  }

  // The program's script defines createHallway; a page that runs one build's script runs
  // that build only, so a different script means another version: the page is reloaded.
  function runScript(bytes) {
    const text = new TextDecoder().decode(bytes);
    if (script !== null) {
      if (text === script) return;
      throw new Failure("The page was updated on the server while it was open.", true);
    }
    script = text;
    const element = document.createElement("script");
    element.textContent = text;
    document.head.appendChild(element);
    if (typeof createHallway !== "function")
      throw new Failure("hallway.js is not the program's script.", true);
  }

  function failureOf(what) {
    const text = String(what && what.message || what);
    if (typeof WebAssembly !== "object")
      return new Failure("This browser runs no WebAssembly, which the program is written in.");
    // NOTE: the program's script and its wasm name their imports briefly and by build:
    // a script and a wasm of two builds seldom link (build.json tells them apart first).
    if (what instanceof WebAssembly.LinkError || /LinkError/.test(text))
      return new Failure("hallway.js and hallway.wasm are of two different builds of the page.", true);
    if (what instanceof WebAssembly.CompileError || /CompileError/.test(text))
      return new Failure("hallway.wasm is damaged: it is no WebAssembly.", true);
    return new Failure("The program could not start: " + text, true);
  }

  // Starts the program with `module` (the page's hooks): the instance once it runs.
  function start(module) {
    if (replaced) location.reload();
    if (newVersion) takeNewVersion();
    if (replaced || newVersion) return new Promise(() => {});  // the page reloads
    let aborted = null;
    running = false;
    return fetchAll().then(([js, wasm, data]) => {
      runScript(js);
      module.wasmBinary = wasm;
      module.getPreloadedPackage = () => data;
      module.onAbort = (what) => {
        aborted = what;
        if (running) show(failureOf(what).message, true, true);
      };
      return createHallway(module).catch((error) => { throw failureOf(aborted || error); });
    }).then((instance) => {
      line.hidden = true;
      running = true;
      watchVersions();
      return instance;
    }, (error) => {
      const failure = error instanceof Failure ? error : failureOf(error);
      show(failure.message, true, failure.reload);
      throw failure;
    });
  }

  function onRetry(again) {
    retry.onclick = () => {
      if (retry.dataset.reload) location.reload();
      else again();
    };
  }

  // -- versions -------------------------------------------------------------------------

  let watching = false;

  // Registered once the program runs, so that keeping the files never competes with the
  // visitor's first download.
  function watchVersions() {
    if (!("serviceWorker" in navigator)) return;
    if (watching) {
      navigator.serviceWorker.getRegistration().then((r) => r && r.update()).catch(() => {});
      return;
    }
    watching = true;
    const hadController = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (takingOver) {
        location.reload();
      } else if (hadController) {
        replaced = true;
        versionLine.hidden = false;
      }
    });
    navigator.serviceWorker.register("service-worker.js").then((registration) => {
      const check = () => {
        // The first version of the page a browser keeps has no older one to replace.
        if (registration.waiting && navigator.serviceWorker.controller)
          offerNewVersion(registration.waiting);
      };
      check();
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        if (worker) worker.addEventListener("statechange", check);
      });
      // A page kept open long after its start still hears of a new version at its next
      // start: each start asks the server.
      registration.update().catch(() => {});
    }).catch(() => {});
  }

  function offerNewVersion(worker) {
    newVersion = worker;
    versionLine.hidden = false;
  }

  // The new version's worker takes over; the page is then reloaded under it, every file
  // of the new version.
  function takeNewVersion() {
    takingOver = true;
    versionLine.hidden = true;
    show("Loading the new version of the page\u2026", false);
    newVersion.postMessage("take over");
    return Promise.resolve();
  }

  document.getElementById("use-version").onclick = takeNewVersion;

  return {start, onRetry};
})();
