// Under valgrind, /proc/self/exe is valgrind's own tool rather than the program, so the
// platform's check that the program's file is still at its path refuses to start. For the
// counting runs of callgrind_fragments.sh (which set PEER_GL_BENCH_CALLGRIND), the benchmark's
// link wraps the two folder look-ups (see peer_gl.cmake) and takes the folder from the path
// valgrind reports for /proc/self/exe, without that check. Otherwise the platform's own run.
#include <unistd.h>

#include <cstdlib>
#include <string>

std::string realprogramfolder() __asm__("__real__Z13programfolderB5cxx11v");
std::string realprogramfile(const std::string&) __asm__(
    "__real__Z11programfileRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE");

namespace {

bool undercallgrind() {
    return std::getenv("PEER_GL_BENCH_CALLGRIND") != nullptr;
}

std::string reportedfolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return realprogramfolder(); // let the platform say what is wrong
    const std::string text(path, size_t(n));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? realprogramfolder() : text.substr(0, slash ? slash : 1);
}

} // namespace

extern "C" std::string __wrap__Z13programfolderB5cxx11v() {
    return undercallgrind() ? reportedfolder() : realprogramfolder();
}

extern "C" std::string __wrap__Z11programfileRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string& name) {
    return undercallgrind() ? reportedfolder() + "/" + name : realprogramfile(name);
}
