// The page's side of Terravox in a browser, run before the program (Emscripten's --pre-js): the
// command line from the address, the data files and the files named there fetched into the
// virtual file system, the world folder kept in IndexedDB, the canvas, the keyboard and mouse,
// downloads, the export and import of a world, and window.terravox for scripts and tests.
// (No destructuring in for-of loops: the minifier of Debian's Emscripten breaks them.)
var Module = typeof Module != 'undefined' ? Module : {};

(function () {
  'use strict';

  const kWorldDir = '/world';
  const kDataDir = '/data';
  const kWorldFiles = ['BRAINS.DAT', 'HISTORY.DAT', 'ENVIRON.DAT', 'BIOSTAT.DAT'];
  const kFileStore = 'FILE_DATA';  // IDBFS's object store, whose records we write ourselves too
  // A large file (BRAINS.DAT) is stored whole now and then, and in between as the blocks that
  // changed since the last store: a turn changes a few bytes in each animal's record, spread over
  // the whole file. Its entry says how many changes follow the whole copy; the whole copy and the
  // changes have keys of the file's path, kPartMark, and 'base' or the change's number, and no
  // timestamp, so IDBFS never takes them for files of their own.
  const kPartMark = '\u0001';
  const kChangedFrom = 262144;      // files from this size on are stored by their changes
  const kBlockBytes = 512;
  // A store starts at most this often while turns follow each other: each one costs the page some
  // work whatever it holds.
  const kStoreSpacing = 200;

  // Kinds of the events the program takes (BrowserMachine.cpp).
  const kKeyEvent = 1, kMoveEvent = 3, kPressEvent = 4, kReleaseEvent = 5, kBlurEvent = 6;
  // platform::WindowKey.
  const WindowKey = {
    Other: 0, Enter: 1, Escape: 2, Backspace: 3, Tab: 4, Function: 5, Letter: 6, Digit: 7, Minus: 8, Equals: 9,
    Home: 10, Up: 11, PageUp: 12, Left: 13, Right: 14, End: 15, Down: 16, PageDown: 17, Insert: 18, Delete: 19,
  };
  const kNamedKeys = {
    Enter: WindowKey.Enter, Escape: WindowKey.Escape, Backspace: WindowKey.Backspace, Tab: WindowKey.Tab,
    Home: WindowKey.Home, ArrowUp: WindowKey.Up, PageUp: WindowKey.PageUp, ArrowLeft: WindowKey.Left,
    ArrowRight: WindowKey.Right, End: WindowKey.End, ArrowDown: WindowKey.Down, PageDown: WindowKey.PageDown,
    Insert: WindowKey.Insert, Delete: WindowKey.Delete,
  };

  const doc = typeof document != 'undefined' ? document : null;
  const byId = (id) => (doc ? doc.getElementById(id) : null);

  const state = {
    events: [],
    persistent: false,      // the world folder is kept in IndexedDB
    storedPaths: new Set(), // what IndexedDB holds of the world folder
    legacyKeys: [],         // keys stored by earlier pages with a doubled slash, deleted by the next store
    snapshot: null,         // the world folder as it was at the last saved turn
    waiting: [],            // snapshots to store, in order, once the store under way is done
    copies: new Map(),      // path -> what IndexedDB holds of a file stored by its changes
    lastStoreStart: -Infinity,
    unsaved: null,          // a folder saved whole since the last snapshot, not copied yet
    exportWanted: false,    // an export waits for the next whole folder
    exited: false,
    failuresAfterEnd: 0,    // stores that failed once the program had ended
    storing: false,
    importing: false,
    exitStatus: null,
    firstPicture: null,     // milliseconds from the page's start to its first picture
    started: null,          // the page's clock when the program started, and when it had ended
    ended: null,            // with its world stored
    scale: 0,
    aspect: true,
    lastLine: '',
  };
  let storeDone = null;     // resolves when no store is under way and none is waiting
  let storeIdle = Promise.resolve();

  // ---- lines on the page ----

  function say(text, kind) {
    const log = byId('log');
    if (!log) return;
    const line = doc.createElement('div');
    line.textContent = text;
    if (kind) line.className = kind;
    log.appendChild(line);
    log.scrollTop = log.scrollHeight;
  }

  function status(text, kind) {
    const line = byId('status');
    if (!line) return;
    line.textContent = text;
    line.className = kind || '';
  }

  // Text mode writes for a terminal; the page shows the text alone.
  const plain = (text) => text.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '').replace(/\r/g, '');
  Module.print = (text) => say(plain(text));
  Module.printErr = (text) => {
    text = plain(text);
    state.lastLine = text;
    say(text, 'error');
    status(text, 'error');
  };

  // ---- the command line ----

  function pageArguments() {
    if (typeof location == 'undefined') return [];
    const text = new URLSearchParams(location.search).get('args') || '';
    return text.split(/\s+/).filter((word) => word.length > 0);
  }
  const args = pageArguments();
  Module.arguments = args;
  Module.thisProgram = '/terravox';

  // Words of the command line that may name a file beside the page: not options, not numbers,
  // not times of day.
  function namedFiles() {
    return args.filter((word) => !word.startsWith('-') && !/^[0-9.:]+$/.test(word) && !word.includes('..') &&
                                 !word.startsWith('/'));
  }

  // ---- the virtual file system ----

  async function fetchBytes(url) {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) return null;
    return new Uint8Array(await response.arrayBuffer());
  }

  function writeFile(path, bytes) {
    const dir = path.substring(0, path.lastIndexOf('/'));
    if (dir) FS.mkdirTree(dir);
    FS.writeFile(path, bytes);
  }

  async function loadDataFiles() {
    FS.mkdirTree(kDataDir);
    let list = null;
    try {
      const bytes = await fetchBytes('data/files.txt');
      if (bytes) list = new TextDecoder().decode(bytes).split('\n').map((s) => s.trim()).filter((s) => s);
    } catch (e) { /* reported below */ }
    if (!list) {
      say('data/files.txt: missing beside the page, so no data file could be loaded', 'error');
      return;
    }
    await Promise.all(list.map(async (name) => {
      const bytes = await fetchBytes('data/' + name).catch(() => null);
      // A missing one is named by the program itself when it looks for it.
      if (bytes) FS.writeFile(kDataDir + '/' + name, bytes);
    }));
  }

  async function loadNamedFiles() {
    for (const name of namedFiles()) {
      const bytes = await fetchBytes(name).catch(() => null);
      if (bytes) writeFile(kWorldDir + '/' + name, bytes);
    }
  }

  function openIndexedDb() {
    return new Promise((resolve) => {
      let idb = null;
      try { idb = typeof indexedDB != 'undefined' ? indexedDB : null; } catch (e) { idb = null; }
      if (!idb) return resolve(false);
      readStoredBlobs();
      passOverLegacyKeys();
      FS.mount(IDBFS, {}, kWorldDir);
      FS.syncfs(true, (err) => {
        if (err) {
          FS.unmount(kWorldDir);
          return resolve(false);
        }
        // From now on the page stores the folder itself, a whole turn in one transaction; the
        // program's fsync would have IDBFS store every file of it again.
        const syncfs = IDBFS.syncfs;
        IDBFS.syncfs = (mount, populate, callback) => (populate ? syncfs(mount, populate, callback) : callback(null));
        resolve(true);
      });
    });
  }

  function listFiles(dir) {
    const files = [];
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..') continue;
      const path = dir + '/' + name;
      const st = FS.stat(path);
      if (FS.isFile(st.mode)) files.push({ path, name, stat: st });
    }
    return files;
  }

  async function setUp() {
    addRunDependency('terravox-setup');
    try {
      FS.mkdirTree(kWorldDir);
      state.persistent = await openIndexedDb();
      if (!state.persistent) {
        say('IndexedDB is not available in this browser: the world lives for this session only.', 'warning');
      } else {
        for (const f of listFiles(kWorldDir)) state.storedPaths.add(f.path);
      }
      await loadDataFiles();
      await loadNamedFiles();
      FS.chdir(kWorldDir);
    } catch (e) {
      say('The page could not prepare its files: ' + e, 'error');
    }
    removeRunDependency('terravox-setup');
  }
  // A line the program rewrites in place (a headless run's progress starts each version with \r):
  // the page's status as it comes, and the last one, ended by \n, a line of the log like any other.
  function showProgressLines() {
    if (typeof TTY == 'undefined' || !TTY.default_tty1_ops) return;
    const ops = TTY.default_tty1_ops;
    const put = ops.put_char;
    let rewritten = false;
    const take = (tty) => {
      const text = plain(UTF8ArrayToString(tty.output, 0));
      tty.output = [];
      return text;
    };
    ops.put_char = (tty, val) => {
      if (val === 13) {
        if (tty.output.length) status(take(tty));
        rewritten = true;
      } else if (val === 10 && rewritten) {
        rewritten = false;
        const text = take(tty);
        say(text);
        status(text);
      } else {
        put(tty, val);
      }
    };
  }

  // A file written past its end a record at a time (BRAINS.DAT of a growing world) grows by an
  // eighth at a time in Emscripten's memory file system, copied whole each time; here it doubles,
  // so that all the copies together come to about its size.
  function growFilesByDoubling() {
    if (typeof MEMFS == 'undefined') return;
    const expand = MEMFS.expandFileStorage;
    MEMFS.expandFileStorage = (node, capacity) => {
      const previous = node.contents ? node.contents.length : 0;
      expand(node, capacity > previous ? Math.max(capacity, previous * 2) : capacity);
    };
  }

  // Which blocks of a file were written since the last copy took it: every write into the memory
  // file system passes here. A file not followed (new, renamed over, resized) is stored whole.
  const writtenBlocks = new WeakMap();  // file node -> { marks: Uint8Array, one per block }
  function markWritten(node, position, length) {
    const written = writtenBlocks.get(node);
    if (!written || length <= 0) return;
    const first = Math.floor(position / kBlockBytes), last = Math.floor((position + length - 1) / kBlockBytes);
    if (last >= written.marks.length) {
      const marks = new Uint8Array(Math.max(last + 1, written.marks.length * 2));
      marks.set(written.marks);
      written.marks = marks;
    }
    if (first === last) written.marks[first] = 1;
    else written.marks.fill(1, first, last + 1);
  }
  function followWrites() {
    if (typeof MEMFS == 'undefined') return;
    const write = MEMFS.stream_ops.write;
    const followed = function (stream, buffer, offset, length, position, canOwn) {
      markWritten(stream.node, position, length);
      return write.call(this, stream, buffer, offset, length, position, canOwn);
    };
    MEMFS.stream_ops.write = followed;
    if (MEMFS.ops_table) MEMFS.ops_table.file.stream.write = followed;
    const resize = MEMFS.resizeFileStorage;
    MEMFS.resizeFileStorage = (node, size) => {
      writtenBlocks.delete(node);
      resize(node, size);
    };
  }
  // A file whose bytes are the program's own (BRAINS.DAT, held in memory by the program): its node
  // reads and writes them in place, through a view made again whenever the program's memory grows
  // (which leaves the old view empty). The program says which blocks changed once they are whole.
  // Anything that gives the node other contents (a truncation, say) ends the share, with a copy.
  function sharedNode(fd) {
    const stream = FS.getStream(fd);
    return stream && stream.node && stream.node.sharedBytes ? stream.node : null;
  }
  function shareFileMemory(fd, address, capacity, size) {
    if (typeof MEMFS == 'undefined') return false;
    const stream = FS.getStream(fd);
    const node = stream && stream.node;
    if (!node || !FS.isFile(node.mode) || node.node_ops !== MEMFS.ops_table.file.node || size > capacity) return false;
    let view = null;
    const shared = { address, capacity };
    Object.defineProperty(node, 'contents', {
      configurable: true,
      enumerable: true,
      get() {
        if (!view || view.buffer !== HEAPU8.buffer) view = HEAPU8.subarray(address, address + capacity);
        return view;
      },
      set(contents) {
        // Never a view of the program's memory: it moves when the memory grows.
        const own = contents && contents.buffer === HEAPU8.buffer ? contents.slice() : contents;
        delete node.contents;
        node.sharedBytes = null;
        node.contents = own;
      },
    });
    node.sharedBytes = shared;
    node.usedBytes = size;
    return true;
  }
  function sharedFileChanged(fd, size, blockBytes, blocks) {
    const node = sharedNode(fd);
    if (!node || size > node.sharedBytes.capacity) return false;
    node.usedBytes = size;
    node.timestamp = Date.now();
    if (writtenBlocks.has(node)) {
      for (let i = 0; i < blocks.length; ++i) markWritten(node, blocks[i] * blockBytes, blockBytes);
    }
    return true;
  }
  function endFileMemoryShare(fd) {
    const node = sharedNode(fd);
    if (node) node.contents = HEAPU8.slice(node.sharedBytes.address, node.sharedBytes.address + node.usedBytes);
  }

  // Swaps the names of two files of one folder in one step, as the desktop's renameat2 does: a
  // save writes the spare copy and swaps it with the live file, which stays as the next spare and
  // is written in place then, instead of a new file made and renamed over the old one every time.
  // Nothing runs between the two halves of the swap. 0, or the errno: ENOENT when one is missing,
  // EINVAL when they are not two files of one folder of the memory file system.
  function exchangeFiles(pathA, pathB) {
    const kEINVAL = 28;
    try {
      const a = lookupFile(pathA), b = lookupFile(pathB);
      const dir = a.parent;
      if (a === b || b.parent !== dir || !FS.isFile(a.mode) || !FS.isFile(b.mode) || typeof MEMFS == 'undefined' ||
          dir.node_ops !== MEMFS.ops_table.dir.node) {
        return kEINVAL;
      }
      FS.hashRemoveNode(a);
      FS.hashRemoveNode(b);
      const nameA = a.name;
      a.name = b.name;
      b.name = nameA;
      dir.contents[a.name] = a;
      dir.contents[b.name] = b;
      FS.hashAddNode(a);
      FS.hashAddNode(b);
      dir.timestamp = Date.now();
      return 0;
    } catch (e) {
      return e && typeof e.errno == 'number' ? e.errno : kEINVAL;
    }
  }

  // The node of a path, as FS.lookupPath finds it (links in folders followed, mount points
  // crossed, the last part taken as it is), with the path's parts worked out once for each working
  // folder and path: a save looks up the same few paths every turn, and working them out again
  // costs more than the exchange itself.
  const pathParts = new Map();  // working folder + '\0' + path -> the parts from the root
  function lookupFile(path) {
    const key = FS.cwd() + '\0' + path;
    let parts = pathParts.get(key);
    if (!parts) {
      parts = PATH_FS.resolve(path).split('/').filter((part) => part.length > 0);
      if (pathParts.size >= 64) pathParts.clear();
      pathParts.set(key, parts);
    }
    let node = FS.root;
    for (let i = 0; i < parts.length; ++i) {
      node = FS.lookupNode(node, parts[i]);
      if (FS.isMountpoint(node)) node = node.mounted.root;
      if (i < parts.length - 1 && FS.isLink(node.mode)) return FS.lookupPath(path).node;
    }
    return node;
  }

  function partKey(path, number) {
    return path + kPartMark + String(number).padStart(9, '0');
  }
  function baseKey(path) {
    return path + kPartMark + 'base';
  }
  function allParts(path) {
    return IDBKeyRange.bound(path + kPartMark, path + kPartMark + '\uffff');
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    showProgressLines();
    growFilesByDoubling();
    followWrites();
    setUp();
  });

  // ---- keeping the world in IndexedDB ----

  // What the folder holds now, copied: taken at the moment a turn is saved, so that what is
  // stored is always one whole turn, whatever the program does while it is being written. Each
  // file is copied once. A large one goes into a Blob: IndexedDB keeps a Blob as it is, where a
  // byte array of megabytes would be copied again, on the page's thread, by the put. A small one
  // stays bytes, which the put copies in no time, where making a Blob costs a millisecond or
  // more however small it is. The spare copies of the saved files (see SpareFile) are no part of
  // the world: the program makes them again where they are missing.
  function fileBytes(path) {
    const node = FS.lookupPath(path).node;
    return node.contents instanceof Uint8Array ? node.contents.subarray(0, node.usedBytes) : FS.readFile(path);
  }
  function takeSnapshot(dir) {
    const files = new Map();
    for (const f of listFiles(dir)) {
      if (f.name.endsWith('.spare')) continue;
      const bytes = fileBytes(f.path);
      if (bytes.length < kChangedFrom) {
        files.set(f.path, { timestamp: f.stat.mtime, mode: f.stat.mode, contents: bytes.slice() });
      } else {
        files.set(f.path, takeChanges(f, bytes));
      }
    }
    return { dir, files };
  }

  // A large file as its blocks written since the copy taken before, or whole when there is no such
  // copy to go from or the changes stored since the whole one come to its size (so that loading it
  // never reads more than twice its size). The program writes back only the blocks that changed
  // (see BrainFile), so they are taken as they are, not compared with a copy of the file kept here.
  function takeChanges(f, bytes) {
    const node = FS.lookupPath(f.path).node;
    const copy = state.copies.get(f.path);
    const written = writtenBlocks.get(node);
    writtenBlocks.set(node, { marks: new Uint8Array(Math.ceil(bytes.length / kBlockBytes)) });
    const entry = { timestamp: f.stat.mtime, mode: f.stat.mode, size: bytes.length, changes: 0 };
    if (!copy || copy.node !== node || !written || copy.changedBytes > bytes.length) {
      state.copies.set(f.path, { node, size: bytes.length, changes: 0, changedBytes: 0 });
      return { entry, base: new Blob([bytes]) };
    }
    const oldSize = copy.size;
    // Blocks past the old end are new whether written or not (a gap reads as zeros).
    const marks = written.marks;
    const blocks = Math.ceil(bytes.length / kBlockBytes);
    const whole = Math.min(Math.floor(oldSize / kBlockBytes), blocks);
    const changed = [];
    for (let b = 0; b < whole; ++b) if (marks[b]) changed.push(b);
    for (let b = whole; b < blocks; ++b) changed.push(b);
    // The changed blocks one after the other, a partial last one filled up with zeros, as a Blob
    // made straight from runs of the file's own bytes: IndexedDB keeps a Blob as it is, where a
    // byte array would be copied once more, on the page's thread, by the put.
    const runs = [];
    for (let k = 0; k < changed.length;) {
      let j = k + 1;
      while (j < changed.length && changed[j] === changed[j - 1] + 1) ++j;
      runs.push(bytes.subarray(changed[k] * kBlockBytes, Math.min(changed[j - 1] * kBlockBytes + kBlockBytes, bytes.length)));
      k = j;
    }
    const length = changed.length * kBlockBytes;
    const filled = runs.reduce((n, run) => n + run.length, 0);
    if (filled < length) runs.push(new Uint8Array(length - filled));
    const contents = new Blob(runs);
    copy.size = bytes.length;
    copy.changes += 1;
    copy.changedBytes += length;
    entry.changes = copy.changes;
    return { entry, change: { number: copy.changes, size: bytes.length, blocks: Int32Array.from(changed), contents } };
  }

  // A folder's path as the keys are made: no doubled slash, none at the end.
  function normalPath(path) {
    return path.replace(/\/{2,}/g, '/').replace(/(.)\/$/, '$1');
  }

  // Earlier pages stored each turn under keys with a doubled slash ("/world//BRAINS.DAT"), beside
  // the keys an import wrote: two keys for one file, loaded in whatever order their reads end, so
  // a world could come back as a mix of two. Of each such pair only the newer is loaded; the next
  // store deletes every such key in the transaction that stores the turn under its plain key.
  function passOverLegacyKeys() {
    const getRemoteSet = IDBFS.getRemoteSet;
    IDBFS.getRemoteSet = (mount, callback) => getRemoteSet(mount, (err, remote) => {
      if (err || !remote || !remote.entries) return callback(err, remote);
      const entries = remote.entries;
      const time = (entry) => (entry && entry.timestamp instanceof Date ? entry.timestamp.getTime() : Number(entry && entry.timestamp) || 0);
      for (const key of Object.keys(entries)) {
        const plain = normalPath(key);
        if (plain === key) continue;
        state.legacyKeys.push(key);
        if (!entries[key] || !entries[plain]) continue;
        if (time(entries[plain]) >= time(entries[key])) delete entries[key];
        else delete entries[plain];
      }
      callback(null, remote);
    });
  }

  // Files stored as Blobs come back as bytes, as IDBFS writes them into the folder.
  function readStoredBlobs() {
    const load = IDBFS.loadRemoteEntry;
    IDBFS.loadRemoteEntry = (store, path, callback) => load(store, path, (err, entry) => {
      if (!err && entry && typeof entry.changes == 'number') return readChanged(store, path, entry, callback);
      if (err || !entry || !(entry.contents instanceof Blob)) return callback(err, entry);
      entry.contents.arrayBuffer().then(
        (buffer) => callback(null, Object.assign({}, entry, { contents: new Uint8Array(buffer) })),
        (e) => callback(e));
    });
  }

  // A file stored by its changes, put together again: the whole copy, then each change in order.
  // A part missing or out of order fails the load.
  function readChanged(store, path, entry, callback) {
    const fail = (what) => callback(new Error(path + ': ' + what));
    const baseRequest = store.get(baseKey(path));
    baseRequest.onerror = (e) => {
      if (e && e.preventDefault) e.preventDefault();
      fail('its stored copy cannot be read');
    };
    baseRequest.onsuccess = () => {
      const base = baseRequest.result;
      if (!base || !(base.contents instanceof Blob)) return fail('its stored copy is missing');
      const range = entry.changes > 0 ? IDBKeyRange.bound(partKey(path, 1), partKey(path, entry.changes)) : null;
      const changesRequest = range ? store.getAll(range) : null;
      // A change's blocks are a Blob (or, as stored by earlier versions of the page, bytes).
      const bytesOf = (c) => (c && c.contents instanceof Blob
        ? c.contents.arrayBuffer().then((buffer) => new Uint8Array(buffer))
        : Promise.resolve(c && c.contents instanceof Uint8Array ? c.contents : null));
      const apply = (changes) => Promise.all([base.contents.arrayBuffer()].concat(changes.map(bytesOf))).then((read) => {
        if (changes.length !== entry.changes) return fail('of its ' + entry.changes + ' stored changes, ' + changes.length + ' are there');
        let contents = new Uint8Array(read[0]);
        for (let k = 0; k < changes.length; ++k) {
          const c = changes[k], blocks = read[k + 1];
          if (!c || c.number !== k + 1 || !(c.blocks instanceof Int32Array) || !blocks ||
              blocks.length !== c.blocks.length * kBlockBytes) {
            return fail('stored change ' + (k + 1) + ' of ' + entry.changes + ' is missing or damaged');
          }
          if (c.size !== contents.length) {
            const resized = new Uint8Array(c.size);
            resized.set(contents.subarray(0, Math.min(c.size, contents.length)));
            contents = resized;
          }
          c.blocks.forEach((b, j) => {
            const from = b * kBlockBytes, length = Math.min(kBlockBytes, c.size - from);
            if (from >= 0 && length > 0) contents.set(blocks.subarray(j * kBlockBytes, j * kBlockBytes + length), from);
          });
        }
        if (contents.length !== entry.size) return fail('its stored changes do not come to its size');
        callback(null, { timestamp: entry.timestamp, mode: entry.mode, contents });
      }, () => fail('its stored copy or changes cannot be read'));
      if (!changesRequest) return apply([]);
      changesRequest.onerror = (e) => {
        if (e && e.preventDefault) e.preventDefault();
        fail('its stored changes cannot be read');
      };
      changesRequest.onsuccess = () => apply(changesRequest.result);
    };
  }

  function storeSnapshot(snapshot) {
    if (!state.persistent || state.importing) return;
    if (state.storing) {
      state.waiting.push(snapshot);
      return;
    }
    state.storing = true;
    if (!storeDone) storeIdle = new Promise((resolve) => { storeDone = resolve; });
    IDBFS.getDB(kWorldDir, (err, db) => {
      const finish = (ok) => {
        state.storing = false;
        if (ok) {
          state.legacyKeys = state.legacyKeys.filter((key) => !snapshot.legacyKeys.includes(key));
          for (const path of [...state.storedPaths]) {
            if (path.startsWith(snapshot.dir + '/') && !snapshot.files.has(path)) state.storedPaths.delete(path);
          }
          for (const path of snapshot.files.keys()) state.storedPaths.add(path);
        } else {
          // IndexedDB still holds the store before this one, which the changes taken since do not
          // follow: the next copy of each file is whole, taken at the next saved turn, or at once
          // when the program has ended, when no saved turn follows (once more at most then, so
          // that a store that always fails is not tried for ever).
          state.copies.clear();
          state.waiting = [];
          if (!state.exited || ++state.failuresAfterEnd < 2) state.unsaved = state.unsaved || snapshot.dir;
        }
        const next = state.waiting.shift();
        if (next && !state.importing) {
          storeSnapshot(next);
        } else if (state.exited && state.unsaved && state.persistent && !state.importing) {
          folderSaved(state.unsaved, true);  // the program has ended: its files are whole now
        } else if (storeDone) {
          storeDone();
          storeDone = null;
        }
      };
      if (err) {
        say('The world could not be kept in IndexedDB: ' + err, 'error');
        state.persistent = false;
        return finish(false);
      }
      // One transaction: the stored world is the old turn or the new one, never a mix. A request
      // that fails aborts the whole of it (its error is not prevented), and so does a put that
      // throws, so that no part of this turn is stored without the rest.
      const tx = db.transaction([kFileStore], 'readwrite');
      tx.oncomplete = () => finish(true);
      tx.onabort = () => {
        say('The world could not be kept in IndexedDB: ' + (tx.error || 'the write failed'), 'error');
        finish(false);
      };
      try {
        putSnapshot(tx.objectStore(kFileStore), snapshot);
      } catch (e) {
        try { tx.abort(); } catch (ignored) { /* already ended: onabort has run or will */ }
      }
    });
  }

  function putSnapshot(store, snapshot) {
    snapshot.legacyKeys = state.legacyKeys.slice();
    for (const key of snapshot.legacyKeys) {
      store.delete(key);
      store.delete(allParts(key));
    }
    if (snapshot.dir !== kWorldDir) {
      store.put({ timestamp: new Date(), mode: FS.stat(snapshot.dir).mode }, snapshot.dir);
    }
    snapshot.files.forEach((file, path) => {
      if (file.base) {
        store.delete(allParts(path));
        store.put({ contents: file.base }, baseKey(path));
        store.put(file.entry, path);
      } else if (file.change) {
        store.put(file.change, partKey(path, file.change.number));
        store.put(file.entry, path);
      } else {
        store.delete(allParts(path));
        store.put(file, path);
      }
    });
    for (const path of state.storedPaths) {
      if (path.startsWith(snapshot.dir + '/') && !snapshot.files.has(path)) {
        store.delete(path);
        store.delete(allParts(path));
      }
    }
  }

  // ---- downloads, export and import ----

  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    const list = byId('downloads');
    const link = doc.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    if (list) {
      const item = doc.createElement('li');
      item.appendChild(link);
      list.appendChild(item);
    }
    link.click();
  }

  // A tar archive (ustar), which the desktop unpacks with tar xf.
  function makeTar(files) {
    const blocks = [];
    const octal = (n, width) => n.toString(8).padStart(width - 1, '0') + '\0';
    const now = Math.floor(Date.now() / 1000);
    for (const file of files) {
      const name = file[0], bytes = file[1];
      const header = new Uint8Array(512);
      const put = (text, at) => { for (let i = 0; i < text.length; ++i) header[at + i] = text.charCodeAt(i); };
      put(name, 0);
      put(octal(0o644, 8), 100);
      put(octal(0, 8), 108);
      put(octal(0, 8), 116);
      put(octal(bytes.length, 12), 124);
      put(octal(now, 12), 136);
      put('        ', 148);
      put('0', 156);
      put('ustar\u000000', 257);
      let sum = 0;
      for (const b of header) sum += b;
      put(octal(sum, 7) + ' ', 148);
      blocks.push(header, bytes);
      const pad = (512 - (bytes.length % 512)) % 512;
      if (pad) blocks.push(new Uint8Array(pad));
    }
    blocks.push(new Uint8Array(1024));
    const total = blocks.reduce((n, b) => n + b.length, 0);
    const out = new Uint8Array(total);
    let at = 0;
    for (const b of blocks) { out.set(b, at); at += b.length; }
    return out;
  }

  // The files of a tar archive as [name, bytes]; null when it is not one.
  function readTar(bytes) {
    const files = [];
    for (let at = 0; at + 512 <= bytes.length;) {
      const header = bytes.subarray(at, at + 512);
      if (header.every((b) => b === 0)) return files;
      let sum = 0;
      for (let i = 0; i < 512; ++i) sum += i >= 148 && i < 156 ? 32 : header[i];
      const field = (from, length) => {
        let text = '';
        for (let i = from; i < from + length && header[i] !== 0; ++i) text += String.fromCharCode(header[i]);
        return text;
      };
      if (parseInt(field(148, 8).trim(), 8) !== sum) return null;
      const size = parseInt(field(124, 12).trim() || '0', 8);
      if (!Number.isFinite(size) || size < 0 || at + 512 + size > bytes.length) return null;
      const type = field(156, 1);
      if (type === '' || type === '0') {
        files.push([field(0, 100).split('/').pop(), bytes.slice(at + 512, at + 512 + size)]);
      }
      at += 512 + Math.ceil(size / 512) * 512;
    }
    return files.length ? files : null;
  }

  function worldFiles() {
    const files = [];
    for (const name of kWorldFiles) {
      let bytes = null;
      try { bytes = FS.readFile(kWorldDir + '/' + name); } catch (e) { bytes = null; }
      if (bytes) files.push([name, bytes]);
    }
    return files;
  }

  // The four files as they stand: only ever called when they are a whole turn (no save since the
  // last copy, at a copy, or after the end).
  function exportFolder() {
    const files = worldFiles();
    if (!files.some((f) => f[0] === 'BRAINS.DAT') || !files.some((f) => f[0] === 'BIOSTAT.DAT')) {
      status('Export: there is no saved world yet (it is saved at the end of each turn)', 'error');
      return;
    }
    download('terravox-world.tar', makeTar(files), 'application/x-tar');
    status('Exported the world as terravox-world.tar');
  }

  // The files as they stand once the program has ended, or as the last copy has them while it
  // runs; a copy that is behind waits for the next whole folder.
  function exportWorld() {
    const current = state.snapshot && state.snapshot.dir === kWorldDir && !state.unsaved;
    if (state.exited || (!state.snapshot && !state.unsaved) || current) exportFolder();
    else {
      state.exportWanted = true;
      status('Export: at the end of the turn under way');
    }
  }

  // The world files among what the user chose: one tar archive from an export, or the files
  // themselves. A line saying what is wrong when they are not a world.
  async function chosenWorld(fileList) {
    let files = [];
    for (const file of fileList) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (/\.tar$/i.test(file.name)) {
        const inside = readTar(bytes);
        if (!inside) return { error: file.name + ': not a tar archive of a world' };
        files = files.concat(inside);
      } else {
        files.push([file.name, bytes]);
      }
    }
    const world = new Map();
    for (const file of files) {
      const name = file[0], bytes = file[1];
      const upper = name.toUpperCase();
      if (!kWorldFiles.includes(upper)) return { error: name + ': not a world file (' + kWorldFiles.join(', ') + ')' };
      world.set(upper, bytes);
    }
    for (const needed of ['BRAINS.DAT', 'BIOSTAT.DAT']) {
      if (!world.has(needed)) return { error: 'Import: ' + needed + ' is missing, so the files are not a world' };
    }
    return { world };
  }

  async function importWorld(fileList) {
    const chosen = await chosenWorld(fileList);
    if (chosen.error) {
      status(chosen.error, 'error');
      say(chosen.error, 'error');
      return;
    }
    if (!state.persistent) {
      status('Import needs IndexedDB, which this browser does not offer', 'error');
      return;
    }
    state.importing = true;
    await storeIdle;
    IDBFS.getDB(kWorldDir, (err, db) => {
      if (err) {
        state.importing = false;
        status('Import failed: ' + err, 'error');
        return;
      }
      const tx = db.transaction([kFileStore], 'readwrite');
      const store = tx.objectStore(kFileStore);
      for (const path of state.storedPaths) {
        if (!path.startsWith(kWorldDir + '/')) continue;
        store.delete(path);
        store.delete(allParts(path));
      }
      const now = new Date();
      chosen.world.forEach((bytes, name) => store.put({ timestamp: now, mode: 0o100644, contents: bytes }, kWorldDir + '/' + name));
      tx.oncomplete = () => {
        status('World imported; the page starts again with it');
        location.reload();
      };
      tx.onabort = tx.onerror = (e) => {
        if (e && e.preventDefault) e.preventDefault();
        state.importing = false;
        status('Import failed: ' + (tx.error || 'the write failed'), 'error');
      };
    });
  }

  // ---- the canvas ----

  let frame = null, frameContext = null, big = null, bigContext = null, image = null;

  function pictureHeight(width, height) {
    return state.aspect && width === 320 && height === 200 ? 240 : height;
  }

  function present(pixels, width, height, colours) {
    const canvas = byId('screen');
    if (!canvas) return;
    if (state.firstPicture === null && width > 0) {
      state.firstPicture = performance.now();
      statusIfQuiet('Keys and mouse go to the picture. F12: a screenshot, offered as a download.');
    }
    const context = canvas.getContext('2d');
    if (width === 0) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      return;
    }
    if (!frame || frame.width !== width || frame.height !== height) {
      frame = doc.createElement('canvas');
      frame.width = width;
      frame.height = height;
      frameContext = frame.getContext('2d');
      image = frameContext.createImageData(width, height);
    }
    const out = new Uint32Array(image.data.buffer);
    for (let i = 0; i < width * height; ++i) out[i] = colours[pixels[i]];
    frameContext.putImageData(image, 0, 0);

    // A whole factor that fits the page, as the window's; 4:3 by stretching the rows smoothly
    // after a sharp enlargement.
    const tall = pictureHeight(width, height);
    const room = canvas.parentElement || doc.body;
    let scale = state.scale;
    if (scale <= 0) {
      const w = Math.max(room.clientWidth, width);
      const h = Math.max(window.innerHeight - 120, tall);
      scale = Math.max(1, Math.min(Math.floor(w / width), Math.floor(h / tall)));
    }
    if (canvas.width !== width * scale || canvas.height !== tall * scale) {
      canvas.width = width * scale;
      canvas.height = tall * scale;
    }
    if (!big || big.width !== width * scale || big.height !== height * scale) {
      big = doc.createElement('canvas');
      big.width = width * scale;
      big.height = height * scale;
      bigContext = big.getContext('2d');
    }
    bigContext.imageSmoothingEnabled = false;
    bigContext.drawImage(frame, 0, 0, big.width, big.height);
    context.imageSmoothingEnabled = tall !== height;
    context.drawImage(big, 0, 0, canvas.width, canvas.height);
    canvas.dataset.width = width;
    canvas.dataset.height = height;
  }

  function nextEvent() {
    return state.events.shift() || null;
  }

  // A task of its own, not a timer (timers wait at least 4 ms once nested): the page gets its
  // turn, the program goes on at once after it.
  const channel = typeof MessageChannel != 'undefined' ? new MessageChannel() : null;
  const resumers = [];
  if (channel) channel.port1.onmessage = () => { const r = resumers.shift(); if (r) r(); };
  function yieldToPage() {
    return new Promise((resolve) => {
      if (!channel) return setTimeout(resolve, 0);
      resumers.push(resolve);
      channel.port2.postMessage(0);
    });
  }

  function toggleFullScreen() {
    const canvas = byId('screen');
    if (!canvas || !doc.fullscreenEnabled) return;
    if (doc.fullscreenElement) doc.exitFullscreen();
    else canvas.requestFullscreen();
  }

  // ---- keyboard and mouse ----

  function keyOf(e) {
    if (e.key in kNamedKeys) return [kNamedKeys[e.key], 0];
    const fn = /^F([0-9]{1,2})$/.exec(e.key);
    if (fn && +fn[1] >= 1 && +fn[1] <= 12) return [WindowKey.Function, +fn[1]];
    if (/^[a-zA-Z]$/.test(e.key)) return [WindowKey.Letter, e.key.toLowerCase().charCodeAt(0)];
    if (/^Key[A-Z]$/.test(e.code)) return [WindowKey.Letter, e.code.charCodeAt(3) + 32];
    if (/^Digit[0-9]$/.test(e.code)) return [WindowKey.Digit, e.code.charCodeAt(5)];
    if (e.code === 'Minus') return [WindowKey.Minus, 0];
    if (e.code === 'Equal') return [WindowKey.Equals, 0];
    return [WindowKey.Other, 0];
  }

  function inForm(e) {
    const t = e.target;
    return t && (t.tagName === 'INPUT' || t.tagName === 'BUTTON' || t.tagName === 'A' || t.tagName === 'SELECT');
  }

  function onKeyDown(e) {
    if (inForm(e)) return;
    const [key, number] = keyOf(e);
    // The right Alt is AltGr on many layouts: only the left one is Alt to the program.
    const leftAlt = e.altKey && e.location !== 2 && !(e.getModifierState && e.getModifierState('AltGraph'));
    const flags = (e.ctrlKey ? 1 : 0) | (leftAlt ? 2 : 0) | (e.shiftKey ? 4 : 0);
    // The character the key types, as the window's text input has it: none under Ctrl alone.
    const typed = e.key.length === 1 && (!e.ctrlKey || e.altKey) ? e.key.charCodeAt(0) : 0;
    state.events.push([kKeyEvent, key, number, flags, typed]);
    e.preventDefault();
  }

  function pointAt(e) {
    const canvas = byId('screen');
    const rect = canvas.getBoundingClientRect();
    const width = +canvas.dataset.width || 320;
    const height = +canvas.dataset.height || 200;
    const x = rect.width > 0 ? Math.floor(((e.clientX - rect.left) / rect.width) * width * 1000) : 0;
    const y = rect.height > 0 ? Math.floor(((e.clientY - rect.top) / rect.height) * height * 1000) : 0;
    return [x, y];
  }

  function onMouse(kind) {
    return (e) => {
      if (kind !== kMoveEvent && inForm(e)) return;
      const [x, y] = pointAt(e);
      state.events.push([kind, x, y, e.button | 0, 0]);
      if (kind === kPressEvent && e.target === byId('screen')) e.preventDefault();
    };
  }

  function hookPage() {
    if (!doc) return;
    const canvas = byId('screen');
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('mousemove', onMouse(kMoveEvent));
    if (canvas) {
      canvas.addEventListener('mousedown', onMouse(kPressEvent));
      canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    }
    window.addEventListener('mouseup', onMouse(kReleaseEvent));
    window.addEventListener('blur', () => state.events.push([kBlurEvent, 0, 0, 0, 0]));
    const exportButton = byId('export');
    if (exportButton) exportButton.addEventListener('click', exportWorld);
    const importInput = byId('import');
    if (importInput) importInput.addEventListener('change', () => {
      if (importInput.files.length) importWorld(importInput.files);
      importInput.value = '';
    });
  }
  if (doc) {
    if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', hookPage);
    else hookPage();
  }

  // ---- what the program calls ----

  Module.terravoxPage = {
    present,
    nextEvent,
    yieldToPage,
    toggleFullScreen,
    configure(scale, aspect) {
      state.scale = scale;
      state.aspect = !!aspect;
    },
    folderSaved,
    shareFileMemory,
    sharedFileChanged,
    exchangeFiles,
    endFileMemoryShare,
    // The program waits for the user: no turn is under way, the files are whole.
    idle() {
      if (state.unsaved && !state.storing) folderSaved(state.unsaved, true);
    },
    offerDownload(path) {
      try {
        const name = path.substring(path.lastIndexOf('/') + 1);
        download(name, FS.readFile(path), /\.png$/i.test(name) ? 'image/png' : 'application/octet-stream');
      } catch (e) {
        say(path + ': cannot be offered as a download: ' + e, 'error');
      }
    },
  };

  // A copy of a world of 3,600 units is 17 MB: one is taken when the store before it is done (or an
  // export asks), not at every turn, and the last whole folder is copied when the program waits
  // for the user or ends. What is stored is always a whole turn, at most one store behind.
  // force: the program waits or has ended, so no later save will come soon to take this one's place.
  function folderSaved(dir, force) {
    dir = normalPath(dir);
    const wanted = state.exportWanted;
    const early = !force && performance.now() < state.lastStoreStart + kStoreSpacing;
    if ((state.storing || !state.persistent || early) && !wanted) {
      state.unsaved = dir;
      return;
    }
    state.lastStoreStart = performance.now();
    const snapshot = takeSnapshot(dir);
    state.snapshot = snapshot;
    state.unsaved = null;
    if (wanted) {
      state.exportWanted = false;
      exportFolder();
    }
    storeSnapshot(snapshot);
  }

  function ended(code) {
    state.exited = true;
    if (state.unsaved && !state.storing) folderSaved(state.unsaved, true);
    storeIdle.then(() => {
      state.ended = performance.now();
      state.exitStatus = code;
      statusIfQuiet(code === 0 ? 'Terravox has ended.' : 'Terravox has ended with status ' + code + '.');
    });
  }
  function statusIfQuiet(text) {
    const line = byId('status');
    if (line && line.className !== 'error') status(text);
  }
  Module.onRuntimeInitialized = () => { state.started = performance.now(); };
  Module.onExit = ended;
  Module.onAbort = (what) => {
    say('Terravox stopped: ' + what, 'error');
    status('Terravox stopped: ' + what, 'error');
    ended(134);
  };

  // ---- for scripts and tests ----

  if (typeof window != 'undefined') {
    window.terravox = {
      get exitStatus() { return state.exitStatus; },
      get firstPicture() { return state.firstPicture; },
      // Milliseconds from the program's start to its end with its world stored; null before.
      get runTime() { return state.started !== null && state.ended !== null ? state.ended - state.started : null; },
      get persistent() { return state.persistent; },
      // A file of the world folder, or null.
      readFile(name) {
        try {
          return FS.readFile(kWorldDir + '/' + name);
        } catch (e) {
          return null;
        }
      },
      exportWorld,
      importWorld,
      stored: () => storeIdle,
    };
  }
})();
