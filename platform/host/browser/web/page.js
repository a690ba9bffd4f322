// The page side of the browser host: settings and script from the page's address, the canvas,
// the keyboard (DIK names, no tap lost between two frames), visibility, focus and resizes as the
// window's events, and the program's messages shown in the page.
// A program page sets demo3dProgram (its name) before loading this script. The page then loads
// the program's script and WebAssembly and the data files (data.data) itself, says in the page
// what could not be loaded, and starts the program once all three are in; "Run again" starts an
// ended program afresh from what is already loaded.
"use strict";

const eventKinds = {Resized: 1, Minimized: 2, Restored: 3, KeyDown: 4, KeyUp: 5,
                    FocusGained: 6, FocusLost: 7, Close: 8};

// KeyboardEvent.code to DIK names (the host's key names). The web build writes the entries in
// from the key table (keytable.def, by pagekeys.cmake).
const dikNames = {
    // @KEYTABLE@
};

function dikname(code) {
    return Object.hasOwn(dikNames, code) ? dikNames[code] : "";
}

const params = new URLSearchParams(location.search);
const byId = id => document.getElementById(id);

const demo3d = {
    canvas: byId("screen"),
    frame: byId("frame"),
    dikname,
    module: null,       // the running program's instance
    held: new Set(),    // DIK names down now
    events: [],
    pictures: 0,        // presented in this run
    pauseAt: new Set((params.get("pause") || "").split(",").filter(Boolean).map(Number)),
    paused: 0,          // the picture the program is held at (0 = running)
    resumeProgram: null,
    running: false,
    exitStatus: null,   // the last run's, null while one runs or before the first
    runs: 0,
    lostForeground: "", // how a full-screen run lost the foreground: "", "blur" or "hidden"
    log: [],
    clientWidth: 0, clientHeight: 0,
    fullscreen: false,
    bmp: null,

    queue(kind, extra) { this.events.push(Object.assign({kind: eventKinds[kind]}, extra)); },
    nextevent() { return this.events.shift(); },
    // A key pressed and let go between two keyboard reads is caught by the host from its KeyDown
    // event, as on Linux.
    heldkeys() { return [...this.held]; },

    createwindow(caption, width, height, resizable) {
        this.setcaption(caption);
        this.frame.classList.toggle("resizable", resizable);
        this.setclientsize(width, height);
    },
    setcaption(caption) { byId("caption").textContent = caption; },
    setclientsize(width, height) {
        this.clientWidth = width;
        this.clientHeight = height;
        if (this.fullscreen) return;
        this.canvas.width = Math.max(width, 1);
        this.canvas.height = Math.max(height, 1);
        this.frame.style.width = width + "px";
        this.frame.style.height = height + "px";
    },
    setfullscreen(on) {
        this.fullscreen = on;
        document.body.classList.toggle("fullscreen", on);
        this.frame.style.width = this.frame.style.height = "";
    },
    // The caption bar and the frame are the window: both shown or both gone.
    show(visible) { byId("window").hidden = !visible; },
    showcursor(visible) { this.canvas.style.cursor = visible ? "" : "none"; },

    // rgba is a view of the program's memory; the canvas takes it as it is, without a copy.
    draw(rgba, width, height) {
        if (this.canvas.width !== width || this.canvas.height !== height) {
            if (this.fullscreen || width > this.canvas.width || height > this.canvas.height) {
                this.canvas.width = width;
                this.canvas.height = height;
            }
        }
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
        this.canvas.getContext("2d").putImageData(new ImageData(pixels, width, height), 0, 0);
    },
    // After a present (or on an idle message run): holds the program where the page asked
    // (pause=N), then waits for the browser's next frame.
    async waitframe(presented) {
        if (presented) {
            this.pictures++;
            if (this.pauseAt.has(this.pictures)) {
                this.paused = this.pictures;
                await new Promise(resolve => { this.resumeProgram = resolve; });
                this.paused = 0;
            }
        }
        await new Promise(resolve => requestAnimationFrame(() => resolve()));
    },
    resume() {
        const go = this.resumeProgram;
        this.resumeProgram = null;
        if (go) go();
    },

    async decodebmp(bytes, tableOffset, tableEntries, entryBytes) {
        this.bmp = {reason: ""};
        try {
            const table = [];
            let file = bytes;
            if (tableEntries > 0) {
                file = bytes.slice();
                for (let i = 0; i < tableEntries; i++) {
                    const at = tableOffset + i * entryBytes;
                    if (at + 2 >= bytes.length) break;
                    table.push(bytes[at + 2] << 16 | bytes[at + 1] << 8 | bytes[at]);
                    file[at] = file[at + 1] = file[at + 2] = i;
                }
            }
            const bitmap = await createImageBitmap(new Blob([file], {type: "image/bmp"}),
                {colorSpaceConversion: "none", premultiplyAlpha: "none"});
            const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
            const context = canvas.getContext("2d");
            context.drawImage(bitmap, 0, 0);
            const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
            this.bmp = {width: bitmap.width, height: bitmap.height, rgba: pixels,
                        table: Uint32Array.from(table)};
            return 1;
        } catch (e) {
            this.bmp = {reason: "cannot be decoded (" + e + ")"};
            return 0;
        }
    },
    async writepng(path, rgba, width, height) {
        try {
            const canvas = new OffscreenCanvas(width, height);
            canvas.getContext("2d").putImageData(
                new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
            const blob = await canvas.convertToBlob({type: "image/png"});
            this.module.FS.writeFile(path, new Uint8Array(await blob.arrayBuffer()));
            return "";
        } catch (e) {
            return "cannot be written: " + e;
        }
    },

    report(line) {
        this.log.push(line);
        const log = byId("log");
        log.textContent += line + "\n";
        log.hidden = false;
    },
    // The host writes a message box's text as a line of the program's output first; the page
    // shows it once, in the box.
    messagebox(caption, text) {
        const log = byId("log");
        const line = demo3dProgram + ": " + text + "\n";
        if (log.textContent.endsWith(line)) {
            log.textContent = log.textContent.slice(0, -line.length);
            log.hidden = log.textContent === "";
        }
        byId("said").textContent = caption + ": " + text;
        byId("said").hidden = false;
        byId("message").hidden = false;
    },
    // What the visitor reads when the page or the program stops; again offers "Run again".
    tell(words, again) {
        byId("ending").textContent = words;
        byId("again").hidden = !again;
        byId("message").hidden = false;
    },
};

addEventListener("keydown", e => {
    const name = dikname(e.code);
    if (!name) return;
    e.preventDefault(); // arrows and space would scroll the page
    if (e.repeat) {
        demo3d.queue("KeyDown", {key: name, repeat: true});
        return;
    }
    demo3d.held.add(name);
    demo3d.queue("KeyDown", {key: name});
});
addEventListener("keyup", e => {
    const name = dikname(e.code);
    if (!name) return;
    e.preventDefault();
    demo3d.held.delete(name);
    demo3d.queue("KeyUp", {key: name});
});
// The page gets no key-up for keys let go while it is in the background.
function releaseall() {
    for (const name of demo3d.held) demo3d.queue("KeyUp", {key: name});
    demo3d.held.clear();
}
// The browser window losing the keyboard (another window or the address bar chosen) or the tab
// hidden takes the foreground from the program; a click inside the page does neither.
function noteforeground(how) {
    if (demo3d.running && demo3d.fullscreen && !demo3d.lostForeground) demo3d.lostForeground = how;
}
addEventListener("blur", () => {
    noteforeground("blur");
    releaseall();
    demo3d.queue("FocusLost");
});
addEventListener("focus", () => demo3d.queue("FocusGained"));
document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
        noteforeground("hidden");
        releaseall();
    }
    demo3d.queue(document.hidden ? "Minimized" : "Restored",
                 {width: demo3d.clientWidth, height: demo3d.clientHeight});
});
// A windowed program's frame can be resized by its corner, like a window.
new ResizeObserver(() => {
    if (demo3d.fullscreen || !demo3d.frame.classList.contains("resizable")) return;
    const width = demo3d.frame.clientWidth, height = demo3d.frame.clientHeight;
    if (width === demo3d.clientWidth && height === demo3d.clientHeight) return;
    demo3d.clientWidth = width;
    demo3d.clientHeight = height;
    demo3d.canvas.width = Math.max(width, 1);
    demo3d.canvas.height = Math.max(height, 1);
    demo3d.queue("Resized", {width, height});
}).observe(demo3d.frame);
byId("fullscreen").addEventListener("click", () => {
    demo3d.frame.requestFullscreen().catch(e => demo3d.report("full screen refused: " + e));
});
// The runtime ends a program by throwing its exit status out of the program's last callback;
// that is the normal end, not an error of the page.
function isexitstatus(thrown) { return thrown instanceof Object && thrown.name === "ExitStatus"; }
addEventListener("unhandledrejection", e => { if (isexitstatus(e.reason)) e.preventDefault(); });
addEventListener("error", e => { if (isexitstatus(e.error)) e.preventDefault(); });

// Why a run ended, in words a visitor understands.
function endingwords(status) {
    const name = demo3dProgram;
    if (status === 0) return name + " has ended.";
    if (demo3d.lostForeground)
        return name + " has stopped because the page " +
               (demo3d.lostForeground === "hidden" ? "was hidden (another tab was chosen)"
                                                   : "lost the keyboard to another window") +
               ". A full-screen program stops when it is no longer in front, as its message says.";
    return name + " has stopped with an error (status " + status + ").";
}

function ended(status, words) {
    if (!demo3d.running) return;
    demo3d.running = false;
    demo3d.exitStatus = status;
    byId("status").textContent = status === 0 ? "ended" : "stopped";
    demo3d.show(false);
    document.body.classList.remove("fullscreen");
    demo3d.tell(words || endingwords(status), true);
}

// What the page has loaded for its program: the script's factory, the WebAssembly, the data files.
const loaded = {wasm: null, files: []};

// Writes the data files, the replace= substitutes, the script and the settings into a new run.
function preparerun(module) {
    demo3d.module = module;
    for (const file of loaded.files) module.FS.writeFile("/" + file.name, file.bytes);
    for (const [name, other] of replacements())
        module.FS.writeFile("/" + name, loaded.files.find(f => f.name === other).bytes);
    for (const [name, value] of params)
        if (name.startsWith("DEMO3D_")) module.ENV[name] = value;
    module.ENV.DEMO3D_THREADS = "1"; // the page has no threads
    if (params.has("script")) {
        module.FS.writeFile("/script.txt", params.get("script"));
        module.ENV.DEMO3D_SCRIPT = "/script.txt";
    }
}

function run() {
    Object.assign(demo3d, {events: [], pictures: 0, paused: 0, resumeProgram: null, running: true,
                           exitStatus: null, lostForeground: "", fullscreen: false});
    demo3d.held.clear();
    demo3d.runs++;
    for (const id of ["message", "said", "log", "again"]) byId(id).hidden = true;
    byId("log").textContent = byId("ending").textContent = "";
    byId("status").textContent = "running";
    document.body.classList.remove("fullscreen");
    demo3d.canvas.focus();
    createProgram({
        canvas: demo3d.canvas,
        wasmBinary: loaded.wasm,
        print: line => { console.log(line); demo3d.report(line); },
        printErr: line => { console.warn(line); demo3d.report(line); },
        preRun: [preparerun],
        onExit: status => ended(status),
        onAbort: what => ended(-1, demo3dProgram + " stopped unexpectedly: " + what),
    }).catch(() => {}); // an abort is told by onAbort
}
byId("again").addEventListener("click", run);

// replace=NAME:OTHER: the packed file OTHER is read under the name NAME. Throws what is wrong.
function replacements() {
    return params.getAll("replace").map(pair => {
        const [name, other, ...rest] = pair.split(":");
        if (!name || !other || rest.length)
            throw new Error("the address's replace=" + pair + " is not NAME:OTHER");
        if (!loaded.files.some(f => f.name === other))
            throw new Error("the address's replace=" + pair + " names " + other +
                            ", which is not among the data files");
        return [name, other];
    });
}

// A file of the page's folder, whole; a file that takes long is said to be on its way.
async function fetchbytes(name, what) {
    const slow = setTimeout(() => {
        byId("status").textContent = "waiting for " + name + " (" + what + ")";
    }, 1000);
    try {
        let response;
        try {
            response = await fetch(name);
        } catch (e) {
            throw new Error(name + " (" + what + ") could not be loaded: " + e.message);
        }
        if (!response.ok)
            throw new Error(name + " (" + what + ") could not be loaded: " + response.status +
                            " " + response.statusText);
        return new Uint8Array(await response.arrayBuffer());
    } finally {
        clearTimeout(slow);
    }
}

function loadscript(name) {
    return new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = name;
        script.onload = () => typeof createProgram === "function"
            ? resolve() : reject(new Error(name + " is not a program's script"));
        script.onerror = () => reject(new Error(name + " (the program) could not be loaded"));
        document.body.appendChild(script);
    });
}

// data.data: one line of JSON naming the files and their places after it, then the files.
function unpack(bytes) {
    const end = bytes.indexOf(10);
    let files;
    try {
        files = JSON.parse(new TextDecoder().decode(bytes.subarray(0, end))).files;
    } catch (e) {
        throw new Error("data.data is not a package of data files");
    }
    const body = bytes.subarray(end + 1);
    if (end < 0 || !Array.isArray(files) || files.some(f => f.start + f.size > body.length))
        throw new Error("data.data is cut short or not a package of data files");
    return files.map(f => ({name: f.name, bytes: body.subarray(f.start, f.start + f.size)}));
}

async function load() {
    byId("status").textContent = "loading";
    try {
        const [, wasm, data] = await Promise.all([
            loadscript(demo3dProgram + ".js"),
            fetchbytes(demo3dProgram + ".wasm", "the program"),
            fetchbytes("data.data", "the pictures and meshes"),
        ]);
        if (!WebAssembly.validate(wasm))
            throw new Error(demo3dProgram + ".wasm is damaged: it is not WebAssembly");
        loaded.wasm = wasm;
        loaded.files = unpack(data);
        replacements();
    } catch (e) {
        byId("status").textContent = "could not start";
        demo3d.tell("The page cannot start " + demo3dProgram + ": " + e.message + ".", false);
        return;
    }
    run();
}

window.demo3d = demo3d;
load();
