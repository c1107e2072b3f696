const { invoke, listen } = window.pageApi;

function append(element) {
  document.body.append(element);
  return element;
}

// The ways a page leaves for another address.
const leave = {
  link(url) {
    const link = append(document.createElement("a"));
    link.href = url;
    link.click();
  },
  linkToNewWindow(url) {
    const link = append(document.createElement("a"));
    link.href = url;
    link.target = "_blank";
    link.click();
  },
  location(url) {
    window.location.href = url;
  },
  form(url) {
    const form = append(document.createElement("form"));
    form.method = "get";
    form.action = url;
    form.submit();
  },
  open(url) {
    window.open(url);
  },
};

await listen("leave", (event) => {
  const { how, url } = event.payload;
  leave[how](url);
  // After the engine has taken the request up.
  setTimeout(() => invoke("tried", { location: window.location.href }), 0);
});
await invoke("ready", { location: window.location.href });
