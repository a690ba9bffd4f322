// The triangle list of a file's data objects: every Mesh, at the top level or inside Frames
// (whose FrameTransformMatrix applies to everything below them), merged into one vertex list.
// A corner of a face is the pair (position index, normal index); texture coordinates belong to
// the position. Corners that agree share one output vertex, so vertices are split exactly where
// a position needs more than one normal. Faces with more than three corners become fans.
#include "meshlib/xfile.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <strings.h>
#include <unordered_map>

namespace {

using Vec3 = std::array<double, 3>;
// Row-major 4x4, points are row vectors: p' = p * M.
using Transform = std::array<double, 16>;

constexpr Transform identitytransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr uint32_t noNormal = UINT32_MAX;

bool typeis(const DataObject& object, const char* type) {
    return object.type.size() == std::strlen(type) &&
           strncasecmp(object.type.data(), type, object.type.size()) == 0;
}

std::string wholenumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Reads an object's data tokens in order, checking kinds, counts and index ranges.
struct DataReader {
    const DataObject& object;
    const TokenList& list;
    size_t at = 0;

    size_t remaining() const { return object.data.size() - at; }
    [[noreturn]] void fail(const std::string& what) const {
        uint32_t position = at < object.data.size() ? object.data[at].position
                            : object.data.empty()   ? object.position
                                                    : object.data.back().position;
        throw XFileError(describeposition(list, position) + ": " + what);
    }
    // The next token, left unconsumed, so that a fault names its line.
    const Token& peek(const char* what) const {
        if (at >= object.data.size()) fail(std::string(object.type) + " ends before its " + what);
        return object.data[at];
    }
    const Token& next(const char* what) {
        const Token& t = peek(what);
        ++at;
        return t;
    }
    double readnumber(const char* what) {
        const Token& t = peek(what);
        if (t.kind != TokenKind::Integer && t.kind != TokenKind::Float)
            fail(std::string("expected a number for ") + what);
        return next(what).number;
    }
    uint32_t readinteger(const char* what) {
        const Token& t = peek(what);
        if (t.kind != TokenKind::Integer || t.number < 0 || t.number > double(UINT32_MAX))
            fail(std::string("expected a non-negative integer for ") + what);
        return uint32_t(next(what).number);
    }
    // A count of items of tokensPerItem tokens each, checked against the data that is left
    // before anybody allocates for it.
    size_t readcount(const char* what, size_t tokensPerItem) {
        size_t count = readinteger(what);
        if (count > remaining() / tokensPerItem)
            fail(std::string(object.type) + " declares " + std::to_string(count) + " " + what +
                 " but holds data for " + std::to_string(remaining() / tokensPerItem));
        return count;
    }
    uint32_t readindex(const char* what, size_t limit, const char* of) {
        const Token& t = peek(what);
        if (t.kind == TokenKind::Integer && t.number >= double(limit))
            fail(std::string(what) + " " + wholenumber(t.number) + " beyond " +
                 std::to_string(limit) + " " + of);
        return readinteger(what);
    }
    std::vector<Vec3> readvectors(const char* what) {
        size_t count = readcount(what, 3);
        std::vector<Vec3> vectors(count);
        for (Vec3& v : vectors)
            for (double& component : v)
                component = readnumber(what);
        return vectors;
    }
};

struct FaceList {
    std::vector<uint32_t> corners;     // all faces' indices, one after another
    std::vector<uint32_t> firstCorner; // per face, plus one past the end
    size_t size() const { return firstCorner.size() - 1; }
    uint32_t cornercount(size_t face) const { return firstCorner[face + 1] - firstCorner[face]; }
};

FaceList readfaces(DataReader& r, const char* what, size_t limit, const char* of) {
    FaceList faces;
    // Every face holds at least its corner count.
    size_t count = r.readcount("faces", 1);
    faces.firstCorner.reserve(count + 1);
    faces.firstCorner.push_back(0);
    for (size_t f = 0; f < count; ++f) {
        size_t corners = r.readcount("face corners", 1);
        for (size_t c = 0; c < corners; ++c)
            faces.corners.push_back(r.readindex(what, limit, of));
        faces.firstCorner.push_back(uint32_t(faces.corners.size()));
    }
    return faces;
}

struct XMesh {
    std::vector<Vec3> positions;
    FaceList faces;
    std::vector<Vec3> normals;
    FaceList normalFaces; // empty when the mesh has no MeshNormals
    std::vector<std::array<float, 2>> texcoords;
};

void readnormals(const DataObject& object, const TokenList& list, XMesh& mesh) {
    DataReader r{object, list};
    mesh.normals = r.readvectors("normals");
    mesh.normalFaces = readfaces(r, "normal index", mesh.normals.size(), "normals");
    if (mesh.normalFaces.size() != mesh.faces.size())
        r.fail("MeshNormals has " + std::to_string(mesh.normalFaces.size()) + " faces, the mesh " +
               std::to_string(mesh.faces.size()));
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        if (mesh.normalFaces.cornercount(f) != mesh.faces.cornercount(f))
            r.fail("MeshNormals face " + std::to_string(f) + " has " +
                   std::to_string(mesh.normalFaces.cornercount(f)) + " corners, the mesh face " +
                   std::to_string(mesh.faces.cornercount(f)));
}

void readtexcoords(const DataObject& object, const TokenList& list, XMesh& mesh) {
    DataReader r{object, list};
    size_t count = r.readcount("texture coordinates", 2);
    if (count < mesh.positions.size())
        r.fail(std::to_string(count) + " texture coordinates for " +
               std::to_string(mesh.positions.size()) + " vertices");
    mesh.texcoords.resize(count);
    for (auto& uv : mesh.texcoords)
        for (float& component : uv)
            component = float(r.readnumber("texture coordinates"));
}

// Skin weights name vertices of the mesh; a file whose weights point past them is broken.
void checkskinweights(const DataObject& object, const TokenList& list, const XMesh& mesh) {
    DataReader r{object, list};
    if (r.peek("frame name").kind != TokenKind::String)
        r.fail("expected the frame name of SkinWeights");
    r.next("frame name");
    size_t count = r.readcount("weights", 2);
    for (size_t i = 0; i < count; ++i)
        r.readindex("skin weight vertex", mesh.positions.size(), "vertices");
}

XMesh readmesh(const DataObject& object, const TokenList& list) {
    XMesh mesh;
    DataReader r{object, list};
    mesh.positions = r.readvectors("vertices");
    mesh.faces = readfaces(r, "face index", mesh.positions.size(), "vertices");
    bool haveNormals = false, haveTexcoords = false;
    for (const DataObject& child : object.children) {
        if (typeis(child, "MeshNormals") && !haveNormals) {
            readnormals(child, list, mesh);
            haveNormals = true;
        } else if (typeis(child, "MeshTextureCoords") && !haveTexcoords) {
            readtexcoords(child, list, mesh);
            haveTexcoords = true;
        } else if (typeis(child, "SkinWeights")) {
            checkskinweights(child, list, mesh);
        }
    }
    return mesh;
}

Transform readtransform(const DataObject& object, const TokenList& list) {
    DataReader r{object, list};
    Transform m;
    for (double& element : m)
        element = r.readnumber("frame matrix");
    return m;
}

// a then b: p * a * b.
Transform compose(const Transform& a, const Transform& b) {
    Transform result{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            for (size_t k = 0; k < 4; ++k)
                result[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return result;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 subtract(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 normalized(const Vec3& v) {
    double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return length > 0 ? Vec3{v[0] / length, v[1] / length, v[2] / length} : v;
}

Vec3 transformpoint(const Vec3& p, const Transform& m) {
    Vec3 out;
    for (size_t j = 0; j < 3; ++j)
        out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + m[12 + j];
    return out;
}

// Normals go through the inverse transpose of the upper 3x3, here its cofactor matrix (rows are
// cross products of the other two rows) with the determinant's sign; scale is normalised away.
struct NormalTransform {
    std::array<Vec3, 3> rows;
};
NormalTransform normaltransform(const Transform& m) {
    Vec3 r0{m[0], m[1], m[2]}, r1{m[4], m[5], m[6]}, r2{m[8], m[9], m[10]};
    NormalTransform n{{cross(r1, r2), cross(r2, r0), cross(r0, r1)}};
    double determinant = r0[0] * n.rows[0][0] + r0[1] * n.rows[0][1] + r0[2] * n.rows[0][2];
    if (determinant < 0)
        for (Vec3& row : n.rows)
            for (double& e : row)
                e = -e;
    return n;
}
Vec3 transformnormal(const Vec3& v, const NormalTransform& n) {
    Vec3 out;
    for (size_t j = 0; j < 3; ++j)
        out[j] = v[0] * n.rows[0][j] + v[1] * n.rows[1][j] + v[2] * n.rows[2][j];
    return normalized(out);
}

// Per-position normals from the faces, for meshes that bring none: the area-weighted sum of the
// faces' normals (clockwise corners as seen from outside give an outward cross product).
std::vector<Vec3> facenormalsperposition(const XMesh& mesh) {
    std::vector<Vec3> sums(mesh.positions.size(), Vec3{0, 0, 0});
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (mesh.faces.cornercount(f) < 3) continue;
        const uint32_t* c = &mesh.faces.corners[mesh.faces.firstCorner[f]];
        for (uint32_t j = 1; j + 1 < mesh.faces.cornercount(f); ++j) {
            Vec3 n = cross(subtract(mesh.positions[c[j]], mesh.positions[c[0]]),
                           subtract(mesh.positions[c[j + 1]], mesh.positions[c[0]]));
            for (uint32_t corner : {c[0], c[j], c[j + 1]})
                for (size_t k = 0; k < 3; ++k)
                    sums[corner][k] += n[k];
        }
    }
    for (Vec3& n : sums)
        n = normalized(n);
    return sums;
}

struct MeshAppender {
    const XMesh& mesh;
    const Transform& transform;
    NormalTransform normals;
    std::vector<Vec3> derivedNormals;
    MeshBlocks& out;
    std::unordered_map<uint64_t, uint16_t> cornerVertex;
    const DataObject& object;
    const TokenList& list;

    uint16_t vertexfor(uint32_t position, uint32_t normal) {
        uint64_t key = (uint64_t(normal) << 32) | position;
        auto found = cornerVertex.find(key);
        if (found != cornerVertex.end()) return found->second;
        if (out.vertices.size() >= maxMeshVertices)
            throw XFileError(describeposition(list, object.position) +
                             ": the mesh needs more than " + std::to_string(maxMeshVertices) +
                             " vertices");
        Vec3 p = transformpoint(mesh.positions[position], transform);
        Vec3 n = transformnormal(
            normal == noNormal ? derivedNormals[position] : mesh.normals[normal], normals);
        D3DVERTEX v{float(p[0]), float(p[1]), float(p[2]), float(n[0]),
                    float(n[1]), float(n[2]), 0,           0};
        if (!mesh.texcoords.empty())
            v.tu = mesh.texcoords[position][0], v.tv = mesh.texcoords[position][1];
        uint16_t index = uint16_t(out.vertices.size());
        out.vertices.push_back(v);
        cornerVertex.emplace(key, index);
        return index;
    }

    void appendface(size_t f) {
        uint32_t count = mesh.faces.cornercount(f);
        if (count < 3) return; // a point or an edge draws nothing
        const uint32_t* positions = &mesh.faces.corners[mesh.faces.firstCorner[f]];
        const uint32_t* normalIndices =
            mesh.normalFaces.firstCorner.empty()
                ? nullptr
                : &mesh.normalFaces.corners[mesh.normalFaces.firstCorner[f]];
        auto corner = [&](uint32_t j) {
            return vertexfor(positions[j], normalIndices ? normalIndices[j] : noNormal);
        };
        uint16_t first = corner(0);
        uint16_t previous = corner(1);
        for (uint32_t j = 2; j < count; ++j) {
            uint16_t current = corner(j);
            out.indices.insert(out.indices.end(), {first, previous, current});
            previous = current;
        }
    }
};

void appendmesh(const DataObject& object, const TokenList& list, const Transform& transform,
                MeshBlocks& out) {
    XMesh mesh = readmesh(object, list);
    MeshAppender appender{mesh, transform, normaltransform(transform), {}, out, {}, object, list};
    if (mesh.normalFaces.firstCorner.empty())
        appender.derivedNormals = facenormalsperposition(mesh);
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        appender.appendface(f);
}

struct SceneWalk {
    const std::vector<DataObject>& top;
    const TokenList& list;
    MeshBlocks& out;

    const DataObject* topmesh(std::string_view name) const {
        for (const DataObject& object : top)
            if (typeis(object, "Mesh") && !name.empty() && object.name == name) return &object;
        return nullptr;
    }

    void walkframe(const DataObject& frame, const Transform& parent) {
        Transform world = parent;
        for (const DataObject& child : frame.children)
            if (typeis(child, "FrameTransformMatrix")) {
                world = compose(readtransform(child, list), parent);
                break;
            }
        for (const DataObject& child : frame.children) {
            if (child.isReference) {
                if (const DataObject* mesh = topmesh(child.name))
                    appendmesh(*mesh, list, world, out);
            } else if (typeis(child, "Mesh")) {
                appendmesh(child, list, world, out);
            } else if (typeis(child, "Frame")) {
                walkframe(child, world);
            }
        }
    }
};

// Names of top-level meshes that frames refer to: those are drawn where they are referenced.
void collectreferences(const DataObject& object, std::set<std::string_view>& names) {
    for (const DataObject& child : object.children) {
        if (child.isReference)
            names.insert(child.name);
        else if (typeis(child, "Frame"))
            collectreferences(child, names);
    }
}

} // namespace

MeshBlocks buildmesh(const std::vector<DataObject>& objects, const TokenList& list) {
    MeshBlocks out;
    SceneWalk walk{objects, list, out};
    std::set<std::string_view> referenced;
    for (const DataObject& object : objects)
        if (typeis(object, "Frame")) collectreferences(object, referenced);
    for (const DataObject& object : objects) {
        if (typeis(object, "Frame")) {
            walk.walkframe(object, identitytransform);
        } else if (typeis(object, "Mesh") &&
                   !(object.name.size() && referenced.count(object.name))) {
            appendmesh(object, list, identitytransform, out);
        }
    }
    if (out.indices.empty()) throw XFileError("no mesh with faces in the file");
    return out;
}
