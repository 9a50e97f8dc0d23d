// The page's side of the web layer (declared in window/web/page.h), shared by its other
// libraries: the page events waiting for PeekMessageA, the waits that give the browser
// control (asyncify suspends the program meanwhile), and the program's end. The windows
// (page_windows.js), keys (page_keys.js), dialogs (page_dialogs.js) and fullscreen
// (page_fullscreen.js) are libraries of their own; so are the GL subset's WebGL calls
// (gl/webgl.js).
// The page hands in Module.desktop (the element that holds the windows and goes
// fullscreen), Module.onProgramEnded(exitCode) and Module.onGraphics(version: the WebGL
// version a window's context got, 0 for none); it presses keys of its own controls with
// Module.pressKey(code, down).

var HallwayPageEvents = {
  $Page: {
    events: [],        // page events waiting for PeekMessageA: [kind, a, b, c, d]
    waiting: null,     // resumes a web_wait_event
    windows: {},       // window number -> {frame, canvas}
    nextNumber: 1,     // the page's numbers for windows, contexts, textures and dialogs
    openBoxes: [],     // dialog numbers, innermost last
    frames: 0,
    ended: false,

    desktop: function() { return Module['desktop']; },

    notify: function() {
      var wake = Page.waiting;
      Page.waiting = null;
      // Out of the DOM handler first: the program then runs on a clean stack.
      if (wake) Promise.resolve().then(function() { wake(); });
    }
  },

  web_wait_frame__deps: ['$Page'],
  web_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      requestAnimationFrame(function() {
        Page.frames++;
        Page.desktop().dataset.frames = Page.frames;
        wakeUp();
      });
    });
  },

  web_wait_event__deps: ['$Page'],
  web_wait_event: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (Page.events.length) wakeUp();
      else Page.waiting = wakeUp;
    });
  },

  web_next_event__deps: ['$Page'],
  web_next_event: function(event) {
    var next = Page.events.shift();
    if (!next) return 0;
    for (var i = 0; i < 5; ++i) HEAP32[(event >> 2) + i] = next[i];
    return 1;
  },

  web_program_ended__deps: ['$Page', '$PageKeys'],
  web_program_ended: function(exitCode) {
    Page.ended = true;
    PageKeys.unlisten();
    if (Module['onProgramEnded']) Module['onProgramEnded'](exitCode);
  }
};

mergeInto(LibraryManager.library, HallwayPageEvents);
