// Whole layout text files: the writer's structure, every kind through text into a fresh
// manager, and the reader's lines, pages and failures.
#include <Kiva/Engine/Sd/Layout/AmbientSound.h>
#include <Kiva/Engine/Sd/Layout/BoardObstruction.h>
#include <Kiva/Engine/Sd/Layout/BoxExtController.h>
#include <Kiva/Engine/Sd/Layout/LineExtController.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/PolyLineObstruction.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>
#include <Kiva/Engine/Sd/Layout/DirectionSound.h>
#include <Kiva/Engine/Sd/Layout/LayoutManager.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LineSound.h>
#include <Kiva/Engine/Sd/Layout/PointDirSound.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineSound.h>
#include <Kiva/Engine/Sd/Layout/PolygonSound.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Layout = Varn::Kiva::Engine::Sd::Layout;
namespace LT = Varn::Kiva::Engine::Sd::Layout::LayoutText;
using Layout::LayoutManager;
using Layout::SoundObject;
using Varn::Kiva::Engine::Math::Vector;

// A C stream over text, closed on destruction.
class TextFile {
public:
    // Rewinds after writing so a reader starts at the first byte. The write leaves the position at
    // the end, where a read would find nothing. If no temporary file can be opened, get() returns
    // null.
    explicit TextFile(const std::string& text) : file_(std::tmpfile()) {
        if (!file_) return;
        std::fwrite(text.data(), 1, text.size(), file_);
        std::rewind(file_);
    }
    // An empty stream for a writer to fill; Contents() then reads back what was written.
    TextFile() : file_(std::tmpfile()) {}
    ~TextFile() {
        if (file_) std::fclose(file_);
    }
    // Not copyable, because two owners of one stream would close it twice.
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    std::FILE* get() const { return file_; }
    // Takes the current position as the length, so call it straight after writing, while the
    // position is still at the end. On a stream built from text and not yet read, the position is
    // 0 and the result is empty.
    std::string Contents() const {
        std::string out(std::size_t(std::ftell(file_)), '\0');
        std::rewind(file_);
        out.resize(std::fread(out.data(), 1, out.size(), file_));
        return out;
    }

private:
    std::FILE* file_;
};

// A failed write marks the test as failed but still returns the text, so the caller's comparison
// shows how far the writer got.
std::string Write(LayoutManager& m) {
    TextFile f;
    EXPECT_TRUE(LT::WriteLayout(m, f.get()));
    return f.Contents();
}

// Returns the reader's verdict only. The manager keeps what was read before a failure, and the
// tests below look at it after a false result.
bool Read(LayoutManager& m, const std::string& text) {
    TextFile f(text);
    return LT::ReadLayout(m, f.get());
}

// The size CopyDataOut returns becomes the length of the result, so two objects compare equal only
// if both size and bytes match. A null object gives an empty vector.
std::vector<std::uint8_t> Bytes(SoundObject* o) {
    std::vector<std::uint8_t> out(1024);
    out.resize(std::size_t(o ? o->CopyDataOut(out.data(), 1024) : 0));
    return out;
}

// Every kind this build makes, each with values away from its defaults that "%f" keeps.
void Populate(Layout::SoundPage& page) {
    // FillDefaults comes before the fields are set in each record, so that only the chosen values
    // differ from the defaults.
    alignas(16) Layout::AmbientSoundRecord a;
    Layout::AmbientSound::FillDefaults(a);
    // Fractions such as 0.125 or 0.75 are exact in binary and fit in the six decimals of "%f", so
    // they come back bit for bit. A value like 0.1 would not be exact to begin with.
    a.volume = 0.5f, a.pitch = 1.25f, a.reverbFac = 0.75f;
    a.header.groupNo = 3, a.header.bankId = 0x123456, a.header.localId = 7, a.header.abGroupNo = 2;
    alignas(16) Layout::DirectionSoundRecord d;
    Layout::DirectionSound::FillDefaults(d);
    d.direction = 1.5f, d.volume = 0.25f;
    d.header.flags |= Layout::kUseFixedDirection;
    d.header.flags2 |= Layout::kFirstFixedDirection | Layout::kUseDistanceFilters;
    alignas(16) Layout::PointSoundRecord p;
    Layout::PointSound::FillDefaults(p);
    p.position = Vector(1.5f, -2.25f, 3.0f, 1.0f);
    p.height[1] = 4.0f, p.centerFac = 0.5f, p.direction = 0.125f;
    p.flags109 = Layout::kPointReverbObject;
    alignas(16) Layout::PointDirSoundRecord c;
    Layout::PointDirSound::FillDefaults(c);
    c.position = Vector(-1.0f, 2.0f, 3.5f, 1.0f);
    c.direction = Vector(0.5f, 1.0f, 1.5f, 0.0f);
    c.rangeX = 2.0f, c.rangeY = 1.0f;
    // Plain assignment replaces the default flags, while the direction and box records OR their
    // bits into them.
    c.header.flags = Layout::kTopInfinity | Layout::kBottomInfinity | Layout::kPointExpansion;
    alignas(16) Layout::LineSoundRecord l;
    Layout::LineSound::FillDefaults(l);
    l.position[0] = Vector(1, 2, 3, 1), l.position[1] = Vector(4, 5, 6, 1);
    l.dopplerFac = 0.5f;
    alignas(16) Layout::PolyLineSoundRecord y;
    Layout::PolyLineSound::FillDefaults(y);
    // The vertices run from (0, 0, 0) to (4, 2, -4), all different, so a swapped or dropped vertex
    // shows up.
    for (int i = 0; i < 5; ++i) y.position[i] = Vector(float(i), 0.5f * i, -float(i), 1.0f);
    y.vertexCount = 5;
    y.minRange = 40.0f;
    alignas(16) Layout::SurfaceSoundRecord s;
    Layout::SurfaceSound::FillDefaults(s);
    s.position[2] = Vector(3, 4, 5, 1);
    s.floats.volume = 0.5f;
    s.flags141 = Layout::kAreaReverbObject;
    alignas(16) Layout::PolygonSoundRecord g;
    Layout::PolygonSound::FillDefaults(g);
    for (int i = 0; i < 7; ++i) g.position[i] = Vector(float(i), 1.0f, float(i % 2), 1.0f);
    g.vertexCount = 7;
    alignas(16) Layout::BoardObstructionRecord bo;
    Layout::BoardObstruction::FillDefaults(bo);
    bo.position[1] = Vector(0, 10, 0, 1);
    bo.flags = 0x1B;
    alignas(16) Layout::BoxObstructionRecord bx;
    Layout::BoxObstruction::FillDefaults(bx);
    bx.height[1] = 2.0f, bx.fadeRange = 1.5f, bx.obstacleFac = 0.75f;
    bx.header.flags |= Layout::kTopInfinity;
    alignas(16) Layout::PolyLineObstructionRecord pl;
    Layout::PolyLineObstruction::FillDefaults(pl);
    // Slot 15 is set although the count is 3, so a slot beyond the counted vertices also carries a
    // value into the round trip.
    pl.position[15] = Vector(1, 2, 3, 1);
    pl.vertexCount = 3, pl.width = 0.5f;
    alignas(16) Layout::PolygonObstructionRecord po;
    Layout::PolygonObstruction::FillDefaults(po);
    for (int i = 0; i < 5; ++i) po.position[i] = Vector(float(i), float(i % 2), 0.0f, 1.0f);
    po.vertexCount = 5, po.hicutFac = 0.25f;
    alignas(16) Layout::BoxExtControllerRecord be;
    Layout::BoxExtController::FillDefaults(be);
    // A negative function number checks that the sign survives the text; the line controller below
    // uses a positive one.
    be.value[2] = 0.5f, be.funcNo = -3;
    alignas(16) Layout::LineExtControllerRecord le;
    Layout::LineExtController::FillDefaults(le);
    le.position[1] = Vector(5, 0, 0, 1), le.lowerLimit = 0.125f, le.calcType = 0, le.funcNo = 12;
    // The order fixes the ids: the ambient record becomes 100 and the line controller 113. The
    // eight sounds come first, then the four obstructions and the two controllers. The round-trip
    // test relies on the id range and on the count of eight sounds.
    const void* records[] = {&a, &d, &p, &c, &l, &y, &s, &g, &bo, &bx, &pl, &po, &be, &le};
    std::int32_t id = 100;
    for (const void* r : records) {
        // RegisterObject must hand back the requested id. A failed ASSERT leaves only this
        // function, so the calling test carries on with a partly filled page.
        ASSERT_EQ(id, page.RegisterObject(r, id, true, 0, 0, 1));
        ++id;
    }
}

class LayoutTextFileTest : public ::testing::Test {
protected:
    // Built anew for each test, so log text from one test does not reach another.
    memtest::LogCapture log_;
};

TEST_F(LayoutTextFileTest, ALayoutWithoutPages) {
    LayoutManager m(4, 8, 2);
    EXPECT_EQ("[StartOfSoundLayout]\nSoundLayoutVersion = 0\n\n[EndOfSoundLayout]\n\n", Write(m));
}

TEST_F(LayoutTextFileTest, EveryKindRoundTripsIntoAFreshManager) {
    LayoutManager m(4, 14, 4);
    ASSERT_EQ(5, m.CreatePage(5));
    Populate(*m.FindPage(5));
    const std::string text = Write(m);
    // Position 0 pins the text to the start of the file; the searches below accept a match
    // anywhere.
    EXPECT_EQ(0u, text.find("[StartOfSoundLayout]\nSoundLayoutVersion = 0\n\n[StartOfSoundPage]\nPageID = 5\n"
                            "SoundPageVersion = 0\n\n;-------- SoundObject 100 ---------\nObjectID = 100\nType = 1\n"));
    EXPECT_NE(std::string::npos, text.find("[EndOfSoundObject]\n\n[EndOfSoundPage]\n\n[EndOfSoundLayout]\n\n"));
    EXPECT_NE(std::string::npos, text.find("\nPosition = 1.500000 -2.250000 3.000000\n"));
    EXPECT_NE(std::string::npos, text.find("\nPosition[1] = 4.000000 5.000000 6.000000\n"));

    LayoutManager fresh(4, 14, 4);
    ASSERT_TRUE(Read(fresh, text));
    Layout::SoundPage* page = fresh.FindPage(5);
    ASSERT_NE(nullptr, page);
    // Fourteen objects were registered, but obstructions and controllers are not counted as
    // sounds.
    EXPECT_EQ(8, page->GetSoundCount());
    for (std::int32_t id = 100; id < 114; ++id) {
        SCOPED_TRACE(id);
        const auto want = Bytes(m.FindPage(5)->FindObject(id));
        // Without this check, an object missing from both managers would compare equal as two
        // empty vectors.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(want, Bytes(page->FindObject(id)));
    }
    // Writing the copy again also compares what the bytes do not show, such as the order of the
    // objects and the page lines.
    EXPECT_EQ(text, Write(fresh));
}

TEST_F(LayoutTextFileTest, ReaderLines) {
    // Opens page 2 and a type 3 object, so each case's body lands on that object's keys.
    const std::string head = "[StartOfSoundLayout]\nPageID = 2\nObjectID = 4\nType = 3\n";
    struct Case {
        const char* what;
        std::string body;
        bool ok;
        float volume;
        std::uint8_t flags;
    };
    // Volume 1.0 and k3DFlag are what the object holds when the body sets neither. For 3DFlag only
    // the lowest bit counts: 2 is binary 10 and clears it, 3 is binary 11 and sets it. The row
    // with 3 first writes 0, since the flag starts out set. The full-width space literal is split
    // in two because "\x40" followed directly by "0" would be read as one longer hex escape.
    const Case cases[] = {
        {"written form", "Volume = 0.5\n", true, 0.5f, Layout::k3DFlag},
        {"leading blanks, no blanks around =", "  Volume=0.5\n", true, 0.5f, Layout::k3DFlag},
        {"full-width space separates", "Volume\x81\x40" "0.25\n", true, 0.25f, Layout::k3DFlag},
        {"carriage returns trimmed", "Volume = 0.75\r\n", true, 0.75f, Layout::k3DFlag},
        {"3DFlag 2 clears the bit", "3DFlag = 2\n", true, 1.0f, 0},
        {"3DFlag 3 sets it", "3DFlag = 0\n3DFlag = 3\n", true, 1.0f, Layout::k3DFlag},
        {"comments and empty lines", ";Volume = 0.1\n\n\nVolume = 0.5\n", true, 0.5f, Layout::k3DFlag},
        {"unknown key ignored", "Loudness = 9\nVolume = 0.5\n", true, 0.5f, Layout::k3DFlag},
        {"not a number reads 0", "Volume = loud\n", true, 0.0f, Layout::k3DFlag},
        {"known key without value fails", "Volume =\n", false, 1.0f, Layout::k3DFlag},
        {"a line of separators fails", "  = ,\n", false, 1.0f, Layout::k3DFlag},
        {"long line in pieces", ";" + std::string(9000, 'x') + "\nVolume = 0.5\n", true, 0.5f, Layout::k3DFlag},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager per case, so no value carries over from the row before.
        LayoutManager m(4, 8, 2);
        EXPECT_EQ(c.ok, Read(m, head + c.body + "[EndOfSoundObject]\n[EndOfSoundPage]\n[EndOfSoundLayout]\n"));
        // Checked for the failing rows too: the page and the object opened by the head stay in
        // place after a failed read.
        ASSERT_NE(nullptr, m.FindPage(2));
        // The cast relies on Type = 3 in the head, which is the point sound.
        auto* o = static_cast<Layout::PointSound*>(m.FindPage(2)->FindObject(4));
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(c.volume, o->Record().volume);
        EXPECT_EQ(c.flags, o->Record().header.flags);
    }
}

TEST_F(LayoutTextFileTest, PagesObjectsAndTheirFailures) {
    // Both pages exist before any text is read, and page 0 stays empty on purpose for the check on
    // page 10 below.
    LayoutManager m(3, 8, 2);
    ASSERT_EQ(0, m.CreatePage(0));
    ASSERT_EQ(2, m.CreatePage(2));
    alignas(16) Layout::PointSoundRecord p;
    Layout::PointSound::FillDefaults(p);
    ASSERT_EQ(4, m.FindPage(2)->RegisterObject(&p, 4, true, 0, 0, 1));
    ASSERT_EQ(5, m.FindPage(2)->RegisterObject(&p, 5, true, 0, 0, 1));
    // An existing page takes the block; an object of the same id is replaced.
    EXPECT_TRUE(Read(m, "PageID = 2\nObjectID = 4\nType = 2\nDirection = 1.0\n[EndOfSoundObject]\n[EndOfSoundPage]\n"));
    // Still two sounds: the direction sound took the place of object 4 instead of being added, and
    // object 5 keeps its type.
    EXPECT_EQ(2, m.FindPage(2)->GetSoundCount());
    ASSERT_NE(nullptr, m.FindPage(2)->FindObject(4));
    EXPECT_EQ(2, m.FindPage(2)->FindObject(4)->Header().type);
    EXPECT_EQ(3, m.FindPage(2)->FindObject(5)->Header().type);

    // BankID goes through the manager's mapper.
    m.SetBankIdMapper([](std::int32_t id) { return id + 1000; });
    // The text says 7 and the mapper adds 1000, so the record holds 1007. The block has no
    // [EndOfSoundPage] line, and the read still succeeds.
    EXPECT_TRUE(Read(m, "PageID = 2\nObjectID = 6\nType = 1\nBankID = 7\n[EndOfSoundObject]\n"));
    EXPECT_EQ(1007u, m.FindPage(2)->FindObject(6)->Header().bankId);

    // The array holds three pages: page 9 fits, page 10 does not and must not land in page 0.
    EXPECT_TRUE(Read(m, "PageID = 9\n[EndOfSoundPage]\n"));
    // Cleared so that the message found below can only come from the next read.
    log_.Clear();
    EXPECT_FALSE(Read(m, "PageID = 10\nObjectID = 1\nType = 1\n[EndOfSoundObject]\n[EndOfSoundPage]\n"));
    // A failed creation mistaken for index 0 would put object 1 here and make the count 1.
    EXPECT_EQ(0, m.FindPage(0)->GetSoundCount());
    EXPECT_NE(std::string::npos, log_.Text().find("page 10 cannot be created"));

    // Failures: a type no kind has, a missing page id, a missing type.
    EXPECT_FALSE(Read(m, "PageID = 2\nObjectID = 8\nType = 15\n"));
    EXPECT_FALSE(Read(m, "PageID\n"));
    EXPECT_FALSE(Read(m, "PageID = 2\nObjectID = 8\nType\n"));
    EXPECT_FALSE(Read(m, "PageID = 2\nObjectID\n"));
    EXPECT_FALSE(Read(m, "PageID = 2\nSoundPageVersion\n"));
    // Keys before any Type line are ignored, and the end of the file ends the read well.
    EXPECT_TRUE(Read(m, "PageID = 2\nVolume = 3\n"));
    EXPECT_TRUE(Read(m, ""));
}

}  // namespace
