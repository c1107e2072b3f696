const { invoke } = window.pageApi;

document.querySelector("[data-close]").addEventListener("click", () => invoke("clicked", {}));
await invoke("ready", {});
