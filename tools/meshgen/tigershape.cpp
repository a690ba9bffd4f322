#include "tools/meshgen/tigershape.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using Vec3 = std::array<double, 3>;

constexpr double pi = 3.14159265358979323846;
constexpr double feetHeight = -0.75;

Vec3 add(Vec3 a, Vec3 b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 sub(Vec3 a, Vec3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 scale(Vec3 a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
double dot(Vec3 a, Vec3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 unit(Vec3 a) {
    double length = std::sqrt(dot(a, a));
    return length > 0 ? scale(a, 1 / length) : a;
}

// A cross-section of a part: an ellipse around centre in the plane of side and up.
struct Ring {
    Vec3 centre;
    double radiusUp, radiusSide;
    double u;
};

// Where a part's texture sits: tv runs from vTop (the ring's up side) to vBottom (its down side).
struct TextureBand {
    double vTop, vBottom;
};

struct Part {
    std::vector<Vec3> positions;
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::array<uint32_t, 3>> triangles;
};

// A closed tube through the rings, closed at each end by a fan to a cap point. up is the
// direction that tv = vTop faces on every ring; it must not run along the tube.
Part tube(const std::vector<Ring>& rings, Vec3 startCap, Vec3 endCap, Vec3 up, int segments,
          TextureBand band) {
    Part part;
    const size_t count = rings.size();
    for (size_t i = 0; i < count; ++i) {
        Vec3 along =
            unit(sub(rings[std::min(i + 1, count - 1)].centre, rings[i ? i - 1 : 0].centre));
        Vec3 side = unit(cross(up, along));
        Vec3 ringUp = unit(cross(along, side));
        for (int k = 0; k < segments; ++k) {
            double angle = 2 * pi * k / segments;
            Vec3 offset = add(scale(ringUp, std::cos(angle) * rings[i].radiusUp),
                              scale(side, std::sin(angle) * rings[i].radiusSide));
            part.positions.push_back(add(rings[i].centre, offset));
            double down = (1 - std::cos(angle)) / 2; // 0 on top, 1 underneath, the same both sides
            part.uvs.push_back({rings[i].u, band.vTop + (band.vBottom - band.vTop) * down});
        }
    }
    auto at = [segments](size_t ring, int k) { return uint32_t(ring * segments + k % segments); };
    for (size_t i = 0; i + 1 < count; ++i)
        for (int k = 0; k < segments; ++k) {
            part.triangles.push_back({at(i, k), at(i + 1, k), at(i + 1, k + 1)});
            part.triangles.push_back({at(i, k), at(i + 1, k + 1), at(i, k + 1)});
        }
    double vMiddle = (band.vTop + band.vBottom) / 2;
    uint32_t start = uint32_t(part.positions.size());
    part.positions.push_back(startCap);
    part.uvs.push_back({rings.front().u, vMiddle});
    uint32_t end = start + 1;
    part.positions.push_back(endCap);
    part.uvs.push_back({rings.back().u, vMiddle});
    for (int k = 0; k < segments; ++k) {
        part.triangles.push_back({start, at(0, k), at(0, k + 1)});
        part.triangles.push_back({end, at(count - 1, k + 1), at(count - 1, k)});
    }
    return part;
}

// An ellipsoid-like body of revolution along axis (a unit vector) with half-length halfLength;
// fullness < 1 makes the sides straighter than an ellipse's.
struct Blob {
    Vec3 centre, axis;
    double halfLength, radiusUp, radiusSide, fullness;
    double u0, u1;
};

Part blob(const Blob& b, Vec3 up, int rings, int segments, TextureBand band) {
    std::vector<Ring> sections;
    for (int i = 1; i < rings; ++i) {
        double angle = pi * i / rings;
        double profile = std::pow(std::sin(angle), b.fullness);
        sections.push_back({add(b.centre, scale(b.axis, -b.halfLength * std::cos(angle))),
                            b.radiusUp * profile, b.radiusSide * profile,
                            b.u0 + (b.u1 - b.u0) * i / rings});
    }
    return tube(sections, add(b.centre, scale(b.axis, -b.halfLength)),
                add(b.centre, scale(b.axis, b.halfLength)), up, segments, band);
}

// A leg from inside the body down to a flat paw on the ground at feetHeight.
Part leg(double x, double z, double top, double thickness) {
    struct Station {
        double y, radius, forward;
    };
    const Station stations[] = {{top, 1.0, 0},          {top - 0.2, 0.95, 0},
                                {top - 0.4, 0.8, 0.01}, {-0.5, 0.72, 0},
                                {-0.64, 0.68, 0.01},    {-0.7, 0.8, 0.04},
                                {-0.735, 0.85, 0.04},   {feetHeight, 0.78, 0.04}};
    std::vector<Ring> rings;
    const double span = top - feetHeight;
    for (const Station& s : stations)
        rings.push_back({{x + s.forward, s.y, z},
                         thickness * s.radius * 1.1,
                         thickness * s.radius,
                         0.3 + 0.4 * (top - s.y) / span});
    return tube(rings, rings.front().centre, rings.back().centre, {1, 0, 0}, 14, {0.3, 0.7});
}

Part ear(double side) {
    Vec3 base{0.64, 0.57, 0.1 * side};
    Vec3 axis = unit({-0.2, 1, 0.35 * side});
    std::vector<Ring> rings = {{base, 0.05, 0.06, 0.5},
                               {add(base, scale(axis, 0.05)), 0.035, 0.045, 0.51}};
    return tube(rings, sub(base, scale(axis, 0.02)), add(base, scale(axis, 0.11)), {1, 0, 0}, 10,
                {0.0, 0.3});
}

Part tail() {
    std::vector<Ring> rings;
    const int count = 12;
    for (int i = 0; i < count; ++i) {
        double t = double(i) / (count - 1);
        Vec3 centre{-0.5 - 0.5 * t, 0.3 - 0.35 * t + 0.5 * t * t, 0};
        double radius = 0.055 - 0.02 * t;
        rings.push_back({centre, radius, radius, t});
    }
    Vec3 tip = add(rings.back().centre, {-0.03, 0.04, 0});
    return tube(rings, rings.front().centre, tip, {0, 1, 0}, 10, {0.1, 0.6});
}

std::vector<Part> tigerparts() {
    const Vec3 alongX{1, 0, 0}, up{0, 1, 0};
    std::vector<Part> parts;
    parts.push_back(
        blob({{0, 0.2, 0}, alongX, 0.64, 0.29, 0.24, 0.6, 0.05, 0.95}, up, 24, 24, {0.0, 1.0}));
    parts.push_back(
        blob({{0.7, 0.42, 0}, alongX, 0.2, 0.19, 0.18, 0.8, 0.0, 0.25}, up, 14, 20, {0.0, 0.75}));
    parts.push_back(
        blob({{0.87, 0.34, 0}, alongX, 0.1, 0.09, 0.11, 0.8, 0.45, 0.55}, up, 8, 16, {0.7, 1.0}));
    parts.push_back(ear(1));
    parts.push_back(ear(-1));
    for (double x : {0.38, -0.4})
        for (double z : {0.13, -0.13})
            parts.push_back(leg(x, z, 0.1, 0.1));
    parts.push_back(tail());
    return parts;
}

double signedvolume(const Part& part) {
    double volume = 0;
    for (const auto& t : part.triangles)
        volume += dot(part.positions[t[0]], cross(part.positions[t[1]], part.positions[t[2]]));
    return volume;
}

// Clockwise from outside means cross(p1 - p0, p2 - p0) points out, i.e. a positive volume.
void windclockwise(Part& part) {
    if (signedvolume(part) < 0)
        for (auto& t : part.triangles)
            std::swap(t[1], t[2]);
}

std::vector<Vec3> outwardnormals(const Part& part) {
    std::vector<Vec3> normals(part.positions.size(), Vec3{0, 0, 0});
    for (const auto& t : part.triangles) {
        Vec3 n = cross(sub(part.positions[t[1]], part.positions[t[0]]),
                       sub(part.positions[t[2]], part.positions[t[0]]));
        for (uint32_t corner : t)
            normals[corner] = add(normals[corner], n);
    }
    for (Vec3& n : normals)
        n = unit(n);
    return normals;
}

// Shifts x and z so that the bounds are centred on the origin; y keeps the feet on the ground.
void centre(std::vector<Part>& parts) {
    Vec3 low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (const Part& part : parts)
        for (const Vec3& p : part.positions)
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    Vec3 shift{-(low[0] + high[0]) / 2, 0, -(low[2] + high[2]) / 2};
    for (Part& part : parts)
        for (Vec3& p : part.positions)
            p = add(p, shift);
}

void appendline(std::string& out, const char* format, auto... values) {
    char line[160];
    std::snprintf(line, sizeof line, format, values...);
    out += line;
}

} // namespace

TigerMesh buildtiger() {
    std::vector<Part> parts = tigerparts();
    centre(parts);
    TigerMesh mesh;
    for (Part& part : parts) {
        windclockwise(part);
        std::vector<Vec3> normals = outwardnormals(part);
        uint16_t first = uint16_t(mesh.vertices.size());
        for (size_t i = 0; i < part.positions.size(); ++i) {
            const Vec3& p = part.positions[i];
            mesh.vertices.push_back({float(p[0]), float(p[1]), float(p[2]), float(normals[i][0]),
                                     float(normals[i][1]), float(normals[i][2]),
                                     float(part.uvs[i][0]), float(part.uvs[i][1])});
        }
        for (const auto& t : part.triangles)
            for (uint32_t corner : t)
                mesh.indices.push_back(uint16_t(first + corner));
    }
    return mesh;
}

std::string tigerxfile(const TigerMesh& mesh) {
    const size_t vertexCount = mesh.vertices.size();
    const size_t faceCount = mesh.indices.size() / 3;
    std::string out = "xof 0303txt 0032\n// A low-poly tiger, made by meshgen.\n\n";
    out += "Frame Tiger {\n  FrameTransformMatrix {\n"
           "    1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n  }\n";
    out += "  Mesh TigerMesh {\n";
    appendline(out, "    %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const D3DVERTEX& v = mesh.vertices[i];
        appendline(out, "    %.6f;%.6f;%.6f;%s\n", v.x, v.y, v.z, i + 1 < vertexCount ? "," : ";");
    }
    auto appendfaces = [&](const char* indent) {
        appendline(out, "%s%zu;\n", indent, faceCount);
        for (size_t f = 0; f < faceCount; ++f)
            appendline(out, "%s3;%u,%u,%u;%s\n", indent, unsigned(mesh.indices[3 * f]),
                       unsigned(mesh.indices[3 * f + 1]), unsigned(mesh.indices[3 * f + 2]),
                       f + 1 < faceCount ? "," : ";");
    };
    appendfaces("    ");
    out += "    MeshNormals {\n";
    appendline(out, "      %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        const D3DVERTEX& v = mesh.vertices[i];
        appendline(out, "      %.6f;%.6f;%.6f;%s\n", v.nx, v.ny, v.nz,
                   i + 1 < vertexCount ? "," : ";");
    }
    appendfaces("      ");
    out += "    }\n    MeshTextureCoords {\n";
    appendline(out, "      %zu;\n", vertexCount);
    for (size_t i = 0; i < vertexCount; ++i)
        appendline(out, "      %.6f;%.6f;%s\n", mesh.vertices[i].tu, mesh.vertices[i].tv,
                   i + 1 < vertexCount ? "," : ";");
    out += "    }\n    MeshMaterialList {\n";
    appendline(out, "      1;\n      %zu;\n", faceCount);
    for (size_t f = 0; f < faceCount; ++f)
        appendline(out, "      0%s\n", f + 1 < faceCount ? "," : ";");
    out += "      Material Fur {\n        1.0;1.0;1.0;1.0;;\n        0.0;\n        0.0;0.0;0.0;;\n"
           "        0.0;0.0;0.0;;\n        TextureFilename {\n          \"tiger.bmp\";\n        }\n"
           "      }\n    }\n  }\n}\n";
    return out;
}
