// The catalogue page frame in a real browser, on a page whose kind has no drawer: the title
// editor, the Chart/Table switch, table cells through fmt and fmtX, the note, the provenance
// line, no legend, the tokens and series colours, and markup shown literally.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { writePages, launch, open, screenshot } from "./page_harness.mjs";

let browser;
let folder;
before(async () => {
  folder = writePages("write-catalogue-pages");
  browser = await launch();
});
after(async () => { await browser?.close(); });

async function withFrame(run, options = {}) {
  const { page, context, problems } = await open(browser, path.join(folder, "frame.html"), options);
  try {
    await run(page);
    await screenshot(page, "catalogue_frame" + (options.colorScheme === "dark" ? "_dark" : ""));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}

test("the frame alone: title, note, provenance, no legend, empty chart", () => withFrame(async (page) => {
  assert.equal(await page.textContent("#chartTitle"), "Spend <b>by</b> year & more");
  assert.equal(await page.title(), "Spend <b>by</b> year & more");
  assert.equal(await page.textContent("#note"), "A note with <i>markup</i>");
  assert.equal(await page.isVisible("#note"), true);
  assert.equal(await page.textContent("#madeBy"), "graph nodrawer <script>alert(1)</script>");
  assert.equal(await page.textContent("#madeFrom"), "5 observations  \u00b7  survey.dta");
  assert.equal(await page.isVisible("#legend"), false);
  assert.equal(await page.$$eval("#chartHost > *", (n) => n.length), 0);
  assert.equal(await page.$$eval("b, i, script:not([src])", (n) => n.filter((x) => x.closest("figure")).length), 0);
}));

test("the table view and its number formats", () => withFrame(async (page) => {
  await page.click("#viewTable");
  assert.equal(await page.getAttribute("#viewTable", "aria-pressed"), "true");
  assert.equal(await page.getAttribute("#viewChart", "aria-pressed"), "false");
  assert.equal(await page.isVisible("#dataTable"), true);
  assert.equal(await page.isVisible("#chartHost"), false);
  assert.equal(await page.isVisible("#note"), true);
  assert.deepEqual(await page.$$eval("#dataTable th", (h) => h.map((x) => x.textContent)), ["year", "value", "label"]);
  const cells = await page.$$eval("#dataTable tbody tr", (rows) => rows.map((r) => Array.from(r.cells, (c) => c.textContent)));
  // Not a year axis (3,000 and 999.5 are no years): 2004 keeps the grouping of every number.
  assert.deepEqual(cells, [
    ["2,004", "0", "<b>x</b>"],
    ["3,000", "0.004", ""],
    ["999.5", "0.0000123", "None"],
    ["2010", "1,234.57", "plain"],
    ["1,500", "3,000", "t"],
  ]);
  await page.click("#viewChart");
  assert.equal(await page.getAttribute("#viewChart", "aria-pressed"), "true");
  assert.equal(await page.isVisible("#dataTable"), false);
}));

test("title edit and reset", () => withFrame(async (page) => {
  await page.click("#chartTitle");
  assert.equal(await page.textContent("#popoverLabel"), "Chart title");
  assert.equal(await page.inputValue("#popoverInput"), "Spend <b>by</b> year & more");
  await page.fill("#popoverInput", "<em>Mine</em>");
  await page.click("#popoverSave");
  assert.equal(await page.textContent("#chartTitle"), "<em>Mine</em>");
  await page.focus("#chartTitle");
  await page.keyboard.press("Enter");
  await page.fill("#popoverInput", "");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent("#chartTitle"), "Spend <b>by</b> year & more");
  await page.click("#chartTitle");
  await page.keyboard.press("Escape");
  assert.equal(await page.isVisible("#popover"), false);
}));

const tokens = (page) => page.evaluate(() => {
  const root = getComputedStyle(document.documentElement);
  const names = ["--paper", "--mark", "--s1", "--s2", "--s8", "--heat-1", "--other"];
  return Object.fromEntries(names.map((n) => [n, root.getPropertyValue(n).trim()]));
});

test("light tokens and series colours", () => withFrame(async (page) => {
  assert.deepEqual(await tokens(page), { "--paper": "#eef1ec", "--mark": "#1a4f8a", "--s1": "#2a78d6",
    "--s2": "#eb6834", "--s8": "#e34948", "--heat-1": "#cde2fb", "--other": "#a5abb4" });
}));

test("dark tokens and series colours", () => withFrame(async (page) => {
  assert.deepEqual(await tokens(page), { "--paper": "#10161d", "--mark": "#7fb0e8", "--s1": "#3987e5",
    "--s2": "#d95926", "--s8": "#e66767", "--heat-1": "#0d366b", "--other": "#5d6570" });
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgb(16, 22, 29)");
}, { colorScheme: "dark" }));

test("the page script sets text only as text", () => {
  const template = fs.readFileSync(path.resolve(import.meta.dirname, "../../resources/charts/catalogue_page.html"), "utf8");
  for (const forbidden of ["innerHTML", "insertAdjacentHTML", ".html(", "outerHTML", "document.write"])
    assert.ok(!template.includes(forbidden), forbidden);
});
