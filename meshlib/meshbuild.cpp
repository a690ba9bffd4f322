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

namespace {

using Vec3 = std::array<double, 3>;
// Row-major 4x4, points are row vectors: p' = p * M.
using Transform = FrameMatrix;

constexpr Transform identitytransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr uint32_t noNormal = UINT32_MAX;

bool isvaluelist(TokenKind kind) {
    return kind == TokenKind::IntegerList || kind == TokenKind::FloatList;
}

bool typeis(const DataObject& object, const char* type) {
    return object.type.size() == std::strlen(type) &&
           strncasecmp(object.type.data(), type, object.type.size()) == 0;
}

std::string wholenumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// One value of an object's data: an Integer, Float or String token, or one element of a list.
struct Value {
    TokenKind kind;
    uint32_t position;
    double number;
};

// Reads an object's data values in order, checking kinds, counts and index ranges.
struct DataReader {
    const DataObject& object;
    const TokenList& list;
    size_t run = 0;      // in object.data
    uint32_t token = 0;  // in list.tokens
    size_t element = 0;  // in the token, when it is a list
    size_t consumed = 0; // values read so far

    DataReader(const DataObject& o, const TokenList& l) : object(o), list(l) {
        if (!object.data.empty()) token = object.data[0].first;
    }

    bool atend() const { return consumed >= object.valueCount; }
    size_t remaining() const { return object.valueCount - consumed; }
    Value current() const {
        const Token& t = list.tokens[token];
        switch (t.kind) {
        case TokenKind::IntegerList:
            return {TokenKind::Integer, t.position, listvalue(list, t, element)};
        case TokenKind::FloatList:
            return {TokenKind::Float, t.position, listvalue(list, t, element)};
        default:
            return {t.kind, t.position, isnumbertoken(t.kind) ? t.number : 0};
        }
    }
    void advance() {
        ++consumed;
        const Token& t = list.tokens[token];
        if ((t.kind == TokenKind::IntegerList || t.kind == TokenKind::FloatList) &&
            ++element < valuecount(list, t))
            return;
        nexttoken();
    }
    void nexttoken() {
        element = 0;
        if (++token == object.data[run].end && run + 1 < object.data.size())
            token = object.data[++run].first;
    }
    // How many values of a list are left where the reader stands (0 when it is not in a list).
    size_t leftinlist() const {
        if (atend()) return 0;
        const Token& t = list.tokens[token];
        bool isList = t.kind == TokenKind::FloatList || t.kind == TokenKind::IntegerList;
        return isList ? valuecount(list, t) - element : 0;
    }
    // Element i after the reader's place in its list, and the step past count of them.
    double listahead(size_t i) const { return listvalue(list, list.tokens[token], element + i); }
    void skipinlist(size_t count) {
        consumed += count;
        element += count;
        if (element == valuecount(list, list.tokens[token])) nexttoken();
    }
    // The number tokens that follow one another from the reader's place in its run, up to
    // limit of them: copied to out and stepped past. Returns how many (0 in a list).
    size_t takenumbers(double* out, size_t limit) {
        if (atend() || isvaluelist(list.tokens[token].kind)) return 0;
        const Token* t = &list.tokens[token];
        size_t inRun = object.data[run].end - token;
        size_t taken = 0;
        while (taken < std::min(limit, inRun) && isnumbertoken(t[taken].kind)) {
            out[taken] = t[taken].number;
            ++taken;
        }
        if (taken) steptokens(taken);
        return taken;
    }
    // Steps past count single tokens of the current run.
    void steptokens(size_t count) {
        consumed += count;
        token += uint32_t(count - 1);
        nexttoken();
    }
    // Reads count numbers into out. Binary files hold them in lists, text files in runs of
    // single tokens; each stretch is copied in one loop. Anything else goes value by value,
    // which names the fault.
    void readnumbers(double* out, size_t count, const char* what) {
        while (count > 0) {
            size_t take = std::min(count, leftinlist());
            if (take == 0) {
                size_t taken = takenumbers(out, count);
                if (taken == 0) {
                    taken = 1;
                    *out = readnumber(what);
                }
                out += taken;
                count -= taken;
                continue;
            }
            for (size_t i = 0; i < take; ++i)
                out[i] = listahead(i);
            skipinlist(take);
            out += take;
            count -= take;
        }
    }
    [[noreturn]] void fail(const std::string& what) const {
        uint32_t position = !atend() ? current().position
                            : object.data.empty()
                                ? object.position
                                : list.tokens[object.data.back().end - 1].position;
        throw XFileError(describeposition(list, position) + ": " + what);
    }
    // The faults' messages are built out of line, away from the loops that read the values.
    [[noreturn, gnu::cold, gnu::noinline]] void failending(const char* what) const {
        fail(std::string(object.type) + " ends before its " + what);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void failkind(const char* expected,
                                                         const char* what) const {
        fail(std::string("expected ") + expected + " for " + what);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void failbeyond(const char* what, double index,
                                                           size_t limit, const char* of) const {
        fail(std::string(what) + " " + wholenumber(index) + " beyond " + std::to_string(limit) +
             " " + of);
    }
    // The next value, left unread, so that a fault names its line.
    Value peek(const char* what) const {
        if (atend()) [[unlikely]]
            failending(what);
        return current();
    }
    double readnumber(const char* what) {
        Value v = peek(what);
        if (v.kind != TokenKind::Integer && v.kind != TokenKind::Float) [[unlikely]]
            failkind("a number", what);
        advance();
        return v.number;
    }
    // The integer at an IntegerList's current element, if that is where the reader stands:
    // binary face lists are read this way, without a double in between.
    bool atintegerlist() const {
        return !atend() && list.tokens[token].kind == TokenKind::IntegerList;
    }
    uint32_t takelistinteger() {
        const Token& t = list.tokens[token];
        uint32_t value = listinteger(list, t, element);
        ++consumed;
        if (++element == t.span.length / 4) nexttoken();
        return value;
    }
    uint32_t readinteger(const char* what) {
        if (atintegerlist()) return takelistinteger();
        Value v = peek(what);
        if (v.kind != TokenKind::Integer || v.number < 0 || v.number > double(UINT32_MAX))
            [[unlikely]]
            failkind("a non-negative integer", what);
        advance();
        return uint32_t(v.number);
    }
    // A count of items of valuesPerItem values each, checked against the data that is left
    // before anybody allocates for it.
    size_t readcount(const char* what, size_t valuesPerItem) {
        size_t count = readinteger(what);
        if (count > remaining() / valuesPerItem)
            fail(std::string(object.type) + " declares " + std::to_string(count) + " " + what +
                 " but holds data for " + std::to_string(remaining() / valuesPerItem));
        return count;
    }
    uint32_t readindex(const char* what, size_t limit, const char* of) {
        if (atintegerlist()) {
            uint32_t index = listinteger(list, list.tokens[token], element);
            if (index >= limit) [[unlikely]]
                failbeyond(what, index, limit, of);
            return takelistinteger();
        }
        Value v = peek(what);
        if (v.kind == TokenKind::Integer && v.number >= double(limit)) [[unlikely]]
            failbeyond(what, v.number, limit, of);
        return readinteger(what);
    }
    // Whole vectors from the number tokens that follow one another in the current run, up to
    // limit of them; returns how many.
    size_t takevectors(Vec3* out, size_t limit) {
        if (atend() || isvaluelist(list.tokens[token].kind)) return 0;
        const Token* t = &list.tokens[token];
        size_t inRun = object.data[run].end - token;
        size_t taken = 0;
        for (; taken < limit && 3 * taken + 3 <= inRun; ++taken, t += 3) {
            if (!isnumbertoken(t[0].kind) || !isnumbertoken(t[1].kind) || !isnumbertoken(t[2].kind))
                break;
            out[taken] = {t[0].number, t[1].number, t[2].number};
        }
        if (taken) steptokens(3 * taken);
        return taken;
    }
    // A count, then count vectors of three numbers; those wholly inside a list or a run of
    // number tokens are copied in one loop.
    std::vector<Vec3> readvectors(const char* what) {
        size_t count = readcount(what, 3);
        std::vector<Vec3> vectors(count);
        for (size_t i = 0; i < count;) {
            size_t whole = std::min(count - i, leftinlist() / 3);
            for (size_t k = 0; k < whole; ++k)
                vectors[i + k] = {listahead(3 * k), listahead(3 * k + 1), listahead(3 * k + 2)};
            if (whole) {
                skipinlist(3 * whole);
                i += whole;
            } else if (size_t taken = takevectors(&vectors[i], count - i)) {
                i += taken;
            } else {
                readnumbers(vectors[i++].data(), 3, what);
            }
        }
        return vectors;
    }
    // A text face: its corner count and corners as one stretch of integer tokens in the current
    // run, every corner below limit. Taken into corners at once when it is all that; otherwise
    // nothing is taken and the value-by-value way reads it (and names the fault).
    bool takeintegerface(std::vector<uint32_t>& corners, size_t limit) {
        if (atend() || list.tokens[token].kind != TokenKind::Integer) return false;
        const Token* t = &list.tokens[token];
        size_t inRun = object.data[run].end - token;
        if (t->number < 0 || t->number >= double(inRun)) return false;
        size_t listed = size_t(t->number);
        size_t mark = corners.size();
        for (size_t c = 1; c <= listed; ++c) {
            if (t[c].kind != TokenKind::Integer || t[c].number < 0 ||
                t[c].number >= double(limit)) {
                corners.resize(mark);
                return false;
            }
            corners.push_back(uint32_t(t[c].number));
        }
        steptokens(1 + listed);
        return true;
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
    faces.corners.reserve(std::min(r.remaining(), 3 * count));
    for (size_t f = 0; f < count; ++f) {
        size_t left = r.atintegerlist() ? r.leftinlist() : 0;
        size_t listed = left ? size_t(r.listahead(0)) : 0;
        if (left && listed < left) {
            // A binary face wholly inside an integer list: its count and corners are taken
            // straight from the list, the corners checked as readindex does.
            for (size_t c = 1; c <= listed; ++c) {
                uint32_t index = uint32_t(r.listahead(c));
                if (index >= limit) [[unlikely]]
                    r.failbeyond(what, index, limit, of);
                faces.corners.push_back(index);
            }
            r.skipinlist(1 + listed);
        } else if (!r.takeintegerface(faces.corners, limit)) {
            size_t corners = r.readcount("face corners", 1);
            for (size_t c = 0; c < corners; ++c)
                faces.corners.push_back(r.readindex(what, limit, of));
        }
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
    std::vector<double> read(2 * count);
    r.readnumbers(read.data(), read.size(), "texture coordinates");
    mesh.texcoords.resize(count);
    for (size_t i = 0; i < count; ++i)
        mesh.texcoords[i] = {float(read[2 * i]), float(read[2 * i + 1])};
}

// Skin weights name vertices of the mesh; a file whose weights point past them is broken.
void checkskinweights(const DataObject& object, const TokenList& list, const XMesh& mesh) {
    DataReader r{object, list};
    if (r.peek("frame name").kind != TokenKind::String)
        r.fail("expected the frame name of SkinWeights");
    r.advance();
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

constexpr uint32_t noVertex = UINT32_MAX;

struct MeshAppender {
    const XMesh& mesh;
    const Transform& transform;
    NormalTransform normals;
    std::vector<Vec3> derivedNormals;
    MeshBlocks& out;
    const DataObject& object;
    const TokenList& list;
    // The output vertices made from each position, as a chain: the first one per position, then
    // per vertex (counted from this mesh's first) the next with the same position and its normal.
    struct ChainLink {
        uint32_t next, normal;
    };
    std::vector<uint32_t> firstVertexOf;
    std::vector<ChainLink> chain;
    size_t firstVertex;

    MeshAppender(const XMesh& m, const Transform& t, MeshBlocks& o, const DataObject& obj,
                 const TokenList& l)
        : mesh(m), transform(t), normals(normaltransform(t)), out(o), object(obj), list(l),
          firstVertexOf(m.positions.size(), noVertex), firstVertex(o.vertices.size()) {}

    uint16_t vertexfor(uint32_t position, uint32_t normal) {
        for (uint32_t v = firstVertexOf[position]; v != noVertex; v = chain[v].next)
            if (chain[v].normal == normal) return uint16_t(firstVertex + v);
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
        uint32_t made = uint32_t(out.vertices.size() - firstVertex);
        chain.push_back({firstVertexOf[position], normal});
        firstVertexOf[position] = made;
        out.vertices.push_back(v);
        return uint16_t(out.vertices.size() - 1);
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
            out.indices.push_back(first);
            out.indices.push_back(previous);
            out.indices.push_back(current);
            previous = current;
        }
    }
};

void appendmesh(const DataObject& object, const TokenList& list, const Transform& transform,
                MeshBlocks& out) {
    XMesh mesh = readmesh(object, list);
    MeshAppender appender(mesh, transform, out, object, list);
    if (mesh.normalFaces.firstCorner.empty())
        appender.derivedNormals = facenormalsperposition(mesh);
    appender.chain.reserve(mesh.positions.size());
    out.vertices.reserve(out.vertices.size() + mesh.positions.size());
    out.indices.reserve(out.indices.size() + 3 * mesh.faces.size());
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        appender.appendface(f);
    ++out.meshes;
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
        ++out.frames;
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

FrameMatrix compose(const FrameMatrix& a, const FrameMatrix& b) {
    FrameMatrix result{};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            for (size_t k = 0; k < 4; ++k)
                result[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return result;
}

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
