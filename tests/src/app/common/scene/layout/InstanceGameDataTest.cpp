// A layout instance's game data read from layout data written with LybWriter: the group list
// in both forms (with the byte list cut to the caller's buffer and one outside the data
// dropped), the visibility requests and the folder mates.
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/scene/datasheet/SceneDataSheetActivation.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/layout/VireoLayoutManager.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/LybWriter.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace vireo::scene::Layout::test {
namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;

// Counts the rows for which getScreenMessage returns true. The number covers whatever was reported
// since the last clear, so a test that needs an exact count has to start from a cleared list.
std::size_t listedReports() {
    std::size_t n = 0;
    ScreenMessage m{};
    for (std::int32_t row = 0; row < screenMessageRowCount(); ++row) n += getScreenMessage(row, &m) ? 1 : 0;
    return n;
}

// Builds engine instances over freshly written layout data and wraps each in the game's own
// instance object. The written images, the engine objects and the wrappers all stay in the
// fixture, because each later one points into the earlier ones.
class InstanceGameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
        // The backing space is global, so it is made only when none exists yet. madeSpace_
        // remembers this, and TearDown then removes only a space this fixture made itself.
        if (!Lay::GetLayoutMemoryBackingSpace()) {
            Lay::LayoutMemorySettings settings;
            settings.remainCheck = 0;
            Lay::CreateLayoutMemoryBackingSpace(settings);
            madeSpace_ = true;
        }
    }
    void TearDown() override {
        // The order matters: the wrappers point to the engine objects, and the engine objects were
        // allocated with a layout memory tag, so both must go before the backing space is taken
        // away.
        wrappers_.clear();
        for (auto* e : engines_) delete e;
        if (madeSpace_) Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        ::vireo::testing::clearScreenMessages();
    }
    // An instance whose user data is {flags, value, group field}; with a byte list the field
    // points to it. The list is written last, so a count past it runs out of the data.
    VireoLayoutInstanceObject* instance(std::uint8_t flags, std::uint32_t mask, const std::vector<std::uint8_t>* list,
                                        const laytest::LybWriter::Placement& placement = {}) {
        laytest::LybWriter& w = writers_.emplace_back();
        // The 12 bytes hold the flag byte at 4, the 16-bit value at 6 and the group field at 8.
        // Flag bit 5 (0x20) decides whether the group field is a bit mask or a pointer to a byte
        // list.
        const std::uint32_t data = w.Alloc(12);
        w.U8(data + 4, flags);
        w.U16(data + 6, 0x1234);
        const std::uint32_t record = w.Instance("inst", 0, placement, 0x3, data);
        if (list) {
            const std::uint32_t bytes = w.Alloc(std::uint32_t(list->size()));
            for (std::size_t i = 0; i < list->size(); ++i) w.U8(bytes + std::uint32_t(i), (*list)[i]);
            // Makes the field at offset 8 of the 12-byte block point to the list. Without a list
            // the same four bytes take the mask as a plain word.
            w.Pointer(data, 12, 8, bytes);
        } else {
            w.U32(data + 8, mask);
        }
        // The engine object gets a view of this image and no copy, so the image is kept in a list
        // whose elements stay in place while a test makes further instances.
        laytest::LybWriter::Built& b = built_.emplace_back(w.Build(0));
        auto* engine = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) L::LayoutInstanceObject;
        engine->SetChunk(L::ChunkView(b.Chunk(), b.ChunkLength()));
        engine->SetBinary(record);
        engine->SetTypeDataRef(record + 20);
        engines_.push_back(engine);
        wrappers_.push_back(std::make_unique<VireoLayoutInstanceObject>(engine));
        VireoLayoutInstanceObject* v = wrappers_.back().get();
        // Game data setup is expected to succeed even when the byte list runs out of the data;
        // that case shows only in the report and the null list. The check is an EXPECT because an
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(v->setUpGameData());
        return v;
    }
    std::list<laytest::LybWriter> writers_;
    std::list<laytest::LybWriter::Built> built_;
    std::vector<L::LayoutInstanceObject*> engines_;
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> wrappers_;
    bool madeSpace_ = false;
};

// Flags 0x11 set bits 0 and 4 and leave bit 5 clear, which selects the mask form. Mask 0x80000022
// has bits 1, 5 and 31 set, so those are the ids, lowest first.
TEST_F(InstanceGameDataTest, TheMaskFormListsTheSetBitsInOrder) {
    struct Case {
        std::uint32_t mask;
        std::vector<std::uint8_t> ids;
    };
    // The empty id list beside the all-ones mask is only a filler: that case checks the length of
    // 32 and skips the comparison.
    const Case cases[] = {{0, {}}, {0x80000022u, {1, 5, 31}}, {0xFFFFFFFFu, {}}};
    for (const Case& c : cases) {
        VireoLayoutInstanceObject* v = instance(0x11, c.mask, nullptr);
        EXPECT_TRUE(v->hasGameFlag(0));
        EXPECT_TRUE(v->hasGameFlag(4));
        EXPECT_FALSE(v->hasGameFlag(1));
        EXPECT_EQ(v->getGameValue(), 0x1234);
        // A mask can name up to 32 groups, so 32 bytes hold the longest result this form can give.
        std::uint8_t buffer[32];
        std::int32_t length = -1;
        v->getGroupIds(&length, buffer, sizeof buffer);
        if (c.mask == 0xFFFFFFFFu) {
            EXPECT_EQ(length, 32);
            continue;
        }
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + length), c.ids) << c.mask;
    }
}

// The first byte of a list is its count and the ids follow. {3, 7, 2, 9} therefore gives 7, 2, 9,
// in the stored order and not sorted.
TEST_F(InstanceGameDataTest, TheByteListFormCopiesItsIdsAndCount255MeansEveryGroup) {
    const std::vector<std::uint8_t> three = {3, 7, 2, 9};
    const std::vector<std::uint8_t> every = {255};
    std::uint8_t buffer[32];
    // The fill value shows which bytes the call wrote. For a count of 255 the length comes back as
    // 255 and the buffer stays untouched, so a caller must test for 255 before it reads any ids.
    std::memset(buffer, 0xEE, sizeof buffer);
    std::int32_t length = -1;
    instance(1u << 5, 0, &three)->getGroupIds(&length, buffer, sizeof buffer);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + length), (std::vector<std::uint8_t>{7, 2, 9}));
    std::memset(buffer, 0xEE, sizeof buffer);
    instance(1u << 5, 0, &every)->getGroupIds(&length, buffer, sizeof buffer);
    EXPECT_EQ(length, 255);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
}

// The list holds a count of 60 and the ids 0 to 59. With a 32-byte buffer the ids 0 to 31 are
// copied, so the last byte is 31 and the length is the number copied, not the number stored.
TEST_F(InstanceGameDataTest, ALongerByteListIsCutToTheBufferWithOneReport) {
    std::vector<std::uint8_t> sixty = {60};
    for (std::uint8_t i = 0; i < 60; ++i) sixty.push_back(i);
    VireoLayoutInstanceObject* v = instance(1u << 5, 0, &sixty);
    std::uint8_t buffer[32];
    std::int32_t length = -1;
    v->getGroupIds(&length, buffer, sizeof buffer);
    EXPECT_EQ(length, 32);
    EXPECT_EQ(buffer[31], 31);
    EXPECT_EQ(listedReports(), 1u);
}

// The list claims 250 ids but only three follow, and it is the last thing written. The whole list
// is refused while the game data is set up, not shortened to what is there.
TEST_F(InstanceGameDataTest, AByteListRunningPastTheLayoutDataIsReportedAndGivesNoGroups) {
    const std::vector<std::uint8_t> past = {250, 1, 2, 3};
    VireoLayoutInstanceObject* v = instance(1u << 5, 0, &past);
    EXPECT_EQ(v->gameData.groupList, nullptr);
    // The report was already made during setup. Asking for the ids afterwards finds a null list
    // and gives length 0.
    EXPECT_EQ(listedReports(), 1u);
    std::uint8_t buffer[32];
    std::int32_t length = -1;
    v->getGroupIds(&length, buffer, sizeof buffer);
    EXPECT_EQ(length, 0);
}

// Each EXPECT_DEATH statement runs in a child process, so the instance here is unchanged between
// the two checks.
TEST_F(InstanceGameDataTest, GroupIdsIntoNoBufferStop) {
    VireoLayoutInstanceObject* v = instance(0, 1, nullptr);
    std::int32_t length = 0;
    EXPECT_DEATH(v->getGroupIds(&length, nullptr, 32), "no buffer");
    std::uint8_t small[8];
    // Mask 1 names a single group, yet 8 bytes are refused: the size is checked against the fixed
    // 32 and not against the number of ids.
    EXPECT_DEATH(v->getGroupIds(&length, small, sizeof small), "need 32 bytes");
}

// An instance is visible only while all its requests are set. Request 1 is never touched here and
// the instance still ends up visible, so that request starts out set.
TEST_F(InstanceGameDataTest, RequestThreeHidesWhateverTheOthersAsk) {
    VireoLayoutInstanceObject v("door", 2, 0);
    v.setVisibleRequest(3, false);
    EXPECT_FALSE(v.isVisible());
    v.setVisibleRequest(2, true);  // the layout asks to show it
    EXPECT_FALSE(v.isVisible());
    v.setVisibleRequest(2, false);
    v.setVisibleRequest(3, true);
    EXPECT_FALSE(v.isVisible());  // request 2 still clear
    v.setVisibleRequest(2, true);
    EXPECT_TRUE(v.isVisible());
    // Request numbers start at 1, so 0 is out of range and stops the program instead of being
    // ignored.
    EXPECT_DEATH(v.setVisibleRequest(0, true), "only 1 to 3");
}

// The member lists are filled before setUp, which links each instance back to its folder. Mates
// are the other members, so a folder of one gives 0, and so does an instance that belongs to no
// folder.
TEST_F(InstanceGameDataTest, FolderMatesLeaveTheInstanceOut) {
    VireoLayoutInstanceObject a("a", 8, 0), b("b", 8, 0), lone("lone", 8, 0);
    VireoLayoutInstanceSharedFolder pair, single;
    pair.instances = {&a, &b};
    single.instances = {&lone};
    pair.setUp();
    single.setUp();
    VireoLayoutInstanceObject* out[4] = {};
    EXPECT_EQ(lone.getFolderMates(out, 4), 0);
    ASSERT_EQ(a.getFolderMates(out, 4), 1);
    EXPECT_EQ(out[0], &b);
    EXPECT_EQ(a.getSharedFolder(), &pair);
    VireoLayoutInstanceObject none("none", 8, 0);
    EXPECT_EQ(none.getFolderMates(out, 4), 0);
}

// The instance's position is the middle of the box's base, and the centre lies half the height
// along the rotated up axis. With y position 2, y scale 4 and half a turn about z, up points down,
// so the centre is at 2 - 2 = 0.
TEST_F(InstanceGameDataTest, TheBoxCentreLiesHalfTheHeightUpItsOwnAxis) {
    laytest::LybWriter::Placement p;
    p.position[0] = 1, p.position[1] = 2, p.position[2] = 3;
    p.rotation[2] = 3.14159265f;  // upside down about z
    p.scale[0] = 2, p.scale[1] = 4, p.scale[2] = 6;
    VireoLayoutInstanceObject* v = instance(0, 0, nullptr, p);
    float half[4], centre[4];
    v->getHalfSize(half);
    EXPECT_FLOAT_EQ(half[0], 1.0f);
    EXPECT_FLOAT_EQ(half[1], 2.0f);
    EXPECT_FLOAT_EQ(half[2], 3.0f);
    // This getter writes a fixed 1 as the fourth component, unlike getHalfSizeW, which halves the
    // w of the scale.
    EXPECT_FLOAT_EQ(half[3], 1.0f);
    // One component at a time, w halved like the others.
    ::Varn::Kiva::Engine::Math::Vector scale;
    // The w component is compared with what the engine itself returns, so the test assumes no
    // particular value for it.
    v->getLayoutInstance()->GetLocalScale(&scale);
    EXPECT_FLOAT_EQ(v->getHalfSizeX(), 1.0f);
    EXPECT_FLOAT_EQ(v->getHalfSizeY(), 2.0f);
    EXPECT_FLOAT_EQ(v->getHalfSizeZ(), 3.0f);
    EXPECT_FLOAT_EQ(v->getHalfSizeW(), scale.w * 0.5f);
    VireoLayoutInstanceObject bare("bare", 8, 0);  // no engine instance: a unit box
    EXPECT_FLOAT_EQ(bare.getHalfSizeX(), 0.5f);
    EXPECT_FLOAT_EQ(bare.getHalfSizeW(), 0.0f);
    v->getBoxCenter(centre);
    // The angle is only a float approximation of pi, so the rotated offset is slightly off and the
    // position needs a tolerance.
    EXPECT_NEAR(centre[0], 1.0f, 1e-5f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-5f);
    EXPECT_NEAR(centre[2], 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(centre[3], 1.0f);
}

// The refusal leaves the instance enabled and is reported on every attempt. Clearing the messages
// at the top of the loop is what lets each round expect exactly one.
TEST_F(InstanceGameDataTest, AnInstanceWithoutACollisionPartCannotBeSwitchedOff) {
    VireoLayoutInstanceObject* v = instance(0, 0, nullptr);  // no base object: no collision part
    for (int attempt = 0; attempt < 2; ++attempt) {
        ::vireo::testing::clearScreenMessages();
        v->setEnabled(false);
        EXPECT_TRUE(v->isEnabled());
        EXPECT_EQ(listedReports(), 1u) << attempt;  // once per attempt
        ScreenMessage m{};
        // Fatal on failure, because the text below is meaningful only if a message was really
        // fetched.
        ASSERT_TRUE(getScreenMessage(0, &m));
        EXPECT_NE(std::string(m.text).find("disableできないLayoutInstanceです<inst>"), std::string::npos);
    }
    // An instance made by name keeps its bit: the data sheet's own records.
    VireoLayoutInstanceObject byName("volume", 2, 0);
    byName.setEnabled(false);
    EXPECT_FALSE(byName.isEnabled());
}

// The map's instances by name with their group fields set as the layout data gives them:
// mask groups {1, 5}, byte list {2, 7, 9}, every group, none.
struct GroupMap {
    // The instances are held by pointer, so those returned by add stay valid when the vector
    // grows. A manager is given the address of this vector and does not own it.
    std::vector<std::unique_ptr<VireoLayoutInstanceObject>> list;
    std::uint8_t bytes[4] = {3, 2, 7, 9};
    std::uint8_t every[1] = {255};
    // Only the pointer to the byte list is stored, so the array must outlive the instance. The
    // parameter hides the member of the same name.
    VireoLayoutInstanceObject* add(const char* name, std::uint8_t flags, std::uint32_t mask, const std::uint8_t* bytes) {
        list.push_back(std::make_unique<VireoLayoutInstanceObject>(name, 2, 0));
        VireoLayoutInstanceObject* v = list.back().get();
        // These instances have no layout data to be set up from, so the flag and the fields below
        // are filled in by hand.
        v->gameData.present = true;
        v->gameData.flags = flags;
        v->gameData.groupMask = mask;
        v->gameData.groupList = bytes;
        return v;
    }
    GroupMap() {
        add("mask", 0, 0x22, nullptr);
        add("bytes", 0x20, 0, bytes);
        // A list whose count byte is 255 has no ids after it; the count alone puts the instance in
        // every group.
        add("every", 0x20, 0, every);
        add("none", 0, 0, nullptr);
    }
};

// Collects the visited names for the plain callback below, which can capture nothing. It has to be
// cleared before each visit.
std::string gVisited;
// The user value arrives twice, as an argument and inside the visitor record, and both must be the
// 7 the tests put there.
void recordVisit(std::intptr_t user, VireoLayoutInstanceObject* instance, VireoLayoutManager::InstanceVisitor* record) {
    EXPECT_EQ(7, user);
    EXPECT_EQ(7, record->user);
    gVisited += std::string(gVisited.empty() ? "" : " ") + instance->getInstanceName();
}

// The visit goes through the instances in list order, not through the ids, so an instance is
// visited once even if several ids match. With {9, 1, 5} "mask" matches on both 1 and 5 but
// appears once.
TEST(VireoLayoutManagerGroupsTest, AVisitTakesTheInstancesListingAGivenGroupOnceEachInTheLayoutsOrder) {
    GroupMap map;
    VireoLayoutManager manager;
    manager.instances = &map.list;
    // Constructing a manager registers it, which is how the static group functions find the
    // instance list.
    EXPECT_EQ(&manager, VireoLayoutManager::getInstance());
    struct Case {
        std::vector<std::uint8_t> ids;
        // Kept apart from the ids so that the special count 255 can be passed with an empty list.
        // No id may be read in that case.
        std::int32_t count;  // -1: the list's size
        const char* visited;
    };
    const Case cases[] = {
        {{5}, -1, "mask every"},
        {{9, 1, 5}, -1, "mask bytes every"},  // one visit each, however many ids match
        {{3}, -1, "every"},
        {{}, -1, ""},                          // no ids: not even a member of every group
        {{}, 255, "mask bytes every"},         // every instance that lists a group
        {{0, 255}, -1, "every"},               // 255 among the ids is an ordinary id
    };
    for (const Case& c : cases) {
        gVisited.clear();
        VireoLayoutManager::InstanceVisitor visitor{7, recordVisit};
        const std::int32_t count = c.count < 0 ? std::int32_t(c.ids.size()) : c.count;
        VireoLayoutManager::forEachInstanceInGroups(count, c.ids.data(), &visitor);
        EXPECT_EQ(c.visited, gVisited) << count;
    }
    // With a manager present a negative count stops the program. The null arguments do no harm
    // because the count is checked first.
    EXPECT_DEATH(VireoLayoutManager::forEachInstanceInGroups(-1, nullptr, nullptr), "-1 groups");
}

// Group 7 is in the list of "bytes", and "every" belongs to all groups, while "mask" has only 1
// and 5. So two of the four instances are switched.
TEST(VireoLayoutManagerGroupsTest, GroupsSwitchTheirInstancesAndNothingHappensWithoutAManager) {
    GroupMap map;
    const std::uint8_t seven[] = {7};
    {
        // The inner scope ends the manager's life while the map lives on, so the calls below run
        // without a manager and must change nothing.
        VireoLayoutManager manager;
        manager.instances = &map.list;
        VireoLayoutManager::setGroupsEnabled(1, seven, false);
        std::string off;
        for (const auto& v : map.list)
            if (!v->isEnabled()) off += std::string(off.empty() ? "" : " ") + v->getInstanceName();
        EXPECT_EQ("bytes every", off);
        VireoLayoutManager::setGroupsEnabled(1, seven, true);
        for (const auto& v : map.list) EXPECT_TRUE(v->isEnabled()) << v->getInstanceName();
    }
    EXPECT_EQ(nullptr, VireoLayoutManager::getInstance());
    VireoLayoutManager::setGroupsEnabled(1, seven, false);
    gVisited.clear();
    VireoLayoutManager::InstanceVisitor visitor{7, recordVisit};
    VireoLayoutManager::forEachInstanceInGroups(-1, nullptr, &visitor);  // no manager: not even checked
    for (const auto& v : map.list) EXPECT_TRUE(v->isEnabled()) << v->getInstanceName();
    EXPECT_EQ("", gVisited);
}

TEST(VireoLayoutManagerGroupsTest, ThereIsOneManagerAtATime) {
    {
        VireoLayoutManager first;
        // The second manager is constructed only in the child process of the death test, so the
        // first stays registered here.
        EXPECT_DEATH(VireoLayoutManager second, "a second VireoLayoutManager");
    }
    VireoLayoutManager again;  // the first one's end let it go
    EXPECT_EQ(&again, VireoLayoutManager::getInstance());
}

// ---- Scene attributes ----

// Two unit header records (versions v1, v2) and, with entries, the second's attribute table;
// words 64 and 68 of the second hold 0x640 and 0x680.
struct UnitHeaders {
    // An entry takes 32 bytes in the data: the name pointer at 0, the bit at 4, the flags at 5,
    // the mask at 8 and the id at 12.
    struct Entry {
        const char* name;
        std::uint8_t bit, flags;
        std::uint32_t mask;
        std::uint16_t id;
    };
    laytest::LybWriter w;
    laytest::LybWriter::Built built;
    std::uint32_t first = 0, second = 0;
    // A count byte of 0xFF means the real number of entries is written. Another value makes the
    // header claim a count that does not match its table.
    UnitHeaders(std::uint32_t v1, std::uint32_t v2, const std::vector<Entry>& entries, std::uint8_t countByte = 0xFF) {
        first = w.Alloc(72);
        second = w.Alloc(72);
        w.U32(first + 12, v1);
        w.U32(second + 12, v2);
        w.U32(second + 64, 0x640);
        w.U32(second + 68, 0x680);
        if (!entries.empty()) {
            const std::uint32_t table = w.Alloc(std::uint32_t(32 * entries.size()));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::uint32_t at = table + std::uint32_t(32 * i);
                w.Pointer(table, std::uint32_t(32 * entries.size()), std::uint32_t(32 * i), w.Text(entries[i].name));
                w.U8(at + 4, entries[i].bit);
                w.U8(at + 5, entries[i].flags);
                w.U32(at + 8, entries[i].mask);
                w.U16(at + 12, entries[i].id);
            }
            // The second header points to the table at offset 40 and gives its count at 44.
            // Without entries the pointer is left unset.
            w.Pointer(second, 72, 40, table);
        }
        w.U8(second + 44, countByte == 0xFF ? std::uint8_t(entries.size()) : countByte);
        built = w.Build(0);
    }
    L::ChunkView chunk() { return L::ChunkView(built.Chunk(), built.ChunkLength()); }
    // Reads from the same image the manager works on, so words the manager has copied into a
    // header can be seen here.
    std::uint32_t word(std::uint32_t at) {
        std::uint32_t v = 0;
        chunk().U32(at, &v);
        return v;
    }
};

// "1_ocl" has flag bit 0 clear, so its group comes from mask 0x4 and is 2. "2_ocl" has the flag
// set, so its id 7 counts and its mask is ignored.
const std::vector<UnitHeaders::Entry> kOcl = {{"1_ocl", 3, 0, 0x4, 0}, {"2_ocl", 5, 1, 0x1, 7}};

// Both headers must be at least version 9, or the pair is reported and no table is taken, which
// leaves the count at -1. The words at 64 and 68 are copied from the second header to the first
// only when both are at least 11; with 10 and 11 they stay 0.
TEST_F(InstanceGameDataTest, UnitHeadersAreCheckedAndTheFirstAttributeTableIsTaken) {
    struct Case {
        const char* what;
        std::uint32_t v1, v2;
        bool reported;
        std::int32_t count;
        bool wordsCopied;
    };
    const Case cases[] = {
        {"first older than 9", 8, 12, true, -1, false},
        {"second older than 9", 11, 8, true, -1, false},
        {"version 9", 9, 9, false, 2, false},
        {"one header before 11", 10, 11, false, 2, false},
        {"both from 11", 11, 11, false, 2, true},
    };
    for (const Case& c : cases) {
        ::vireo::testing::clearScreenMessages();
        UnitHeaders h(c.v1, c.v2, kOcl);
        // A new manager in each round starts without a table, and it is gone before the next one
        // is constructed, as only one may exist.
        VireoLayoutManager manager;
        manager.onUnitHeader(h.chunk(), h.first, h.second);
        EXPECT_EQ(c.reported ? 1u : 0u, listedReports()) << c.what;
        if (c.reported) {
            ScreenMessage m{};
            ASSERT_TRUE(getScreenMessage(0, &m));
            EXPECT_NE(std::string(m.text).find(".lybバージョンが古いです。コンバートしなおしてください。"), std::string::npos);
        }
        EXPECT_EQ(c.count, manager.getAttributeCount()) << c.what;
        EXPECT_EQ(c.wordsCopied ? 0x640u : 0u, h.word(h.first + 64)) << c.what;
        EXPECT_EQ(c.wordsCopied ? 0x680u : 0u, h.word(h.first + 68)) << c.what;
    }
    // A later header keeps the table already taken; a negative count byte takes none yet.
    VireoLayoutManager manager;
    UnitHeaders negative(9, 9, kOcl, 0x80);
    manager.onUnitHeader(negative.chunk(), negative.first, negative.second);
    // The byte 0x80 is read as signed, giving -128. A negative count still means that no table has
    // been taken, so the next header can supply one.
    EXPECT_EQ(-128, manager.getAttributeCount());
    UnitHeaders taken(9, 9, kOcl);
    manager.onUnitHeader(taken.chunk(), taken.first, taken.second);
    UnitHeaders later(9, 9, {{"late", 1, 0, 0, 0}});
    manager.onUnitHeader(later.chunk(), later.first, later.second);
    EXPECT_EQ(2, manager.getAttributeCount());
    EXPECT_EQ(0, manager.findAttribute("1_ocl"));
    EXPECT_EQ(-1, manager.findAttribute("late"));
}

// A header offset near 2^32 wrapped onto the chunk's first words: their version reads new
// enough, and the environment words were then copied to an address far past the chunk.
TEST_F(InstanceGameDataTest, AHeaderOffsetOutsideTheChunkIsReportedAndNothingIsWritten) {
    ::vireo::testing::clearScreenMessages();
    UnitHeaders h(11, 11, kOcl);
    // An offset whose version word, 12 bytes on, wraps to a word of the chunk that reads 11 or more.
    std::uint32_t wrapped = 0;
    // With a word found at 4, for example, the offset becomes 4 - 12 = 0xFFFFFFF8, and adding 12
    // wraps back to 4. The result can never be 0 for positions below 12, so 0 can stand for not
    // found.
    for (std::uint32_t at = 0; at < 12 && wrapped == 0; ++at)
        if (h.word(at) >= 11u) wrapped = at - 12u;
    ASSERT_NE(wrapped, 0u) << "first " << h.first << " second " << h.second;
    VireoLayoutManager manager;
    manager.onUnitHeader(h.chunk(), wrapped, h.second);
    EXPECT_EQ(1u, listedReports());
    EXPECT_EQ(-1, manager.getAttributeCount());
    ::vireo::testing::clearScreenMessages();
    // Now only the second header is out of range. It must be refused before anything is copied, so
    // word 64 of the first header stays 0.
    manager.onUnitHeader(h.chunk(), h.first, wrapped);
    EXPECT_EQ(1u, listedReports());
    EXPECT_EQ(0u, h.word(h.first + 64));
}

// A later header's environment words copied over the bytes of a name the table was read
// from: the taken table keeps its names (written over, "1_ocl" read on past its end).
TEST_F(InstanceGameDataTest, ALaterHeadersWordsWrittenOverANameLeaveTheTakenTableAsRead) {
    UnitHeaders h(11, 11, kOcl);
    VireoLayoutManager manager;
    manager.onUnitHeader(h.chunk(), h.first, h.second);
    ASSERT_EQ(0, manager.findAttribute("1_ocl"));
    auto* bytes = const_cast<std::uint8_t*>(h.chunk().Base());
    const std::uint32_t length = h.chunk().Length();
    std::uint32_t name = 0;
    // Six bytes are compared, the five characters and the terminator, so a longer text that merely
    // begins this way does not match.
    for (std::uint32_t at = 0; at + 6 <= length && name == 0; ++at)
        if (std::memcmp(bytes + at, "1_ocl", 6) == 0) name = at;
    // Keeps the subtraction below from wrapping under zero.
    ASSERT_GE(name, 64u);
    // A header 64 bytes before the name, new enough to copy its words.
    const std::uint32_t over = name - 64;
    const std::uint32_t eleven = 11;
    // Gives the made-up header a version at offset 12 that passes the check. Its word 64 falls on
    // the name, so the copy writes 0x640 over the first four characters.
    std::memcpy(bytes + over + 12, &eleven, 4);
    manager.onUnitHeader(h.chunk(), over, h.second);
    ASSERT_NE(std::memcmp(bytes + name, "1_ocl", 6), 0) << "the words did not land on the name";
    EXPECT_EQ(2, manager.getAttributeCount());
    EXPECT_EQ(0, manager.findAttribute("1_ocl"));
    // The entry must have its own copy of the text, since the bytes it was read from have just
    // changed.
    EXPECT_STREQ(manager.attributeTable()[0].name, "1_ocl");
    EXPECT_EQ(1, manager.findAttribute("2_ocl"));
}

TEST_F(InstanceGameDataTest, AnAttributeTableOutsideTheLayoutDataIsReportedAndTakenEmpty) {
    ::vireo::testing::clearScreenMessages();
    // 40 entries of 32 bytes would need 1280 bytes, far more than the 64 written. The table is
    // refused as a whole, and the count becomes 0 instead of the -1 that means none was taken.
    UnitHeaders h(9, 9, kOcl, 40);  // 40 entries where 2 are written
    VireoLayoutManager manager;
    manager.onUnitHeader(h.chunk(), h.first, h.second);
    EXPECT_EQ(0, manager.getAttributeCount());
    EXPECT_EQ(1u, listedReports());
    EXPECT_EQ(-1, manager.findAttribute("1_ocl"));
}

// Flag bit 0 selects the explicit id. Otherwise the lowest set mask bit counts, so 0x30 gives 4
// and the id 7 beside it is ignored. An entry with neither gives 255.
TEST(VireoLayoutManagerAttributesTest, AnEntrysGroupIsItsExplicitIdOrItsLowestMaskBit) {
    using E = VireoLayoutManager::SceneAttributeEntry;
    EXPECT_EQ(7, VireoLayoutManager::attributeGroup(E{"a", 0, 1, 0x10, 7}));
    EXPECT_EQ(4, VireoLayoutManager::attributeGroup(E{"a", 0, 0, 0x30, 7}));
    EXPECT_EQ(31, VireoLayoutManager::attributeGroup(E{"a", 0, 0, 0x80000000u, 0}));
    EXPECT_EQ(255, VireoLayoutManager::attributeGroup(E{"a", 0, 0, 0, 0}));
}

// An instance that lists attribute groups is enabled only if the current attribute's group is
// among them. Instances that list none of these groups are left as they are.
TEST_F(InstanceGameDataTest, SelectingAnAttributeSwitchesTheInstancesOfTheAttributeGroups) {
    UnitHeaders h(11, 11, kOcl);  // groups: "1_ocl" 2, "2_ocl" 7
    GroupMap map;                 // mask {1, 5}, bytes {2, 7, 9}, every group, none
    const std::uint8_t two[] = {1, 2}, nine[] = {1, 9};
    VireoLayoutInstanceObject* inTwo = map.add("two", 0x20, 0, two);
    VireoLayoutInstanceObject* inNine = map.add("nine", 0x20, 0, nine);
    VireoLayoutInstanceObject* bytes = map.list[1].get();
    VireoLayoutManager manager;
    manager.instances = &map.list;
    manager.onUnitHeader(h.chunk(), h.first, h.second);
    EXPECT_EQ(1, manager.findAttribute("2_ocl"));
    EXPECT_EQ(-1, manager.findAttribute("2_OCL"));
    EXPECT_EQ(5, manager.getAttributeBit(1));
    // This mask is made from the entry's bit number, 5, and not from the mask field stored in the
    // entry, which is 0x1.
    EXPECT_EQ(1u << 5, manager.getAttributeMask(1));
    EXPECT_EQ(-1, manager.currentAttribute());

    manager.setAttribute(FixedName::fromText("2_ocl"), false);
    EXPECT_EQ(1, manager.currentAttribute());
    EXPECT_FALSE(inTwo->isEnabled());   // lists only another attribute's group
    EXPECT_TRUE(bytes->isEnabled());    // lists the current one's (7) as well
    EXPECT_TRUE(inNine->isEnabled());   // lists no attribute group: left alone
    EXPECT_TRUE(map.list[2]->isEnabled());
    manager.setAttribute(FixedName::fromText("1_ocl"), false);
    EXPECT_TRUE(inTwo->isEnabled());
    EXPECT_TRUE(bytes->isEnabled());
    // The current attribute again is not applied again.
    inTwo->setEnabled(false);
    manager.setAttribute(FixedName::fromText("1_ocl"), false);
    EXPECT_FALSE(inTwo->isEnabled());
    // A name that is not in the table leaves the current attribute as it was.
    manager.setAttribute(FixedName::fromText("none"), false);
    EXPECT_EQ(0, manager.currentAttribute());
}

// Progress is held between 0 and 1, so -2 is stored as 0 and 2 as 1. Only reaching 1 empties the
// log; going back to 0 keeps its three entries.
TEST(VireoLayoutManagerAttributesTest, AGradualChangeKeepsItsLogUntilItsProgressReachesOne) {
    VireoLayoutManager manager;
    EXPECT_EQ(0.0f, manager.attributeProgress());
    int items[3];
    for (int& i : items) manager.logAttributeChange(&i, 0, 1);
    struct Step {
        float progress, stored;
        std::size_t log;
    };
    for (const Step& s : {Step{0.5f, 0.5f, 3}, Step{0.0f, 0.0f, 3}, Step{-2.0f, 0.0f, 3}, Step{2.0f, 1.0f, 0}}) {
        manager.setAttributeProgress(s.progress);
        EXPECT_EQ(s.stored, manager.attributeProgress()) << s.progress;
        EXPECT_EQ(s.log, manager.changeLog().size()) << s.progress;
    }
    // An unknown name changes nothing but still completes a change that is not gradual.
    manager.setAttributeProgress(0.25f);
    manager.logAttributeChange(&items[0], 1, 2);
    // The second argument marks the change as gradual. With true the progress stays at 0.25, while
    // with false it jumps to 1 and the log is emptied, even though the name is unknown.
    manager.setAttribute(FixedName::fromText("unknown"), true);
    EXPECT_EQ(0.25f, manager.attributeProgress());
    manager.setAttribute(FixedName::fromText("unknown"), false);
    EXPECT_EQ(1.0f, manager.attributeProgress());
    EXPECT_TRUE(manager.changeLog().empty());
}

TEST_F(InstanceGameDataTest, ASwitchOfMoreItemsThanTheLogHoldsKeepsTheFirstAndReportsOnce) {
    ::vireo::testing::clearScreenMessages();
    UnitHeaders h(9, 9, kOcl);
    VireoLayoutManager manager;
    manager.onUnitHeader(h.chunk(), h.first, h.second);
    // The change is gradual, so the log stays open for the items that follow.
    manager.setAttribute(FixedName::fromText("1_ocl"), true);
    std::vector<int> items(130);
    // The log holds 128 items. Those with index 0 to 127 are kept, the last two are dropped, and
    // both drops together give one report.
    for (std::size_t i = 0; i < items.size(); ++i) manager.logAttributeChange(&items[i], 0, int(i));
    ASSERT_EQ(VireoLayoutManager::kChangeLogSize, manager.changeLog().size());
    EXPECT_EQ(&items[127], manager.changeLog().back().item);
    EXPECT_EQ(1u, listedReports());
    // The next change empties the log and may report again.
    manager.setAttribute(FixedName::fromText("2_ocl"), true);
    EXPECT_TRUE(manager.changeLog().empty());
    EXPECT_EQ(1.0f, manager.attributeProgress()) << "the unfinished change was completed first";
    ::vireo::testing::clearScreenMessages();
    // A second overflow is reported again, because starting the new change also reset the
    // once-only report.
    for (int& i : items) manager.logAttributeChange(&i, 0, 1);
    EXPECT_EQ(1u, listedReports());
}

// ---- Operation groups ----

// A game data block (version 0x10B at 12) and its group records {name, id, flags}.
struct GameDataBlock {
    // A group takes 16 bytes in the data, with its name pointer at 0 and its flags at 5. The id is
    // split, low byte at 4 and high byte at 6, so 0x102 is written as 0x02 and 0x01.
    struct Group {
        const char* name;
        std::uint16_t id;
        std::uint8_t flags;
    };
    laytest::LybWriter w;
    laytest::LybWriter::Built built;
    std::uint32_t block = 0;
    GameDataBlock(const std::vector<Group>& groups, std::uint8_t countByte = 0xFF) {
        block = w.Alloc(72);
        // The low byte of this word, 0x0B, is what gameDataByte returns after binding.
        w.U32(block + 12, 0x10B);
        if (!groups.empty()) {
            const std::uint32_t size = std::uint32_t(16 * groups.size());
            const std::uint32_t records = w.Alloc(size);
            for (std::size_t i = 0; i < groups.size(); ++i) {
                const std::uint32_t at = records + std::uint32_t(16 * i);
                w.Pointer(records, size, std::uint32_t(16 * i), w.Text(groups[i].name));
                w.U8(at + 4, std::uint8_t(groups[i].id));
                w.U8(at + 5, groups[i].flags);
                w.U8(at + 6, std::uint8_t(groups[i].id >> 8));
            }
            // The records are found through the pointer at 48 and counted by the byte at 52, which
            // the constructor can set to a wrong number on purpose.
            w.Pointer(block, 72, 48, records);
        }
        w.U8(block + 52, countByte == 0xFF ? std::uint8_t(groups.size()) : countByte);
        built = w.Build(0);
    }
    L::ChunkView chunk() { return L::ChunkView(built.Chunk(), built.ChunkLength()); }
};

TEST_F(InstanceGameDataTest, OperableGroupsSwitchTheirInstancesAndOthersSayTheyCannot) {
    GameDataBlock data({{"gate_group", 7, 1}, {"locked", 2, 0}, {"wide", 0x102, 1}, {"a_very_long_group_name", 9, 1}});
    GroupMap map;  // mask {1, 5}, bytes {2, 7, 9}, every group, none
    VireoLayoutManager manager;
    manager.instances = &map.list;
    manager.bindGameData(data.chunk(), data.block);
    EXPECT_EQ(0x0B, manager.gameDataByte());
    ASSERT_EQ(4, manager.operationGroupCount());
    EXPECT_EQ(0, manager.findOperationGroup(FixedName::fromText("gate_group")));
    // Names are compared whole, so the beginning of a longer name finds nothing.
    EXPECT_EQ(-1, manager.findOperationGroup(FixedName::fromText("gate")));
    EXPECT_EQ(0x102, manager.getOperationGroup(2).id);
    // The fixed name keeps 15 characters and drops the rest, so two longer names that agree that
    // far could not be told apart.
    EXPECT_STREQ("a_very_long_gro", manager.getOperationGroup(3).name.chars);
    // Lists the enabled instances in map order, so one string comparison checks the state of all
    // four.
    auto enabled = [&] {
        std::string on;
        for (const auto& v : map.list)
            if (v->isEnabled()) on += std::string(on.empty() ? "" : " ") + v->getInstanceName();
        return on;
    };
    manager.getOperationGroup(0).setEnabled(false);
    EXPECT_EQ("mask none", enabled());
    manager.getOperationGroup(0).setEnabled(true);
    EXPECT_EQ("mask bytes every none", enabled());
    // No instance lists an id above 255.
    manager.getOperationGroup(2).setEnabled(false);
    EXPECT_EQ("mask bytes every none", enabled());
    ::vireo::testing::clearScreenMessages();
    // Flag bit 0 is clear for this group, so the call changes no instance and only reports the
    // group by name.
    manager.getOperationGroup(1).setEnabled(false);
    EXPECT_EQ("mask bytes every none", enabled());
    ASSERT_EQ(1u, listedReports());
    ScreenMessage m{};
    ASSERT_TRUE(getScreenMessage(0, &m));
    EXPECT_NE(std::string(m.text).find("グループ<locked>は操作不可です"), std::string::npos) << m.text;
    EXPECT_DEATH(manager.getOperationGroup(4), "operation group 4 of 4");
}

TEST_F(InstanceGameDataTest, GroupRecordsOutsideTheLayoutDataAreReportedAndGiveNoGroups) {
    ::vireo::testing::clearScreenMessages();
    // The block claims 40 records where one is written. None is accepted, not even the valid first
    // one.
    GameDataBlock data({{"gate_group", 7, 1}}, 40);
    VireoLayoutManager manager;
    manager.bindGameData(data.chunk(), data.block);
    EXPECT_EQ(0, manager.operationGroupCount());
    EXPECT_EQ(1u, listedReports());
    EXPECT_EQ(-1, manager.findOperationGroup(FixedName::fromText("gate_group")));
}

// Before any game data is bound, the queries give plain empty results instead of stopping.
TEST(VireoLayoutManagerGroupsTest, WithoutGameDataThereAreNoGroups) {
    VireoLayoutManager manager;
    EXPECT_EQ(0, manager.operationGroupCount());
    EXPECT_EQ(-1, manager.findOperationGroup(FixedName::fromText("gate_group")));
    EXPECT_EQ(0, manager.gameDataByte());
}

}  // namespace
}  // namespace vireo::scene::Layout::test
