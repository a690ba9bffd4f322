// The programs among hostile files, run headless as a user would: a decoy mesh library in the
// current folder of a program whose own folder cannot be told, a damaged mesh library, data
// files, scripts and profiles that are not regular files, captures stopped by a signal, on a
// full disk or in a folder that cannot be written, and run-time errors after a display mode.
#include "programrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTigerroomFiles = {"blue.bmp",     "lake.bmp",   "mauer2.bmp",
                                                  "mauer3.bmp",   "mauer5.bmp", "mauer6.bmp",
                                                  "Whitrock.bmp", "tiger.bmp",  "tiger.x"};

int linecount(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The lines of text without those a sanitizer wrote ("==PID==WARNING: ...").
std::string withoutsanitizerwarnings(const std::string& text) {
    std::string kept;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind("==", 0) != 0 || line.find("WARNING:") == std::string::npos)
            kept += line + "\n";
    }
    return kept;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A copy of tigerroom with all its files but `replaced`, which the caller puts there itself.
std::string tigerroomwithout(const std::string& replaced) {
    const std::string folder = makefolder("demo3d-files");
    std::vector<std::string> files;
    for (const std::string& name : kTigerroomFiles)
        if (name != replaced) files.push_back(name);
    copyprogram("tigerroom", folder, files);
    return folder;
}

// Every file in the folder is a whole picture of the size; returns how many there are.
int wholepictures(const std::string& folder, int width, int height) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        EXPECT_EQ(entry.path().extension(), ".png") << "left behind: " << path;
        Picture picture;
        EXPECT_TRUE(readpicture(path, picture)) << "not a whole picture: " << path;
        EXPECT_EQ(picture.width, width) << path;
        EXPECT_EQ(picture.height, height) << path;
        ++count;
    }
    return count;
}

// Where the loadable segments of the ELF file at path end: a library cut short of this cannot
// be mapped whole.
uint64_t loadablebytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    in.read(reinterpret_cast<char*>(&header), sizeof header);
    uint64_t end = 0;
    for (unsigned i = 0; in && i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        in.read(reinterpret_cast<char*>(&segment), sizeof segment);
        if (segment.p_type == PT_LOAD) end = std::max(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// A program whose executable lies deeper than the system can name (its path longer than a
// page) cannot tell its own folder; the current folder holds a decoy mesh library.
// Every run leaves its script, errors and pictures in a scratch folder; thousands of runs must
// not fill the disk. A folder goes when the process that made it ends, and only then.
TEST(ScratchFolders, GoWithTheProcessThatMadeThem) {
    const std::string parents = makefolder("demo3d-parent");
    int link[2];
    ASSERT_EQ(pipe(link), 0);
    const pid_t child = fork();
    if (child == 0) {
        const std::string own = makefolder("demo3d-child");
        writefile(own + "/picture.png", "not empty");
        const bool sent = write(link[1], own.data(), own.size()) == ssize_t(own.size());
        std::exit(sent ? 0 : 1); // runs the exit handlers, as a test process ending does
    }
    close(link[1]);
    char text[4096];
    const ssize_t length = read(link[0], text, sizeof text);
    close(link[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(length, 0);
    const std::string childs(text, size_t(length));
    EXPECT_FALSE(fs::exists(childs)) << childs << " outlived the process that made it";
    EXPECT_TRUE(fs::is_directory(parents)) << "the child's end took its parent's folder";
}

TEST(ProgramFolder, UnknownFolderStopsTheProgramInsteadOfUsingTheCurrentOne) {
    const std::string current = makefolder("demo3d-decoy");
    fs::copy_file(fs::path(DEMO3D_BIN_DIR) / "libdecoymatrix.so", current + "/libMatrix.so");
    // Two halves, each short enough to name, joined by a link: the real path is over 4096 bytes.
    const std::string part(200, 'd');
    std::string firstHalf = current, secondHalf = "near";
    for (int i = 0; i < 11; ++i) {
        firstHalf += "/" + part;
        secondHalf += "/" + part;
    }
    fs::create_directories(firstHalf);
    fs::create_directory_symlink(firstHalf, current + "/near");
    fs::create_directories(current + "/" + secondHalf);
    copyprogram("tigerroom", current + "/" + secondHalf, kTigerroomFiles);
    ASSERT_GT(fs::canonical(firstHalf).string().size() + secondHalf.size(), 4096u);

    RunOptions options;
    options.script = "at 2 tap ESCAPE\n";
    options.workingFolder = current;
    options.folder = secondHalf; // relative to the current folder
    const ProgramRun run = runprogram("tigerroom", options);
    EXPECT_FALSE(contains(run.errors, "decoy")) << run.errors;
    EXPECT_EQ(run.status, 1) << run.errors;
    // A sanitizer build adds a warning of its own about the name; the program says one line.
    EXPECT_EQ(withoutsanitizerwarnings(run.errors),
              "tigerroom: cannot find the program's own folder (/proc/self/exe: File name too "
              "long)\n");
    EXPECT_TRUE(run.pictures.empty());
}

// The program's own file is deleted (or another put at its path) once it started: its folder
// may be anyone's by then, so nothing is read from it, not even the mesh library lying there.
TEST(ProgramFolder, DeletedOrReplacedProgramFileStopsTheProgram) {
    for (auto programFile : {RunOptions::ProgramFile::Deleted, RunOptions::ProgramFile::Replaced}) {
        SCOPED_TRACE(programFile == RunOptions::ProgramFile::Deleted ? "deleted" : "replaced");
        const std::string folder = tigerroomwithout("");
        fs::copy_file(fs::path(DEMO3D_BIN_DIR) / "libdecoymatrix.so", folder + "/libMatrix.so",
                      fs::copy_options::overwrite_existing);
        RunOptions options;
        options.script = "at 2 tap ESCAPE\n";
        options.folder = folder;
        options.programFile = programFile;
        const ProgramRun run = runprogram("tigerroom", options);
        EXPECT_FALSE(contains(run.errors, "decoy")) << run.errors;
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(run.errors, "tigerroom: the program's own file " + folder +
                                  "/tigerroom is deleted or replaced: its folder is not trusted "
                                  "for its files\n");
        EXPECT_TRUE(run.pictures.empty());
        fs::remove_all(folder);
    }
}

// A mesh library that cannot be used ends the program with the report a missing one gives, never
// with a signal; the line before it names the library's path and the reason.
TEST(MeshLibraryFile, UnusableLibraryEndsWithTheMissingLibraryReportAndItsReason) {
    const uint64_t loadedBytes = loadablebytes(std::string(DEMO3D_BIN_DIR) + "/libMatrix.so");
    ASSERT_GT(loadedBytes, 8192u);
    enum class Damage { cut, folder, missing, otherMachine, noEntryPoints };
    const std::string notFound =
        "run-time error 0x8007007E (HRESULT_MOD_NOT_FOUND): The specified module could not be "
        "found.";
    struct Case {
        const char* name;
        Damage damage;
        uint64_t keptBytes; // cut: the library cut to this size
        std::string reason; // what the line before the report says after the path
        std::string report;
    } cases[] = {
        {"last loadable byte cut", Damage::cut, loadedBytes - 1,
         " (truncated: a loadable segment lies past the end of its " +
             std::to_string(loadedBytes - 1) + " bytes)",
         notFound},
        {"loadable part cut in half", Damage::cut, loadedBytes / 2,
         " (truncated: a loadable segment lies past the end of its " +
             std::to_string(loadedBytes / 2) + " bytes)",
         notFound},
        {"headers only", Damage::cut, 64, " (truncated: its program headers lie past the end)",
         notFound},
        {"empty", Damage::cut, 0, " (not a 64-bit ELF file)", notFound},
        {"a folder", Damage::folder, 0, " (not a regular file)", notFound},
        {"missing", Damage::missing, 0, " (No such file or directory)", notFound},
        {"built for another machine", Damage::otherMachine, 0,
         " (built for another machine (ELF machine 43))", notFound},
        {"no entry points", Damage::noEntryPoints, 0, " has no ",
         "run-time error 0x8007007F (HRESULT_PROC_NOT_FOUND): The specified procedure could not "
         "be found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = tigerroomwithout("");
        const std::string library = folder + "/libMatrix.so";
        switch (c.damage) {
        case Damage::cut:
            fs::resize_file(library, c.keptBytes);
            break;
        case Damage::folder:
            fs::remove(library);
            fs::create_directory(library);
            break;
        case Damage::missing:
            fs::remove(library);
            break;
        case Damage::otherMachine: {
            // e_machine, the 16-bit field at byte 18: SPARC V9, which no build of ours runs on.
            std::fstream elf(library, std::ios::binary | std::ios::in | std::ios::out);
            elf.seekp(18);
            elf.put(char(EM_SPARCV9)).put(0);
            break;
        }
        case Damage::noEntryPoints:
            fs::copy_file(fs::path(DEMO3D_BIN_DIR) / "libemptymatrix.so", library,
                          fs::copy_options::overwrite_existing);
            break;
        }
        RunOptions options;
        options.script = "at 2 tap ESCAPE\n";
        options.folder = folder;
        const ProgramRun run = runprogram("tigerroom", options);
        EXPECT_EQ(run.signal, 0) << run.errors;
        EXPECT_EQ(run.status, 1) << run.errors;
        const std::string reasonLine =
            c.damage == Damage::noEntryPoints
                ? "tigerroom: the mesh library " + library + c.reason
                : "tigerroom: cannot load the mesh library " + library + c.reason;
        ASSERT_EQ(linecount(run.errors), 2) << run.errors;
        EXPECT_EQ(run.errors.rfind(reasonLine, 0), 0u) << run.errors;
        EXPECT_EQ(run.errors.substr(run.errors.find('\n') + 1), "tigerroom: " + c.report + "\n")
            << run.errors;
    }
}

// Data files, scripts and profiles that are not regular files are refused at once: a FIFO with
// no writer would block an ordinary open forever.
TEST(DataFiles, NonRegularFilesAreRefusedWithoutWaiting) {
    enum class Kind { fifo, folder };
    struct Case {
        const char* name; // the data file replaced, or the setting that names the file
        Kind kind;
        int status;
        std::string reason;
    } cases[] = {
        {"tiger.x", Kind::fifo, 0, "not a regular file"},
        {"tiger.x", Kind::folder, 0, "it is a folder, not a file"},
        {"blue.bmp", Kind::fifo, 0, "not a regular file"},
        {"DEMO3D_SCRIPT", Kind::fifo, 2, "not a regular file"},
        {"DEMO3D_PROFILE", Kind::fifo, 2, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool setting = std::string(c.name).rfind("DEMO3D_", 0) == 0;
        const std::string folder = tigerroomwithout(setting ? "" : c.name);
        const std::string path = folder + "/" + (setting ? "settingfile" : c.name);
        if (c.kind == Kind::fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            fs::create_directory(path);
        RunOptions options;
        options.folder = folder;
        options.timeoutSeconds = 20;
        if (setting) options.environment[c.name] = path;
        if (!setting || std::string(c.name) != "DEMO3D_SCRIPT")
            options.script = "at 2 tap ESCAPE\n";
        const ProgramRun run = runprogram("tigerroom", options);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_TRUE(contains(run.errors, path)) << run.errors;
        EXPECT_TRUE(contains(run.errors, c.reason)) << run.errors;
        EXPECT_FALSE(contains(run.errors, "too large")) << run.errors;
    }
}

// A headless run stopped by SIGTERM or SIGINT while it saves its pictures ends by that signal and
// leaves only whole pictures, the last one included.
TEST(Captures, StoppedRunLeavesOnlyWholePictures) {
    struct Case {
        int signal, afterPictures;
    } cases[] = {{SIGTERM, 2}, {SIGTERM, 5}, {SIGINT, 3}, {SIGINT, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + " after " + std::to_string(c.afterPictures));
        RunOptions options;
        options.script = "at 1 hold UP\n"; // walks on until stopped
        options.stopAfterPictures = c.afterPictures;
        options.stopSignal = c.signal;
        const ProgramRun run = runprogram("cubewalk", options);
        EXPECT_EQ(run.signal, c.signal) << run.errors;
        EXPECT_GE(wholepictures(run.captureDir, 800, 600), c.afterPictures);
    }
}

// Every picture reaches its final name by a rename of a whole file: a reader, or a run stopped
// by SIGKILL at any moment, never finds a half-written NNNNNN.png.
TEST(Captures, EveryPictureAppearsByARename) {
    const std::string dir = makefolder("demo3d-renames");
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO), 0);
    RunOptions options;
    options.script = "at 1 hold UP\nat 8 tap ESCAPE\n";
    options.capture = false;
    options.environment["DEMO3D_CAPTURE"] = dir;
    const ProgramRun run = runprogram("cubewalk", options);
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::string> renamedTo, writtenAtFinalName;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            const std::string name = event->len ? event->name : "";
            if (name.ends_with(".png")) {
                if (event->mask & IN_MOVED_TO)
                    renamedTo.push_back(name);
                else
                    writtenAtFinalName.push_back(name);
            }
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    EXPECT_TRUE(writtenAtFinalName.empty())
        << "made or written in place: " << writtenAtFinalName[0];
    EXPECT_EQ(renamedTo.size(), 7u);
    EXPECT_EQ(wholepictures(dir, 800, 600), 7);
    fs::remove_all(dir);
}

// A disk that fills up, or a file size limit (`ulimit -f`, whose signal would end the process
// without a word), ends the run at the first picture it cannot save, with one line naming it
// and status 1; nothing but whole pictures is left.
TEST(Captures, FullDiskEndsTheRunWithOneLineAndStatusOne) {
    for (bool signalIgnored : {true, false}) {
        SCOPED_TRACE(signalIgnored ? "writes fail" : "writes raise SIGXFSZ");
        RunOptions options;
        options.script = "at 1 hold UP\nat 40 tap ESCAPE\n";
        options.fileSizeLimit = 4096; // smaller than any picture of the walk
        options.fileSizeSignalIgnored = signalIgnored;
        const ProgramRun run = runprogram("cubewalk", options);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_EQ(linecount(run.errors), 1) << run.errors;
        EXPECT_TRUE(contains(run.errors, "000001.png: ")) << run.errors;
        EXPECT_EQ(wholepictures(run.captureDir, 800, 600), 0);
    }
}

// A capture folder that cannot be written stops the program at start, with the real reason.
TEST(Captures, UnwritableFolderStopsTheStartWithTheRealReason) {
    const std::string locked = makefolder("demo3d-locked");
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    struct Case {
        const char* name;
        std::string folder;
    } cases[] = {
        {"an existing folder", locked},
        {"a folder to create", locked + "/pictures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.script = "at 2 tap ESCAPE\n";
        options.capture = false;
        options.environment["DEMO3D_CAPTURE"] = c.folder;
        options.withoutFileOverride = true;
        const ProgramRun run = runprogram("cubewalk", options);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_EQ(run.errors, "cubewalk: DEMO3D_CAPTURE: cannot use or create the folder '" +
                                  c.folder + "': Permission denied\n");
    }
    chmod(locked.c_str(), 0755);
}

// Losing the foreground makes the next keyboard read fail in a program that holds a display
// mode: the run-time error report ends it with status 1, and the exit after it touches nothing
// already gone (a sanitizer build reports any such access, which fails the run).
TEST(RunTimeErrors, ReportAfterADisplayModeIsTheLastWord) {
    for (const char* program : {"litscene", "cubewalk", "tigerroom"}) {
        SCOPED_TRACE(program);
        RunOptions options;
        options.script = "at 5 blur\nat 30 tap ESCAPE\n";
        const ProgramRun run = runprogram(program, options);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_TRUE(contains(run.errors, std::string(program) + ": run-time error 0x"))
            << run.errors;
        EXPECT_EQ(linecount(run.errors), 1) << run.errors;
    }
}

} // namespace
