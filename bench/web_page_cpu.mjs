// The page's CPU while it plays: the user and system time of all the browser's processes,
// read from /proc over 20 s of play, as a share of one core; and the sound's frames against
// the card's rate. PAGE (the demo by default) may be bench/web_floor.html with its query.
//   node web_page_cpu.mjs BUILD_WEB_DIR LABEL [PAGE]
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../tests/web/', import.meta.url));
const { chromium } = require('playwright-core');
const [webDir, label, shown = 'qvmod.html?song=DEMO.MOD'] = process.argv.slice(2);
const kSeconds = 20;
const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString());

// The browser this script started, and every process below it: another browser on the
// machine is not counted.
function browserPids() {
  const pids = [];
  const below = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean);
    } catch { return []; }
  };
  const todo = below(process.pid).filter((pid) => Number(pid) !== server.pid);
  while (todo.length) {
    const pid = todo.pop();
    pids.push(pid);
    todo.push(...below(pid));
  }
  return pids;
}

function chromiumTicks() {
  let sum = 0;
  for (const pid of browserPids()) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      sum += Number(fields[11]) + Number(fields[12]);
    } catch { /* gone meanwhile */ }
  }
  return sum;
}

const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'],
                     { cwd: webDir, stdio: ['ignore', 'pipe', 'ignore'] });
const port = await new Promise((resolve) => server.stdout.on('data', (d) => {
  const m = /port (\d+)/.exec(String(d));
  if (m) resolve(Number(m[1]));
}));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium', headless: true,
  args: ['--autoplay-policy=no-user-gesture-required', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])],
});
const page = await browser.newPage();
// The floor's page comes from the bench, beside the build's worklet.
await page.route('**/web_floor.html*', (route) =>
  route.fulfill({ contentType: 'text/html', body: readFileSync(new URL('web_floor.html', import.meta.url)) }));
await page.goto(`http://127.0.0.1:${port}/${shown}`);
const sound = !shown.includes('work=canvas');
await page.waitForFunction((sound) => window.qvmod && (!sound || window.qvmod.status().frames > 0),
                           sound, { timeout: 30000 });
await page.waitForTimeout(2000);
const t0 = chromiumTicks();
const f0 = await page.evaluate(() => [window.qvmod.status().frames, performance.now()]);
await page.waitForTimeout(kSeconds * 1000);
const f1 = await page.evaluate(() => [window.qvmod.status().frames, performance.now()]);
const t1 = chromiumTicks();
const wall = (f1[1] - f0[1]) / 1000;
const rate = (f1[0] - f0[0]) / wall;
console.log(`  ${label}: ${(100 * (t1 - t0) / ticks / wall).toFixed(1)} % of a core` +
            (sound ? `, sound at ${rate.toFixed(0)} frames a second (the card's 19294)` : ''));
await browser.close();
server.kill();
