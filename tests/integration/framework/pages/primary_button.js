const { invoke } = window.pageApi;

// What the page gets of clicks and what they activate is reported, in order.
const report = (what) => invoke("seen", { what });
for (const type of ["auxclick", "click", "change"])
  document.addEventListener(type, (event) => report(`${type} ${event.target.id}`));
document.querySelector("#field").addEventListener("focus", () => report("focus field"));
document.querySelector("#field").addEventListener("input", (event) => report(`input ${event.inputType}`));
// Each time the link is followed shows: the address goes back at once, without an event.
window.addEventListener("hashchange", () => {
  report(`hashchange ${location.hash}`);
  history.replaceState(null, "", location.pathname);
});
// The first scroll each way shows that the wheel still scrolls.
const scrolled = new Set();
window.addEventListener("scroll", () => {
  for (const [way, moved] of [["down", scrollY > 0], ["right", scrollX > 0]])
    if (moved && !scrolled.has(way)) {
      scrolled.add(way);
      report(`scroll ${way}`);
    }
});
await invoke("ready", {});
