// The page's fullscreen (window/web/page.h): the Fullscreen API in the place of a
// display mode, with the keyboard and the screen's orientation locked where the
// browser allows it.

var HallwayPageFullscreen = {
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
  }
};

mergeInto(LibraryManager.library, HallwayPageFullscreen);
