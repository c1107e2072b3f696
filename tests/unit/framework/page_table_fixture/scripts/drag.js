document.addEventListener("mousedown", () => {});
