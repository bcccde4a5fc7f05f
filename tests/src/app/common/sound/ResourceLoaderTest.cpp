#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <app/common/loader/TextureStreamReadListener.h>
#include <app/common/sound/ResourceLoader.h>
#include <plat/os/Process.h>

#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "SoundFileFixture.h"

using namespace vireo::sound;

namespace {

FixedName N(const char* text) { return FixedName::fromText(text); }

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t seed) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(seed + i * 7);
    return out;
}

void putBe32(std::vector<std::uint8_t>* p, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) (*p)[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

class ResourceLoaderTest : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        loader.reset(new ResourceLoader);
        entries = {{"se_a", bytes(300, 1)}, {"se_b", bytes(40, 2)}, {"se_c", bytes(1000, 3)}};
        pack = vireo::pack::buildXkq(entries);
    }
    void TearDown() override {
        loader.reset();
        SoundFiles::TearDown();
    }
    SoundPackItemList list(std::int32_t capacity) {
        storage.assign(std::size_t(capacity), SoundPackItem{});
        SoundPackItemList out;
        out.items = storage.data();
        out.capacity = capacity;
        return out;
    }
    // What a pack resource does when it goes: children first, then the block to the bank.
    void unload(SoundBlock* block, SoundPackItemList& items, const FixedName& key) {
        for (std::int32_t i = 0; i < items.count; ++i) block->ReleaseSubHandle(items.items[i].child);
        items.count = 0;
        MemoryBank::getInstance()->release(block, key);
    }
    void expectExact(const SoundPackItemList& items) {
        ASSERT_EQ(items.count, 3);
        for (std::int32_t i = 0; i < 3; ++i) {
            const auto& want = entries[std::size_t(i)];
            EXPECT_EQ(std::string(items.items[i].name.chars), want.first);
            SoundBlock* child = items.items[i].child;
            EXPECT_EQ(child->GetAlignment(), 128u);
            ASSERT_EQ(child->GetSize(), want.second.size());
            EXPECT_EQ(std::memcmp(child->Lock(), want.second.data(), want.second.size()), 0) << want.first;
            child->Unlock();
        }
    }
    std::unique_ptr<ResourceLoader> loader;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
    std::vector<std::uint8_t> pack;
    std::vector<SoundPackItem> storage;
};

TEST_F(ResourceLoaderTest, APackYieldsOneExactChildPerEntry) {
    addFile("se_pack", pack);
    SoundPackItemList items = list(8);
    SoundBlock* block = loader->load(N("se_pack"), &items);
    ASSERT_NE(block, nullptr);
    expectExact(items);
    EXPECT_EQ(MemoryBank::getInstance()->usedBytes(), std::int32_t(block->GetSize()));
    EXPECT_EQ(checkerSound, std::int64_t(block->GetSize()));
    unload(block, items, FixedName{});
    EXPECT_EQ(checkerSound, 0);
}

TEST_F(ResourceLoaderTest, AReleasedPackLoadsAgainFromTheCache) {
    addFile("se_pack", pack);
    SoundPackItemList items = list(8);
    SoundBlock* block = loader->load(N("se_pack"), &items);
    ASSERT_NE(block, nullptr);
    const std::int32_t size = std::int32_t(block->GetSize());
    unload(block, items, N("se_pack"));
    EXPECT_EQ(reads, 1);

    SoundBlock* again = loader->load(N("se_pack"), &items);
    EXPECT_EQ(again, block);
    EXPECT_EQ(reads, 1) << "no second read";
    expectExact(items);
    // Counted once: the cached block never left the used bytes.
    EXPECT_EQ(MemoryBank::getInstance()->usedBytes(), size);
    EXPECT_EQ(checkerSound, size);
    unload(again, items, FixedName{});
    EXPECT_EQ(MemoryBank::getInstance()->usedBytes(), 0);
    EXPECT_EQ(checkerSound, 0);
}

TEST_F(ResourceLoaderTest, AFileThatIsNoPackOrALoadWithoutListGivesNoItems) {
    addFile("bg_field", bytes(500, 9));
    addFile("se_pack", pack);
    SoundPackItemList items = list(4);
    SoundBlock* single = loader->load(N("bg_field"), &items);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(items.count, 0);
    SoundBlock* whole = loader->load(N("se_pack"), nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(whole->Lock(), pack.data(), 3), 0);
    whole->Unlock();
    MemoryBank::getInstance()->release(single, FixedName{});
    MemoryBank::getInstance()->release(whole, FixedName{});
}

TEST_F(ResourceLoaderTest, ANameTheDictionaryLacksIsReported) {
    addFile("se_pack", pack);
    plat::os::testing::DebugOutputCapture capture;
    SoundPackItemList items = list(4);
    EXPECT_EQ(loader->load(N("se_none"), &items), nullptr);
    EXPECT_NE(capture.Text().find("サウンド: 音素材 [se_none] のファイルが見つからない"), std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("を読み込むためのハンドルが取得出来ない"), std::string::npos);
    EXPECT_EQ(reads, 0);
}

TEST_F(ResourceLoaderTest, AReadFailingEightTimesReportsTwiceAndLeavesNoBlock) {
    addFile("se_pack", pack);
    addNameOnly("se_gone");
    failReads = true;
    plat::os::testing::DebugOutputCapture capture;
    SoundPackItemList items = list(4);
    EXPECT_EQ(loader->load(N("se_pack"), &items), nullptr);
    EXPECT_EQ(reads, 8);
    const std::string text = capture.Text();
    EXPECT_NE(text.find("サウンド: 音ファイル [se_pack] が見つからない"), std::string::npos) << text;
    EXPECT_NE(text.find("サウンド: 音ファイル[se_pack] が見つからないか、メモリ不足か、読み込み失敗"), std::string::npos);
    // Each failed read gave its block back.
    EXPECT_EQ(liveBlocks, 0);
    EXPECT_EQ(MemoryBank::getInstance()->usedBytes(), 0);

    failReads = false;
    reads = 0;
    EXPECT_EQ(loader->load(N("se_gone"), &items), nullptr) << "known name, no file";
    EXPECT_EQ(reads, 8);
}

// Damaged packs: the entry table comes from the file and is not trusted.
TEST_F(ResourceLoaderTest, DamagedPacksAreRefusedOrLoseOnlyTheirBadEntries) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> (*damage)(std::vector<std::uint8_t>);
        std::int32_t items;  // -1: refused (null)
        std::vector<const char*> lost;
    };
    const Case cases[] = {
        {"truncated header", [](std::vector<std::uint8_t> p) { p.resize(10); return p; }, -1, {}},
        {"count past the end",
         [](std::vector<std::uint8_t> p) {
             putBe32(&p, 4, 0x01000000);
             return p;
         },
         -1, {}},
        {"an offset past the block",
         [](std::vector<std::uint8_t> p) {
             putBe32(&p, 16 + 32 + 16, std::uint32_t(p.size() + 64));
             return p;
         },
         -1, {}},
        {"a size past the block",
         [](std::vector<std::uint8_t> p) {
             putBe32(&p, 16 + 32 + 20, 0x7FFFFFF0);
             return p;
         },
         -1, {}},
        {"an entry overlapping the header",
         [](std::vector<std::uint8_t> p) {
             putBe32(&p, 16 + 32 + 16, 4);
             return p;
         },
         2, {"se_b"}},
        {"every entry inside the table",
         [](std::vector<std::uint8_t> p) {
             for (std::size_t row = 16; row < 16 + 3 * 32; row += 32) putBe32(&p, row + 16, 20);
             return p;
         },
         -1, {"se_a", "se_b", "se_c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.clear();
        names.clear();
        addFile("se_bad", c.damage(pack));
        plat::os::testing::DebugOutputCapture capture;
        SoundPackItemList items = list(8);
        SoundBlock* block = loader->load(N("se_bad"), &items);
        if (c.items < 0) {
            EXPECT_EQ(block, nullptr);
            EXPECT_EQ(items.count, 0);
            EXPECT_NE(capture.Text().find("全てのチャイルドハンドルが取得出来ないため、読み込みを破棄します"),
                      std::string::npos)
                << capture.Text();
            EXPECT_EQ(liveBlocks, 0) << "the block is freed";
        } else {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(items.count, c.items);
            for (const char* lost : c.lost) {
                EXPECT_NE(capture.Text().find(std::string("チャイルドハンドル[") + lost + "]"), std::string::npos)
                    << capture.Text();
                for (std::int32_t i = 0; i < items.count; ++i) EXPECT_STRNE(items.items[i].name.chars, lost);
            }
            unload(block, items, FixedName{});
        }
        EXPECT_EQ(MemoryBank::getInstance()->usedBytes(), 0);
    }
}

TEST_F(ResourceLoaderTest, ARefusedPackLeavesItsBlockBytesAsTheyWere) {
    // Loaded without a list, cached, then cut: the refusal changes no byte of the block.
    std::vector<std::uint8_t> bad = pack;
    putBe32(&bad, 16 + 32 + 20, 0x7FFFFFF0);
    addFile("se_bad", bad);
    SoundBlock* block = loader->load(N("se_bad"), nullptr);
    ASSERT_NE(block, nullptr);
    MemoryBank::getInstance()->release(block, N("se_bad"));
    SoundBlock* cached = MemoryBank::getInstance()->take(N("se_bad"));
    ASSERT_EQ(cached, block);
    SoundPackItemList items = list(8);
    auto* address = static_cast<std::uint8_t*>(cached->Lock());
    EXPECT_FALSE(ResourceLoader::cutChildren(N("se_bad"), cached, address, cached->GetSize(), &items));
    EXPECT_EQ(std::memcmp(address, bad.data(), bad.size()), 0);
    cached->Unlock();
    EXPECT_EQ(items.count, 0);
    MemoryBank::getInstance()->release(cached, FixedName{});
}

TEST_F(ResourceLoaderTest, EntriesBeyondTheListAreReportedAndLeftOut) {
    addFile("se_pack", pack);
    plat::os::testing::DebugOutputCapture capture;
    SoundPackItemList items = list(2);
    SoundBlock* block = loader->load(N("se_pack"), &items);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(items.count, 2);
    EXPECT_NE(capture.Text().find("[se_c]"), std::string::npos) << capture.Text();
    EXPECT_EQ(storage.size(), 2u);
    unload(block, items, FixedName{});
}

TEST_F(ResourceLoaderTest, TheStreamedReadFillsTheListFromTheCache) {
    addFile("se_pack", pack);
    SoundLoaderHost host = soundLoaderHost();
    // The cached path walks the block and reads nothing; a fresh read here finds no file.
    host.streamedRead = [](std::uint64_t, vireo::loader::ILoadVideoMemoryListener* listener,
                           SoundBlock* existing) -> SoundBlock* {
        if (existing) return vireo::loader::LoadSoundResource2VideoMemory(nullptr, 0, listener, existing);
        listener->onNoFile();
        return nullptr;
    };
    setSoundLoaderHost(host);
    SoundPackItemList items = list(8);
    {
        plat::os::testing::DebugOutputCapture capture;
        EXPECT_EQ(loader->loadResourceFileToVRam(N("se_pack"), &items), nullptr);
        EXPECT_NE(capture.Text().find("のファイルが存在しない(File not found)"), std::string::npos) << capture.Text();
        EXPECT_EQ(loader->loadResourceFileToVRam(N("se_none"), &items), nullptr);
        EXPECT_NE(capture.Text().find("[se_none] のファイルが見つからない(辞書に未登録)"), std::string::npos);
    }
    SoundBlock* block = loader->load(N("se_pack"), nullptr);
    ASSERT_NE(block, nullptr);
    MemoryBank::getInstance()->release(block, N("se_pack"));
    SoundBlock* again = loader->loadResourceFileToVRam(N("se_pack"), &items);
    EXPECT_EQ(again, block);
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(items.count, 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        const auto& want = entries[std::size_t(i)];
        ASSERT_EQ(items.items[i].child->GetSize(), want.second.size());
        EXPECT_EQ(std::memcmp(items.items[i].child->Lock(), want.second.data(), want.second.size()), 0);
        items.items[i].child->Unlock();
    }
    unload(again, items, FixedName{});
}

TEST_F(ResourceLoaderTest, WithoutAStreamedReadNothingLoads) {
    addFile("se_pack", pack);
    SoundPackItemList items = list(8);
    EXPECT_EQ(loader->loadResourceFileToVRam(N("se_pack"), &items), nullptr);
    EXPECT_EQ(loader->loadResourceFileToVRam(N("se_pack"), nullptr), nullptr);
    EXPECT_EQ(reads, 0);
}

TEST_F(ResourceLoaderTest, ACachedPackThatMovedIsCutAgainAtItsNewPlace) {
    // A separate heap whose compaction moves the cached block: nothing in the block may hold
    // an address.
    namespace mem = Varn::Kiva::Engine::Memory;
    namespace alt = mem::Alternative;
    constexpr std::size_t kRegion = 64 * 1024;
    mem::Space* parent = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "SoundTestParent");
    {
        alt::FixedAllocatorCompound records(parent, mem::kBlockRecordSize, 65 * mem::kBlockRecordSize);
        alt::FixedAllocatorCompound listeners(parent, mem::kListenerRecordSize, 33 * mem::kListenerRecordSize);
        std::vector<std::uint8_t> region(kRegion + 4096);
        void* memory = reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(region.data()) + 4095) & ~std::uintptr_t(4095));
        alt::ISpace* heap = alt::createSeparateHeapSpace(kRegion, memory, parent, &records, &listeners, "SoundTestHeap");
        ASSERT_NE(heap, nullptr);
        MemoryBank::setInstance(new MemoryBank(heap));
        addFile("se_filler", bytes(3000, 5));
        addFile("se_pack", pack);
        SoundBlock* filler = loader->load(N("se_filler"), nullptr);
        SoundPackItemList items = list(8);
        SoundBlock* block = loader->load(N("se_pack"), &items);
        ASSERT_NE(filler, nullptr);
        ASSERT_NE(block, nullptr);
        unload(block, items, N("se_pack"));
        const void* before = block->GetAddress();
        MemoryBank::getInstance()->release(filler, FixedName{});
        heap->CompactLow();
        ASSERT_NE(block->GetAddress(), before) << "the cached block moved";
        SoundBlock* again = loader->load(N("se_pack"), &items);
        EXPECT_EQ(again, block);
        EXPECT_EQ(reads, 2);
        expectExact(items);
        unload(again, items, FixedName{});
        MemoryBank::setInstance(nullptr);
        alt::destroyAlternativeSpace(heap);
    }
    mem::DestroySpace(parent);
}

}  // namespace
