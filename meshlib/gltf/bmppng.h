// BMP textures as PNG for embedding. The conversion uses the platform's bitmap reader, which
// needs SDL2 and the libraries behind it; xmesh would pay for loading them at every start, so the
// conversion lives in libbmppng.so beside xmesh and is loaded only when a BMP is embedded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The entry point of libbmppng.so: the BMP file at path as PNG bytes, or false with error.
using BmpToPngFunction = bool (*)(const char* path, std::vector<uint8_t>* png, std::string* error);
constexpr const char* bmpToPngExport = "demo3d_bmptopng";

// Converts through the library beside the running program, loading it at the first call. False
// with error naming the library when it cannot be loaded, or the file when it cannot be read.
bool bmptopng(const std::string& path, std::vector<uint8_t>& png, std::string& error);
