// The page's one way to the backend, defined before any page script runs:
// window.pageApi.invoke(command, args) and window.pageApi.listen(event, handler).
(() => {
  "use strict";
  const bridge = window.webkit.messageHandlers.pageApi;
  const listeners = new Map(); // event name -> Map(listener id -> handler)
  let nextListenerId = 1;

  // Resolves with the command's JSON answer, rejects with its error value. A call that the
  // backend dropped without answering (WebKit then replies undefined) stays pending.
  function invoke(command, args = {}) {
    let payload;
    try {
      payload = JSON.stringify(args);
    } catch (error) {
      return Promise.reject(String(error));
    }
    return bridge.postMessage({ command: String(command), payload }).then((answer) => {
      if (answer === undefined) return new Promise(() => {});
      if (answer.ok) return answer.value;
      throw answer.error;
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
