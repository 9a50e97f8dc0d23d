// The page's keys (window/web/page.h): each key event with its Win32 codes and modifiers
// queued for PeekMessageA, which makes the message of it, or gives it to the open dialog;
// the page's own controls keep theirs.

var HallwayPageKeys = {
  $PageKeys__deps: ['$Page'],
  $PageKeys: {
    listening: false,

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
      if (PageKeys.extendedScanCodes[e.code]) return PageKeys.extendedScanCodes[e.code] | 0x100;
      return PageKeys.scanCodes[e.code] || 0;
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
      if (Page.ended || PageKeys.pageHasKey(e)) return;
      // Tab leaves the canvas for the page's controls; the program does nothing with it.
      // In an open dialog it moves between the buttons, as the dialog's keys all do.
      if (!Page.openBoxes.length && e.key === 'Tab' && !e.altKey && !e.ctrlKey && !e.metaKey)
        return;
      // Chromium reports Windows' virtual-key codes on every system.
      var vk = e.keyCode;
      if (!(vk > 0 && vk < 255)) return;
      // F1 opens no help, arrows scroll nothing, and a dialog's focused button does not
      // act on Enter and Space by itself: the core's box rules do.
      if (!PageKeys.browserKeeps(e)) e.preventDefault();
      // The core makes the key message of it (page.h: WebKeyFlags).
      var flags = (down ? 0 : 1) | (down && e.repeat ? 2 : 0) | (e.altKey ? 4 : 0) |
                  (e.ctrlKey ? 8 : 0) | (e.shiftKey ? 16 : 0);
      Page.events.push([1, vk, PageKeys.scanCode(e), flags, 0]);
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
      var key = PageKeys.touchKeys[code];
      if (!key) return;
      PageKeys.onKey({code: code, keyCode: key[0], key: key[1], altKey: false, ctrlKey: false,
                      shiftKey: false, metaKey: false, repeat: false, target: null, preventDefault: function() {}},
                     down);
    },

    listen: function() {
      if (PageKeys.listening) return;
      PageKeys.listening = true;
      PageKeys.keyDown = function(e) { PageKeys.onKey(e, true); };
      PageKeys.keyUp = function(e) { PageKeys.onKey(e, false); };
      document.addEventListener('keydown', PageKeys.keyDown, true);
      document.addEventListener('keyup', PageKeys.keyUp, true);
    },

    unlisten: function() {
      if (!PageKeys.listening) return;
      PageKeys.listening = false;
      document.removeEventListener('keydown', PageKeys.keyDown, true);
      document.removeEventListener('keyup', PageKeys.keyUp, true);
    }
  },

  $PageKeys__postset: "Module['pressKey'] = function(code, down) { PageKeys.pressKey(code, down); };"
};

mergeInto(LibraryManager.library, HallwayPageKeys);
