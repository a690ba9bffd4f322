// The programs' frames on our device beside the same frames drawn by Mesa's llvmpipe through
// OSMesa, in one run: for each program and size, our device on 1 thread and on N, llvmpipe on
// its calling thread (LP_NUM_THREADS=0) and with N rasterizer threads, and the two ratios.
// Medians over rounds, the set-ups interleaved within each round (the machine is shared).
//
// The peer draws what our device was asked to draw for one picture of the program (recorded
// through the device observer: clears, vertices, indices, matrices, textures, states, size),
// again and again; llvmpipe's thread count is fixed per process, so each peer measurement runs
// in a child process of this program (--peer). Our side is timed picture to picture while the
// program runs as usual.
//
// Beside the times: our speed-up (1 thread / N threads), the serial time on the calling thread
// at N threads (the picture's wall time less the calling thread's wall time inside jobs of more
// than one band: see bandclock.h), the fragments the frame draws (counted by llvmpipe, see
// peerfragments) and, where the machine has performance counters, the instructions our device
// retires a fragment on 1 thread (all of the picture's user-space instructions, the program's
// own included, over its fragments). Where it has none, bench/callgrind_fragments.sh counts them.
//
//   peer_gl_bench [--rounds R] [--frames F] [--threads N] [--pictures DIR] [--only PROGRAM]
//   peer_gl_bench --ours PROGRAM WIDTH HEIGHT THREADS PICTURES   (our frame alone, as the script
//                                                                 runs it under callgrind)
//
// With --pictures, the first round saves both pictures of each frame in DIR and prints how much
// they differ.
#include "bench/bandclock.h"
#include "bench/framerun.h"
#include "bench/instructions.h"
#include "bench/peer_gl_frame.h"
#include "platform/codecs/pngfile.h"
#include "platform/host/host.h"
#include "programs/cubewalk/cubewalk.h"
#include "programs/litscene/litscene.h"
#include "programs/tigerroom/tigerroom.h"
#include "programs/tigerview/tigerview.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Size;
using Clock = std::chrono::steady_clock;

// The picture recorded for the peer: late enough that first-frame work is over.
constexpr int kRecordedPicture = 10;

struct Program {
    const char* name;
    void (*main)();
    bool windowed;
};

const std::vector<Program>& programs() {
    static const std::vector<Program> list = {{"litscene", litscene::Main, false},
                                              {"cubewalk", cubewalk::Main, false},
                                              {"tigerroom", tigerroom::Main, false},
                                              {"tigerview", tigerview::Main, true}};
    return list;
}

const Program* findprogram(const std::string& name) {
    for (const Program& p : programs())
        if (name == p.name) return &p;
    return nullptr;
}

struct Options {
    int rounds = 5;
    int frames = 200;
    int threads = 0; // 0: the machine's usable cores
    std::string pictures;
    std::string only;
};

bench::FrameRun programrun(const Program& p, const Size& size) {
    bench::FrameRun run;
    run.name = p.name;
    run.main = p.main;
    run.size = size;
    run.windowed = p.windowed;
    return run;
}

// Our device's medians over the timed pictures of one run.
struct Ours {
    double ms = 0;
    double serialMs = 0;        // outside banded jobs, on the calling thread
    double jobThreads = -1;     // threads that ran bands, on average a banded job (-1: none)
    double instructions = -1;   // a picture, all threads; -1 when not counted
    std::string counterFailure; // why not
};

// Our device's run; with a pictures folder, picture kRecordedPicture is saved in it as
// NAME.png.
Ours oursrun(const Program& p, const Size& size, int threads, int frames,
             const std::string& pictureDir) {
    bench::FrameRun run = programrun(p, size);
    run.threads = threads;
    run.timed = frames;
    run.captureDir = pictureDir;
    run.capturePicture = kRecordedPicture;
    bench::markcallingthread();
    bench::InstructionCounter counter = bench::openinstructioncounter();
    std::vector<double> serial, instructions;
    Clock::time_point previous = Clock::now();
    double previousBanded = bench::bandedms();
    int64_t previousCount = bench::instructions(counter);
    int64_t jobsAt[2] = {0, 0}, threadsAt[2] = {0, 0}; // at the first and last timed pictures
    run.onpicture = [&](int picture) {
        if (picture >= run.warmup) {
            const int k = picture == run.warmup ? 0 : 1;
            jobsAt[k] = bench::bandedjobs();
            threadsAt[k] = bench::bandedthreads();
        }
        const Clock::time_point now = Clock::now();
        const double banded = bench::bandedms();
        const int64_t count = bench::instructions(counter);
        if (picture > run.warmup) {
            const double wall = std::chrono::duration<double, std::milli>(now - previous).count();
            serial.push_back(wall - (banded - previousBanded));
            if (count >= 0 && previousCount >= 0)
                instructions.push_back(double(count - previousCount));
        }
        previous = now;
        previousBanded = banded;
        previousCount = count;
    };
    Ours ours;
    ours.ms = bench::medianframems(run);
    ours.serialMs = bench::median(serial);
    if (jobsAt[1] > jobsAt[0])
        ours.jobThreads = double(threadsAt[1] - threadsAt[0]) / double(jobsAt[1] - jobsAt[0]);
    if (!instructions.empty()) ours.instructions = bench::median(instructions);
    ours.counterFailure = counter.failure;
    bench::closeinstructioncounter(counter);
    return ours;
}

bool readpng(const std::string& path, std::vector<uint32_t>& xrgb, int& width, int& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    width = int(image.width);
    height = int(image.height);
    xrgb.resize(size_t(width) * size_t(height));
    if (!png_image_finish_read(&image, nullptr, xrgb.data(), 0, nullptr)) return false;
    for (uint32_t& px : xrgb)
        px &= 0x00FFFFFFu;
    return true;
}

// How far two pictures of one frame lie apart, channel by channel.
void printdifference(const std::string& label, const std::vector<uint32_t>& a,
                     const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) {
        std::printf("  %s: pictures of different sizes\n", label.c_str());
        return;
    }
    double sum = 0;
    int largest = 0;
    size_t over8 = 0, differing = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(int((a[k] >> shift) & 0xFF) - int((b[k] >> shift) & 0xFF));
            sum += d;
            worst = std::max(worst, d);
        }
        largest = std::max(largest, worst);
        over8 += worst > 8;
        differing += worst > 0;
    }
    std::printf("  %s: mean |difference| %.3f per channel, %.2f %% of pixels differ, %.3f %% by "
                "more than 8, largest %d\n",
                label.c_str(), sum / (3.0 * double(a.size())),
                100.0 * double(differing) / double(a.size()),
                100.0 * double(over8) / double(a.size()), largest);
}

// The child: records picture kRecordedPicture of the program and times the peer drawing it.
int runpeer(const Program& p, const Size& size, int frames, const std::string& picturePath) {
    bench::PeerFrame frame;
    bench::FrameRun run = programrun(p, size);
    run.warmup = kRecordedPicture;
    run.timed = 1;
    run.onpicture = [&](int picture) {
        if (picture == kRecordedPicture - 1) bench::startrecording(frame);
        if (picture == kRecordedPicture) bench::stoprecording();
    };
    bench::medianframems(run);
    bench::stoprecording();
    if (!frame.unsupported.empty() || frame.draws.empty()) {
        std::fprintf(stderr, "peer: %s: %s\n", p.name,
                     frame.draws.empty() ? "no draws recorded" : frame.unsupported.c_str());
        return 1;
    }
    std::string error;
    bench::PeerContext* context = bench::makepeercontext(frame, error);
    if (!context) {
        std::fprintf(stderr, "peer: %s\n", error.c_str());
        return 1;
    }
    const int warmup = std::max(frames / 10, 3);
    std::vector<double> ms;
    for (int k = 0; k < warmup + frames; ++k) {
        const Clock::time_point start = Clock::now();
        bench::drawpeerframe(context, frame);
        const double elapsed =
            std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (k >= warmup) ms.push_back(elapsed);
    }
    if (!picturePath.empty()) {
        const std::vector<uint32_t> picture = bench::peerpicture(context, frame);
        if (!host::writepng(picturePath, picture.data(), frame.width, frame.height, frame.width,
                            error))
            std::fprintf(stderr, "peer: %s\n", error.c_str());
    }
    const int64_t fragments = bench::peerfragments(context, frame);
    std::printf("%.4f %lld %s\n", bench::median(ms), static_cast<long long>(fragments),
                bench::peerrenderer(context).c_str());
    bench::freepeercontext(context);
    return 0;
}

std::string selfpath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "peer_gl_bench";
    path[n] = 0;
    return path;
}

// llvmpipe's median milliseconds with the given LP_NUM_THREADS, from a child process; 0 when it
// failed. renderer receives the name it reported, fragments the frame's fragments (-1: not
// counted).
double peerms(const Program& p, const Size& size, int lpThreads, int frames,
              const std::string& picturePath, std::string& renderer, int64_t& fragments) {
    const std::string command = "LP_NUM_THREADS=" + std::to_string(lpThreads) +
                                " GALLIUM_DRIVER=llvmpipe '" + selfpath() + "' --peer " + p.name +
                                " " + std::to_string(size.width) + " " +
                                std::to_string(size.height) + " " + std::to_string(frames) +
                                (picturePath.empty() ? "" : " '" + picturePath + "'");
    FILE* child = popen(command.c_str(), "r");
    if (!child) return 0;
    char line[512] = {};
    double ms = 0;
    if (std::fgets(line, sizeof line, child)) {
        char* rest = nullptr;
        ms = std::strtod(line, &rest);
        fragments = std::strtoll(rest, &rest, 10);
        renderer = rest ? rest : "";
        while (!renderer.empty() && (renderer.front() == ' '))
            renderer.erase(renderer.begin());
        while (!renderer.empty() && (renderer.back() == '\n'))
            renderer.pop_back();
    }
    return pclose(child) == 0 ? ms : 0;
}

struct Cell {
    std::vector<double> ours1, oursN, peer1, peerN, serialN, jobThreadsN, instructions1;
    int64_t fragments = -1;
    std::string counterFailure;
};

bool parseoptions(int argc, char** argv, Options& o) {
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        const bool hasValue = k + 1 < argc;
        if (arg == "--rounds" && hasValue)
            o.rounds = std::atoi(argv[++k]);
        else if (arg == "--frames" && hasValue)
            o.frames = std::atoi(argv[++k]);
        else if (arg == "--threads" && hasValue)
            o.threads = std::atoi(argv[++k]);
        else if (arg == "--pictures" && hasValue)
            o.pictures = argv[++k];
        else if (arg == "--only" && hasValue)
            o.only = argv[++k];
        else {
            std::fprintf(stderr, "peer_gl_bench: unknown or incomplete option '%s'\n", arg.c_str());
            return false;
        }
    }
    if (o.rounds < 1 || o.frames < 1 || o.threads < 0 ||
        (!o.only.empty() && !findprogram(o.only))) {
        std::fprintf(stderr, "peer_gl_bench: rounds and frames must be positive, threads not "
                             "negative, --only a program's name\n");
        return false;
    }
    return true;
}

int usablecores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
}

void comparepictures(const Options& o, const Program& p, const Size& size) {
    const std::string tag = std::string(p.name) + "-" + bench::sizetext(size);
    std::vector<uint32_t> ours, peer;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::string oursPath =
        o.pictures + "/ours-" + tag + "/" + host::capturepath("", kRecordedPicture).substr(1);
    const std::string peerPath = o.pictures + "/llvmpipe-" + tag + ".png";
    if (!readpng(oursPath, ours, w1, h1) || !readpng(peerPath, peer, w2, h2)) {
        std::printf("  %s: a picture is missing (%s, %s)\n", tag.c_str(), oursPath.c_str(),
                    peerPath.c_str());
        return;
    }
    printdifference(tag + " ours / llvmpipe", ours, peer);
}

// A figure, or a dash where it was not measured.
std::string figure(double value, const char* format) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void printtable(const Options& o, int n, const std::vector<const Program*>& chosen,
                const std::vector<Cell>& cells, const std::string& renderer) {
    const size_t sizeCount = bench::sizes().size();
    std::printf("\nms per picture, medians of %d rounds of %d pictures; N = %d threads; peer: %s\n",
                o.rounds, o.frames, n, renderer.c_str());
    std::printf("%-10s %-9s %8s %8s %8s %8s %7s %7s %7s %9s %7s %10s %8s\n", "program", "size",
                "ours 1", "ours N", "llvm 0", "llvm N", "1: o/l", "N: o/l", "o 1/N", "serial N",
                "thr/job", "fragments", "instr/f");
    for (size_t i = 0; i < chosen.size(); ++i)
        for (size_t j = 0; j < sizeCount; ++j) {
            const Cell& c = cells[i * sizeCount + j];
            const double o1 = bench::median(c.ours1), oN = bench::median(c.oursN),
                         l1 = bench::median(c.peer1), lN = bench::median(c.peerN);
            const double perFragment = !c.instructions1.empty() && c.fragments > 0
                                           ? bench::median(c.instructions1) / double(c.fragments)
                                           : -1;
            std::printf(
                "%-10s %-9s %8.3f %8.3f %8.3f %8.3f %7.2f %7.2f %7.2f %9s %7s %10s %8s\n",
                chosen[i]->name, bench::sizetext(bench::sizes()[j]).c_str(), o1, oN, l1, lN,
                l1 > 0 ? o1 / l1 : 0.0, lN > 0 ? oN / lN : 0.0, oN > 0 ? o1 / oN : 0.0,
                figure(bench::bandclockwired() ? bench::median(c.serialN) : -1, "%.3f").c_str(),
                figure(bench::bandclockwired() ? bench::median(c.jobThreadsN) : -1, "%.1f").c_str(),
                figure(double(c.fragments), "%.0f").c_str(), figure(perFragment, "%.1f").c_str());
        }
    std::printf("o 1/N: our speed-up, ours 1 / ours N. serial N: ms a picture on N threads that "
                "the calling thread spends outside jobs of more than one band (median over "
                "pictures)%s. thr/job: the threads that ran bands, on average a job of more than "
                "one band on N threads (fewer than N while the machine has no cores to spare). "
                "fragments: the recorded picture's, counted by llvmpipe with the "
                "depth test off (overdraw included). instr/f: our user-space instructions a "
                "picture on 1 thread over its fragments",
                bench::bandclockwired() ? "" : " - not measured: the band runners are not wrapped");
    if (!cells.empty() && !cells.front().counterFailure.empty())
        std::printf(" - not available: %s (bench/callgrind_fragments.sh counts them)",
                    cells.front().counterFailure.c_str());
    std::printf(".\n");
}

// --ours: our frame alone, PICTURES timed after the warm-up, for counting under callgrind.
int runours(int argc, char** argv) {
    const bool given = argc >= 7;
    const Program* p = given ? findprogram(argv[2]) : nullptr;
    const Size size{given ? std::atoi(argv[3]) : 0, given ? std::atoi(argv[4]) : 0};
    const int threads = given ? std::atoi(argv[5]) : 0, pictures = given ? std::atoi(argv[6]) : 0;
    if (!p || size.width < 1 || size.height < 1 || threads < 1 || pictures < 1) {
        std::fprintf(stderr, "peer_gl_bench: --ours PROGRAM WIDTH HEIGHT THREADS PICTURES\n");
        return 2;
    }
    const Ours ours = oursrun(*p, size, threads, pictures, "");
    std::printf("%.4f\n", ours.ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--ours") return runours(argc, argv);
    if (argc >= 6 && std::string(argv[1]) == "--peer") {
        const Program* p = findprogram(argv[2]);
        if (!p) {
            std::fprintf(stderr, "peer_gl_bench: --peer: no program '%s'\n", argv[2]);
            return 2;
        }
        return runpeer(*p, {std::atoi(argv[3]), std::atoi(argv[4])}, std::atoi(argv[5]),
                       argc >= 7 ? argv[6] : "");
    }
    Options o;
    if (!parseoptions(argc, argv, o)) return 2;
    const int n = o.threads > 0 ? o.threads : usablecores();
    std::vector<const Program*> chosen;
    for (const Program& p : programs())
        if (o.only.empty() || o.only == p.name) chosen.push_back(&p);
    const size_t sizeCount = bench::sizes().size();
    std::vector<Cell> cells(chosen.size() * sizeCount);
    std::string renderer;
    for (int round = 0; round < o.rounds; ++round) {
        const bool save = round == 0 && !o.pictures.empty();
        for (size_t i = 0; i < chosen.size(); ++i)
            for (size_t j = 0; j < sizeCount; ++j) {
                const Program& p = *chosen[i];
                const Size& size = bench::sizes()[j];
                const std::string tag = std::string(p.name) + "-" + bench::sizetext(size);
                Cell& c = cells[i * sizeCount + j];
                const Ours one = oursrun(p, size, 1, o.frames, "");
                c.ours1.push_back(one.ms);
                if (one.instructions >= 0) c.instructions1.push_back(one.instructions);
                c.counterFailure = one.counterFailure;
                const Ours all =
                    oursrun(p, size, n, o.frames, save ? o.pictures + "/ours-" + tag : "");
                c.oursN.push_back(all.ms);
                c.serialN.push_back(all.serialMs);
                c.jobThreadsN.push_back(all.jobThreads);
                c.peer1.push_back(peerms(p, size, 0, o.frames, "", renderer, c.fragments));
                c.peerN.push_back(peerms(p, size, n, o.frames,
                                         save ? o.pictures + "/llvmpipe-" + tag + ".png" : "",
                                         renderer, c.fragments));
                if (save) comparepictures(o, p, size);
            }
        std::fprintf(stderr, "round %d of %d done\n", round + 1, o.rounds);
    }
    printtable(o, n, chosen, cells, renderer);
    return 0;
}
