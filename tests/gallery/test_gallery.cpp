// The README's gallery stays current: scripts/gallery.sh, run on this build, gives the committed
// pictures again, and the README shows every one of them.
#include "command.h"
#include "programrun.h"
#include "programtable.h"
#include "windowedrun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This one list drives both the picture comparison and the README check, so a program added to the
// table needs a committed picture and a README entry before these tests pass.
const std::vector<std::string> kPrograms = programtable::names();
const std::string kSource = DEMO3D_SOURCE_DIR;

TEST(Gallery, TheScriptRendersTheCommittedPicturesAgain) {
    std::string out = makefolder("demo3d-gallery");
    CommandRun run =
        runcommand("DEMO3D_BUILD_DIR=" + shellquoted(DEMO3D_BUILD_DIR) + " " +
                   shellquoted(kSource + "/scripts/gallery.sh") + " " + shellquoted(out));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& program : kPrograms) {
        SCOPED_TRACE(program);
        Picture committed, rendered;
        ASSERT_TRUE(readpicture(kSource + "/docs/gallery/" + program + ".png", committed));
        ASSERT_TRUE(readpicture(out + "/" + program + ".png", rendered));
        // The fixed width is expected of the fresh rendering alone; the equality after it carries
        // that to the committed file, and equal sizes must hold before pixels are compared.
        EXPECT_EQ(rendered.width, 320);
        ASSERT_EQ(rendered.width, committed.width);
        ASSERT_EQ(rendered.height, committed.height);
        // A rounding step in the renderer may move an edge pixel; a changed picture moves many.
        long allowed = long(committed.rgb.size()) / 500; // 0.2 %
        EXPECT_LE(countfar(rendered, committed, 8), allowed)
            << "docs/gallery/" << program << ".png is stale: run scripts/gallery.sh";
    }
}

TEST(Gallery, TheReadmeShowsEveryPictureAndTheFolderHoldsNoOther) {
    std::ifstream in(kSource + "/README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    std::set<std::string> expected;
    for (const std::string& program : kPrograms) {
        expected.insert(program + ".png");
        // The searched text stops right after the closing quote of src, so the README may put
        // further attributes, such as a width, behind it.
        EXPECT_NE(readme.str().find("<img src=\"docs/gallery/" + program + ".png\""),
                  std::string::npos)
            << program;
    }
    std::set<std::string> committed;
    for (const auto& entry : fs::directory_iterator(kSource + "/docs/gallery"))
        committed.insert(entry.path().filename().string());
    // Comparing whole sets fails both ways: on a program without a picture and on a leftover file
    // whose program is gone. Any other entry directly in the folder counts too.
    EXPECT_EQ(committed, expected);
}

TEST(Gallery, AMissingBuildIsNamed) {
    std::string empty = makefolder("demo3d-nobuild");
    // The empty folder stands in for a build, so the script must stop with status 1 and print the
    // full path of the tool it misses.
    CommandRun run = runcommand("DEMO3D_BUILD_DIR=" + shellquoted(empty) + " " +
                                shellquoted(kSource + "/scripts/gallery.sh") + " " +
                                shellquoted(empty + "/out"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(empty + "/bin/pngscale is missing"), std::string::npos) << run.output;
}

} // namespace
