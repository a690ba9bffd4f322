// The reader on real-world X files: the corpus manifest says which must load, which must be
// refused (KNOWN-BAD) and which may go either way (KNOWN-ODD) but must not crash.
#include "corpusfolder.h"
#include "tests/mesh/meshfixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Turns each manifest row into a test parameter and runs the reader on it twice, once whole and
// once cut in half. Rows are parsed into a path and an expected outcome when the parameterized
// suite is instantiated, and each outcome is then checked against the reader's result, blocks and
// standard error output. Two further tests name their corpus files directly and compare geometry:
// one across three encodings of a cube, one on the triangle count of a quad mesh.
const std::string corpusDir = corpusroot() + "/xfiles";

enum class Expectation { Good, Bad, Odd };

struct CorpusFile {
    std::string path;
    Expectation expected;
};

// A manifest that can't be opened fails the first getline, so the result is empty rather than an
// error.
std::vector<CorpusFile> manifestfiles() {
    std::ifstream manifest(corpusDir + "/MANIFEST.md");
    std::vector<CorpusFile> files;
    std::string line;
    while (std::getline(manifest, line)) {
        // Only table rows that open with a backquoted path count. In "| `a/b.x` | ..." the path
        // starts at 3 and the closing backquote is at 8, so substr(3, 5) gives "a/b.x".
        if (line.rfind("| `", 0) != 0) continue;
        size_t end = line.find('`', 3);
        // KNOWN-BAD is looked for first and wins if a row holds both marks; a row with neither
        // must load.
        Expectation expected = line.find("KNOWN-BAD") != std::string::npos   ? Expectation::Bad
                               : line.find("KNOWN-ODD") != std::string::npos ? Expectation::Odd
                                                                             : Expectation::Good;
        files.push_back({line.substr(3, end - 3), expected});
    }
    return files;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CorpusFile.
void PrintTo(const CorpusFile& file, std::ostream* out) {
    *out << file.path;
}

class CorpusTest : public testing::TestWithParam<CorpusFile> {};

// The manifest's files, or one stand-in that skips when there is no corpus to list.
std::vector<CorpusFile> manifestcases() {
    std::vector<CorpusFile> files = manifestfiles();
    if (files.empty()) files.push_back({"no corpus", Expectation::Good});
    return files;
}

TEST_P(CorpusTest, LoadsOrRefusesAsTheManifestSays) {
    SKIP_WITHOUT_CORPUS("xfiles");
    const CorpusFile& file = GetParam();
    LoadOutcome mesh = loadxfile(corpusDir + "/" + file.path);
    // Each branch rules out only the opposite expectation, so an Odd file passes through either
    // one if the output is consistent.
    if (mesh.result > 0) {
        EXPECT_NE(file.expected, Expectation::Bad) << "a known-bad file was accepted";
        EXPECT_TRUE(mesh.errorOutput.empty()) << mesh.errorOutput;
        ASSERT_FALSE(mesh.indices.empty());
        EXPECT_EQ(mesh.indices.size() % 3, 0u);
        for (uint16_t index : mesh.indices)
            ASSERT_LT(index, mesh.vertices.size());
    } else {
        EXPECT_NE(file.expected, Expectation::Good) << mesh.errorOutput;
        EXPECT_TRUE(mesh.blocksNull);
        EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty());
        EXPECT_EQ(linecount(mesh.errorOutput), 1) << mesh.errorOutput;
        EXPECT_NE(mesh.errorOutput.find(file.path), std::string::npos) << mesh.errorOutput;
    }
}

// A file cut short (an interrupted copy or download) is refused whole, never read in part: one
// line naming the file, no blocks.
TEST_P(CorpusTest, ACopyCutInHalfIsRefusedWithOneLine) {
    SKIP_WITHOUT_CORPUS("xfiles");
    std::ifstream in(corpusDir + "/" + GetParam().path, std::ios::binary);
    ASSERT_TRUE(in) << GetParam().path;
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string bytes = whole.str();
    // The manifest's expectation is ignored here, since half of any listed file must be refused.
    LoadOutcome mesh = loadxbytes(bytes.substr(0, bytes.size() / 2), "cut.x");
    EXPECT_LE(mesh.result, 0);
    EXPECT_TRUE(mesh.blocksNull);
    EXPECT_TRUE(mesh.vertices.empty() && mesh.indices.empty());
    EXPECT_EQ(linecount(mesh.errorOutput), 1) << mesh.errorOutput;
    EXPECT_NE(mesh.errorOutput.find("cut.x"), std::string::npos) << mesh.errorOutput;
}

INSTANTIATE_TEST_SUITE_P(Manifest, CorpusTest, testing::ValuesIn(manifestcases()),
                         [](const testing::TestParamInfo<CorpusFile>& info) {
                             std::string name = info.param.path;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique: "assimp/test_cube_text.x" becomes
                             // "assimp_test_cube_text_x".
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(Corpus, CubeIsTheSameInTextBinaryAndCompressedForm) {
    SKIP_WITHOUT_CORPUS("xfiles");
    LoadOutcome text = loadxfile(corpusDir + "/assimp/test_cube_text.x");
    LoadOutcome binary = loadxfile(corpusDir + "/assimp/test_cube_binary.x");
    LoadOutcome compressed = loadxfile(corpusDir + "/assimp/test_cube_compressed.x");
    ASSERT_GT(text.result, 0);
    ASSERT_EQ(binary.indices, text.indices);
    ASSERT_EQ(compressed.indices, text.indices);
    ASSERT_EQ(binary.vertices.size(), text.vertices.size());
    for (size_t i = 0; i < text.vertices.size(); ++i) {
        EXPECT_NEAR(binary.vertices[i].x, text.vertices[i].x, 1e-5);
        EXPECT_NEAR(binary.vertices[i].tv, text.vertices[i].tv, 1e-5);
        // Compression is lossless, so these two must agree bit for bit, while decimal text gets a
        // tolerance.
        EXPECT_EQ(std::memcmp(&binary.vertices[i], &compressed.vertices[i], sizeof(D3DVERTEX)), 0);
    }
}

TEST(Corpus, QuadFilesAreFanned) {
    SKIP_WITHOUT_CORPUS("xfiles");
    // character.x holds 42 quads only.
    LoadOutcome mesh = loadxfile(corpusDir + "/minetest_game/character.x");
    ASSERT_GT(mesh.result, 0) << mesh.errorOutput;
    // A fan splits a quad into 2 triangles of 3 indices, 252 in all.
    EXPECT_EQ(mesh.indices.size(), 42u * 2 * 3);
}

} // namespace
