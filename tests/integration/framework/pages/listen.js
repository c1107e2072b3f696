const { invoke, listen } = window.pageApi;

window.addEventListener("resize", () =>
  invoke("resized", { innerWidth: window.innerWidth, innerHeight: window.innerHeight })
);

await listen("ping", (event) => invoke("got", event));
await invoke("listening", { innerWidth: window.innerWidth, innerHeight: window.innerHeight });
