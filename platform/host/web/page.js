// The page side of the browser host: settings and script from the page's address, the canvas,
// the keyboard (DIK names, no tap lost between two frames), visibility, focus and resizes as the
// window's events, and the program's messages shown in the page.
// A program page sets demo3dProgram (its name) and demo3dFullscreen before loading this script,
// then data.js (the data files) and the program's own script.
"use strict";

const eventKinds = {Resized: 1, Minimized: 2, Restored: 3, KeyDown: 4, KeyUp: 5,
                    FocusGained: 6, FocusLost: 7, Close: 8};

// KeyboardEvent.code to DIK names (the Linux host's key names).
const namedCodes = {
    Escape: "ESCAPE", Minus: "MINUS", Equal: "EQUALS", Backspace: "BACK", Tab: "TAB",
    BracketLeft: "LBRACKET", BracketRight: "RBRACKET", Enter: "RETURN", ControlLeft: "LCONTROL",
    Semicolon: "SEMICOLON", Quote: "APOSTROPHE", Backquote: "GRAVE", ShiftLeft: "LSHIFT",
    Backslash: "BACKSLASH", Comma: "COMMA", Period: "PERIOD", Slash: "SLASH",
    ShiftRight: "RSHIFT", NumpadMultiply: "MULTIPLY", AltLeft: "LMENU", Space: "SPACE",
    CapsLock: "CAPITAL", NumLock: "NUMLOCK", ScrollLock: "SCROLL", NumpadSubtract: "SUBTRACT",
    NumpadAdd: "ADD", NumpadDecimal: "DECIMAL", NumpadEnter: "NUMPADENTER",
    ControlRight: "RCONTROL", NumpadDivide: "DIVIDE", PrintScreen: "SYSRQ", AltRight: "RMENU",
    Pause: "PAUSE", Home: "HOME", ArrowUp: "UP", PageUp: "PRIOR", ArrowLeft: "LEFT",
    ArrowRight: "RIGHT", End: "END", ArrowDown: "DOWN", PageDown: "NEXT", Insert: "INSERT",
    Delete: "DELETE", MetaLeft: "LWIN", MetaRight: "RWIN", ContextMenu: "APPS",
};

function dikname(code) {
    let m;
    if ((m = /^Key([A-Z])$/.exec(code))) return m[1];
    if ((m = /^Digit([0-9])$/.exec(code))) return m[1];
    if ((m = /^Numpad([0-9])$/.exec(code))) return "NUMPAD" + m[1];
    if ((m = /^F([0-9]+)$/.exec(code))) return "F" + m[1];
    return namedCodes[code] || "";
}

const params = new URLSearchParams(location.search);

const demo3d = {
    canvas: document.getElementById("screen"),
    frame: document.getElementById("frame"),
    held: new Set(),    // DIK names down now
    events: [],
    pictures: 0,
    pauseAt: new Set((params.get("pause") || "").split(",").filter(Boolean).map(Number)),
    paused: 0,          // the picture the program is held at (0 = running)
    resumeProgram: null,
    exitStatus: null,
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
    setcaption(caption) {
        document.getElementById("caption").textContent = caption;
    },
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
    show(visible) { this.frame.hidden = !visible; },
    showcursor(visible) { this.canvas.style.cursor = visible ? "" : "none"; },

    draw(rgba, width, height) {
        if (this.canvas.width !== width || this.canvas.height !== height) {
            if (this.fullscreen || width > this.canvas.width || height > this.canvas.height) {
                this.canvas.width = width;
                this.canvas.height = height;
            }
        }
        const context = this.canvas.getContext("2d");
        context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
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
            Module.FS.writeFile(path, new Uint8Array(await blob.arrayBuffer()));
            return "";
        } catch (e) {
            return "cannot be written: " + e;
        }
    },

    report(line) {
        this.log.push(line);
        const log = document.getElementById("log");
        log.textContent += line + "\n";
        log.hidden = false;
    },
    messagebox(caption, text) {
        const box = document.getElementById("message");
        box.textContent = caption + ": " + text;
        box.hidden = false;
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
addEventListener("blur", () => { releaseall(); demo3d.queue("FocusLost"); });
addEventListener("focus", () => demo3d.queue("FocusGained"));
document.addEventListener("visibilitychange", () => {
    if (document.hidden) releaseall();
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
document.getElementById("fullscreen").addEventListener("click", () => {
    demo3d.frame.requestFullscreen().catch(e => demo3d.report("full screen refused: " + e));
});

// The settings of the Linux host come from the address: ?DEMO3D_CLOCK=step:40&script=...
var Module = {
    canvas: demo3d.canvas,
    print: line => { console.log(line); demo3d.report(line); },
    printErr: line => { console.error(line); demo3d.report(line); },
    preRun: [() => {
        for (const [name, value] of params)
            if (name.startsWith("DEMO3D_")) Module.ENV[name] = value;
        Module.ENV.DEMO3D_THREADS = "1"; // the page has no threads
        // replace=NAME:OTHER: the packed file OTHER is read under the name NAME.
        for (const pair of params.getAll("replace")) {
            const [name, other] = pair.split(":");
            Module.FS.writeFile("/" + name, Module.FS.readFile("/" + other));
        }
        if (params.has("script")) {
            Module.FS.writeFile("/script.txt", params.get("script"));
            Module.ENV.DEMO3D_SCRIPT = "/script.txt";
        }
    }],
    onExit: status => {
        demo3d.exitStatus = status;
        document.getElementById("status").textContent = demo3dProgram + " ended (status " +
            status + ")";
    },
    onAbort: what => {
        demo3d.exitStatus = -1;
        demo3d.report(demo3dProgram + ": stopped: " + what);
    },
};
window.demo3d = demo3d;
