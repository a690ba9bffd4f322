// The page's time a picture beside the native one-thread run, interleaved in one run: each round
// runs the program natively (headless, DEMO3D_THREADS=1; with the best SIMD build the CPU runs and
// with SSE2, the width the page's WebAssembly SIMD has) and then in its page in headless Chromium
// with the frame rate uncapped (--disable-frame-rate-limit), both with DEMO3D_FPS=1, and keeps
// their rate lines (the first second of each run left out). The page's fixed cost a picture is
// split by timing the page's two calls around each present:
//   present   the canvas drawing the picture (putImageData)
//   wait      from the program's wait for the browser's frame to the frame: Asyncify's unwinding
//             and the animation-frame round trip
//   program   from the frame back to the next present: Asyncify's rewinding, the program's
//             picture and the host's conversion to the canvas's bytes
//
//   [DEMO3D_PAGE_PROFILE=1] node bench/page_bench.mjs BUILD WEBDIR [SECONDS [ROUNDS [PROGRAM...]]]
// BUILD is the native build (BUILD/bin/PROGRAM), WEBDIR the web build (scripts/web.sh).
import {spawn} from "node:child_process";
import path from "node:path";
import {serve, launchchromium} from "../tests/web/pageserver.mjs";

const [build, webDir, secondsArg, roundsArg, ...named] = process.argv.slice(2);
if (!build || !webDir) {
    console.error("usage: node page_bench.mjs BUILD WEBDIR [SECONDS [ROUNDS [PROGRAM...]]]");
    process.exit(2);
}
const seconds = Number(secondsArg || 4), rounds = Number(roundsArg || 5);
const programs = named.length ? named : ["tigerroom", "cubewalk"];
const server = await serve(webDir);

// "NAME: 250.1 frames/s, 4.00 ms a frame" lines: the milliseconds, the first one left out.
function frametimes(lines) {
    return lines.map(l => /([0-9.]+) ms a frame/.exec(l)).filter(Boolean).map(m => Number(m[1]))
        .slice(1);
}
const median = v => {
    const s = [...v].sort((a, b) => a - b);
    return s.length ? (s[(s.length - 1) >> 1] + s[s.length >> 1]) / 2 : NaN;
};

// simd: "" for the best build the CPU runs, "sse2" for the one the page's build is made from.
function runnative(program, simd) {
    return new Promise(resolve => {
        const settings = {DEMO3D_HEADLESS: "1", DEMO3D_THREADS: "1", DEMO3D_FPS: "1"};
        if (simd) settings.DEMO3D_SIMD = simd;
        const child = spawn(path.join(build, "bin", program), [], {
            env: {...process.env, ...settings},
            stdio: ["ignore", "ignore", "pipe"],
        });
        let errors = "";
        child.stderr.on("data", d => { errors += d; });
        setTimeout(() => child.kill("SIGTERM"), seconds * 1000);
        child.on("close", () => resolve(frametimes(errors.split("\n"))));
    });
}

const browser = await launchchromium(webDir, ["--disable-frame-rate-limit", "--disable-gpu-vsync"]);

async function runpage(program) {
    const page = await browser.newPage({viewport: {width: 1100, height: 800}});
    const port = server.address().port;
    await page.goto(`http://127.0.0.1:${port}/${program}.html?DEMO3D_FPS=1`);
    await page.waitForFunction(() => demo3d.pictures > 0, null, {timeout: 30000});
    await page.evaluate(() => {
        const p = window.demo3dProfile = {present: 0, wait: 0, program: 0, pictures: 0, back: 0};
        const draw = demo3d.draw.bind(demo3d), waitframe = demo3d.waitframe.bind(demo3d);
        demo3d.draw = (rgba, width, height) => {
            const t = performance.now();
            if (p.back) p.program += t - p.back;
            draw(rgba, width, height);
            p.present += performance.now() - t;
        };
        demo3d.waitframe = async presented => {
            const t = performance.now();
            await waitframe(presented);
            p.back = performance.now();
            if (presented) {
                p.wait += p.back - t;
                p.pictures++;
            }
        };
    });
    await page.waitForTimeout(seconds * 1000);
    const [log, profile] = await page.evaluate(() => [demo3d.log, window.demo3dProfile]);
    await page.close();
    const per = k => profile[k] / Math.max(profile.pictures, 1);
    return {times: frametimes(log), present: per("present"), wait: per("wait"),
            program: per("program")};
}

// With DEMO3D_PAGE_PROFILE=1: the page's main thread sampled for a few seconds, each function's
// own time a picture, the most first. "(program)" is the browser's own work (its frame: style,
// paint, the canvas's hand-over to the compositor). WebAssembly functions have their names when
// the build keeps them (link with --profiling-funcs), else wasm-function[N].
async function profilepage(program) {
    const page = await browser.newPage({viewport: {width: 1100, height: 800}});
    await page.goto(`http://127.0.0.1:${server.address().port}/${program}.html`);
    await page.waitForFunction(() => demo3d.pictures > 30, null, {timeout: 30000});
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", {interval: 100});
    const first = await page.evaluate(() => demo3d.pictures);
    await cdp.send("Profiler.start");
    await page.waitForTimeout(seconds * 1000);
    const {profile} = await cdp.send("Profiler.stop");
    const pictures = await page.evaluate(first => demo3d.pictures - first, first);
    await page.close();
    const ms = profile.timeDeltas.reduce((a, b) => a + b, 0) / 1000;
    const hits = profile.nodes.reduce((a, n) => a + n.hitCount, 0);
    const own = new Map();
    for (const node of profile.nodes) {
        const name = node.callFrame.functionName || "(anonymous)";
        own.set(name, (own.get(name) || 0) + node.hitCount);
    }
    console.log(`  profile: ${pictures} pictures, ${fixed(ms / pictures)} ms each; own time:`);
    for (const [name, n] of [...own].sort((a, b) => b[1] - a[1]).slice(0, 16))
        console.log(`    ${fixed(n / hits * ms / pictures)} ms  ${name.slice(0, 100)}`);
}

const fixed = n => n.toFixed(2);
for (const program of programs) {
    const native = [], sse2 = [], paged = [], present = [], wait = [], work = [];
    for (let round = 0; round < rounds; round++) {
        native.push(...await runnative(program, ""));
        sse2.push(...await runnative(program, "sse2"));
        const p = await runpage(program);
        paged.push(...p.times);
        present.push(p.present);
        wait.push(p.wait);
        work.push(p.program);
    }
    const n = median(native), w = median(paged);
    console.log(`${program}: page ${fixed(w)} ms a picture, native one thread ${fixed(n)} ms, ` +
                `${fixed(w / n)}x (medians of ${paged.length} and ${native.length} seconds)`);
    console.log(`  native one thread with SSE2 (the page's SIMD width) ${fixed(median(sse2))} ms: ` +
                `page ${fixed(w / median(sse2))}x`);
    console.log(`  page a picture: present ${fixed(median(present))} ms, wait for the frame ` +
                `${fixed(median(wait))} ms, program ${fixed(median(work))} ms`);
    if (process.env.DEMO3D_PAGE_PROFILE === "1") await profilepage(program);
}
await browser.close();
server.close();
