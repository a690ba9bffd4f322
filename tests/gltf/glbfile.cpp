/*
 * Reads a binary glTF file into its JSON and its binary chunk, then flattens the default scene
 * into world-space triangles. readglbfile has to succeed first, since the other functions index
 * the JSON and the bytes on the strength of its checks. worldtriangles starts at the scene's root
 * nodes and appendnode descends from there, multiplying each node's matrix onto its parent's and
 * turning accessor data into transformed corners. Matrices are column-major throughout: the
 * element at a row and column sits at column * 4 + row.
 */
#include "glbfile.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Assembles a little-endian value byte by byte, whatever the host's byte order: 02 00 00 00 gives
// 2. The caller makes sure that four bytes exist from at onward.
uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}

// Elements 12 to 14 hold the translation. There is no divide by w, so the matrix must be affine,
// as products of node matrices are.
Vec3 transformpoint(const Mat4& m, const Vec3& p) {
    Vec3 out;
    for (size_t row = 0; row < 3; ++row)
        out[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    return out;
}

// Normals through the inverse transpose of the upper 3x3: its cofactors, with the determinant's
// sign, then normalised.
Vec3 transformnormal(const Mat4& m, const Vec3& n) {
    auto at = [&](size_t row, size_t column) { return m[column * 4 + row]; };
    double c[3][3];
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) {
            // Taking the indices cyclically builds the cofactor's sign in, with no alternating
            // factor. For i = 0, j = 1 they are 1, 2 and 2, 0, giving at(1,2) * at(2,0) - at(1,0)
            // * at(2,2), which is the minor already negated.
            size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            c[i][j] = at(i1, j1) * at(i2, j2) - at(i1, j2) * at(i2, j1);
        }
    // Only the sign is used: dividing by the determinant would change just the length, which is
    // normalised below, and a mirroring matrix would otherwise flip the normal.
    double determinant = at(0, 0) * c[0][0] + at(0, 1) * c[0][1] + at(0, 2) * c[0][2];
    Vec3 out;
    for (size_t i = 0; i < 3; ++i)
        out[i] = (c[i][0] * n[0] + c[i][1] * n[1] + c[i][2] * n[2]) * (determinant < 0 ? -1 : 1);
    double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    // A zero normal stays zero here instead of becoming NaN.
    if (length > 0)
        for (double& e : out)
            e /= length;
    return out;
}

// Depth first: a node's own triangles go out before those of its children, which receive this
// node's world matrix as their parent. The nodes must form a tree for the recursion to end.
void appendnode(const GlbFile& glb, int index, const Mat4& parent,
                std::vector<WorldTriangle>& out) {
    const nlohmann::json& node = glb.json["nodes"][size_t(index)];
    Mat4 world = multiply(parent, nodematrix(node));
    if (node.contains("mesh"))
        for (const nlohmann::json& primitive :
             glb.json["meshes"][node["mesh"].get<size_t>()]["primitives"]) {
            const nlohmann::json& attributes = primitive["attributes"];
            std::vector<double> positions = accessorvalues(glb, attributes["POSITION"]);
            std::vector<double> normals = accessorvalues(glb, attributes["NORMAL"]);
            std::vector<double> uvs;
            if (attributes.contains("TEXCOORD_0"))
                uvs = accessorvalues(glb, attributes["TEXCOORD_0"]);
            std::vector<double> indices = accessorvalues(glb, primitive["indices"]);
            // Indices are read as a plain triangle list, and an incomplete group at the end is
            // dropped: 7 indices give 2 triangles.
            for (size_t i = 0; i + 2 < indices.size(); i += 3) {
                WorldTriangle triangle;
                for (size_t k = 0; k < 3; ++k) {
                    // The index went through a double, which holds every 32-bit integer exactly,
                    // so the cast back loses nothing.
                    size_t v = size_t(indices[i + k]);
                    WorldCorner& c = triangle[k];
                    c.position = transformpoint(
                        world, {positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]});
                    c.normal = transformnormal(
                        world, {normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]});
                    if (!uvs.empty()) c.uv = {uvs[2 * v], uvs[2 * v + 1]};
                }
                out.push_back(triangle);
            }
        }
    if (node.contains("children"))
        for (int child : node["children"])
            appendnode(glb, child, world, out);
}

} // namespace

bool readglbfile(const std::string& path, GlbFile& glb, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    // The size test comes first because the words read here and below reach up to byte 19: a
    // 12-byte header, then the first chunk's length and type. A file that cannot be opened yields
    // no bytes and is refused here as well.
    if (bytes.size() < 20 || word(bytes, 0) != 0x46546C67 || word(bytes, 4) != 2 ||
        word(bytes, 8) != bytes.size()) {
        error = path + ": no glTF 2 header with the file's length";
        return false;
    }
    size_t jsonLength = word(bytes, 12);
    if (word(bytes, 16) != 0x4E4F534A || 20 + jsonLength > bytes.size() || jsonLength % 4) {
        error = path + ": no JSON chunk first";
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test turns into an error message.
    glb.json = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + long(20 + jsonLength),
                                     nullptr, false);
    if (glb.json.is_discarded()) {
        error = path + ": the JSON chunk does not parse";
        return false;
    }
    size_t at = 20 + jsonLength;
    // Clearing keeps a reused GlbFile from holding old bytes when the file has no binary chunk,
    // which is accepted.
    glb.binary.clear();
    if (at < bytes.size()) {
        // SIZE_MAX marks a tail too short for a chunk header, and testing it first keeps the type
        // from being read past the end. The chunk must fill the file exactly, so nothing may
        // follow it.
        size_t length = at + 8 <= bytes.size() ? word(bytes, at) : SIZE_MAX;
        if (length == SIZE_MAX || word(bytes, at + 4) != 0x004E4942 ||
            at + 8 + length != bytes.size()) {
            error = path + ": the binary chunk does not end the file";
            return false;
        }
        glb.binary.assign(bytes.begin() + long(at + 8), bytes.end());
    }
    return true;
}

std::vector<double> accessorvalues(const GlbFile& glb, int index) {
    const nlohmann::json& accessor = glb.json["accessors"][size_t(index)];
    const nlohmann::json& view = glb.json["bufferViews"][accessor["bufferView"].get<size_t>()];
    static const std::map<std::string, size_t> widths = {
        {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}};
    // This counts components, not items: 4 items of VEC3 give 12. A type outside the table makes
    // at() throw.
    size_t count = accessor["count"].get<size_t>() * widths.at(accessor["type"]);
    size_t offset = view.value("byteOffset", size_t(0)) + accessor.value("byteOffset", size_t(0));
    int type = accessor["componentType"];
    size_t size = type == 5126 || type == 5125 ? 4 : type == 5123 ? 2 : 1;
    // Data that would run past the binary chunk gives an empty vector, so callers can tell by the
    // size. Components are taken as tightly packed from offset.
    if (offset + count * size > glb.binary.size()) return {};
    std::vector<double> out(count);
    for (size_t i = 0; i < count; ++i) {
        if (type == 5126) {
            float value;
            // Copying the bytes avoids a misaligned float read, as offset need not be a multiple
            // of 4.
            std::memcpy(&value, &glb.binary[offset + 4 * i], 4);
            out[i] = value;
        } else if (type == 5125) {
            out[i] = word(glb.binary, offset + 4 * i);
        } else if (type == 5123) {
            // The low byte comes first: 34 12 in hex gives 0x1234.
            out[i] = glb.binary[offset + 2 * i] | glb.binary[offset + 2 * i + 1] << 8;
        } else {
            out[i] = glb.binary[offset + i];
        }
    }
    return out;
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (size_t column = 0; column < 4; ++column)
        for (size_t row = 0; row < 4; ++row)
            for (size_t k = 0; k < 4; ++k)
                out[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return out;
}

// A matrix given whole takes precedence; otherwise absent parts default to no move, no turn and
// unit scale.
Mat4 nodematrix(const nlohmann::json& node) {
    if (node.contains("matrix")) return node["matrix"].get<Mat4>();
    std::array<double, 3> t{0, 0, 0}, s{1, 1, 1};
    std::array<double, 4> q{0, 0, 0, 1};
    if (node.contains("translation")) t = node["translation"].get<std::array<double, 3>>();
    if (node.contains("scale")) s = node["scale"].get<std::array<double, 3>>();
    if (node.contains("rotation")) q = node["rotation"].get<std::array<double, 4>>();
    double x = q[0], y = q[1], z = q[2], w = q[3];
    // The quaternion is stored x, y, z, w and must have unit length. For (0, √½, 0, √½), r[0][0]
    // is 0, r[0][2] is 1 and r[2][0] is -1: a quarter turn about y that takes +z to +x.
    double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                      {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                      {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat4 m{};
    // Scaling whole columns applies the scale before the rotation; the translation set afterwards
    // acts last.
    for (size_t column = 0; column < 3; ++column)
        for (size_t row = 0; row < 3; ++row)
            m[column * 4 + row] = r[row][column] * s[column];
    m[12] = t[0], m[13] = t[1], m[14] = t[2], m[15] = 1;
    return m;
}

std::vector<WorldTriangle> worldtriangles(const GlbFile& glb) {
    std::vector<WorldTriangle> out;
    const Mat4 identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A file that names no default scene gets scene 0.
    for (int root : glb.json["scenes"][glb.json.value("scene", 0)]["nodes"])
        appendnode(glb, root, identity, out);
    return out;
}
