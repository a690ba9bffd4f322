// bmpgen FOLDER: writes the demo programs' eight bitmaps into FOLDER.

#include "tools/bmpgen/bmpwriter.h"
#include "tools/bmpgen/pictures.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The encoder is held as a callable, so a table entry costs nothing until its turn comes in main.
struct BitmapFile {
    const char* name;
    std::function<std::vector<std::uint8_t>()> encode;
};

// The table is built on the first call and kept for the rest of the run. Its order is the order in
// which the files are written.
const std::vector<BitmapFile>& bitmapfiles() {
    static const std::vector<BitmapFile> files = {
        {"blue.bmp", [] { return encodeindexed(bluetiles()); }},
        {"lake.bmp", [] { return encodergb(lake(), 24); }},
        {"mauer2.bmp", [] { return encodergb(redbrick(), 24); }},
        {"mauer3.bmp", [] { return encodergb(fieldstone(), 24); }},
        {"mauer5.bmp", [] { return encodergb(sandstone(), 24); }},
        {"mauer6.bmp", [] { return encodergb(slatefloor(), 32); }},
        {"Whitrock.bmp", [] { return encodeindexed(whiterock()); }},
        {"tiger.bmp", [] { return encodergb(tigerfur(), 24); }},
    };
    return files;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bmpgen FOLDER (writes the eight bitmaps into FOLDER)\n");
        // Status 2 marks a wrong call, while 1 further down marks a failure during the work.
        return 2;
    }
    const std::string folder = argv[1];
    for (const BitmapFile& file : bitmapfiles()) {
        const std::string path = folder + "/" + file.name;
        const std::vector<std::uint8_t> bytes = file.encode();
        std::string error;
        // Empty bytes count as a failed encode. Filling error here makes the next condition skip
        // writebytes, so no empty file is created.
        if (bytes.empty()) error = "no picture could be encoded for " + path;
        // The first failure ends the run, and files written in earlier rounds stay in the folder.
        if (error.empty() && writebytes(path, bytes, error)) continue;
        std::fprintf(stderr, "bmpgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
