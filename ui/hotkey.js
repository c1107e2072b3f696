// The hotkey text of a key press, as the settings and setup pages both pick it.

// Key values that only modify another key; a press of one of them alone chooses nothing. The
// engine on X11 names the Windows key "Super" (code "OSLeft") and never sets metaKey for it, so
// that key counts as a modifier too and its state is followed from its own presses.
export const bareModifiers = ["Shift", "Control", "Alt", "Meta", "Super"];
export const superKey = "Super";

// The modifiers of this very press, in the fixed order, whatever order they went down in.
// `superHeld`: the Super key is down, as followed from its own presses.
export function hotkeyOf(event, superHeld) {
  const parts = [];
  if (event.ctrlKey) parts.push("Control");
  if (event.altKey) parts.push("Alt");
  if (event.shiftKey) parts.push("Shift");
  if (event.metaKey || superHeld) parts.push("Super");
  parts.push(event.code);
  return parts.join("+");
}
