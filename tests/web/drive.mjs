// Drives one program page in headless Chromium (Playwright against the system's chromium):
// serves the web build from 127.0.0.1, opens PROGRAM.html with the given address query, then
// runs the steps in order and prints one JSON line: the exit status, the page's log, the
// pictures shown, what the page told the visitor, and every console error and page error.
//
//   node drive.mjs WEBDIR PROGRAM QUERY OUTDIR STEP...
// Steps:  at:N          wait until the program is held after picture N (query pause=N), and save
//                       the canvas as OUTDIR/NNNNNN.png (a second run's as OUTDIR/rR-NNNNNN.png)
//         resume        let the held program go on
//         press:KEY     a key pressed and released (Playwright key names: Escape, ArrowUp, ...)
//         down:KEY / up:KEY
//         drag:DX:DY    drag the window frame's bottom-right corner by DX, DY pixels
//         click:X:Y     a mouse click at the page's point X, Y
//         clickon:SEL   a mouse click in the middle of the element SEL (a CSS selector)
//         blur / hide   the browser window loses the keyboard / the tab is hidden
//         exit          wait for the program to end
//         told          wait for the page's message to the visitor and keep its words (told)
//         again         press the page's "Run again"
//         layout        keep where the canvas lies and the window's size (layout)
//         shot:NAME     save a picture of the whole page as OUTDIR/NAME.png
//         seen:TEXT     wait until the page's text says TEXT
//         text          keep the page's text (told)
//         keys:C,...    keep the DIK names the page gives the KeyboardEvent codes C (keyNames)
// PROGRAM index opens the index page.
// The environment may set DEMO3D_WEB_VIEWPORT=WxH (1100x800 unless set), DEMO3D_WEB_MISSING (files
// the server answers with 404, comma-separated) and DEMO3D_WEB_LATE=FILE:MS (a file served late).
import {writeFile} from "node:fs/promises";
import path from "node:path";
import {serve, launchchromium} from "./pageserver.mjs";

const [webDir, program, query, outDir, ...steps] = process.argv.slice(2);
const [lateFile, lateMs] = (process.env.DEMO3D_WEB_LATE || ":0").split(":");
const server = await serve(webDir, {
    missing: new Set((process.env.DEMO3D_WEB_MISSING || "").split(",").filter(Boolean)),
    late: {file: lateFile, ms: Number(lateMs)},
});
const timeoutMs = Number(process.env.DEMO3D_WEB_TIMEOUT_MS || 60000);
const browser = await launchchromium(webDir, []);
let result = {};
let page = null;
const pageErrors = [], consoleErrors = [], told = [];
try {
    const [width, height] = (process.env.DEMO3D_WEB_VIEWPORT || "1100x800").split("x").map(Number);
    page = await browser.newPage({viewport: {width, height}});
    page.on("pageerror", e => pageErrors.push(String(e)));
    page.on("console", m => {
        if (m.type() === "error") consoleErrors.push(m.text());
        if (process.env.DEMO3D_WEB_CONSOLE) console.error(m.text());
    });
    const port = server.address().port;
    await page.goto(`http://127.0.0.1:${port}/${program}.html?${query}`);
    if (program !== "index") await page.focus("#screen");
    for (const step of steps) {
        const [verb, ...args] = step.split(":");
        if (verb === "at") {
            const n = Number(args[0]);
            await page.waitForFunction(n => demo3d.paused === n || demo3d.exitStatus !== null, n,
                                       {timeout: timeoutMs});
            const url = await page.evaluate(() => demo3d.canvas.toDataURL("image/png"));
            const run = await page.evaluate(() => demo3d.runs);
            const name = (run > 1 ? "r" + run + "-" : "") + String(n).padStart(6, "0") + ".png";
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
        } else if (verb === "click") {
            await page.mouse.click(Number(args[0]), Number(args[1]));
        } else if (verb === "clickon") {
            await page.click(args.join(":"));
        } else if (verb === "blur") {
            await page.evaluate(() => dispatchEvent(new FocusEvent("blur")));
        } else if (verb === "hide") {
            await page.evaluate(() => {
                Object.defineProperty(document, "hidden", {value: true, configurable: true});
                Object.defineProperty(document, "visibilityState", {value: "hidden",
                                                                    configurable: true});
                document.dispatchEvent(new Event("visibilitychange"));
            });
        } else if (verb === "told") {
            await page.waitForFunction(() => !document.getElementById("message").hidden &&
                                                  document.getElementById("ending").textContent,
                                       null, {timeout: timeoutMs});
            told.push(await page.evaluate(() => document.body.innerText));
        } else if (verb === "again") {
            await page.click("#again");
        } else if (verb === "layout") {
            result.layout = await page.evaluate(() => {
                const r = demo3d.canvas.getBoundingClientRect();
                return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                        width: innerWidth, height: innerHeight,
                        canvasWidth: demo3d.canvas.width, canvasHeight: demo3d.canvas.height,
                        captionWidth: document.getElementById("caption").offsetWidth,
                        frameWidth: demo3d.frame.offsetWidth};
            });
        } else if (verb === "seen") {
            await page.waitForFunction(text => document.body.innerText.includes(text),
                                       args.join(":"), {timeout: timeoutMs});
        } else if (verb === "text") {
            told.push(await page.evaluate(() => document.body.innerText));
        } else if (verb === "keys") {
            result.keyNames = await page.evaluate(codes => codes.map(c => demo3d.dikname(c)),
                                                  args[0].split(","));
        } else if (verb === "shot") {
            await page.screenshot({path: path.join(outDir, args[0] + ".png")});
        } else if (verb === "exit") {
            await page.waitForFunction(() => demo3d.exitStatus !== null, null, {timeout: timeoutMs});
        } else {
            throw new Error("unknown step " + step);
        }
    }
} catch (e) {
    result.failure = String(e);
} finally {
    if (page && program !== "index")
        Object.assign(result, await page.evaluate(() => ({
            exitStatus: demo3d.exitStatus, log: demo3d.log, pictures: demo3d.pictures,
            runs: demo3d.runs,
            paused: demo3d.paused})).catch(e => ({stateUnreadable: String(e)})));
    Object.assign(result, {pageErrors, consoleErrors, told});
    await browser.close();
    server.close();
}
console.log(JSON.stringify(result));
