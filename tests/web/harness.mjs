// What the browser tests share: the system's headless Chromium with a
// profile of its own, the failure of a check, and the loop that runs the
// tests and prints one line each, then "N passed, N failed".
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export class Failure extends Error {}
export function check(ok, message) { if (!ok) throw new Failure(message); }

// extraArgs: more of Chromium's switches (a bench's own).
export async function launchBrowser(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "nibring-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: false, // the --headless below is the system browser's own
    userDataDir: profile,
    args: [
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync",
      ...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []), ...extraArgs,
    ],
  });
  browser.profile = profile;
  return browser;
}

// The browser ended and its profile removed.
export async function closeBrowser(browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

// Runs every {name, body} in turn, closes the browser and exits with the verdict.
export async function runTests(browser, tests) {
  let passed = 0;
  let failed = 0;
  // WEB_TEST_ONLY=REGEX runs the tests whose names match, while a change is worked on.
  const only = process.env.WEB_TEST_ONLY ? new RegExp(process.env.WEB_TEST_ONLY) : null;
  for (const t of tests) {
    if (only && !only.test(t.name)) continue;
    const started = Date.now();
    try {
      await t.body();
      ++passed;
      console.log("ok     " + t.name + " (" + (Date.now() - started) + " ms)");
    } catch (e) {
      ++failed;
      console.log("FAILED " + t.name + "\n       " + String(e instanceof Failure ? e.message : e.stack).replace(/\n/g, "\n       "));
    }
  }
  await closeBrowser(browser);
  console.log(passed + " passed, " + failed + " failed");
  process.exit(failed === 0 ? 0 : 1);
}
