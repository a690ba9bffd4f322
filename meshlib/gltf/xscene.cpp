// The scene of an X file's data objects. Each object's data is read as one flat list of values
// (list tokens expanded), which is simple and fast enough for an export; the checks the triangle
// list's reader makes are repeated here only as far as they keep every index in range.
#include "meshlib/gltf/xscene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <strings.h>
#include <unordered_map>

namespace {

// The lengths are compared first because strncasecmp looks only at the first object.type.size()
// characters: without that test an object of type "Mesh" would also match "MeshNormals". Letter
// case is ignored.
bool typeis(const DataObject& object, const char* type) {
    return object.type.size() == std::strlen(type) &&
           strncasecmp(object.type.data(), type, object.type.size()) == 0;
}

// One value with the position its token has in the file. A text value carries number 0, so isText
// is what tells it from a real zero.
struct FlatValue {
    double number = 0;
    std::string_view text; // a String token's text
    bool isText = false;
    uint32_t position = 0;
};

// An object's values in order (list tokens stepped through element by element), read with checks
// that name the place of a fault.
struct ValueCursor {
    // Both are references, so a cursor must not outlive the object or the token list it reads.
    const DataObject& object;
    const TokenList& list;
    // The object's data is a series of token ranges [first, end), and run is the range the cursor
    // stands in. Tokens between two ranges are not part of this object's values.
    size_t run = 0;      // in object.data
    uint32_t token = 0;  // in list.tokens
    size_t element = 0;  // in the token, when it is a list
    // Stays at or below object.valueCount because next() refuses to read once nothing remains;
    // remaining() relies on this, as its unsigned subtraction would otherwise wrap.
    size_t consumed = 0; // values read so far
    FlatValue last;

    ValueCursor(const DataObject& o, const TokenList& l) : object(o), list(l) {
        if (!object.data.empty()) token = object.data[0].first;
        skipemptylists();
    }
    static bool islist(const Token& t) {
        return t.kind == TokenKind::IntegerList || t.kind == TokenKind::FloatList;
    }
    // True as well for an object without data, which lets the callers stop before they index
    // object.data or list.tokens.
    bool atlastdatatoken() const {
        return object.data.empty() ||
               (run + 1 == object.data.size() && token + 1 >= object.data[run].end);
    }
    // Steps over the gap between ranges: with ranges [4, 7) and [20, 22), the token after 6 is 20.
    // In the last range nothing limits the step, so callers check atlastdatatoken() first.
    void nexttoken() {
        element = 0;
        if (++token == object.data[run].end && run + 1 < object.data.size())
            token = object.data[++run].first;
    }
    // A list of no values holds nothing to stand on.
    void skipemptylists() {
        // Stops on the last token even if that is an empty list, so current() still has to check
        // the element against the list's length.
        while (!atlastdatatoken() && islist(list.tokens[token]) &&
               valuecount(list, list.tokens[token]) == 0)
            nexttoken();
    }
    // Looks at the value under the cursor without moving. It also answers where there is no value,
    // with 0 for an object without data or for an element past a list's end, so whether a value
    // exists must be asked of remaining().
    FlatValue current() const {
        if (object.data.empty()) return {0, {}, false, object.position};
        const Token& t = list.tokens[token];
        if (islist(t))
            return {element < valuecount(list, t) ? listvalue(list, t, element) : 0,
                    {},
                    false,
                    t.position};
        if (t.kind == TokenKind::String) return {0, tokentext(list, t), true, t.position};
        // A token that is neither list, string nor number reads as 0.
        return {isnumbertoken(t.kind) ? t.number : 0, {}, false, t.position};
    }
    void advance() {
        // Counted before the early returns below, since each call uses up one value whether it
        // moves within a list, to a new token or, at the end of the data, nowhere.
        ++consumed;
        const Token& t = list.tokens[token];
        if (islist(t) && ++element < valuecount(list, t)) return;
        if (atlastdatatoken()) return;
        nexttoken();
        skipemptylists();
    }
    size_t remaining() const { return object.valueCount - consumed; }
    [[noreturn]] void fail(const std::string& what) const {
        // With values left, the message names the place the cursor stands at; with none left there
        // is no such place, and the object's own position is used.
        uint32_t position = remaining() > 0 ? current().position : object.position;
        throw XFileError(describeposition(list, position) + ": " + std::string(object.type) + ": " +
                         what);
    }
    // The result refers to last, which the next read overwrites, so take what is needed from it
    // before reading on.
    const FlatValue& next(const char* what) {
        if (remaining() == 0) fail(std::string("ends before its ") + what);
        last = current();
        advance();
        return last;
    }
    double number(const char* what) {
        const FlatValue& v = next(what);
        if (v.isText) fail(std::string("expected a number for ") + what);
        return v.number;
    }
    float single(const char* what) { return float(number(what)); }
    std::string_view text(const char* what) {
        const FlatValue& v = next(what);
        if (!v.isText) fail(std::string("expected a string for ") + what);
        return v.text;
    }
    // A count of items of perItem values each, no more than the data left holds.
    size_t count(const char* what, size_t perItem) {
        // The count itself is consumed before remaining() is asked, so it is not taken for item
        // data. With 12 values left and perItem 3, a count of 4 passes and 5 fails. Callers size
        // their vectors with the result, so this check also keeps a wild count from asking for
        // huge memory.
        double n = number(what);
        size_t fits = remaining() / perItem;
        if (n < 0 || n != std::floor(n) || n > double(fits))
            fail(std::string("declares more ") + what + " than it holds");
        return size_t(n);
    }
    uint32_t index(const char* what, size_t limit) {
        // Valid indices run from 0 to limit - 1; a limit of 0 refuses all of them. The floor test
        // also turns away NaN, which compares unequal to itself, so the cast below gets a whole
        // number in range.
        double n = number(what);
        if (n < 0 || n != std::floor(n) || n >= double(limit))
            fail(std::string(what) + " beyond " + std::to_string(limit));
        return uint32_t(n);
    }
    // The braces matter: a braced list evaluates its elements left to right, so x, y and z are
    // read in file order. Function arguments would give no such promise.
    Vec3f vector3(const char* what) { return {single(what), single(what), single(what)}; }
    Matrix4 matrix(const char* what) {
        Matrix4 m;
        for (double& e : m)
            e = number(what);
        return m;
    }
};

using Faces = std::vector<std::vector<uint32_t>>;

// Reads a face count, then for each face a corner count and its corners: 2; 3; 0,1,2; 3; 0,2,3
// gives two triangles. A face takes at least one value, its corner count, hence 1 per item. Each
// corner is below limit, so callers may index their arrays with it unchecked.
Faces readfaces(ValueCursor& values, size_t limit) {
    Faces faces(values.count("faces", 1));
    for (auto& face : faces) {
        face.resize(values.count("face corners", 1));
        for (uint32_t& corner : face)
            corner = values.index("face corner", limit);
    }
    return faces;
}

// Per-position normals for a mesh that brings none: the area-weighted sum of its faces' normals.
std::vector<Vec3f> derivednormals(const std::vector<Vec3f>& positions, const Faces& faces) {
    // Summed in double and narrowed only at the end. The results are not brought to unit length,
    // and a position in no face of three or more corners keeps a zero normal.
    std::vector<std::array<double, 3>> sums(positions.size(), {0, 0, 0});
    for (const auto& face : faces)
        for (size_t j = 1; j + 1 < face.size(); ++j) {
            // The face is cut into a fan around its first corner: corners 0,1,2,3 give the
            // triangles 0,1,2 and 0,2,3. Faces of fewer than three corners add nothing.
            const Vec3f &a = positions[face[0]], &b = positions[face[j]],
                        &c = positions[face[j + 1]];
            double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // The cross product is twice as long as the triangle's area, which is where the area
            // weighting comes from. For a = (0,0,0), b = (0,1,0), c = (1,0,0) it is (0,0,-1),
            // towards a viewer who sees these corners run clockwise in left-handed space.
            double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                           u[0] * v[1] - u[1] * v[0]};
            for (uint32_t corner : {face[0], face[j], face[j + 1]})
                for (size_t k = 0; k < 3; ++k)
                    sums[corner][k] += n[k];
        }
    std::vector<Vec3f> normals(positions.size());
    for (size_t i = 0; i < sums.size(); ++i)
        normals[i] = {float(sums[i][0]), float(sums[i][1]), float(sums[i][2])};
    return normals;
}

// Fills one Scene from one document. build() walks the top-level objects, frame() descends the
// tree, mesh() and material() convert what they meet, and each returns an index into the scene's
// vectors. Indices are used because those vectors grow during the walk and references into them
// would go stale.
struct SceneBuilder {
    const XDocument& document;
    Scene scene;
    // Keyed by the object's address, so the document's objects must stay where they are while the
    // builder works. An object reached through several references is then converted once and
    // shared.
    std::map<const DataObject*, int> materialOf; // materials already in the scene
    std::map<const DataObject*, int> meshOf;     // meshes already in the scene
    std::set<std::string> noted;

    const TokenList& list() const { return document.tokens; }

    // Repeated lines are dropped: an option found in fifty animations gives one note.
    void note(const std::string& line) {
        if (noted.insert(line).second) scene.notes.push_back(line);
    }

    // Finds the object a reference stands for, among top-level objects only. The name must match
    // exactly, the first match wins, and an empty name finds nothing.
    const DataObject* topobject(const char* type, std::string_view name) const {
        for (const DataObject& object : document.objects)
            if (typeis(object, type) && !name.empty() && object.name == name) return &object;
        return nullptr;
    }

    // Values come in fixed order: four of face colour, the power, three specular, three emissive.
    // If several texture children are present, the last one's name stays.
    int material(const DataObject& object) {
        if (auto found = materialOf.find(&object); found != materialOf.end()) return found->second;
        ValueCursor values{object, list()};
        SceneMaterial m;
        m.name = object.name;
        for (float& channel : m.diffuse)
            channel = values.single("face colour");
        m.power = values.single("power");
        m.specular = values.vector3("specular colour");
        m.emissive = values.vector3("emissive colour");
        for (const DataObject& child : object.children)
            if (typeis(child, "TextureFilename") || typeis(child, "TextureFileName")) {
                ValueCursor name{child, list()};
                m.texture = name.text("texture file name");
            }
        scene.materials.push_back(m);
        return materialOf[&object] = int(scene.materials.size() - 1);
    }

    // The scene's index of each material a MeshMaterialList names, and each face's material in
    // that list.
    struct MaterialList {
        std::vector<int> materials;
        std::vector<uint32_t> faceMaterials;
    };
    MaterialList materiallist(const DataObject& object, size_t faceCount) {
        ValueCursor values{object, list()};
        MaterialList out;
        size_t listed = size_t(values.number("material count"));
        out.faceMaterials.resize(values.count("face indexes", 1));
        // The limit is the declared count, raised to 1 so that index 0 is still accepted in a list
        // that declares no materials. An index passing here may thus lie beyond the materials
        // found; mesh() checks for that and leaves such faces without a material.
        for (uint32_t& index : out.faceMaterials)
            index = values.index("face material", std::max<size_t>(listed, 1));
        for (const DataObject& child : object.children) {
            const DataObject* m = child.isReference ? topobject("Material", child.name) : &child;
            if (m && typeis(*m, "Material")) out.materials.push_back(material(*m));
        }
        // Some exporters list one index for all faces; the last one listed goes on.
        if (!out.faceMaterials.empty() && out.faceMaterials.size() < faceCount)
            out.faceMaterials.resize(faceCount, out.faceMaterials.back());
        return out;
    }

    // The file lists all vertex indices first and all weights after them, so the count is checked
    // at two values per item and the arrays are filled in two passes. The indices name the file's
    // positions, not the split vertices; sourcePositions links the two.
    SceneSkinWeights skinweights(const DataObject& object, size_t positionCount) {
        ValueCursor values{object, list()};
        SceneSkinWeights skin;
        skin.bone = values.text("frame name");
        skin.positions.resize(values.count("weights", 2));
        for (uint32_t& index : skin.positions)
            index = values.index("skin weight vertex", positionCount);
        skin.weights.resize(skin.positions.size());
        for (float& weight : skin.weights)
            weight = values.single("weight");
        skin.offset = values.matrix("offset matrix");
        return skin;
    }

    std::vector<Vec4f> vertexcolors(const DataObject& object, size_t positionCount) {
        ValueCursor values{object, list()};
        std::vector<Vec4f> colors(positionCount, Vec4f{1, 1, 1, 1});
        // Each entry is an index and four channels, five values. Positions without an entry stay
        // white, and a repeated index takes its last colour.
        for (size_t n = values.count("vertex colours", 5); n > 0; --n) {
            uint32_t at = values.index("vertex colour index", positionCount);
            for (float& channel : colors[at])
                channel = std::clamp(values.single("vertex colour"), 0.0f, 1.0f);
        }
        return colors;
    }

    // Reads positions and faces, then the child objects, and only then makes vertices, because a
    // vertex needs its normal, texture coordinate and colour together. A position that no face of
    // three or more corners uses gets no vertex.
    int mesh(const DataObject& object) {
        if (auto found = meshOf.find(&object); found != meshOf.end()) return found->second;
        ValueCursor values{object, list()};
        size_t positionCount = values.count("vertices", 3);
        std::vector<Vec3f> positions(positionCount);
        for (Vec3f& p : positions)
            p = values.vector3("vertex");
        Faces faces = readfaces(values, positionCount);

        std::vector<Vec3f> normals;
        Faces normalFaces;
        std::vector<Vec2f> texcoords;
        std::vector<Vec4f> colors;
        MaterialList materials;
        SceneMesh out;
        out.name = object.name;
        for (const DataObject& child : object.children) {
            // The emptiness test makes the first list that holds normals count; later ones are
            // passed over.
            if (typeis(child, "MeshNormals") && normals.empty()) {
                ValueCursor n{child, list()};
                normals.resize(n.count("normals", 3));
                for (Vec3f& v : normals)
                    v = n.vector3("normal");
                normalFaces = readfaces(n, normals.size());
            } else if (typeis(child, "MeshTextureCoords") && texcoords.empty()) {
                ValueCursor t{child, list()};
                texcoords.resize(t.count("texture coordinates", 2));
                for (Vec2f& uv : texcoords)
                    uv = {t.single("u"), t.single("v")};
                // vertex() below looks up texcoords by position without a check, so each position
                // needs one. Surplus coordinates do no harm.
                if (texcoords.size() < positionCount) t.fail("fewer coordinates than vertices");
            } else if (typeis(child, "MeshVertexColors") && colors.empty()) {
                colors = vertexcolors(child, positionCount);
            } else if (typeis(child, "MeshMaterialList")) {
                materials = materiallist(child, faces.size());
            } else if (typeis(child, "SkinWeights")) {
                out.skin.push_back(skinweights(child, positionCount));
            } else if (typeis(child, "MeshFaceWraps")) {
                note("mesh \"" + std::string(object.name) +
                     "\": its MeshFaceWraps (texture wrapping across seams) are left out");
            } else if (typeis(child, "DeclData") || typeis(child, "FVFData")) {
                note("mesh \"" + std::string(object.name) + "\": its " + std::string(child.type) +
                     " vertex elements are left out");
            }
        }
        // The file's normals are used only if their faces match the mesh's in number and in
        // corners per face, as they are looked up by the same face and corner. One mismatch, such
        // as four normal corners on a triangle, switches the whole mesh to derived normals.
        bool normalsPerCorner = normalFaces.size() == faces.size();
        for (size_t f = 0; normalsPerCorner && f < faces.size(); ++f)
            normalsPerCorner = normalFaces[f].size() == faces[f].size();
        if (!normalsPerCorner) normals = derivednormals(positions, faces);
        // A zero normal has no direction to keep: the faces around its position give one.
        std::vector<Vec3f> derived;
        auto normalfor = [&](uint32_t position, uint32_t normal) {
            const Vec3f& n = normals[normal];
            if (n[0] != 0 || n[1] != 0 || n[2] != 0) return n;
            // Computed on the first zero normal and kept for the others, so meshes without any
            // never pay for it.
            if (derived.empty()) derived = derivednormals(positions, faces);
            return derived[position];
        };

        // One vertex per (position, normal) pair.
        std::unordered_map<uint64_t, uint32_t> vertexOf;
        vertexOf.reserve(positionCount + positionCount / 2);
        for (auto* attribute : {&out.positions, &out.normals})
            attribute->reserve(positionCount);
        out.sourcePositions.reserve(positionCount);
        // Returns the vertex for a pair, making it on first use. A cube with 8 positions and 6
        // face normals ends with 24 vertices, since each position meets three normals. Every
        // attribute in use is pushed in the same call, which keeps the arrays parallel; a new
        // attribute must be added here too.
        auto vertex = [&](uint32_t position, uint32_t normal) {
            // The position fills the upper 32 bits and the normal the lower, so distinct pairs
            // cannot share a key: position 2 with normal 5 is 0x200000005.
            auto [at, added] = vertexOf.try_emplace(uint64_t(position) << 32 | normal, 0);
            if (!added) return at->second;
            at->second = uint32_t(out.positions.size());
            out.positions.push_back(positions[position]);
            out.normals.push_back(normalfor(position, normal));
            if (!texcoords.empty()) out.texcoords.push_back(texcoords[position]);
            if (!colors.empty()) out.colors.push_back(colors[position]);
            out.sourcePositions.push_back(position);
            return at->second;
        };
        std::map<int, size_t> partOf;
        for (size_t f = 0; f < faces.size(); ++f) {
            const auto& face = faces[f];
            // Points and lines have no triangle. Skipping them before the part is looked up also
            // avoids parts without triangles.
            if (face.size() < 3) continue;
            int m = -1;
            if (f < materials.faceMaterials.size() &&
                materials.faceMaterials[f] < materials.materials.size())
                m = materials.materials[materials.faceMaterials[f]];
            // Parts appear in the order their materials are first met; faces without a material
            // share the part under key -1.
            auto [part, added] = partOf.try_emplace(m, out.parts.size());
            if (added) out.parts.push_back({m, {}});
            auto corner = [&](size_t j) {
                // Derived normals are stored one per position, so there the position's index
                // serves as the normal's as well.
                return vertex(face[j], normalsPerCorner ? normalFaces[f][j] : face[j]);
            };
            // The same fan as in derivednormals: corners 0,1,2,3 become 0,1,2 and 0,2,3, which
            // keeps the file's winding.
            uint32_t first = corner(0), previous = corner(1);
            for (size_t j = 2; j < face.size(); ++j) {
                uint32_t current = corner(j);
                out.parts[part->second].triangles.insert(out.parts[part->second].triangles.end(),
                                                         {first, previous, current});
                previous = current;
            }
        }
        scene.meshes.push_back(std::move(out));
        return meshOf[&object] = int(scene.meshes.size() - 1);
    }

    int addnode(std::string_view name) {
        scene.nodes.push_back({std::string(name), identitymatrix, {}, {}});
        return int(scene.nodes.size() - 1);
    }

    // The node is added before its children are visited, so a parent's index is lower than those
    // of its descendants. A frame without a matrix keeps the identity, and a reference that names
    // no top-level mesh is skipped.
    int frame(const DataObject& object) {
        int node = addnode(object.name);
        for (const DataObject& child : object.children) {
            if (child.isReference) {
                if (const DataObject* m = topobject("Mesh", child.name))
                    scene.nodes[size_t(node)].meshes.push_back(mesh(*m));
            } else if (typeis(child, "FrameTransformMatrix")) {
                ValueCursor values{child, list()};
                scene.nodes[size_t(node)].local = values.matrix("frame matrix");
            } else if (typeis(child, "Mesh")) {
                scene.nodes[size_t(node)].meshes.push_back(mesh(child));
            } else if (typeis(child, "Frame")) {
                // The recursion may grow scene.nodes and move its elements, so its result is
                // stored first and the parent is looked up afterwards.
                int added = frame(child);
                scene.nodes[size_t(node)].children.push_back(added);
            }
        }
        return node;
    }

    // If several nodes share a name, the one added first is taken, which is the first in
    // depth-first order.
    int nodenamed(std::string_view name) const {
        for (size_t i = 0; i < scene.nodes.size(); ++i)
            if (scene.nodes[i].name == name) return int(i);
        return -1;
    }

    // TimedFloatKeys: time, value count, values.
    template <size_t N>
    void readkeys(ValueCursor& values, size_t count, std::vector<double>& times,
                  std::vector<std::array<float, N>>& out) {
        for (size_t k = 0; k < count; ++k) {
            times.push_back(values.number("key time"));
            // Each key states its own number of values, which must be exactly N: 4 for rotations,
            // 3 for scales and positions, 16 for matrices. The rotation key 0; 4; 1,0,0,0
            // therefore takes six values.
            size_t n = values.count("key values", 1);
            if (n != N)
                values.fail("a key of " + std::to_string(n) + " values, not " + std::to_string(N));
            std::array<float, N> v;
            for (float& e : v)
                e = values.single("key value");
            out.push_back(v);
        }
    }

    void animationkey(const DataObject& object, SceneTrack& track) {
        ValueCursor values{object, list()};
        double type = values.number("key type");
        // A key holds at least its time and its value count, hence 2 per item. readkeys() checks
        // the rest key by key. Several key objects of one kind append to the same track.
        size_t count = values.count("keys", 2);
        if (type == 0) {
            readkeys(values, count, track.rotationTimes, track.rotations);
        } else if (type == 1) {
            readkeys(values, count, track.scaleTimes, track.scales);
        } else if (type == 2) {
            readkeys(values, count, track.positionTimes, track.positions);
        } else if (type == 3 || type == 4) {
            std::vector<std::array<float, 16>> matrices;
            readkeys(values, count, track.matrixTimes, matrices);
            // Keys are read as floats, while Matrix4 holds doubles, so the elements are widened
            // one by one.
            for (const auto& m : matrices)
                track.matrices.push_back(Matrix4{m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7],
                                                 m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                                                 m[15]});
        } else {
            note("animation keys of type " + std::to_string(int(type)) + " are left out");
        }
    }

    void animation(const DataObject& object, SceneAnimation& set) {
        SceneTrack track;
        std::string_view target;
        // The target may stand after the keys, so it is sought in a pass of its own. If there are
        // several, the last one counts; of a Frame written in place only the name is used.
        for (const DataObject& child : object.children)
            if (child.isReference || typeis(child, "Frame")) target = child.name;
        track.node = nodenamed(target);
        if (track.node < 0) {
            note("an animation of \"" + std::string(target) + "\", which is no frame, is left out");
            return;
        }
        for (const DataObject& child : object.children)
            if (typeis(child, "AnimationKey"))
                animationkey(child, track);
            else if (typeis(child, "AnimationOptions"))
                note("AnimationOptions (looping, spline keys) are left out: glTF animations have "
                     "no place for them");
        set.tracks.push_back(std::move(track));
    }

    void animationset(const DataObject& object) {
        SceneAnimation set{std::string(object.name), {}};
        for (const DataObject& child : object.children)
            if (typeis(child, "Animation")) animation(child, set);
        // A set whose animations all lack a known frame leaves no tracks and is not added.
        if (!set.tracks.empty()) scene.animations.push_back(std::move(set));
    }

    // Top-level meshes that frames refer to are drawn where they are referred to.
    void collectreferences(const DataObject& object, std::set<std::string_view>& names) const {
        for (const DataObject& child : object.children)
            if (child.isReference)
                names.insert(child.name);
            else if (typeis(child, "Frame"))
                collectreferences(child, names);
    }

    void build() {
        std::set<std::string_view> referenced;
        // All frames are searched before the main pass, since a mesh may come in the file ahead of
        // the frame that refers to it.
        for (const DataObject& object : document.objects)
            if (typeis(object, "Frame")) collectreferences(object, referenced);
        for (const DataObject& object : document.objects) {
            if (typeis(object, "Frame")) {
                scene.roots.push_back(frame(object));
            } else if (typeis(object, "Mesh") && !referenced.count(object.name)) {
                // A mesh no frame refers to would not be drawn at all, so it gets a root node of
                // its own with the identity matrix.
                int node = addnode(object.name);
                scene.nodes[size_t(node)].meshes.push_back(mesh(object));
                scene.roots.push_back(node);
            } else if (typeis(object, "AnimTicksPerSecond")) {
                ValueCursor values{object, list()};
                double ticks = values.number("ticks per second");
                // Zero or a negative rate is passed over and the scene keeps the 4800 it starts
                // with.
                if (ticks > 0) scene.ticksPerSecond = ticks;
            }
        }
        // Animations name frames, which must all be known first.
        SceneAnimation loose{"", {}};
        for (const DataObject& object : document.objects) {
            if (typeis(object, "AnimationSet")) {
                animationset(object);
            } else if (typeis(object, "Animation")) {
                animation(object, loose);
            }
        }
        if (!loose.tracks.empty()) scene.animations.push_back(std::move(loose));
    }
};

} // namespace

// The scene holds copies of the names it takes, so it can outlive the document. The move is
// spelled out because returning a member of a local object would otherwise copy it.
Scene buildscene(const XDocument& document) {
    SceneBuilder builder{document, {}, {}, {}, {}};
    builder.build();
    return std::move(builder.scene);
}
