// Charts of dates in a real browser: a do-file run by quobel-run draws tsline, graph line,
// graph scatter and graph histogram over the daily readings (a %td date and a %tc time), and
// each page's horizontal ticks, tooltip and table view read back as dates, never as the day or
// millisecond numbers the payload carries.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { checkPage, launch, runDoFile } from "./page_harness.mjs";

const source = process.env.QUOBEL_SOURCE_DIR ?? path.resolve(import.meta.dirname, "../..");
const script = `use daily.dta
tsset date
tsline ozone, saving(dates_tsline)
graph line ozone date, saving(dates_line)
graph line ozone read_at, saving(times_line)
graph scatter ozone date, saving(dates_scatter)
graph histogram date, bin(4) frequency saving(dates_histogram)
`;

let browser;
let folder;
let transcript;
before(async () => {
  ({ folder, transcript } = runDoFile("date_axis_pages", script,
                                      [path.join(source, "tests/fixtures/daily.dta")]));
  browser = await launch();
});
after(async () => { await browser?.close(); });

const withPage = (name, run) =>
  checkPage(browser, path.join(folder, name + ".html"), "dates_" + name, run);
// The tick texts of the horizontal axis (the one moved to the foot of the plot).
const bottomTicks = (page) => page.$$eval("#chartHost g.axis[transform] .tick text",
  (n) => n.map((x) => x.textContent));
async function tableRows(page) {
  await page.click("#viewTable");
  return page.$$eval("#dataTable tbody tr", (r) => r.map((x) => Array.from(x.cells, (c) => c.textContent)));
}
async function tooltipAt(page, selector) {
  const box = await page.locator(selector).first().boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  return page.$$eval("#tooltip .row b", (n) => n.map((x) => x.textContent));
}
const day = /^2015-11-(0[2-9]|10)$/;

test("the do-file wrote every page", () => {
  for (const name of ["dates_tsline", "dates_line", "times_line", "dates_scatter", "dates_histogram"])
    assert.ok(transcript.includes("(graph saved to " + name + ".html)"), name + "\n" + transcript);
});

for (const name of ["dates_tsline", "dates_line"]) {
  test(name + ": ticks, tooltip and table show days as dates", () => withPage(name, async (page) => {
    const ticks = await bottomTicks(page);
    assert.ok(ticks.length >= 2, String(ticks));
    for (const tick of ticks) assert.match(tick, /^2015-11-\d\d$/);
    assert.equal(new Set(ticks).size, ticks.length, "a day ticked twice: " + ticks);
    const tip = await tooltipAt(page, "#chartHost rect.overlay");
    assert.match(tip[0], day);
    const rows = await tableRows(page);
    assert.deepEqual(rows[0], ["ozone", "2015-11-02", "41"]);
    assert.deepEqual(rows[6], ["ozone", "2015-11-10", "19"]);
  }));
}

test("a %tc time: ticks and table show dates and times", () => withPage("times_line", async (page) => {
  const ticks = await bottomTicks(page);
  assert.ok(ticks.length >= 2, String(ticks));
  for (const tick of ticks) assert.match(tick, /^2015-11-\d\d( \d\d:\d\d)?$/);
  assert.equal(new Set(ticks).size, ticks.length, "a time ticked twice: " + ticks);
  const rows = await tableRows(page);
  assert.deepEqual(rows[0], ["ozone", "2015-11-02 09:30:00", "41"]);
}));

test("graph scatter against a date: date ticks and a date in the table", () =>
  withPage("dates_scatter", async (page) => {
    for (const tick of await bottomTicks(page)) assert.match(tick, /^2015-11-\d\d$/);
    const rows = await tableRows(page);
    assert.deepEqual(rows[0], ["2015-11-02", "41"]);
  }));

test("graph histogram of a date: bins of days with date edges", () =>
  withPage("dates_histogram", async (page) => {
    for (const tick of await bottomTicks(page)) assert.match(tick, /^2015-11-\d\d$/);
    const tip = await tooltipAt(page, "#chartHost path.mark");
    assert.match(tip[1], /^2015-11-02 to 2015-11-04$/);
    const rows = await tableRows(page);
    assert.equal(rows.length, 4);
    assert.deepEqual(rows[0], ["2015-11-02", "2015-11-04", "2"]);
    assert.deepEqual(rows[3].slice(0, 2), ["2015-11-08", "2015-11-10"]);
  }));
