// The engine's own context menu (back, forward, stop, reload; cut, copy, paste in a field) never
// opens over a page: its reload would throw away what the page holds, and while the engine counts
// a menu as open, even one the window never shows, it drops the release of the button, so that
// the page's next press reads as a second button held. The page still gets its contextmenu
// event, for a menu of its own.
(() => {
  "use strict";
  window.addEventListener("contextmenu", (event) => event.preventDefault(), true);
})();
