// The layout memory report over real spaces (a complex-link space keeps its free blocks) and
// the release of the layout memory binding.
#include <Kiva/Engine/Lay/Calyra/Common/LayMemoryReport.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace Mem = laytest::Mem;

constexpr std::size_t kSpaceBytes = 64 * 1024;

// Owns one complex-link space for the length of a test. The destructor gives it back even when a
// failed ASSERT leaves the test body early.
struct ComplexSpace {
    ComplexSpace() : space(Mem::CreateSpace(Mem::kComplexLink, kSpaceBytes, nullptr, "LayReportTest")) {}
    ~ComplexSpace() { Mem::DestroySpace(space); }
    Mem::Space* space;
};

TEST(LayMemoryReport, WithoutASpaceItSaysNoBlockExists) {
    memtest::LogCapture log;
    Lay::ReportLayoutMemory(nullptr);
    ASSERT_EQ(2u, log.Lines().size()) << log.Text();
    EXPECT_EQ(2, log.Lines()[0].first);
    EXPECT_EQ("===Lay Memory Remain Check...\n", log.Lines()[0].second);
    EXPECT_EQ("[Lay] No Memory Block Exists.\n", log.Lines()[1].second);
    EXPECT_EQ(2, log.Lines()[1].first);
}

TEST(LayMemoryReport, ASpaceOfFreeBlocksPrintsTheHeaderAlone) {
    ComplexSpace s;
    ASSERT_NE(nullptr, s.space);
    void* a = s.space->Allocate(100, "Kiva.Lay.Test");
    void* b = s.space->Allocate(200, "Kiva.Lay.Test");
    ASSERT_TRUE(a && b);
    Mem::FreeBlock(a);
    Mem::FreeBlock(b);
    // Capturing begins after the setup calls, so the lines it holds come from the report alone.
    // The space exists but has nothing in use, which gives one line; the text saying that no block
    // exists belongs to a null space.
    memtest::LogCapture log;
    Lay::ReportLayoutMemory(s.space);
    ASSERT_EQ(1u, log.Lines().size()) << log.Text();
    EXPECT_EQ("===Lay Memory Remain Check...\n", log.Lines()[0].second);
}

TEST(LayMemoryReport, EveryBlockInUseIsListedWithWholeAddresses) {
    ComplexSpace s;
    auto* kept = static_cast<char*>(s.space->Allocate(300, "Kiva.Lay.Layout.Block"));
    void* gone = s.space->Allocate(64, "Kiva.Lay.Gone");
    auto* unnamed = static_cast<char*>(s.space->Allocate(48, nullptr));
    ASSERT_TRUE(kept && gone && unnamed);
    // Freeing the second of three requests leaves a free block next to used ones. The report has
    // to pass over it, so three lines remain: the header and two blocks.
    Mem::FreeBlock(gone);
    memtest::LogCapture log;
    Lay::ReportLayoutMemory(s.space);
    ASSERT_EQ(3u, log.Lines().size()) << log.Text();
    struct Seen {
        unsigned long long start, end;
        int bytes;
        std::string tag;
    };
    std::vector<Seen> seen;
    for (std::size_t i = 1; i < log.Lines().size(); ++i) {
        const std::string& line = log.Lines()[i].second;
        Seen one{};
        char tag[64] = {};
        // The width 63 leaves the last byte of the buffer for the terminator. A tagged line
        // converts four fields; with an empty tag %s meets nothing but the newline, so three are
        // converted and the zeroed buffer stays an empty string.
        const int n = std::sscanf(line.c_str(), "InUse %llxH-%llxH %d bytes : Tag %63s", &one.start, &one.end,
                                  &one.bytes, tag);
        ASSERT_GE(n, 3) << line;
        one.tag = tag;
        EXPECT_EQ('\n', line.back());
        seen.push_back(one);
    }
    // In address order; the start is behind the block's 16-byte header.
    const auto expect = [](const Seen& s, char* block, const char* tag) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) + 16, s.start);
        // The end address is exclusive, the start plus the byte count. The count itself is not
        // pinned to the requested size.
        EXPECT_EQ(s.start + std::uint64_t(s.bytes), s.end);
        EXPECT_GE(s.bytes, 0);
        EXPECT_EQ(tag, s.tag);
    };
    // Which block lies lower is up to the space, so the expected line is picked by comparing the
    // addresses.
    const bool keptFirst = kept < unnamed;
    expect(seen[keptFirst ? 0 : 1], kept, "Kiva.Lay.Layout.Block");
    expect(seen[keptFirst ? 1 : 0], unnamed, "");
    EXPECT_NE(std::string::npos, log.Text().find(" bytes : Tag \n")) << "no tag: an empty text";
    Mem::FreeBlock(kept);
    Mem::FreeBlock(unnamed);
}

TEST(LayMemoryReport, ReleasingTheSpaceObjectUnbindsAndDestroysAnOwnedSpace) {
    Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayReportOwned");
    ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(space, true));
    void* p = Lay::LayMemorySpace::Allocate(20, Mem::MakeTag("Kiva.Lay.API"));
    ASSERT_NE(nullptr, p);
    // The block goes back first, because the release below destroys the space it came from.
    // Passing true when binding handed that space over, so the test must not destroy it too.
    Lay::LayMemorySpace::Free(p);
    Lay::ReleaseLayoutSpaceObject();
    EXPECT_EQ(nullptr, Lay::GetLayoutMemoryBackingSpace());
    EXPECT_EQ(nullptr, Lay::LayMemorySpace::Allocate(20, Mem::MakeTag("Kiva.Lay.API"))) << "nothing bound";
    Lay::ReleaseLayoutSpaceObject();  // twice is harmless
    EXPECT_EQ(nullptr, Lay::GetLayoutMemoryBackingSpace());
    Lay::testing::ResetLayMemoryStatistics();
}

}  // namespace
