// The page's one way to the backend, defined before any page script runs:
// window.pageApi.invoke(command, args) and window.pageApi.listen(event, handler).
(() => {
  "use strict";
  const bridge = window.webkit.messageHandlers.pageApi;
  const listeners = new Map(); // event name -> Map(listener id -> handler)
  let nextListenerId = 1;

  // The framework's native half in this page, when the engine loaded it: strings from its
  // bulkStringSize on travel beside the messages, in shared memory, as {bulk: index}, and it
  // codes PNG images. Taken away from the page's own scripts.
  const native = window.__frameworkNative;
  delete window.__frameworkNative;
  const bulkSize = native ? native.bulkStringSize : Infinity;
  const encoder = new TextEncoder();

  // The engine hands messages between its processes without keeping the order of an object's
  // members, so both ways every object travels as {entries: [[key, value], ...]}.

  // The value as JSON would carry it (toJSON applied, undefined members and functions left out,
  // non-finite numbers as null), without writing JSON text: a large string passes uncopied, or,
  // with bulk given, goes there.
  function carried(value, bulk) {
    if (value !== null && typeof value === "object" && typeof value.toJSON === "function")
      value = value.toJSON();
    if (bulk && typeof value === "string" && value.length >= bulkSize) {
      bulk.push(value);
      return { bulk: bulk.length - 1 };
    }
    if (value === null || typeof value === "string" || typeof value === "boolean") return value;
    if (typeof value === "number") return Number.isFinite(value) ? value : null;
    if (typeof value === "bigint") throw new TypeError("BigInt value can't be serialized in JSON");
    if (typeof value !== "object") return undefined;
    if (Array.isArray(value)) return value.map((item) => carried(item, bulk) ?? null);
    if (value instanceof Number || value instanceof String || value instanceof Boolean)
      return carried(value.valueOf(), bulk);
    const entries = [];
    for (const [key, item] of Object.entries(value)) {
      const member = carried(item, bulk);
      if (member !== undefined) entries.push([key, member]);
    }
    return { entries };
  }

  // A value the backend sent, with its objects rebuilt in their members' order and its bulk
  // strings in their places.
  function received(value, strings) {
    if (Array.isArray(value)) return value.map((item) => received(item, strings));
    if (value === null || typeof value !== "object") return value;
    if (!Array.isArray(value.entries)) return strings?.[value.bulk] ?? null;
    return Object.fromEntries(value.entries.map(([key, item]) => [key, received(item, strings)]));
  }

  // The call's message; its large strings go ahead of it to the native half.
  function message(command, args) {
    const bulk = native ? [] : null;
    const call = { command: String(command), args: carried(args, bulk) };
    if (bulk?.length) {
      try {
        call.bulk = native.sendBulkArguments(bulk.map((text) => encoder.encode(text)));
      } catch {
        call.args = carried(args);
      }
    }
    return call;
  }

  // The answer's value, or its error thrown; with bulk strings, once they are here.
  function settled(answer) {
    const value = answer.ok ? answer.value : answer.error;
    const take = (strings) => {
      if (answer.ok) return received(value, strings);
      throw received(value, strings);
    };
    if (answer.bulk === undefined) return take(undefined);
    return new Promise((resolve) => native.takeBulkAnswer(answer.bulk, resolve)).then(take);
  }

  // Resolves with the command's JSON answer, rejects with its error value. A call that the
  // backend dropped without answering (WebKit then replies undefined) stays pending.
  function invoke(command, args = {}) {
    let call;
    try {
      call = message(command, args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return bridge.postMessage(call).then((answer) => {
      if (answer === undefined) return new Promise(() => {});
      return settled(answer);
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

  // PNG images in native code: decodePng(bytes) → {width, height, data} (RGBA rows, as ImageData
  // takes them) and encodePng(rgba, width, height) → image text; both throw the codec's text.
  // Absent without the native half; a page may remove it to do without.
  if (native) {
    Object.defineProperty(window, "pageCodec", {
      value: Object.freeze({
        decodePng: (bytes) => native.decodePng(bytes),
        encodePng: (rgba, width, height) => native.encodePng(rgba, width, height),
      }),
      enumerable: true,
      configurable: true,
    });
  }
})();
