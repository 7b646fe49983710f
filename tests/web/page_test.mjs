// The web page in a real browser: the system's Chromium, driven headless, with the build
// served on the loopback as plain static files.
//   node page_test.mjs BUILD_WEB_DIR LINUX_QVMOD
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, copyFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const [webDir, linuxQvmod] = process.argv.slice(2);
const kCardRate = 19294;
let failures = 0;
let passes = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (ok) ++passes; else ++failures;
}

function serve(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                         { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
    server.stdout.on('data', (data) => {
      const port = /port (\d+)/.exec(String(data));
      if (port) resolve({ server, port: Number(port[1]) });
    });
    server.on('exit', () => reject(new Error('the web server ended')));
  });
}

async function waitFor(page, test, what, seconds = 20, arg = undefined) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    if (await page.evaluate(test, arg)) return true;
    await page.waitForTimeout(100);
  }
  check(false, what + ' (timed out)');
  return false;
}

const status = (page) => page.evaluate(() => window.qvmod.status());
const pixels = (page) => page.evaluate(() => document.getElementById('screen').toDataURL());

const { server, port } = await serve(webDir);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--autoplay-policy=no-user-gesture-required', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
try {
  const page = await browser.newPage();
  page.on('console', (m) => console.log('page: ' + m.text()));
  // Every text of the page's line, from its first on.
  await page.addInitScript(() => {
    window.lines = [];
    new MutationObserver(() => {
      const line = document.getElementById('line');
      if (line) window.lines.push(line.textContent);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(`http://127.0.0.1:${port}/qvmod.html?song=DEMO.MOD`);
  if (await waitFor(page, () => window.qvmod && window.qvmod.status().state === 'playing',
                    'the demo plays')) {
    check(true, 'the demo reaches "playing"');
    // The page counts the two files' bytes together, rounded up to a whole KB once.
    const kilobytes = Math.ceil(['qvmod.wasm', 'qvmod.data'].reduce(
      (sum, name) => sum + statSync(join(webDir, name)).size, 0) / 1024);
    const loading = (await page.evaluate(() => window.lines)).filter((l) => l.startsWith('Loading qvmod:'));
    const whole = `Loading qvmod: ${kilobytes.toLocaleString('en')} of ${kilobytes.toLocaleString('en')} KB`;
    check(loading.length > 1 && loading.at(-1) === whole,
          `the line counts the load up to "${whole}": ${loading.length} lines, the last "${loading.at(-1)}"`);
    await waitFor(page, () => window.qvmod.status().frames > 0, 'sound reaches the worklet');
    const a = await page.evaluate(() => [window.qvmod.status().frames, performance.now()]);
    await page.waitForTimeout(3000);
    const b = await page.evaluate(() => [window.qvmod.status().frames, performance.now()]);
    const rate = (b[0] - a[0]) / ((b[1] - a[1]) / 1000);
    check(Math.abs(rate - kCardRate) / kCardRate < 0.05,
          `frames grow at the card's rate: ${rate.toFixed(0)} a second`);
    // Space: the clock and the sound stand still, and go on from there.
    await page.focus('#screen');
    await page.keyboard.press('Space');
    await waitFor(page, () => window.qvmod.status().state === 'paused', 'Space pauses');
    const held = await status(page);
    await page.waitForTimeout(1000);
    const still = await status(page);
    check(still.state === 'paused' && still.seconds === held.seconds && still.frames === held.frames,
          'paused, the clock and the sound stand still');
    await page.keyboard.press('Space');
    await waitFor(page, () => window.qvmod.status().seconds > 0 && window.qvmod.status().state === 'playing',
                  'Space goes on');
    await page.waitForTimeout(500);
    check((await status(page)).seconds > still.seconds, 'after the pause the clock goes on');
    const before = await pixels(page);
    await page.focus('#screen');
    await page.keyboard.press('Enter');
    await waitFor(page, () => window.qvmod.status().mode === '13h', 'Enter shows the oscilloscope');
    check((await status(page)).mode === '13h', 'Enter turns the screen to mode 13h');
    check((await pixels(page)) !== before, "the canvas's pixels change");
    await page.keyboard.press('Escape');
    check(await waitFor(page, () => window.qvmod.status().state === 'ended', 'Esc ends the song'),
          'Esc brings "ended"');
  }

  // The page's render against the Linux build's.
  const scratch = mkdtempSync(join(tmpdir(), 'qvmod-web-'));
  copyFileSync(join(webDir, 'DEMO.MOD'), join(scratch, 'DEMO.MOD'));
  execFileSync(linuxQvmod, ['--headless', '--time-limit', '10', '--quiet-end', '--wav', 'linux.wav',
                            'DEMO.MOD'], { cwd: scratch, stdio: 'ignore' });
  const linux = readFileSync(join(scratch, 'linux.wav'));
  rmSync(scratch, { recursive: true });
  const rendered = Buffer.from(await page.evaluate(async () =>
    Array.from(await window.qvmod.renderWav('DEMO.MOD', 10))));
  check(rendered.length === linux.length && rendered.equals(linux),
        `renderWav equals the Linux WAV (${rendered.length} and ${linux.length} bytes)`);

  // A song the site does not have: a line on the page, no hang.
  const missing = await browser.newPage();
  await missing.goto(`http://127.0.0.1:${port}/qvmod.html?song=NOSUCH.MOD`);
  await missing.waitForFunction(() => /Cannot fetch NOSUCH.MOD/.test(document.getElementById('line').textContent),
                                null, { timeout: 20000 }).then(() => check(true, 'a missing song is said so'),
                                                               () => check(false, 'a missing song is said so'));

  // n and p step through the songs folder, where a song dropped while another plays joins
  // it: n to the next; p within 3 s to the previous, later to the start of this one.
  const list = await browser.newPage();
  list.on('console', (m) => console.log('page: ' + m.text()));
  await list.goto(`http://127.0.0.1:${port}/qvmod.html?song=DEMO.MOD`);
  const line = () => list.evaluate(() => document.getElementById('line').textContent);
  const playing = (name, below) => waitFor(list, ([name, below]) =>
    document.getElementById('line').textContent === 'Playing ' + name &&
    window.qvmod.status().state === 'playing' && window.qvmod.status().seconds < below,
    `"Playing ${name}" from its start`, 20, [name, below]);
  const step = async (key, name, below, what) => {
    await list.focus('#screen');
    await list.keyboard.press(key);
    check(await playing(name, below), `${what} (${await line()})`);
  };
  if (await waitFor(list, () => window.qvmod && window.qvmod.status().seconds > 1, 'the demo plays')) {
    await list.setInputFiles('#pick', { name: 'SECOND.MOD', mimeType: 'audio/x-mod',
                                        buffer: readFileSync(join(webDir, 'DEMO.MOD')) });
    await waitFor(list, () => /SECOND.MOD is in the songs folder/.test(
      document.getElementById('line').textContent), 'the dropped song joins the folder');
    const before = (await status(list)).seconds;
    await step('n', 'SECOND.MOD', before, 'n goes to the next song of the folder');
    await step('p', 'DEMO.MOD', 100, 'p within 3 s goes back a song');
    await list.waitForTimeout(4500);
    const later = (await status(list)).seconds;
    await step('p', 'DEMO.MOD', later - 1, 'p later goes back to the start of this song');
    await step('Escape', 'SECOND.MOD', 100, 'Esc, with more songs in the folder, goes on to the next');
    await list.keyboard.press('Space');
    await waitFor(list, () => window.qvmod.status().state === 'paused', 'Space pauses');
    await step('p', 'DEMO.MOD', 100, 'p goes on from a pause, to the previous song');
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
