// The page's windows (window/web/page.h): a DOM frame with a title bar (or none, for a
// popup) around a canvas, shown, hidden and taken off the page; and the cursor over them.

var HallwayPageWindows = {
  web_window_create__deps: ['$Page', '$PageKeys'],
  web_window_create: function(window, title, popup, width, height) {
    PageKeys.listen();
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
    // The shown window takes the focus from the page's background, not from a control
    // (nor from a dialog of the page, which goes into the desktop in fullscreen).
    var focused = document.activeElement;
    if (visible && !Page.openBoxes.length &&
        (!focused || focused === document.body ||
         (Page.desktop().contains(focused) && !focused.closest('.page-dialog'))))
      w.canvas.focus({preventScroll: true});
  },

  web_window_destroy__deps: ['$Page'],
  web_window_destroy: function(window) {
    var w = Page.windows[window];
    if (!w) return;
    w.frame.remove();
    delete Page.windows[window];
  },

  web_cursor_show__deps: ['$Page'],
  web_cursor_show: function(visible) {
    Page.desktop().classList.toggle('no-cursor', !visible);
  }
};

mergeInto(LibraryManager.library, HallwayPageWindows);
