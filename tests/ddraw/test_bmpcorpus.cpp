// LoadImageA over the BMP corpus: good files decode and, copied onto a 32-bit surface, match
// their reference renderings; questionable ones decode correctly or are refused; bad ones are
// refused or decoded, never a crash.
#include "platform/codecs/bmpfile.h"
#include "platform/gdi/gdi.h"
#include "tests/ddraw/corpus.h"
#include "tests/ddraw/fixture.h"
#include "tests/support/picture.h"

#include <cstdlib>
#include <map>
#include <set>

namespace {

// Colour channels may differ by this much: references widen 5- and 6-bit channels by scaling,
// the decoder by bit replication.
constexpr int kTolerance = 4;

enum class Outcome { Refused, Matches, Differs, NoReference };

class BmpCorpusTest : public DirectDrawTest {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_CORPUS("bmp");
        DirectDrawTest::SetUp();
    }
    // The bitmap at corpus path as 0xAARRGGBB pixels, through LoadImageA and BitBlt onto an
    // XRGB8888 surface; false when LoadImageA refuses it.
    bool decode(const std::string& path, PngPicture& picture) {
        const auto bitmap =
            static_cast<HBITMAP>(LoadImageA(nullptr, (corpusdir() + path).c_str(), IMAGE_BITMAP, 0,
                                            0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        if (!bitmap) return false;
        BITMAP info{};
        EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
        ComPtr<IDirectDrawSurface4> s =
            plain(info.bmWidth, info.bmHeight, raster::Format::XRGB8888);
        HDC memory = CreateCompatibleDC(nullptr);
        SelectObject(memory, bitmap);
        HDC dc = nullptr;
        EXPECT_EQ(s->GetDC(&dc), DD_OK);
        EXPECT_TRUE(BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY));
        s->ReleaseDC(dc);
        EXPECT_TRUE(DeleteDC(memory));
        EXPECT_TRUE(DeleteObject(bitmap));
        picture.width = info.bmWidth;
        picture.height = info.bmHeight;
        picture.argb.resize(size_t(info.bmWidth) * info.bmHeight);
        for (int y = 0; y < info.bmHeight; ++y)
            for (int x = 0; x < info.bmWidth; ++x)
                picture.argb[size_t(y) * info.bmWidth + x] = rawpixel(s, x, y);
        return true;
    }

    // Compares colour channels where the reference is not fully transparent.
    static bool matches(const PngPicture& decoded, const PngPicture& reference) {
        if (decoded.width != reference.width || decoded.height != reference.height) return false;
        for (size_t i = 0; i < decoded.argb.size(); ++i) {
            const uint32_t r = reference.argb[i], d = decoded.argb[i];
            if ((r >> 24) == 0) continue;
            for (int shift : {0, 8, 16})
                if (std::abs(int((r >> shift) & 0xFF) - int((d >> shift) & 0xFF)) > kTolerance)
                    return false;
        }
        return true;
    }

    Outcome judge(const CorpusFile& file) {
        PngPicture decoded;
        if (!decode(file.path, decoded)) return Outcome::Refused;
        if (file.references.empty()) return Outcome::NoReference;
        for (const std::string& reference : file.references) {
            PngPicture expected;
            EXPECT_TRUE(readpng(corpusdir() + reference, expected)) << reference;
            if (matches(decoded, expected)) return Outcome::Matches;
        }
        return Outcome::Differs;
    }

    static std::set<std::string> infolder(const std::string& folder, Outcome wanted,
                                          std::map<std::string, Outcome>& outcomes) {
        std::set<std::string> names;
        for (const auto& [path, outcome] : outcomes)
            if (path.rfind(folder, 0) == 0 && outcome == wanted) names.insert(path);
        return names;
    }

    std::map<std::string, Outcome> judgeall() {
        std::map<std::string, Outcome> outcomes;
        for (const CorpusFile& file : corpusfiles())
            outcomes[file.path] = judge(file);
        return outcomes;
    }
};

std::string listof(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& n : names)
        text += " " + n;
    return text.empty() ? " (none)" : text;
}

// SDL 2.26's reader has no pixel format for these 32-bit channel orders and refuses the file.
const std::set<std::string> kGoodFilesSdlRefuses = {"g/rgb32bf.bmp"};
// Decoded without applying the embedded colour profile, which is meant to swap red and green back.
const std::set<std::string> kQuestionableFilesShownOtherwise = {"q/rgb24prof2.bmp"};

TEST_F(BmpCorpusTest, GoodFilesMatchTheirReferences) {
    std::map<std::string, Outcome> outcomes = judgeall();
    ASSERT_GT(outcomes.size(), 80u);
    EXPECT_EQ(infolder("g/", Outcome::Matches, outcomes).size() + kGoodFilesSdlRefuses.size(), 27u);
    EXPECT_EQ(infolder("g/", Outcome::Refused, outcomes), kGoodFilesSdlRefuses);
    EXPECT_TRUE(infolder("g/", Outcome::Differs, outcomes).empty())
        << listof(infolder("g/", Outcome::Differs, outcomes));
}

TEST_F(BmpCorpusTest, QuestionableFilesDecodeCorrectlyOrAreRefused) {
    std::map<std::string, Outcome> outcomes = judgeall();
    EXPECT_EQ(infolder("q/", Outcome::Differs, outcomes), kQuestionableFilesShownOtherwise);
    EXPECT_TRUE(infolder("q/", Outcome::NoReference, outcomes).empty());
    std::printf("q/ decoded and matching:%s\nq/ refused:%s\n",
                listof(infolder("q/", Outcome::Matches, outcomes)).c_str(),
                listof(infolder("q/", Outcome::Refused, outcomes)).c_str());
}

// Bad files: refused, or decoded into a picture of a sane size; the run itself shows no crash
// (and, built with -fsanitize=address, no bad memory access).
TEST_F(BmpCorpusTest, BadFilesAreRefusedOrDecodedSafely) {
    int seen = 0;
    for (const CorpusFile& file : corpusfiles()) {
        if (file.path.rfind("b/", 0) != 0 && file.path.rfind("x/", 0) != 0) continue;
        ++seen;
        PngPicture decoded;
        if (!decode(file.path, decoded)) continue;
        EXPECT_GT(decoded.width, 0) << file.path;
        EXPECT_GT(decoded.height, 0) << file.path;
        EXPECT_LE(int64_t(decoded.width) * decoded.height, host::kMaxBmpPixels) << file.path;
    }
    EXPECT_EQ(seen, 21);
}

} // namespace
