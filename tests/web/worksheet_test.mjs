// Browser test of the page's worksheet buttons: the key and line typed into
// the page's fields, the buttons clicked, and the sheet that opens held to
// what nibring-worksheet writes for the same key and line (the same renderer)
// and to the key used that the native program prints.
//
// usage: node worksheet_test.mjs --page build-web/nibring.html
//            --native PATH/nibring --tool PATH/nibring-worksheet
// Prints one line per test and then "N passed, N failed".
import { spawnSync } from "node:child_process";
import { check, launchBrowser, runTests } from "./harness.mjs";
import { pageOpener, pageUrlOf, testArgs, whenReady } from "./page_helpers.mjs";

const args = testArgs(["page", "native", "tool"]);

function tool(key, line, answers) {
  const r = spawnSync(args.tool, ["--key", key, "--line", line, ...(answers ? ["--answers"] : [])], { maxBuffer: 1 << 24 });
  if (r.error) throw r.error;
  if (r.status !== 0) throw new Error("nibring-worksheet: status " + r.status + ": " + r.stderr);
  return r.stdout.toString("utf8");
}

// The key used line of the native program's transcript for that input.
function keyUsedLine(key, line) {
  const r = spawnSync(args.native, [], { input: Buffer.from(key + "\n" + line + "\n") });
  if (r.error) throw r.error;
  return r.stdout.toString("latin1").split("\n").find((l) => l.startsWith(" key used is")).trimEnd();
}

const browser = await launchBrowser();

// No time limit of its own: a loaded machine is slow, not wrong; ctest's
// timeout bounds the whole test.
const openPage = pageOpener(browser, pageUrlOf(args.page), { viewport: null, timeout: 0 });

// Types into a field as a user does, and waits for the page to recompute.
async function type(page, id, value) {
  await page.$eval("#" + id, (e) => { e.value = ""; });
  await page.type("#" + id, value);
  await whenReady(page, 0);
}

// Clicks the button with that label and returns the sheet that opens: the
// bytes behind the new tab's address, fetched by the page that made them.
async function sheetFrom(page, label) {
  const opened = browser.waitForTarget((t) => t.opener() === page.target(), { timeout: 0 });
  const [button] = await page.$$(`xpath/.//div[@id="page-extras"]//button[normalize-space()="${label}"]`);
  check(button, "no " + label + " button in #page-extras");
  await button.click();
  const target = await opened;
  const url = target.url();
  check(url.startsWith("blob:"), "the sheet opened at " + url);
  const text = await page.evaluate(async (u) => (await fetch(u)).text(), url);
  const tab = await target.page();
  if (tab) {
    await tab.waitForFunction(() => document.readyState === "complete", { timeout: 0 });
    check((await tab.title()).startsWith("nibring worksheet"), "the new tab's title: " + (await tab.title()));
    await tab.close();
  }
  return text;
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

const RUNS = [
  ["0123456789", "abcd"],
  ["183BBBABFE", "<a & b> \"ring\""],
  ["secret", "ignored"],
  ["F3E5FE32B0", "café crème"],
];

test("the Worksheet and Answers buttons open the tool's own sheets for what is typed", async () => {
  const page = await openPage();
  for (const [key, line] of RUNS) {
    await type(page, "key", key);
    await type(page, "line", line);
    const sheet = await sheetFrom(page, "Worksheet");
    const answers = await sheetFrom(page, "Answers");
    check(sheet === tool(key, line, false), `worksheet for ${key} / ${line} differs from nibring-worksheet's`);
    check(answers === tool(key, line, true), `answers for ${key} / ${line} differ from nibring-worksheet's`);
    const used = keyUsedLine(key, line);
    check(answers.includes(used), `the answers lack the program's line "${used}"`);
    check(!sheet.includes(used), `the worksheet gives away "${used}"`);
  }
  check(page.errors.length === 0, "page errors: " + page.errors.join("; "));
  await page.close();
});

test("a line the cipher refuses opens no sheet and says why", async () => {
  const page = await openPage();
  await type(page, "key", "0123456789");
  await type(page, "line", "abc");
  // The button opens its tab, if at all, inside the click's own handler:
  // counting the calls of window.open needs no waiting.
  await page.evaluate(() => {
    window.opened = 0;
    const open = window.open;
    window.open = (...a) => { window.opened += 1; return open.apply(window, a); };
  });
  const [button] = await page.$$('xpath/.//div[@id="page-extras"]//button[normalize-space()="Worksheet"]');
  await button.click();
  const status = await page.$eval("#worksheet-status", (e) => e.textContent);
  check(status.includes("4 to 80 characters"), "status: " + status);
  check((await page.evaluate(() => window.opened)) === 0, "a tab opened for a refused line");
  await page.close();
});

await runTests(browser, tests);
