// The picture in docs/web.md: the page at 1280 px, scrolled to the stages,
// in the system's headless Chromium.
//
// usage: node web/bench/screenshot.mjs build-web/nibring.html docs/web-page.png [FRAGMENT] [WIDTH]
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, "../../tests/web/package.json"))("puppeteer-core");
const [page, out, fragment = "#key=0123456789&line=Nibbles!&step=40&flip=text:3", width = "1280"] = process.argv.slice(2);
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: false,
  args: ["--headless", "--disable-gpu", "--hide-scrollbars", ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
const tab = await browser.newPage();
await tab.setViewport({ width: Number(width), height: 1500 });
await tab.goto(pathToFileURL(path.resolve(page)).href + fragment);
await tab.waitForFunction(() => document.documentElement.dataset.ready === "1" && !document.querySelector(".held"));
// Scrolled, not clipped, so that the transcript stands beside the stages where the width allows.
await tab.$eval("#stages", (e) => window.scrollTo(0, e.getBoundingClientRect().top + scrollY - 8));
await tab.screenshot({ path: out });
await browser.close();
