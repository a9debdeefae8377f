// The bar page in a real browser: sizes, bar widths, margins, zeros and negative bars, the
// title editor, emphasis, the table, the tooltip, dark tokens and markup shown literally.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { writePages, launch, open, screenshot } from "./page_harness.mjs";

let browser;
let folder;
before(async () => {
  folder = writePages("write-bar-pages");
  browser = await launch();
});
after(async () => { await browser?.close(); });

async function withPage(name, run, options) {
  const { page, context, problems } = await open(browser, path.join(folder, name + ".html"), options);
  try {
    await run(page);
    await screenshot(page, "bar_" + name + (options?.colorScheme === "dark" ? "_dark" : ""));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}

const viewBox = (page) => page.$eval("#chartHost svg", (svg) => svg.getAttribute("viewBox"));
const barWidths = (page) => page.$$eval("path.bar", (bars) => bars.map((b) => b.getBBox().width));

test("five upright bars", () => withPage("five_upright", async (page) => {
  assert.equal(await viewBox(page), "0 0 328 370");
  assert.equal(await page.$$eval("path.bar", (b) => b.length), 5);
  assert.deepEqual(await page.$$eval("text.value-label", (t) => t.map((x) => x.textContent)),
                   ["1,234.57", "80", "12.5", "300", "45"]);
  assert.equal(await page.textContent("#chartTitle"), "Mean of mpce by sector");
  assert.equal(await page.textContent("#madeBy"), "graph bar mpce, over(sector)");
  assert.equal(await page.textContent("#madeFrom"), "5 observations");
  assert.ok((await page.$$eval("line.gridline", (l) => l.length)) >= 3);
  // The tooltip names the category and its value.
  const box = await page.$eval("path.bar", (b) => { const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  await page.mouse.move(box[0], box[1]);
  assert.equal(await page.textContent("#tooltip"), "Rural  \u00b7  1,234.57");
  assert.equal(await page.$eval("#tooltip", (t) => t.style.opacity), "1");
  // Table view.
  await page.click("#viewTable");
  assert.equal(await page.getAttribute("#viewTable", "aria-pressed"), "true");
  assert.equal(await page.getAttribute("#viewChart", "aria-pressed"), "false");
  assert.equal(await page.isVisible("#dataTable"), true);
  assert.equal(await page.isVisible("#chartHost"), false);
  assert.deepEqual(await page.$$eval("#dataTable th", (h) => h.map((x) => x.textContent)), ["Sector", "mean(mpce)"]);
  assert.deepEqual(await page.$$eval("#dataTable tbody tr:first-child td", (c) => c.map((x) => x.textContent)),
                   ["Rural", "1,234.57"]);
  await page.click("#viewChart");
  assert.equal(await page.isVisible("#chartHost"), true);
}));

test("five horizontal bars", () => withPage("five_horizontal", async (page) => {
  assert.equal(await viewBox(page), "0 0 800 270");
  const plot = await page.$eval("#chartHost svg > g", (g) => g.getAttribute("transform"));
  assert.equal(plot, "translate(94,30)");
  assert.equal(await page.$eval("text.value-label", (t) => t.getAttribute("text-anchor")), "start");
}));

test("thirty upright bars are about 17.5 wide", () => withPage("thirty", async (page) => {
  assert.equal(await viewBox(page), "0 0 888 370");
  for (const width of await barWidths(page)) assert.ok(Math.abs(width - 17.53) < 0.05, String(width));
}));

test("the left margin stops at 184", () => withPage("long_label", async (page) => {
  assert.equal(await page.$eval("#chartHost svg > g", (g) => g.getAttribute("transform")), "translate(184,30)");
}));

test("zeros draw no length but keep their labels", () => withPage("zeros", async (page) => {
  for (const width of await page.$$eval("path.bar", (bars) => bars.map((b) => b.getBBox().height))) assert.equal(width, 0);
  assert.deepEqual(await page.$$eval("text.value-label", (t) => t.map((x) => x.textContent)), ["0", "0", "0"]);
}));

test("a negative bar stays inside the plot", () => withPage("negative", async (page) => {
  const boxes = await page.$$eval("path.bar", (bars) => bars.map((b) => { const r = b.getBBox(); return [r.y, r.height]; }));
  const zeroY = boxes[0][0] + boxes[0][1];
  assert.ok(Math.abs(boxes[1][0] - zeroY) < 1e-6, "the negative bar starts at the baseline");
  assert.ok(boxes[1][0] + boxes[1][1] <= 280 + 1e-6, "and ends inside the plot");
}));

test("a negative lying bar runs left of the baseline", () => withPage("negative_horizontal", async (page) => {
  const boxes = await page.$$eval("path.bar", (bars) => bars.map((b) => { const r = b.getBBox(); return [r.x, r.width]; }));
  assert.ok(boxes[1][0] >= 0 && Math.abs(boxes[1][0] + boxes[1][1] - boxes[0][0]) < 1e-6);
}));

test("title edit, emphasis and their popover forms", () => withPage("five_upright", async (page) => {
  await page.click("#chartTitle");
  assert.equal(await page.textContent("#popoverLabel"), "Chart title");
  await page.fill("#popoverInput", "New <b>title</b>");
  await page.press("#popoverInput", "Enter");
  assert.equal(await page.textContent("#chartTitle"), "New <b>title</b>");
  assert.equal(await page.title(), "Mean of mpce by sector");
  await page.click("#chartTitle");
  await page.fill("#popoverInput", "");
  await page.click("#popoverSave");
  assert.equal(await page.textContent("#chartTitle"), "Mean of mpce by sector");
  await page.click("#chartTitle");
  await page.press("#popoverInput", "Escape");
  assert.equal(await page.isVisible("#popover"), false);

  const bars = await page.$$("path.bar");
  await bars[1].click();
  assert.equal(await page.textContent("#popoverLabel"), "Emphasize this category");
  assert.equal(await page.textContent("#popoverSave"), "Highlight, gray the rest");
  await page.click("#popoverSave");
  assert.equal(await page.$$eval("path.bar.is-muted", (b) => b.length), 4);
  // The title form still has its label, input and both buttons after the emphasis form.
  await page.click("#chartTitle");
  assert.equal(await page.isVisible("#popoverInput"), true);
  assert.equal(await page.isVisible("#popoverCancel"), true);
  await page.click("#popoverCancel");
  await (await page.$$("path.bar"))[1].click();
  assert.equal(await page.textContent("#popoverSave"), "Remove emphasis");
  await page.click("#popoverSave");
  assert.equal(await page.$$eval("path.bar.is-muted", (b) => b.length), 0);
}));

test("dark tokens follow the system", () => withPage("five_upright", async (page) => {
  const colours = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
                                             getComputedStyle(document.querySelector("path.bar")).fill]);
  assert.deepEqual(colours, ["rgb(16, 22, 29)", "rgb(127, 176, 232)"]);
}, { colorScheme: "dark" }));

test("light tokens", () => withPage("zeros", async (page) => {
  const colours = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
                                             getComputedStyle(document.querySelector("path.bar")).fill]);
  assert.deepEqual(colours, ["rgb(238, 241, 236)", "rgb(26, 79, 138)"]);
}));

test("markup is shown literally", () => withPage("markup", async (page) => {
  assert.equal(await page.textContent("#chartTitle"), "<i>Title</i> & \"__DATA__\"");
  assert.equal(await page.title(), "<i>Title</i> & \"__DATA__\"");
  assert.equal(await page.$$eval("#chartHost b, #chartHost img, #chartTitle i", (n) => n.length), 0);
  // A long label is cut with an ellipsis and keeps its whole text as its tooltip.
  const ticks = await page.$$eval(".axis .tick", (t) => t.map((x) => x.querySelector("title")?.textContent ?? x.textContent));
  assert.ok(ticks.includes("<b>bold</b>") && ticks.includes("</script><script>alert(2)</script>"), String(ticks));
  await page.click("#viewTable");
  assert.equal(await page.$$eval("#dataTable img", (n) => n.length), 0);
  assert.equal(await page.textContent("#dataTable tbody tr:nth-child(2) td"), "<img src=x onerror=alert(1)>");
}));

test("two categories with one text keep two bars", () => withPage("same_text", async (page) => {
  const xs = await page.$$eval("path.bar", (bars) => bars.map((b) => b.getBBox().x));
  assert.equal(xs.length, 2);
  assert.notEqual(xs[0], xs[1]);
}));

test("page scripts set text only as text", () => {
  const template = fs.readFileSync(path.resolve(import.meta.dirname, "../../resources/graph/bar_page.html"), "utf8");
  for (const forbidden of ["innerHTML", "insertAdjacentHTML", ".html(", "outerHTML", "document.write"])
    assert.ok(!template.includes(forbidden), forbidden);
});
