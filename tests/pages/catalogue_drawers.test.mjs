// The catalogue page's drawers in a real browser: each fixture page of write-catalogue-pages
// opened in chromium with no page or console error, its marks counted, its legend and notes
// read, and the layout rules checked through the positions the drawers give their marks.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { writePages, launch, open, screenshot } from "./page_harness.mjs";

let browser;
let folder;
before(async () => {
  folder = writePages("write-catalogue-pages");
  browser = await launch();
});
after(async () => { await browser?.close(); });

async function withPage(name, run, options = {}) {
  const { page, context, problems } = await open(browser, path.join(folder, name + ".html"), options);
  try {
    await run(page);
    await screenshot(page, "catalogue_" + name + (options.colorScheme === "dark" ? "_dark" : ""));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}
const count = (page, selector) => page.$$eval(selector, (n) => n.length);
const texts = (page, selector) => page.$$eval(selector, (n) => n.map((x) => x.textContent));
const legendNames = (page) => texts(page, "#legend button");
const noteText = (page) => page.$eval("#note", (n) => (n.hidden ? null : n.textContent));
const tipRows = (page) => page.$$eval("#tooltip .row", (rows) => rows.map((r) => r.textContent));
const tipShown = (page) => page.$eval("#tooltip", (t) => t.style.opacity === "1");
// The client position of a point given in the drawing units of the plot group of the chart.
async function clientPoint(page, selector, x, y) {
  return page.$eval(selector, (el, [px, py]) => {
    const m = el.getScreenCTM();
    return { x: m.a * px + m.e, y: m.d * py + m.f };
  }, [x, y]);
}
async function hoverElement(page, selector, index = 0) {
  const box = await page.$$eval(selector, (n, i) => { const b = n[i].getBoundingClientRect();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; }, index);
  await page.mouse.move(box.x, box.y);
}

// Marks, legend and note of every drawer.
const cases = [
  ["histogram", { "path.mark": 4 }, [], null],
  ["scatter_fit", { "circle.dot": 5, "circle.ring": 0, "line.fit": 1, ".fit-label": 1 }, [], null],
  ["scatter_grouped", { "circle.dot": 4, "line.fit": 2, ".fit-label": 0 }, ["<b>one</b>", "two"], null],
  ["line", { "path.curve": 2, "circle.ring": 2, "line.crosshair": 1, "path.area": 0 }, ["<b>north</b>", "south"], null],
  ["line_single", { "path.curve": 1, "circle.ring": 1 }, [], null],
  ["kdensity_one", { "path.curve": 1, "path.area": 1, "circle.ring": 0 }, [], null],
  ["kdensity_two", { "path.curve": 2, "path.area": 0 }, ["a", "b"], null],
  ["box", { "rect.mark": 2, "line.median": 2, "circle.outlier": 2, "circle.ring": 0, "line.whisker": 8 }, [], null],
  ["box_capped", { "rect.mark": 1 }, [],
    "Outlier points are capped at 100 per box, the most extreme at both ends (2 of 140); the table view has the quartiles."],
  ["violin", { "path.mark": 2, "circle.ring": 2 }, [], null],
  ["groupbar", { "path.mark": 5 }, ["2023", "2024"], null],
  ["stackbar", { "path.mark": 8, "text.value-label": 3 }, ["a", "b", "c"], null],
  ["heatmap_60", { "rect.mark": 60, "text.cell-label": 60, "rect.ramp-key": 1 }, [], null],
  ["heatmap_61", { "rect.mark": 61, "text.cell-label": 0, "rect.ramp-key": 1 }, [], null],
  ["pie", { "path.mark": 5, "text.cell-label": 5, "text.value-label": 0 }, ["<b>petrol</b>  50.0%", "diesel  28.7%",
    "gas  12.3%", "hydrogen  5.0%", "Other  4.0%"], null],
  ["pie_donut", { "path.mark": 1, "text.value-label": 1 }, ["only  100.0%"], null],
  ["coefplot", { "circle.mark": 2, "line.interval": 2, "line.zero-line": 1 }, [], null],
  ["area", { "path.curve": 1, "path.area": 1 }, [], null],
  ["stackarea", { "path.mark": 2, "path.edge": 2, "line.crosshair": 1 }, ["<b>a</b>", "b"], null],
  ["stream", { "path.mark": 3, "path.edge": 3, ".gridline": 0, "g.axis": 1, ".axis-title": 1 }, ["a", "b", "c"],
    "Band thickness is the value; the centre line drifts, so read thickness, not height. Hover for exact numbers."],
  ["dot", { "circle.mark": 3, "line.guide": 3, "text.value-label": 3 }, [],
    "The axis does not start at zero, so read the dots by their labels, not by distance from the edge."],
  ["lollipop", { "circle.mark": 3, "line.stem": 3, "text.value-label": 3 }, [], null],
  ["dumbbell", { "circle.mark": 4, "line.connector": 2 }, ["before", "after"],
    "The axis does not start at zero, so read the gap between the dots, not their distance from the edge."],
  ["slope", { "g.slope-line": 5, "line.mark": 5, "circle.ring": 10, "line.leader": 10, "text.cell-label": 10 }, [],
    "Click a line to emphasise it."],
  ["bump", { "g.bump-line": 3, "circle.mark": 9, "text.cell-label": 3 }, ["<b>a</b>", "b", "c"], null],
  ["pyramid", { "path.mark": 6, "line.zero-line": 1 }, ["men", "women"], null],
  ["scatter_300", { "circle.dot": 300 }, [], null],
  ["scatter_301", { "circle.dot": 301 }, [], null],
];
for (const [name, marks, legendItems, note] of cases) {
  test("drawer page " + name + ": marks, legend, note, text only as text", () => withPage(name, async (page) => {
    assert.equal(await count(page, "#chartHost > svg"), 1);
    for (const [selector, n] of Object.entries(marks))
      assert.equal(await count(page, "#chartHost " + selector), n, selector);
    assert.deepEqual(await legendNames(page), legendItems);
    assert.equal(await page.isVisible("#legend"), legendItems.length > 0);
    assert.equal(await noteText(page), note);
    assert.equal(await count(page, "#chartHost b, #chartHost i, #legend b, #legend i"), 0);
  }));
}

test("every label holding markup is shown literally", async () => {
  for (const name of ["scatter_grouped", "line", "box", "violin", "groupbar", "stackbar", "heatmap_60", "pie",
                      "coefplot", "stackarea", "dot", "lollipop", "dumbbell", "slope", "bump", "pyramid"]) {
    await withPage(name, async (page) => {
      const shown = await page.$eval("body", () =>
        document.getElementById("chartHost").textContent + document.getElementById("legend").textContent);
      assert.ok(shown.includes("<b>"), name);
    });
  }
});

test("histogram bars are 2 units apart and at least 1 wide", () => withPage("histogram", async (page) => {
  const boxes = await page.$$eval("#chartHost path.mark", (n) => n.map((p) => { const b = p.getBBox(); return [b.x, b.width]; }));
  for (const [, width] of boxes) assert.ok(width >= 1 - 1e-9, String(width));
  assert.ok(Math.abs(boxes[1][1] - 1) < 1e-3);
  assert.ok(Math.abs(boxes[1][0] - (boxes[0][0] + boxes[0][1]) - 2) < 1e-3);
  assert.ok(Math.abs(boxes[3][0] - (boxes[2][0] + boxes[2][1]) - 2) < 1e-3);
}));

test("scatter dots: 300 opaque of radius 4, 301 of radius 3 at 0.55", async () => {
  for (const [name, r, opacity] of [["scatter_300", "4", "1"], ["scatter_301", "3", "0.55"]]) {
    await withPage(name, async (page) => {
      const attrs = await page.$$eval("#chartHost circle.dot", (n) => Array.from(new Set(n.map((c) =>
        c.getAttribute("r") + "/" + c.getAttribute("fill-opacity")))));
      assert.deepEqual(attrs, [r + "/" + opacity]);
    });
  }
});

test("scatter fit label, halo near a point and none beyond 40 units", () => withPage("scatter_fit", async (page) => {
  assert.equal(await page.textContent(".fit-label"), "y = 1.5 + -0.5x    R\u00b2 = 0.250");
  await hoverElement(page, "#chartHost circle.dot", 2);
  assert.equal(await tipShown(page), true);
  assert.deepEqual(await tipRows(page), ["0.2y", "2x"]);
  assert.equal(await page.$eval("circle.halo", (h) => h.style.visibility), "visible");
  const corner = await page.$eval("#chartHost rect.overlay", (r) => { const b = r.getBoundingClientRect();
    return { x: b.right - 2, y: b.top + 2 }; });
  await page.mouse.move(corner.x, corner.y);
  assert.equal(await tipShown(page), false);
  assert.equal(await page.$eval("circle.halo", (h) => h.style.visibility), "hidden");
}));

test("a line tooltip lists only the series with a point at the snapped x", () => withPage("line", async (page) => {
  const overlay = "#chartHost rect.overlay";
  const at = async (value) => {
    const x = await page.$eval("#chartHost svg", (svg, v) => {
      const ticks = Array.from(svg.querySelectorAll("g.axis .tick"));
      const tick = ticks.find((t) => t.textContent === String(v));
      const b = tick.querySelector("line").getBoundingClientRect();
      return b.x + b.width / 2;
    }, value);
    const box = await page.$eval(overlay, (r) => r.getBoundingClientRect().toJSON());
    await page.mouse.move(Math.min(x, box.right - 1), box.y + box.height / 2);
    return tipRows(page);
  };
  assert.deepEqual(await at(2001), ["2001year", "1<b>north</b>"]);
  assert.deepEqual(await at(2002), ["2002year", "3<b>north</b>", "2south"]);
  assert.deepEqual(await at(2004), ["2004year", "5south"]);
  assert.equal(await page.$eval("line.crosshair", (c) => c.style.visibility), "visible");
}));

test("legend clicks mute the other series and a second click clears", () => withPage("line", async (page) => {
  const muted = () => page.$$eval("[data-series]", (n) => n.filter((x) => x.classList.contains("is-muted"))
    .map((x) => x.getAttribute("data-series")));
  await page.click("#legend button >> nth=0");
  assert.ok((await muted()).length > 0);
  assert.ok((await muted()).every((s) => s === "1"));
  assert.deepEqual(await page.$$eval("#legend button", (b) => b.map((x) => x.getAttribute("aria-pressed"))), ["true", "false"]);
  await page.click("#legend button >> nth=0");
  assert.deepEqual(await muted(), []);
}));

test("box and groupbar keep two categories with one label apart", async () => {
  for (const [name, selector, first, second] of [["box", "rect.mark", 0, 1], ["groupbar", "path.mark", 2, 3]]) {
    await withPage(name, async (page) => {
      const xs = await page.$$eval("#chartHost " + selector, (n) => n.map((p) => p.getBBox().x));
      assert.ok(Math.abs(xs[first] - xs[second]) > 20, name);
    });
  }
  await withPage("box", async (page) => {
    assert.deepEqual(await texts(page, "#chartHost g.axis .tick text").then((t) => t.filter((x) => x.includes("A"))),
                     ["<b>A</b>", "<b>A</b>"]);
  });
});

test("negative grouped bars stay inside the plot", () => withPage("groupbar", async (page) => {
  const [top, bottom] = await page.$eval("#chartHost g.axis:not([transform]) .domain", (d) => {
    const b = d.getBBox(); return [b.y, b.y + b.height]; });
  const bars = await page.$$eval("#chartHost path.mark", (n) => n.map((p) => { const b = p.getBBox(); return [b.y, b.y + b.height]; }));
  for (const [y0, y1] of bars) assert.ok(y0 >= top - 0.5 && y1 <= bottom + 0.5, [y0, y1, top, bottom].join(","));
}));

test("grouped bars are never narrower than 1 unit, however many", () => withPage("groupbar_480", async (page) => {
  const widths = await page.$$eval("#chartHost path.mark", (n) => n.map((p) => p.getBBox().width));
  assert.equal(widths.length, 480);
  const least = widths.reduce((m, w) => Math.min(m, w), Infinity);
  assert.ok(least >= 1 - 1e-4, String(least));
}));

test("stacked bars round only the highest non-zero segment and show totals", () => withPage("stackbar", async (page) => {
  const rounded = await page.$$eval("#chartHost path.mark", (n) => n.map((p) => {
    const m = p.getAttribute("d").match(/^M([-\d.e]+),([-\d.e]+) Q([-\d.e]+),([-\d.e]+)/);
    return Math.abs(Number(m[2]) - Number(m[4])) > 1e-9;
  }));
  // east a, b, c(0); west a, b; north a, b, c
  assert.deepEqual(rounded, [false, true, false, false, true, false, false, true]);
  assert.deepEqual(await texts(page, "#chartHost text.value-label"), ["3", "7", "6"]);
  await hoverElement(page, "#chartHost path.mark", 4);
  assert.deepEqual(await tipRows(page), ["4b", "7total for <b>west</b>"]);
}));

test("heatmap ramp key shows the lowest and highest values", async () => {
  for (const [name, hi] of [["heatmap_60", "69"], ["heatmap_61", "70"]]) {
    await withPage(name, async (page) => {
      assert.deepEqual(await texts(page, "#chartHost text.axis-label"), ["10", hi]);
      assert.equal(await page.$$eval("#chartHost linearGradient stop", (n) => n.length), 7);
    });
  }
});

test("pie labels from 6%, the other colour, the donut total", async () => {
  await withPage("pie", async (page) => {
    assert.deepEqual(await texts(page, "#chartHost text.cell-label"), ["50%", "29%", "12%", "", ""]);
    const fills = await page.$$eval("#chartHost path.mark", (n) => n.map((p) => getComputedStyle(p).fill));
    assert.equal(fills[4], "rgb(165, 171, 180)");
    assert.equal(fills[0], "rgb(42, 120, 214)");
    await hoverElement(page, "#chartHost path.mark", 3);
    assert.deepEqual(await tipRows(page), ["5hydrogen", "5.0%of the total"]);
  });
  await withPage("pie_donut", async (page) => {
    assert.equal(await page.textContent("#chartHost text.value-label"), "1,234.5");
    assert.equal(await page.textContent("#chartHost text.axis-label"), "cars");
    assert.equal(await page.isVisible("#legend"), true);
  });
});

test("coefplot shows zero and its line when every interval is above 0", () => withPage("coefplot", async (page) => {
  const zero = await page.$eval("#chartHost line.zero-line", (l) => l.getBoundingClientRect().x);
  const tick = await page.$$eval("#chartHost g.axis .tick", (t) => {
    const z = t.find((x) => x.textContent === "0"); return z.querySelector("line").getBoundingClientRect().x; });
  assert.ok(Math.abs(zero - tick) < 1);
}));

test("dot axis for 5, 5, 5 runs from 4.5 to 5.5", () => withPage("dot", async (page) => {
  const ticks = await page.$$eval("#chartHost g.axis[transform] .tick", (t) => t.map((x) =>
    [Number(x.textContent), Number(x.getAttribute("transform").match(/translate\(([-\d.e]+)/)[1])]));
  const [end] = await page.$$eval("#chartHost g.axis[transform] .domain", (d) => d.map((x) => x.getBBox().width));
  const perUnit = (ticks[1][1] - ticks[0][1]) / (ticks[1][0] - ticks[0][0]);
  assert.ok(Math.abs(ticks[0][1] - (ticks[0][0] - 4.5) * perUnit) < 0.6);  // d3 shifts ticks by half a unit
  assert.ok(Math.abs(end - perUnit) < 1);
  const dots = await page.$$eval("#chartHost circle.mark", (n) => n.map((c) => Number(c.getAttribute("cx"))));
  for (const cx of dots) assert.ok(Math.abs(cx - end / 2) < 1e-6);
}));

test("lollipop stems below zero go down and the axis holds zero", () => withPage("lollipop", async (page) => {
  const stems = await page.$$eval("#chartHost line.stem", (n) => n.map((l) => [Number(l.getAttribute("y1")), Number(l.getAttribute("y2"))]));
  assert.ok(stems[0][1] < stems[0][0]);
  assert.ok(stems[1][1] > stems[1][0]);
  assert.ok((await texts(page, "#chartHost g.axis .tick text")).includes("0"));
}));

test("slope labels are spread 15 apart and clicks emphasise whole groups", () => withPage("slope", async (page) => {
  const labelYs = await page.$$eval("#chartHost g.slope-line", (groups) => groups.map((g) =>
    Array.from(g.querySelectorAll("text"), (t) => Number(t.getAttribute("y")))));
  assert.deepEqual(labelYs.slice(0, 3).map((p) => p[0] - 4), [100, 115, 300]);
  assert.deepEqual(labelYs.slice(0, 3).map((p) => p[1] - 4), [326, 341, 356]);
  const mutedGroups = () => page.$$eval("#chartHost g.slope-line", (g) => g.map((x) => x.classList.contains("is-muted")));
  await page.click("#chartHost g.slope-line >> nth=0 >> line.mark", { force: true });
  assert.deepEqual(await mutedGroups(), [false, true, true, true, true]);
  await page.click("#chartHost g.slope-line >> nth=0 >> line.mark", { force: true });
  assert.deepEqual(await mutedGroups(), [false, false, false, false, false]);
}));

test("a stream leaves out a NaN x and has no total; a stackarea tooltip ends with the total", async () => {
  for (const [name, last] of [["stream", "2c"], ["stackarea", "4total"]]) {
    await withPage(name, async (page) => {
      for (const d of await page.$$eval("#chartHost path", (n) => n.map((p) => p.getAttribute("d") ?? "")))
        assert.ok(!d.includes("NaN"), d);
      const box = await page.$eval("#chartHost rect.overlay", (r) => r.getBoundingClientRect().toJSON());
      await page.mouse.move(box.right - 2, box.y + box.height / 2);
      const rows = await tipRows(page);
      assert.equal(rows[0], "2003year");
      assert.equal(rows[rows.length - 1], last);
    });
  }
});

test("bump puts rank 1 at the top with end labels", () => withPage("bump", async (page) => {
  const ranks = await page.$$eval("#chartHost g.axis:not([transform]) .tick", (t) => t.map((x) =>
    [x.textContent, x.getBoundingClientRect().y]));
  assert.deepEqual(ranks.map((r) => r[0]), ["1", "2", "3"]);
  assert.ok(ranks[0][1] < ranks[2][1]);
  assert.deepEqual(await texts(page, "#chartHost text.cell-label"), ["<b>a</b>", "b", "c"]);
}));

test("pyramid's first band is at the bottom with the same ticks on both sides", () => withPage("pyramid", async (page) => {
  const bands = await page.$$eval("#chartHost g.axis:not([transform]) .tick", (t) => t.map((x) =>
    [x.textContent, x.getBoundingClientRect().y]));
  assert.equal(bands[0][0], "<b>0-9</b>");
  assert.ok(bands[0][1] > bands[2][1]);
  const ticks = await texts(page, "#chartHost g.axis[transform] .tick text");
  assert.deepEqual(ticks, [...ticks].reverse());
  for (const w of await page.$$eval("#chartHost path.mark", (n) => n.map((p) => p.getBBox().width)))
    assert.ok(w >= 0);
}));

test("dark colours for series marks", () => withPage("groupbar", async (page) => {
  const fills = await page.$$eval("#chartHost path.mark", (n) => n.map((p) => getComputedStyle(p).fill));
  assert.equal(fills[0], "rgb(57, 135, 229)");
  assert.equal(fills[1], "rgb(217, 89, 38)");
}, { colorScheme: "dark" }));
