/*
 * Looks HRESULT values up in one table and turns failures into exceptions. check throws a
 * RuntimeError for a failing code, and its constructor has describe build the message from the
 * name and text lookups, which have fallbacks for unlisted codes.
 */
#include "platform/win32/errors.h"

#include "platform/win32/hresults.h"

#include <cstdio>
#include <utility>

namespace {

struct HresultInfo {
    HRESULT code;
    const char* name;
    const char* text;
};

#define HRESULT_ENTRY(name, text) {name, #name, text},
// #name makes the text from the same token as the code, so the two cannot drift apart.
constexpr HresultInfo knownHresults[] = {DEMO3D_HRESULTS(HRESULT_ENTRY)};
#undef HRESULT_ENTRY

const HresultInfo* findhresult(HRESULT hr) {
    for (const HresultInfo& info : knownHresults)
        if (info.code == hr) return &info;
    return nullptr;
}

std::string describe(HRESULT hr, const std::string& where) {
    char text[160];
    std::snprintf(text, sizeof text, "0x%08X (%s): %s", static_cast<unsigned>(hr),
                  hresultname(hr)[0] ? hresultname(hr) : "unknown", hresulttext(hr));
    return where.empty() ? text : where + ": " + text;
}

} // namespace

const char* hresultname(HRESULT hr) {
    const HresultInfo* info = findhresult(hr);
    return info ? info->name : "";
}

const char* hresulttext(HRESULT hr) {
    const HresultInfo* info = findhresult(hr);
    return info ? info->text : "Unexpected failure.";
}

RuntimeError::RuntimeError(HRESULT hr, const std::string& where, std::string detail)
    : std::runtime_error(describe(hr, where)), code_(hr), detail_(std::move(detail)) {}

HRESULT check(HRESULT hr, const char* where) {
    // FAILED is true only for negative values, so success codes other than S_OK also reach the
    // caller.
    if (FAILED(hr)) throw RuntimeError(hr, where);
    return hr;
}
