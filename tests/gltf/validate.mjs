// Runs the Khronos glTF validator on .glb files and prints one JSON line per file: the counts of
// errors, warnings and infos, the errors' codes and messages, and the resources the file
// references that are not beside it. Those (textures of real files, which do not travel with
// them) are reported as missing and not counted as errors of the file; a resource that is there
// is read and checked.
//
//   node validate.mjs NPMDIR FILE.glb...     exit status 1 when any file has an error
import {readFile, access} from "node:fs/promises";
import path from "node:path";
import {createRequire} from "node:module";

const [npmDir, ...files] = process.argv.slice(2);
const require = createRequire(path.join(path.resolve(npmDir), "package.json"));
const validator = require("gltf-validator");

const beside = (file, uri) => path.join(path.dirname(file), decodeURIComponent(uri));
const exists = p => access(p).then(() => true, () => false);

// The JSON chunk of a .glb (it follows the 12-byte header and the chunk's length and type).
function glbjson(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    try {
        const length = view.getUint32(12, true);
        return JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + length)));
    } catch {
        return {};
    }
}

let failed = false;
for (const file of files) {
    const bytes = new Uint8Array(await readFile(file));
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,
        externalResourceFunction: uri => readFile(beside(file, uri)).then(b => new Uint8Array(b)),
    });
    const images = glbjson(bytes).images || [];
    const missing = [];
    const errors = [];
    for (const m of report.issues.messages.filter(m => m.severity === 0)) {
        const image = /^\/images\/(\d+)\/uri$/.exec(m.pointer || "");
        const uri = image && images[Number(image[1])]?.uri;
        if (m.code === "IO_ERROR" && uri && !(await exists(beside(file, uri))))
            missing.push(uri);
        else
            errors.push(`${m.code} ${m.pointer || ""}: ${m.message}`);
    }
    failed = failed || errors.length > 0;
    console.log(JSON.stringify({
        file, errors: errors.length, warnings: report.issues.numWarnings,
        infos: report.issues.numInfos, errorMessages: errors.slice(0, 10), missing,
        warningCodes: [...new Set(report.issues.messages.filter(m => m.severity === 1)
                                      .map(m => m.code))],
    }));
}
process.exit(failed ? 1 : 0);
