// Terravox's browser build in Debian's headless chromium, held against the native program: the
// same world files, the same pictures, the world kept across visits, and a clear line on the page
// for bad input. Usage: node web_test.mjs NATIVE_PROGRAM SITE_DIR [--picture FILE.png]
// Prints one line per check; exits 1 when any fails, also when the browser cannot start.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const [nativeArg, siteArg, ...rest] = process.argv.slice(2);
if (!nativeArg || !siteArg) {
  console.error('usage: node web_test.mjs NATIVE_PROGRAM SITE_DIR [--picture FILE.png]');
  process.exit(2);
}
const native = path.resolve(nativeArg);
const site = path.resolve(siteArg);
const pictureFile = rest[0] === '--picture' ? path.resolve(rest[1]) : null;
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const kWorldFiles = ['BRAINS.DAT', 'HISTORY.DAT', 'ENVIRON.DAT', 'BIOSTAT.DAT'];
const kRunTimeout = 180000;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'terravox-web-'));
let failures = 0;

function report(ok, label, detail) {
  if (ok) console.log('ok    ' + label + (detail ? ': ' + detail : ''));
  else {
    failures += 1;
    console.log('FAIL  ' + label + (detail ? ': ' + detail : ''));
  }
}

// ---- a static server on 127.0.0.1: the site, with files of a test beside it ----

const extra = new Map();   // URL path -> bytes, served beside the page
const hidden = new Set();  // URL paths answered with 404
const server = http.createServer((req, res) => {
  const url = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const name = url === '/' ? '/index.html' : url;
  if (hidden.has(name)) {
    res.writeHead(404);
    return res.end();
  }
  let body = extra.get(name);
  if (!body) {
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    body = fs.readFileSync(file);
  }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = 'http://127.0.0.1:' + server.address().port;

// ---- the browser ----

async function launch() {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  return puppeteer.launch({
    executablePath: chromium,
    ignoreDefaultArgs: true,
    pipe: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--user-data-dir=' + profile, 'about:blank'],
  });
}

// Opens the page with this command line; the page, once the program has ended.
async function visit(browser, args, { wait = true, before = null } = {}) {
  const page = await browser.newPage();
  page.setDefaultTimeout(kRunTimeout);
  if (before) await before(page);
  await page.goto(origin + '/index.html?args=' + encodeURIComponent(args));
  if (wait) await ended(page);
  return page;
}

async function ended(page) {
  await page.waitForFunction('window.terravox && window.terravox.exitStatus !== null', { polling: 100, timeout: kRunTimeout });
  return page.evaluate('window.terravox.exitStatus');
}

async function readFile(page, name) {
  const bytes = await page.evaluate((n) => {
    const b = window.terravox.readFile(n);
    return b ? Array.from(b) : null;
  }, name);
  return bytes ? Buffer.from(bytes) : null;
}

async function pageText(page, id) {
  return page.evaluate((i) => document.getElementById(i).textContent, id);
}

// ---- the native program ----

function runNative(dir, args) {
  fs.mkdirSync(dir, { recursive: true });
  try {
    execFileSync(native, args.split(/\s+/), { cwd: dir, stdio: 'pipe', timeout: kRunTimeout });
    return 0;
  } catch (e) {
    return e.status === null ? -1 : e.status;
  }
}

// ---- PNG pictures as colours, whatever the encoder ----

function decodePng(bytes) {
  let at = 8, width = 0, height = 0, palette = null;
  const data = [];
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error('not an 8-bit indexed picture');
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indices = Buffer.alloc(width * height);
  let previous = Buffer.alloc(width);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const line = Buffer.from(raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)));
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? line[x - 1] : 0, b = previous[x], c = x > 0 ? previous[x - 1] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (line[x] + p) & 255;
    }
    line.copy(indices, y * width);
    previous = line;
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, indices[i] * 3, indices[i] * 3 + 3);
  return { width, height, rgb };
}

function samePicture(a, b) {
  const p = decodePng(a), q = decodePng(b);
  if (p.width !== q.width || p.height !== q.height) return `${p.width}x${p.height} against ${q.width}x${q.height}`;
  let differing = 0;
  for (let i = 0; i < p.rgb.length; i += 3) if (p.rgb.compare(q.rgb, i, i + 3, i, i + 3) !== 0) differing += 1;
  return differing ? differing + ' pixels differ' : '';
}

function compareWorld(label, page, nativeDir) {
  return (async () => {
    const problems = [];
    for (const name of kWorldFiles) {
      const web = await readFile(page, name);
      const file = path.join(nativeDir, name);
      const expected = fs.existsSync(file) ? fs.readFileSync(file) : null;
      if (!web && !expected) continue;
      if (!web || !expected) problems.push(name + (web ? ' only in the page' : ' missing in the page'));
      else if (!web.equals(expected)) problems.push(name + ' differs');
    }
    report(problems.length === 0, label, problems.join(', '));
  })();
}

// ---- the checks ----

async function sameWorldAsNative() {
  const args = '--headless --units 600 --turns 300 --seed 3';
  const dir = path.join(work, 'native-600');
  const nativeStatus = runNative(dir, args);
  const browser = await launch();
  try {
    const page = await visit(browser, args);
    const status = await page.evaluate('window.terravox.exitStatus');
    report(status === 0 && nativeStatus === 0, 'headless run ends well in the page', `status ${status}, native ${nativeStatus}`);
    await compareWorld('world files of --units 600 --turns 300 --seed 3 as the native build\'s', page, dir);
    // BRAINS.DAT is kept in IndexedDB as a whole copy and the changes of later turns: the world a
    // reload reads back from them is the same.
    const again = '--headless --turns 0 --seed 3';
    runNative(dir, again);
    await page.goto(origin + '/index.html?args=' + encodeURIComponent(again));
    const statusAgain = await ended(page);
    report(statusAgain === 0, 'the reloaded page opens the stored world', 'status ' + statusAgain);
    await compareWorld('world files read back from IndexedDB as the native build\'s', page, dir);
  } finally {
    await browser.close();
  }
}

// Visits of one world folder, each a script on the virtual clock: the same pictures as the
// native program's, and the world kept between visits.
async function sameScreensAsNative() {
  const dir = path.join(work, 'native-screens');
  const visits = [
    { script: 'wait 20\nshot intro.png\nkey Esc\nwait 10\nshot setup.png\nkey Enter\nwait 150\nkey p\nwait 3\nshot main.png\n' +
              'key F1\nwait 3\nshot help.png\nkey Esc\nwait 3\nkey Esc\n',
      args: '--seed 4', shots: ['intro.png', 'setup.png', 'main.png', 'help.png'] },
    { script: 'wait 20\nshot found.png\n', args: '', shots: ['found.png'] },
  ];
  const browser = await launch();
  try {
    for (const [k, v] of visits.entries()) {
      const scriptName = `visit${k}.txt`;
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, scriptName), v.script);
      extra.set('/' + scriptName, Buffer.from(v.script));
      const args = `--script ${scriptName} --clock 10:00 ${v.args}`.trim();
      const nativeStatus = runNative(dir, args);
      const page = await visit(browser, args);
      const status = await page.evaluate('window.terravox.exitStatus');
      report(status === nativeStatus, `visit ${k + 1} ends as the native run`, `status ${status}, native ${nativeStatus}`);
      for (const shot of v.shots) {
        const web = await readFile(page, shot);
        const file = path.join(dir, shot);
        if (!web || !fs.existsSync(file)) {
          report(false, `${shot} taken in both`, web ? 'not by the native program' : 'not in the page');
          continue;
        }
        const difference = samePicture(web, fs.readFileSync(file));
        report(!difference, `${shot} pixel for pixel as the native program's`, difference);
      }
      await page.close();
    }
  } finally {
    await browser.close();
  }
}

// The brain editor, opened by a click on an animal of a paused world brought into the page by an
// import.
async function sameEditorAsNative() {
  const dir = path.join(work, 'native-editor');
  runNative(dir, '--headless --units 120 --turns 30 --seed 3');
  const environFile = path.join(dir, 'ENVIRON.DAT');
  const environ = fs.readFileSync(environFile, 'latin1').split('\r\n');
  environ[3] = ' 2 ';  // paused: the units stay where the file has them
  fs.writeFileSync(environFile, environ.join('\r\n'), 'latin1');
  const units = fs.readFileSync(path.join(dir, 'BIOSTAT.DAT'));
  let x = -1, y = -1;
  for (let i = 0; i + 9 <= units.length; i += 9) {
    if (units[i + 4] === 2) { x = units[i]; y = units[i + 1]; break; }
  }
  if (x < 0) return report(false, 'an animal to open the brain editor on', 'none in BIOSTAT.DAT');
  const tar = path.join(work, 'editor-world.tar');
  execFileSync('tar', ['cf', tar, '-C', dir, ...kWorldFiles]);
  const script = `key Enter\nwait 3\nclick ${x} ${y}\nwait 5\nshot editor.png\nkey Down Down c\nmove 150 80\nwait 5\nshot grid.png\n`;
  fs.writeFileSync(path.join(dir, 'editor.txt'), script);
  extra.set('/editor.txt', Buffer.from(script));
  const args = '--script editor.txt --clock 10:00';
  runNative(dir, args);
  const browser = await launch();
  try {
    let page = await visit(browser, '--help');
    await (await page.$('#import')).uploadFile(tar);
    await page.waitForNavigation({ timeout: 30000 });
    await ended(page);
    await page.close();
    page = await visit(browser, args);
    for (const shot of ['editor.png', 'grid.png']) {
      const web = await readFile(page, shot);
      const file = path.join(dir, shot);
      const difference = web && fs.existsSync(file) ? samePicture(web, fs.readFileSync(file)) : 'shot missing';
      report(!difference, `${shot} (brain editor) pixel for pixel as the native program's`, difference);
    }
  } finally {
    await browser.close();
  }
}

// A run, then a reload that continues the stored world: as two native runs in one folder.
async function continuedAfterReload() {
  const dir = path.join(work, 'native-continued');
  const first = '--headless --units 300 --turns 20 --seed 7';
  const second = '--headless --turns 20 --seed 8';
  runNative(dir, first);
  runNative(dir, second);
  const browser = await launch();
  try {
    const page = await visit(browser, first);
    await page.goto(origin + '/index.html?args=' + encodeURIComponent(second));
    const status = await ended(page);
    report(status === 0, 'the reloaded page continues the stored world', 'status ' + status);
    await compareWorld('world files after a reload as after two native runs', page, dir);
  } finally {
    await browser.close();
  }
}

// A store that IndexedDB refuses part-way (here the first that holds BRAINS.DAT's changes) leaves the
// one before it; the next store is whole again, and a reload reads the last turn.
// A store that IndexedDB refuses, told on the page and taken again: in the middle of a run (the
// first store of changes to BRAINS.DAT), and as the last store, after the program has ended.
async function failedStoreTakenAgain() {
  const cases = [
    { label: 'a refused store', args: '--headless --units 600 --turns 1000 --seed 5', refuse: 'firstChange' },
    { label: 'a refused last store', args: '--headless --units 600 --turns 1 --seed 6', refuse: 'secondStore' },
  ];
  for (const c of cases) {
    const dir = path.join(work, 'native-failed-store-' + c.refuse);
    const again = c.args.replace(/--units [0-9]+ --turns [0-9]+/, '--turns 0');
    runNative(dir, c.args);
    runNative(dir, again);
    const browser = await launch();
    try {
      const page = await visit(browser, c.args, {
        before: (p) => p.evaluateOnNewDocument((refuse) => {
          const put = IDBObjectStore.prototype.put;
          const transactions = new Set();
          let refused = false;
          IDBObjectStore.prototype.put = function (value, key) {
            const request = put.call(this, value, key);
            transactions.add(this.transaction);
            const now = refuse === 'firstChange' ? typeof key == 'string' && key.includes('\u0001') && !key.endsWith('base')
                                                 : transactions.size === 2;
            if (!refused && now) {
              refused = true;
              const transaction = this.transaction;
              request.addEventListener('success', () => transaction.abort());
            }
            return request;
          };
        }, c.refuse),
      });
      const log = await pageText(page, 'log');
      report(/could not be kept in IndexedDB/.test(log), c.label + ' is told on the page', log.slice(-200));
      const reloaded = await browser.newPage();
      reloaded.setDefaultTimeout(kRunTimeout);
      await reloaded.goto(origin + '/index.html?args=' + encodeURIComponent(again));
      const status = await ended(reloaded);
      report(status === 0, 'the world stored after ' + c.label + ' opens', 'status ' + status);
      await compareWorld('world files after ' + c.label + ' as the native build\'s', reloaded, dir);
    } finally {
      await browser.close();
    }
  }
}

// A tab closed while the world runs in the window: the next visit finds the world and goes on.
async function closedWhileRunning() {
  const browser = await launch();
  try {
    let page = await visit(browser, '--no-intro --units 150 --seed 4', { wait: false });
    await page.waitForFunction('window.terravox && window.terravox.firstPicture !== null', { polling: 50 });
    await new Promise((resolve) => setTimeout(resolve, 3000));
    await page.close();
    const script = 'wait 20\nkey Enter\nwait 40\nkey Esc\n';
    extra.set('/continue.txt', Buffer.from(script));
    page = await visit(browser, '--script continue.txt --clock 10:00');
    const status = await page.evaluate('window.terravox.exitStatus');
    const environ = await readFile(page, 'ENVIRON.DAT');
    const turn = environ ? parseInt(environ.toString('latin1'), 10) : NaN;
    report(status === 0 && turn > 0, 'a tab closed while running leaves a world the next visit continues',
           `status ${status}, turn ${turn}, ${await pageText(page, 'status')}`);
  } finally {
    await browser.close();
  }
}

// Bad input: one line on the page, never a blank canvas with nothing said.
async function badInput() {
  const browser = await launch();
  try {
    hidden.add('/data/COLORS.PAL');
    let page;
    try {
      page = await visit(browser, '--no-intro --units 150 --seed 4');
    } finally {
      hidden.delete('/data/COLORS.PAL');
    }
    const line = await pageText(page, 'status');
    const status = await page.evaluate('window.terravox.exitStatus');
    report(status !== 0 && /COLORS\.PAL/i.test(line), 'a missing data file is named on the page', `status ${status}: ${line}`);
    await page.close();

    page = await visit(browser, '--headless --units 100 --turns 2 --seed 3');
    const notes = path.join(work, 'notes.txt');
    fs.writeFileSync(notes, 'not a world\n');
    const input = await page.$('#import');
    await input.uploadFile(notes);
    await page.waitForFunction('document.getElementById("status").className === "error"', { polling: 50, timeout: 10000 });
    const refusal = await pageText(page, 'status');
    report(/notes\.txt: not a world file/.test(refusal), 'an import of files that are not a world is refused on the page', refusal);
    const kept = await readFile(page, 'BRAINS.DAT');
    report(kept !== null, 'the refused import leaves the world as it was');
    await page.close();

    page = await visit(browser, '--headless --units 100 --turns 2 --seed 3', {
      before: (p) => p.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { value: undefined }); }),
    });
    const log = await pageText(page, 'log');
    const status2 = await page.evaluate('window.terravox.exitStatus');
    report(status2 === 0 && /IndexedDB is not available/.test(log) && /this session only/.test(log),
           'without IndexedDB the page says the world lives for the session only, and runs', log.trim());
  } finally {
    await browser.close();
  }
}

// The export as one tar archive, imported again into another browser: the same four files.
async function exportAndImport() {
  const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
  let browser = await launch();
  let files = null;
  try {
    const page = await visit(browser, '--headless --units 200 --turns 10 --seed 9');
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    files = {};
    for (const name of kWorldFiles) files[name] = await readFile(page, name);
    await page.click('#export');
    const tar = path.join(downloads, 'terravox-world.tar');
    for (let i = 0; i < 100 && !fs.existsSync(tar); ++i) await new Promise((r) => setTimeout(r, 100));
    const unpacked = fs.mkdtempSync(path.join(work, 'unpacked-'));
    execFileSync('tar', ['xf', tar, '-C', unpacked]);
    const same = kWorldFiles.every((n) => files[n] && fs.readFileSync(path.join(unpacked, n)).equals(files[n]));
    report(same, 'the export holds the four world files, which tar unpacks');
  } finally {
    await browser.close();
  }
  browser = await launch();
  try {
    const page = await visit(browser, '--headless --turns 0');
    await (await page.$('#import')).uploadFile(path.join(downloads, 'terravox-world.tar'));
    await page.waitForNavigation({ timeout: 30000 });
    await ended(page);
    const same = [];
    for (const name of kWorldFiles) same.push((await readFile(page, name) || Buffer.alloc(0)).equals(files[name]));
    report(same.every(Boolean), 'an imported export is the world of the next visit');
    // The imported world goes on, and a later visit opens it as it went on, not as imported.
    const later = await visit(browser, '--headless --turns 5 --seed 9');
    const continued = {};
    for (const name of kWorldFiles) continued[name] = await readFile(later, name);
    const reopened = await visit(browser, '--headless --turns 0');
    const kept = [];
    for (const name of kWorldFiles) kept.push((await readFile(reopened, name) || Buffer.alloc(0)).equals(continued[name]));
    const wentOn = continued['ENVIRON.DAT'] && !continued['ENVIRON.DAT'].equals(files['ENVIRON.DAT']);
    report(wentOn && kept.every(Boolean), 'an imported world that went on is opened as it went on');
  } finally {
    await browser.close();
  }
}

// Earlier pages stored each turn under keys with a doubled slash ("/world//BRAINS.DAT"), which an
// import's plain keys could sit beside. Of each pair the newer is loaded, and the next store leaves
// only plain keys.
async function legacyKeysPassedOver() {
  const other = path.join(work, 'native-legacy');
  runNative(other, '--headless --units 120 --turns 15 --seed 4');
  const otherFiles = {};
  for (const name of kWorldFiles) otherFiles[name] = [...fs.readFileSync(path.join(other, name))];
  // Stores the other world under the doubled-slash keys, stamped `when` (files null: nothing), and
  // gives the doubled-slash keys IndexedDB then holds.
  const legacyKeys = (page, files = null, when = 0) => page.evaluate((files, when) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/world');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      for (const [name, bytes] of Object.entries(files || {})) {
        store.put({ timestamp: new Date(when), mode: 33188, contents: new Uint8Array(bytes) }, '/world//' + name);
      }
      const keys = store.getAllKeys();
      tx.oncomplete = () => { db.close(); resolve(keys.result.filter((k) => String(k).includes('//'))); };
      tx.onabort = () => reject(tx.error);
    };
  }), files, when);
  const browser = await launch();
  try {
    const page = await visit(browser, '--headless --units 200 --turns 10 --seed 9');
    const own = {};
    for (const name of kWorldFiles) own[name] = await readFile(page, name);
    const sameAs = async (p, files) => {
      for (const name of kWorldFiles) {
        const bytes = await readFile(p, name);
        if (!bytes || !bytes.equals(Buffer.from(files[name]))) return false;
      }
      return true;
    };
    await legacyKeys(page, otherFiles, 0);
    const older = await visit(browser, '--headless --turns 0');
    report(await sameAs(older, own), 'older doubled-slash keys are passed over for the plain ones');
    const left = await legacyKeys(older);
    report(left.length === 0, 'the next store deletes the doubled-slash keys', left.join(' '));
    await legacyKeys(older, otherFiles, Date.now() + 60000);
    const newer = await visit(browser, '--headless --turns 0');
    report(await sameAs(newer, otherFiles), 'newer doubled-slash keys are loaded instead of the plain ones');
  } finally {
    await browser.close();
  }
}

// Not checks: the numbers to compare, and the picture of the page for the README.
async function measure() {
  // Turns per second of the same world in both, each saving every turn: the time of n + 1 turns
  // less that of one, so that neither the start nor the making of the world counts. The best of
  // three of each, as other work on the machine can only make a run slower. The page's time is
  // its own, from the program's start to its end with the world stored: the browser's start and
  // the page's loading are no part of a turn, and would only add their noise. Over the first 300
  // turns the page runs much of the time in code that Chromium compiled quickly and is still
  // compiling fully (its first tier); over 1,000 that weighs less, and after the first 300 turns
  // hardly at all: the last figure is the page's pace once it is under way.
  const best = async (time) => {
    let shortest = Infinity;
    for (let k = 0; k < 3; ++k) shortest = Math.min(shortest, await time());
    return shortest;
  };
  const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;
  const nativeTime = (n) => {
    const dir = fs.mkdtempSync(path.join(work, 'native-3600-'));
    const start = process.hrtime.bigint();
    runNative(dir, `--headless --units 3600 --turns ${n} --seed 3`);
    return seconds(start);
  };
  // Each timed visit in a browser of its own, so that each makes its world afresh.
  const pageTime = async (n) => {
    const own = await launch();
    try {
      const page = await visit(own, `--headless --units 3600 --turns ${n} --seed 3`);
      return (await page.evaluate('window.terravox.runTime')) / 1000;
    } finally {
      await own.close();
    }
  };
  const native = new Map(), page = new Map();
  for (const n of [1, 301, 1001, 1301]) {
    native.set(n, await best(() => nativeTime(n)));
    page.set(n, await best(() => pageTime(n)));
  }
  for (const [label, from, to] of [['300 turns', 1, 301], ['1,000 turns', 1, 1001], ['turns 301 to 1,300', 301, 1301]]) {
    const nativeRate = (to - from) / (native.get(to) - native.get(from));
    const pageRate = (to - from) / (page.get(to) - page.get(from));
    console.log(`info  3600 units, ${label}: native ${nativeRate.toFixed(1)} turns/s, page ${pageRate.toFixed(1)} turns/s ` +
                `(${(100 * pageRate / nativeRate).toFixed(0)}%)`);
  }
  const browser = await launch();
  try {
    const shown = await visit(browser, '--no-intro --units 150 --seed 4', { wait: false });
    await shown.setViewport({ width: 700, height: 620 });
    await shown.waitForFunction('window.terravox && window.terravox.firstPicture !== null', { polling: 20 });
    const first = await shown.evaluate('window.terravox.firstPicture');
    console.log(`info  first picture ${Math.round(first)} ms after the page began loading`);
    if (pictureFile) {
      await new Promise((resolve) => setTimeout(resolve, 4000));
      await shown.screenshot({ path: pictureFile });
      console.log('info  picture of the page: ' + pictureFile);
    }
  } finally {
    await browser.close();
  }
}

const checks = process.env.TERRAVOX_WEB_CHECKS ? process.env.TERRAVOX_WEB_CHECKS.split(',') : null;
const all = { sameWorldAsNative, sameScreensAsNative, sameEditorAsNative, continuedAfterReload, failedStoreTakenAgain, closedWhileRunning, badInput, exportAndImport, legacyKeysPassedOver, measure };
try {
  for (const [name, check] of Object.entries(all)) {
    if (checks && !checks.includes(name)) continue;
    try {
      await check();
    } catch (e) {
      report(false, name, String(e && e.stack ? e.stack.split('\n').slice(0, 3).join(' | ') : e));
    }
  }
} finally {
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} web check(s) failed` : 'All web checks passed.');
process.exit(failures ? 1 : 0);
