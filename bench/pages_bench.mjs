// How long chart pages of any size take to open in chromium: pages written by quobel-run from
// generated data (a 200 by 200 heat map, a million-point line, a scatter of 100,000 points, a
// box of a million values with outliers, 200 stacked bars, the longest stacked area...), each
// opened REPEAT times; the time from the request to the end of the load event, when the page
// has drawn its chart and built its table view. Every page should open in under a second.
// Usage: node bench/pages_bench.mjs [REPEAT]   (QUOBEL_BUILD_DIR names the build folder)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { buildDir, launch } from "../tests/pages/page_harness.mjs";

const repeat = Number(process.argv[2] ?? 3);
const folder = fs.mkdtempSync(path.join(os.tmpdir(), "quobel_pages_bench_"));

function write(name, header, count, row) {
  const lines = [header];
  for (let i = 0; i < count; i++) lines.push(row(i));
  fs.writeFileSync(path.join(folder, name), lines.join("\n") + "\n");
}
write("heat.csv", "r,c,v", 40000, (i) => Math.floor(i / 200) + "," + (i % 200) + "," + ((i * 7919) % 997) / 10);
write("million.csv", "x,y,g", 1000000, (i) => i + "," + ((i * 7919) % 1000) / 10 + "," + (i % 7));
write("bars.csv", "c,s,v", 1600, (i) => "cat" + Math.floor(i / 8) + "," + (i % 8) + "," + (1 + (i * 37) % 101));
write("bands.csv", "x,b,v", 40000, (i) => Math.floor(i / 8) + "," + (i % 8) + "," + (1 + (i * 13) % 29));

const setup = {
  heat: "import delimited heat.csv, clear",
  million: "import delimited million.csv, clear",
  bars: "import delimited bars.csv, clear",
  bands: "import delimited bands.csv, clear",
};
const pages = [
  ["heat", "graph heatmap v, over(r) by(c) saving(heatmap_200x200)"],
  ["million", "graph line y x, saving(line_1m)"],
  ["million", "graph scatter y x if x < 100000, saving(scatter_100k)"],
  ["million", "graph box y, over(g) saving(box_1m)"],
  ["million", "graph histogram y, bin(1000) saving(histogram_1m)"],
  ["million", "graph kdensity y, by(g) saving(kdensity_1m)"],
  ["million", "graph violin y, over(g) saving(violin_1m)"],
  ["million", "graph bar y, over(g) saving(bar_1m)"],
  ["bars", "graph stackbar (sum) v, over(c) by(s) saving(stackbar_200)"],
  ["bars", "graph dot (sum) v, over(c) saving(dot_200)"],
  ["bars", "graph hbar (sum) v, over(c) saving(hbar_200)"],
  ["bands", "graph stackarea v, over(x) by(b) saving(stackarea_5000)"],
  ["bands", "graph stream v, over(x) by(b) saving(stream_5000)"],
];
for (const [data, line] of pages) {
  const name = line.match(/saving\((\w+)\)/)[1];
  fs.writeFileSync(path.join(folder, name + ".do"), setup[data] + "\n" + line + "\n");
  execFileSync(path.join(buildDir, "quobel-run"), [name + ".do"],
    { cwd: folder, env: { ...process.env, QUOBEL_NO_BROWSER: "1" }, maxBuffer: 1 << 26 });
}

const browser = await launch();
console.log("page                 MB   open ms (best of " + repeat + ")   under 1 s");
let slow = 0;
for (const [, line] of pages) {
  const name = line.match(/saving\((\w+)\)/)[1];
  const file = path.join(folder, name + ".html");
  let best = Infinity;
  for (let r = 0; r < repeat; r++) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
    const page = await context.newPage();
    await page.goto("file://" + file, { waitUntil: "load" });
    const ms = await page.evaluate(() => {
      const timing = performance.getEntriesByType("navigation")[0];
      return timing.loadEventEnd - timing.startTime;
    });
    best = Math.min(best, ms);
    await context.close();
  }
  slow += best >= 1000 ? 1 : 0;
  const size = (fs.statSync(file).size / 1e6).toFixed(1);
  console.log(name.padEnd(20) + size.padStart(5) + String(Math.round(best)).padStart(10) + "          " + (best < 1000 ? "yes" : "NO"));
}
await browser.close();
fs.rmSync(folder, { recursive: true, force: true });
if (slow) console.log(slow + " page(s) take a second or more to open");
