const { invoke } = window.pageApi;

const canvas = document.querySelector('[data-editor="canvas"]');
const capture = await invoke("get_capture", {});
canvas.width = capture.width;
canvas.height = capture.height;
