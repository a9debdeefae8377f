// Dates wherever a chart shows them: R's airquality with its day as a %td date and a reading
// time as a %tc date-time (written by haven, tests/pages/fixtures/make_dated_airquality.R),
// charted by a do-file run by quobel-run. The tick texts of every date axis (kdensity's x, the
// value axes of box, violin and dot, the y of scatter and line, stacked bands along a date),
// the heat map's key, tooltips and table columns read as dates; grid lines stand at the date
// ticks; and the charts that grow from zero refuse a date.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { checkPage, launch, runDoFile } from "./page_harness.mjs";

const fixture = path.resolve(import.meta.dirname, "fixtures", "dated_airquality.dta");
const charts = [
  "graph kdensity day, saving(kdensity)",
  "graph box day, over(half) saving(box)",
  "graph violin read_at, over(half) saving(violin)",
  "graph dot (max) day, over(month) saving(dot)",
  "graph scatter day Temp, saving(scatter_y)",
  "graph line read_at Wind if Wind > 15, saving(line_y)",
  "graph heatmap (min) day, over(month) by(half) saving(heat)",
  "graph dumbbell (min) day, over(month) by(half) saving(dumbbell)",
  "graph stackarea Temp if month == 1, over(day) by(half) saving(bands)",
  "graph scatter Ozone read_at, saving(scatter_x)",
];
const refused = [
  "graph bar (max) day, over(month) saving(no_bar)",
  "graph hbar (mean) read_at, over(month) saving(no_hbar)",
  "graph pie (min) day, over(month) saving(no_pie)",
  "graph stackbar (max) day, over(month) by(half) saving(no_stack)",
  "graph lollipop day, over(month) saving(no_lollipop)",
];
const script = ["use dated_airquality.dta", ...charts,
                ...refused.map((line) => "capture noisily " + line),
                "graph bar (count) day, over(month) saving(counted)"].join("\n") + "\n";

let browser;
let folder;
let transcript;
before(async () => {
  ({ folder, transcript } = runDoFile("date_value_pages", script, [fixture]));
  browser = await launch();
});
after(async () => { await browser?.close(); });

const withPage = (name, run) => checkPage(browser, path.join(folder, name + ".html"), "date_values_" + name, run);
const texts = (page, selector) => page.$$eval(selector, (n) => n.map((x) => x.textContent));
const bottomTicks = (page) => texts(page, "#chartHost g.axis[transform] .tick text");
const leftTicks = (page) => texts(page, "#chartHost g.axis:not([transform]) .tick text");
const day = /^1973-[01]\d-[0-3]\d$/;
const time = /^1973-[01]\d-[0-3]\d( \d\d:\d\d)?$/;
async function tableRows(page) {
  await page.click("#viewTable");
  return page.$$eval("#dataTable tbody tr", (r) => r.map((x) => Array.from(x.cells, (c) => c.textContent)));
}
async function tipAt(page, selector, index = 0) {
  const box = await page.locator(selector).nth(index).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  return texts(page, "#tooltip .row b");
}
function allMatch(ticks, pattern) {
  assert.ok(ticks.length >= 2, "ticks " + ticks);
  for (const tick of ticks) assert.match(tick, pattern);
  assert.equal(new Set(ticks).size, ticks.length, "a tick twice: " + ticks);
}
// Grid lines at the ticks' places (an axis sets its ticks half a unit off, for crisp lines).
function sameSpots(grid, ticks) {
  assert.equal(grid.length, ticks.length, grid + " / " + ticks);
  grid.forEach((g, i) => assert.ok(Math.abs(g - ticks[i]) <= 0.51, grid + " / " + ticks));
}
// Tick texts that overlap their neighbour on a horizontal axis.
async function crowded(page) {
  return page.$eval("#chartHost g.axis[transform]", (g) => {
    const boxes = Array.from(g.querySelectorAll(".tick text"), (t) => t.getBoundingClientRect());
    return boxes.filter((b, i) => i > 0 && boxes[i - 1].right > b.left).length;
  });
}

test("the do-file drew every chart and refused bars, pies, stacks and stems of a date", () => {
  for (const line of charts) {
    const name = line.match(/saving\((\w+)\)/)[1];
    assert.ok(transcript.includes("(graph saved to " + name + ".html)"), name + "\n" + transcript);
  }
  const refusals = transcript.split("a date has no zero: use graph dot or graph box").length - 1;
  assert.equal(refusals, refused.length, transcript);
  for (const line of refused) assert.ok(!transcript.includes("(graph saved to " + line.match(/saving\((\w+)\)/)[1]), line);
  // A count of dates is a number with a zero.
  assert.ok(transcript.includes("(graph saved to counted.html)"), transcript);
});

test("kdensity of a date: its axis, tooltip and table read as dates", () => withPage("kdensity", async (page) => {
  allMatch(await bottomTicks(page), day);
  const tip = await tipAt(page, "#chartHost rect.overlay");
  assert.match(tip[0], day);
  const rows = await tableRows(page);
  for (const row of rows) assert.match(row[1], /^19\d\d-\d\d-\d\d$/);
}));

test("box and violin of dates: value axes, tooltips and table columns of dates", async () => {
  await withPage("box", async (page) => {
    allMatch(await leftTicks(page), day);
    const tip = await tipAt(page, "#chartHost rect.mark");
    assert.match(tip[0], day);
    assert.match(tip[1], /^1973-\d\d-\d\d to 1973-\d\d-\d\d$/);
    const rows = await tableRows(page);
    assert.deepEqual(rows.map((r) => r[0]), ["first", "second"]);
    for (const row of rows) for (const cell of row.slice(2)) assert.match(cell, day);
  });
  await withPage("violin", async (page) => {
    allMatch(await leftTicks(page), time);
    // Focus shows the tooltip too (the median's dot covers the shape's middle).
    await page.focus("#chartHost path.mark");
    const tip = await texts(page, "#tooltip .row b");
    assert.match(tip[0], /^1973-0[5-9]-\d\d \d\d:\d\d:\d\d$/);
    for (const row of await tableRows(page)) assert.match(row[2], /^1973-\d\d-\d\d \d\d:\d\d:\d\d$/);
  });
});

test("a dot chart of the latest day per month: date ticks, labels and table", () => withPage("dot", async (page) => {
  allMatch(await bottomTicks(page), day);
  assert.deepEqual(await texts(page, "#chartHost text.value-label"),
                   ["1973-05-31", "1973-06-30", "1973-07-31", "1973-08-31", "1973-09-30"]);
  const rows = await tableRows(page);
  assert.deepEqual(rows[0], ["May", "1973-05-31"]);
  // A date axis has no zero to start from.
  assert.match(await page.textContent("#note"), /does not start at zero/);
}));

test("the y of scatter and line shows dates; grid lines stand at the date ticks", async () => {
  await withPage("scatter_y", async (page) => {
    allMatch(await leftTicks(page), day);
    const [gridYs, tickYs] = await page.evaluate(() => {
      const lines = Array.from(document.querySelectorAll("#chartHost line.gridline"))
        .filter((l) => l.getAttribute("y1") === l.getAttribute("y2")).map((l) => Number(l.getAttribute("y1")));
      const ticks = Array.from(document.querySelectorAll("#chartHost g.axis:not([transform]) .tick"))
        .map((t) => Number(t.getAttribute("transform").match(/,([-\d.e]+)\)/)[1]));
      return [lines, ticks];
    });
    sameSpots(gridYs, tickYs);
    const tip = await tipAt(page, "#chartHost circle.dot");
    assert.match(tip[0], day);
    for (const row of (await tableRows(page)).slice(0, 5)) assert.match(row[1], day);
  });
  await withPage("line_y", async (page) => {
    allMatch(await leftTicks(page), time);
    for (const row of (await tableRows(page)).slice(0, 5)) assert.match(row[2], /^1973-\d\d-\d\d \d\d:\d\d:\d\d$/);
  });
});

test("a date-time x: ticks clear of each other and grid lines at them", () => withPage("scatter_x", async (page) => {
  allMatch(await bottomTicks(page), time);
  assert.equal(await crowded(page), 0);
  const [gridXs, tickXs] = await page.evaluate(() => {
    const lines = Array.from(document.querySelectorAll("#chartHost line.gridline"))
      .filter((l) => l.getAttribute("x1") === l.getAttribute("x2")).map((l) => Number(l.getAttribute("x1")));
    const ticks = Array.from(document.querySelectorAll("#chartHost g.axis[transform] .tick"))
      .map((t) => Number(t.getAttribute("transform").match(/\(([-\d.e]+),/)[1]));
    return [lines, ticks];
  });
  sameSpots(gridXs, tickXs);
}));

test("a heat map of dates: its key, tooltips and table show dates", () => withPage("heat", async (page) => {
  const key = await texts(page, "#chartHost text.axis-label");
  assert.equal(key.length, 2);
  for (const text of key) assert.match(text, day);
  assert.deepEqual(key, ["1973-05-01", "1973-09-16"]);
  const tip = await tipAt(page, "#chartHost rect.mark");
  assert.equal(tip[0], "1973-05-01");
  const rows = await tableRows(page);
  assert.deepEqual(rows[0], ["May", "first", "1973-05-01"]);
}));

test("a dumbbell of dates reads its gap in days", () => withPage("dumbbell", async (page) => {
  allMatch(await bottomTicks(page), day);
  const tip = await tipAt(page, "#chartHost circle.mark");
  assert.deepEqual(tip, ["1973-05-01", "1973-05-16", "15 days"]);
}));

test("stacked bands along a date: date ticks, tooltip and table", () => withPage("bands", async (page) => {
  allMatch(await bottomTicks(page), day);
  const box = await page.$eval("#chartHost rect.overlay", (r) => r.getBoundingClientRect().toJSON());
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  const tip = await texts(page, "#tooltip .row b");
  assert.equal(tip[0], "1973-05-01");
  const rows = await tableRows(page);
  assert.deepEqual(rows[0].slice(0, 2), ["first", "1973-05-01"]);
}));
