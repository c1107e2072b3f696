export const paths = { close: "m6 6 12 12M18 6 6 18", check: "m5 12 4 4L19 6" };
export function icon(name) {
  return paths[name] ?? paths.close;
}
export function hydrate() {}
