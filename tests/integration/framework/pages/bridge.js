import { outcome } from "./outcome.js";

const { invoke, listen } = window.pageApi;

async function run() {
  const report = {
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
    inlineScriptRan: window.inlineScriptRan === true,
    pageApiKeys: Object.keys(window.pageApi).sort(),
  };
  report.echo = await outcome(invoke("echo", { text: "привет", nested: { list: [1, 2.5, null, true] } }));
  report.carried = await outcome(
    invoke("echo", { gone: undefined, date: new Date(0), nan: NaN, list: [undefined, () => 1], big: 2 ** 60 })
  );
  report.answerKeys = Object.keys(await invoke("ordered_answer", {}));
  report.failing = await outcome(invoke("failing"));
  report.unknown = await outcome(invoke("no_such_command", {}));
  report.refusedCore = await outcome(invoke("plugin:window|close"));
  report.refusedPlugin = await outcome(invoke("plugin:probe|secret"));
  report.granted = await outcome(invoke("plugin:probe|granted", { value: 5 }));
  report.unimplemented = await outcome(invoke("plugin:probe|unimplemented"));
  report.missing = await outcome(invoke("needs_flag", {}));
  report.invalid = await outcome(invoke("needs_flag", { flag: "true" }));
  report.later = await outcome(invoke("answer_later", { text: "из задачи" }));

  let deliveries = 0;
  let delivered;
  const received = new Promise((resolve) => (delivered = resolve));
  const unlisten = await listen("ping", (event) => {
    deliveries += 1;
    delivered(event);
  });
  report.emitted = await outcome(invoke("emit_ping", {}));
  report.event = await received;
  await unlisten();
  await invoke("emit_ping", {});
  report.deliveries = deliveries;

  await invoke("report", report);
}

run();
