// Opens chart pages as file:// in Debian's chromium through playwright-core: fails on any page
// error, console error or request that is not for a file, and saves a screenshot of each page
// in build/page-shots/ for a person to look at.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";

const source = process.env.QUOBEL_SOURCE_DIR ?? path.resolve(import.meta.dirname, "../..");
export const buildDir = process.env.QUOBEL_BUILD_DIR ?? path.join(source, "build");
const require = createRequire(path.join(source, "package.json"));
const { chromium } = require("playwright-core");

// Finds chromium on PATH (or QUOBEL_CHROMIUM).
function chromiumPath() {
  if (process.env.QUOBEL_CHROMIUM) return process.env.QUOBEL_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium is not installed (scripts/setup installs it)");
}

// Writes the fixture pages with the given tool into a fresh folder of this test process (test
// files run side by side) and returns the folder.
export function writePages(tool) {
  const folder = path.join(buildDir, "page-fixtures", tool + "_" + process.pid);
  fs.rmSync(folder, { recursive: true, force: true });
  execFileSync(path.join(buildDir, tool), [folder]);
  return folder;
}

export async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

// Opens a page file; `problems` collects page errors, console errors and foreign requests.
export async function open(browser, file, options = {}) {
  const context = await browser.newContext({ locale: options.locale ?? "en-US", colorScheme: options.colorScheme ?? "light",
                                             viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("request", (request) => { if (!request.url().startsWith("file://")) problems.push("request: " + request.url()); });
  await page.goto("file://" + file);
  return { page, context, problems };
}

export async function screenshot(page, name) {
  const folder = path.join(buildDir, "page-shots");
  fs.mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: path.join(folder, name + ".png"), fullPage: true });
}

// Runs a do-file through quobel-run in a fresh folder of this test process, with the given
// files copied beside it; returns the folder and the transcript the run printed.
export function runDoFile(name, script, files = []) {
  const folder = path.join(buildDir, "page-fixtures", name + "_" + process.pid);
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  for (const file of files) fs.copyFileSync(file, path.join(folder, path.basename(file)));
  fs.writeFileSync(path.join(folder, "pages.do"), script);
  const transcript = execFileSync(path.join(buildDir, "quobel-run"), ["pages.do"],
    { cwd: folder, env: { ...process.env, QUOBEL_NO_BROWSER: "1" }, encoding: "utf8" });
  return { folder, transcript };
}

// Opens a page file, runs the checks on it, saves its screenshot under the given name and fails
// on any problem the page reported.
export async function checkPage(browser, file, shot, run) {
  const { page, context, problems } = await open(browser, file);
  try {
    await run(page);
    await screenshot(page, shot);
    if (problems.length) throw new Error(file + ": " + problems.join("; "));
  } finally {
    await context.close();
  }
}
