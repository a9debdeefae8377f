// The built manual's chart pages in a real browser: each page that draws an example draws it
// with the manual's one copy of D3, loads nothing from outside the manual folder and shows no
// error. graph-bar.html is also dumped by chromium's own --headless --dump-dom.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { launch, open, screenshot } from "./page_harness.mjs";

const source = process.env.QUOBEL_SOURCE_DIR ?? path.resolve(import.meta.dirname, "../..");
const manual = fs.realpathSync(path.join(source, "resources", "manual"));

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The chart pages whose example drew a chart: those that load the shared D3.
const drawn = fs.readdirSync(manual).filter((name) => name.startsWith("graph-") && name.endsWith(".html"))
  .filter((name) => fs.readFileSync(path.join(manual, name), "utf8").includes('<script src="charts/d3.v7.min.js">'))
  .sort();

test("graph-bar.html is among the drawn pages", () => {
  assert.ok(drawn.includes("graph-bar.html"), drawn.join(", "));
});

for (const name of drawn) {
  test(name + " draws its chart from charts/d3.v7.min.js", async () => {
    const { page, context, problems } = await open(browser, path.join(manual, name));
    const requested = [];
    page.on("request", (request) => requested.push(request.url()));
    try {
      await page.reload();
      await page.waitForSelector("#chartHost svg");
      assert.ok((await page.$$eval("#chartHost svg *", (n) => n.length)) > 10);
      assert.equal(await page.$$eval("script[src]", (s) => s.map((x) => x.getAttribute("src")).join(",")),
                   "charts/d3.v7.min.js");
      assert.ok(requested.includes("file://" + manual + "/charts/d3.v7.min.js"), requested.join("\n"));
      for (const url of requested)
        assert.ok(url.startsWith("file://" + manual + "/"), url);
      assert.equal(await page.$eval("main, header.manual", (m) => m.querySelector("h1") !== null), true);
      await screenshot(page, "manual_" + path.basename(name, ".html"));
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  });
}

test("chromium --headless --dump-dom of graph-bar.html holds the drawn SVG", () => {
  const chromium = process.env.QUOBEL_CHROMIUM ?? "chromium";
  const dom = execFileSync(chromium, ["--headless", "--disable-gpu", "--no-sandbox", "--dump-dom",
                                      "file://" + path.join(manual, "graph-bar.html")],
                           { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: 120000 });
  assert.match(dom, /<div id="chartHost"><svg/);
  assert.match(dom, /<script src="charts\/d3\.v7\.min\.js"><\/script>/);
});
