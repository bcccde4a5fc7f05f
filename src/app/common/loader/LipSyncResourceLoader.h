// Lip-sync data by name: packs (one XKQ package per action pack name, read beside it) and the
// lip-sync chunks of voice resources, which the sound layer registers. Users are counted; a
// loaded pack is charged to the main-memory budget. The facial animation reads one entry's
// data through a LipSyncResourceManipulator, which holds the loader's lock while it lives.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
class ISpace;
}  // namespace Varn::Kiva::Engine::Memory::Alternative

namespace vireo::loader {

using LipBlock = Varn::Kiva::Engine::Memory::Alternative::IHandle;

constexpr std::uint32_t kLipSyncBuckets = 128;
// Where a voice resource's data stores the offset of its lip-sync chunk.
constexpr std::uint32_t kVoiceLipOffsetAt = 16;

class LipSyncResourceData : public Gf::GfHashedNodeBase<LipSyncResourceData> {
public:
    bool isEqual(const LipSyncResourceData* key) const override { return name == key->name; }
    std::uint32_t getHash() const override { return FixedName::hash(name); }
    // A pack's block goes back to its space; a voice resource's data is not ours.
    ~LipSyncResourceData() override;

    std::int32_t count = 0;  // further users beyond the first
    FixedName name{};
    LipBlock* block = nullptr;
    std::int32_t* offsets = nullptr;  // per package entry, from the package start; packs only
    std::uint32_t offsetCount = 0;
    std::uint32_t external = 0;
    std::int32_t value = 0;
    std::uint32_t size = 0;
    std::int32_t category = 6;
};

class LipSyncResourceLoader : public AppGameFrameInterface<LipSyncResourceLoader> {
public:
    // space: where pack files are read (null: the resource heap).
    explicit LipSyncResourceLoader(Varn::Kiva::Engine::Memory::Alternative::ISpace* space = nullptr);
    ~LipSyncResourceLoader() override;
    LipSyncResourceLoader(const LipSyncResourceLoader&) = delete;
    LipSyncResourceLoader& operator=(const LipSyncResourceLoader&) = delete;

    // With queryOnly nothing changes. A missing file leaves no entry.
    void load(const FixedName& pack, bool queryOnly, std::int32_t value, std::uint32_t userType);
    // Takes over a pack file's block (locked, size bytes of an XKQ package) as pack's entry;
    // a block that is no package, or a name already present, is given back. True when kept.
    bool addPack(const FixedName& pack, LipBlock* block, std::uint32_t size, std::int32_t value,
                 std::int32_t category);
    // Lowers the count; the entry goes when a release finds it at 0. Unknown names: nothing.
    void release(const FixedName& pack);
    void registerVoiceData(const FixedName& name, LipBlock* block);
    void unregisterVoiceData(const FixedName& name);
    // Every pack goes; voice entries stay.
    void unloadAll();

    // The current zone id for the budget category (null: none).
    void setZoneProbe(std::int32_t (*zone)()) { zone_ = zone; }
    static std::int32_t categoryOf(const FixedName& pack, std::int32_t zoneId, std::uint32_t userType);

    ThreadUtil::MutexEx* lock() { return &lock_; }
    LipSyncResourceData* findNoLock(const FixedName& name);
    std::uint32_t entryCount();

private:
    void destroyNoLock(LipSyncResourceData* entry, bool chargeBack);
    // Shared by release and unregisterVoiceData.
    void dropUser(const FixedName& name, bool chargeBack);

    Varn::Kiva::Engine::Memory::Alternative::ISpace* space_;
    std::int32_t (*zone_)() = nullptr;
    ThreadUtil::MutexEx lock_;
    Gf::GfList buckets_[kLipSyncBuckets];
};

// Reads one entry's data under the loader's lock, held until destruction. A voice entry of
// entryName: its block's lip-sync chunk; otherwise the pack's package entry of entryName. The
// block is null when neither exists or the voice data's stored offset does not fit the block.
// size is the byte count readable from data: to the end of a voice block, or the entry's size.
class LipSyncResourceManipulator {
public:
    LipSyncResourceManipulator(LipSyncResourceLoader* loader, const FixedName& pack, const FixedName& entryName);
    virtual ~LipSyncResourceManipulator();
    LipSyncResourceManipulator(const LipSyncResourceManipulator&) = delete;
    LipSyncResourceManipulator& operator=(const LipSyncResourceManipulator&) = delete;

    const std::uint8_t* data() const { return data_; }
    LipBlock* block() const { return block_; }
    std::uint32_t size() const { return size_; }

private:
    LipSyncResourceLoader* loader_;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
    LipBlock* block_ = nullptr;
};

}  // namespace vireo::loader
