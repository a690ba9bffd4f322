// xmesh: the mesh library's reader on the command line.
//   xmesh info FILE...   per file: format, counts, bounding box and the time the read took
//   xmesh obj FILE       the triangle list as Wavefront OBJ on standard output
//   xmesh gltf FILE [-o OUT.glb] [--embed]   the scene as binary glTF
#include "meshlib/filebytes.h"
#include "meshlib/gltf/glbwriter.h"
#include "meshlib/xfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char* const usage =
    "usage: xmesh info FILE...   format, vertices, triangles, frames, meshes, bounding box and\n"
    "                            read time of each X file (refusals on standard error)\n"
    "       xmesh obj FILE       the file's triangle list as Wavefront OBJ on standard output\n"
    "       xmesh gltf FILE [-o OUT.glb] [--embed]\n"
    "                            the file's frames, meshes, materials, skins and animation\n"
    "                            sets as one binary glTF 2.0 file (default: FILE with .glb);\n"
    "                            textures are referenced by name, or put inside with --embed\n"
    "                            when found beside FILE. What glTF cannot hold is named on\n"
    "                            standard error, one line each, and the rest is written.\n"
    "       xmesh --help\n"
    "       xmesh --version\n"
    "The OBJ is right-handed with counter-clockwise front faces, as viewers expect: z and the\n"
    "normals' z are negated, each triangle's last two corners swap places (the mirror alone\n"
    "would leave the X file's clockwise front faces clockwise as seen from the front), and\n"
    "v = 1 - tv, since OBJ counts texture rows from the bottom. Exit status 0 when every file\n"
    "was read, 1 otherwise.\n";

// Outlives the FileBytes it was read from, which readtimed destroys on return, so nothing in it
// may point into the file's bytes.
struct ReadFile {
    XHeader header;
    MeshBlocks mesh;
    double milliseconds = 0;
};

// Reads path whole, timing the read (file, header, inflate, tokens, objects, triangle list).
ReadFile readtimed(const char* path) {
    auto start = std::chrono::steady_clock::now();
    FileBytes file(path);
    ReadFile read;
    // Both readers start from the same whole bytes; the header is kept only so that printinfo can
    // name the format.
    read.header = readxheader(file.bytes());
    read.mesh = readxfile(file.bytes());
    read.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return read;
}

// Compressed text with floatBits 32 gives "compressed text, 32-bit floats"; an encoding other than
// Text is called binary.
std::string formatname(const XHeader& header) {
    std::string name = header.compressed ? "compressed " : "";
    name += header.encoding == XEncoding::Text ? "text" : "binary";
    return name + ", " + std::to_string(header.floatBits) + "-bit floats";
}

struct Box {
    float low[3], high[3];
};

// Takes each axis on its own, so a corner of the box need not be a vertex: (1, 5, 0) and (3, 2, 0)
// give low (1, 2, 0) and high (3, 5, 0). The mesh must have at least one vertex, since the
// iterators found are dereferenced.
Box boundingbox(const MeshBlocks& mesh) {
    Box box{};
    for (int axis = 0; axis < 3; ++axis) {
        auto coordinate = [axis](const D3DVERTEX& v) {
            return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        };
        auto [low, high] = std::minmax_element(
            mesh.vertices.begin(), mesh.vertices.end(),
            [&](const D3DVERTEX& a, const D3DVERTEX& b) { return coordinate(a) < coordinate(b); });
        box.low[axis] = coordinate(*low);
        box.high[axis] = coordinate(*high);
    }
    return box;
}

// Also carries the notes of gltf, which do not stop the conversion; the caller alone decides the
// exit status. Going to standard error keeps these lines out of an OBJ sent to standard output.
void refuse(const char* path, const char* fault) {
    std::fprintf(stderr, "xmesh: %s: %s\n", path, fault);
}

// One line per file; false when the file was refused.
bool printinfo(const char* path) {
    // Caught here, file by file, so that a refused file does not keep info from reading the ones
    // after it.
    try {
        ReadFile read = readtimed(path);
        Box box = boundingbox(read.mesh);
        std::printf("%s: %s, vertices %zu, triangles %zu, frames %u, meshes %u, box (%g, %g, %g) "
                    "to (%g, %g, %g), %.3f ms\n",
                    path, formatname(read.header).c_str(), read.mesh.vertices.size(),
                    read.mesh.indices.size() / 3, read.mesh.frames, read.mesh.meshes,
                    double(box.low[0]), double(box.low[1]), double(box.low[2]), double(box.high[0]),
                    double(box.high[1]), double(box.high[2]), read.milliseconds);
        return true;
    } catch (const std::exception& error) {
        refuse(path, error.what());
        return false;
    }
}

// %.9g gives every float back exactly. Negating z mirrors the mesh, which turns the sense of
// every triangle over; writing its corners as a, c, b turns it back, so that the front faces are
// counter-clockwise as seen from the front, as in the X file they are clockwise.
void writeobj(const char* path, const MeshBlocks& mesh) {
    std::printf("# %s: %zu vertices, %zu triangles (z negated, corners a c b, v = 1 - tv)\n", path,
                mesh.vertices.size(), mesh.indices.size() / 3);
    // Positions, normals and texture coordinates are written in the same vertex order, one of each
    // per vertex, so that a single number can serve for all three in the face lines.
    for (const D3DVERTEX& v : mesh.vertices)
        std::printf("v %.9g %.9g %.9g\n", double(v.x), double(v.y), -double(v.z));
    for (const D3DVERTEX& v : mesh.vertices)
        std::printf("vn %.9g %.9g %.9g\n", double(v.nx), double(v.ny), -double(v.nz));
    for (const D3DVERTEX& v : mesh.vertices)
        std::printf("vt %.9g %.9g\n", double(v.tu), 1.0 - double(v.tv));
    // Testing i + 2 leaves out an incomplete last triple and also copes with an empty list, where
    // size() - 2 would wrap round.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        // OBJ counts from 1: the indices 0, 1, 2 become 1, 2, 3 and are written as "f 1/1/1 3/3/3
        // 2/2/2".
        unsigned a = mesh.indices[i] + 1u, b = mesh.indices[i + 1] + 1u,
                 c = mesh.indices[i + 2] + 1u;
        std::printf("f %u/%u/%u %u/%u/%u %u/%u/%u\n", a, a, a, c, c, c, b, b, b);
    }
}

int obj(const char* path) {
    try {
        // The read is complete before writeobj prints anything, so a refused file leaves standard
        // output empty. The temporary ReadFile lives until the call returns, which keeps the mesh
        // reference valid.
        writeobj(path, readtimed(path).mesh);
    } catch (const std::exception& error) {
        refuse(path, error.what());
        return 1;
    }
    // Output is buffered, so a full disk may show only at the flush; ferror catches a printf that
    // failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        refuse(path, "cannot write the OBJ to standard output");
        return 1;
    }
    return 0;
}

// gltf needs both paths filled in; gltfcommand sees to that before calling it.
struct GltfRequest {
    std::string input, output;
    bool embed = false;
};

// The file's scene as a .glb; the reader's triangle list is built first so that a file the
// programs refuse is refused here too.
int gltf(const GltfRequest& request) {
    const char* path = request.input.c_str();
    // Declared outside the try because the output is opened only after everything has been built:
    // a refused input leaves an existing output file untouched.
    GlbFile glb;
    try {
        FileBytes file(path);
        XDocument document = readxdocument(file.bytes());
        // The result is dropped; only an exception from it matters here.
        buildmesh(document.objects, document.tokens);
        GlbOptions options;
        options.embedTextures = request.embed;
        // "models/a.x" gives "models"; a bare "a.x" gives an empty path, which becomes "." for the
        // current folder.
        options.textureFolder = std::filesystem::path(request.input).parent_path().string();
        if (options.textureFolder.empty()) options.textureFolder = ".";
        Scene scene = buildscene(document);
        // Reported before writeglb runs, so these notes appear even if it throws.
        for (const std::string& note : scene.notes)
            refuse(path, note.c_str());
        glb = writeglb(scene, options);
    } catch (const std::exception& error) {
        refuse(path, error.what());
        return 1;
    }
    for (const std::string& note : glb.notes)
        refuse(path, note.c_str());
    std::ofstream out(request.output, std::ios::binary | std::ios::trunc);
    // A failed open makes write do nothing, and close flushes and records its own failure, so the
    // one test after it covers all three steps.
    out.write(reinterpret_cast<const char*>(glb.bytes.data()), std::streamsize(glb.bytes.size()));
    out.close();
    if (!out) {
        refuse(request.output.c_str(), "cannot be written");
        return 1;
    }
    return 0;
}

int info(int count, char** paths) {
    bool allRead = true;
    // printinfo stands left of the &&, so it runs for every file even after one was refused.
    for (int i = 0; i < count; ++i)
        allRead = printinfo(paths[i]) && allRead;
    return allRead ? 0 : 1;
}

int usageerror(const char* what) {
    std::fprintf(stderr, "xmesh: %s\n%s", what, usage);
    return 1;
}

// Options and the file may come in any order, and a repeated -o replaces the earlier one.
int gltfcommand(int count, char** arguments) {
    GltfRequest request;
    for (int i = 0; i < count; ++i) {
        std::string argument = arguments[i];
        if (argument == "--embed") {
            request.embed = true;
        } else if (argument == "-o" && i + 1 < count) {
            // Takes the next word whatever it looks like, and steps over it so that it is not read
            // as the input.
            request.output = arguments[++i];
        } else if (argument == "-o" || (argument.size() > 1 && argument[0] == '-')) {
            // Reached by -o as the last word or by an unknown option; a lone "-" passes on as a
            // file name.
            return usageerror(("gltf: unknown or incomplete option \"" + argument + "\"").c_str());
        } else if (request.input.empty()) {
            request.input = argument;
        } else {
            return usageerror("gltf takes one file");
        }
    }
    if (request.input.empty()) return usageerror("no file");
    // Without -o, "models/a.x" is written to "models/a.glb".
    if (request.output.empty())
        request.output = std::filesystem::path(request.input).replace_extension(".glb").string();
    return gltf(request);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        // The literals are joined at compile time, so DEMO3D_VERSION must be a string literal.
        std::puts("xmesh (demo3d) " DEMO3D_VERSION);
        return 0;
    }
    // Must come before argv[1] is made into a string.
    if (argc < 2) return usageerror("no command");
    std::string command = argv[1];
    // Skips the program name and the command, leaving just the files.
    if (command == "info") return argc > 2 ? info(argc - 2, argv + 2) : usageerror("no file");
    if (command == "obj") return argc == 3 ? obj(argv[2]) : usageerror("obj takes one file");
    if (command == "gltf") return gltfcommand(argc - 2, argv + 2);
    return usageerror(("unknown command \"" + command + "\"").c_str());
}
