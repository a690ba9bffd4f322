// What the browser tests and the page benchmark share: the web build served from 127.0.0.1 on a
// free port, and the system's Chromium driven through the web build's playwright-core.
import {createServer} from "node:http";
import {readFile} from "node:fs/promises";
import {execFileSync} from "node:child_process";
import path from "node:path";
import {createRequire} from "node:module";

const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".css": "text/css", ".png": "image/png", ".data": "application/octet-stream"};

// Serves webDir; the files of missing are answered with 404, late = {file, ms} is served ms late.
export async function serve(webDir, {missing = new Set(), late = {file: "", ms: 0}} = {}) {
    const server = createServer(async (request, response) => {
        const name = decodeURIComponent(new URL(request.url, "http://x").pathname).slice(1);
        if (name === late.file) await new Promise(resolve => setTimeout(resolve, late.ms));
        try {
            if (missing.has(name)) throw new Error("left out");
            const body = await readFile(path.join(webDir, name));
            response.writeHead(200, {"Content-Type": types[path.extname(name)] || "text/plain"});
            response.end(body);
        } catch {
            response.writeHead(404);
            response.end();
        }
    });
    await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
    return server;
}

// Chromium launched headless with args besides the usual quiet ones.
export async function launchchromium(webDir, args) {
    const require = createRequire(path.join(path.resolve(webDir), "npm", "package.json"));
    const {chromium} = require("playwright-core");
    return chromium.launch({
        executablePath: findchromium(),
        args: ["--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               ...args],
    });
}

// The system's Chromium: DEMO3D_CHROMIUM, else the first of the usual names on PATH.
export function findchromium() {
    if (process.env.DEMO3D_CHROMIUM) return process.env.DEMO3D_CHROMIUM;
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
        try {
            return execFileSync("sh", ["-c", "command -v " + name]).toString().trim();
        } catch {}
    }
    throw new Error("no chromium on PATH (or set DEMO3D_CHROMIUM)");
}
