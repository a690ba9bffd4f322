// The glTF 2.0 form of a scene. X files are left-handed with row vectors and clockwise front
// faces; glTF is right-handed with column vectors and counter-clockwise front faces. Negating z
// (positions, normals, translations, and the matrices as S * M * S with S = diag(1, 1, -1)) turns
// the one into the other except for the sense of each triangle, which is turned back by writing
// its corners as a, c, b. Texture rows count from the top in both.
#include "meshlib/gltf/glbwriter.h"

#include "meshlib/gltf/bmppng.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>

namespace {

using Vec3d = std::array<double, 3>;
using Quaternion = std::array<double, 4>; // x, y, z, w as glTF writes them

// ---- JSON text ----

// Valid UTF-8 is kept; any other byte is taken as Latin-1, which old exporters wrote.
std::string jsonstring(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // The lead byte tells the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. Bytes from
            // 0x80 to 0xC1 cannot start a sequence and give 0, which sends them to the Latin-1
            // branch.
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // The length test comes before the continuation bytes are read, so a sequence cut off
            // by the end of the text is not read past it; its bytes are then taken one by one as
            // Latin-1.
            bool valid = length > 0 && i + length <= text.size() && c < 0xF5;
            for (size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out.append(text.substr(i, length));
                // The loop's own step adds the last one.
                i += length - 1;
            } else {
                // A Latin-1 byte becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and then 0x80
                // | 0x29 = 0xA9.
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            }
        }
    }
    return out + "\"";
}

// %.9g gives every float back exactly.
std::string jsonnumber(double value) {
    char text[32];
    // JSON has no form for infinity or NaN, so such a value is written as 0 to keep the whole text
    // parseable.
    std::snprintf(text, sizeof text, "%.9g", std::isfinite(value) ? value : 0.0);
    return text;
}

// The opening bracket makes the size 1, so the comma starts with the second value, and an empty
// container gives "[]". The same test serves the two list writers below.
template <typename Numbers> std::string jsonnumbers(const Numbers& values) {
    std::string out = "[";
    for (const auto& v : values)
        out += (out.size() > 1 ? "," : "") + jsonnumber(double(v));
    return out + "]";
}

// The items must already be JSON text; they are joined without quoting or escaping.
std::string jsonlist(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const std::string& item : items)
        out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

// Integers go through to_string because jsonnumber keeps nine digits only: 1234567890 would come
// out as 1.23456789e+09.
std::string jsonindices(const std::vector<int>& values) {
    std::string out = "[";
    for (int v : values)
        out += (out.size() > 1 ? "," : "") + std::to_string(v);
    return out + "]";
}

// An object built up as text in the order of the calls. The value given to field must be finished
// JSON, with strings already passed through jsonstring; keys are neither escaped nor checked for
// repeats, so each may be given once only.
struct JsonObject {
    std::string body;
    JsonObject& field(const char* key, const std::string& json) {
        body += (body.empty() ? "\"" : ",\"") + std::string(key) + "\":" + json;
        return *this;
    }
    // An int, the literal 0 included, matches this overload exactly and is written as a number.
    JsonObject& field(const char* key, int value) { return field(key, std::to_string(value)); }
    std::string text() const { return "{" + body + "}"; }
};

// ---- conversion ----

bool finite(float value) {
    return std::isfinite(value);
}

Vec3f mirrored(const Vec3f& v) {
    return {v[0], v[1], -v[2]};
}

// The file's row-major row-vector matrix as glTF's column-major column-vector one, mirrored:
// the column-major storage of the transpose is the row-major storage of the matrix, and S * A * S
// negates the elements with exactly one of row and column 2.
Matrix4 gltfmatrix(const Matrix4& m) {
    // Six elements change sign: 2, 6 and 14 in row 2, and 8, 9 and 11 in column 2. Element 10 lies
    // in both and keeps its sign, while 14, the z translation, is negated as a position's z is.
    Matrix4 out = m;
    for (size_t column = 0; column < 4; ++column)
        for (size_t row = 0; row < 4; ++row)
            if ((row == 2) != (column == 2)) out[column * 4 + row] = -out[column * 4 + row];
    return out;
}

// The defaults are the values glTF assumes for a property that is absent, which lets
// placetransform leave out the parts that still hold them. A mirroring matrix shows as a negative
// x scale.
struct Trs {
    Vec3d translation{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    Vec3d scale{1, 1, 1};
    bool exact = true; // false when the matrix held shear or projection, which was dropped
};

Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3d& a, const Vec3d& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double length(const Vec3d& v) {
    return std::sqrt(dot(v, v));
}
Vec3d scaled(const Vec3d& v, double s) {
    return {v[0] * s, v[1] * s, v[2] * s};
}
Vec3d minus(const Vec3d& a, const Vec3d& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Quaternion normalizedquaternion(Quaternion q) {
    double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as !(n > 0) so that a NaN length is caught as well as zero; both give the identity
    // rotation instead of a division that would spread NaN.
    if (!(n > 0) || !std::isfinite(n)) return {0, 0, 0, 1};
    for (double& e : q)
        e /= n;
    return q;
}

// The quaternion of a rotation given by its columns.
Quaternion quaternionof(const std::array<Vec3d, 3>& c) {
    // r(i, j) = c[j][i]
    double r00 = c[0][0], r11 = c[1][1], r22 = c[2][2];
    // The columns must be of unit length, at right angles and right-handed. Each branch takes the
    // root for a component that is large enough to divide by, s being four times that component.
    // The identity has trace 3, so s = 4 and w = 1; a half turn about x has trace -1 and r00 = 1,
    // so the second branch gives s = 4 and x = 1, where the first would divide by zero.
    double trace = r00 + r11 + r22;
    Quaternion q;
    if (trace > 0) {
        double s = std::sqrt(trace + 1) * 2;
        q = {(c[1][2] - c[2][1]) / s, (c[2][0] - c[0][2]) / s, (c[0][1] - c[1][0]) / s, s / 4};
    } else if (r00 > r11 && r00 > r22) {
        double s = std::sqrt(1 + r00 - r11 - r22) * 2;
        q = {s / 4, (c[1][0] + c[0][1]) / s, (c[2][0] + c[0][2]) / s, (c[1][2] - c[2][1]) / s};
    } else if (r11 > r22) {
        double s = std::sqrt(1 + r11 - r00 - r22) * 2;
        q = {(c[1][0] + c[0][1]) / s, s / 4, (c[2][1] + c[1][2]) / s, (c[2][0] - c[0][2]) / s};
    } else {
        double s = std::sqrt(1 + r22 - r00 - r11) * 2;
        q = {(c[2][0] + c[0][2]) / s, (c[2][1] + c[1][2]) / s, s / 4, (c[0][1] - c[1][0]) / s};
    }
    return normalizedquaternion(q);
}

// Translation, rotation and scale of a glTF (column-major) matrix; columns that are not at
// right angles are made so (Gram-Schmidt), which keeps the nearest rotation.
Trs decompose(const Matrix4& a) {
    // The matrix must already be in glTF's layout, where elements 12 to 14 are the translation and
    // each group of four is a column.
    Trs trs;
    trs.translation = {a[12], a[13], a[14]};
    std::array<Vec3d, 3> columns;
    for (size_t j = 0; j < 3; ++j) {
        columns[j] = {a[j * 4], a[j * 4 + 1], a[j * 4 + 2]};
        trs.scale[j] = length(columns[j]);
    }
    // A negative determinant means a mirror, which no quaternion can hold, so it moves into the x
    // scale, and the division below turns column 0 round. For diag(2, 3, -4) the scale becomes
    // (-2, 3, 4) and the columns diag(-1, 1, -1), a half turn about y; multiplied together they
    // give the matrix back.
    if (dot(columns[0], cross(columns[1], columns[2])) < 0) {
        trs.scale[0] = -trs.scale[0];
    }
    // A column of length 0 has no direction to divide out, so translation and scale are returned
    // with the identity rotation.
    if (trs.scale[0] == 0 || trs.scale[1] == 0 || trs.scale[2] == 0) return trs;
    for (size_t j = 0; j < 3; ++j)
        columns[j] = scaled(columns[j], 1 / trs.scale[j]);
    const double tolerance = 1e-4;
    // The columns have unit length here, so the products are cosines and the tolerance means the
    // same angle at every scale. The last four tests find projection, which would sit in the
    // bottom row.
    trs.exact = std::abs(dot(columns[0], columns[1])) < tolerance &&
                std::abs(dot(columns[0], columns[2])) < tolerance &&
                std::abs(dot(columns[1], columns[2])) < tolerance && std::abs(a[3]) < tolerance &&
                std::abs(a[7]) < tolerance && std::abs(a[11]) < tolerance &&
                std::abs(a[15] - 1) < tolerance;
    // Column 0 keeps its direction, column 1 loses its part along column 0, and column 2 is
    // rebuilt as their cross product, which makes the set right-handed as quaternionof needs. The
    // scales were measured before this and are not corrected for shear. The floor of 1e-30
    // prevents a division by zero when the first two columns are parallel.
    columns[1] = minus(columns[1], scaled(columns[0], dot(columns[0], columns[1])));
    columns[1] = scaled(columns[1], 1 / std::max(length(columns[1]), 1e-30));
    columns[2] = cross(columns[0], columns[1]);
    trs.rotation = quaternionof(columns);
    return trs;
}

// A rotation key's quaternion (w, x, y, z) as a row-vector matrix. The keys hold the conjugate of
// the quaternion whose usual row-vector matrix would be the frame's: in files from several
// exporters whose first key is the frame's own pose, only this reading gives that pose back.
Matrix4 rotationmatrix(const Vec4f& key) {
    // Negating x, y and z takes the conjugate. For the key (0.7071, 0, 0, 0.7071) z becomes
    // -0.7071, so element 1 is -1 and element 4 is 1: the row vector (1, 0, 0) turns to (0, -1,
    // 0).
    double w = key[0], x = -double(key[1]), y = -double(key[2]), z = -double(key[3]);
    double n = std::sqrt(w * w + x * x + y * y + z * z);
    // Keys need not have unit length. An all-zero key is left undivided, and the formulas below
    // then give the identity matrix.
    if (n > 0) w /= n, x /= n, y /= n, z /= n;
    return {1 - 2 * (y * y + z * z),
            2 * (x * y + z * w),
            2 * (x * z - y * w),
            0,
            2 * (x * y - z * w),
            1 - 2 * (x * x + z * z),
            2 * (y * z + x * w),
            0,
            2 * (x * z + y * w),
            2 * (y * z - x * w),
            1 - 2 * (x * x + y * y),
            0,
            0,
            0,
            0,
            1};
}

// The inverse by Gauss-Jordan elimination with partial pivoting; identity when m is singular.
Matrix4 inverse(Matrix4 m) {
    // Every row operation on m is repeated on out; once m has been reduced to the identity, out
    // holds the inverse.
    Matrix4 out = identitymatrix;
    for (size_t column = 0; column < 4; ++column) {
        // Taking the largest element of the column as pivot keeps rounding errors down and handles
        // a matrix whose diagonal holds a 0 although it can be inverted.
        size_t pivot = column;
        for (size_t row = column + 1; row < 4; ++row)
            if (std::abs(m[row * 4 + column]) > std::abs(m[pivot * 4 + column])) pivot = row;
        if (std::abs(m[pivot * 4 + column]) < 1e-300) return identitymatrix;
        for (size_t k = 0; k < 4; ++k) {
            std::swap(m[column * 4 + k], m[pivot * 4 + k]);
            std::swap(out[column * 4 + k], out[pivot * 4 + k]);
        }
        // Held in a variable because the loop overwrites the pivot itself when k reaches column;
        // factor below is copied for the same reason.
        double scale = 1 / m[column * 4 + column];
        for (size_t k = 0; k < 4; ++k)
            m[column * 4 + k] *= scale, out[column * 4 + k] *= scale;
        for (size_t row = 0; row < 4; ++row) {
            if (row == column) continue;
            double factor = m[row * 4 + column];
            for (size_t k = 0; k < 4; ++k) {
                m[row * 4 + k] -= factor * m[column * 4 + k];
                out[row * 4 + k] -= factor * out[column * 4 + k];
            }
        }
    }
    return out;
}

// ---- the binary chunk ----

constexpr int targetVertices = 34962, targetIndices = 34963;
// These are the OpenGL codes glTF uses for component types. The code given to accessor must fit
// the element type of its vector, since nothing compares the two.
constexpr int typeFloat = 5126, typeUnsignedShort = 5123, typeUnsignedInt = 5125;

// The binary chunk as it grows, with the JSON of its views and accessors. A view or accessor is
// known by its place in the list, and that number is already written into other JSON, so entries
// may only be appended.
struct Buffers {
    std::vector<uint8_t> bytes;
    std::vector<std::string> views, accessors;

    int view(const void* data, size_t size, int target) {
        // Padding goes in front of the new data, so each view starts at a multiple of 4, as float
        // data needs. Three 16-bit indices at offset 0 end at 6, and the next view starts at 8;
        // byteLength still says 6.
        while (bytes.size() % 4)
            bytes.push_back(0);
        JsonObject v;
        v.field("buffer", 0).field("byteOffset", std::to_string(bytes.size()));
        v.field("byteLength", std::to_string(size));
        // A target of 0 leaves the property out; images, inverse bind matrices and animation data
        // are passed this way because they are neither vertex nor index data.
        if (target) v.field("target", target);
        const uint8_t* from = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
        views.push_back(v.text());
        return int(views.size() - 1);
    }

    // An accessor over count items of components (type "SCALAR", "VEC2", ...); bounds, when
    // given, are its min and max (required for positions and animation times).
    template <typename Component>
    int accessor(const std::vector<Component>& components, size_t count, const char* type,
                 int componentType, int target, bool bounds = false) {
        // components must hold count times the number of components that type names. Each accessor
        // gets a view of its own, so it needs no byte offset within the view.
        JsonObject a;
        a.field("bufferView",
                view(components.data(), components.size() * sizeof(Component), target));
        a.field("componentType", componentType).field("count", std::to_string(count));
        a.field("type", jsonstring(type));
        if (bounds && count > 0) {
            // The count test above guards this division. Six floats in two items give width 3, and
            // the float at i = 4 then counts towards component 1, the y.
            size_t width = components.size() / count;
            std::vector<double> low(width, std::numeric_limits<double>::infinity());
            std::vector<double> high(width, -std::numeric_limits<double>::infinity());
            for (size_t i = 0; i < components.size(); ++i) {
                low[i % width] = std::min(low[i % width], double(components[i]));
                high[i % width] = std::max(high[i % width], double(components[i]));
            }
            // Nine digits turn back into the same floats as those in the buffer, so the written
            // bounds match the data exactly.
            a.field("min", jsonnumbers(low)).field("max", jsonnumbers(high));
        }
        accessors.push_back(a.text());
        return int(accessors.size() - 1);
    }
};

std::vector<float> flattened(const std::vector<Vec3f>& vectors) {
    std::vector<float> out;
    out.reserve(3 * vectors.size());
    for (const Vec3f& v : vectors)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

// ---- the writer ----

struct GlbWriter {
    // The scene and the options are held by reference and must outlive the writer. The write
    // methods add to the lists below, and json() puts those together, so it has to run last.
    const Scene& scene;
    const GlbOptions& options;
    Buffers buffers;
    // The notes stand in the order they first arose; noted only serves to find repeats.
    std::vector<std::string> notes;
    std::set<std::string> noted;
    // Each entry is the finished JSON of one object, and its place in the list is its glTF index.
    // Other entries refer to it by that number, so nothing may be removed or reordered.
    std::vector<std::string> nodes, meshes, materials, textures, images, skins, animations;
    // Keyed by the name as texturename returns it, so "wood\oak.png" and "wood/oak.png" share one
    // texture.
    std::map<std::string, int> textureOf;
    std::vector<int> meshNode;  // per scene mesh: the first node that carries it, or -1
    std::vector<int> meshFrame; // per scene mesh: the frame of that node
    std::vector<int> parentOf;  // per scene node, or -1 for a root
    std::vector<int> gltfMesh;  // per scene mesh: its glTF mesh, or -1 when it has no triangles
    bool specularUsed = false;

    GlbWriter(const Scene& s, const GlbOptions& o) : scene(s), options(o) {}

    void note(const std::string& line) {
        // insert reports false for a line already present, so callers can note inside loops, or
        // work out the same thing twice, without repeating a message.
        if (noted.insert(line).second) notes.push_back(line);
    }

    // ---- textures ----

    static std::string uriof(const std::string& name) {
        // Bytes outside the listed characters are percent-escaped one at a time as they stand: "my
        // tex.png" gives "my%20tex.png". A percent sign is escaped too, so a name that already
        // holds escapes still points to the file of exactly that name.
        std::string uri;
        for (char character : name) {
            unsigned char c = static_cast<unsigned char>(character);
            // The test for 0 is needed because strchr also finds the terminator of its list and
            // would let a zero byte through unescaped.
            if (std::isalnum(c) || (c != 0 && std::strchr("-._~/", c))) {
                uri += char(c);
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", c);
                uri += escaped;
            }
        }
        return uri;
    }

    static std::vector<uint8_t> readbytes(const std::string& path) {
        // A file that cannot be opened gives an empty vector, which pngorjpeg then recognises as
        // neither type.
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // A BMP file as PNG bytes, or empty (and noted) when it cannot be converted.
    std::vector<uint8_t> bmpaspng(const std::string& path, const std::string& name) {
        std::vector<uint8_t> png;
        std::string error;
        if (!bmptopng(path, png, error)) {
            // The caller relies on the note made here and adds none of its own for a failed
            // conversion.
            note("texture \"" + name + "\" cannot be embedded (" + error + "); it is referenced");
            png.clear();
        }
        return png;
    }

    static const char* pngorjpeg(const std::vector<uint8_t>& bytes) {
        // The type is decided by the first bytes, not by the file name, so a PNG named .bmp is
        // embedded as it is. Each size test stands before the reads it covers.
        if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0)
            return "image/png";
        if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
            return "image/jpeg";
        return nullptr;
    }

    // The image of a texture inside the file, or empty when it cannot be.
    std::string embeddedimage(const std::string& name) {
        std::string path = options.textureFolder + "/" + name;
        std::error_code error;
        // The overload with an error code returns false instead of throwing when the path cannot
        // be examined.
        if (!std::filesystem::is_regular_file(path, error)) {
            note("texture \"" + name + "\" is not found beside the file; it is referenced");
            return {};
        }
        std::vector<uint8_t> bytes = readbytes(path);
        const char* type = pngorjpeg(bytes);
        // Only BMP data is converted; PNG and JPEG bytes go into the buffer unchanged. An empty
        // result from here makes texture() write a reference instead.
        if (!type && bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
            bytes = bmpaspng(path, name);
            type = bytes.empty() ? nullptr : "image/png";
        } else if (!type) {
            note("texture \"" + name + "\" is no PNG, JPEG or BMP file; it is referenced");
        }
        if (!type) return {};
        JsonObject image;
        image.field("bufferView", buffers.view(bytes.data(), bytes.size(), 0));
        image.field("mimeType", jsonstring(type));
        return image.text();
    }

    // The name a texture is referenced by: relative with forward slashes, since the .glb and
    // its textures travel together; an absolute path keeps its last part.
    std::string texturename(std::string name) {
        // Old files name textures with Windows separators.
        std::replace(name.begin(), name.end(), '\\', '/');
        // Runs after the backslashes have been turned, so doubled separators of either kind shrink
        // to one: "tex\\\\wood.bmp" with its separators doubled becomes "tex/wood.bmp".
        name.erase(std::unique(name.begin(), name.end(),
                               [](char a, char b) { return a == '/' && b == '/'; }),
                   name.end());
        // A drive letter counts as absolute even without a slash after it. Both "C:/tex/wood.bmp"
        // and "C:wood.bmp" become "wood.bmp", since the last part begins after the last slash or
        // colon.
        bool absolute = name.starts_with('/') || (name.size() > 1 && name[1] == ':');
        if (absolute) {
            std::string last = name.substr(name.find_last_of("/:") + 1);
            note("texture \"" + name + "\" is an absolute path; it is referenced as \"" + last +
                 "\"");
            name = last;
        }
        return name;
    }

    static bool pngorjpegname(const std::string& name) {
        std::string extension = std::filesystem::path(name).extension().string();
        for (char& c : extension)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
    }

    int texture(const std::string& written) {
        std::string name = texturename(written);
        // Looking the name up first means that a texture used by several materials is read,
        // converted and stored once.
        if (auto found = textureOf.find(name); found != textureOf.end()) return found->second;
        std::string image = options.embedTextures ? embeddedimage(name) : "";
        if (image.empty()) {
            // When the image is not embedded the file may not be at hand, so only the extension
            // can tell whether viewers will read it.
            if (!pngorjpegname(name))
                note("texture \"" + name +
                     "\" is referenced, but glTF viewers read PNG and JPEG images only" +
                     (options.embedTextures ? "" : " (--embed converts BMP files)"));
            image = JsonObject().field("uri", jsonstring(uriof(name))).text();
        }
        // An image and a texture are always added together, so the two lists have the same length
        // and a texture's index equals its image's.
        images.push_back(image);
        textures.push_back(JsonObject().field("source", int(images.size() - 1)).text());
        return textureOf[name] = int(textures.size() - 1);
    }

    // ---- materials ----

    void writematerials() {
        // One glTF material is written for each scene material, in order, because the mesh parts
        // use their scene material number directly as the glTF index. Leaving one out would shift
        // all those after it.
        for (const SceneMaterial& m : scene.materials) {
            JsonObject pbr;
            Vec4f diffuse;
            // glTF allows 0 to 1 here. A component that is no number becomes 1, and the finite
            // test has to come first because clamp passes NaN through.
            for (size_t i = 0; i < 4; ++i)
                diffuse[i] = std::clamp(finite(m.diffuse[i]) ? m.diffuse[i] : 1.0f, 0.0f, 1.0f);
            pbr.field("baseColorFactor", jsonnumbers(diffuse));
            pbr.field("metallicFactor", "0");
            // The roughness whose highlight is about as wide as a Phong exponent's.
            double power = finite(m.power) ? std::max(0.0, double(m.power)) : 0.0;
            // A power of 0 gives sqrt(2 / 2) = 1, fully rough; 6 gives sqrt(2 / 8) = 0.5 and 198
            // gives 0.1. Negative powers were raised to 0 above, so the divisor is at least 2.
            pbr.field("roughnessFactor", jsonnumber(std::sqrt(2 / (power + 2))));
            if (!m.texture.empty())
                pbr.field("baseColorTexture",
                          JsonObject().field("index", texture(m.texture)).text());
            JsonObject material;
            if (!m.name.empty()) material.field("name", jsonstring(m.name));
            material.field("pbrMetallicRoughness", pbr.text());
            Vec3f emissive, specular;
            for (size_t i = 0; i < 3; ++i) {
                emissive[i] = std::clamp(finite(m.emissive[i]) ? m.emissive[i] : 0.0f, 0.0f, 1.0f);
                // Unlike the emissive colour this has no upper limit, because the specular
                // extension accepts colour factors above 1.
                specular[i] = std::max(finite(m.specular[i]) ? m.specular[i] : 0.0f, 0.0f);
            }
            if (emissive != Vec3f{0, 0, 0}) material.field("emissiveFactor", jsonnumbers(emissive));
            JsonObject specularColor;
            specularColor.field("specularColorFactor", jsonnumbers(specular));
            // Written for black specular as well: without the extension a viewer would assume a
            // white factor and give a dull material a highlight.
            material.field(
                "extensions",
                JsonObject().field("KHR_materials_specular", specularColor.text()).text());
            specularUsed = true;
            // glTF's default mode is opaque and ignores alpha, so a diffuse alpha below 1 has to
            // ask for blending.
            if (diffuse[3] < 1) material.field("alphaMode", jsonstring("BLEND"));
            materials.push_back(material.text());
        }
    }

    // ---- meshes and skins ----

    int writeindices(const std::vector<uint32_t>& triangles, size_t vertexCount) {
        // The second and third corners change places: the triangles 0, 1, 2 and 2, 1, 3 are
        // written as 0, 2, 1 and 2, 3, 1. This makes up for the negated z, without which front
        // faces would be culled as back faces.
        std::vector<uint32_t> turned(triangles.size());
        for (size_t i = 0; i + 2 < triangles.size(); i += 3)
            turned[i] = triangles[i], turned[i + 1] = triangles[i + 2],
            turned[i + 2] = triangles[i + 1];
        // glTF forbids 65535 as a 16-bit index because it can mean a primitive restart. Below this
        // count every index of a vertex stays under that value; larger meshes get 32-bit indices.
        if (vertexCount < 65535) {
            std::vector<uint16_t> small(turned.begin(), turned.end());
            return buffers.accessor(small, small.size(), "SCALAR", typeUnsignedShort,
                                    targetIndices);
        }
        return buffers.accessor(turned, turned.size(), "SCALAR", typeUnsignedInt, targetIndices);
    }

    int nodenamed(const std::string& name) const {
        // Names are compared exactly, and when several frames share one the first in scene order
        // is taken.
        for (size_t i = 0; i < scene.nodes.size(); ++i)
            if (scene.nodes[i].name == name) return int(i);
        return -1;
    }

    Matrix4 worldmatrix(int node) const {
        // Starts with the node's own matrix and goes on through its parents to the root, the order
        // that row vectors need. parentOf must be filled and free of cycles; a node of -1 gives
        // the identity.
        Matrix4 world = identitymatrix;
        for (; node >= 0; node = parentOf[size_t(node)])
            world = compose(world, scene.nodes[size_t(node)].local);
        return world;
    }

    int rootof(int node) const {
        // Unlike worldmatrix this needs a real node, since it reads parentOf before testing
        // anything.
        while (parentOf[size_t(node)] >= 0)
            node = parentOf[size_t(node)];
        return node;
    }

    // One bone's pull on a position. joint is a place in the skin's joint list, which is what
    // JOINTS_0 stores, and not a node number.
    struct Influence {
        int joint;
        float weight;
    };

    // JOINTS_0 and WEIGHTS_0 of a skinned mesh and its skin; returns the skin's index, or -1
    // when no bone it names is a frame.
    int writeskin(const SceneMesh& mesh, int frame, JsonObject& attributes) {
        // These two grow together in addjoint: sixteen floats of inverseBinds belong to each
        // joint, in the same order.
        std::vector<int> joints;
        std::vector<float> inverseBinds;
        // Skin weights name positions of the source file, and several vertices may come from one
        // of them. The table therefore reaches to the highest source position in use: sources 0, 5
        // and 2 give 6 entries.
        size_t positionCount = 0;
        for (uint32_t p : mesh.sourcePositions)
            positionCount = std::max<size_t>(positionCount, p + 1);
        std::vector<std::vector<Influence>> influences(positionCount);
        // Offsets are affine: the bottom row, which glTF checks exactly, is made exact.
        auto addjoint = [&](int node, Matrix4 inverseBind) {
            // In column-major storage these four are the bottom row, which must read 0, 0, 0, 1.
            inverseBind[3] = inverseBind[7] = inverseBind[11] = 0;
            inverseBind[15] = 1;
            joints.push_back(node);
            for (double e : inverseBind)
                inverseBinds.push_back(float(e));
            return int(joints.size() - 1);
        };
        for (const SceneSkinWeights& weights : mesh.skin) {
            int bone = nodenamed(weights.bone);
            if (bone < 0) {
                note("skin weights of mesh \"" + mesh.name + "\" name \"" + weights.bone +
                     "\", which is no frame; they are left out");
                continue;
            }
            // A bone listed twice adds its weights to the first listing's joint.
            auto known = std::find(joints.begin(), joints.end(), bone);
            // A later listing of the same bone brings only its weights; its offset matrix is not
            // used.
            int joint = known != joints.end() ? int(known - joints.begin())
                                              : addjoint(bone, gltfmatrix(weights.offset));
            // A position beyond the table belongs to no vertex and is passed over, as are weights
            // that are zero, negative or NaN.
            for (size_t i = 0; i < weights.positions.size(); ++i)
                if (weights.positions[i] < influences.size() && weights.weights[i] > 0)
                    influences[weights.positions[i]].push_back({joint, weights.weights[i]});
        }
        // Leaves before anything is added to the buffers or to attributes, so the mesh is then
        // written as an unskinned one.
        if (joints.empty()) return -1;
        // Vertices no bone moves follow the root of the first bone's tree (glTF wants the joints
        // under one root), placed where the mesh's frame puts them; when that root is a bone of
        // the mesh, its offset already does so.
        int self = -1;
        std::vector<uint16_t> jointData(4 * mesh.positions.size(), 0);
        std::vector<float> weightData(4 * mesh.positions.size(), 0);
        for (size_t v = 0; v < mesh.positions.size(); ++v) {
            // A copy, since other vertices may share the source position and the list is sorted
            // and shortened here.
            std::vector<Influence> list = influences[mesh.sourcePositions[v]];
            std::sort(list.begin(), list.end(),
                      [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
            if (list.size() > 4) {
                note("mesh \"" + mesh.name +
                     "\" has vertices moved by more than 4 bones; the 4 strongest are kept");
                // The four weights kept are divided by their own sum below. From 0.4, 0.3, 0.2,
                // 0.05 and 0.05 the last is dropped, the sum is 0.95, and the first is written as
                // about 0.421.
                list.resize(4);
            }
            float sum = 0;
            for (const Influence& i : list)
                sum += i.weight;
            if (list.empty() || !(sum > 0)) {
                // The extra joint is added at the first vertex that needs it and used again for
                // the rest, so a fully weighted mesh gets none.
                if (self < 0) {
                    int root = rootof(joints[0]);
                    auto known = std::find(joints.begin(), joints.end(), root);
                    // The offset leads from the mesh's frame to the root's own space, and the
                    // root's matrix leads back out. With the root at x = 10 and the frame at x =
                    // 13 the offset moves by 3, and 3 + 10 puts the vertex at 13 again.
                    self = known != joints.end()
                               ? int(known - joints.begin())
                               : addjoint(root, gltfmatrix(compose(worldmatrix(frame),
                                                                   inverse(worldmatrix(root)))));
                }
                list = {{self, 1}};
                sum = 1;
            }
            // Unused slots keep joint 0 with weight 0, as both arrays were filled with zeros.
            for (size_t k = 0; k < list.size(); ++k) {
                jointData[4 * v + k] = uint16_t(list[k].joint);
                weightData[4 * v + k] = list[k].weight / sum;
            }
        }
        attributes.field("JOINTS_0", buffers.accessor(jointData, mesh.positions.size(), "VEC4",
                                                      typeUnsignedShort, targetVertices));
        attributes.field("WEIGHTS_0", buffers.accessor(weightData, mesh.positions.size(), "VEC4",
                                                       typeFloat, targetVertices));
        // The matrices are written only after the vertex loop, because that loop may still add the
        // root as a joint; the accessor's count and the joint list have to agree.
        JsonObject skin;
        skin.field("inverseBindMatrices",
                   buffers.accessor(inverseBinds, joints.size(), "MAT4", typeFloat, 0));
        skin.field("joints", jsonindices(joints));
        skins.push_back(skin.text());
        return int(skins.size() - 1);
    }

    // The glTF mesh of a scene mesh (and its skin in skinOf), or -1 when it draws nothing.
    int writemesh(const SceneMesh& mesh, int frame, int& skin) {
        skin = -1;
        bool drawn = false;
        for (const SceneMesh::Part& part : mesh.parts)
            drawn = drawn || !part.triangles.empty();
        // Tested before any data is written, so a mesh that draws nothing leaves no unused views
        // behind. The caller leaves it out of its node.
        if (!drawn || mesh.positions.empty()) return -1;
        std::vector<Vec3f> positions(mesh.positions.size()), normals(mesh.normals.size());
        bool nonFinite = false;
        for (size_t i = 0; i < positions.size(); ++i) {
            positions[i] = mirrored(mesh.positions[i]);
            // Replaced before the accessor is made, because a NaN or infinity would also spoil the
            // bounds that glTF requires for positions.
            for (float& e : positions[i])
                if (!finite(e)) e = 0, nonFinite = true;
            // There must be a normal for each position. The length is taken in double, where the
            // square of a large float such as 1e30 does not overflow. A normal without a usable
            // length becomes (0, 1, 0), since glTF wants unit vectors.
            Vec3d n{mesh.normals[i][0], mesh.normals[i][1], -double(mesh.normals[i][2])};
            double l = length(n);
            if (!(l > 0) || !std::isfinite(l)) n = {0, 1, 0}, l = 1;
            normals[i] = {float(n[0] / l), float(n[1] / l), float(n[2] / l)};
        }
        if (nonFinite)
            note("mesh \"" + mesh.name + "\" has vertices that are no numbers; written as 0");
        JsonObject attributes;
        attributes.field("POSITION", buffers.accessor(flattened(positions), positions.size(),
                                                      "VEC3", typeFloat, targetVertices, true));
        attributes.field("NORMAL", buffers.accessor(flattened(normals), normals.size(), "VEC3",
                                                    typeFloat, targetVertices));
        if (!mesh.texcoords.empty()) {
            std::vector<float> uv;
            for (const Vec2f& t : mesh.texcoords)
                for (float e : t)
                    uv.push_back(finite(e) ? e : 0);
            attributes.field("TEXCOORD_0", buffers.accessor(uv, mesh.texcoords.size(), "VEC2",
                                                            typeFloat, targetVertices));
        }
        if (!mesh.colors.empty()) {
            std::vector<float> rgba;
            for (const Vec4f& c : mesh.colors)
                rgba.insert(rgba.end(), c.begin(), c.end());
            attributes.field("COLOR_0", buffers.accessor(rgba, mesh.colors.size(), "VEC4",
                                                         typeFloat, targetVertices));
        }
        // Must come before the primitives are built, because they copy the text of attributes and
        // would otherwise lack the joints and weights.
        if (!mesh.skin.empty()) skin = writeskin(mesh, frame, attributes);
        std::vector<std::string> primitives;
        // All parts share the same vertex accessors and differ only in indices and material, so
        // the vertex data is stored once. Each part with triangles becomes one primitive.
        for (const SceneMesh::Part& part : mesh.parts) {
            if (part.triangles.empty()) continue;
            JsonObject primitive;
            primitive.field("attributes", attributes.text());
            primitive.field("indices", writeindices(part.triangles, mesh.positions.size()));
            // A negative number means the part has no material, and the viewer then uses glTF's
            // default one.
            if (part.material >= 0) primitive.field("material", part.material);
            primitives.push_back(primitive.text());
        }
        JsonObject out;
        if (!mesh.name.empty()) out.field("name", jsonstring(mesh.name));
        out.field("primitives", jsonlist(primitives));
        meshes.push_back(out.text());
        return int(meshes.size() - 1);
    }

    // ---- nodes ----

    void placetransform(JsonObject& node, const Matrix4& local, const std::string& name) {
        // An absent transform means identity in glTF. Others are written as separate translation,
        // rotation and scale and not as a matrix, because glTF does not let a node with a matrix
        // be animated.
        if (local == identitymatrix) return;
        Trs trs = decompose(gltfmatrix(local));
        if (!trs.exact)
            note("frame \"" + name +
                 "\" has a matrix with shear or projection, which glTF nodes cannot hold; its "
                 "nearest rotation and scale are written");
        // Mirroring turns a z of 0 into -0, which compares equal to 0, so an unmoved frame still
        // gets no translation.
        if (trs.translation != Vec3d{0, 0, 0})
            node.field("translation", jsonnumbers(trs.translation));
        if (trs.rotation != Quaternion{0, 0, 0, 1})
            node.field("rotation", jsonnumbers(trs.rotation));
        if (trs.scale != Vec3d{1, 1, 1}) node.field("scale", jsonnumbers(trs.scale));
    }

    // Nodes are the scene's, in order; a frame with more than one mesh gets a child node for
    // each further mesh, after them.
    void writenodes() {
        // These tables are filled before any mesh is written: writemesh is given the frame from
        // meshFrame, and writeskin walks up through parentOf.
        meshNode.assign(scene.meshes.size(), -1);
        meshFrame.assign(scene.meshes.size(), -1);
        parentOf.assign(scene.nodes.size(), -1);
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            for (int child : scene.nodes[n].children)
                parentOf[size_t(child)] = int(n);
        std::vector<std::vector<int>> extraChildren(scene.nodes.size());
        std::vector<std::pair<int, int>> extras; // (scene mesh, parent node)
        // Further meshes are numbered from the end of the scene's nodes. With three nodes, two
        // meshes on node 0 and three on node 2, the carriers are 0 and 3, then 2, 4 and 5.
        int next = int(scene.nodes.size());
        for (size_t n = 0; n < scene.nodes.size(); ++n)
            for (size_t k = 0; k < scene.nodes[n].meshes.size(); ++k) {
                int carrier = k == 0 ? int(n) : next++;
                if (k > 0) {
                    extras.push_back({scene.nodes[n].meshes[k], int(n)});
                    extraChildren[n].push_back(carrier);
                }
                size_t mesh = size_t(scene.nodes[n].meshes[k]);
                // A mesh used by several nodes is written once, with the first frame that carries
                // it deciding how its unweighted vertices are placed.
                if (meshNode[mesh] < 0) meshNode[mesh] = carrier, meshFrame[mesh] = int(n);
            }
        gltfMesh.assign(scene.meshes.size(), -1);
        std::vector<int> skinOf(scene.meshes.size(), -1);
        for (size_t m = 0; m < scene.meshes.size(); ++m)
            if (meshNode[m] >= 0) gltfMesh[m] = writemesh(scene.meshes[m], meshFrame[m], skinOf[m]);
        // For a mesh that draws nothing the node stays, without a mesh, so that the node numbers
        // already given out remain right.
        auto placemesh = [&](JsonObject& node, int mesh) {
            if (gltfMesh[size_t(mesh)] < 0) return;
            node.field("mesh", gltfMesh[size_t(mesh)]);
            if (skinOf[size_t(mesh)] >= 0) node.field("skin", skinOf[size_t(mesh)]);
        };
        for (size_t n = 0; n < scene.nodes.size(); ++n) {
            const SceneNode& source = scene.nodes[n];
            JsonObject node;
            if (!source.name.empty()) node.field("name", jsonstring(source.name));
            std::vector<int> children = source.children;
            // The extra nodes become children without a transform of their own and so stand
            // exactly where the frame puts them.
            children.insert(children.end(), extraChildren[n].begin(), extraChildren[n].end());
            if (!children.empty()) node.field("children", jsonindices(children));
            placetransform(node, source.local, source.name);
            if (!source.meshes.empty()) placemesh(node, source.meshes[0]);
            nodes.push_back(node.text());
        }
        // Has to run in the order in which extras was filled, since the parents already name these
        // nodes by the numbers handed out above.
        for (auto [mesh, parent] : extras) {
            JsonObject node;
            const std::string& name = scene.meshes[size_t(mesh)].name;
            if (!name.empty()) node.field("name", jsonstring(name));
            placemesh(node, mesh);
            nodes.push_back(node.text());
        }
    }

    // ---- animations ----

    // Times in seconds, strictly increasing as glTF requires: keys are put in time order and of
    // keys at the same time the last is kept. Returns the order of the kept keys.
    std::vector<size_t> keyorder(const std::vector<double>& ticks, const std::string& frame) {
        std::vector<size_t> order(ticks.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // The stable sort keeps keys of equal time in file order, which is what makes "the last"
        // mean the last in the file.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return ticks[a] < ticks[b]; });
        std::vector<size_t> kept;
        for (size_t i = 0; i < order.size(); ++i) {
            if (!std::isfinite(ticks[order[i]])) continue;
            // Times are compared as the floats in seconds that will be written, so two different
            // tick values that round to one float also count as the same time. Ticks 0, 10, 10, 20
            // keep the keys 0, 2 and 3.
            if (!kept.empty() && float(ticks[kept.back()] / scene.ticksPerSecond) >=
                                     float(ticks[order[i]] / scene.ticksPerSecond))
                kept.back() = order[i];
            else
                kept.push_back(order[i]);
        }
        if (kept.size() != ticks.size() || !std::is_sorted(ticks.begin(), ticks.end()))
            note("the keys of frame \"" + frame +
                 "\" are not in strictly increasing time; they are sorted and of keys at one "
                 "time the last is kept");
        return kept;
    }

    // The samplers and channels of one animation. A channel names its sampler by its place in this
    // samplers list, so each animation needs a fresh object.
    struct Channels {
        std::vector<std::string> samplers, channels;
    };

    void channel(Channels& out, int node, const char* path, const std::vector<double>& ticks,
                 const std::vector<size_t>& kept, const std::vector<float>& values, size_t width) {
        // glTF does not allow a sampler without keys, so a track kind that is absent or has no
        // usable key adds nothing.
        if (kept.empty()) return;
        std::vector<float> times, output;
        for (size_t k : kept) {
            times.push_back(float(ticks[k] / scene.ticksPerSecond));
            // values is laid out by original key number, not by place among the kept keys: with
            // width 3, key 2 takes elements 6 to 8.
            output.insert(output.end(), values.begin() + long(k * width),
                          values.begin() + long(k * width + width));
        }
        JsonObject sampler;
        // Animation times must carry min and max, hence the bounds here and none on the output. No
        // interpolation is named, so glTF's default, linear, applies.
        sampler.field("input", buffers.accessor(times, times.size(), "SCALAR", typeFloat, 0, true));
        sampler.field("output", buffers.accessor(output, kept.size(), width == 4 ? "VEC4" : "VEC3",
                                                 typeFloat, 0));
        out.samplers.push_back(sampler.text());
        JsonObject target;
        target.field("node", node).field("path", jsonstring(path));
        out.channels.push_back(JsonObject()
                                   .field("sampler", int(out.samplers.size() - 1))
                                   .field("target", target.text())
                                   .text());
    }

    // Quaternions as glTF's, each on the side of the one before so that they turn the short way.
    static std::vector<float> rotationvalues(const std::vector<Quaternion>& rotations,
                                             const std::vector<size_t>& kept) {
        // Sized for all original keys, as channel() expects; the places of dropped keys stay 0 and
        // are not read.
        std::vector<float> out(4 * rotations.size());
        Quaternion previous{0, 0, 0, 1};
        for (size_t k : kept) {
            Quaternion q = rotations[k];
            // q and -q are the same rotation, but blending between opposite sides takes the long
            // way round. After (0, 0, 0, 1), the key (0, 0, 0.6, -0.8) has product -0.8 and is
            // written as (0, 0, -0.6, 0.8). kept must be in time order for the neighbours to be
            // the right ones.
            double side =
                q[0] * previous[0] + q[1] * previous[1] + q[2] * previous[2] + q[3] * previous[3];
            for (size_t i = 0; i < 4; ++i)
                out[4 * k + i] = float(side < 0 ? -q[i] : q[i]);
            previous = side < 0 ? Quaternion{-q[0], -q[1], -q[2], -q[3]} : q;
        }
        return out;
    }

    void writetrack(const SceneTrack& track, Channels& out) {
        const std::string& frame = scene.nodes[size_t(track.node)].name;
        std::vector<Quaternion> rotations;
        // Each key passes through a matrix so that it is mirrored by the same gltfmatrix as the
        // frame's own matrix, and the two agree in their sense of rotation.
        for (const Vec4f& key : track.rotations)
            rotations.push_back(decompose(gltfmatrix(rotationmatrix(key))).rotation);
        std::vector<float> scales, positions;
        // Scales are copied unchanged: negating z on both sides of a diagonal matrix leaves it as
        // it was.
        for (const Vec3f& s : track.scales)
            scales.insert(scales.end(), s.begin(), s.end());
        for (const Vec3f& p : track.positions) {
            Vec3f m = mirrored(p);
            positions.insert(positions.end(), m.begin(), m.end());
        }
        // keyorder runs twice on the same times here; it gives the same order both times, and
        // note() drops the repeated message.
        channel(out, track.node, "rotation", track.rotationTimes,
                keyorder(track.rotationTimes, frame),
                rotationvalues(rotations, keyorder(track.rotationTimes, frame)), 4);
        channel(out, track.node, "scale", track.scaleTimes, keyorder(track.scaleTimes, frame),
                scales, 3);
        channel(out, track.node, "translation", track.positionTimes,
                keyorder(track.positionTimes, frame), positions, 3);
        // Separate keys take precedence over matrix keys, because glTF allows only one channel for
        // a given node and property in an animation.
        if (track.matrices.empty()) return;
        // Matrix keys become the three kinds the file does not give separately.
        std::vector<Quaternion> matrixRotations;
        std::vector<float> matrixScales, matrixPositions;
        for (const Matrix4& m : track.matrices) {
            Trs trs = decompose(gltfmatrix(m));
            if (!trs.exact)
                note("animation keys of frame \"" + frame +
                     "\" hold shear or projection, which glTF cannot; the nearest rotation and "
                     "scale are written");
            matrixRotations.push_back(trs.rotation);
            for (size_t i = 0; i < 3; ++i) {
                matrixScales.push_back(float(trs.scale[i]));
                matrixPositions.push_back(float(trs.translation[i]));
            }
        }
        // The three kinds share one key order, since they come from the same matrices at the same
        // times.
        std::vector<size_t> kept = keyorder(track.matrixTimes, frame);
        if (track.rotations.empty())
            channel(out, track.node, "rotation", track.matrixTimes, kept,
                    rotationvalues(matrixRotations, kept), 4);
        if (track.scales.empty())
            channel(out, track.node, "scale", track.matrixTimes, kept, matrixScales, 3);
        if (track.positions.empty())
            channel(out, track.node, "translation", track.matrixTimes, kept, matrixPositions, 3);
    }

    void writeanimations() {
        for (const SceneAnimation& animation : scene.animations) {
            Channels out;
            for (const SceneTrack& track : animation.tracks)
                writetrack(track, out);
            // glTF requires at least one channel in an animation, so one whose tracks gave none is
            // left out.
            if (out.channels.empty()) continue;
            JsonObject a;
            if (!animation.name.empty()) a.field("name", jsonstring(animation.name));
            a.field("channels", jsonlist(out.channels)).field("samplers", jsonlist(out.samplers));
            animations.push_back(a.text());
        }
    }

    // ---- the file ----

    std::string json() const {
        // Only reads what the write methods gathered. The scene's root numbers can be used as they
        // are because writenodes keeps the scene's node numbering.
        JsonObject root;
        root.field("asset", JsonObject()
                                .field("version", jsonstring("2.0"))
                                .field("generator", jsonstring("xmesh gltf"))
                                .text());
        if (specularUsed) root.field("extensionsUsed", "[\"KHR_materials_specular\"]");
        root.field("scene", 0);
        root.field("scenes",
                   "[" + JsonObject().field("nodes", jsonindices(scene.roots)).text() + "]");
        auto add = [&](const char* key, const std::vector<std::string>& items) {
            // glTF does not allow empty top-level arrays, so a list without entries is left out
            // altogether.
            if (!items.empty()) root.field(key, jsonlist(items));
        };
        add("nodes", nodes);
        add("meshes", meshes);
        add("materials", materials);
        add("textures", textures);
        add("images", images);
        add("skins", skins);
        add("animations", animations);
        add("accessors", buffers.accessors);
        add("bufferViews", buffers.views);
        // A buffer without a uri stands for the container's binary chunk. The length here is the
        // one before the final padding, which may make the chunk up to 3 bytes longer than the
        // buffer, as GLB permits.
        if (!buffers.bytes.empty())
            root.field(
                "buffers",
                "[" +
                    JsonObject().field("byteLength", std::to_string(buffers.bytes.size())).text() +
                    "]");
        return root.text();
    }
};

void appendword(std::vector<uint8_t>& out, uint32_t word) {
    // The low byte goes first, as GLB requires, whatever the machine's own byte order: 2 becomes
    // 02 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(word >> shift));
}

// The GLB container: a 12-byte header, the JSON chunk padded with spaces, the binary chunk
// padded with zeros.
std::vector<uint8_t> glbcontainer(std::string json, std::vector<uint8_t> binary) {
    // Chunks must end on a multiple of 4. Spaces are used here because zero bytes would not be
    // valid JSON; a text of 13 bytes grows to 16.
    while (json.size() % 4)
        json += ' ';
    while (binary.size() % 4)
        binary.push_back(0);
    // Each chunk has 8 bytes of length and type before its data. JSON of 16 bytes with 20 bytes of
    // binary gives 12 + 8 + 16 + 8 + 20 = 64. The length fields hold 32 bits, so the whole file
    // has to stay below 4 GiB.
    size_t total = 12 + 8 + json.size() + (binary.empty() ? 0 : 8 + binary.size());
    std::vector<uint8_t> out;
    out.reserve(total);
    appendword(out, 0x46546C67); // "glTF"
    appendword(out, 2);
    appendword(out, uint32_t(total));
    appendword(out, uint32_t(json.size()));
    appendword(out, 0x4E4F534A); // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    if (!binary.empty()) {
        appendword(out, uint32_t(binary.size()));
        appendword(out, 0x004E4942); // "BIN"
        out.insert(out.end(), binary.begin(), binary.end());
    }
    return out;
}

} // namespace

GlbFile writeglb(const Scene& scene, const GlbOptions& options) {
    GlbWriter writer(scene, options);
    writer.writematerials();
    writer.writenodes();
    writer.writeanimations();
    GlbFile file;
    // Made before the bytes are moved out on the next line, since json() still reads the buffer's
    // size.
    std::string json = writer.json();
    file.bytes = glbcontainer(std::move(json), std::move(writer.buffers.bytes));
    file.notes = std::move(writer.notes);
    return file;
}
