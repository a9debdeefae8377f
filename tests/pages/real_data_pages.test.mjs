// Chart pages on messy data, written by the commands themselves (quobel-run on a do-file) and
// opened in chromium: a million-point line and a long survival curve drawn thinned with their
// note, infinite values refused, negative areas inside the plot, the most extreme outliers
// kept, ticks that never repeat, small values and years written as they should be, crowded and
// long labels kept inside the card, one locale for every number, the rows that fed each chart,
// notes for what a chart leaves out, and titles where help promises them.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { buildDir, launch, open, screenshot } from "./page_harness.mjs";

const folder = path.join(buildDir, "page-fixtures", "real_data_" + process.pid);
const fixtures = path.resolve(import.meta.dirname, "fixtures");

// Data the do-file imports: written here, so the test needs no large file in the tree.
function writeData() {
  const lines = ["x,y"];
  for (let i = 0; i < 1000000; i++) lines.push(i + "," + (((i * 7919) % 1000) / 10 - 30));
  fs.writeFileSync(path.join(folder, "million.csv"), lines.join("\n") + "\n");
  const km = ["t,d"];
  for (let i = 0; i < 150000; i++) km.push((i + 1) + "," + (i % 3 === 0 ? 0 : 1));
  km.push(",1", ",0");  // two rows stset leaves out: no time
  fs.writeFileSync(path.join(folder, "km.csv"), km.join("\n") + "\n");
  fs.writeFileSync(path.join(folder, "inf.csv"), "r,c\n1,1\ninf,2\n3,1\n4,2\n");
  const small = ["v,c"];
  for (let i = 0; i < 40; i++) small.push((i * 0.00075).toFixed(5) + "," + (i % 3));
  fs.writeFileSync(path.join(folder, "small.csv"), small.join("\n") + "\n");
  fs.writeFileSync(path.join(folder, "negative.csv"), "y,x\n3,1\n-8,2\n5,3\n-2,4\n6,5\n");
  fs.writeFileSync(path.join(folder, "lying.csv"), "name,v\nA rather long name of a place,-40\nB,25\nC,-3\n");
  // Sixty long Unicode names, values of both signs.
  const wide = ["name,v,g"];
  for (let i = 0; i < 120; i++)
    wide.push("\"Région n° " + (i % 60) + " — 東京都千代田区 " + "é".repeat((i % 60) % 7) + "\"," + ((i % 9) - 3) * 1.5 + "," + (i % 2));
  fs.writeFileSync(path.join(folder, "wide.csv"), wide.join("\n") + "\n");
  // Group c has no values of v at all; one row has no group.
  fs.writeFileSync(path.join(folder, "gaps.csv"), "v,g,year\n1,a,2001\n2,b,2001\n,c,2002\n4,a,2002\n5,,2003\n6,b,\n");
  fs.copyFileSync(path.join(fixtures, "mtcars.csv"), path.join(folder, "mtcars.csv"));
}

// Each chart runs in a do-file of its own after its data's set-up, so one refusal leaves the
// other pages to be checked.
const setups = {
  million: "import delimited million.csv, clear",
  km: "import delimited km.csv, clear\nquietly stset t, failure(d)",
  negative: "import delimited negative.csv, clear",
  small: "import delimited small.csv, clear",
  lying: "import delimited lying.csv, clear",
  wide: "import delimited wide.csv, clear",
  cars: "import delimited mtcars.csv, clear\ngen cylf = cyl / 1",
  gaps: "import delimited gaps.csv, clear",
  sample: "sysuse quob.sample01, clear",
  staff: "sysuse quob.sample03, clear\nquietly stset tenure_months, failure(left)",
};
const charts = [
  ["million", "graph line y x, saving(million)"],
  ["million", "graph area y x, saving(million_area)"],
  ["million", "tsset x\ntsline y, saving(million_tsline) title(A million months)"],
  ["km", "sts graph, saving(km_long) title(Long survival)"],
  ["negative", "graph area y x, saving(negative_area)"],
  ["small", "graph histogram v, saving(small_histogram)"],
  ["small", "graph bar (min) v, over(c) saving(small_bars)"],
  ["lying", "graph hbar v, over(name) saving(lying)"],
  ["wide", "graph hbar v, over(name) saving(wide_hbar)"],
  ["wide", "graph dot v, over(name) saving(wide_dot)"],
  ["wide", "graph violin v, over(name) saving(wide_violin)"],
  ["wide", "graph box v, over(name) saving(wide_box)"],
  ["cars", "graph bar mpg, over(model) saving(cars)"],
  ["cars", "graph bar mpg, over(cylf) saving(cylinders) xtitle(Cylinders)"],
  ["gaps", "graph groupbar (sum) v, over(year) by(g) saving(gaps_groupbar)"],
  ["gaps", "graph bar (sum) v, over(g) saving(gaps_bar)"],
  ["gaps", "graph stackarea v, over(year) by(g) saving(gaps_stackarea)"],
  ["sample", "graph box mpce, over(state) saving(states_box)"],
  ["sample", "graph scatter mpce age, fit saving(sample_scatter)"],
  ["sample", "graph histogram year, saving(years_histogram)"],
  ["sample", "graph bar mpce, over(sector) saving(sectors)"],
  ["sample", "graph heatmap mpce, over(state) by(sector) saving(heat)"],
  ["sample", "quietly regress mpce age if year == 2004\ncoefplot, saving(model) title(Spending and age)"],
  ["staff", "sts graph if dept == \"HR\", saving(km_one)"],
];

// Refused charts: each line, run after its setup, must print its message and write no page.
const refusals = [
  ["import delimited inf.csv, clear", "graph bar r, over(c) saving(no_inf)", "r has infinite values, which a chart cannot draw"],
  ["import delimited negative.csv, clear", "graph area y x if _n == 1, saving(no_area)",
   "graph area needs at least two values of x to draw an area"],
];

let browser;
let transcript;
before(async () => {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  writeData();
  // What a do-file printed, also when it stopped at a refusal.
  const run = (name, text) => {
    fs.writeFileSync(path.join(folder, name + ".do"), text + "\n");
    try {
      return execFileSync(path.join(buildDir, "quobel-run"), [name + ".do"],
        { cwd: folder, env: { ...process.env, QUOBEL_NO_BROWSER: "1" }, encoding: "utf8", maxBuffer: 1 << 26 });
    } catch (failure) {
      return String(failure.stdout);
    }
  };
  transcript = charts.map(([setup, line], i) => run("chart" + i, setups[setup] + "\n" + line)).join("");
  refusals.forEach(([setup, line], i) => refusals[i].push(run("refusal" + i, setup + "\n" + line)));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  for (const data of ["million.csv", "km.csv"]) fs.rmSync(path.join(folder, data), { force: true });
});

async function withPage(name, run, options = {}) {
  const { page, context, problems } = await open(browser, path.join(folder, name + ".html"), options);
  try {
    await run(page);
    await screenshot(page, "real_" + name + (options.locale ? "_" + options.locale : ""));
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}
const texts = (page, selector) => page.$$eval(selector, (n) => n.map((x) => x.textContent));
const note = (page) => page.$eval("#note", (n) => (n.hidden ? null : n.textContent));
const points = (page, selector) => page.$$eval(selector, (paths) => paths.map((p) =>
  (p.getAttribute("d").match(/[ML]/g) ?? []).length));

// Every drawn text inside the card, and none of the visible ones over another.
async function textsInsideTheCard(page) {
  const outside = await page.$eval(".card", (card) => {
    const box = card.getBoundingClientRect();
    return Array.from(document.querySelectorAll("#chartHost text")).filter((t) => {
      const r = t.getBoundingClientRect();
      if (r.width === 0 || t.closest(".tick")?.style.display === "none") return false;
      return r.left < box.left - 1 || r.right > box.right + 1 || r.top < box.top - 1 || r.bottom > box.bottom + 1;
    }).map((t) => t.textContent);
  });
  assert.deepEqual(outside, []);
}
async function labelsApart(page, axis) {
  const clashes = await page.$eval(axis, (g) => {
    const shown = Array.from(g.querySelectorAll(".tick")).filter((t) => t.style.display !== "none")
      .map((t) => t.querySelector("text").getBoundingClientRect());
    const turned = g.querySelector(".tick text")?.getAttribute("transform")?.includes("rotate");
    let clashes = 0;
    for (let i = 1; i < shown.length; i++) {
      const [a, b] = [shown[i - 1], shown[i]];
      // Turned labels are apart when their anchors are; flat ones when their boxes are.
      if (turned ? Math.abs(b.right - a.right) < 11 : a.right > b.left + 0.5 && a.bottom > b.top && b.bottom > a.top) clashes++;
    }
    return clashes;
  });
  assert.equal(clashes, 0);
}
// The value an axis gives a page position, read from two of its ticks.
async function valueAt(page, axis, y) {
  return page.$eval(axis, (g, at) => {
    const ticks = Array.from(g.querySelectorAll(".tick")).map((t) =>
      [Number(t.textContent.replace(/,/g, "")), t.getBoundingClientRect().y + t.getBoundingClientRect().height / 2]);
    const [a, b] = [ticks[0], ticks[ticks.length - 1]];
    return a[0] + (at - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
  }, y);
}

test("the do-file wrote every page, and refused what cannot be drawn without writing one", () => {
  for (const [, line] of charts) {
    const name = line.match(/saving\((\w+)\)/)[1];
    assert.ok(transcript.includes("(graph saved to " + name + ".html)"), name + "\n" + transcript);
  }
  for (const [, line, message, printed] of refusals) {
    assert.ok(printed.includes(message), line + "\n" + printed);
    assert.ok(!fs.existsSync(path.join(folder, line.match(/saving\((\w+)\)/)[1] + ".html")), line);
  }
});

test("a million-point line, area and tsline are drawn thinned, small, and say so", async () => {
  for (const name of ["million", "million_area", "million_tsline"]) {
    assert.ok(fs.statSync(path.join(folder, name + ".html")).size < 2e6, name);
    await withPage(name, async (page) => {
      const [drawn] = await points(page, "#chartHost path.curve");
      assert.ok(drawn > 1000 && drawn <= 5000, name + ": " + drawn);
      assert.match(await note(page), /^[\d,]+ of 1,000,000 points are drawn/);
    });
  }
  await withPage("million_tsline", async (page) => {
    assert.equal(await page.textContent("#chartTitle"), "A million months");
  });
});

test("a survival curve of 150,000 subjects: thinned, its axis from 0, its rows those stset kept", () =>
  withPage("km_long", async (page) => {
    const [drawn] = await points(page, "#chartHost path.curve");
    assert.ok(drawn <= 5000, String(drawn));
    assert.match(await note(page), /of 200,002 points are drawn/);
    assert.equal(await page.textContent("#chartTitle"), "Long survival");
    assert.equal(await page.textContent("#madeFrom"), "150,000 of 150,002 observations  \u00b7  km.csv");
  }));

test("a single Kaplan-Meier curve reads survival from 0", () => withPage("km_one", async (page) => {
  const ticks = await texts(page, "#chartHost g.axis:not([transform]) .tick text");
  assert.equal(ticks[0], "0.0");
  assert.equal(ticks[ticks.length - 1], "1.0");
}));

test("an area of negative values stays inside the plot, zero on its axis", () => withPage("negative_area", async (page) => {
  const plot = await page.$eval("#chartHost rect.overlay", (r) => r.getBoundingClientRect().toJSON());
  for (const shape of ["path.area", "path.curve"]) {
    const box = await page.$eval("#chartHost " + shape, (p) => p.getBoundingClientRect().toJSON());
    assert.ok(box.top >= plot.top - 2 && box.bottom <= plot.bottom + 2, shape + JSON.stringify([box, plot]));
  }
  assert.ok((await texts(page, "#chartHost g.axis:not([transform]) .tick text")).includes("0"));
}));

test("Bihar's box keeps its greatest outlier and the note says how many are shown", () =>
  withPage("states_box", async (page) => {
    const top = await page.$$eval("#chartHost g", (groups) => {
      const names = Array.from(document.querySelectorAll("#chartHost g.axis .tick text"), (t) => t.textContent);
      const bihar = names.indexOf("Bihar");
      const boxes = groups.filter((g) => g.querySelector(":scope > rect.mark"));
      return Math.min(...Array.from(boxes[bihar].querySelectorAll("circle.outlier"), (c) => c.getBoundingClientRect().y + 3));
    });
    const value = await valueAt(page, "#chartHost g.axis:not([transform])", top);
    assert.ok(Math.abs(value - 14330.54) < 150, String(value));
    assert.match(await note(page), /the most extreme at both ends \(.*Bihar: 100 of 124/);
  }));

test("ticks take their decimals from their step, and small values keep their digits", async () => {
  await withPage("small_histogram", async (page) => {
    for (const axis of ["g.axis[transform]", "g.axis:not([transform])"]) {
      const ticks = await texts(page, "#chartHost " + axis + " .tick text");
      assert.equal(new Set(ticks).size, ticks.length, ticks.join(" "));
    }
  });
  await withPage("small_bars", async (page) => {
    const ticks = await texts(page, "#chartHost g.axis:not([transform]) .tick text");
    assert.equal(new Set(ticks).size, ticks.length, ticks.join(" "));
    assert.deepEqual(await texts(page, "text.value-label"), ["0", "0.00075", "0.0015"]);
  });
});

test("years read as years, and a whole-number category as a whole number", async () => {
  await withPage("years_histogram", async (page) => {
    for (const tick of await texts(page, "#chartHost g.axis[transform] .tick text")) assert.doesNotMatch(tick, /,/);
  });
  await withPage("sample_scatter", async (page) => {
    assert.equal(await note(page), "5,000 of 12,000 points shown; the fit uses all");
  });
  await withPage("cylinders", async (page) => {
    assert.deepEqual(await texts(page, "#chartHost g.axis[transform] .tick text"), ["4", "6", "8"]);
    await page.click("#viewTable");
    assert.equal(await page.textContent("#dataTable th"), "Cylinders");
  });
});

test("every number in one locale: a German browser groups values and ticks alike", async () => {
  await withPage("sectors", async (page) => {
    const values = await texts(page, "text.value-label");
    assert.ok(values.every((v) => /^\d{1,3}(\.\d{3})*(,\d+)?$/.test(v)), values.join(" "));
    const ticks = await texts(page, "#chartHost g.axis:not([transform]) .tick text");
    assert.ok(ticks.includes("1.000"), ticks.join(" "));
  }, { locale: "de-DE" });
  await withPage("years_histogram", async (page) => {
    const ticks = await texts(page, "#chartHost g.axis:not([transform]) .tick text");
    assert.ok(ticks.every((t) => !t.includes(",") || /,\d+$/.test(t)), ticks.join(" "));
  }, { locale: "de-DE" });
});

test("crowded and long labels stay inside the card and clear of each other", async () => {
  for (const [name, axis] of [["cars", "g.axis[transform]"], ["wide_box", "g.axis[transform]"],
                              ["wide_violin", "g.axis[transform]"], ["wide_hbar", null], ["wide_dot", null]]) {
    await withPage(name, async (page) => {
      await textsInsideTheCard(page);
      if (axis) await labelsApart(page, "#chartHost " + axis);
      // A label cut short keeps its whole text as its tooltip.
      if (name.startsWith("wide") && name !== "wide_dot") {
        const titles = await texts(page, "#chartHost .tick title");
        assert.ok(titles.some((t) => t.startsWith("Région n° ")), name);
      }
    });
  }
  await withPage("wide_dot", async (page) => {
    const title = await page.$eval("#chartHost text.axis-title[transform]", (t) => t.getBoundingClientRect().toJSON());
    const labels = await page.$$eval("#chartHost g.axis:not([transform]) .tick text", (n) => n.map((t) => t.getBoundingClientRect().left));
    for (const left of labels) assert.ok(left > title.right, left + " " + title.right);
  });
});

test("a negative horizontal bar keeps its value label inside the bar, off the names", () =>
  withPage("lying", async (page) => {
    const plotLeft = await page.$eval("#chartHost svg > g", (g) => g.getBoundingClientRect().left);
    const bars = await page.$$eval("path.bar", (n) => n.map((b) => b.getBoundingClientRect().toJSON()));
    const labels = await page.$$eval("text.value-label", (n) => n.map((t) => t.getBoundingClientRect().toJSON()));
    assert.ok(labels[0].left >= bars[0].left && labels[0].right <= bars[0].right, JSON.stringify([labels[0], bars[0]]));
    for (const label of labels) assert.ok(label.left >= plotLeft - 1);
    await textsInsideTheCard(page);
  }));

test("the bar page is drawn at its own width and its emphasis box opens inside the window", async () => {
  await withPage("sectors", async (page) => {
    const svg = await page.$eval("#chartHost svg", (s) => [s.getBoundingClientRect().width, Number(s.getAttribute("viewBox").split(" ")[2])]);
    assert.ok(Math.abs(svg[0] - svg[1]) < 1, String(svg));
    const [label, title] = await page.evaluate(() => [getComputedStyle(document.querySelector("text.value-label")).fontSize,
                                                      getComputedStyle(document.querySelector("h1")).fontSize]);
    assert.ok(parseFloat(label) < parseFloat(title));
  });
  await withPage("wide_hbar", async (page) => {
    // A bar at the foot of the window: the box opens above it, not below the window.
    await page.setViewportSize({ width: 1000, height: 500 });
    const at = await page.evaluate(() => {
      const bar = Array.from(document.querySelectorAll("path.bar")).slice(20).find((b) => b.getBBox().width > 20);
      window.scrollBy(0, bar.getBoundingClientRect().bottom - window.innerHeight + 4);
      const r = bar.getBoundingClientRect();
      return { x: r.left + Math.min(20, r.width / 2), y: r.top + r.height / 2 };
    });
    await page.mouse.click(at.x, at.y);
    assert.equal(await page.textContent("#popoverLabel"), "Emphasize this category");
    const box = await page.$eval("#popover", (p) => p.getBoundingClientRect().toJSON());
    const height = await page.evaluate(() => window.innerHeight);
    assert.ok(box.top >= 0 && box.bottom <= height, JSON.stringify(box));
  });
});

test("a group without values is left out with a note; the missing group reads missing", async () => {
  await withPage("gaps_bar", async (page) => {
    assert.deepEqual(await texts(page, "#chartHost g.axis[transform] .tick text"), ["a", "b", "missing"]);
    assert.equal(await note(page), "c has no values of v, so it is left out.");
  });
  await withPage("gaps_groupbar", async (page) => {
    assert.equal(await note(page), "2002 / c has no values of v, so it is left out.");
    assert.deepEqual(await texts(page, "#legend button"), ["a", "b", "missing"]);
  });
  await withPage("gaps_stackarea", async (page) => {
    assert.match(await note(page), /^1 row has no value of year, so it is left out\./);
  });
});

test("each chart's observations are the rows that fed it; coefplot takes its titles", async () => {
  await withPage("model", async (page) => {
    assert.equal(await page.textContent("#madeFrom"), "1,500 of 12,000 observations  \u00b7  quob.sample01.dta");
    assert.equal(await page.textContent("#chartTitle"), "Spending and age");
  });
});

test("fit lines end at the plot, and the heat map's key has its title", async () => {
  await withPage("sample_scatter", async (page) => {
    const [fit, plot] = await page.evaluate(() => {
      const line = document.querySelector("line.fit");
      const clip = document.querySelector(line.getAttribute("clip-path").slice(4, -1) + " rect");
      const overlay = document.querySelector("rect.overlay");
      return [[clip.getAttribute("width"), clip.getAttribute("height")],
              [overlay.getAttribute("width"), overlay.getAttribute("height")]];
    });
    assert.deepEqual(fit, plot);
  });
  await withPage("heat", async (page) => {
    assert.equal(await page.textContent("text.key-title"), "mean(mpce)");
    await textsInsideTheCard(page);
  });
});
