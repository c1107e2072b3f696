// Scenarios that call the program's own commands from a page and look at what arrives.
const { invoke, listen } = window.pageApi;

// The keys of each answer and event payload in the order the page meets them.
async function answerOrder(t) {
  t.check(Object.keys(await invoke("settings", {})), ["hotkey", "folder", "autostart", "telemetry"], "the keys of settings");
  t.check(Object.keys(await invoke("get_capture", {})), ["png", "x", "y", "width", "height"], "the keys of get_capture");
  t.check(Object.keys(await invoke("check_updates", {})), ["version", "notes"], "the keys of check_updates");
  let announced = null;
  await listen("update-available", (event) => (announced = event.payload));
  await invoke("test_announce", {});
  await t.until(() => announced !== null, "the update-available event");
  t.check(Object.keys(announced), ["version", "notes"], "the keys of the update-available payload");
}

export const scenarios = { answerOrder };
