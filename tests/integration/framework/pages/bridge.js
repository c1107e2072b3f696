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

  // Strings of a megabyte and more travel beside the messages; arguments and answers keep them.
  const large = "ё".repeat(700_000) + "x" + "\u{1F600}".repeat(1000);
  const largeArgs = { first: large, list: [1, large + "2"], nested: { text: "small", more: large + "3" } };
  const largeEcho = await invoke("echo", largeArgs);
  report.largeEcho = JSON.stringify(largeEcho) === JSON.stringify(largeArgs);
  const largeAnswer = await invoke("large_answer", { size: 3_000_000 });
  report.largeAnswerKeys = Object.keys(largeAnswer);
  report.largeAnswerText = largeAnswer.text.length === 3_000_000 && largeAnswer.text === "ab".repeat(1_500_000);
  report.largeRefusal = await outcome(invoke("large_refusal", { size: 2_000_000 })).then((o) => o.ok === false && o.error === "e".repeat(2_000_000));

  // PNG images in native code: a round trip, and a refusal with the codec's text.
  const rgba = new Uint8ClampedArray([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 8, 7, 255, 1, 2, 3, 255, 250, 251, 252, 255]);
  const text = window.pageCodec.encodePng(rgba, 3, 2);
  const back = window.pageCodec.decodePng(Uint8Array.fromBase64(text));
  report.codec = { width: back.width, height: back.height, same: back.data.every((value, i) => value === rgba[i]) };
  try {
    window.pageCodec.decodePng(Uint8Array.fromBase64(text).subarray(0, 40));
    report.codecRefusal = "decoded";
  } catch (error) {
    report.codecRefusal = String(error);
  }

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
