// Only the primary button activates anything on a page. A middle or a right click reaches the
// page as an auxclick, and the engine's default action for it would activate what it lands on:
// a label switches its check box or focuses its field, a check box switches, a link is
// followed. A press of those buttons would move the focus to what it lands on, so that the next
// Enter or Space activates that. Both default actions are refused; the page still gets the
// events, for a use of its own. Left alone is the middle button's press on a text field, which
// pastes the selection there as everywhere on an X desktop. The keyboard's activations (Space,
// Enter) are primary clicks and stay as they are.
(() => {
  "use strict";
  const middleButton = 1;
  const textTypes = ["text", "search", "url", "tel", "email", "password", "number"];

  function takesText(target) {
    if (target instanceof HTMLInputElement) return textTypes.includes(target.type);
    if (target instanceof HTMLTextAreaElement) return true;
    return target instanceof HTMLElement && target.isContentEditable;
  }

  function refusePress(event) {
    if (event.button === 0 || (event.button === middleButton && takesText(event.target))) return;
    event.preventDefault();
  }

  window.addEventListener("mousedown", refusePress, true);
  window.addEventListener("auxclick", (event) => event.preventDefault(), true);
})();
