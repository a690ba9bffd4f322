// meshgen OUTPUT.x: writes our tiger mesh as a text X file.
// meshgen --tzip OUTPUT.x: the same tiger as a compressed text X file, in chunks small enough
// that each one refers back into the one before (the page's tests read it).
// meshgen --fine FOLDER: writes the large bumpy-torus meshes (text, binary with 32- and 64-bit
// floats, compressed text and compressed binary) into FOLDER.
#include "tools/meshgen/finemesh.h"
#include "tools/meshgen/tigershape.h"
#include "tools/meshgen/xwriter.h"

#include <cstdio>
#include <cstring>

namespace {

bool writefile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) std::fprintf(stderr, "meshgen: cannot write %s\n", path.c_str());
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--fine") == 0) {
        for (const FineFile& file : finefiles())
            if (!writefile(std::string(argv[2]) + "/" + file.name, file.bytes)) return 1;
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--tzip") == 0) {
        constexpr size_t chunk = 8192;
        return writefile(argv[2], mszipcompress(tigerxfile(buildtiger()), chunk)) ? 0 : 1;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: meshgen [--tzip] OUTPUT.x | meshgen --fine FOLDER\n");
        return 2;
    }
    return writefile(argv[1], tigerxfile(buildtiger())) ? 0 : 1;
}
