// Loads a .glb with three.js's GLTFLoader in headless Chromium (Playwright against the system's
// chromium, software WebGL) and saves one picture of it as PNG: every surface drawn plain white
// on black, so that the picture is the model's silhouette.
//
//   node render.mjs NPMDIR FILE.glb OUT.png WIDTH HEIGHT TURN
// The camera is the one tigerview sets up, in glTF's mirrored space: 3 in front of the origin on
// +z looking along -z, 60 degrees of vertical field of view, near plane 1. TURN (radians) turns
// the model about y as tigerview's world matrix does: that turn takes +x towards +z, away from
// tigerview's eye; mirrored, towards -z, away from this eye, which is three.js's positive turn.
import {createServer} from "node:http";
import {readFile, writeFile} from "node:fs/promises";
import path from "node:path";
import {createRequire} from "node:module";
import {findchromium} from "../web/pageserver.mjs";

const [npmDir, glbFile, outFile, width, height, turn] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(npmDir), "package.json"));
const {chromium} = require("playwright-core");
const threeDir = path.join(path.resolve(npmDir), "node_modules", "three");

const page = `<!doctype html><html><body style="margin:0;background:#000">
<script type="importmap">{"imports": {"three": "/three/build/three.module.js",
                                      "three/addons/": "/three/examples/jsm/"}}</script>
<script type="module">
import * as THREE from "three";
import {GLTFLoader} from "three/addons/loaders/GLTFLoader.js";
const width = ${Number(width)}, height = ${Number(height)};
try {
    const renderer = new THREE.WebGLRenderer({antialias: false, preserveDrawingBuffer: true});
    renderer.setPixelRatio(1);
    renderer.setSize(width, height);
    renderer.setClearColor(0x000000, 1);
    document.body.appendChild(renderer.domElement);
    const gltf = await new GLTFLoader().loadAsync("/model.glb");
    const scene = new THREE.Scene();
    const turned = new THREE.Group();
    turned.rotation.y = ${Number(turn)};
    turned.add(gltf.scene);
    scene.add(turned);
    scene.overrideMaterial = new THREE.MeshBasicMaterial({color: 0xffffff});
    const camera = new THREE.PerspectiveCamera(60, width / height, 1, 100000);
    camera.position.set(0, 0, 3);
    camera.lookAt(0, 0, 0);
    renderer.render(scene, camera);
    window.picture = renderer.domElement.toDataURL("image/png");
} catch (e) {
    window.failure = String(e && e.stack || e);
}
</script></body></html>`;

const server = createServer(async (request, response) => {
    const url = decodeURIComponent(new URL(request.url, "http://x").pathname);
    try {
        if (url === "/" || url === "/page.html") {
            response.writeHead(200, {"Content-Type": "text/html"});
            response.end(page);
        } else if (url === "/model.glb") {
            response.writeHead(200, {"Content-Type": "model/gltf-binary"});
            response.end(await readFile(glbFile));
        } else if (url.startsWith("/three/") && !url.includes("..")) {
            response.writeHead(200, {"Content-Type": "text/javascript"});
            response.end(await readFile(path.join(threeDir, url.slice("/three/".length))));
        } else {
            response.writeHead(404);
            response.end();
        }
    } catch {
        response.writeHead(404);
        response.end();
    }
});
await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));


const browser = await chromium.launch({
    executablePath: findchromium(),
    args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
let status = 0;
try {
    const tab = await browser.newPage({viewport: {width: Number(width), height: Number(height)}});
    const errors = [];
    tab.on("pageerror", e => errors.push(String(e)));
    await tab.goto(`http://127.0.0.1:${server.address().port}/page.html`);
    await tab.waitForFunction(() => window.picture || window.failure, null, {timeout: 60000});
    const {picture, failure} = await tab.evaluate(() => ({picture: window.picture,
                                                          failure: window.failure}));
    if (failure || !picture) throw new Error(failure || "no picture; " + errors.join("; "));
    await writeFile(outFile, Buffer.from(picture.split(",")[1], "base64"));
} catch (e) {
    console.error("render.mjs: " + String(e));
    status = 1;
} finally {
    await browser.close();
    server.close();
}
process.exit(status);
