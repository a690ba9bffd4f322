/*
 * Keeps one file-wide table in which each addition fills the spare last element, loads it and
 * appends a fresh spare, so lookups stop one short of the end. inittextures has to run first, and
 * again after releasetextures, because addtexture ignores an empty table. Loads made through
 * addtexture use the version stored by the latest inittextures.
 */
#include "common/textures/texturetable.h"

#include "platform/win32/errors.h"

#include <vector>

namespace {

// The program's one texture table.
struct TextureTable {
    std::vector<TextureEntry> entries; // the last one is the spare while the table is in use
    LoaderVersion version = LoaderVersion::A;
};

TextureTable table;

void releaseentry(TextureEntry& entry) {
    entry.texture = nullptr;
    entry.surface = nullptr;
}

} // namespace

void inittextures(LoaderVersion version) {
    releasetextures();
    table.version = version;
    table.entries.resize(1);
}

void addtexture(const std::string& filename, const std::string& name, int32_t stage,
                IDirect3DDevice3* device, IDirectDraw4* ddraw) {
    if (table.entries.empty()) return;
    TextureEntry& spare = table.entries.back();
    spare.filename = filename;
    spare.name = name;
    spare.stage = stage;
    loadtextureentry(spare, ddraw, device, table.version);
    // Appending may move the elements, so the reference spare must not be used after this.
    table.entries.emplace_back();
}

int32_t loadtextureentry(TextureEntry& entry, IDirectDraw4* ddraw, IDirect3DDevice3* device,
                         LoaderVersion version) {
    if (!device || !ddraw || entry.filename.empty()) return -1;
    try {
        // The result is dropped: when a first load gives -1, the surface stays null, the query is
        // skipped and 0 is returned.
        loadtexture(version, entry.filename, ddraw, device, entry.surface, entry.stage);
        entry.texture = nullptr;
        if (entry.surface)
            check(entry.surface->QueryInterface(IID_IDirect3DTexture2, entry.texture.putvoid()),
                  "IDirectDrawSurface4::QueryInterface (IDirect3DTexture2)");
    } catch (const RuntimeError& error) {
        entry.texture = nullptr;
        return error.code();
    }
    return 0;
}

TextureEntry lasttexture() {
    // One element is just the spare; with three, the newest texture is at index 1.
    if (table.entries.size() < 2) return {};
    return table.entries[table.entries.size() - 2];
}

TextureEntry gettexture(const std::string& name) {
    // Written as i + 1 < size because size - 1 would wrap round on an empty table.
    for (size_t i = 0; i + 1 < table.entries.size(); ++i)
        if (table.entries[i].name == name) return table.entries[i];
    return {};
}

void releasetextures() {
    for (TextureEntry& entry : table.entries)
        releaseentry(entry);
    table.entries = {};
}

// The span points into the vector, so a later addition or release can leave it dangling.
std::span<const TextureEntry> texturetable() {
    return table.entries;
}
