// The reader's output must not change when its inner working does: the blocks for every corpus
// file and every generated mesh are compared with digests saved from an earlier reader.
#include "corpusfolder.h"
#include "tests/mesh/meshfixtures.h"
#include "tools/meshgen/finemesh.h"
#include "tools/meshgen/tigershape.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// The counts are kept beside the digests so that a change in size shows as such and not just as a
// different digest.
struct SavedBlocks {
    size_t vertices = 0, indices = 0;
    std::string vertexDigest, indexDigest;
};

// "corpus PATH ..." or "generated NAME ..." -> saved blocks by "corpus PATH" / "generated NAME".
std::map<std::string, SavedBlocks> savedblocks() {
    std::ifstream file(DEMO3D_MESH_TEST_DIR "/savedblocks.txt");
    std::map<std::string, SavedBlocks> saved;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string source, name;
        SavedBlocks blocks;
        // Fields are split at white space, so a path with a space in it can't be listed. "corpus
        // a.x 24 36 D1 D2" is stored under "corpus a.x"; fields missing at the end stay zero or
        // empty, and a repeated key keeps its last line.
        fields >> source >> name >> blocks.vertices >> blocks.indices >> blocks.vertexDigest >>
            blocks.indexDigest;
        saved[source + " " + name] = blocks;
    }
    return saved;
}

// Each byte is mixed in before the multiplication, so the digest depends on the order of the bytes
// as well as their values. The unsigned product wraps modulo 2^64, which is well defined.
std::string fnv1a(const void* data, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    // Sixteen hex digits and the terminator; the padding keeps leading zeros, so equal hashes give
    // equal text.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// A failed ASSERT returns only from this helper, so the caller goes on to its next mesh; the key
// in each message tells which one failed.
void expectsaved(const std::map<std::string, SavedBlocks>& saved, const std::string& key,
                 const LoadOutcome& mesh) {
    auto found = saved.find(key);
    ASSERT_NE(found, saved.end()) << key << " has no saved blocks";
    ASSERT_EQ(mesh.result, 1.0f) << key << ": " << mesh.errorOutput;
    EXPECT_EQ(mesh.vertices.size(), found->second.vertices) << key;
    EXPECT_EQ(mesh.indices.size(), found->second.indices) << key;
    EXPECT_EQ(fnv1a(mesh.vertices.data(), mesh.vertices.size() * sizeof(D3DVERTEX)),
              found->second.vertexDigest)
        << key;
    EXPECT_EQ(fnv1a(mesh.indices.data(), mesh.indices.size() * 2), found->second.indexDigest)
        << key;
}

TEST(SavedBlocks, EveryCorpusFileThatLoadsGivesItsSavedBlocks) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::map<std::string, SavedBlocks> saved = savedblocks();
    size_t compared = 0;
    for (const auto& [key, blocks] : saved) {
        // "corpus " is 7 characters long, which is where substr(7) finds the path.
        if (key.rfind("corpus ", 0) != 0) continue;
        expectsaved(saved, key, loadxfile(corpusroot() + "/xfiles/" + key.substr(7)));
        ++compared;
    }
    // Without this, a saved list that is missing or has no corpus lines would pass with nothing
    // compared.
    EXPECT_GT(compared, 0u) << "no saved corpus blocks";
}

// This goes from the generated files to the saved list, so a new generated mesh fails until its
// digests are saved. It needs no corpus and so never skips.
TEST(SavedBlocks, GeneratedMeshesGiveTheirSavedBlocks) {
    std::map<std::string, SavedBlocks> saved = savedblocks();
    expectsaved(saved, "generated tiger.x", loadxbytes(tigerxfile(buildtiger()), "tiger.x"));
    for (const FineFile& file : finefiles())
        expectsaved(saved, std::string("generated ") + file.name,
                    loadxbytes(file.bytes, file.name));
}

} // namespace
