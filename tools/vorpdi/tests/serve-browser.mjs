// `vorpdi serve` in a real browser: the distribution's chromium, headless,
// driven by playwright-core. Opens the items page, searches, opens an item
// and its preview, opens a structure two levels down, downloads a BOM and
// compares two revisions; any error in the browser's console fails the run.
//   node serve-browser.mjs VORPDI VAULT OUT_DIR PLAYWRIGHT_CORE_DIR
// Screenshots go to OUT_DIR.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';

const [vorpdi, vault, outDir, playwrightDir] = process.argv.slice(2);
if (!playwrightDir) {
  console.error('usage: node serve-browser.mjs VORPDI VAULT OUT_DIR PLAYWRIGHT_CORE_DIR');
  process.exit(2);
}
const { chromium } = createRequire(import.meta.url)(path.resolve(playwrightDir));
fs.mkdirSync(outDir, { recursive: true });

// The browser: VOR_CHROMIUM, else the first chromium on PATH.
function findChromium() {
  if (process.env.VOR_CHROMIUM) return process.env.VOR_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set VOR_CHROMIUM)');
}

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(vorpdi, ['serve', '--vault', vault, '--listen', '127.0.0.1:0'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/listening on (http:\/\/127\.0\.0\.1:\d+)\//);
      if (m) resolve({ child, base: m[1], output: () => out });
    });
    child.on('exit', (code) => reject(new Error(`vorpdi serve ended (exit ${code}): ${out}`)));
  });
}

const passed = [];
const failed = [];
async function check(name, fn) {
  try {
    await fn();
    passed.push(name);
    console.log(`ok: ${name}`);
  } catch (error) {
    failed.push(name);
    console.log(`FAILED: ${name}: ${error.message}`);
  }
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}

const server = await startServer();
const root = process.getuid?.() === 0;
const browser = await chromium.launch({
  executablePath: findChromium(),
  headless: true,
  // Chromium's sandbox cannot start as root; everyone else keeps it.
  chromiumSandbox: !root,
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
         '--disable-component-update', '--disable-sync'],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
const page = await context.newPage();
const consoleErrors = [];
page.on('console', (message) => {
  if (message.type() === 'error') consoleErrors.push(message.text());
});
page.on('pageerror', (error) => consoleErrors.push(error.message));
// Nothing is fetched from anywhere but the server.
const foreign = [];
page.on('request', (request) => {
  if (!request.url().startsWith(server.base)) foreign.push(request.url());
});
const shot = (name) => page.screenshot({ path: path.join(outDir, name), fullPage: true });

try {
  await check('the items page lists the vault', async () => {
    await page.goto(`${server.base}/items`);
    const rows = await page.locator('table.items tbody tr').count();
    expect(rows >= 8, `only ${rows} rows`);
    await shot('serve-items.png');
  });

  await check('searching narrows the list as one types', async () => {
    await page.fill('#search', 'pist');
    await page.waitForFunction(() => {
      const rows = [...document.querySelectorAll('table.items tbody tr')];
      return rows.length > 0 && rows.every((r) => r.textContent.includes('pist'));
    }, null, { timeout: 5000 });
    expect(page.url().includes('q=pist'), `the address keeps the search: ${page.url()}`);
  });

  await check('an item shows its preview at 756x506', async () => {
    await page.click('table.items a:text-is("piston")');
    await page.waitForSelector('h1:text-is("piston")');
    const size = await page.$eval('#preview', async (img) => {
      if (!img.complete) await new Promise((done) => img.addEventListener('load', done, { once: true }));
      return [img.naturalWidth, img.naturalHeight];
    });
    expect(size[0] === 756 && size[1] === 506, `the preview is ${size[0]}x${size[1]}`);
    const revisions = await page.locator('table.revisions tbody tr').count();
    expect(revisions >= 2, `${revisions} revisions`);
    await shot('serve-item.png');
  });

  await check('comparing two revisions shows them side by side', async () => {
    await page.selectOption('#compare-from', '1');
    await page.selectOption('#compare-to', '2');
    await page.click('form.compare button');
    await page.waitForSelector('table.diff');
    const heads = await page.locator('table.diff thead th').allTextContents();
    expect(heads.includes('Revision 1') && heads.includes('Revision 2'), heads.join(', '));
    await shot('serve-diff.png');
  });

  await check('the structure opens two levels, fetching children when opened', async () => {
    await page.goto(`${server.base}/items?q=assembly.vorproduct`);
    await page.click('table.items a:text-is("assembly.vorproduct")');
    await page.click('table.revisions tbody tr:first-child a:text-is("structure")');
    await page.waitForSelector('#tree');
    const crankshaft = page.locator('#tree li.node:has(> .label a:text-is("crankshaft"))').first();
    await crankshaft.locator('> button.toggle').click();
    await crankshaft.locator('> ul.children > li').first().waitFor();
    // (by its place, not its class: the class changes when it opens)
    const second = crankshaft.locator('> ul.children > li').first();
    const name = await second.locator('> .label a').first().textContent();
    await second.locator('> button.toggle').click();
    await second.locator('> ul.children > li').first().waitFor();
    const deep = await second.locator('> ul.children > li').count();
    expect(deep > 0, `nothing below ${name}`);
    await shot('serve-tree.png');
  });

  await check('the BOM downloads as CSV', async () => {
    await page.goto(page.url().replace(/\/tree$/, '/bom'));
    await page.waitForSelector('table.bom');
    await shot('serve-bom.png');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#bom-csv')]);
    const file = path.join(outDir, download.suggestedFilename());
    await download.saveAs(file);
    const text = fs.readFileSync(file, 'utf8');
    expect(text.startsWith('parent_part_number,') && text.includes('Bolt-M8'), `the CSV: ${text.slice(0, 200)}`);
  });

  await check('the log shows the newest operation first', async () => {
    await page.goto(`${server.base}/log`);
    const times = await page.locator('table.log tbody tr td:first-child').allTextContents();
    expect(times.length > 0, 'empty log');
    expect([...times].sort().reverse().join() === times.join(), 'not newest first');
  });

  await check('no error in the console, nothing loaded from elsewhere', async () => {
    expect(consoleErrors.length === 0, consoleErrors.join('; '));
    expect(foreign.length === 0, foreign.join(', '));
  });
} finally {
  await browser.close();
  server.child.kill('SIGINT');
  const code = await new Promise((done) => server.child.on('exit', done));
  await check('Ctrl-C stops the server cleanly', async () => {
    expect(code === 0, `exit ${code}`);
    expect(server.output().includes('stopped'), server.output());
  });
}
console.log(`${passed.length} passed, ${failed.length} failed`);
process.exit(failed.length ? 1 : 0);
