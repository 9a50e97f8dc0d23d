// The page's side of the web layer (declared in window/web/page.h): windows as DOM frames
// around canvases, their WebGL contexts, the page's dialogs, the Fullscreen API, and the
// waits that give the browser control (asyncify suspends the program meanwhile).
// The page hands in Module.desktop (the element that holds the windows and goes
// fullscreen), Module.onProgramEnded(exitCode) and Module.onGraphics(version: the WebGL
// version a window's context got, 0 for none); it presses keys of its own controls with
// Module.pressKey(code, down).

var HallwayPageLibrary = {
  $Page: {
    events: [],        // page events waiting for PeekMessageA: [kind, a, b, c, d]
    waiting: null,     // resumes a web_wait_event
    windows: {},       // window number -> {frame, canvas}
    contexts: {},      // page context number -> {gl, program, buffer, textures, ...}
    nextNumber: 1,
    current: null,
    boxes: {},         // dialog number -> {element, answer, yesNo}
    openBoxes: [],     // dialog numbers, innermost last
    frames: 0,
    listening: false,
    ended: false,

    desktop: function() { return Module['desktop']; },

    notify: function() {
      var wake = Page.waiting;
      Page.waiting = null;
      // Out of the DOM handler first: the program then runs on a clean stack.
      if (wake) Promise.resolve().then(function() { wake(); });
    },

    // Win32's scan codes (set 1) and extended flag for the keys a PC keyboard has.
    scanCodes: {
      Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
      Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0A, Digit0: 0x0B, Minus: 0x0C,
      Equal: 0x0D, Backspace: 0x0E, Tab: 0x0F, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
      KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19,
      BracketLeft: 0x1A, BracketRight: 0x1B, Enter: 0x1C, ControlLeft: 0x1D, KeyA: 0x1E,
      KeyS: 0x1F, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25,
      KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2A,
      Backslash: 0x2B, KeyZ: 0x2C, KeyX: 0x2D, KeyC: 0x2E, KeyV: 0x2F, KeyB: 0x30, KeyN: 0x31,
      KeyM: 0x32, Comma: 0x33, Period: 0x34, Slash: 0x35, ShiftRight: 0x36,
      NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3A, F1: 0x3B, F2: 0x3C,
      F3: 0x3D, F4: 0x3E, F5: 0x3F, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
      NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49,
      NumpadSubtract: 0x4A, Numpad4: 0x4B, Numpad5: 0x4C, Numpad6: 0x4D, NumpadAdd: 0x4E,
      Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
      IntlBackslash: 0x56, F11: 0x57, F12: 0x58
    },
    extendedScanCodes: {
      NumpadEnter: 0x1C, ControlRight: 0x1D, NumpadDivide: 0x35, AltRight: 0x38,
      Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4B, ArrowRight: 0x4D, End: 0x4F,
      ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53, MetaLeft: 0x5B,
      MetaRight: 0x5C, ContextMenu: 0x5D
    },

    // The key's scan code, with 0x100 for an extended one (page.h: kWebKey).
    scanCode: function(e) {
      if (Page.extendedScanCodes[e.code]) return Page.extendedScanCodes[e.code] | 0x100;
      return Page.scanCodes[e.code] || 0;
    },

    // Keys the browser keeps: reload, its own fullscreen, its tools, and shortcuts.
    browserKeeps: function(e) {
      return e.code === 'F5' || e.code === 'F11' || e.code === 'F12' || e.ctrlKey || e.metaKey;
    },

    // A key on one of the page's own controls (outside the program's windows and boxes),
    // or in a dialog of the page, is the page's: Tab moves between them, Enter and Space
    // act on them. The program has the keys of its canvas and of the page's background.
    pageHasKey: function(e) {
      var target = e.target;
      if (!target || !target.closest || target === document.body ||
          target === document.documentElement) return false;
      if (target.closest('.page-dialog')) return true;
      if (target.closest('.box-backdrop')) return false;
      return !(target.tagName === 'CANVAS' && Page.desktop().contains(target));
    },

    onKey: function(e, down) {
      if (Page.ended || Page.pageHasKey(e)) return;
      if (Page.openBoxes.length) {
        if (down) Page.boxKey(Page.openBoxes[Page.openBoxes.length - 1], e);
        return;  // the keyboard is the dialog's
      }
      // Tab leaves the canvas for the page's controls; the program does nothing with it.
      if (e.key === 'Tab' && !e.altKey && !e.ctrlKey && !e.metaKey) return;
      // Chromium reports Windows' virtual-key codes on every system.
      var vk = e.keyCode;
      if (!(vk > 0 && vk < 255)) return;
      if (!Page.browserKeeps(e)) e.preventDefault();  // F1 opens no help, arrows scroll nothing
      // The core makes the key message of it (page.h: WebKeyFlags).
      var flags = (down ? 0 : 1) | (down && e.repeat ? 2 : 0) | (e.altKey ? 4 : 0) | (e.ctrlKey ? 8 : 0);
      Page.events.push([1, vk, Page.scanCode(e), flags, 0]);
      Page.notify();
    },

    // The page's touch controls: a key of the keyboard pressed or released, by its code
    // (KeyboardEvent.code), as the keyboard would give it.
    touchKeys: {
      ArrowUp: [38, 'ArrowUp'], ArrowDown: [40, 'ArrowDown'], ArrowLeft: [37, 'ArrowLeft'],
      ArrowRight: [39, 'ArrowRight'], KeyN: [78, 'n'], KeyD: [68, 'd'], F1: [112, 'F1'],
      Escape: [27, 'Escape']
    },

    pressKey: function(code, down) {
      var key = Page.touchKeys[code];
      if (!key) return;
      Page.onKey({code: code, keyCode: key[0], key: key[1], altKey: false, ctrlKey: false,
                  metaKey: false, repeat: false, target: null, preventDefault: function() {}},
                 down);
    },

    listen: function() {
      if (Page.listening) return;
      Page.listening = true;
      Page.keyDown = function(e) { Page.onKey(e, true); };
      Page.keyUp = function(e) { Page.onKey(e, false); };
      document.addEventListener('keydown', Page.keyDown, true);
      document.addEventListener('keyup', Page.keyUp, true);
    },

    unlisten: function() {
      if (!Page.listening) return;
      Page.listening = false;
      document.removeEventListener('keydown', Page.keyDown, true);
      document.removeEventListener('keyup', Page.keyUp, true);
    },

    answerBox: function(number, answer) {
      var box = Page.boxes[number];
      if (!box || box.answer) return;
      box.answer = answer;
      box.element.remove();
      Page.openBoxes = Page.openBoxes.filter(function(n) { return n !== number; });
      Page.notify();
    },

    // Win32's box keys: Return takes the focused button, Y and N their buttons, Escape
    // the OK of a box that has only OK (a Yes/No box has no Cancel to take).
    boxKey: function(number, e) {
      var box = Page.boxes[number];
      var key = e.key;
      if (key === 'Enter' || key === ' ') {
        var focused = box.element.querySelector('button:focus') || box.element.querySelector('button');
        e.preventDefault();
        Page.answerBox(number, +focused.dataset.answer);
      } else if (box.yesNo && (key === 'y' || key === 'Y')) {
        e.preventDefault(); Page.answerBox(number, 6);
      } else if (box.yesNo && (key === 'n' || key === 'N')) {
        e.preventDefault(); Page.answerBox(number, 7);
      } else if (!box.yesNo && key === 'Escape') {
        e.preventDefault(); Page.answerBox(number, 1);
      } else if (key === 'Tab' || key.indexOf('Arrow') === 0) {
        e.preventDefault();
        var buttons = Array.prototype.slice.call(box.element.querySelectorAll('button'));
        var at = buttons.indexOf(document.activeElement);
        buttons[(at + 1) % buttons.length].focus();
      } else {
        e.preventDefault();
      }
    },

    shaders: {
      vertex: 'attribute vec4 clip; attribute vec4 colour; attribute vec2 texCoord;' +
              'varying vec4 vColour; varying vec2 vTexCoord;' +
              'void main() { gl_Position = clip; vColour = colour; vTexCoord = texCoord; }',
      // Texture environment modulate: the texel times the vertex colour.
      fragment: 'precision highp float; uniform sampler2D image; uniform bool textured;' +
                'varying vec4 vColour; varying vec2 vTexCoord;' +
                'void main() { gl_FragColor = textured ? texture2D(image, vTexCoord) * vColour : vColour; }'
    },

    buildProgram: function(gl) {
      function shader(type, source) {
        var s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        return s;
      }
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, Page.shaders.vertex));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, Page.shaders.fragment));
      gl.bindAttribLocation(program, 0, 'clip');
      gl.bindAttribLocation(program, 1, 'colour');
      gl.bindAttribLocation(program, 2, 'texCoord');
      gl.linkProgram(program);
      return gl.getProgramParameter(program, gl.LINK_STATUS) ? program : null;
    }
  },

  $Page__postset: "Module['pressKey'] = function(code, down) { Page.pressKey(code, down); };",

  web_window_create__deps: ['$Page'],
  web_window_create: function(window, title, popup, width, height) {
    Page.listen();
    var frame = document.createElement('div');
    frame.className = 'window ' + (popup ? 'popup' : 'framed');
    frame.id = 'window-' + window;
    frame.hidden = true;
    if (!popup) {
      var bar = document.createElement('div');
      bar.className = 'title-bar';
      var name = document.createElement('span');
      name.className = 'title';
      name.textContent = UTF8ToString(title);
      var close = document.createElement('button');
      close.className = 'close';
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close ' + UTF8ToString(title) + ' (ends the program)');
      close.textContent = '\u00d7';
      close.addEventListener('click', function() { Page.events.push([2, window, 0, 0, 0]); Page.notify(); });
      bar.appendChild(name);
      bar.appendChild(close);
      frame.appendChild(bar);
    }
    var canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    canvas.dataset.title = UTF8ToString(title);
    // The program takes the keys while its canvas has the focus.
    canvas.tabIndex = 0;
    canvas.setAttribute('role', 'application');
    canvas.setAttribute('aria-roledescription', 'hallway viewer');
    canvas.setAttribute('aria-label', UTF8ToString(title) + ': Up and Down walk, Left and Right ' +
                        'turn, N night, D day, F1 fullscreen or window, Escape quits');
    frame.appendChild(canvas);
    Page.desktop().appendChild(frame);
    Page.windows[window] = {frame: frame, canvas: canvas};
  },

  web_window_show__deps: ['$Page'],
  web_window_show: function(window, visible) {
    var w = Page.windows[window];
    if (!w) return;
    w.frame.hidden = !visible;
    // The shown window takes the focus from the page's background, not from a control.
    var focused = document.activeElement;
    if (visible && !Page.openBoxes.length &&
        (!focused || focused === document.body || Page.desktop().contains(focused)))
      w.canvas.focus({preventScroll: true});
  },

  web_window_destroy__deps: ['$Page'],
  web_window_destroy: function(window) {
    var w = Page.windows[window];
    if (!w) return;
    w.frame.remove();
    delete Page.windows[window];
  },

  web_gl_context_create__deps: ['$Page'],
  web_gl_context_create: function(window) {
    var w = Page.windows[window];
    if (!w) return 0;
    // No alpha (the canvas is opaque, as a window is), a depth buffer, no multisampling.
    // WebGL 2 takes textures of any size with every wrap mode, as desktop OpenGL does;
    // WebGL 1 draws a texture whose sides are not powers of two plain white.
    var attributes = {alpha: false, depth: true, stencil: false, antialias: false,
                      preserveDrawingBuffer: false};
    var version = 2;
    var gl = w.canvas.getContext('webgl2', attributes);
    if (!gl) {
      version = 1;
      gl = w.canvas.getContext('webgl', attributes);
    }
    var program = gl && Page.buildProgram(gl);
    if (Module['onGraphics']) Module['onGraphics'](program ? version : 0);
    if (!program) return 0;
    var number = Page.nextNumber++;
    Page.contexts[number] = {
      gl: gl, version: version, program: program, buffer: gl.createBuffer(), textures: {},
      textured: gl.getUniformLocation(program, 'textured'),
      image: gl.getUniformLocation(program, 'image')
    };
    return number;
  },

  web_gl_context_delete__deps: ['$Page'],
  web_gl_context_delete: function(number) {
    var c = Page.contexts[number];
    if (!c) return;
    if (Page.current === c) Page.current = null;
    var lose = c.gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    delete Page.contexts[number];
  },

  web_gl_context_any_size__deps: ['$Page'],
  web_gl_context_any_size: function(number) {
    var c = Page.contexts[number];
    return c && c.version >= 2 ? 1 : 0;
  },

  web_gl_make_current__deps: ['$Page'],
  web_gl_make_current: function(number) {
    var c = Page.contexts[number];
    Page.current = c || null;
    if (!c) return;
    var gl = c.gl;
    gl.useProgram(c.program);
    gl.uniform1i(c.image, 0);
    gl.bindBuffer(gl.ARRAY_BUFFER, c.buffer);
    for (var i = 0; i < 3; ++i) gl.enableVertexAttribArray(i);
  },

  web_gl_max_texture_size__deps: ['$Page'],
  web_gl_max_texture_size: function(number) {
    var c = Page.contexts[number];
    return c ? c.gl.getParameter(c.gl.MAX_TEXTURE_SIZE) : 0;
  },

  web_gl_viewport__deps: ['$Page'],
  web_gl_viewport: function(x, y, width, height) {
    if (Page.current) Page.current.gl.viewport(x, y, width, height);
  },

  web_gl_clear__deps: ['$Page'],
  web_gl_clear: function(colour, depth, rgba, clearDepth) {
    var c = Page.current;
    if (!c) return;
    var gl = c.gl, mask = 0;
    if (colour) {
      gl.clearColor(HEAPF32[rgba >> 2], HEAPF32[(rgba >> 2) + 1], HEAPF32[(rgba >> 2) + 2],
                    HEAPF32[(rgba >> 2) + 3]);
      mask |= gl.COLOR_BUFFER_BIT;
    }
    if (depth) {
      gl.clearDepth(clearDepth);
      mask |= gl.DEPTH_BUFFER_BIT;
    }
    if (mask) gl.clear(mask);
  },

  web_gl_texture_create__deps: ['$Page'],
  web_gl_texture_create: function() {
    var c = Page.current;
    if (!c) return 0;
    var number = Page.nextNumber++;
    c.textures[number] = c.gl.createTexture();
    return number;
  },

  web_gl_texture_delete__deps: ['$Page'],
  web_gl_texture_delete: function(number) {
    var c = Page.current;
    if (!c || !c.textures[number]) return;
    c.gl.deleteTexture(c.textures[number]);
    delete c.textures[number];
  },

  web_gl_texture_image__deps: ['$Page'],
  web_gl_texture_image: function(number, width, height, format, pixels, alignment) {
    var c = Page.current;
    if (!c || !c.textures[number]) return;
    var gl = c.gl;
    var bytesPerPixel = format === gl.RGBA ? 4 : 3;
    var stride = Math.ceil(width * bytesPerPixel / alignment) * alignment;
    var data = pixels ? HEAPU8.subarray(pixels, pixels + stride * (height - 1) + width * bytesPerPixel) : null;
    gl.bindTexture(gl.TEXTURE_2D, c.textures[number]);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, alignment);
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, data);
  },

  web_gl_texture_filters__deps: ['$Page'],
  web_gl_texture_filters: function(number, minFilter, magFilter, wrapS, wrapT) {
    var c = Page.current;
    if (!c || !c.textures[number]) return;
    var gl = c.gl;
    gl.bindTexture(gl.TEXTURE_2D, c.textures[number]);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, minFilter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, magFilter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, wrapS);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, wrapT);
  },

  web_gl_draw__deps: ['$Page'],
  web_gl_draw: function(vertices, count, texture, depthTest, depthFunc) {
    var c = Page.current;
    if (!c || count <= 0) return;
    var gl = c.gl;
    gl.bindBuffer(gl.ARRAY_BUFFER, c.buffer);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPF32.subarray(vertices >> 2, (vertices >> 2) + count * 10),
                  gl.STREAM_DRAW);
    gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 40, 0);
    gl.vertexAttribPointer(1, 4, gl.FLOAT, false, 40, 16);
    gl.vertexAttribPointer(2, 2, gl.FLOAT, false, 40, 32);
    if (depthTest) {
      gl.enable(gl.DEPTH_TEST);
      gl.depthFunc(depthFunc);
    } else {
      gl.disable(gl.DEPTH_TEST);
    }
    var image = texture && c.textures[texture];
    gl.uniform1i(c.textured, image ? 1 : 0);
    if (image) {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, image);
    }
    gl.drawArrays(gl.TRIANGLES, 0, count);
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
      var answered = Page.openBoxes.length === 0 ||
                     Object.keys(Page.boxes).some(function(n) { return Page.boxes[n].answer; });
      if (Page.events.length || answered) wakeUp();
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

  web_box_show__deps: ['$Page'],
  web_box_show: function(caption, text, yesNo) {
    Page.listen();
    var number = Page.nextNumber++;
    var backdrop = document.createElement('div');
    backdrop.className = 'box-backdrop';
    backdrop.dataset.box = number;
    var box = document.createElement('div');
    box.className = 'box';
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    box.setAttribute('aria-labelledby', 'box-caption-' + number);
    box.setAttribute('aria-describedby', 'box-text-' + number);
    var title = document.createElement('div');
    title.className = 'box-caption';
    title.id = 'box-caption-' + number;
    title.textContent = UTF8ToString(caption);
    var body = document.createElement('div');
    body.className = 'box-text';
    body.id = 'box-text-' + number;
    body.textContent = UTF8ToString(text);
    var buttons = document.createElement('div');
    buttons.className = 'box-buttons';
    (yesNo ? [['Yes', 6], ['No', 7]] : [['OK', 1]]).forEach(function(b) {
      var button = document.createElement('button');
      button.textContent = b[0];
      button.dataset.answer = b[1];
      button.addEventListener('click', function() { Page.answerBox(number, b[1]); });
      buttons.appendChild(button);
    });
    box.appendChild(title);
    box.appendChild(body);
    box.appendChild(buttons);
    backdrop.appendChild(box);
    Page.desktop().appendChild(backdrop);
    Page.boxes[number] = {element: backdrop, answer: 0, yesNo: !!yesNo};
    Page.openBoxes.push(number);
    buttons.firstChild.focus();
    return number;
  },

  web_box_answer__deps: ['$Page'],
  web_box_answer: function(number) {
    var box = Page.boxes[number];
    if (!box) return 0;
    var answer = box.answer;
    if (answer) delete Page.boxes[number];
    return answer;
  },

  web_fullscreen_enter__deps: ['$Page'],
  web_fullscreen_enter: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var desktop = Page.desktop();
      if (!document.fullscreenEnabled || !desktop.requestFullscreen) {
        wakeUp(0);
        return;
      }
      var request = function() {
        desktop.requestFullscreen().then(function() {
          // NOTE: in fullscreen a browser takes Escape for leaving it; with the keyboard
          // locked (Chromium's Keyboard Lock) Escape reaches the program, and holding it
          // down leaves fullscreen instead.
          if (navigator.keyboard && navigator.keyboard.lock)
            navigator.keyboard.lock(['Escape']).catch(function() {});
          // The 4:3 picture fills a phone best held sideways; browsers that cannot turn the
          // screen (desktops, most tablets) refuse, and the picture keeps its shape anyway.
          if (screen.orientation && screen.orientation.lock)
            screen.orientation.lock('landscape').catch(function() {});
          wakeUp(1);
        }, function() { wakeUp(0); });
      };
      // NOTE: a browser grants fullscreen only shortly after the visitor's activation,
      // and a finger activates the page when it lifts, not when it lands: F1 from a touch
      // control reaches the program while the finger is still down. Such a request waits
      // for the lift (or the touch's cancel, which the browser then refuses).
      if (navigator.userActivation && !navigator.userActivation.isActive) {
        var lifted = function() {
          document.removeEventListener('pointerup', lifted, true);
          document.removeEventListener('pointercancel', lifted, true);
          request();
        };
        document.addEventListener('pointerup', lifted, true);
        document.addEventListener('pointercancel', lifted, true);
        return;
      }
      request();
    });
  },

  web_fullscreen_leave__deps: ['$Page'],
  web_fullscreen_leave: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (!document.fullscreenElement) {
        wakeUp();
        return;
      }
      if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
      if (screen.orientation && screen.orientation.unlock) screen.orientation.unlock();
      document.exitFullscreen().then(function() { wakeUp(); }, function() { wakeUp(); });
    });
  },

  web_cursor_show__deps: ['$Page'],
  web_cursor_show: function(visible) {
    Page.desktop().classList.toggle('no-cursor', !visible);
  },

  web_program_ended__deps: ['$Page'],
  web_program_ended: function(exitCode) {
    Page.ended = true;
    Page.unlisten();
    if (Module['onProgramEnded']) Module['onProgramEnded'](exitCode);
  }
};

mergeInto(LibraryManager.library, HallwayPageLibrary);
