// The installation as a user gets it: `cmake --install` under a DESTDIR, and the Debian package
// unpacked with dpkg-deb. Every installed program runs from its launcher and draws the build's
// first picture; the menu entries validate and start their programs on a display; the icons show
// the first picture; the package lists the same files and depends on what the programs link.
#include "command.h"
#include "programrun.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kPrograms = {"flattri", "litscene", "cubewalk", "tigerroom",
                                            "spintri", "walkwin",  "tigerview"};
const std::vector<std::string> kProgramFiles = {
    "libMatrix.so", "blue.bmp",   "lake.bmp",     "mauer2.bmp", "mauer3.bmp",
    "mauer5.bmp",   "mauer6.bmp", "Whitrock.bmp", "tiger.bmp",  "tiger.x"};
constexpr std::array<int, 3> kIconSizes = {48, 128, 256};
const std::string kPrefix = "/opt/demo3d";
const std::string kFirstPicture = "at 1 capture\nat 2 tap ESCAPE\n";

std::string stage(const std::string& path) {
    return std::string(DEMO3D_STAGE_DIR) + "/" + path;
}
std::string installed(const std::string& path) {
    return stage("root" + kPrefix + "/" + path);
}

// Every file and link the installation holds, relative to its prefix.
std::set<std::string> expectedfiles() {
    std::set<std::string> files = {"share/doc/demo3d/README.md", "share/doc/demo3d/LICENSE"};
    for (const std::string& name : kProgramFiles)
        files.insert("lib/demo3d/" + name);
    for (const std::string& program : kPrograms) {
        files.insert("bin/demo3d-" + program);
        files.insert("lib/demo3d/" + program);
        files.insert("share/applications/demo3d-" + program + ".desktop");
        files.insert("share/doc/demo3d/docs/gallery/" + program + ".png");
        for (int size : kIconSizes) {
            std::string side = std::to_string(size);
            files.insert("share/icons/hicolor/" + side + "x" + side + "/apps/demo3d-" + program +
                         ".png");
        }
    }
    return files;
}

std::set<std::string> filesunder(const std::string& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(entry.path().lexically_relative(root).string()); // links as links
    return files;
}

std::string readtext(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string packagepath() {
    for (const auto& entry : fs::directory_iterator(stage("package")))
        if (entry.path().extension() == ".deb") return entry.path().string();
    return {};
}

// The package unpacked once per test process into a fresh folder (dpkg-deb -x), removed when
// the process ends.
struct UnpackedPackage {
    std::string folder = makefolder("demo3d-unpacked");

    UnpackedPackage() {
        CommandRun run =
            runcommand("dpkg-deb -x " + shellquoted(packagepath()) + " " + shellquoted(folder));
        EXPECT_EQ(run.status, 0) << run.output;
    }
    ~UnpackedPackage() { fs::remove_all(folder); }
};

const std::string& unpackedpackage() {
    static const UnpackedPackage package;
    return package.folder;
}

// A menu entry's keys and values (one [Desktop Entry] group, as ours have).
std::map<std::string, std::string> desktopentry(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(readtext(path));
    std::string line;
    while (std::getline(lines, line)) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

// The mean of each colour channel over a square of the picture.
std::array<double, 3> meancolour(const Picture& picture, int left, int top, int side) {
    std::array<double, 3> sum{};
    for (int y = top; y < top + side; ++y)
        for (int x = left; x < left + side; ++x) {
            sum[0] += picture.red(x, y);
            sum[1] += picture.green(x, y);
            sum[2] += picture.blue(x, y);
        }
    for (double& channel : sum)
        channel /= double(side) * side;
    return sum;
}

Picture firstpicture(const std::string& program, const std::string& folder) {
    RunOptions options;
    options.script = kFirstPicture;
    options.folder = folder;
    ProgramRun run = runprogram(program, options);
    EXPECT_EQ(run.status, 0) << program << ": " << run.errors;
    EXPECT_GE(run.pictures.size(), 1u) << program;
    return run.pictures.empty() ? Picture{} : picturenumber(run, 1);
}

// An X server of our own (Xvfb), for runs with a real window; stopped by its pid.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name; // ":N", or "" when it did not start

    VirtualDisplay() {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(pipeEnds[0]);
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO); // its notes on busy display numbers
            std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        char c = 0;
        while (pid > 0 && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

TEST(InstallTree, HoldsTheProgramsTheirFilesTheMenuAndTheDocsAndNothingElse) {
    ASSERT_TRUE(fs::is_directory(installed(""))) << "no installation: run the install_stage test";
    EXPECT_EQ(filesunder(installed("")), expectedfiles());
}

TEST(InstallTree, LaunchersAreRelativeLinksToThePrograms) {
    for (const std::string& program : kPrograms) {
        std::string launcher = installed("bin/demo3d-" + program);
        ASSERT_TRUE(fs::is_symlink(launcher)) << launcher;
        EXPECT_EQ(fs::read_symlink(launcher).string(), "../lib/demo3d/" + program);
        EXPECT_TRUE(fs::exists(launcher)) << launcher << " points at nothing";
    }
}

TEST(InstallTree, MenuEntriesValidateAndNameTheLaunchers) {
    std::string entries;
    for (const std::string& program : kPrograms)
        entries +=
            " " + shellquoted(installed("share/applications/demo3d-" + program + ".desktop"));
    CommandRun validate = runcommand("desktop-file-validate" + entries);
    EXPECT_EQ(validate.status, 0) << validate.output;
    EXPECT_EQ(validate.output, "") << "desktop-file-validate warns";

    std::string readme = readtext(std::string(DEMO3D_SOURCE_DIR) + "/README.md");
    for (const std::string& program : kPrograms) {
        SCOPED_TRACE(program);
        auto keys = desktopentry(installed("share/applications/demo3d-" + program + ".desktop"));
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_EQ(keys["Exec"], kPrefix + "/bin/demo3d-" + program);
        EXPECT_EQ(keys["Icon"], "demo3d-" + program);
        EXPECT_EQ(keys["Categories"], "Game;X-Demo;");
        // The comment is the README table's description of the program, capitalised.
        std::string comment = keys["Comment"];
        ASSERT_GT(comment.size(), 10u);
        comment[0] = char(std::tolower(comment[0]));
        size_t row = readme.find("| `" + program + "` |");
        ASSERT_NE(row, std::string::npos);
        EXPECT_NE(readme.substr(row, readme.find('\n', row) - row).find("| " + comment + " |"),
                  std::string::npos)
            << comment;
    }
}

TEST(InstallTree, EveryMenuEntryStartsItsProgramOnADisplay) {
    // What the menu does: run the entry's Exec (here under the DESTDIR) with a display and no
    // headless mode; each program opens its window, draws and ends on its script's Escape.
    VirtualDisplay display;
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
    for (const std::string& program : kPrograms) {
        SCOPED_TRACE(program);
        auto keys = desktopentry(installed("share/applications/demo3d-" + program + ".desktop"));
        fs::path launcher = stage("root") + keys["Exec"];
        RunOptions options;
        options.script = kFirstPicture;
        options.folder = launcher.parent_path().string();
        options.environment = {{"DEMO3D_HEADLESS", "0"}, {"DISPLAY", display.name}};
        ProgramRun run = runprogram(launcher.filename().string(), options);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.pictures.size(), 1u) << run.errors;
    }
}

class InstalledProgram : public ::testing::TestWithParam<std::string> {};

TEST_P(InstalledProgram, ItsLauncherDrawsTheBuildsFirstPicture) {
    const std::string& program = GetParam();
    Picture built = firstpicture(program, "");
    Picture fromInstall = firstpicture("demo3d-" + program, installed("bin"));
    Picture fromPackage = firstpicture("demo3d-" + program, unpackedpackage() + "/usr/bin");
    ASSERT_GT(built.width, 0);
    EXPECT_EQ(countdifferent(fromInstall, built), 0) << "installed under a DESTDIR";
    EXPECT_EQ(countdifferent(fromPackage, built), 0) << "unpacked from the package";
}

TEST_P(InstalledProgram, ItsIconsShowTheMiddleOfItsFirstPicture) {
    // Each icon is the centred square of the first picture, scaled: its mean colour is that
    // square's, within a few levels of filtering and rounding.
    const std::string& program = GetParam();
    Picture first = firstpicture(program, "");
    ASSERT_GT(first.width, 0);
    int side = std::min(first.width, first.height);
    auto expected = meancolour(first, (first.width - side) / 2, (first.height - side) / 2, side);
    for (int size : kIconSizes) {
        std::string sideText = std::to_string(size);
        std::string path = installed("share/icons/hicolor/" + sideText + "x" + sideText +
                                     "/apps/demo3d-" + program + ".png");
        Picture icon;
        ASSERT_TRUE(readpicture(path, icon)) << path;
        ASSERT_EQ(icon.width, size) << path;
        ASSERT_EQ(icon.height, size) << path;
        auto mean = meancolour(icon, 0, 0, size);
        for (size_t channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(mean[channel], expected[channel], 3.0) << path << " channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, InstalledProgram, ::testing::ValuesIn(kPrograms));

TEST(Package, ListsTheInstallationsFilesUnderUsr) {
    std::string package = packagepath();
    ASSERT_FALSE(package.empty()) << "no package: run the install_stage test";
    CommandRun contents = runcommand("dpkg-deb -c " + shellquoted(package));
    ASSERT_EQ(contents.status, 0) << contents.output;
    // "drwxr-xr-x root/root 0 DATE TIME ./usr/bin/" or "lrwx... ./usr/bin/x -> target"
    std::set<std::string> files;
    std::istringstream lines(contents.output);
    std::string mode, owner, size, date, time, path;
    while (lines >> mode >> owner >> size >> date >> time >> path) {
        std::string rest;
        std::getline(lines, rest);
        if (mode[0] == 'd') continue;
        ASSERT_EQ(path.rfind("./usr/", 0), 0u) << path;
        EXPECT_EQ(owner, "root/root") << path;
        files.insert(path.substr(6));
    }
    EXPECT_EQ(files, expectedfiles());
}

// The NEEDED entries of every file in the package's program folder, one a line, sorted.
CommandRun neededlibraries() {
    std::string folder = unpackedpackage() + "/usr/lib/demo3d";
    return runcommand("for f in " + shellquoted(folder) +
                      "/*; do objdump -p \"$f\" 2>/dev/null; done"
                      " | awk '$1 == \"NEEDED\" { print $2 }' | sort -u");
}

TEST(Package, DependsOnThePackagesOfTheLibrariesItsProgramsLink) {
    std::string package = packagepath();
    ASSERT_FALSE(package.empty()) << "no package: run the install_stage test";
    CommandRun info = runcommand("dpkg-deb -I " + shellquoted(package));
    ASSERT_EQ(info.status, 0) << info.output;
    CommandRun architecture = runcommand("dpkg --print-architecture");
    std::string machine = architecture.output.substr(0, architecture.output.find('\n'));
    const std::vector<std::string> fields = {"Package: demo3d", "Architecture: " + machine,
                                             "Section: games", "Version: 1.0.0"};
    for (const std::string& field : fields)
        EXPECT_NE(info.output.find("\n " + field + "\n"), std::string::npos) << field << " not in\n"
                                                                             << info.output;
    size_t dependsAt = info.output.find("\n Depends: ");
    ASSERT_NE(dependsAt, std::string::npos) << info.output;
    std::string depends =
        info.output.substr(dependsAt, info.output.find('\n', dependsAt + 1) - dependsAt + 1);

    // The packages that hold the shared libraries the unpacked programs and libMatrix.so need.
    CommandRun libraries = neededlibraries();
    ASSERT_EQ(libraries.status, 0) << libraries.output;
    CommandRun owners = runcommand(
        "printf '%s' " + shellquoted(libraries.output) +
        " | while read so; do dpkg -S \"*/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/$so\""
        " | head -n 1 | cut -d: -f1; done | sort -u");
    ASSERT_EQ(owners.status, 0) << owners.output;
    std::istringstream names(owners.output);
    std::set<std::string> needed;
    for (std::string name; names >> name;)
        needed.insert(name);
    for (const char* library : {"libsdl2", "libpng", "libisal", "libc6"}) {
        bool found = false;
        for (const std::string& name : needed)
            found = found || name.rfind(library, 0) == 0;
        EXPECT_TRUE(found) << library << " not among the owners: " << owners.output;
    }
    for (const std::string& name : needed) {
        bool listed = depends.find(" " + name + " (") != std::string::npos ||
                      depends.find(" " + name + ",") != std::string::npos ||
                      depends.find(" " + name + "\n") != std::string::npos;
        EXPECT_TRUE(listed) << name << " missing from " << depends;
    }
}

// The benchmark's peer importer stays out of everything shipped: the programs and libMatrix.so
// read X files with the project's own reader only.
TEST(Package, LinksNoPeerImporter) {
    ASSERT_FALSE(packagepath().empty()) << "no package: run the install_stage test";
    CommandRun libraries = neededlibraries();
    ASSERT_EQ(libraries.status, 0) << libraries.output;
    ASSERT_NE(libraries.output.find("libc.so"), std::string::npos) << libraries.output;
    EXPECT_EQ(libraries.output.find("assimp"), std::string::npos) << libraries.output;
}

} // namespace
