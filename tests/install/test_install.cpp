// The installation as a user gets it: `cmake --install` under a DESTDIR, and the Debian package
// unpacked with dpkg-deb. Every installed program runs from its launcher and draws the build's
// first picture; the menu entries validate and start their programs on a display; the icons show
// the first picture; the package lists the same files and depends on what the programs link.
#include "command.h"
#include "programrun.h"
#include "programtable.h"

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

const std::vector<std::string> kPrograms = programtable::names();
const std::vector<std::string> kProgramFiles = {
    "libMatrix.so", "blue.bmp",   "lake.bmp",     "mauer2.bmp", "mauer3.bmp",
    "mauer5.bmp",   "mauer6.bmp", "Whitrock.bmp", "tiger.bmp",  "tiger.x"};
constexpr std::array<int, 3> kIconSizes = {48, 128, 256};
const std::string kPrefix = "/opt/demo3d";
const std::string kFirstPicture = "at 1 capture\nat 2 tap ESCAPE\n";
const std::string kMetainfo = "share/metainfo/example.c_seed_e67311b2.demo3d.metainfo.xml";

std::string stage(const std::string& path) {
    return std::string(DEMO3D_STAGE_DIR) + "/" + path;
}
std::string installed(const std::string& path) {
    return stage("root" + kPrefix + "/" + path);
}

// Every file and link the installation holds, relative to its prefix.
std::set<std::string> expectedfiles() {
    std::set<std::string> files = {"share/doc/demo3d/README.md",
                                   "share/doc/demo3d/LICENSE",
                                   "share/doc/demo3d/copyright",
                                   "share/doc/demo3d/changelog.gz",
                                   "bin/xmesh",
                                   "lib/demo3d/xmesh",
                                   "lib/demo3d/libbmppng.so",
                                   "share/man/man1/xmesh.1.gz",
                                   kMetainfo};
    for (const std::string& name : kProgramFiles)
        files.insert("lib/demo3d/" + name);
    for (const std::string& program : kPrograms) {
        files.insert("bin/demo3d-" + program);
        files.insert("share/man/man6/demo3d-" + program + ".6.gz");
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

    for (const programtable::Program& row : programtable::programs()) {
        const std::string program = row.name;
        SCOPED_TRACE(program);
        auto keys = desktopentry(installed("share/applications/demo3d-" + program + ".desktop"));
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_EQ(keys["Exec"], kPrefix + "/bin/demo3d-" + program);
        EXPECT_EQ(keys["Icon"], "demo3d-" + program);
        EXPECT_EQ(keys["Categories"], "Game;X-Demo;");
        EXPECT_EQ(keys["Keywords"], "3D;demo;rendering;" + program + ";");
        // The comment is what the table of programs says it shows, capitalised.
        std::string shows = row.shows;
        ASSERT_GT(shows.size(), 10u);
        shows[0] = char(std::toupper(shows[0]));
        EXPECT_EQ(keys["Comment"], shows);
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

// The checks made with Debian's own tools. The set-up installs them all; where one is missing
// its check is skipped with a note.
bool hastool(const std::string& tool) {
    return runcommand("command -v " + tool + " >/dev/null").status == 0;
}

// The ELF files of the installation: the programs, the mesh library, xmesh and its converter.
std::vector<std::string> installedbinaries() {
    std::vector<std::string> files = {installed("lib/demo3d/libMatrix.so"),
                                      installed("lib/demo3d/xmesh"),
                                      installed("lib/demo3d/libbmppng.so")};
    for (const std::string& program : kPrograms)
        files.push_back(installed("lib/demo3d/" + program));
    return files;
}

std::string quotedlist(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths)
        list += " " + shellquoted(path);
    return list;
}

TEST(InstallTree, ItsBinariesAreStrippedAndHardened) {
    // Installed without --strip, as the README's command does.
    for (const std::string& binary : installedbinaries()) {
        CommandRun type = runcommand("file -b " + shellquoted(binary));
        EXPECT_NE(type.output.find(", stripped"), std::string::npos)
            << binary << ": " << type.output;
    }
    if (!DEMO3D_HARDENED) return; // a sanitizer or debug build, made without the flags
    if (!hastool("hardening-check"))
        GTEST_SKIP() << "hardening-check (devscripts) is not installed";
    // Stack protector, _FORTIFY_SOURCE, RELRO, immediate binding, PIE. Control-flow protection
    // is left out: Debian's C start-up files lack it, so no program links with it.
    CommandRun check =
        runcommand("hardening-check --quiet --nocfprotection" + quotedlist(installedbinaries()));
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(InstallTree, XmeshReadsTheInstalledMesh) {
    CommandRun info = runcommand(shellquoted(installed("bin/xmesh")) + " info " +
                                 shellquoted(installed("lib/demo3d/tiger.x")));
    EXPECT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("tiger.x"), std::string::npos) << info.output;
}

// Through the link in bin, xmesh still finds the converter beside it: the tiger's bitmap goes
// into the file as PNG, with no note that it could not.
TEST(InstallTree, XmeshEmbedsTheInstalledTigersBitmap) {
    const std::string xmesh = shellquoted(installed("bin/xmesh"));
    const std::string tiger = shellquoted(installed("lib/demo3d/tiger.x"));
    const std::string embedded = stage("tiger-embedded.glb"), referenced = stage("tiger.glb");
    CommandRun embed =
        runcommand(xmesh + " gltf " + tiger + " -o " + shellquoted(embedded) + " --embed");
    EXPECT_EQ(embed.status, 0) << embed.output;
    EXPECT_EQ(embed.output, "");
    CommandRun refer = runcommand(xmesh + " gltf " + tiger + " -o " + shellquoted(referenced));
    EXPECT_EQ(refer.status, 0) << refer.output;
    ASSERT_TRUE(fs::exists(embedded) && fs::exists(referenced));
    EXPECT_GT(fs::file_size(embedded), fs::file_size(referenced) + 1024);
    fs::remove(embedded);
    fs::remove(referenced);
}

TEST(InstallTree, EveryCommandHasAManPageThatTheLintersPass) {
    std::vector<std::string> pages = {installed("share/man/man1/xmesh.1.gz")};
    for (const std::string& program : kPrograms)
        pages.push_back(installed("share/man/man6/demo3d-" + program + ".6.gz"));
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(fs::exists(page));
        if (hastool("mandoc")) {
            CommandRun lint = runcommand("mandoc -T lint -W warning " + shellquoted(page));
            EXPECT_EQ(lint.status, 0) << lint.output;
            EXPECT_EQ(lint.output, "");
        }
        // groff's warnings, as lintian asks man for them (the page itself goes to /dev/null).
        CommandRun groff = runcommand("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E "
                                      "UTF-8 -l -Tutf8 -Z " +
                                      shellquoted(page) + " 2>&1 >/dev/null");
        EXPECT_EQ(groff.status, 0) << groff.output;
        EXPECT_EQ(groff.output, "");
    }
    if (!hastool("mandoc")) GTEST_SKIP() << "mandoc is not installed: only man --warnings ran";
}

// The lines of a checker's report that start, after any indent, with one of the given tags
// ("E: ", "W: ").
std::string taggedlines(const std::string& report, const std::vector<std::string>& tags) {
    std::istringstream lines(report);
    std::string line, found;
    while (std::getline(lines, line)) {
        size_t start = line.find_first_not_of(' ');
        for (const std::string& tag : tags)
            if (start != std::string::npos && line.compare(start, tag.size(), tag) == 0)
                found += line + "\n";
    }
    return found;
}

TEST(InstallTree, MetainfoValidatesAndLaunchesEveryMenuEntry) {
    std::string metainfo = installed(kMetainfo);
    std::string text = readtext(metainfo);
    for (const std::string& program : kPrograms)
        EXPECT_NE(text.find("<launchable type=\"desktop-id\">demo3d-" + program +
                            ".desktop</launchable>"),
                  std::string::npos)
            << program;
    if (!hastool("appstreamcli")) GTEST_SKIP() << "appstreamcli (appstream) is not installed";
    // The package's whole tree, as a software centre reads it: the metainfo with the menu entries
    // and icons it names.
    CommandRun validate = runcommand("appstreamcli validate-tree --no-net --pedantic --no-color " +
                                     shellquoted(unpackedpackage()));
    EXPECT_EQ(validate.status, 0) << validate.output;
    EXPECT_EQ(taggedlines(validate.output, {"E: ", "W: "}), "") << validate.output;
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

TEST(Package, LintianFindsNoErrorsOrWarnings) {
    std::string package = packagepath();
    ASSERT_FALSE(package.empty()) << "no package: run the install_stage test";
    if (!hastool("lintian")) GTEST_SKIP() << "lintian is not installed";
    CommandRun lintian = runcommand("lintian --no-cfg " + shellquoted(package) + " 2>&1");
    EXPECT_EQ(taggedlines(lintian.output, {"E: ", "W: "}), "") << lintian.output;
    EXPECT_EQ(lintian.status, 0) << lintian.output;
}

TEST(Package, ItsChangelogIsThisVersionsEntryOfTheProjects) {
    std::string package = packagepath();
    ASSERT_FALSE(package.empty()) << "no package: run the install_stage test";
    std::string changelog = unpackedpackage() + "/usr/share/doc/demo3d/changelog.gz";
    CommandRun version =
        runcommand("gzip -dc " + shellquoted(changelog) + " | dpkg-parsechangelog -l - -S Version");
    CommandRun field = runcommand("dpkg-deb -f " + shellquoted(package) + " Version");
    EXPECT_EQ(version.status, 0) << version.output;
    EXPECT_EQ(version.output, field.output);
    // Each change of CHANGELOG.md's entry for the version appears, as "  * " and its first line.
    std::string project = readtext(std::string(DEMO3D_SOURCE_DIR) + "/CHANGELOG.md");
    std::string number = version.output.substr(0, version.output.find('\n'));
    size_t heading = project.find("\n## " + number + " (");
    ASSERT_NE(heading, std::string::npos) << number << " is not in CHANGELOG.md";
    std::string entry = project.substr(heading);
    CommandRun text = runcommand("gzip -dc " + shellquoted(changelog));
    std::istringstream lines(entry.substr(1));
    std::string line;
    std::getline(lines, line); // the heading
    int changes = 0;
    while (std::getline(lines, line) && line.rfind("## ", 0) != 0)
        if (line.rfind("- ", 0) == 0) {
            ++changes;
            EXPECT_NE(text.output.find("\n  * " + line.substr(2) + "\n"), std::string::npos)
                << line;
        }
    EXPECT_GT(changes, 0) << entry;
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
                                             "Section: graphics",
                                             "Version: " DEMO3D_PROJECT_VERSION};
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
