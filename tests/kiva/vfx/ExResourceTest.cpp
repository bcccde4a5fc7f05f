// Runtime resources over writer-built binaries with a test derived class: checked binaries,
// references, referrers, the cache, status, the posterity walk, copies; and the resource
// manager's lists, budgets and update modes on the manual clock.
#include "LogCapture.h"

#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Common/Pool/UsIntPool.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExBaseResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceListing.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/ResourceBinaryWriter.h>

#include <plat/os/Clock.h>

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using fixtures::ResourceBinaryWriter;

// An id is a field of 16 bytes that may be full and then has no terminator, so the length search
// stops at 16.
std::string IdOf(const std::uint8_t* id) { return std::string(reinterpret_cast<const char*>(id), strnlen(reinterpret_cast<const char*>(id), 16)); }

// A finder over a table of resources by id; counts its lookups; accepts reference observers.
class Finder : public IV::IResourceReference {
public:
    // The pointers are not owned; a listed resource has to live as long as it can be looked up.
    std::map<std::string, IV::IResource*> table;
    int lookups = 0;
    // Resources that hold data from this finder are registered here. The tests expect the list to
    // be empty after Detach and after a refused binary.
    std::vector<IV::IResourceReferenceObserver*> observers;
    void AddReferenceObserver(IV::IResourceReferenceObserver* o) override { observers.push_back(o); }
    void RemoveReferenceObserver(IV::IResourceReferenceObserver* o) override { std::erase(observers, o); }
    // The type is ignored, and a lookup that finds nothing counts as well.
    IV::IResource* FindResource(std::uint32_t, const void* id) override {
        ++lookups;
        auto it = table.find(IdOf(static_cast<const std::uint8_t*>(id)));
        return it == table.end() ? nullptr : it->second;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// Status codes 1 (level 1, the binary code) and 2 (level 2).
class TestResource : public X::ExBaseResource {
public:
    // Has to be filled before Attach, which copies the ids into the reference tables.
    std::vector<std::string> references;  // ids of "vtex" references
    // Runs at the start of UnlinkReference, while the reference still stands.
    std::function<void(TestResource*)> onUnlink;
    // Answers whether the build is finished; after false the resource stays in the queue for
    // another pass.
    std::function<bool()> update = [] { return true; };

    TestResource() : ExBaseResource(M::kCategoryIntermediateResource) {}
    ~TestResource() override {
        // Referrers have to let go while this object is still whole, or they would keep a pointer
        // to a destroyed resource.
        UnlinkReferrers();
        ReleaseResourceData();  // before our handle goes
    }

    // Takes a binary (kept by the caller) behind a handle of our own.
    bool Attach(std::vector<std::uint8_t>& binary, Finder* finder, std::uint32_t blockSize = 0) {
        // The handle points into the caller's vector, so the vector must neither go nor reallocate
        // before Detach.
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, binary.data(), 0);
        // A block size of 0 stands for the whole binary; the damage tests pass a shorter one. On
        // refusal the function leaves before type, id and registration.
        if (!SetResourceData(handle.get(), blockSize ? blockSize : std::uint32_t(binary.size()), finder)) return false;
        SetType_(binary_.type);
        std::uint8_t id[16];
        GetResourceIdOfBinary(binary_, id);
        SetId_(id);
        // The type is set by now, as the manager counts its resources by type.
        Register();
        return SetupReferenceTable();
    }
    // The data is released first because it is still reached through the handle.
    void Detach() {
        ReleaseResourceData();
        handle.reset();
    }
    bool SetupReferenceTable() override {
        // With no references this succeeds without making tables, and GetReferenceIds stays null.
        if (!AllocateReferenceTables(std::uint16_t(references.size()))) return false;
        for (std::size_t i = 0; i < references.size(); ++i) {
            // strncpy fills the rest of the 16 bytes with zeros and adds no terminator to an id of
            // 16 characters, which is the form IdOf reads.
            std::strncpy(reinterpret_cast<char*>(referenceIds_ + 16 * i), references[i].c_str(), 16);
            referenceTypes_[i] = IV::kResourceTypeVtex;
        }
        // Looks up each id through the finder once, so two references cost two lookups at set-up.
        RefreshReferenceCache();
        return true;
    }
    // A lower level is more severe, so code 1 outranks code 2, and an unknown code at level 100
    // gives way to both.
    std::uint32_t GetStatusLevel(std::uint16_t code) const override { return code == 1 ? 1 : code == 2 ? 2 : 100; }
    void UnlinkReference(IV::IResource* r) override {
        if (onUnlink) onUnlink(this);
        RemoveReference(r);
    }
    bool AsynchronousUpdate(IV::IResourceManager*) override { return update(); }
    // Puts the resource in the default manager's queue; AsynchronousUpdate is then called from the
    // manager's pass.
    void AsynchronousBuild() override { RequestAsynchronousBuild(); }
    std::unique_ptr<M::Handle> handle;

protected:
    // The status a refused binary leaves behind; GetStatusLevel gives it level 1.
    std::uint16_t BinaryErrorStatus_() const override { return 1; }
};

// A resource manager installed as the default for the test's life.
struct ManagerScope {
    // The tests declare the scope before their resources, so those are destroyed while the manager
    // is still the default.
    X::ExResourceManager manager;
    explicit ManagerScope(std::uint32_t budget = 16000) : manager(nullptr, budget) { X::ExResourceManager::SetDefault(&manager); }
    ~ManagerScope() { X::ExResourceManager::SetDefault(nullptr); }
};

TEST(ExBaseResource, ABinaryWithoutReferencesHasNoTablesAndAsksTheFinder) {
    ManagerScope scope;
    Finder finder;
    TestResource other;
    finder.table["tex"] = &other;
    ResourceBinaryWriter w("vtex", "plain");
    auto binary = w.Build();
    TestResource r;
    ASSERT_TRUE(r.Attach(binary, &finder));
    EXPECT_EQ(IdOf(r.GetResourceId()), "plain");
    EXPECT_EQ(*r.GetResourceType(), IV::kResourceTypeVtex);
    EXPECT_EQ(r.GetReferenceCount(), 0);
    EXPECT_EQ(r.GetReferenceIds(), nullptr);
    EXPECT_EQ(r.GetDataSize(), binary.size());
    // 5 is the type index of vtex, in line with its type flag 32 = 1 << 5.
    EXPECT_EQ(scope.manager.GetTypeCount(5), 1);
    std::uint8_t id[16] = {'t', 'e', 'x'};
    EXPECT_EQ(r.FindResource_(IV::kResourceTypeVtex, id, false), &other);
    EXPECT_EQ(r.FindResource_(IV::kResourceTypeVtex, id, false), &other);
    EXPECT_EQ(finder.lookups, 2) << "nothing cached without tables";
    // With true as the last argument only the cache is asked, and without tables there is none.
    EXPECT_EQ(r.FindResource_(IV::kResourceTypeVtex, id, true), nullptr);
    r.Detach();
    EXPECT_TRUE(finder.observers.empty());
}

TEST(ExBaseResource, IdsSitAtTheOffsetOfTheirType) {
    ManagerScope scope;
    Finder finder;
    for (const char* type : {"vmdl", "vtex", "veff", "leaf", "vins", "abcd"}) {
        ResourceBinaryWriter w(type, "the-id");
        auto binary = w.Build(2);
        TestResource r;
        ASSERT_TRUE(r.Attach(binary, &finder)) << type;
        // For the unknown type \"abcd\" no id is read, although the writer was given one.
        EXPECT_EQ(IdOf(r.GetResourceId()), std::strcmp(type, "abcd") ? "the-id" : "") << type;
        r.Detach();
    }
}

// One way to spoil a good binary. The function may change the bytes, the block size passed to
// Attach, or both; reason is the text the log must then contain.
struct BinaryDefect {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&, std::uint32_t&)> damage;
    const char* reason;
};

// Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// The image starts 32 bytes into these binaries, so 32 + n addresses byte n of the image. Each
// entry spoils one value and leaves the others intact, so that the expected check is the one that
// answers. The image offset, for example, becomes 0xFFF0 = 65520, far past the end of so small a
// binary.
const BinaryDefect kBinaryDefects[] = {
    {"block shorter than the header", [](auto&, std::uint32_t& block) { block = 12; }, "binary header past the block"},
    {"size word larger than the block", [](auto& b, std::uint32_t&) { Put32(b, 16, std::uint32_t(b.size()) + 1); },
     "size word larger than the block"},
    {"image offset past the binary", [](auto& b, std::uint32_t&) { b[14] = 0xF0, b[15] = 0xFF; },
     "image offset past the binary"},
    {"address list count 0", [](auto& b, std::uint32_t&) { b[32 + 10] = 0, b[32 + 11] = 0; }, "address list count 0"},
    {"main record too short for its id",
     [](auto& b, std::uint32_t&) {
         // Root 0 moved to the last 8 bytes of the image.
         const std::uint32_t rootTable = b[32 + 20] | b[32 + 21] << 8;
         // Table entries are relative to the image, hence the 32 taken off. From the new place 8
         // bytes remain, too few for an id of 16.
         Put32(b, 32 + rootTable, std::uint32_t(b.size() - 32 - 8));
     },
     "main record too short"},
    {"group table past the end", [](auto& b, std::uint32_t&) { Put32(b, 32 + 16, 0xFFFFFFF0u); },
     "group table past the end"},
};

class DamagedBinaries : public ::testing::TestWithParam<BinaryDefect> {};

TEST_P(DamagedBinaries, GetNoDataTheBinaryStatusAndALevelOneReport) {
    ManagerScope scope;
    Finder finder;
    ResourceBinaryWriter w("leaf", "broken");
    w.Image().Pointer(w.MainRecord(), 48, 4, w.Image().Text("memo"));
    auto binary = w.Build(1);
    std::uint32_t block = std::uint32_t(binary.size());
    GetParam().damage(binary, block);
    // Copied after the damage, so the comparison below shows that the refused load wrote nothing
    // into the caller's bytes.
    const auto before = binary;
    vfxtest::LogCapture log;
    TestResource r;
    EXPECT_FALSE(r.Attach(binary, &finder, block));
    // A refusal leaves neither handle nor size behind, just the status. The destructor of r later
    // releases this empty state once more.
    EXPECT_EQ(r.GetLinkHandle(), nullptr);
    EXPECT_EQ(r.GetStatus(), 1);
    EXPECT_EQ(r.GetDataSize(), 0u);
    EXPECT_TRUE(log.Contains(GetParam().reason));
    EXPECT_TRUE(log.Contains("[vfx.w1]") || log.Contains("binary refused")) << "level 1";
    EXPECT_EQ(binary, before);
    EXPECT_TRUE(finder.observers.empty());
}

INSTANTIATE_TEST_SUITE_P(Defects, DamagedBinaries, ::testing::ValuesIn(kBinaryDefects),
                         [](const ::testing::TestParamInfo<BinaryDefect>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so
                             // \"address list count 0\" turns into address_list_count_0.
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

TEST(ExBaseResource, ReferencesCountOnceAndTheCacheAnswersAfterTheFinder) {
    ManagerScope scope;
    Finder finder;
    TestResource texture;
    finder.table["tex"] = &texture;
    ResourceBinaryWriter w("veff", "effect");
    auto binary = w.Build();
    TestResource effect;
    effect.references = {"tex", "missing"};
    ASSERT_TRUE(effect.Attach(binary, &finder));
    // The id that is not found costs a lookup too.
    EXPECT_EQ(finder.lookups, 2) << "resolved once at set-up";
    std::uint8_t id[16] = {'t', 'e', 'x'};
    EXPECT_EQ(effect.FindResource_(IV::kResourceTypeVtex, id, false), &texture);
    EXPECT_EQ(finder.lookups, 2) << "from the cache";
    effect.AddReference(&texture);
    // A second AddReference for the same pair changes nothing, so one RemoveReference is enough to
    // bring the count to 0.
    effect.AddReference(&texture);
    EXPECT_EQ(texture.GetReferencedCount(), 1);
    EXPECT_TRUE(effect.IsReferencing(&texture));
    effect.RemoveReference(&texture);
    EXPECT_EQ(texture.GetReferencedCount(), 0);
    // Removing the reference also cleared the cached pointer; otherwise the cache could hand out a
    // resource that is no longer held. The next call may ask the finder and brings the lookups to
    // 3.
    EXPECT_EQ(effect.FindResource_(IV::kResourceTypeVtex, id, true), nullptr) << "the entry was emptied";
    EXPECT_EQ(effect.FindResource_(IV::kResourceTypeVtex, id, false), &texture);
    EXPECT_EQ(finder.lookups, 3);
    effect.Detach();
}

TEST(ExBaseResource, AReferrerRemovingItselfDuringUnlinkGoesAfterTheWalk) {
    ManagerScope scope;
    auto target = std::make_unique<TestResource>();
    TestResource a, b;
    a.AddReference(target.get());
    b.AddReference(target.get());
    EXPECT_EQ(target->GetReferencedCount(), 2);
    int seenDuringWalk = -1;
    // The hook runs before a's own RemoveReference, so the count is read in the middle of the
    // walk. Changing the list at that point would pull entries from under the walk.
    a.onUnlink = [&](TestResource*) { seenDuringWalk = target->GetReferencedCount(); };
    target->UnlinkReferrers();
    EXPECT_EQ(seenDuringWalk, 2) << "removal deferred while walking";
    EXPECT_EQ(target->GetReferencedCount(), 0);
    EXPECT_FALSE(a.IsReferencing(target.get()));
}

TEST(ExBaseResource, PosterityListsReferrersAtTheDepthAndClipsToTheCapacity) {
    ManagerScope scope;
    TestResource base, r1, r2, r3, top;
    r1.AddReference(&base);
    r2.AddReference(&base);
    r3.AddReference(&base);
    top.AddReference(&r1);
    top.AddReference(&r2);
    X::ExBaseResource* out[8] = {};
    // Depth 1 means the direct referrers, in the order in which they were added.
    EXPECT_EQ(base.GetPosterityResourceReferenceList_(1, out, 8, 0), 3);
    EXPECT_EQ(out[0], &r1);
    EXPECT_EQ(out[2], &r3);
    // The referrers of the referrers: top is reached through both r1 and r2 but listed once.
    EXPECT_EQ(base.GetPosterityResourceReferenceList_(2, out, 8, 0), 1) << "top counted once";
    EXPECT_EQ(out[0], &top);
    X::ExBaseResource* small[2] = {};
    // Three referrers do not fit into two places. The result is then 0, yet the array has been
    // filled up to its capacity, so 0 does not mean an untouched array.
    EXPECT_EQ(base.GetPosterityResourceReferenceList_(1, small, 2, 0), 0);
    EXPECT_EQ(small[1], &r2);
    EXPECT_EQ(base.GetPosterityResourceReferenceList_(0, out, 8, 0), 0);
    // Takes the links apart by hand before the locals are destroyed.
    top.RemoveReference(&r1), top.RemoveReference(&r2);
    r1.RemoveReference(&base), r2.RemoveReference(&base), r3.RemoveReference(&base);
}

TEST(ExBaseResource, StatusKeepsTheMostSevereAndFormatsNormalEnd) {
    ManagerScope scope;
    TestResource r;
    EXPECT_EQ(r.SetStatus(1), 1u);
    // The call answers for the code it was given, while the stored status stays at the more severe
    // 1.
    EXPECT_EQ(r.SetStatus(2), 2u);
    EXPECT_EQ(r.GetStatus(), 1);
    char text[256];
    r.FormatStatus(0, text, sizeof text);
    EXPECT_STREQ(text, "[ExBaseResource()]normal end. (正常終了)    \n");
    // A code without a text of its own is printed as a number.
    r.FormatStatus(7, text, sizeof text);
    EXPECT_STREQ(text, "[ExBaseResource()] 7\n");
    // The type is shown as text and as the hex values of its four characters: 'l' is 6c, 'e' is
    // 65.
    EXPECT_STREQ(X::ExBaseResource::TypeText(IV::kResourceTypeLeaf), "rtype(leaf[6c,65,61,66])");
    const std::uint8_t id[16] = {'a', 'b'};
    EXPECT_STREQ(X::ExBaseResource::IdText(id), "rid(ab)");
    EXPECT_STREQ(X::ExBaseResource::DescribeText("lost", id, IV::kResourceTypeLeaf), "lost rid(ab), rtype(leaf[6c,65,61,66])");
}

TEST(ExBaseResource, ACopiedBlockIsFreedOnceWhenItsResourceDetaches) {
    Varn::Kiva::Engine::Vfx::Kax::Manager effects(nullptr);
    ManagerScope scope;
    Finder finder;
    ResourceBinaryWriter w("vtex", "copied");
    auto binary = w.Build();
    // Counting starts after the manager, the finder and the binary are set up, so just the blocks
    // of the resource are seen.
    M::StartStatistics();
    {
        TestResource r;
        ASSERT_TRUE(r.SetResourceDataCopy(binary.data(), std::uint32_t(binary.size()), &finder, 16));
        EXPECT_TRUE(r.GetFlags() & X::ExBaseResource::kFlagOwnsData);
        // The data lives in a block of the resource's own, so the caller's vector is not needed
        // after the call.
        EXPECT_NE(r.GetLinkHandle()->GetAddress(), binary.data());
        EXPECT_EQ(M::GetStatistics().liveBlocks, 2u) << "the copy and its handle";
        r.ReleaseResourceData();
        EXPECT_EQ(M::GetStatistics().liveBlocks, 0u);
        r.ReleaseResourceData();  // nothing left to free
    }
    // Read after r is gone, so the release in its destructor is covered as well: it must not free
    // the blocks again.
    EXPECT_EQ(M::StopStatistics().liveBlocks, 0u);
}

TEST(ExBaseResourceDeathTest, CounterLimitsStop) {
    EXPECT_DEATH(
        {
            ManagerScope scope(1000000);
            TestResource target;
            std::vector<std::unique_ptr<TestResource>> referrers;
            for (int i = 0; i <= X::ExBaseResource::kMaxReferrers; ++i) {
                // The loop runs to kMaxReferrers inclusive and so adds one referrer more than
                // allowed. The budget of 1000000 gives the reference pool far more entries than
                // the usual 16000, to leave room for that many links.
                referrers.push_back(std::make_unique<TestResource>());
                referrers.back()->AddReference(&target);
            }
        },
        "limit over\\.");
}

TEST(ExResourceManager, BudgetsGiveTheirPoolEntries) {
    // The values fit one entry for each 10 bytes, less 16, and not below 0: 16000 / 10 - 16 = 1584
    // and 169 / 10 - 16 = 0.
    EXPECT_EQ(X::ExResourceManager::EntriesOfBudget(16000), 1584u);
    EXPECT_EQ(X::ExResourceManager::EntriesOfBudget(169), 0u);
    EXPECT_EQ(X::ExResourceManager::EntriesOfBudget(9), 0u);
    X::ExResourceManager manager(nullptr, 16000);
    // The reference pool gets 6 times the entries, 6 * 1584 = 9504, and the unit instance pool 4
    // times, 4 * 1584 = 6336.
    EXPECT_EQ(manager.GetReferencePoolEntries(), 9504u);
    EXPECT_EQ(manager.GetUnitInstancePoolEntries(), 6336u);
    EXPECT_EQ(X::ExResourceManager::GetTypeFlag(IV::kResourceTypeVtex), 32u);
    EXPECT_EQ(X::ExResourceManager::GetTypeIndex(IV::kResourceTypeVmdl), 3u);
}

struct DrawnLine {
    float x, y;
    std::string text;
};

// Draw callback for the listings; context is the vector that receives the lines. The text is
// copied, so the caller may reuse its buffer for the next line.
void Collect(void* context, float x, float y, const char* text) {
    static_cast<std::vector<DrawnLine>*>(context)->push_back({x, y, text});
}

TEST(ExResourceManager, MemoryListingHasItsHeadingAndTotals) {
    ManagerScope scope;
    std::vector<DrawnLine> lines;
    X::DebugCursor cursor;
    cursor.startY = 20;
    // Reset moves the cursor to the start position, so it has to follow the assignment.
    cursor.Reset();
    // No operation of the engine fills the per-category records: the totals read 0 and no
    // category has a line.
    EXPECT_EQ(X::DrawMemoryInfo(cursor, &Collect, &lines), 20 + 2 * 16.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "memory info         type,        size,     alloc,   totalAlloc");
    EXPECT_EQ(lines[1].text, "total          0          0          0");
    EXPECT_EQ(lines[1].y, 36.0f);
}

TEST(ExResourceManager, StatisticsListingPrintsItsLinesSixteenPixelsApart) {
    ManagerScope scope;
    Finder finder;
    ResourceBinaryWriter a("vtex", "t1"), b("veff", "e1");
    auto ta = a.Build(), tb = b.Build();
    TestResource texture, effect;
    ASSERT_TRUE(texture.Attach(ta, &finder));
    ASSERT_TRUE(effect.Attach(tb, &finder));
    std::vector<DrawnLine> lines;
    X::DebugCursor cursor;
    cursor.startX = 8, cursor.startY = 100;
    cursor.Reset();
    const float end = X::DrawResourceStatistics(scope.manager, cursor, &Collect, &lines);
    ASSERT_EQ(lines.size(), 8u);
    // The result is the y of the next free line: 100 + 8 * 16 = 228.
    EXPECT_EQ(end, 100 + 8 * 16.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].y, 100 + 16.0f * float(i));
        EXPECT_EQ(lines[i].x, 8);
    }
    char want[128];
    // The total line adds up both binaries; the size column reads 0 here.
    std::snprintf(want, sizeof want, "resource intermediate data         count(%4d), size(%8d), bin(%8d)", 2, 0,
                  int(ta.size() + tb.size()));
    EXPECT_EQ(lines[0].text, want);
    const auto* pool = scope.manager.GetReferencePool();
    // A root takes two cells and a link one, so the cell count is links + 2 * roots. One root with
    // three links, for example, takes 5 cells.
    std::snprintf(want, sizeof want, "              key/linkkey(%6d/%6d), count/max/cap(%6d/%6d/%6d)",
                  int(pool->GetRootCount()), int(pool->GetLinkCount()),
                  int(pool->GetLinkCount() + 2 * pool->GetRootCount()), int(pool->GetPeakCells()),
                  int(pool->GetCellCapacity()));
    // The heading contains the pool's address, so its start and the part after it are compared
    // separately.
    EXPECT_EQ(lines[1].text.rfind("reference pool(x", 0), 0u);
    EXPECT_NE(lines[1].text.find(want), std::string::npos) << lines[1].text;
    const auto* instances = scope.manager.GetUnitInstancePool();
    ASSERT_NE(instances, nullptr);
    std::snprintf(want, sizeof want, "UnitInstance pool(x%08" PRIxPTR ")           key/linkkey(%6d/%6d), count/max/cap(%6d/%6d/%6d)",
                  reinterpret_cast<std::uintptr_t>(instances), int(instances->GetRootCount()),
                  int(instances->GetLinkCount()), int(instances->GetLinkCount() + 2 * instances->GetRootCount()),
                  int(instances->GetPeakCells()), int(instances->GetCellCapacity()));
    EXPECT_EQ(lines[2].text, want);
    std::snprintf(want, sizeof want, "veff           count(%4d), size(%8d), bin(%8d)", 1, 0, int(tb.size()));
    EXPECT_EQ(lines[3].text, want);
    std::snprintf(want, sizeof want, "texture        count(%4d), size(%8d), bin(%8d)", 1, 0, int(ta.size()));
    EXPECT_EQ(lines[5].text, want);
    // A type without resources keeps its line, with zeros.
    EXPECT_EQ(lines[7].text, "leafins        count(   0), size(       0), bin(       0)");
    texture.Detach(), effect.Detach();
}

TEST(ExResourceManager, TheFirstContextInstallsItsManagerAndItsResourcePassBuilds) {
    // No ManagerScope here: the context installs its own manager as the default, and the test
    // needs the place to be free.
    ASSERT_EQ(X::ExResourceManager::GetDefault(), nullptr);
    {
        Varn::Kiva::Engine::Vfx::Kax::Context context(nullptr);
        X::ExResourceManager* manager = context.GetExResourceManager();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(X::ExResourceManager::GetDefault(), manager);
        EXPECT_EQ(manager->GetReferencePoolEntries(), 6u * X::ExResourceManager::EntriesOfBudget(0x40000));
        // Declared inside the block, so it is destroyed before the context and its manager.
        TestResource r;
        r.AsynchronousBuild();
        EXPECT_FALSE(manager->IsQueueEmpty());
        // The default update function answers true at once, so a single pass empties the queue.
        context.UpdateExResource();
        EXPECT_TRUE(manager->IsQueueEmpty());
    }
    EXPECT_EQ(X::ExResourceManager::GetDefault(), nullptr) << "the manager leaves with its context";
}

TEST(DebugPager, PagesWrapAndTheRestraintRecountsAndClamps) {
    X::DebugPager pager;
    pager.SetLineCount(40);
    EXPECT_EQ(pager.GetPageCount(), 3u);
    // Going back from page 0 wraps to the last page, index 2 of three.
    pager.PreviousPage();
    EXPECT_EQ(pager.GetPage(), 2u);
    pager.NextPage();
    EXPECT_EQ(pager.GetPage(), 0u);
    pager.PreviousPage();
    // Page 2 is current when the call leaves two pages, so the index has to drop to 1 to stay in
    // range.
    pager.SetRestraint(3, 17);
    EXPECT_EQ(pager.GetPage(), 1u) << "clamped to the last of two pages";
    char text[64];
    pager.FormatHeading(text, sizeof text);
    // The heading counts from 1, so index 1 reads 002.
    EXPECT_STREQ(text, "page(002/002), restraint(3)");
    pager.SetLineCount(0);
    // No lines still make one page, which keeps the page index valid.
    EXPECT_EQ(pager.GetPageCount(), 1u);
}

TEST(ExResourceManagerDeathTest, SmallBudgetsStop) {
    // 169 and 10 bytes pass the minimum of 10 but yield no entries; 5 bytes fail the minimum
    // itself.
    EXPECT_DEATH(X::ExResourceManager(nullptr, 169), "no pool entries");
    EXPECT_DEATH(X::ExResourceManager(nullptr, 10), "no pool entries");
    EXPECT_DEATH(X::ExResourceManager(nullptr, 5), "below 10 bytes");
}

TEST(ExResourceManager, LimitModeEndsThePassAfterTheResourceThatCrossedIt) {
    plat::os::testing::ManualClock clock;
    ManagerScope scope;
    vfxtest::LogCapture log;
    std::vector<std::unique_ptr<TestResource>> queued;
    for (int i = 0; i < 3; ++i) {
        queued.push_back(std::make_unique<TestResource>());
        queued.back()->update = [&] {
            // The time moves only here, by 200 usec for each resource built.
            clock.AdvanceMicroseconds(200);
            return true;
        };
        queued.back()->AsynchronousBuild();
    }
    // The time is compared after a resource is done, so none is cut short and a pass may run over
    // its limit. After the first, 200 is below 300; after the second, 400 is past it, and the
    // third stays queued.
    scope.manager.SetLimitMode(300, 0);
    EXPECT_FALSE(scope.manager.Update());
    EXPECT_EQ(scope.manager.GetQueueCount(), 1) << "two built: the second crossed 300 usec";
    EXPECT_TRUE(log.Contains("[ExResourceManager] update ... uncompleted. 400-usec."));
    EXPECT_TRUE(queued[0]->IsAsynchronousBuildFinished());
    EXPECT_FALSE(queued[2]->IsAsynchronousBuildFinished());
    scope.manager.SetLimitMode(0, 0);  // limit 0: as the full mode
    EXPECT_TRUE(scope.manager.Update());
    EXPECT_TRUE(scope.manager.IsQueueEmpty());
}

TEST(ExResourceManager, AnUnfinishedResourceStaysAtTheHead) {
    ManagerScope scope;
    TestResource slow, next;
    int calls = 0;
    // Unfinished on the first call, finished from the second on.
    slow.update = [&] { return ++calls >= 2; };
    slow.AsynchronousBuild();
    next.AsynchronousBuild();
    // The pass ends at the unfinished resource, so next is not built ahead of it and both stay
    // queued. The second pass completes slow and goes on to next.
    EXPECT_FALSE(scope.manager.ManualUpdate());
    EXPECT_EQ(scope.manager.GetQueue().Head()->owner, &slow);
    EXPECT_EQ(scope.manager.GetQueueCount(), 2);
    EXPECT_TRUE(scope.manager.ManualUpdate());
    EXPECT_TRUE(scope.manager.IsAllIdle());
    TestResource idle;
    scope.manager.Dequeue(&idle);  // not queued: nothing changes
}

// The update of a runs inside the manager's pass and takes b out of the queue that the pass is
// walking. The manager stops the program instead of going on with a changed queue.
void DequeueDuringAPass() {
    ManagerScope scope;
    TestResource a, b;
    a.update = [&] {
        b.CancelAsynchronousBuild();
        return true;
    };
    a.AsynchronousBuild();
    b.AsynchronousBuild();
    scope.manager.Update();
}

TEST(ExResourceManagerDeathTest, DequeueDuringAPassStops) {
    // The text is a regular expression, so the brackets and the dot are escaped.
    EXPECT_DEATH(DequeueDuringAPass(), "\\[ExResourceManager\\] access error\\.");
}

TEST(EngineOperations, RandomScaleDrawsFromTheEngineGenerator) {
    {
        vfxtest::LogCapture log;
        // Without a default context there is no generator to draw from; the result is 0 and a log
        // line.
        EXPECT_EQ(X::RandomScale(5.0f), 0.0f);
        EXPECT_TRUE(log.Contains("[RandomScale] no random generator: no default context."));
    }
    Varn::Kiva::Engine::Vfx::Kax::Manager effects(nullptr);
    effects.CreateDefaultContext();
    // The generator belongs to the default context, so the context has to exist before seeding.
    Varn::Kiva::Engine::Vfx::Kax::GetEffectRandom()->Seed(77);
    std::mt19937 reference(77);
    reference();  // the engine's stream starts after the first word
    for (int i = 0; i < 200; ++i) {
        // The upper 24 bits of a word over 2^24 fit a float exactly and stay below 1. The word
        // 0x80000000 gives 8388608 / 16777216 = 0.5, scaled to 1.5. Even the largest draw times 3
        // rounds to a value below 3.
        const float r = float(reference() >> 8) / 16777216.0f;
        const float scaled = X::RandomScale(3.0f);
        ASSERT_EQ(scaled, 3.0f * r) << i;
        ASSERT_GE(scaled, 0.0f);
        ASSERT_LT(scaled, 3.0f);
    }
}

TEST(EngineOperations, TheGlobalShaderVectorGoesToItsSlotOnceTheSlotIsFixed) {
    namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
    namespace Math = Varn::Kiva::Engine::Math;
    Material::CreateMaterialParameterTable();
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    Material::SlotDescriptor* slot = nullptr;
    ASSERT_EQ(table->AddParameterAnySlot("GlobalVector", 0, 34, 16, &slot), Material::kAddOk);
    const std::uint8_t index = std::uint8_t(table->SlotOf(slot));
    float* value = table->GetValue(index);
    const Math::Vector v(1, 2, 3, 4);
    // 255 means that no slot has been chosen.
    ASSERT_EQ(X::GetGlobalShaderVectorSlot(), 255);
    X::SetGlobalShaderVector(&v);  // no slot yet: nothing written
    EXPECT_EQ(value[0], 0.0f);
    X::SetGlobalShaderVectorSlot(index);
    X::SetGlobalShaderVector(&v);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[3], 4.0f);
    // Null is not ignored: it sets the vector to zeros.
    X::SetGlobalShaderVector(nullptr);
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_EQ(value[3], 0.0f);
    // The slot number is global and outlives the test. Left in place, it would point later calls
    // at a table that is gone and fail the check for 255 on a repeated run.
    X::SetGlobalShaderVectorSlot(255);
    Material::DestroyMaterialParameterTable();
}

}  // namespace
