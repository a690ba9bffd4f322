// The mesh benchmark on inputs that once ended it: no corpus folder, and a malformed file that the
// reader refuses but the peer importer crashes on.
#include "command.h"
#include "corpusfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string meshBench = shellquoted(DEMO3D_BIN_DIR "/mesh_bench");

TEST(MeshBench, WithoutTheCorpusSaysSoAndTimesTheRest) {
    CommandRun run = runcommand(meshBench + " --reps 1 --corpus /nonexistent/corpus 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("mesh_bench: no X file corpus at /nonexistent/corpus/xfiles"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("tiger.x"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("fine_bzip.x"), std::string::npos) << run.output;
}

// Weights for vertex 1000000 of a 24-vertex cube: the reader refuses the file, the peer crashes on
// it. Copied out of the corpus, so that nothing knows it by its path.
TEST(MeshBench, FileTheReaderRefusesIsNotGivenToThePeer) {
    SKIP_WITHOUT_CORPUS("xfiles");
    fs::path copy = fs::path(testing::TempDir()) / (std::to_string(getpid()) + "-weights.x");
    fs::copy_file(corpusroot() + "/xfiles/assimp/malformed_skinweights_oob.x", copy,
                  fs::copy_options::overwrite_existing);
    CommandRun run = runcommand(meshBench + " --reps 1 " + shellquoted(copy.string()) + " 2>&1");
    fs::remove(copy);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("skin weight vertex 1000000 beyond 24 vertices"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("refused, peer not run"), std::string::npos) << run.output;
}

} // namespace
