/*
 * Turns the text of an event script into events in picture order. parsescript splits the text into
 * lists of words and hands each one to readevent, which checks it from left to right and passes
 * the words after the event name to readarguments. These two report a problem as plain text, ""
 * meaning none, and parsescript adds the file and line. The first bad line ends the reading.
 */
#include "platform/readers/script.h"

#include "platform/readers/textlines.h"

#include <algorithm>
#include <map>

namespace host {
namespace {

struct KindInfo {
    EventKind kind;
    int arguments; // words after the event name
};

// readevent enforces these counts before readarguments indexes its words unchecked, so resize must
// keep 2 and the key events 1.
const std::map<std::string, KindInfo>& eventkinds() {
    static const std::map<std::string, KindInfo> kinds{
        {"hold", {EventKind::Hold, 1}},         {"release", {EventKind::Release, 1}},
        {"tap", {EventKind::Tap, 1}},           {"resize", {EventKind::Resize, 2}},
        {"minimize", {EventKind::Minimize, 0}}, {"restore", {EventKind::Restore, 0}},
        {"blur", {EventKind::Blur, 0}},         {"focus", {EventKind::Focus, 0}},
        {"close", {EventKind::Close, 0}},       {"capture", {EventKind::Capture, 0}}};
    return kinds;
}

// Reads a whole number from 0 to limit.
bool readcount(const std::string& word, int limit, int& value) {
    uint32_t v;
    // The digit test comes first because parseunsigned also takes hexadecimal: "0x10" is refused
    // here.
    if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos ||
        !parseunsigned(word, v) || v > static_cast<uint32_t>(limit))
        return false;
    value = static_cast<int>(v);
    return true;
}

// Reads the arguments of one event; returns "" or what is wrong.
std::string readarguments(const std::vector<std::string>& args, ScriptEvent& event) {
    if (event.kind == EventKind::Resize) {
        if (!readcount(args[0], 16384, event.width) || !readcount(args[1], 16384, event.height))
            return "resize takes a width and a height in pixels (0 to 16384)";
        return "";
    }
    // Past this point only hold, release and tap remain, whose one word is a key name.
    if (args.empty()) return "";
    event.key = dikcode(args[0]);
    if (event.key < 0) return "unknown key '" + args[0] + "'";
    return "";
}

// Reads "at N EVENT [ARGUMENTS]"; returns "" or what is wrong.
std::string readevent(const std::vector<std::string>& words, ScriptEvent& event) {
    // words[0] exists because splitlines drops lines without words.
    if (words[0] != "at") return "expected 'at N EVENT', found '" + words[0] + "'";
    if (words.size() < 2) return "missing picture number after 'at'";
    if (!readcount(words[1], 1000000000, event.frame))
        return "'" + words[1] + "' is not a picture number";
    if (event.frame == 0) return "picture numbers count from 1";
    if (words.size() < 3) return "missing event after 'at " + words[1] + "'";
    auto kind = eventkinds().find(words[2]);
    if (kind == eventkinds().end()) return "unknown event '" + words[2] + "'";
    event.kind = kind->second.kind;
    std::vector<std::string> args(words.begin() + 3, words.end());
    int wanted = kind->second.arguments;
    if (static_cast<int>(args.size()) < wanted)
        return words[2] + (wanted == 1 ? " needs a key name" : " needs a width and a height");
    // Names the first surplus word: "at 5 close now" wants 0 arguments, so args[0], "now", is
    // reported.
    if (static_cast<int>(args.size()) > wanted) return "unexpected '" + args[size_t(wanted)] + "'";
    return readarguments(args, event);
}

} // namespace

bool parsescript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptEvent>& events, std::string& error) {
    events.clear();
    std::vector<TextLine> lines;
    if (!splitlines(text, fileName, lines, error)) return false;
    for (const TextLine& line : lines) {
        ScriptEvent event;
        event.line = line.number;
        std::string problem = readevent(line.words, event);
        if (!problem.empty()) {
            error = lineerror(fileName, line.number, problem);
            return false;
        }
        events.push_back(event);
    }
    // The sort must be stable: with "at 5 hold", "at 2 tap" and "at 5 release" for one key, the
    // tap moves to the front and the hold still precedes its release.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

} // namespace host
