// The pages the commands write, in a real browser: a do-file run by quobel-run writes the
// survivor curves of `sts graph` and the lines of `tsline` on the sample datasets, and each
// page is opened in chromium with no page or console error, its curves, legend and table view
// read back.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { checkPage, launch, runDoFile, screenshot } from "./page_harness.mjs";

const script = `sysuse quob.sample03
quietly stset tenure_months, failure(left)
sts graph, by(dept)
sts graph if dept == "HR", saving(km_one)
sysuse quob.sample04, clear
tsset month
tsline visitors occupancy
tsset year monthofyear
tsline visitors, by(year) saving(tsline_years)
`;

let browser;
let folder;
let transcript;
before(async () => {
  ({ folder, transcript } = runDoFile("command_pages", script));
  browser = await launch();
});
after(async () => { await browser?.close(); });

const withPage = (name, run) =>
  checkPage(browser, path.join(folder, name + ".html"), "command_" + name, run);
const texts = (page, selector) => page.$$eval(selector, (n) => n.map((x) => x.textContent));
// Each curve's vertices in page units, from its path.
const curves = (page) => page.$$eval("#chartHost path.curve", (paths) => paths.map((p) =>
  Array.from(p.getAttribute("d").matchAll(/[ML]([-\d.e]+),([-\d.e]+)/g), (m) => [Number(m[1]), Number(m[2])])));
async function tableView(page, name) {
  await screenshot(page, "command_" + name + "_chart");
  await page.click("#viewTable");
  assert.equal(await page.isVisible("#dataTable"), true);
  assert.equal(await page.isVisible("#chartHost"), false);
  const head = await texts(page, "#dataTable th");
  const rows = await page.$$eval("#dataTable tbody tr", (r) => r.map((x) => Array.from(x.cells, (c) => c.textContent)));
  return { head, rows };
}

test("the do-file wrote every page", () => {
  for (const name of ["graph_km", "km_one", "graph_tsline", "tsline_years"]) {
    assert.ok(transcript.includes("(graph saved to " + name + ".html)"), name + "\n" + transcript);
    assert.ok(fs.existsSync(path.join(folder, name + ".html")), name);
  }
});

test("sts graph by(dept): one falling step curve per department, a legend, the table", () =>
  withPage("graph_km", async (page) => {
    assert.equal(await page.textContent("#chartTitle"), "Kaplan-Meier survival estimates");
    const legend = await texts(page, "#legend button");
    assert.ok(legend.length >= 2, String(legend));
    for (const name of legend) assert.match(name, /^dept = /);
    assert.equal(await page.isVisible("#legend"), true);
    const drawn = await curves(page);
    assert.equal(drawn.length, legend.length);
    for (const points of drawn) {
      assert.ok(points.length >= 2);
      for (let i = 1; i < points.length; i++) {
        const [dx, dy] = [points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]];
        // Steps: each piece flat or straight down (page y grows downwards), never backwards.
        assert.ok(Math.abs(dx) < 1e-6 || Math.abs(dy) < 1e-6, `a sloped piece ${dx},${dy}`);
        assert.ok(dx > -1e-6 && dy > -1e-6, `a piece going back or up ${dx},${dy}`);
      }
      // Every curve starts at survival 1 at time 0, the same point for all.
      assert.deepEqual(points[0], drawn[0][0]);
    }
    assert.equal(await page.$$eval("#chartHost circle.ring", (n) => n.length), legend.length);
    const { head, rows } = await tableView(page, "graph_km");
    assert.deepEqual(head, ["series", "tenure_months", "survival"]);
    assert.deepEqual(rows[0], [legend[0], "0", "1"]);
    assert.ok(rows.length > legend.length && rows.length <= 400, String(rows.length));
  }));

test("sts graph of one group: one curve and no legend", () => withPage("km_one", async (page) => {
  assert.equal((await curves(page)).length, 1);
  assert.equal(await page.isVisible("#legend"), false);
  const { rows } = await tableView(page, "km_one");
  assert.deepEqual(rows[0], ["survival", "0", "1"]);
}));

test("tsline visitors occupancy: two lines over the 96 months, legend and table", () =>
  withPage("graph_tsline", async (page) => {
    assert.equal(await page.textContent("#chartTitle"), "visitors and occupancy");
    assert.deepEqual(await texts(page, "#legend button"), ["visitors", "occupancy"]);
    const drawn = await curves(page);
    assert.deepEqual(drawn.map((c) => c.length), [96, 96]);
    // Points run left to right, in time order.
    for (const points of drawn)
      for (let i = 1; i < points.length; i++) assert.ok(points[i][0] > points[i - 1][0]);
    assert.ok((await texts(page, ".axis-title")).includes("month"));
    const { head, rows } = await tableView(page, "graph_tsline");
    assert.deepEqual(head, ["series", "month", "value"]);
    assert.equal(rows.length, 192);
    assert.deepEqual(rows[0], ["visitors", "1", "36,092"]);
    assert.equal(rows[96][0], "occupancy");
    assert.equal(rows[96][1], "1");
  }));

test("tsline by(year) on the panel: one line per year in year order", () =>
  withPage("tsline_years", async (page) => {
    const legend = await texts(page, "#legend button");
    assert.equal(legend.length, 8);
    const years = legend.map(Number);
    assert.deepEqual(years, [...years].sort((a, b) => a - b));
    assert.deepEqual((await curves(page)).map((c) => c.length), Array(8).fill(12));
    const { head, rows } = await tableView(page, "tsline_years");
    assert.deepEqual(head, ["series", "monthofyear", "value"]);
    assert.deepEqual(rows.slice(0, 2).map((r) => r.slice(0, 3)), [[legend[0], "1", "36,092"], [legend[0], "2", "37,947"]]);
  }));
