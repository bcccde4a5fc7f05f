// The layout's sound bridge over a recording sound layout manager: page numbers, object
// serials, placed records turned into world space by kind, and the answers without a manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <Kiva/Engine/Lay/Calyra/Layout/SEBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/Sd/LaySoundManager.h>
#include <Kiva/Engine/Sd/Layout/SoundLayoutManager.h>
#include <Kiva/Engine/Sd/SoundSystem.h>

#include "../memory/LogCapture.h"
#include "LayoutTestSupport.h"
#include "SoundLayoutDoubles.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CE = Lay::External;
namespace SL = Varn::Kiva::Engine::Sd::Layout;
using Manager = Varn::Kiva::Engine::Lay::Default::External::Sd::LaySoundManager;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;

using sdtest::Page;
using sdtest::Recording;

// A sound-effect base object answering a chosen resource id.
class Source : public L::LayoutBaseObject<L::ISEBaseObject> {
public:
    std::int32_t GetType() override { return 6; }
    std::uint8_t GetPlayMode() override { return 0; }
    const ::FixedName* GetSoundResourceName() override { return nullptr; }
    std::uint32_t GetSoundResourceId() override { return id; }
    bool CreateSoundObject(const CE::SoundObjectRequest*, std::int32_t*) override { return false; }
    // Ends up as the bank in the record passed on, except for the kinds that use bank 1; 0 makes
    // the bridge refuse the sound.
    std::uint32_t id = 42;
};

class LaySoundManagerTest : public laytest::LayMemoryFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the bridge is allocated from layout memory.
        LayMemoryFixture::SetUp();
        SL::SetSoundLayoutManager(&recording);
        manager = new (Lay::LayTag("Kiva.Lay.Extrn.Sd")) Manager;
    }
    void TearDown() override {
        // Undone in reverse: the bridge goes while its memory and the recording manager are still
        // in place, and the global pointer is cleared before the recording member dies.
        delete manager;
        SL::SetSoundLayoutManager(nullptr);
        LayMemoryFixture::TearDown();
    }
    // A placed record of the kind's size, points (i + 1, 2 (i + 1), 3 (i + 1), 1) from 32 on,
    // at `at` of a chunk of chunkSize bytes.
    std::uint32_t Place(std::uint32_t kind, std::uint32_t size, std::uint32_t at = 16, std::uint32_t chunkSize = 0) {
        // Without a chunkSize the chunk ends exactly where the record does, so reading a byte too
        // many would leave it.
        chunk.assign(chunkSize ? chunkSize : at + size, 0);
        std::uint8_t* r = chunk.data() + at;
        // The size is stored low byte first: 336 is 0x150, giving 0x50 and 0x01. The 0x5A in byte
        // 5 is a marker by which the tests see that the header was copied.
        r[0] = std::uint8_t(size), r[1] = std::uint8_t(size >> 8), r[2] = std::uint8_t(kind), r[5] = 0x5A;
        // Stops at the last whole point: 128 bytes hold (128 - 32) / 16 = 6 points, and 336 bytes
        // hold the maximum of 19.
        for (std::uint32_t i = 0; 32 + 16 * (i + 1) <= size && i < 19; ++i)
            for (int k = 0; k < 4; ++k) {
                // The fourth component is 1, so a matrix's translation takes effect. The third
                // point, for example, is (3, 6, 9, 1).
                const float v = k == 3 ? 1.0f : float(i + 1) * float(k + 1);
                std::memcpy(r + 32 + 16 * i + 4 * std::uint32_t(k), &v, 4);
            }
        return at;
    }
    L::ChunkView View() const { return L::ChunkView(chunk.data(), std::uint32_t(chunk.size())); }
    static float F(const std::vector<std::uint8_t>& b, std::size_t at) {
        float f;
        std::memcpy(&f, b.data() + at, 4);
        return f;
    }

    memtest::LogCapture log;
    Recording recording;
    Manager* manager = nullptr;
    std::vector<std::uint8_t> chunk;
};

TEST_F(LaySoundManagerTest, PagesAreNumberedFromOneAndSwitchedOn) {
    EXPECT_EQ(1, manager->CreatePage());
    ASSERT_NE(nullptr, recording.At(1));
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{1, -1}}), recording.At(1)->switches);
    EXPECT_TRUE(manager->PageExists(1));
    EXPECT_FALSE(manager->PageExists(2));

    Recording fresh;
    SL::SetSoundLayoutManager(&fresh);
    fresh.CreatePage(1), fresh.CreatePage(2);
    // Made when pages 1 and 2 already exist, so its first page must be number 3 rather than
    // collide with them.
    auto* other = new (Lay::LayTag("Kiva.Lay.Extrn.Sd")) Manager;
    EXPECT_EQ(3, other->CreatePage());
    EXPECT_EQ(4, other->GetNextPageNumber());
    EXPECT_EQ(1u, fresh.At(3)->switches.size());
    delete other;
    // Put back before fresh goes out of scope; the global pointer would otherwise outlive it.
    SL::SetSoundLayoutManager(&recording);

    EXPECT_TRUE(manager->CreatePageWithNumber(40));
    EXPECT_EQ(1u, recording.At(40)->switches.size());
    recording.refuse = true;
    EXPECT_FALSE(manager->CreatePageWithNumber(41));
    // A refused page must not be remembered as existing.
    EXPECT_FALSE(manager->PageExists(41));
    manager->DeletePage(0);
    manager->DeletePage(40);
    // Deleting page 0 never reaches the sound manager; only 40 is passed on.
    EXPECT_EQ((std::vector<std::int32_t>{40}), recording.deleted);
}

TEST_F(LaySoundManagerTest, ObjectsGetSerialsAndPageOperationsReachThem) {
    ASSERT_EQ(1, manager->CreatePage());
    // A bare header laid out as in Place: size 32 in the first two bytes, kind 1 in the third, no
    // points.
    const std::uint8_t record[32] = {32, 0, 1};
    EXPECT_EQ(-1, manager->AddSoundObject(9, record));  // no such page
    EXPECT_EQ(10, manager->AddSoundObject(1, record));
    EXPECT_EQ(11, manager->AddSoundObject(1, record));
    Page* page = recording.At(1);
    // Serials start at 0 although the attempt on page 9 came first, so a failed add uses none up.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), page->serials);
    EXPECT_EQ((std::vector<std::int32_t>{1, 1}), page->flags);
    manager->SetObjectValues(1, 10, 3, 4);
    manager->EnableObject(1, 10);
    manager->DisableObject(1, 11);
    const float at[4] = {1, 2, 3, 1};
    manager->SetObjectPosition(1, 10, at);
    manager->RemoveSoundObject(1, 10);
    manager->RemoveAllSoundObjects(1);
    EXPECT_TRUE(manager->IsObjectPlaying(1, 7));
    EXPECT_FALSE(manager->IsObjectPlaying(1, 8));
    EXPECT_FALSE(manager->IsObjectPlaying(2, 7));
    EXPECT_EQ((std::vector<std::vector<float>>{{10, 3, 4}}), page->values);
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 1}, {11, 0}}), page->objectSwitches);
    // Removing all objects is passed on as one removal with object -1, not as one call per object.
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{10, 0}, {-1, 0}}), page->removed);
    ASSERT_EQ(1u, page->positions.size());
    // Index 3 holds z, one place further on than in the input array.
    EXPECT_EQ(3.0f, page->positions[0][3]);
    manager->SetManagerParameters(2, 3, 0.25f, 0.75f);
    EXPECT_EQ((std::vector<float>{2, 3, 0.25f, 0.75f}), recording.parameters);
    EXPECT_TRUE(manager->QueryManagerState());
    manager->StopOneShot(77);
    manager->SetOneShotValue(78, 0.5f);
    EXPECT_EQ((std::vector<std::uint32_t>{77}), recording.stopped);
    EXPECT_EQ((std::vector<std::vector<float>>{{78, 0.5f}}), recording.oneShotValues);
    EXPECT_TRUE(manager->IsInvalidBank(0));
    EXPECT_FALSE(manager->IsInvalidBank(1));
    EXPECT_EQ(1, manager->GetObstructionBank());
    EXPECT_EQ(0u, manager->Forward(nullptr));
}

TEST_F(LaySoundManagerTest, WithoutAManagerEveryPageOperationAnswersNoPage) {
    // Cleared after SetUp has made the bridge, so the manager has to be looked up at each call; a
    // pointer kept from construction would still find the recording one.
    SL::SetSoundLayoutManager(nullptr);
    const std::uint8_t record[32] = {32, 0, 1};
    EXPECT_EQ(-1, manager->CreatePage());
    EXPECT_FALSE(manager->CreatePageWithNumber(3));
    EXPECT_FALSE(manager->PageExists(1));
    EXPECT_EQ(-1, manager->AddSoundObject(1, record));
    EXPECT_FALSE(manager->IsObjectPlaying(1, 7));
    EXPECT_FALSE(manager->QueryManagerState());
    // These two have no answer to check; they only have to return without touching the absent
    // manager.
    manager->RemoveAllSoundObjects(1);
    manager->DeletePage(1);
    EXPECT_EQ(0u, manager->PlayOneShot(1, 2, 0.5f, nullptr));  // no driver either
    manager->StopOneShot(1);
}

TEST_F(LaySoundManagerTest, PlacedRecordsAreMovedIntoWorldSpaceByKind) {
    ASSERT_EQ(1, manager->CreatePage());
    CE::SoundObjectRequest request;
    request.page = 1;
    Matrix44 rotation;
    // Three different angles and a translation leave no axis unchanged, so swapped rows and
    // columns or a forgotten offset would show in the moved points.
    rotation.makeRotationEuler(0.3f, -1.1f, 0.7f);
    rotation.setTranslation(Vector(10, -20, 30, 1));
    request.matrix = rotation;
    Source source;
    struct Case {
        // moved is how many leading points must be transformed; the rest have to arrive unchanged.
        std::uint32_t kind, size, moved, bank;
        std::uint8_t count;  // kind 6's count byte
        const char* line;
    };
    // For kind 6 the count byte decides: 0 moves none, 3 moves three, and 20 is capped at 16 of
    // the 19 points. The count byte itself, at offset 324, lies inside the 19th point, which spans
    // 320 to 335, so moving that many would overwrite it. Kinds 8, 9 and 11 take bank 1 instead of
    // the source's 42 and log a line each.
    const Case cases[] = {
        {1, 80, 0, 42, 0, nullptr},  {2, 64, 0, 42, 0, nullptr},   {3, 128, 1, 42, 0, nullptr},
        {4, 128, 1, 42, 0, nullptr}, {5, 112, 2, 42, 0, nullptr},  {6, 336, 0, 42, 0, nullptr},
        {6, 336, 3, 42, 3, nullptr}, {6, 336, 16, 42, 20, nullptr}, {7, 160, 4, 42, 0, nullptr},
        {8, 112, 4, 1, 0, "[lay]board obstruction ------------------------------------------\n"},
        {9, 128, 4, 1, 0, "[lay]box obstruction ------------------------------------------\n"},
        {11, 144, 4, 1, 0, "[lay]box ext controller ------------------------------------------\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << int(c.count));
        const std::uint32_t at = Place(c.kind, c.size);
        if (c.kind == 6) chunk[at + 324] = c.count;
        // Copied after the count byte is set, so the comparison below is against exactly what the
        // bridge was given.
        const std::vector<std::uint8_t> placed(chunk.begin() + at, chunk.begin() + at + c.size);
        log.Clear();
        const std::size_t before = recording.At(1)->records.size();
        EXPECT_GE(manager->AddLayoutSound(c.kind, &request, &source, View(), at), 10);
        ASSERT_EQ(before + 1, recording.At(1)->records.size());
        const std::vector<std::uint8_t>& got = recording.At(1)->records.back();
        ASSERT_EQ(c.size, got.size());
        std::uint32_t bank;
        // The bridge writes the bank into the copy at offset 8; Place left those bytes zero.
        std::memcpy(&bank, got.data() + 8, 4);
        EXPECT_EQ(c.bank, bank);
        EXPECT_EQ(0x5A, got[5]);  // header fields copied
        const std::uint32_t points = (c.size - 32) / 16;
        for (std::uint32_t i = 0; i < points; ++i) {
            const std::size_t p = 32 + 16 * i;
            if (i < c.moved) {
                const double x = F(placed, p), y = F(placed, p + 4), z = F(placed, p + 8), w = F(placed, p + 12);
                for (int k = 0; k < 4; ++k) {
                    // Points are row vectors: each result component is the point times one column,
                    // with row 3 as the translation. The first point (1, 2, 3, 1) thus gets 10,
                    // -20 and 30 added to its rotated x, y and z. The sum is done in double, so
                    // the tolerance only has to cover the bridge's float rounding.
                    const double e = x * rotation.row[0][k] + y * rotation.row[1][k] + z * rotation.row[2][k] +
                                     w * rotation.row[3][k];
                    EXPECT_NEAR(e, F(got, p + 4 * std::size_t(k)), 1e-5) << "point " << i;
                }
            } else {
                // Compared as bytes, so even a multiplication by an identity that altered a bit
                // would be caught.
                EXPECT_EQ(0, std::memcmp(placed.data() + p, got.data() + p, 16)) << "point " << i;
            }
        }
        if (c.line) {
            ASSERT_EQ(1u, log.Lines().size());
            EXPECT_EQ(2, log.Lines()[0].first);
            EXPECT_EQ(c.line, log.Lines()[0].second);
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST_F(LaySoundManagerTest, KindsAndIdsThatMakeNoObject) {
    ASSERT_EQ(1, manager->CreatePage());
    CE::SoundObjectRequest request;
    request.page = 1;
    request.matrix.setIdentity();
    Source source;
    log.Clear();
    EXPECT_EQ(-1, manager->AddLayoutSound(10, &request, &source, View(), Place(10, 64)));
    // Kind 10 is turned down silently, while kind 12 below has to leave a message; callers can
    // tell them apart only by the log, as both answer -1.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(-1, manager->AddLayoutSound(12, &request, &source, View(), Place(12, 64)));
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ("[Lay][Sd] 処理できないタイプのサウンドタイプがきたので失敗\n", log.Lines()[0].second);
    EXPECT_EQ(2, log.Lines()[0].first);
    source.id = 0;
    log.Clear();
    EXPECT_EQ(-1, manager->AddLayoutSound(3, &request, &source, View(), Place(3, 128)));
    // An id of 0 is an invalid bank, and the refusal is silent, unlike that of an unknown kind.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_GE(manager->AddLayoutSound(9, &request, &source, View(), Place(9, 128)), 0);  // bank 1 whatever the source says
    request.page = 5;
    EXPECT_EQ(-1, manager->AddLayoutSound(1, &request, &source, View(), Place(1, 80)));
    // Of all the calls above only the one of kind 9 reached the page, which is also the one that
    // ignores the source's id.
    EXPECT_EQ(1u, recording.At(1)->records.size());
}

TEST_F(LaySoundManagerTest, ARecordPastTheChunksEndIsRefused) {
    ASSERT_EQ(1, manager->CreatePage());
    CE::SoundObjectRequest request;
    request.page = 1;
    request.matrix.setIdentity();
    Source source;
    // 336 bytes starting 200 bytes before the end.
    const std::uint32_t at = Place(6, 200, 100, 300);
    log.Clear();
    EXPECT_EQ(-1, manager->AddLayoutSound(6, &request, &source, View(), at));
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ(2, log.Lines()[0].first);
    EXPECT_TRUE(recording.At(1)->records.empty());
}

}  // namespace
