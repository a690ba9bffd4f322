// meshgen OUTPUT: writes our tiger mesh as a text X file.
#include "tools/meshgen/tigershape.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: meshgen OUTPUT.x\n");
        return 2;
    }
    std::string text = tigerxfile(buildtiger());
    FILE* file = std::fopen(argv[1], "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "meshgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
