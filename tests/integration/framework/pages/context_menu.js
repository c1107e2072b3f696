const { invoke } = window.pageApi;

// What the page gets of the pointer and the keyboard is reported, in order.
const report = (what) => invoke("seen", { what });
document.addEventListener("pointerdown", (event) => report(`pointerdown ${event.button}`));
document.addEventListener("pointerup", (event) => report(`pointerup ${event.button}`));
document.addEventListener("keydown", (event) => report(`keydown ${event.key}`));
document.addEventListener("contextmenu", () => report("contextmenu"));
await invoke("ready", {});
