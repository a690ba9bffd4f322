/*
 * Builds one bumpy torus in memory and serialises it as DirectX .x files in text and binary form,
 * some of them compressed afterwards. buildfinemesh samples surfacepoint on a grid that closes in
 * both directions. The text and binary writers then walk the same mesh in the same order: frame,
 * matrix, positions, faces, normals, faces again, texture coordinates. finefiles runs the whole
 * chain and returns the named contents without writing to disk.
 */
#include "tools/meshgen/finemesh.h"
#include "tools/meshgen/xwriter.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

using Vec3 = std::array<double, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not have zero length, since the length is the divisor.
Vec3 unit(const Vec3& v) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

// u around the main ring, v around the tube, both in turns.
Vec3 surfacepoint(double u, double v) {
    constexpr double tau = 2 * std::numbers::pi;
    // The tube radius stays between 0.31 and 0.39, well short of the main radius 1, so the hole
    // stays open. Whole numbers of waves, 7 and 5, make the bumps meet where u and v wrap.
    double tube = 0.35 + 0.04 * std::sin(7 * tau * u) * std::sin(5 * tau * v);
    double radius = 1 + tube * std::cos(tau * v);
    return {radius * std::cos(tau * u), tube * std::sin(tau * v), radius * std::sin(tau * u)};
}

// The values go straight to snprintf, so their types must match the format: size_t for %zu,
// uint32_t for %u. A line beyond 159 characters would be cut off, not overrun the buffer.
void appendline(std::string& out, const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    out += line;
}

// List items are parted by commas and the last one ends in a semicolon. Comparing i + 1 avoids
// subtracting from an unsigned count.
const char* separator(size_t i, size_t count) {
    return i + 1 < count ? "," : ";";
}

} // namespace

FineMesh buildfinemesh(uint32_t rings, uint32_t segments) {
    FineMesh mesh;
    // The remainders join the last ring and segment back to the first without duplicate vertices.
    // With 4 rings of 3 segments, (3, 2) is vertex 11 and (4, 3) is vertex 0 again.
    auto index = [&](uint32_t ring, uint32_t segment) {
        return (ring % rings) * segments + segment % segments;
    };
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t s = 0; s < segments; ++s) {
            double u = double(r) / rings, v = double(s) / segments;
            mesh.positions.push_back(surfacepoint(u, v));
            // The normal from small steps along both directions, turned outward.
            Vec3 du = sub(surfacepoint(u + 1e-5, v), surfacepoint(u - 1e-5, v));
            Vec3 dv = sub(surfacepoint(u, v + 1e-5), surfacepoint(u, v - 1e-5));
            // The order of the factors sets the direction. At u = v = 0, dv points along +y and du
            // along +z, so the product is +x, away from the tube; swapped, the normals would point
            // inward.
            mesh.normals.push_back(unit(cross(dv, du)));
            mesh.texcoords.push_back({4 * u, v});
        }
    // Clockwise as seen from outside.
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t s = 0; s < segments; ++s) {
            uint32_t a = index(r, s), b = index(r + 1, s), c = index(r + 1, s + 1),
                     d = index(r, s + 1);
            // The quad is cut along the diagonal from a to c. Both halves run round it in the same
            // sense, so they face the same way.
            mesh.triangles.push_back({a, b, c});
            mesh.triangles.push_back({a, c, d});
        }
    return mesh;
}

std::string finetextxfile(const FineMesh& mesh) {
    const size_t vertexCount = mesh.positions.size(), faceCount = mesh.triangles.size();
    std::string out = "xof 0303txt 0032\n// A bumpy torus, made by meshgen.\nFrame Torus {\n"
                      "  FrameTransformMatrix {\n    "
                      "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n"
                      "  Mesh Surface {\n";
    auto appendvectors = [&](const std::vector<Vec3>& vectors) {
        appendline(out, "    %zu;\n", vectors.size());
        for (size_t i = 0; i < vectors.size(); ++i)
            appendline(out, "    %.6f;%.6f;%.6f;%s\n", vectors[i][0], vectors[i][1], vectors[i][2],
                       separator(i, vectors.size()));
    };
    // Written once for the mesh and once for its normals. One list serves both because normal i
    // belongs to position i.
    auto appendfaces = [&]() {
        appendline(out, "    %zu;\n", faceCount);
        for (size_t f = 0; f < faceCount; ++f)
            appendline(out, "    3;%u,%u,%u;%s\n", mesh.triangles[f][0], mesh.triangles[f][1],
                       mesh.triangles[f][2], separator(f, faceCount));
    };
    appendvectors(mesh.positions);
    appendfaces();
    out += "    MeshNormals {\n";
    appendvectors(mesh.normals);
    appendfaces();
    out += "    }\n    MeshTextureCoords {\n";
    appendline(out, "    %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
        appendline(out, "    %.6f;%.6f;%s\n", mesh.texcoords[i][0], mesh.texcoords[i][1],
                   separator(i, vertexCount));
    out += "    }\n  }\n}\n";
    return out;
}

std::string finebinaryxfile(const FineMesh& mesh, int floatBits) {
    BinaryWriter w;
    // The last four digits of this 16-byte header announce the float size, so they must agree with
    // the branch taken in numbers. A floatBits value other than 64 gives 32-bit output.
    w.bytes = floatBits == 64 ? "xof 0303bin 0064" : "xof 0303bin 0032";
    auto numbers = [&](const std::vector<double>& values) {
        if (floatBits == 64) {
            w.doubles(values);
        } else {
            w.floats(std::vector<float>(values.begin(), values.end()));
        }
    };
    auto vectors = [&](const auto& items) {
        std::vector<double> values;
        for (const auto& item : items)
            values.insert(values.end(), item.begin(), item.end());
        // The count is of items, not of single numbers: 10 positions announce 10 and are followed
        // by 30 values.
        w.integers({uint32_t(items.size())});
        numbers(values);
    };
    auto faces = [&]() {
        // The count and the faces form a single integer list, with a 3 before each triangle's
        // indices. Two triangles give 1 + 2 * 4 = 9 integers.
        std::vector<uint32_t> values{uint32_t(mesh.triangles.size())};
        for (const auto& t : mesh.triangles)
            values.insert(values.end(), {3, t[0], t[1], t[2]});
        w.integers(values);
    };
    w.name("Frame").name("Torus").open();
    w.name("FrameTransformMatrix").open();
    numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    w.close();
    w.name("Mesh").name("Surface").open();
    vectors(mesh.positions);
    faces();
    w.name("MeshNormals").open();
    vectors(mesh.normals);
    faces();
    w.close();
    w.name("MeshTextureCoords").open();
    vectors(mesh.texcoords);
    // Closes the texture coordinates, the mesh and the frame, in that order.
    w.close().close().close();
    return w.bytes;
}

std::vector<FineFile> finefiles() {
    FineMesh mesh = buildfinemesh(fineRings, fineSegments);
    std::string text = finetextxfile(mesh);
    // Kept in a variable because it is used twice, compressed and as it is.
    std::string bin64 = finebinaryxfile(mesh, 64);
    // Chunks of 32 KB, as the format's writers cut them; the fastest deflate keeps the files
    // quick to make (and large).
    constexpr size_t chunk = 32768;
    constexpr int level = 1;
    std::vector<FineFile> files;
    files.push_back({"fine_text.x", text});
    files.push_back({"fine_bin32.x", finebinaryxfile(mesh, 32)});
    files.push_back({"fine_tzip.x", mszipcompress(text, chunk, level)});
    files.push_back({"fine_bzip.x", mszipcompress(bin64, chunk, level)});
    // The move empties bin64, so this entry must come after the compressed one that reads it.
    files.push_back({"fine_bin64.x", std::move(bin64)});
    return files;
}
