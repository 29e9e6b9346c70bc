// The page around the game: the command line from the address, the settings kept in the
// browser's IndexedDB, the cover that starts the sound, whole-multiple scaling and fullscreen.
//
// The address chooses the run.  Without a query the game plays.  `?headless` runs the engine's
// deterministic mode instead (virtual clock, no sound), with `input=` the key script (the
// --input format, one event a line) and `passes=N`; it keeps its tape and its last frame, which
// `window.plombira.result` holds once it ended, for tests that compare it with the desktop's.
'use strict';

const page = {
    startedAt: performance.now(),
    presents: 0,
    firstPresentAt: null,
    exitCode: null,
    result: null,
    log: [],
    // The canvas's pixels as the game last presented them (RGBA, base64).
    frame() {
        const canvas = document.getElementById('screen');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return {width: canvas.width, height: canvas.height, rgba: toBase64(data)};
    },
};
window.plombira = page;

function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
}

const query = new URLSearchParams(location.search);
const headless = query.has('headless');
const args = ['--data', '/data'];
if (headless) {
    // A scratch config folder: a test run must neither read nor change the player's settings.
    args.push('--headless', '--config-dir', '/scratch', '--record', '/out/run.tape',
              '--screenshot', '/out/last.png');
    if (query.has('input')) args.push('--input', '/input.txt');
    if (query.has('passes')) args.push('--passes', query.get('passes'));
} else {
    args.push('--config-dir', '/config');
}

const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const cover = document.getElementById('cover');

// Whole multiples of the frame only, so every game pixel is the same number of screen pixels.
function fitCanvas() {
    const full = document.fullscreenElement === stage;
    const roomX = full ? window.innerWidth : document.documentElement.clientWidth;
    const roomY = full ? window.innerHeight : window.innerHeight - 8;
    const scale = Math.max(1, Math.floor(Math.min(roomX / canvas.width, roomY / canvas.height)));
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
}
window.addEventListener('resize', fitCanvas);
document.addEventListener('fullscreenchange', fitCanvas);
fitCanvas();

// In fullscreen the browser would take ESC to leave it; the game needs ESC, so it is kept for
// the game where the browser allows that (holding ESC still leaves fullscreen there).
function toggleFullscreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
    } else {
        stage.requestFullscreen().then(() => {
            if (navigator.keyboard && navigator.keyboard.lock) {
                navigator.keyboard.lock(['Escape']).catch(() => {});
            }
        }).catch(() => {});
    }
    canvas.focus();
}
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

// Browsers refuse sound until the page is touched: the first key press or click starts it.
function wake() {
    cover.classList.add('gone');
    canvas.focus();
    const audio = Module.plombiraAudio;
    if (audio && audio.context.state !== 'running') audio.context.resume().catch(() => {});
}
for (const type of ['keydown', 'mousedown', 'touchstart']) {
    window.addEventListener(type, wake, true);
}

// The settings file goes to IndexedDB some moments after the game writes it; the browser's
// storage only writes what changed.
let syncing = false;
function keepSettings() {
    if (syncing || headless || !window.FS) return;
    syncing = true;
    FS.syncfs(false, () => { syncing = false; });
}

var Module = {
    arguments: args,
    canvas: canvas,
    print: (text) => { page.log.push(text); console.log(text); },
    printErr: (text) => { page.log.push(text); console.warn(text); },
    preRun: [() => {
        if (headless) {
            FS.mkdir('/scratch');
            FS.mkdir('/out');
            if (query.has('input')) FS.writeFile('/input.txt', query.get('input'));
            return;
        }
        FS.mkdir('/config');
        FS.mount(IDBFS, {}, '/config');
        addRunDependency('settings');
        FS.syncfs(true, (error) => {
            if (error) page.log.push('the saved settings could not be read: ' + error);
            removeRunDependency('settings');
        });
        setInterval(keepSettings, 1000);
        document.addEventListener('visibilitychange', keepSettings);
        window.addEventListener('pagehide', keepSettings);
    }],
    onPresent: () => {
        if (page.presents++ === 0) page.firstPresentAt = performance.now() - page.startedAt;
        if (canvas.style.width === '') fitCanvas();
    },
    toggleFullscreen: toggleFullscreen,
    showMessage: (text) => { document.getElementById('message').textContent = text; },
    onExit: (code) => {
        page.exitCode = code;
        keepSettings();
        if (!headless) {
            document.getElementById('message').textContent =
                'The game has ended. Reload the page to play again.';
            return;
        }
        const read = (path) => {
            try {
                return toBase64(FS.readFile(path));
            } catch (e) {
                return null;
            }
        };
        page.result = {code: code, tape: read('/out/run.tape'), screenshot: read('/out/last.png')};
    },
};
