// The page's dialogs (window/web/page.h): a modal message box on the page, answered by
// its buttons and keys, inside the core's modal loop (boxes.cpp).

var HallwayPageDialogs = {
  $PageDialogs__deps: ['$Page'],
  $PageDialogs: {
    boxes: {},         // dialog number -> {element, answer, yesNo}

    answerBox: function(number, answer) {
      var box = PageDialogs.boxes[number];
      if (!box || box.answer) return;
      box.answer = answer;
      box.element.remove();
      Page.openBoxes = Page.openBoxes.filter(function(n) { return n !== number; });
      Page.notify();
    },

    // Win32's box keys: Return takes the focused button, Y and N their buttons, Escape
    // the OK of a box that has only OK (a Yes/No box has no Cancel to take).
    boxKey: function(number, e) {
      var box = PageDialogs.boxes[number];
      var key = e.key;
      if (key === 'Enter' || key === ' ') {
        var focused = box.element.querySelector('button:focus') || box.element.querySelector('button');
        e.preventDefault();
        PageDialogs.answerBox(number, +focused.dataset.answer);
      } else if (box.yesNo && (key === 'y' || key === 'Y')) {
        e.preventDefault(); PageDialogs.answerBox(number, 6);
      } else if (box.yesNo && (key === 'n' || key === 'N')) {
        e.preventDefault(); PageDialogs.answerBox(number, 7);
      } else if (!box.yesNo && key === 'Escape') {
        e.preventDefault(); PageDialogs.answerBox(number, 1);
      } else if (key === 'Tab' || key.indexOf('Arrow') === 0) {
        e.preventDefault();
        var buttons = Array.prototype.slice.call(box.element.querySelectorAll('button'));
        var at = buttons.indexOf(document.activeElement);
        buttons[(at + 1) % buttons.length].focus();
      } else {
        e.preventDefault();
      }
    }
  },

  web_box_show__deps: ['$Page', '$PageDialogs', '$PageKeys'],
  web_box_show: function(caption, text, yesNo) {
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
    (yesNo ? [['Yes', 6], ['No', 7]] : [['OK', 1]]).forEach(function(b) {
      var button = document.createElement('button');
      button.textContent = b[0];
      button.dataset.answer = b[1];
      button.addEventListener('click', function() { PageDialogs.answerBox(number, b[1]); });
      buttons.appendChild(button);
    });
    box.appendChild(title);
    box.appendChild(body);
    box.appendChild(buttons);
    backdrop.appendChild(box);
    Page.desktop().appendChild(backdrop);
    PageDialogs.boxes[number] = {element: backdrop, answer: 0, yesNo: !!yesNo};
    Page.openBoxes.push(number);
    buttons.firstChild.focus();
    return number;
  },

  web_box_answer__deps: ['$PageDialogs'],
  web_box_answer: function(number) {
    var box = PageDialogs.boxes[number];
    if (!box) return 0;
    var answer = box.answer;
    if (answer) delete PageDialogs.boxes[number];
    return answer;
  }
};

mergeInto(LibraryManager.library, HallwayPageDialogs);
