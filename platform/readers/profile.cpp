/*
 * Turns profile text into a Profile, one record per line. parseprofile splits the text into lines
 * of words and hands each to readrecord, which picks a reader by the first word. Most readers list
 * their fields as a map from name to setter, and readfields runs the setters over the remaining
 * words. The first bad line stops the parse with a message naming file and line. Whether the
 * profile has the records it needs is a separate question, answered by checkprofile.
 */
#include "platform/readers/profile.h"

#include "platform/readers/textlines.h"

#include <functional>
#include <map>

namespace host {

// Accepts 36 characters grouped 8-4-4-4-12, or the same within braces. guid is written only once
// every group has parsed, so a refused text leaves it unchanged.
bool parseguid(const std::string& text, GUID& guid) {
    std::string t = text;
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
    uint32_t parts[5];
    const size_t starts[5] = {0, 9, 14, 19, 24}, lengths[5] = {8, 4, 4, 4, 12};
    uint64_t node = 0;
    for (int i = 0; i < 5; ++i) {
        std::string digits = t.substr(starts[i], lengths[i]);
        // The last group has 12 hex digits, 48 bits, too many for one 32-bit parse. It is read as
        // 4 and 8 digits and joined in node.
        if (i == 4) {
            uint32_t high, low;
            if (!parseunsigned("0x" + digits.substr(0, 4), high) ||
                !parseunsigned("0x" + digits.substr(4), low))
                return false;
            node = (uint64_t{high} << 32) | low;
        } else if (!parseunsigned("0x" + digits, parts[i])) {
            return false;
        }
    }
    guid.Data1 = parts[0];
    guid.Data2 = static_cast<uint16_t>(parts[1]);
    guid.Data3 = static_cast<uint16_t>(parts[2]);
    // The fourth group fills the first two bytes of Data4, high byte first: 0x80AB gives 0x80,
    // then 0xAB.
    guid.Data4[0] = static_cast<uint8_t>(parts[3] >> 8);
    guid.Data4[1] = static_cast<uint8_t>(parts[3]);
    // The remaining six bytes come from node, highest first: the shift runs from 40 for i = 0 down
    // to 0 for i = 5, so 0x0123456789AB is stored as 01 23 45 67 89 AB.
    for (int i = 0; i < 6; ++i)
        guid.Data4[2 + i] = static_cast<uint8_t>(node >> (40 - 8 * i));
    return true;
}

namespace {

// One record's fields as key=value, each read by a setter that says whether the value is valid.
using Setter = std::function<bool(const std::string& value)>;
using Fields = std::map<std::string, Setter>;

// The setters keep a reference to their target, so the target must outlive the Fields map. The
// readers below build the map as a temporary inside one readfields call, while the record is still
// in scope.
Setter number(DWORD& target) {
    return [&target](const std::string& v) { return parseunsigned(v, target); };
}
Setter text(std::string& target) {
    return [&target](const std::string& v) {
        target = v;
        return true;
    };
}
Setter guidfield(GUID& target, bool* present = nullptr) {
    return [&target, present](const std::string& v) {
        // Set before the value is parsed. That does no harm in a driver record, which is dropped
        // when the parse fails.
        if (present) *present = true;
        return parseguid(v, target);
    };
}
Setter flag(bool& target) {
    return [&target](const std::string& v) {
        if (v != "0" && v != "1") return false;
        target = v == "1";
        return true;
    };
}
// "16,24,32" -> DDBD_16 | DDBD_24 | DDBD_32.
Setter depths(DWORD& target) {
    return [&target](const std::string& v) {
        // Cleared first, so the list replaces the default depths instead of adding to them.
        // "16,24" gives 0x400 | 0x200 = 0x600.
        target = 0;
        size_t start = 0;
        // The bound includes v.size() so that an empty part is still looked up and refused: "16,"
        // leaves start at 3, the size, and the part there is empty. An empty value fails the same
        // way.
        while (start <= v.size()) {
            size_t comma = v.find(',', start);
            std::string part = v.substr(start, comma == std::string::npos ? comma : comma - start);
            const std::map<std::string, DWORD> bits{
                {"8", 0x800}, {"16", 0x400}, {"24", 0x200}, {"32", 0x100}};
            auto found = bits.find(part);
            if (found == bits.end()) return false;
            target |= found->second;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return true;
    };
}

// What a reader needs to report a problem with its line. It holds only references, so it must not
// outlive the parse of that line. fail returns false so that a reader can report and refuse in one
// statement.
struct LineContext {
    const std::string& fileName;
    const TextLine& line;
    std::string& error;
    bool fail(const std::string& what) const {
        error = lineerror(fileName, line.number, what);
        return false;
    }
};

// Reads the words after the record kind as key=value fields.
bool readfields(const LineContext& at, const Fields& fields) {
    // Word 0 is the record kind. Fields may come in any order, and one left out keeps its default,
    // since no field is required here.
    for (size_t i = 1; i < at.line.words.size(); ++i) {
        const std::string& word = at.line.words[i];
        size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0)
            return at.fail("'" + word + "' is not a field of the form name=value");
        // Split at the first '=', so a value may itself contain that character.
        std::string key = word.substr(0, eq), value = word.substr(eq + 1);
        auto field = fields.find(key);
        if (field == fields.end())
            return at.fail("'" + at.line.words[0] + "' has no field '" + key + "'");
        if (!field->second(value))
            return at.fail("'" + value + "' is not a valid value for " + key);
    }
    return true;
}

// The largest mode side: the largest surface a driver makes.
constexpr uint32_t maxModeSide = 16384;

// Reads "WIDTH HEIGHT BITS" after the record kind: sides from 1 to maxModeSide, bits from 1 to 32
// (a depth no surface format has is listed, and refused when set).
bool readmode(const LineContext& at, ModeInfo& mode) {
    const auto& w = at.line.words;
    if (w.size() != 4) return at.fail("'" + w[0] + "' takes three numbers: width height bits");
    uint32_t v[3];
    for (size_t i = 0; i < 2; ++i)
        if (!parseunsigned(w[i + 1], v[i]) || v[i] == 0 || v[i] > maxModeSide)
            return at.fail("'" + w[i + 1] + "' is not a size from 1 to " +
                           std::to_string(maxModeSide) + " pixels");
    // v[2] is compared only after its parse has succeeded. mode is assigned last, so a bad line
    // leaves it as it was, and the limits checked above let all three values fit an int.
    if (!parseunsigned(w[3], v[2]) || v[2] == 0 || v[2] > 32)
        return at.fail("'" + w[3] + "' is not a pixel depth from 1 to 32 bits");
    mode = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2])};
    return true;
}

// Fills a local record and appends it only when every field was valid, so a refused line adds
// nothing to the profile. The other readers that append records work the same way.
bool readdriver(const LineContext& at, Profile& p) {
    DriverInfo d;
    if (!readfields(at, {{"name", text(d.name)},
                         {"description", text(d.description)},
                         {"guid", guidfield(d.guid, &d.hasGuid)}}))
        return false;
    p.drivers.push_back(d);
    return true;
}

bool readdevice(const LineContext& at, Profile& p) {
    DeviceInfo d;
    if (!readfields(at, {{"name", text(d.name)},
                         {"description", text(d.description)},
                         {"guid", guidfield(d.guid)},
                         {"hardware", flag(d.hardware)},
                         {"renderdepths", depths(d.renderDepths)},
                         {"zdepths", depths(d.zDepths)},
                         {"rastercaps", number(d.rasterCaps)},
                         {"texturecaps", number(d.textureCaps)},
                         {"filtercaps", number(d.textureFilterCaps)},
                         {"shadecaps", number(d.shadeCaps)},
                         {"srcblendcaps", number(d.srcBlendCaps)},
                         {"destblendcaps", number(d.destBlendCaps)},
                         {"zcmpcaps", number(d.zCmpCaps)},
                         {"mintexture", number(d.minTextureSize)},
                         {"maxtexture", number(d.maxTextureSize)}}))
        return false;
    p.devices.push_back(d);
    return true;
}

// Writes straight into the profile, not into a list: a second memory line overrides just the
// fields it names.
bool readmemory(const LineContext& at, Profile& p) {
    return readfields(at,
                      {{"total", number(p.videoMemoryTotal)}, {"free", number(p.videoMemoryFree)}});
}

// A depth format shares PixelFormatInfo with the texture formats, so its values go into the colour
// members: the depth mask in g, the stencil value in r and the stencil mask in b.
bool readzformat(const LineContext& at, Profile& p) {
    PixelFormatInfo f;
    if (!readfields(at, {{"flags", number(f.flags)},
                         {"bits", number(f.bits)},
                         {"zmask", number(f.g)},
                         {"stencil", number(f.r)},
                         {"stencilmask", number(f.b)}}))
        return false;
    p.zFormats.push_back(f);
    return true;
}

bool readtextureformat(const LineContext& at, Profile& p) {
    PixelFormatInfo f;
    if (!readfields(at, {{"flags", number(f.flags)},
                         {"fourcc", number(f.fourcc)},
                         {"bits", number(f.bits)},
                         {"r", number(f.r)},
                         {"g", number(f.g)},
                         {"b", number(f.b)},
                         {"a", number(f.a)}}))
        return false;
    p.textureFormats.push_back(f);
    return true;
}

bool readkeyboard(const LineContext& at, Profile& p) {
    KeyboardInfo k;
    if (!readfields(at, {{"name", text(k.name)}, {"guid", guidfield(k.guid)}})) return false;
    p.keyboards.push_back(k);
    return true;
}

// Needs a line with at least one word. List records keep the order of the text, while a later
// desktop line replaces an earlier one.
bool readrecord(const LineContext& at, Profile& p) {
    const std::string& kind = at.line.words[0];
    if (kind == "driver") return readdriver(at, p);
    if (kind == "device") return readdevice(at, p);
    if (kind == "memory") return readmemory(at, p);
    if (kind == "zformat") return readzformat(at, p);
    if (kind == "textureformat") return readtextureformat(at, p);
    if (kind == "keyboard") return readkeyboard(at, p);
    if (kind == "desktop") return readmode(at, p.desktop);
    if (kind == "mode") {
        ModeInfo mode;
        if (!readmode(at, mode)) return false;
        p.modes.push_back(mode);
        return true;
    }
    return at.fail("unknown record '" + kind +
                   "' (expected driver, device, mode, desktop, memory, zformat, textureformat "
                   "or keyboard)");
}

} // namespace

// Names only the first missing kind, in the order driver, device, mode, keyboard. error is left
// alone when nothing is missing.
bool checkprofile(const Profile& p, const std::string& fileName, std::string& error) {
    const char* missing = p.drivers.empty()     ? "driver"
                          : p.devices.empty()   ? "device"
                          : p.modes.empty()     ? "mode"
                          : p.keyboards.empty() ? "keyboard"
                                                : nullptr;
    if (!missing) return true;
    error = fileName + ": the profile has no " + missing + " record";
    return false;
}

bool parseprofile(const std::string& text, const std::string& fileName, Profile& profile,
                  std::string& error) {
    // Starts from defaults, so nothing from an earlier parse remains. After a failure, profile
    // still holds the records read before the bad line.
    profile = Profile{};
    std::vector<TextLine> lines;
    if (!splitlines(text, fileName, lines, error)) return false;
    for (const TextLine& line : lines)
        if (!readrecord(LineContext{fileName, line, error}, profile)) return false;
    // A width of 0 means that no desktop line was read, since readmode refuses 0. The last mode
    // listed then serves as the desktop; with no modes either, it stays 0.
    if (profile.desktop.width == 0 && !profile.modes.empty())
        profile.desktop = profile.modes.back();
    return true;
}

const Profile& builtinprofile() {
    // Parsed on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Profile profile = [] {
        Profile p;
        std::string error;
        parseprofile(builtinprofiletext(), "builtin.profile", p, error);
        return p;
    }();
    return profile;
}

} // namespace host
