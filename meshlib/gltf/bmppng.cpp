// libbmppng.so: the platform's bitmap reader and PNG writer behind one entry point.
#include "meshlib/gltf/bmppng.h"

#include "platform/codecs/bmpfile.h"
#include "platform/codecs/pngfile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

// extern "C" keeps the name unmangled, so that it matches bmpToPngExport when the loader looks it
// up.
extern "C" [[gnu::visibility("default")]] bool
demo3d_bmptopng(const char* path, std::vector<uint8_t>* png, std::string* error) {
    host::BmpImage image;
    if (!host::loadbmpfile(path, image, *error)) return false;
    std::vector<uint32_t> pixels = image.pixels;
    // An indexed picture gets its pixels from the colour table; an index past the table's end
    // gives 0, so index 20 in a table of 16 is written as 0.
    if (image.indexed) {
        pixels.resize(image.indices.size());
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] =
                image.indices[i] < image.colorTable.size() ? image.colorTable[image.indices[i]] : 0;
    }
    // The PNG writer writes files: through a scratch file.
    std::error_code ignored;
    // The process id keeps two running converters from writing the same scratch file.
    auto scratch = std::filesystem::temp_directory_path(ignored) /
                   ("bmppng-" + std::to_string(getpid()) + ".png");
    bool written = host::writepng(scratch.string(), pixels.data(), image.width, image.height,
                                  image.width, *error);
    if (written) {
        std::ifstream file(scratch, std::ios::binary);
        png->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // A stream that could not be opened also yields no bytes, so emptiness covers both cases.
        written = !png->empty();
        if (!written) *error = scratch.string() + ": cannot be read back";
    }
    std::filesystem::remove(scratch, ignored);
    return written;
}
