// What the data say, at any density and sign: chart pages written by the commands themselves
// (quobel-run on do-files) from messy data, opened in chromium, their marks, pixels and texts
// read. A 10,000-point scatter whose drawn darkness follows its density, a text column with
// thousands separators refused, an all-negative lollipop inside its card, a stacked area's
// empty cell and a bump chart's missing category said, a 200 by 200 heat map's capped table,
// decimal categories, a coefplot after the data changed, the digits of tables and tooltips,
// years told from other whole numbers, and the layout of crowded, wide and long labels.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { buildDir, launch, open, screenshot } from "./page_harness.mjs";

const folder = path.join(buildDir, "page-fixtures", "messy_data_" + process.pid);

// A fixed-seed generator, so the data are the same on every run.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
function normal(next) {
  return Math.sqrt(-2 * Math.log(1 - next())) * Math.cos(2 * Math.PI * next());
}

function writeData() {
  const next = random(79);
  // 6,000 points in a tight cloud and 4,000 spread evenly: the cloud must read darkest.
  const dense = ["x,y"];
  for (let i = 0; i < 6000; i++) dense.push((normal(next) * 0.45).toFixed(4) + "," + (normal(next) * 0.45).toFixed(4));
  for (let i = 0; i < 4000; i++) dense.push((next() * 8 - 4).toFixed(4) + "," + (next() * 8 - 4).toFixed(4));
  fs.writeFileSync(path.join(folder, "dense.csv"), dense.join("\n") + "\n");
  // Populations written with thousands separators: a text column.
  fs.writeFileSync(path.join(folder, "pop.csv"),
    'region,pop\nNorth,"1,234,567"\nNorth,"2,345,678"\nNorth,950\nSouth,"12,000"\nSouth,"3,500"\n');
  // A budget of cuts only, as vega's budgets have them.
  fs.writeFileSync(path.join(folder, "budgets.csv"),
    "dept,change\nDefence,-1250.5\nHealth,-430\nSchools,-75.25\nRoads,-2210\nParks,-18\n");
  // Region c has no sales in 2002: its band is drawn at 0 there.
  fs.writeFileSync(path.join(folder, "bands.csv"),
    "year,region,sales\n2001,a,5\n2001,b,3\n2001,c,2\n2002,a,6\n2002,b,4\n2003,a,7\n2003,b,2\n2003,c,3\n");
  // Each team's points by season; Rovers missed 2019.
  const teams = ["United", "City", "Rovers", "Athletic", "Wanderers"];
  const ranks = ["team,season,points"];
  for (const season of [2018, 2019, 2020, 2021])
    teams.forEach((team, t) => { if (!(team === "Rovers" && season === 2019)) ranks.push(team + "," + season + "," + (60 + ((t * 7 + season * 3) % 25))); });
  fs.writeFileSync(path.join(folder, "ranks.csv"), ranks.join("\n") + "\n");
  // 200 by 200 cells.
  const heat = ["r,c,v"];
  for (let r = 0; r < 200; r++) for (let c = 0; c < 200; c++) heat.push(r + "," + c + "," + ((r * 31 + c * 17) % 97));
  fs.writeFileSync(path.join(folder, "heat.csv"), heat.join("\n") + "\n");
  fs.writeFileSync(path.join(folder, "decimals.csv"), "x,y\n0.26,1\n0.31,2\n0.12,3\n0.68,4\n0.74,5\n");
  // 200 subjects, one failure at month 1: survival 0.995.
  const km = ["t,d"];
  for (let i = 0; i < 200; i++) km.push((i === 0 ? 1 : 10 + (i % 30)) + "," + (i === 0 || i % 4 === 0 ? 1 : 0));
  fs.writeFileSync(path.join(folder, "km.csv"), km.join("\n") + "\n");
  // Small effects: coefficients of about a hundredth.
  const small = ["y,x,z"];
  for (let i = 0; i < 400; i++) {
    const x = 100 + i, z = (i * 13) % 50;
    small.push((0.0123 * x - 0.0081 * z + normal(next) * 0.8).toFixed(4) + "," + x + "," + z);
  }
  fs.writeFileSync(path.join(folder, "small.csv"), small.join("\n") + "\n");
  // Whole amounts in thousands beside years.
  fs.writeFileSync(path.join(folder, "amounts.csv"), "amount,v,year\n0,1,2000\n1000,3,2001\n2000,2,2002\n3000,5,2003\n4000,4,2004\n5000,6,2005\n");
  // Billions on a bar axis and along a scatter's x.
  const wide = ["name,v,w"];
  for (let i = 0; i < 12; i++) wide.push("Country " + i + "," + (1.5e9 * (i + 1)) + "," + (i * 3 + 1));
  fs.writeFileSync(path.join(folder, "billions.csv"), wide.join("\n") + "\n");
  // Forty categories of positive values, and long row names of a heat map.
  const many = ["g,v,h"];
  for (let i = 0; i < 40; i++) for (const h of ["a", "b"]) many.push("Place " + String(i).padStart(2, "0") + "," + (12000 + i * 1375.5) + "," + h);
  fs.writeFileSync(path.join(folder, "many.csv"), many.join("\n") + "\n");
  const names = ["name,col,v"];
  for (const n of ["Provence-Alpes-Côte d'Azur", "Île-de-France", "Auvergne-Rhône-Alpes"])
    for (const c of ["2019", "2020", "2021"]) names.push('"' + n + '",' + c + "," + (n.length + Number(c) % 7));
  fs.writeFileSync(path.join(folder, "regions.csv"), names.join("\n") + "\n");
}

const setups = {
  dense: "import delimited dense.csv, clear",
  pop: "import delimited pop.csv, clear",
  budgets: "import delimited budgets.csv, clear",
  bands: "import delimited bands.csv, clear",
  ranks: "import delimited ranks.csv, clear",
  heat: "import delimited heat.csv, clear",
  decimals: "import delimited decimals.csv, clear\ngen tenth = round(x, 0.1)\ngen float single = x",
  km: "import delimited km.csv, clear\nquietly stset t, failure(d)",
  small: "import delimited small.csv, clear",
  amounts: "import delimited amounts.csv, clear",
  billions: "import delimited billions.csv, clear",
  many: "import delimited many.csv, clear",
  regions: "import delimited regions.csv, clear",
  sample: "sysuse quob.sample01, clear",
};
const charts = [
  ["dense", "graph scatter y x, saving(dense)"],
  ["pop", "destring pop, replace ignore(\",\")\ngraph bar (sum) pop, over(region) saving(pop_destrung)"],
  ["budgets", "graph lollipop change, over(dept) saving(cuts)"],
  ["bands", "graph stackarea sales, over(year) by(region) saving(bands)"],
  ["ranks", "graph bump points, over(team) by(season) saving(ranks)"],
  ["ranks", "graph slope points if season != 2018 & season != 2020, over(team) by(season) saving(slopes)"],
  ["heat", "graph heatmap v, over(r) by(c) saving(heat)"],
  ["decimals", "graph bar y, over(tenth) saving(tenths)"],
  ["decimals", "graph dot y, over(single) saving(singles)"],
  ["km", "sts graph, saving(survival)"],
  ["small", "quietly regress y x z\ncoefplot, saving(small_effects)"],
  ["amounts", "graph line v amount, saving(amounts)"],
  ["amounts", "graph line v year, saving(years)"],
  ["billions", "graph bar v, over(name) saving(billions_bar)"],
  ["billions", "graph scatter w v, saving(billions_scatter)"],
  ["billions", "graph dot w, over(name) saving(positive_dots)"],
  ["many", "graph stackbar (sum) v, over(g) by(h) saving(crowded_stack)"],
  ["many", "graph lollipop v if h == \"a\", over(g) saving(crowded_lollipop)"],
  ["regions", "graph heatmap v, over(name) by(col) saving(long_rows)"],
  ["sample", "quietly regress mpce age if year == 2004\nsysuse quob.sample03, clear\ncoefplot, saving(model_then)"],
  ["sample", "graph scatter mpce age, saving(sample_scatter)"],
  ["sample", "graph bar mpce if year == 2004, over(state) saving(sample_bars)"],
];
const refusals = [
  ["pop", "graph bar (sum) pop, over(region) saving(no_pop)", "pop is text; destring it first"],
  ["pop", "graph pie pop, over(region) saving(no_pie)", "pop is text; destring it first"],
];

let browser;
let transcript;
before(async () => {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  writeData();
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
  refusals.forEach(([setup, line], i) => refusals[i].push(run("refusal" + i, setups[setup] + "\n" + line)));
  browser = await launch();
});
after(async () => {
  await browser?.close();
  for (const data of ["dense.csv", "heat.csv"]) fs.rmSync(path.join(folder, data), { force: true });
});

async function withPage(name, run, options = {}) {
  const { page, context, problems } = await open(browser, path.join(folder, name + ".html"), options);
  try {
    await run(page);
    const suffix = (options.locale ? "_" + options.locale : "") + (options.colorScheme ? "_" + options.colorScheme : "");
    await screenshot(page, "messy_" + name + suffix);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}
const texts = (page, selector) => page.$$eval(selector, (n) => n.map((x) => x.textContent));
const note = (page) => page.$eval("#note", (n) => (n.hidden ? null : n.textContent));
const leftTicks = (page) => texts(page, "#chartHost g.axis:not([transform]) .tick text");
const bottomTicks = (page) => texts(page, "#chartHost g.axis[transform] .tick text");
async function tableView(page) {
  await page.click("#viewTable");
  return {
    caption: await page.$eval("#dataTable", (t) => t.caption?.textContent ?? null),
    rows: await page.$$eval("#dataTable tbody tr", (r) => r.map((x) => Array.from(x.cells, (c) => c.textContent))),
  };
}
async function tipAt(page, selector, index = 0) {
  const box = await page.locator(selector).nth(index).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  return page.$$eval("#tooltip .row", (n) => n.map((x) => x.textContent));
}
// Every drawn text inside the card.
async function textsInsideTheCard(page, root = "#chartHost") {
  const outside = await page.$eval(".card", (card, root) => {
    const box = card.getBoundingClientRect();
    return Array.from(document.querySelectorAll(root + " text")).filter((t) => {
      const r = t.getBoundingClientRect();
      if (r.width === 0 || t.closest(".tick")?.style.display === "none") return false;
      return r.left < box.left - 1 || r.right > box.right + 1 || r.top < box.top - 1 || r.bottom > box.bottom + 1;
    }).map((t) => t.textContent);
  }, root);
  assert.deepEqual(outside, []);
}
// Texts of the selector whose boxes overlap another's.
async function overlapping(page, selector) {
  return page.$$eval(selector, (nodes) => {
    const boxes = nodes.map((n) => [n.textContent, n.getBoundingClientRect()]).filter(([, b]) => b.width > 0);
    const clashes = [];
    for (let i = 0; i < boxes.length; i++)
      for (let j = i + 1; j < boxes.length; j++) {
        const [a, b] = [boxes[i][1], boxes[j][1]];
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
          clashes.push(boxes[i][0] + " / " + boxes[j][0]);
      }
    return clashes;
  });
}

test("the do-files wrote every page, and refused a text column without writing one", () => {
  for (const [, line] of charts) {
    const name = line.match(/saving\((\w+)\)/)[1];
    assert.ok(transcript.includes("(graph saved to " + name + ".html)"), name + "\n" + transcript);
  }
  for (const [, line, message, printed] of refusals) {
    assert.ok(printed.includes(message), line + "\n" + printed);
    assert.ok(!fs.existsSync(path.join(folder, line.match(/saving\((\w+)\)/)[1] + ".html")), line);
  }
});

// The darkness of the plot, cell by cell, against the number of dots whose centres lie in it:
// read from a screenshot of the plot, as far as each pixel lies from the card's colour towards
// the dots' colour.
async function inkByDensity(page) {
  const plot = await page.$eval("#chartHost rect.overlay", (r) => r.getBoundingClientRect().toJSON());
  const png = await page.screenshot({ clip: plot });
  return page.evaluate(async ({ base64, plot }) => {
    const image = new Image();
    image.src = "data:image/png;base64," + base64;
    await image.decode();
    const canvas = document.createElement("canvas");
    [canvas.width, canvas.height] = [image.width, image.height];
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    const rgb = (css) => { const probe = document.createElement("span"); probe.style.color = css; document.body.appendChild(probe);
                           const c = getComputedStyle(probe).color.match(/[\d.]+/g).slice(0, 3).map(Number); probe.remove(); return c; };
    const card = rgb("var(--card)"), mark = rgb("var(--mark)");
    const full = Math.hypot(mark[0] - card[0], mark[1] - card[1], mark[2] - card[2]);
    const [columns, rows] = [16, 8];
    const counts = new Array(columns * rows).fill(0), ink = new Array(columns * rows).fill(0), area = new Array(columns * rows).fill(0);
    for (const dot of document.querySelectorAll("#chartHost circle.dot, #chartHost circle.ring")) {
      const b = dot.getBoundingClientRect();
      const [cx, cy] = [(b.left + b.right) / 2 - plot.x, (b.top + b.bottom) / 2 - plot.y];
      const [i, j] = [Math.floor(cx / plot.width * columns), Math.floor(cy / plot.height * rows)];
      if (i >= 0 && i < columns && j >= 0 && j < rows) counts[j * columns + i]++;
    }
    for (let y = 0; y < image.height; y++)
      for (let x = 0; x < image.width; x++) {
        const k = (y * image.width + x) * 4;
        const d = Math.hypot(pixels[k] - card[0], pixels[k + 1] - card[1], pixels[k + 2] - card[2]) / full;
        const cell = Math.min(rows - 1, Math.floor(y / image.height * rows)) * columns + Math.min(columns - 1, Math.floor(x / image.width * columns));
        ink[cell] += Math.min(1, d);
        area[cell]++;
      }
    return counts.map((count, c) => [count, ink[c] / area[c]]);
  }, { base64: png.toString("base64"), plot });
}

for (const colorScheme of ["light", "dark"]) {
  test("a 10,000-point scatter reads darkest where its points are densest (" + colorScheme + ")", () =>
    withPage("dense", async (page) => {
      assert.equal(await note(page), "5,000 of 10,000 points shown");
      const strokes = await page.$$eval("#chartHost circle.dot", (n) => Array.from(new Set(n.map((c) => getComputedStyle(c).stroke))));
      assert.deepEqual(strokes, ["none"]);
      const cells = (await inkByDensity(page)).filter(([count]) => count > 0).sort((a, b) => a[0] - b[0]);
      // Cells in five bands of density, from the sparsest to the densest.
      const bands = [0, 1, 2, 3, 4].map((b) => cells.slice(Math.floor(b * cells.length / 5), Math.floor((b + 1) * cells.length / 5)));
      const inks = bands.map((band) => band.reduce((sum, [, ink]) => sum + ink, 0) / band.length);
      for (let b = 1; b < inks.length; b++) assert.ok(inks[b] > inks[b - 1], "density bands' ink " + inks.map((v) => v.toFixed(3)));
      const densest = cells.slice(-3).map(([, ink]) => ink);
      assert.ok(Math.min(...densest) > 0.6, "the densest cells' ink " + densest);
    }, { colorScheme }));
}

test("a text column with thousands separators is refused; once destrung its sums are right", () =>
  withPage("pop_destrung", async (page) => {
    assert.deepEqual(await texts(page, "text.value-label"), ["3,581,195", "15,500"]);
  }));

test("an all-negative lollipop holds zero and stays inside its card, labels under the heads", () =>
  withPage("cuts", async (page) => {
    const ticks = await leftTicks(page);
    assert.equal(ticks[ticks.length - 1], "0");
    const stems = await page.$$eval("#chartHost line.stem", (n) => n.map((l) => [Number(l.getAttribute("y1")), Number(l.getAttribute("y2"))]));
    for (const [from, to] of stems) {
      assert.ok(from >= 0 && from < to, "a stem from zero downwards: " + [from, to]);
      assert.ok(to <= 300, "a stem inside the plot: " + to);
    }
    await textsInsideTheCard(page);
    assert.deepEqual(await overlapping(page, "#chartHost text"), []);
    const under = await page.$$eval("#chartHost text.value-label", (labels) => labels.map((t, i) =>
      t.getBoundingClientRect().top > document.querySelectorAll("#chartHost circle.mark")[i].getBoundingClientRect().bottom));
    assert.ok(under.every(Boolean), String(under));
  }));

test("a stacked area says its empty cell is drawn at 0, and its tooltip shows the 0", () =>
  withPage("bands", async (page) => {
    assert.equal(await note(page), "c has no value of sales at year 2002, so its band is drawn at 0 there.");
    const box = await page.$eval("#chartHost rect.overlay", (r) => r.getBoundingClientRect().toJSON());
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const rows = await page.$$eval("#tooltip .row", (n) => n.map((x) => x.textContent));
    assert.deepEqual(rows, ["2002year", "6a", "4b", "0c", "10total"]);
  }));

test("a bump chart and a slope chart say which category they leave out, and why", async () => {
  await withPage("ranks", async (page) => {
    assert.equal(await note(page), "Rovers has no value of points at season 2019, so it is left out.");
    assert.deepEqual(await texts(page, "#legend button"), ["Athletic", "City", "United", "Wanderers"]);
  });
  await withPage("slopes", async (page) => {
    assert.match(await note(page), /^Rovers has no value of points in 2019, so it is left out\./);
  });
});

test("a 200 by 200 heat map lists the first 400 of its 40,000 cells, and says so", () =>
  withPage("heat", async (page) => {
    const { caption, rows } = await tableView(page);
    assert.equal(caption, "first 400 of 40,000 rows");
    assert.equal(rows.length, 400);
    assert.deepEqual(rows[399], ["1", "199", String((31 + 199 * 17) % 97)]);
    // Drawn as one picture of its cells; the pointer still finds each cell.
    await page.click("#viewChart");
    assert.equal(await page.$$eval("#chartHost foreignObject.cells canvas", (n) => n.length), 1);
    const box = await page.$eval("#chartHost rect.overlay", (r) => r.getBoundingClientRect().toJSON());
    await page.mouse.move(box.x + box.width * (7.5 / 200), box.y + box.height * (3.5 / 200));
    assert.deepEqual(await texts(page, "#tooltip .row b"), [String((3 * 31 + 7 * 17) % 97), "3 / 7"]);
  }));

test("a capped table says so in the page's locale", () =>
  withPage("sample_scatter", async (page) => {
    assert.equal((await tableView(page)).caption, "first 200 of 12.000 rows");
    assert.equal(await page.textContent("#madeFrom"), "12.000 observations  \u00b7  quob.sample01.dta");
    assert.equal(await note(page), "5.000 of 12.000 points shown");
  }, { locale: "de-DE" }));

test("the bar page's footer and table are in the page's locale too", () =>
  withPage("sample_bars", async (page) => {
    assert.equal(await page.textContent("#madeFrom"), "1.500 of 12.000 observations  \u00b7  quob.sample01.dta");
    await page.click("#viewTable");
    const values = await texts(page, "#dataTable tbody td:last-child");
    assert.ok(values.every((v) => /^\d{1,3}(\.\d{3})*(,\d{1,2})?$/.test(v)), values.join(" "));
  }, { locale: "de-DE" }));

test("decimal categories read as the decimals they are", async () => {
  await withPage("tenths", async (page) => {
    assert.deepEqual(await bottomTicks(page), ["0.1", "0.3", "0.7"]);
  });
  await withPage("singles", async (page) => {
    assert.deepEqual(await leftTicks(page), ["0.12", "0.26", "0.31", "0.68", "0.74"]);
  });
});

test("coefplot after the data changed names the data its model was fitted on", async () => {
  await withPage("model_then", async (page) => {
    assert.equal(await page.textContent("#madeFrom"), "1,500 of 12,000 observations  \u00b7  quob.sample01.dta");
  });
  await withPage("model_then", async (page) => {
    assert.equal(await page.textContent("#madeFrom"), "1.500 of 12.000 observations  \u00b7  quob.sample01.dta");
  }, { locale: "de-DE" });
});

test("tables and tooltips give each number the digits its column needs", async () => {
  await withPage("survival", async (page) => {
    const { rows } = await tableView(page);
    assert.deepEqual(rows.slice(0, 3).map((r) => r[2]), ["1", "1", "0.995"]);
  });
  await withPage("small_effects", async (page) => {
    await tipAt(page, "#chartHost circle.mark", 0);
    const [b, interval] = await page.$$eval("#tooltip .row b", (n) => n.map((x) => x.textContent));
    const [lo, hi] = interval.split(" to ");
    // Enough decimals to tell the coefficient from its limits.
    assert.equal(new Set([b, lo, hi]).size, 3, [b, lo, hi].join(" | "));
    const { rows } = await tableView(page);
    for (const row of rows) assert.equal(new Set(row.slice(1)).size, 3, row.join(" "));
  });
});

test("only an axis of years writes whole numbers without grouping", async () => {
  await withPage("amounts", async (page) => {
    const ticks = await bottomTicks(page);
    assert.ok(ticks.includes("2,000") && ticks.includes("4,000"), ticks.join(" "));
  });
  await withPage("years", async (page) => {
    const ticks = await bottomTicks(page);
    assert.ok(ticks.includes("2000") && !ticks.some((t) => t.includes(",")), ticks.join(" "));
  });
});

test("wide value ticks stay inside the card and clear of each other", async () => {
  await withPage("billions_bar", async (page) => {
    await textsInsideTheCard(page);
    const ticks = await page.$$eval("#chartHost g.axis:not([transform]) .tick text", (n) => n.map((t) => t.getBoundingClientRect().left));
    const card = await page.$eval(".card", (c) => c.getBoundingClientRect().left);
    for (const left of ticks) assert.ok(left > card + 20, left + " " + card);
  });
  await withPage("billions_scatter", async (page) => {
    assert.deepEqual(await overlapping(page, "#chartHost g.axis[transform] .tick text"), []);
    await textsInsideTheCard(page);
  });
});

test("a dot chart of positive values does not run its axis below zero", () =>
  withPage("positive_dots", async (page) => {
    const ticks = await bottomTicks(page);
    assert.ok(ticks.every((t) => !t.startsWith("-") && !t.startsWith("\u2212")), ticks.join(" "));
    assert.equal(ticks[0], "0");
    assert.equal(await note(page), null);
  }));

test("value labels of crowded stacked bars and lollipops never collide", async () => {
  for (const name of ["crowded_stack", "crowded_lollipop"]) {
    await withPage(name, async (page) => {
      assert.deepEqual(await overlapping(page, "#chartHost text.value-label"), []);
      await textsInsideTheCard(page);
      const labels = await page.$$eval("#chartHost text.value-label", (n) => n.length);
      if (labels === 0) assert.match(await note(page), /too many to label/);
    });
  }
});

test("heat-map row labels are written whole when there is room for them", () =>
  withPage("long_rows", async (page) => {
    const rows = await texts(page, "#chartHost g.axis:not([transform]) .tick text");
    assert.deepEqual(rows, ["Auvergne-Rhône-Alpes", "Provence-Alpes-Côte d'Azur", "Île-de-France"]);
    await textsInsideTheCard(page);
  }));
