// Only the primary button activates anything on a page. A middle or a right click reaches the
// page as an auxclick, and the engine's default action for it would activate what it lands on:
// a label switches its check box, a check box switches, a link is followed. That default action
// is refused; the page still gets the event, for a use of its own. The keyboard's activations
// (Space, Enter) are primary clicks and stay as they are.
(() => {
  "use strict";
  window.addEventListener("auxclick", (event) => event.preventDefault(), true);
})();
