// Line icons of the pages: path data in a 24 x 24 view box, drawn in the current text colour by
// the style sheet.

const pen = "m4 16 12-12 4 4L8 20H4zm9-9 4 4";

export const paths = Object.freeze({
  capture: "M8 3H5a2 2 0 0 0-2 2v3m13-5h3a2 2 0 0 1 2 2v3M3 16v3a2 2 0 0 0 2 2h3m13-5v3a2 2 0 0 1-2 2h-3M8 8h8v8H8z",
  pen,
  arrow: "M5 19 19 5M8 5h11v11",
  rect: "M4 5h16v14H4z",
  text: "M5 5h14M12 5v15M8 20h8",
  undo: "M4 10a8 8 0 1 1 2 8M4 4v6h6",
  crop: "M7 3v14h14M3 7h14v14",
  copy: "M8 8h12v13H8zM15 5V3H3v13h2",
  save: "M12 3v12m-5-5 5 5 5-5M4 16v5h16v-5",
  close: "m6 6 12 12M18 6 6 18",
  folder: "M3 7V5h6l2 2h10v13H3z",
  edit: pen,
  keyboard: "M3 5h18v14H3zM6 9h1m4 0h1m4 0h1M6 13h1m4 0h1m4 0h1M8 16h8",
  check: "m5 12 4 4L19 6",
  color: "M12 3a9 9 0 1 0 0 18h2a3 3 0 0 0 0-6h-1a1 1 0 0 1 0-2h3a5 5 0 0 0 0-10z",
  exit: "M9 4H4v16h5m5-13 5 5-5 5M8 12h11",
});

// The markup of one icon; a name the table lacks draws the capture icon. The markup is built
// only from the fixed table above, never from page data.
export function icon(name) {
  const data = (Object.hasOwn(paths, name) && paths[name]) || paths.capture;
  return `<svg viewBox="0 0 24 24" aria-hidden="true"><path d="${data}"/></svg>`;
}

// Fills every element that carries a data-icon attribute; elements added later stay empty.
export function hydrate() {
  for (const element of document.querySelectorAll("[data-icon]")) {
    element.innerHTML = icon(element.dataset.icon);
  }
}
