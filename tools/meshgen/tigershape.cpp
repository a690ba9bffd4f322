#include "tools/meshgen/tigershape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>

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
// direction that tv = vTop faces on the first ring (it must not run along the tube there); each
// later ring carries that direction on from the one before without twisting, so a tube may bend
// through up, and one whose centre line lies in a plane containing up keeps tv = vTop on the
// same side of that line all along.
Part tube(const std::vector<Ring>& rings, Vec3 startCap, Vec3 endCap, Vec3 up, int segments,
          TextureBand band) {
    Part part;
    const size_t count = rings.size();
    auto alongat = [&](size_t i) {
        return unit(sub(rings[std::min(i + 1, count - 1)].centre, rings[i ? i - 1 : 0].centre));
    };
    Vec3 ringUp = unit(cross(alongat(0), unit(cross(up, alongat(0)))));
    for (size_t i = 0; i < count; ++i) {
        Vec3 along = alongat(i);
        ringUp = unit(sub(ringUp, scale(along, dot(ringUp, along))));
        Vec3 side = cross(ringUp, along);
        for (int k = 0; k < segments; ++k) {
            double angle = 2 * pi * k / segments;
            Vec3 offset = add(scale(ringUp, std::cos(angle) * rings[i].radiusUp),
                              scale(side, std::sin(angle) * rings[i].radiusSide));
            part.positions.push_back(add(rings[i].centre, offset));
            double down = (1 - std::cos(angle)) / 2; // 0 on top, 1 underneath, the same both sides
            part.uvs.push_back({rings[i].u, band.vTop + (band.vBottom - band.vTop) * down});
        }
    }
    auto at = [segments](size_t ring, int k) {
        return uint32_t(ring * size_t(segments) + size_t(k % segments));
    };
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

// The rings of a smooth tube through the given stations: a Catmull-Rom spline through their
// centres, radii and u, with perSpan rings from each station to the next (the last one kept).
std::vector<Ring> smoothrings(const std::vector<Ring>& stations, int perSpan) {
    auto blend = [](double p0, double p1, double p2, double p3, double t) {
        return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                      (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
    };
    std::vector<Ring> rings;
    const size_t last = stations.size() - 1;
    for (size_t i = 0; i < last; ++i) {
        const Ring& a = stations[i ? i - 1 : 0];
        const Ring& b = stations[i];
        const Ring& c = stations[i + 1];
        const Ring& d = stations[std::min(i + 2, last)];
        for (int step = 0; step < perSpan; ++step) {
            double t = double(step) / perSpan;
            Ring ring;
            for (size_t k = 0; k < 3; ++k)
                ring.centre[k] = blend(a.centre[k], b.centre[k], c.centre[k], d.centre[k], t);
            ring.radiusUp = blend(a.radiusUp, b.radiusUp, c.radiusUp, d.radiusUp, t);
            ring.radiusSide = blend(a.radiusSide, b.radiusSide, c.radiusSide, d.radiusSide, t);
            ring.u = blend(a.u, b.u, c.u, d.u, t);
            rings.push_back(ring);
        }
    }
    rings.push_back(stations.back());
    return rings;
}

// A smooth tube through the stations, capped just beyond its end stations (by capReach along
// the first and last spans), so that small end stations give rounded ends.
Part smoothtube(const std::vector<Ring>& stations, int perSpan, double capReach, Vec3 up,
                int segments, TextureBand band) {
    auto beyond = [capReach](const Ring& end, const Ring& next) {
        return add(end.centre, scale(unit(sub(end.centre, next.centre)), capReach));
    };
    const size_t last = stations.size() - 1;
    return tube(smoothrings(stations, perSpan), beyond(stations[0], stations[1]),
                beyond(stations[last], stations[last - 1]), up, segments, band);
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

// A small dark feature (an eye, the nose): a blob along x textured all over from the middle of
// one broad black stripe of tiger.bmp.
Part darkspot(Vec3 centre, double halfLength, double radiusUp, double radiusSide) {
    const std::array<double, 2> blackFur{0.844, 0.312};
    Part part = blob({centre, {1, 0, 0}, halfLength, radiusUp, radiusSide, 0.7, 0, 0}, {0, 1, 0}, 6,
                     8, {0, 0});
    for (auto& uv : part.uvs)
        uv = blackFur;
    return part;
}

// The trunk from rump (-x) to chest (+x): deep chest and shoulders, a slight tuck at the loin,
// round haunches. Each station: centre, depth (up) and half-width (side), u.
Part body() {
    const std::vector<Ring> stations = {
        {{-0.90, 0.11, 0}, 0.06, 0.05, 0.05},   {{-0.86, 0.10, 0}, 0.17, 0.14, 0.08},
        {{-0.77, 0.09, 0}, 0.245, 0.20, 0.15},  {{-0.63, 0.09, 0}, 0.265, 0.215, 0.25},
        {{-0.44, 0.10, 0}, 0.245, 0.195, 0.38}, {{-0.20, 0.08, 0}, 0.265, 0.205, 0.53},
        {{0.05, 0.06, 0}, 0.29, 0.225, 0.68},   {{0.27, 0.065, 0}, 0.31, 0.235, 0.81},
        {{0.44, 0.07, 0}, 0.275, 0.215, 0.89},  {{0.57, 0.10, 0}, 0.20, 0.165, 0.93},
        {{0.64, 0.13, 0}, 0.10, 0.09, 0.95}};
    return smoothtube(stations, 2, 0.02, {0, 1, 0}, 20, {0.0, 1.0});
}

// The thick neck from the shoulders up into the back of the head; its underside is the throat.
Part neck() {
    const std::vector<Ring> stations = {{{0.36, 0.12, 0}, 0.24, 0.19, 0.88},
                                        {{0.55, 0.26, 0}, 0.215, 0.185, 0.92},
                                        {{0.70, 0.395, 0}, 0.18, 0.175, 0.96},
                                        {{0.76, 0.45, 0}, 0.12, 0.12, 0.98}};
    return smoothtube(stations, 2, 0.04, {0, 1, 0}, 18, {0.0, 0.75});
}

// A small rounded ear on top of the head towards its back: thin front to back, wide sideways.
Part ear(double side) {
    const Vec3 base{0.71, 0.61, 0.13 * side};
    const Vec3 axis = unit({-0.3, 1, 0.45 * side});
    auto at = [&](double height) { return add(base, scale(axis, height)); };
    const std::vector<Ring> stations = {
        {at(0.0), 0.045, 0.07, 0.50}, {at(0.06), 0.042, 0.068, 0.51}, {at(0.1), 0.032, 0.05, 0.52}};
    return smoothtube(stations, 1, 0.04, {1, 0, 0}, 10, {0.0, 0.3});
}

// A leg from inside the body down to a broad flat paw on the ground at feetHeight. Each station
// gives its height, its depth front to back and half-width, and how far forward of x it sits;
// the last three stations share that offset so the sole is level.
struct LegStation {
    double y, depth, width, forward;
};

Part leg(double x, double z, const std::vector<LegStation>& stations) {
    std::vector<Ring> rings;
    const double top = stations.front().y;
    const double span = top - feetHeight;
    for (const LegStation& s : stations)
        rings.push_back(
            {{x + s.forward, s.y, z}, s.depth, s.width, 0.3 + 0.4 * (top - s.y) / span});
    return tube(rings, rings.front().centre, rings.back().centre, {1, 0, 0}, 12, {0.3, 0.7});
}

// The broad paw both kinds of leg end in, below the wrist or ankle, forward offset given.
std::vector<LegStation> withpaw(std::vector<LegStation> upper, double forward) {
    for (const LegStation& paw :
         {LegStation{-0.65, 0.092, 0.082, forward - 0.02}, LegStation{-0.70, 0.118, 0.098, forward},
          LegStation{-0.735, 0.124, 0.102, forward}, LegStation{feetHeight, 0.11, 0.092, forward}})
        upper.push_back(paw);
    return upper;
}

// A straight column under the shoulder, thick at the forearm, narrowing to the wrist.
Part frontleg(double z) {
    return leg(0.31, z,
               withpaw({{0.05, 0.16, 0.125, 0.0},
                        {-0.14, 0.15, 0.115, -0.015},
                        {-0.34, 0.115, 0.095, -0.02},
                        {-0.56, 0.085, 0.075, -0.01}},
                       0.04));
}

// A heavy thigh that runs forward to the knee, then back to the hock and down to the paw.
Part hindleg(double z) {
    return leg(-0.60, z,
               withpaw({{0.06, 0.19, 0.135, 0.0},
                        {-0.12, 0.18, 0.13, 0.05},
                        {-0.30, 0.115, 0.095, 0.03},
                        {-0.45, 0.085, 0.075, -0.05},
                        {-0.57, 0.08, 0.07, -0.04}},
                       0.01));
}

// The tail leaves the rump, hangs down behind the hind legs and curls up at its tip.
Part tail() {
    const Vec3 path[] = {{-0.80, 0.24, 0},  {-0.89, 0.17, 0},   {-0.92, 0.0, 0},
                         {-0.92, -0.2, 0},  {-0.91, -0.36, 0},  {-0.93, -0.47, 0},
                         {-0.98, -0.54, 0}, {-1.03, -0.525, 0}, {-1.055, -0.465, 0},
                         {-1.06, -0.4, 0}};
    const size_t count = std::size(path);
    std::vector<Ring> stations;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / (count - 1);
        double radius = 0.05 - 0.024 * t;
        stations.push_back({path[i], radius, radius, t});
    }
    return smoothtube(stations, 2, 0.03, {0, 1, 0}, 8, {0.1, 0.6});
}

std::vector<Part> tigerparts() {
    const Vec3 alongX{1, 0, 0}, up{0, 1, 0};
    std::vector<Part> parts;
    parts.push_back(body());
    parts.push_back(neck());
    parts.push_back(blob({{0.80, 0.47, 0}, alongX, 0.19, 0.185, 0.22, 0.65, 0.4, 0.6}, up, 12, 18,
                         {0.0, 0.75}));
    parts.push_back(
        blob({{0.95, 0.39, 0}, alongX, 0.11, 0.09, 0.12, 0.7, 0.45, 0.55}, up, 8, 16, {0.7, 1.0}));
    parts.push_back(blob({{0.92, 0.315, 0}, alongX, 0.09, 0.045, 0.075, 0.7, 0.45, 0.55}, up, 6, 12,
                         {0.85, 1.0}));
    for (double z : {0.115, -0.115})
        parts.push_back(blob({{0.87, 0.405, z}, alongX, 0.1, 0.09, 0.085, 0.7, 0.42, 0.52}, up, 8,
                             12, {0.55, 1.0}));
    parts.push_back(darkspot({1.045, 0.445, 0}, 0.03, 0.028, 0.045));
    for (double z : {0.085, -0.085})
        parts.push_back(darkspot({0.975, 0.525, z}, 0.02, 0.02, 0.033));
    parts.push_back(ear(1));
    parts.push_back(ear(-1));
    for (double z : {0.12, -0.12}) {
        parts.push_back(frontleg(z));
        parts.push_back(hindleg(z));
    }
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
            for (size_t k = 0; k < 3; ++k)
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
