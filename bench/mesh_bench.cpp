// X file import times: the mesh library's LoadMeshFromXFile, loadmesh over it (the programs'
// call, with its copies), and assimp's importer without post-processing as a peer, on the same
// file in one run, interleaved (ours, loadmesh, peer, ours, ...), medians in milliseconds. For a
// compressed file the inflate alone is timed too, since it bounds the whole read.
//
//   mesh_bench [--reps N] [--corpus FOLDER] [FILE...]
//
// Without files: every X file of the corpus (FOLDER/xfiles, the build's corpus unless --corpus
// says otherwise), tiger.x beside the program and the large generated meshes (written to a
// temporary folder first). Files are read once before timing, so they are in the page cache. The
// peer runs only on files our reader reads: on some that it refuses, assimp crashes.
#include "bench/assimppeer.h"
#include "common/scene/loadmesh.h"
#include "common/scene/meshlibrary.h"
#include "meshlib/matrixlib.h"
#include "meshlib/xfile.h"
#include "tools/meshgen/finemesh.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Sorts its own copy, so the caller's samples keep their order. For 1, 2, 4, 10 the result is 3,
// the mean of the middle two; an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double timems(const std::function<void()>& work) {
    Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A file that can't be opened yields an empty string, not an error.
std::string readbytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Builds the format column from the header alone: compressed text with 32-bit floats reads "zip
// txt32". A header the reader rejects gives "-".
std::string formatof(const std::string& bytes) {
    try {
        XHeader header =
            readxheader(ByteSpan(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        std::string format = header.compressed ? "zip " : "";
        format += header.encoding == XEncoding::Text ? "txt" : "bin";
        return format + std::to_string(header.floatBits);
    } catch (const XFileError&) {
        return "-";
    }
}

// Sends standard error to /dev/null between start and stop.
struct QuietStderr {
    // The duplicate of the real standard error while redirected; -1 means not redirected, which
    // makes stop() harmless to repeat.
    int saved = -1;
    void start() {
        // Text still buffered must go out before descriptor 2 changes, or it would land in
        // /dev/null; stop() flushes for the opposite reason.
        std::fflush(stderr);
        saved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2), close(null);
    }
    void stop() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    // Restores standard error even when an exception leaves the scope between start and stop.
    ~QuietStderr() { stop(); }
};

// One file's samples, one entry per timed round in each list that applies. The counts and result
// are overwritten by every call, so the last round's are printed.
struct Row {
    std::vector<double> ours, loadmesh, peer, inflate;
    int32_t vertices = 0, indices = 0;
    float result = 0;
    PeerImport peerCounts;
};

void printheader() {
    std::printf("%-34s %7s %-9s | %8s %7s | %8s | %8s | %8s %7s | %s\n", "file", "KB", "format",
                "ours_ms", "MB/s", "loadmesh", "inflate", "peer_ms", "ratio",
                "ours vertices/triangles, peer vertices/triangles");
}

void benchfile(const std::string& path, const std::string& corpus, int reps,
               LoadMeshFromXFileFunction load) {
    bool runPeer = false; // decided once our reader has read the file
    std::string bytes = readbytes(path);
    ByteSpan span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    bool compressed = false;
    try {
        compressed = readxheader(span).compressed;
    } catch (const XFileError&) {
    }
    Row row;
    std::vector<D3DVERTEX> vertices;
    std::vector<uint16_t> indices;
    int32_t vertexCount = 0, indexCount = 0;
    auto ours = [&] {
        void *vertexBlock = nullptr, *indexBlock = nullptr;
        row.result = load(path.c_str(), &vertexBlock, &row.vertices, &indexBlock, &row.indices);
    };
    auto programs = [&] { loadmesh(path, vertices, vertexCount, indices, indexCount); };
    auto peer = [&] { row.peerCounts = assimpimport(path); };
    auto inflate = [&] {
        try {
            inflatemszip(span);
        } catch (const XFileError&) {
        }
    };
    // Refused files write a line to stderr on every call; the first one shows, the rest go.
    QuietStderr quiet;
    for (int round = -2; round < reps; ++round) {
        bool timed = round >= 0;
        double t = timems(ours);
        if (timed) row.ours.push_back(t);
        if (round == -2) {
            quiet.start();
            runPeer = assimppeerbuilt() && row.result > 0;
        }
        t = timems(programs);
        if (timed) row.loadmesh.push_back(t);
        if (runPeer) {
            t = timems(peer);
            if (timed) row.peer.push_back(t);
        }
        if (compressed) {
            t = timems(inflate);
            if (timed) row.inflate.push_back(t);
        }
    }
    quiet.stop();

    std::string name = path;
    if (name.rfind(corpus, 0) == 0) name = name.substr(corpus.size());
    if (name.size() > 34) name = name.substr(name.rfind('/') + 1);
    double oursMs = median(row.ours), peerMs = median(row.peer);
    char inflateText[16] = "-", peerText[16] = "-", ratioText[16] = "-";
    if (compressed) std::snprintf(inflateText, sizeof inflateText, "%.3f", median(row.inflate));
    if (runPeer) {
        std::snprintf(peerText, sizeof peerText, "%.3f", peerMs);
        if (row.peerCounts.loaded && row.result > 0)
            std::snprintf(ratioText, sizeof ratioText, "%.2f", oursMs / peerMs);
    }
    std::string counts = row.result > 0
                             ? std::to_string(row.vertices) + "/" + std::to_string(row.indices / 3)
                             : "refused";
    counts += ", peer ";
    counts += !assimppeerbuilt()      ? "not built"
              : !runPeer              ? "not run"
              : row.peerCounts.loaded ? std::to_string(row.peerCounts.vertices) + "/" +
                                            std::to_string(row.peerCounts.triangles)
                                      : "refused";
    std::printf("%-34s %7zu %-9s | %8.3f %7.1f | %8.3f | %8s | %8s %7s | %s\n", name.c_str(),
                bytes.size() / 1024, formatof(bytes).c_str(), oursMs,
                double(bytes.size()) / 1e3 / oursMs, median(row.loadmesh), inflateText, peerText,
                ratioText, counts.c_str());
    std::fflush(stdout);
}

// The X files under folder, or none (with a line saying so) when it cannot be listed.
std::vector<std::string> corpusfiles(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr,
                     "mesh_bench: no X file corpus at %s (--corpus FOLDER, or the build's "
                     "DEMO3D_CORPUS_DIR setting): timing tiger.x and the generated meshes only\n",
                     folder.c_str());
        return files;
    }
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string extension = entry->path().extension().string();
        if (entry->is_regular_file(error) && (extension == ".x" || extension == ".X"))
            files.push_back(entry->path().string());
    }
    if (error)
        std::fprintf(stderr, "mesh_bench: %s: cannot list the corpus: %s\n", folder.c_str(),
                     error.message().c_str());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv) {
    int reps = 21;
    std::string corpus = DEMO3D_CORPUS_DIR;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
            reps = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
            corpus = argv[++i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: mesh_bench [--reps N] [--corpus FOLDER] [FILE...]\n");
            return 2;
        } else {
            files.push_back(argv[i]);
        }
    }
    fs::path generated;
    if (files.empty()) {
        files = corpusfiles(corpus + "/xfiles");
        files.push_back((fs::path(meshlibrarypath()).parent_path() / "tiger.x").string());
        generated = fs::temp_directory_path() / ("mesh_bench-" + std::to_string(getpid()));
        fs::create_directories(generated);
        for (const FineFile& file : finefiles()) {
            std::ofstream((generated / file.name).string(), std::ios::binary) << file.bytes;
            files.push_back((generated / file.name).string());
        }
    }
    auto load = reinterpret_cast<LoadMeshFromXFileFunction>(
        bindmeshexport(meshlibrarypath(), "LoadMeshFromXFile"));
    std::printf("medians of %d interleaved rounds; ratio = ours / peer (assimp, no "
                "post-processing)%s\n",
                reps, assimppeerbuilt() ? "" : "; peer not built (no libassimp-dev)");
    printheader();
    for (const std::string& path : files)
        benchfile(path, corpus + "/xfiles/", reps, load);
    if (!generated.empty()) fs::remove_all(generated);
    return 0;
}
