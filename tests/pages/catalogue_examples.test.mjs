// Every chart's example command, as `help graph <chart>` prints it, run on quob.sample01 through
// quobel-run: each writes its page, which opens in chromium with no page or console error and
// draws the marks of its kind. Screenshots go to build/page-shots/example_<chart>.png.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { buildDir, launch, open, screenshot } from "./page_harness.mjs";

// The marks each chart draws (a selector and the least number of them on the sample data).
const marks = {
  bar: ["path.bar", 6], hbar: ["path.bar", 6], histogram: ["path.mark", 5],
  scatter: ["circle.dot", 100], line: ["path.curve", 2], box: ["rect.mark", 6],
  kdensity: ["path.curve", 2], violin: ["path.mark", 2], groupbar: ["path.mark", 12],
  stackbar: ["path.mark", 12], heatmap: ["rect.mark", 48], pie: ["path.mark", 6],
  area: ["path.area", 1], stackarea: ["path.mark", 2], stream: ["path.mark", 6],
  dot: ["circle.mark", 6], lollipop: ["line.stem", 6], dumbbell: ["line.connector", 6],
  slope: ["g.slope-line", 6], bump: ["g.bump-line", 6], pyramid: ["path.mark", 10],
};

const run = path.join(buildDir, "quobel-run");
const folder = path.join(buildDir, "page-fixtures", "examples_" + process.pid);

// Runs a do-file of these lines in the scratch folder and returns what it printed.
function runLines(name, lines) {
  const file = path.join(folder, name + ".do");
  fs.writeFileSync(file, lines.join("\n") + "\n");
  return execFileSync(run, [name + ".do"], { cwd: folder, env: { ...process.env, QUOBEL_NO_BROWSER: "1" },
                                             encoding: "utf8" });
}

// The example command that closes `help graph <chart>`.
function exampleOf(chart) {
  const lines = runLines("help_" + chart, ["help graph " + chart]).trimEnd().split("\n");
  const at = lines.indexOf("    sysuse quob.sample01, clear");
  assert.ok(at > 0, "no example in help graph " + chart);
  return lines[at + 1].trim();
}

let browser;
let examples;
before(async () => {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  examples = Object.keys(marks).map((chart) => [chart, exampleOf(chart)]);
  const lines = ["sysuse quob.sample01, clear"];
  for (const [chart, command] of examples)
    lines.push(command + (command.includes(",") ? " " : ", ") + "saving(example_" + chart + ")");
  const printed = runLines("examples", lines);
  for (const [chart] of examples)
    assert.ok(printed.includes("(graph saved to example_" + chart + ".html)"), printed);
  browser = await launch();
});
after(async () => { await browser?.close(); });

for (const chart of Object.keys(marks)) {
  test("the example of " + chart + " draws its page", async () => {
    const { page, context, problems } = await open(browser, path.join(folder, "example_" + chart + ".html"));
    try {
      const [selector, least] = marks[chart];
      const drawn = await page.$$eval(selector, (n) => n.length);
      assert.ok(drawn >= least, chart + ": " + drawn + " of " + selector);
      await screenshot(page, "example_" + chart);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}
