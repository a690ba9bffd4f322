// A stand-in mesh library placed where a program must never look for its own: being loaded says
// so and ends the process with a status no program uses.
#include <cstdio>
#include <unistd.h>

__attribute__((constructor)) static void announce() {
    std::fprintf(stderr, "decoy mesh library loaded\n");
    _exit(42);
}
