// The test driver, served after the page's own script: runs the scenario that the test names
// against the live page and reports every failed check through the bridge.
import { failures, t } from "./page_tools.js";
import { scenarios as settingsScenarios } from "./settings_cases.js";
import { scenarios as editorScenarios } from "./editor_cases.js";
import { scenarios as answerScenarios } from "./answer_cases.js";
import { scenarios as setupScenarios } from "./setup_cases.js";

const { invoke } = window.pageApi;
const scenarios = { ...settingsScenarios, ...editorScenarios, ...answerScenarios, ...setupScenarios };

async function runScenario() {
  const { name, textScale } = await invoke("test_scenario", {});
  t.textScale = textScale;
  const scenario = scenarios[name];
  if (!scenario) throw new Error(`no scenario ${name}`);
  await scenario(t);
}

try {
  await runScenario();
} catch (error) {
  failures.push(`the scenario stopped: ${error}\n${error?.stack ?? ""}`);
}
await invoke("test_done", { failures });
