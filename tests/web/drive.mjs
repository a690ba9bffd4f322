// Drives one program page in headless Chromium (Playwright against the system's chromium):
// serves the web build from 127.0.0.1, opens PROGRAM.html with the given address query, then
// runs the steps in order and prints one JSON line: the exit status, the page's log, the
// pictures shown.
//
//   node drive.mjs WEBDIR PROGRAM QUERY OUTDIR STEP...
// Steps:  at:N          wait until the program is held after picture N (query pause=N), and save
//                       the canvas as OUTDIR/NNNNNN.png
//         resume        let the held program go on
//         press:KEY     a key pressed and released (Playwright key names: Escape, ArrowUp, ...)
//         down:KEY / up:KEY
//         drag:DX:DY    drag the window frame's bottom-right corner by DX, DY pixels
//         exit          wait for the program to end
import {createServer} from "node:http";
import {readFile, writeFile} from "node:fs/promises";
import {execFileSync} from "node:child_process";
import path from "node:path";
import {createRequire} from "node:module";

const [webDir, program, query, outDir, ...steps] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(webDir), "npm", "package.json"));
const {chromium} = require("playwright-core");

const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
               ".css": "text/css", ".png": "image/png", ".data": "application/octet-stream"};
const server = createServer(async (request, response) => {
    const file = path.join(webDir, decodeURIComponent(new URL(request.url, "http://x").pathname));
    try {
        const body = await readFile(file);
        response.writeHead(200, {"Content-Type": types[path.extname(file)] || "text/plain"});
        response.end(body);
    } catch {
        response.writeHead(404);
        response.end();
    }
});
await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));

function findchromium() {
    if (process.env.DEMO3D_CHROMIUM) return process.env.DEMO3D_CHROMIUM;
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
        try {
            return execFileSync("sh", ["-c", "command -v " + name]).toString().trim();
        } catch {}
    }
    throw new Error("no chromium on PATH (or set DEMO3D_CHROMIUM)");
}

const timeoutMs = Number(process.env.DEMO3D_WEB_TIMEOUT_MS || 60000);
const browser = await chromium.launch({
    executablePath: findchromium(),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
});
let result = {};
let page = null;
const pageErrors = [];
try {
    page = await browser.newPage({viewport: {width: 1100, height: 800}});
    // The runtime ends a program by throwing ExitStatus out of its last callback.
    page.on("pageerror", e => { if (!/ExitStatus/.test(String(e))) pageErrors.push(String(e)); });
    page.on("console", m => { if (process.env.DEMO3D_WEB_CONSOLE) console.error(m.text()); });
    const port = server.address().port;
    await page.goto(`http://127.0.0.1:${port}/${program}.html?${query}`);
    await page.focus("#screen");
    for (const step of steps) {
        const [verb, ...args] = step.split(":");
        if (verb === "at") {
            const n = Number(args[0]);
            await page.waitForFunction(n => demo3d.paused === n || demo3d.exitStatus !== null, n,
                                       {timeout: timeoutMs});
            const url = await page.evaluate(() => demo3d.canvas.toDataURL("image/png"));
            const name = String(n).padStart(6, "0") + ".png";
            await writeFile(path.join(outDir, name), Buffer.from(url.split(",")[1], "base64"));
        } else if (verb === "resume") {
            await page.evaluate(() => demo3d.resume());
        } else if (verb === "press" || verb === "down" || verb === "up") {
            await page.keyboard[verb](args[0]);
        } else if (verb === "drag") {
            const box = await page.locator("#frame").boundingBox();
            const x = box.x + box.width - 3, y = box.y + box.height - 3;
            await page.mouse.move(x, y);
            await page.mouse.down();
            await page.mouse.move(x + Number(args[0]), y + Number(args[1]), {steps: 4});
            await page.mouse.up();
        } else if (verb === "exit") {
            await page.waitForFunction(() => demo3d.exitStatus !== null, null, {timeout: timeoutMs});
        } else {
            throw new Error("unknown step " + step);
        }
    }
} catch (e) {
    result.failure = String(e);
} finally {
    if (page)
        Object.assign(result, await page.evaluate(() => ({
            exitStatus: demo3d.exitStatus, log: demo3d.log, pictures: demo3d.pictures,
            paused: demo3d.paused})).catch(e => ({stateUnreadable: String(e)})));
    result.pageErrors = pageErrors;
    await browser.close();
    server.close();
}
console.log(JSON.stringify(result));
