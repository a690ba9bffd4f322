// The xmesh tool as a user runs it: info lines per file, the OBJ export checked against the
// library's blocks, refusals and usage errors on standard error with exit status 1.
#include "corpusfolder.h"
#include "tests/mesh/meshfixtures.h"
#include "tools/meshgen/finemesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

const std::string corpusDir = corpusroot() + "/xfiles/";

// A status of -1 stands for a run that did not exit normally, so it can't match an expected 0 or
// 1.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Copies the whole file unchanged; a file that can't be opened gives empty text.
std::string readtext(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

fs::path scratch(const std::string& name) {
    return fs::path(testing::TempDir()) / (std::to_string(getpid()) + "-" + name);
}

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// xmesh with arguments; limits, when given, are shell commands run before it (ulimit).
ToolRun runxmesh(const std::vector<std::string>& arguments, const std::string& limits = "") {
    fs::path out = scratch("xmesh.out"), err = scratch("xmesh.err");
    std::string command = limits + quoted(DEMO3D_BIN_DIR "/xmesh");
    for (const std::string& argument : arguments)
        command += " " + quoted(argument);
    command += " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    int status = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readtext(out);
    run.err = readtext(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

// getline drops the newlines, and a final one adds no empty line: "a\nb\n" gives two entries.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

struct InfoCase {
    std::string file;
    std::string expected; // the line after "FILE: ", up to the time
};

std::vector<InfoCase> infocases() {
    // Shared by the three cube files, since the same mesh must be described alike in each form.
    // Six faces with four corners of their own give 24 vertices, and two triangles each give 12.
    const std::string cube = ", vertices 24, triangles 12, frames 2, meshes 1, box (-1, -1, -1) to "
                             "(1, 1, 1), ";
    return {
        {"assimp/test_cube_text.x", "text, 32-bit floats" + cube},
        {"assimp/test_cube_binary.x", "binary, 32-bit floats" + cube},
        {"assimp/test_cube_compressed.x", "compressed binary, 32-bit floats" + cube},
        {"blitz3d/level.x",
         "text, 64-bit floats, vertices 1068, triangles 356, frames 7, meshes 7, "
         "box (-266.66, 0, -306.105) to (266.66, 110.867, 304.177), "},
        {"blitz3d/crate.x", "text, 32-bit floats, vertices 48, triangles 24, frames 3, meshes 2, "
                            "box (-0.45, 0.525, -0.918313) to (0.45, 1.425, -0.012245), "},
    };
}

TEST(XMeshInfo, OneLinePerFileWithFormatCountsBoxAndTime) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::vector<std::string> files;
    for (const InfoCase& c : infocases())
        files.push_back(corpusDir + c.file);
    // The lambda is called on the spot to put "info" ahead of the paths. All files go into one
    // run, so the test also proves that the lines come out in argument order.
    ToolRun run = runxmesh([&] {
        std::vector<std::string> arguments{"info"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return arguments;
    }());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> out = lines(run.out);
    ASSERT_EQ(out.size(), files.size()) << run.out;
    for (size_t i = 0; i < files.size(); ++i) {
        // Only the start of the line is fixed; the time changes from run to run, so just its unit
        // is checked below.
        std::string head = files[i] + ": " + infocases()[i].expected;
        EXPECT_EQ(out[i].substr(0, head.size()), head) << out[i];
        EXPECT_EQ(out[i].substr(out[i].size() - 3), " ms") << out[i];
    }
}

TEST(XMeshInfo, GeneratedBinaryWithSixtyFourBitFloats) {
    fs::path path = scratch("fine_bin64.x");
    // If no generated file has this name, nothing is written and the run below fails on the absent
    // file. The mesh has 64000 vertices, which 16-bit indices can still reach.
    for (const FineFile& file : finefiles())
        if (std::string(file.name) == "fine_bin64.x")
            std::ofstream(path, std::ios::binary) << file.bytes;
    ToolRun run = runxmesh({"info", path.string()});
    fs::remove(path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(": binary, 64-bit floats, vertices 64000, triangles 128000, frames 1, "
                           "meshes 1, box ("),
              std::string::npos)
        << run.out;
}

// A compressed binary X file of chunkCount chunks of 32 KB of zeros (about 40 bytes each once
// deflated) whose header declares declared bytes: a zip bomb when declared is large.
std::string zerobomb(uint32_t declared, size_t chunkCount) {
    const std::vector<uint8_t> zeros(32768, 0);
    auto deflatezeros = [&](bool withDictionary) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (withDictionary) deflateSetDictionary(&z, zeros.data(), uInt(zeros.size()));
        std::string packed(1024, '\0');
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = uInt(zeros.size());
        z.next_out = reinterpret_cast<Bytef*>(packed.data());
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(packed.size() - z.avail_out);
        deflateEnd(&z);
        // [uncompressed size][compressed size]"CK", the sizes counting the signature.
        std::string chunk(4, '\0');
        uint16_t sizes[2] = {uint16_t(zeros.size()), uint16_t(packed.size() + 2)};
        std::memcpy(chunk.data(), sizes, 4);
        return chunk + "CK" + packed;
    };
    std::string file = "xof 0303bzip0032";
    file.append(reinterpret_cast<const char*>(&declared), 4);
    file += deflatezeros(false);
    const std::string repeated = deflatezeros(true);
    for (size_t i = 1; i < chunkCount; ++i)
        file += repeated;
    return file;
}

// The inflated body may neither pass the file cap nor outgrow its declared size: such files are
// refused at once, with memory limited to a fraction of what they would inflate to.
TEST(XMeshInfo, ZipBombsAreRefusedWithinBoundedMemory) {
    const struct {
        const char* label;
        uint32_t declared;
        size_t chunks;
        const char* fault;
    } cases[] = {
        // 1.5 GiB of zeros in a 2 MB file, declaring nearly 4 GB.
        {"declares more than the cap", 4000000000u, 49152,
         "compressed byte 16: uncompressed size of 4000000000 bytes is larger than the 256 MiB"},
        // Declares 1 MiB, holds 1.5 GiB.
        {"inflates past its declared size", 1u << 20, 49152,
         "chunks inflate to more than the 1048576 bytes the header says"},
    };
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    const std::string limits = ""; // the sanitizer's shadow memory needs the whole address space
#define DEMO3D_NO_ADDRESS_LIMIT
#endif
#endif
#ifndef DEMO3D_NO_ADDRESS_LIMIT
    const std::string limits = "ulimit -v 524288 && "; // 512 MiB of address space
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path path = scratch("bomb.x");
        std::ofstream(path, std::ios::binary) << zerobomb(c.declared, c.chunks);
        ToolRun run = runxmesh({"info", path.string()}, limits);
        fs::remove(path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("xmesh: " + path.string() + ": ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    }
}

// Another process cutting a file short while it is read: each read gives the mesh or one clear
// refusal, never a signal. The file is cut and written back again and again while xmesh reads it
// over and over.
TEST(XMeshInfo, FileCutShortWhileReadEndsWithAStatusNotASignal) {
    fs::path path = scratch("cut_short.x");
    std::string bytes = finetextxfile(buildfinemesh(120, 256));
    std::ofstream(path, std::ios::binary) << bytes;
    std::atomic<bool> reading{true};
    std::thread cutter([&] {
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        while (reading) {
            ASSERT_EQ(ftruncate(fd, off_t(bytes.size() / 5)), 0);
            ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
        }
        close(fd);
    });
    std::vector<std::string> arguments{"info"};
    arguments.insert(arguments.end(), 60, path.string());
    ToolRun run = runxmesh(arguments);
    reading = false;
    cutter.join();
    fs::remove(path);
    // The shell reports a signal as a status above 128.
    ASSERT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << ": " << run.err;
    // Every read is accounted for: a line on standard output, or one naming the file and fault.
    EXPECT_EQ(lines(run.out).size() + lines(run.err).size(), 60u) << run.err;
    for (const std::string& refusal : lines(run.err))
        EXPECT_EQ(refusal.rfind("xmesh: " + path.string() + ": ", 0), 0u) << refusal;
}

// Every corpus file is either described on standard output or refused with its reason on
// standard error, as the manifest expects; one refusal makes the status 1.
TEST(XMeshInfo, EveryCorpusFileIsDescribedOrRefused) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::vector<std::string> arguments{"info"};
    std::vector<std::pair<std::string, bool>> files; // path, known bad
    std::ifstream manifest(corpusDir + "MANIFEST.md");
    for (std::string line; std::getline(manifest, line);)
        if (line.rfind("| `", 0) == 0) {
            // Takes the path between the backquotes, as manifestfiles does in the corpus test, and
            // puts the folder in front so that it matches what the tool prints.
            std::string path = corpusDir + line.substr(3, line.find('`', 3) - 3);
            files.push_back({path, line.find("KNOWN-BAD") != std::string::npos});
            arguments.push_back(path);
        }
    ASSERT_FALSE(files.empty());
    ToolRun run = runxmesh(arguments);
    EXPECT_EQ(run.status, 1);
    for (const auto& [path, knownBad] : files) {
        bool described = run.out.find(path + ": ") != std::string::npos;
        bool refused = run.err.find("xmesh: " + path + ": ") != std::string::npos;
        // The two must differ: a file on both streams, or on neither, fails.
        EXPECT_NE(described, refused) << path;
        // Only KNOWN-BAD files may be refused here, so a KNOWN-ODD file must be described; this is
        // stricter than the corpus test, which lets such a file go either way.
        EXPECT_EQ(refused, knownBad) << path << "\n" << run.err;
    }
}

TEST(XMeshInfo, RefusalNamesFileAndFaultBesideTheGoodFiles) {
    SKIP_WITHOUT_CORPUS("xfiles");
    fs::path broken = scratch("broken.x");
    std::ofstream(broken) << "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,7;; }\n";
    std::string good = corpusDir + "assimp/test_cube_text.x";
    ToolRun run = runxmesh({"info", broken.string(), good});
    fs::remove(broken);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.out).size(), 1u) << run.out;
    EXPECT_EQ(run.out.rfind(good + ": text", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "xmesh: " + broken.string() + ": line 2: face index 7 beyond 3 vertices\n");
}

// A face holds three corners of three numbers, position, texture coordinate and normal, at index 3
// * corner + part. The numbers are kept as written, counting from 1.
struct ObjFile {
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::array<float, 2>> texcoords;
    std::vector<std::array<int, 9>> faces;
};

// Reads just the four kinds of line the tests need and passes over others. "f 1/1/1 2/2/2 3/3/3"
// becomes {1, 1, 1, 2, 2, 2, 3, 3, 3}.
ObjFile parseobj(const std::string& text) {
    ObjFile obj;
    for (const std::string& line : lines(text)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "v" || kind == "vn") {
            std::array<float, 3> v{};
            in >> v[0] >> v[1] >> v[2];
            (kind == "v" ? obj.positions : obj.normals).push_back(v);
        } else if (kind == "vt") {
            std::array<float, 2> t{};
            in >> t[0] >> t[1];
            obj.texcoords.push_back(t);
        } else if (kind == "f") {
            std::array<int, 9> f{};
            char slash;
            // Reading into a char takes the slash away, so the next number can be parsed.
            for (int corner = 0; corner < 3; ++corner)
                in >> f[3 * corner] >> slash >> f[3 * corner + 1] >> slash >> f[3 * corner + 2];
            obj.faces.push_back(f);
        }
    }
    return obj;
}

TEST(XMeshObj, WritesTheLibrarysTriangleListRightHanded) {
    SKIP_WITHOUT_CORPUS("xfiles");
    for (std::string file : {"assimp/test_cube_binary.x", "blitz3d/Head.x", "irrlicht/earth.x"}) {
        std::string path = corpusDir + file;
        LoadOutcome mesh = loadxfile(path);
        ASSERT_EQ(mesh.result, 1.0f) << mesh.errorOutput;
        ToolRun run = runxmesh({"obj", path});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        ObjFile obj = parseobj(run.out);
        ASSERT_EQ(obj.positions.size(), mesh.vertices.size()) << file;
        ASSERT_EQ(obj.normals.size(), mesh.vertices.size()) << file;
        ASSERT_EQ(obj.texcoords.size(), mesh.vertices.size()) << file;
        ASSERT_EQ(obj.faces.size() * 3, mesh.indices.size()) << file;
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const D3DVERTEX& v = mesh.vertices[i];
            ASSERT_EQ(obj.positions[i], (std::array<float, 3>{v.x, v.y, -v.z})) << file << " " << i;
            ASSERT_EQ(obj.normals[i], (std::array<float, 3>{v.nx, v.ny, -v.nz}))
                << file << " " << i;
            ASSERT_NEAR(obj.texcoords[i][0], v.tu, 1e-7) << file << " " << i;
            ASSERT_NEAR(obj.texcoords[i][1], 1.0f - v.tv, 1e-6) << file << " " << i;
        }
        // The mirror's corners a, c, b.
        const size_t meshCorner[3] = {0, 2, 1};
        for (size_t f = 0; f < obj.faces.size(); ++f)
            for (int corner = 0; corner < 3; ++corner)
                for (int part = 0; part < 3; ++part)
                    ASSERT_EQ(obj.faces[f][size_t(3 * corner + part)],
                              mesh.indices[3 * f + meshCorner[corner]] + 1)
                        << file << " face " << f;
    }
}

std::array<double, 3> objcorner(const ObjFile& obj, const std::array<int, 9>& face, int corner) {
    const std::array<float, 3>& p = obj.positions[size_t(face[size_t(3 * corner)] - 1)];
    return {p[0], p[1], p[2]};
}

// earth.x is a sphere about the origin with outward normals: seen from outside, every triangle
// of the OBJ must be counter-clockwise, so that its right-handed face normal points away from
// the centre and the same way as its corners' normals.
TEST(XMeshObj, FrontFacesAreCounterClockwiseSeenFromOutside) {
    SKIP_WITHOUT_CORPUS("xfiles");
    ToolRun run = runxmesh({"obj", corpusDir + "irrlicht/earth.x"});
    ASSERT_EQ(run.status, 0) << run.err;
    ObjFile obj = parseobj(run.out);
    ASSERT_EQ(obj.faces.size(), 4512u);
    for (size_t f = 0; f < obj.faces.size(); ++f) {
        std::array<double, 3> a = objcorner(obj, obj.faces[f], 0),
                              b = objcorner(obj, obj.faces[f], 1),
                              c = objcorner(obj, obj.faces[f], 2);
        std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
            w{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        std::array<double, 3> n{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                u[0] * w[1] - u[1] * w[0]};
        double outward = n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
        const std::array<float, 3>& corner = obj.normals[size_t(obj.faces[f][2] - 1)];
        double alongNormal = n[0] * corner[0] + n[1] * corner[1] + n[2] * corner[2];
        ASSERT_GT(outward, 0) << "face " << f;
        ASSERT_GT(alongNormal, 0) << "face " << f;
    }
}

TEST(XMeshObj, RefusedFileWritesNothingOnStandardOutput) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::string path = corpusDir + "assimp/malformed_vertex_count.x";
    ToolRun run = runxmesh({"obj", path});
    EXPECT_EQ(run.status, 1);
    // Nothing may be written before the file is accepted, or a redirected export would leave part
    // of an OBJ behind.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "xmesh: " + path +
                           ": line 4: Mesh declares 178956970 vertices but holds "
                           "data for 1\n");
}

struct UsageCase {
    // Also serves as the test's name, so it may hold only letters, digits and underscores.
    const char* label;
    std::vector<std::string> arguments;
    int status;
    const char* errorStart; // "" when standard error stays empty
};

class XMeshUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(XMeshUsage, StatusAndMessage) {
    const UsageCase& c = GetParam();
    ToolRun run = runxmesh(c.arguments);
    EXPECT_EQ(run.status, c.status);
    // An empty errorStart compares empty text with empty text and passes whatever was printed, so
    // the successful case needs its own check for silence below.
    EXPECT_EQ(run.err.substr(0, std::strlen(c.errorStart)), c.errorStart) << run.err;
    if (c.status == 0) {
        EXPECT_EQ(run.err, "");
        // Help that was asked for goes to standard output; after an error the usage goes to
        // standard error, so piped output stays empty.
        EXPECT_NE(run.out.find("usage: xmesh info FILE..."), std::string::npos) << run.out;
    } else {
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: xmesh"), std::string::npos) << run.err;
    }
}

// The version comes from the CMake project, the one place it is written.
TEST(XMeshVersion, IsTheProjectsVersion) {
    ToolRun run = runxmesh({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "xmesh (demo3d) " DEMO3D_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
}

// The files named here need not exist: the expected messages are about the command and the number
// of files, so the tool must check those before it opens anything.
INSTANTIATE_TEST_SUITE_P(
    Arguments, XMeshUsage,
    testing::Values(
        UsageCase{"help", {"--help"}, 0, ""}, UsageCase{"nothing", {}, 1, "xmesh: no command\n"},
        UsageCase{"info_without_files", {"info"}, 1, "xmesh: no file\n"},
        UsageCase{"obj_with_two_files", {"obj", "a.x", "b.x"}, 1, "xmesh: obj takes one file\n"},
        UsageCase{"unknown_command", {"show", "a.x"}, 1, "xmesh: unknown command \"show\"\n"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.label; });

} // namespace
