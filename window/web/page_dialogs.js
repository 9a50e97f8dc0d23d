// The page's dialogs (window/web/page.h): a modal message box on the page, drawn as the
// layer asks. Its keys and clicks are page events like any other: the core's box rules
// answer them (boxes.cpp), in the core's modal loop.

var HallwayPageDialogs = {
  $PageDialogs__deps: ['$Page'],
  $PageDialogs: {
    boxes: {}          // dialog number -> its backdrop element
  },

  web_box_show__deps: ['$Page', '$PageDialogs', '$PageKeys'],
  web_box_show: function(caption, text, labels, ids, count) {
    PageKeys.listen();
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
    for (var i = 0; i < count; ++i) {
      var button = document.createElement('button');
      button.textContent = UTF8ToString(HEAPU32[(labels >> 2) + i]);
      button.dataset.answer = HEAP32[(ids >> 2) + i];  // the Win32 id the button answers
      // A click is the mouse down and up on the button, which the core takes as a press.
      button.addEventListener('click', (function(index) {
        return function() { Page.events.push([3, number, index, 0, 0]); Page.notify(); };
      })(i));
      buttons.appendChild(button);
    }
    box.appendChild(title);
    box.appendChild(body);
    box.appendChild(buttons);
    backdrop.appendChild(box);
    Page.desktop().appendChild(backdrop);
    PageDialogs.boxes[number] = backdrop;
    Page.openBoxes.push(number);
    return number;
  },

  // The focused button takes the keyboard focus when the focus moves to it (or the box
  // opens); the pushed one (Space held on it) looks pushed.
  web_box_buttons__deps: ['$PageDialogs'],
  web_box_buttons: function(number, focus, pushed) {
    var backdrop = PageDialogs.boxes[number];
    if (!backdrop) return;
    var buttons = backdrop.querySelectorAll('.box-buttons button');
    for (var i = 0; i < buttons.length; ++i) buttons[i].classList.toggle('pushed', i === pushed);
    if (backdrop.dataset.focus === String(focus) || !buttons[focus]) return;
    // NOTE: only the box's opening brings it into view: a later scroll would move the
    // buttons under a pointer already on its way to one of them.
    buttons[focus].focus({preventScroll: backdrop.dataset.focus !== undefined});
    backdrop.dataset.focus = focus;
  },

  web_box_close__deps: ['$Page', '$PageDialogs'],
  web_box_close: function(number) {
    var backdrop = PageDialogs.boxes[number];
    if (!backdrop) return;
    backdrop.remove();
    delete PageDialogs.boxes[number];
    Page.openBoxes = Page.openBoxes.filter(function(n) { return n !== number; });
  }
};

mergeInto(LibraryManager.library, HallwayPageDialogs);
