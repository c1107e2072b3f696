const { invoke, listen } = window.pageApi;

function viewport() {
  return { innerWidth: window.innerWidth, innerHeight: window.innerHeight };
}

window.addEventListener("resize", () => invoke("resized", viewport()));

await listen("ping", (event) => invoke("got", { ...event, ...viewport() }));
await invoke("listening", viewport());
