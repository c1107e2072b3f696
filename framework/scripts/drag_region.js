// Elements marked with data-drag-region move the undecorated window: a primary-button press
// starts a window move, a double click toggles maximise. Controls inside a region (buttons,
// links, fields) keep their own clicks.
(() => {
  "use strict";
  const { invoke } = window.pageApi;
  const controls = "button, a[href], input, select, textarea, label, [contenteditable]";

  function isDragPress(event) {
    if (event.button !== 0 || !(event.target instanceof Element)) return false;
    const region = event.target.closest("[data-drag-region]");
    if (!region) return false;
    const control = event.target.closest(controls);
    return !control || !region.contains(control);
  }

  document.addEventListener("mousedown", (event) => {
    if (!isDragPress(event)) return;
    event.preventDefault();
    const command =
      event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    invoke(command).catch((error) => console.error(String(error)));
  });
})();
