// The page's one way to the backend, defined before any page script runs:
// window.pageApi.invoke(command, args) and window.pageApi.listen(event, handler).
(() => {
  "use strict";
  const bridge = window.webkit.messageHandlers.pageApi;
  const listeners = new Map(); // event name -> Map(listener id -> handler)
  let nextListenerId = 1;

  // The engine hands messages between its processes without keeping the order of an object's
  // members, so both ways every object travels as {entries: [[key, value], ...]}.

  // The value as JSON would carry it (toJSON applied, undefined members and functions left out,
  // non-finite numbers as null), without writing JSON text: a large string passes uncopied.
  function carried(value) {
    if (value !== null && typeof value === "object" && typeof value.toJSON === "function")
      value = value.toJSON();
    if (value === null || typeof value === "string" || typeof value === "boolean") return value;
    if (typeof value === "number") return Number.isFinite(value) ? value : null;
    if (typeof value === "bigint") throw new TypeError("BigInt value can't be serialized in JSON");
    if (typeof value !== "object") return undefined;
    if (Array.isArray(value)) return value.map((item) => carried(item) ?? null);
    if (value instanceof Number || value instanceof String || value instanceof Boolean)
      return carried(value.valueOf());
    const entries = [];
    for (const [key, item] of Object.entries(value)) {
      const member = carried(item);
      if (member !== undefined) entries.push([key, member]);
    }
    return { entries };
  }

  // A value the backend sent, with its objects rebuilt in their members' order.
  function received(value) {
    if (Array.isArray(value)) return value.map(received);
    if (value === null || typeof value !== "object") return value;
    return Object.fromEntries(value.entries.map(([key, item]) => [key, received(item)]));
  }

  // Resolves with the command's JSON answer, rejects with its error value. A call that the
  // backend dropped without answering (WebKit then replies undefined) stays pending.
  function invoke(command, args = {}) {
    let carriedArgs;
    try {
      carriedArgs = carried(args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return bridge.postMessage({ command: String(command), args: carriedArgs }).then((answer) => {
      if (answer === undefined) return new Promise(() => {});
      if (answer.ok) return received(answer.value);
      throw received(answer.error);
    });
  }

  function handlersOf(event) {
    let handlers = listeners.get(event);
    if (!handlers) {
      handlers = new Map();
      listeners.set(event, handlers);
    }
    return handlers;
  }

  function unlisten(event, id) {
    const handlers = listeners.get(event);
    if (!handlers || !handlers.delete(id)) return Promise.resolve();
    return invoke("plugin:event|unlisten", { event, eventId: id });
  }

  // The handler is in place before the backend learns of it, so no event sent after the
  // returned promise resolves is missed.
  async function listen(event, handler) {
    const name = String(event);
    const id = nextListenerId++;
    handlersOf(name).set(id, handler);
    try {
      await invoke("plugin:event|listen", { event: name, handler: id });
    } catch (error) {
      handlersOf(name).delete(id);
      throw error;
    }
    return () => unlisten(name, id);
  }

  // Called by the backend for every event sent to this page.
  function deliver(event, payload) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers.values()]) {
      try {
        handler({ event, payload });
      } catch (error) {
        reportError(error);
      }
    }
  }

  Object.defineProperty(window, "pageApi", {
    value: Object.freeze({ invoke, listen }),
    enumerable: true,
  });
  Object.defineProperty(window, "__pageApiDeliver", { value: deliver });
})();
