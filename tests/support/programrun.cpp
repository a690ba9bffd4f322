/*
 * Runs one of the programs in a child process, headless unless the test says otherwise, and
 * gathers its exit status or signal, its standard error and its captured pictures. Each run gets
 * its own scratch folder for script, error text and pictures; the child sets up its environment
 * and limits and then starts the program, while the parent polls until it ends or time runs out.
 * Scratch folders are listed in one registry shared by the whole process. Picture paths in a
 * ProgramRun point into such a folder, so they must be read before the folders are removed.
 */
#include "programrun.h"
#include "xserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The scratch folders made, each removed when the process that made it ends. A forked child
// ending through exit() leaves its parent's folders alone.
struct ScratchFolders {
    std::vector<std::pair<pid_t, std::string>> made;
    ScratchFolders() = default;
    // A copy would list the same folders and delete them when it was destroyed, while the original
    // still counted on them.
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;
    ~ScratchFolders() { removeown(); }
    // Removes the folders this process made and forgets them.
    void removeown() {
        // Removal also runs from the destructor, where an exception would end the process, so
        // errors are collected here and dropped.
        std::error_code ignored;
        const pid_t self = getpid();
        for (const auto& [owner, folder] : made) {
            if (owner != self) continue;
            // A test may have taken its rights away; give them back so the files can go.
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
            fs::remove_all(folder, ignored);
        }
        // In a forked child the parent's entries stay on the list, untouched. Dropping the own
        // ones keeps a later call from deleting the same paths again.
        std::erase_if(made, [self](const auto& entry) { return entry.first == self; });
    }
};

ScratchFolders& scratchfolders() {
    // Made on first use and destroyed at a normal exit. A process that leaves through _exit, as
    // the child in runprogram does, never runs the destructor.
    static ScratchFolders folders;
    return folders;
}

} // namespace

void removescratchfolders() {
    scratchfolders().removeown();
}

std::string makefolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X characters in place, which is why pattern is
    // not const. On failure the result is an empty string and nothing is registered.
    if (!mkdtemp(pattern.data())) return {};
    scratchfolders().made.emplace_back(getpid(), pattern);
    return pattern;
}

void writefile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void copyprogram(const std::string& program, const std::string& folder,
                 const std::vector<std::string>& dataFiles) {
    fs::path bin = DEMO3D_BIN_DIR;
    auto copy = [&](const std::string& name) {
        // This overload throws when a file cannot be copied, so a misspelt data file stops the
        // test at once.
        fs::copy_file(bin / name, fs::path(folder) / name, fs::copy_options::overwrite_existing);
    };
    copy(program);
    if (fs::exists(bin / "libMatrix.so")) copy("libMatrix.so");
    for (const std::string& name : dataFiles)
        copy(name);
}

namespace {

// A file that is missing or cannot be opened reads as an empty string.
std::string readall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int filecount(const std::string& folder) {
    std::error_code ec;
    int count = 0;
    // A missing folder counts as 0, and an error on the way ends the count early; neither throws.
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
        ++count;
    return count;
}

// In the child: opens the program's file, deletes it (putting a copy of it in its place when
// replaced) and starts the program from the open file.
[[noreturn]] void startfromunlinked(const std::string& exe, const RunOptions& options) {
    // The open descriptor keeps the file's contents alive after its name is deleted, so fexecve
    // can still start it. The copy is made before the unlink, and renaming it puts a different
    // file with equal contents at the old path. Exit status 125 marks a failed preparation, 127 a
    // failed start.
    const int fd = open(exe.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string copy = exe + ".copy";
    std::error_code error;
    if (fd < 0 || !fs::copy_file(exe, copy, error) || unlink(exe.c_str()) != 0) _exit(125);
    if (options.programFile == RunOptions::ProgramFile::Replaced)
        fs::rename(copy, exe, error);
    else
        fs::remove(copy, error);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    fexecve(fd, argv, environ);
    _exit(127);
}

} // namespace

ProgramRun runprogram(const std::string& program, const RunOptions& options) {
    ProgramRun run;
    std::string work = makefolder("demo3d-run");
    std::string scriptPath = work + "/run.script";
    std::string errorsPath = work + "/stderr.txt";
    if (!options.script.empty()) writefile(scriptPath, options.script);
    if (options.capture) {
        run.captureDir = work + "/pictures";
        fs::create_directory(run.captureDir);
    }
    std::string exe =
        (fs::path(options.folder.empty() ? DEMO3D_BIN_DIR : options.folder) / program).string();

    pid_t child = fork();
    if (child == 0) {
        setenv("DEMO3D_HEADLESS", "1", 1);
        // Settings inherited from the tester's shell are cleared first, then the run's own are
        // set. The environment list comes next and the unset list last, so a name in both ends up
        // unset.
        unsetenv("DEMO3D_WINDOWED");
        unsetenv("DEMO3D_PROFILE");
        unsetenv("DEMO3D_SCRIPT");
        unsetenv("DEMO3D_CAPTURE");
        unsetenv("DEMO3D_CLOCK");
        if (!options.script.empty()) setenv("DEMO3D_SCRIPT", scriptPath.c_str(), 1);
        if (options.capture) setenv("DEMO3D_CAPTURE", run.captureDir.c_str(), 1);
        if (options.clockStepMs > 0)
            setenv("DEMO3D_CLOCK", ("step:" + std::to_string(options.clockStepMs)).c_str(), 1);
        for (const auto& [name, value] : options.environment)
            setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : options.unset)
            unsetenv(name.c_str());
        // Read back only now because the environment list may have changed the value set above to
        // 0.
        const char* headless = getenv("DEMO3D_HEADLESS");
        if (headless && std::string(headless) == "0") noleakchecksondisplay();
        FILE* errors = std::freopen(errorsPath.c_str(), "w", stderr);
        (void)errors;
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(126);
        if (options.fileSizeLimit > 0) {
            // A write past the limit raises SIGXFSZ, which kills the program by default; when
            // ignored, the write fails with EFBIG instead. An ignored signal stays ignored across
            // exec. The limit also covers the redirected standard error.
            signal(SIGXFSZ, options.fileSizeSignalIgnored ? SIG_IGN : SIG_DFL);
            const rlim_t limit = static_cast<rlim_t>(options.fileSizeLimit);
            const rlimit size{limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        if (options.withoutFileOverride) {
            // Root normally passes over file permissions. Capabilities dropped from the bounding
            // set are not regained at exec, so the started program is held to the permission bits.
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        }
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        if (options.programFile != RunOptions::ProgramFile::Kept) startfromunlinked(exe, options);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent.
        _exit(127);
    }

    int waitStatus = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    bool terminated = false;
    while (true) {
        pid_t done = waitpid(child, &waitStatus, WNOHANG);
        if (done == child) break;
        // The stop is given once, by atStop or else by the signal, and polling goes on so the
        // program's own ending is recorded. A program that ignores it runs until the deadline.
        // More pictures than asked for may appear, since the folder is looked at only every 5 ms.
        if (options.stopAfterPictures > 0 && !terminated && options.capture &&
            filecount(run.captureDir) >= options.stopAfterPictures) {
            if (options.atStop)
                options.atStop();
            else
                kill(child, options.stopSignal);
            terminated = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // The killed child is still waited for, so no zombie remains. The -1 then marks the
            // timeout, and neither status nor signal is filled in below.
            waitpid(child, &waitStatus, 0);
            waitStatus = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (waitStatus != -1 && WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
    if (waitStatus != -1 && WIFSIGNALED(waitStatus)) run.signal = WTERMSIG(waitStatus);
    run.errors = readall(errorsPath);
    // A sanitizer build reports what it found on standard error; whatever status the test
    // expects, such a report fails it.
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "WARNING: ThreadSanitizer", "runtime error:"})
        if (run.errors.find(report) != std::string::npos)
            ADD_FAILURE() << program << " reported a fault:\n" << run.errors;
    if (options.capture) {
        for (const auto& entry : fs::directory_iterator(run.captureDir))
            run.pictures.push_back(entry.path().string());
        // Directory order is unspecified. Picture numbers come from this sort, so capture names
        // must sort in the order they were drawn.
        std::sort(run.pictures.begin(), run.pictures.end());
    }
    return run;
}

Picture picturenumber(const ProgramRun& run, int n) {
    // Numbers start at 1, so picture 1 is pictures[0]. A bad number or unreadable file fails the
    // test but does not stop it: the caller gets a picture 0 pixels wide and should check the size
    // before probing pixels.
    if (n < 1 || size_t(n) > run.pictures.size()) {
        ADD_FAILURE() << "no picture " << n << ": the run captured " << run.pictures.size();
        return Picture{};
    }
    Picture picture;
    if (!readpicture(run.pictures[size_t(n) - 1], picture)) {
        ADD_FAILURE() << "picture " << n << " cannot be read: " << run.pictures[size_t(n) - 1];
        return Picture{};
    }
    return picture;
}
