// The handle table behind every GDI handle.
#include "platform/gdi/objects.h"

#include <algorithm>
#include <unordered_map>
#include <variant>

namespace gdi {

namespace {

using Object = std::variant<std::unique_ptr<Bitmap>, std::unique_ptr<DeviceContext>>;

// Owns the bitmaps and device contexts, so erasing an entry destroys its object.
struct HandleTable {
    std::unordered_map<uintptr_t, Object> objects;
    uintptr_t next = 0x10000; // small values, null and -1 are never handles
};

HandleTable& table() {
    static HandleTable handles;
    return handles;
}

uintptr_t add(Object object) {
    HandleTable& t = table();
    const uintptr_t id = t.next;
    // Ids run 0x10000, 0x10008 and so on; an erased id is not put back, so a stale handle does not
    // come to name a newer object.
    t.next += 8;
    t.objects.emplace(id, std::move(object));
    return id;
}

// Returns null both for an unknown id and for an object of the other kind, such as a DC handle
// given to findbitmap. The pointer survives later additions, because the table holds the object
// through a unique_ptr, but not the entry's removal.
template <class T> T* find(uintptr_t id) {
    auto& objects = table().objects;
    const auto it = objects.find(id);
    if (it == objects.end()) return nullptr;
    auto* held = std::get_if<std::unique_ptr<T>>(&it->second);
    return held ? held->get() : nullptr;
}

} // namespace

HGDIOBJ addbitmap(std::unique_ptr<Bitmap> bitmap) {
    return reinterpret_cast<HGDIOBJ>(add(std::move(bitmap)));
}
Bitmap* findbitmap(HGDIOBJ handle) {
    return find<Bitmap>(reinterpret_cast<uintptr_t>(handle));
}
// Erases by id without checking the kind, so callers look the handle up first, as DeleteObject
// does.
void removebitmap(HGDIOBJ handle) {
    table().objects.erase(reinterpret_cast<uintptr_t>(handle));
}

HDC adddc(std::unique_ptr<DeviceContext> dc) {
    return reinterpret_cast<HDC>(add(std::move(dc)));
}
DeviceContext* finddc(HDC handle) {
    return find<DeviceContext>(reinterpret_cast<uintptr_t>(handle));
}
void removedc(HDC handle) {
    table().objects.erase(reinterpret_cast<uintptr_t>(handle));
}

HGDIOBJ stockbitmap() {
    // Built once, on first use, and shared by the memory DCs. Its depth is 1 bit, but its single
    // pixel is stored as one P8 index byte.
    static const HGDIOBJ stock = [] {
        auto b = std::make_unique<Bitmap>();
        b->width = b->height = 1;
        b->bitsPerPixel = 1;
        b->format = raster::Format::P8;
        b->pixels.assign(1, 0);
        b->pitch = 1;
        setcolortable(*b, {0x000000, 0xFFFFFF});
        b->stock = true;
        return addbitmap(std::move(b));
    }();
    return stock;
}

void setcolortable(Bitmap& b, std::vector<uint32_t> table) {
    // The cap keeps the loop below inside the 256-entry palette.
    if (table.size() > 256) table.resize(256);
    b.colorTable = std::move(table);
    // Filling first leaves nothing of an earlier table: with the stock bitmap's two colours,
    // entries 2 to 255 are opaque black.
    std::fill(std::begin(b.palette), std::end(b.palette), 0xFF000000u);
    for (size_t i = 0; i < b.colorTable.size(); ++i)
        b.palette[i] = 0xFF000000u | b.colorTable[i];
}

// The buffer borrows the bitmap's pixels and palette, so it must not outlive the bitmap or a
// resize of its pixels.
raster::PixelBuffer bitmapbuffer(Bitmap& b) {
    raster::PixelBuffer buffer;
    buffer.pixels = b.pixels.data();
    buffer.width = b.width;
    buffer.height = b.height;
    buffer.pitch = b.pitch;
    buffer.format = b.format;
    buffer.palette = b.format == raster::Format::P8 ? b.palette : nullptr;
    return buffer;
}

// A surface DC gives null, which is why copybitmap refuses one as its source.
Bitmap* selectedbitmap(HDC dc) {
    const DeviceContext* context = finddc(dc);
    return context && !context->onSurface ? findbitmap(context->selected) : nullptr;
}

} // namespace gdi
