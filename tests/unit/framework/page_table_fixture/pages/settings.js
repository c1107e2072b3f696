const { invoke, listen } = window.pageApi;

const folderLabel = document.querySelector('[data-settings="folder"]');

export async function showSettings() {
  const settings = await invoke("settings", {});
  folderLabel.textContent = settings.folder;
}

listen("settings-opened", () => showSettings());
showSettings();
