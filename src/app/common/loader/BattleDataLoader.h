// The battle data loader: the battle's package of data sheets and its script class bundle,
// and the static packs (packages of sheets that attach as sub-sheets to registered parents,
// found by display name) that the character loader asks for. Loader threads call it; sheet
// registration and the script machine's work run on the main thread while they wait.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/loader/ResourceReferenceManager.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

constexpr std::uint64_t kBattleDataFileId = 0x4000080000ull;
constexpr std::uint64_t kBattleScriptBundleFileId = 0x4000180000ull;
constexpr std::int32_t kBattleScriptHandles = 256;
constexpr std::int32_t kBattleExtraScriptHandles = 64;

// A loaded script class as the script machine hands it out (an address; 0: none).
using ScriptClassHandle = std::uintptr_t;

// The script machine's side: loads a class bundle (which it may relocate in place) into
// handles, releases handles. Null: no script machine (the bundle is reported once and its
// data freed).
struct BattleScriptServices {
    bool (*loadBundle)(std::uint8_t* data, std::uint32_t size, ScriptClassHandle* handles, std::int32_t count) =
        nullptr;
    void (*releaseHandles)(ScriptClassHandle* handles, std::int32_t count) = nullptr;
};

// A static pack's record, taken from the static-pack pool (128 records) and given back there.
class BattlePackLoader;

struct StaticPackRecord {
    StaticPackRecord* next;
    StaticPackRecord* prev;
    std::uint8_t* data;
    std::uint32_t kind;  // 0 for "chr", 1 otherwise
    std::uint64_t reserved[8];
    FixedName name;
    std::uint32_t flags;  // bit 0: resident
    std::uint32_t size;
    std::vector<FixedName> sheets;  // the sub-sheets it registered
    BattlePackLoader* owner;  // releases it (through the release batch)
};

// The release batch's way back: the record's owner frees its package and its pool slot.
void releaseStaticPackRecord(StaticPackRecord* record);

// Static packs, counted by (name, kind) in the "BattlePack" table.
class BattlePackLoader : public LoaderFileMemoryAllocatorDefault {
public:
    static constexpr std::int32_t kSweepLimit = 128;
    using Record = StaticPackRecord;

    BattlePackLoader();
    ~BattlePackLoader() override;
    BattlePackLoader(const BattlePackLoader&) = delete;
    BattlePackLoader& operator=(const BattlePackLoader&) = delete;

    void loadStaticPack(const FixedName& name, const char* kind, bool resident);
    // Only while a reference is held; a resident pack only with force. The sheets change
    // only when a record qualifies and the new read succeeded.
    void reloadStaticPack(const FixedName& name, const char* kind, bool force);
    void unloadStaticPack(const FixedName& name, const char* kind, bool force);
    void unloadStaticPacks(const char* kind, bool force);

    std::int32_t recordCount();
    // The record's package, or null (no record, or its file was missing).
    const std::uint8_t* packData(const FixedName& name, const char* kind);
    BattlePackReferenceManager& references() { return references_; }
    // The loaders' shared registration lock, held around each static-pack read (null: none).
    void setRegistrationLock(ThreadUtil::MutexEx* lock) { registrationLock_ = lock; }

private:
    std::uint8_t* readPack(const FixedName& name, std::uint32_t* size);
    // Null when the pool is full.
    Record* makeRecord(const FixedName& name, std::uint32_t kind, std::uint32_t flags);
    Record* findNoLock(const FixedName& name, std::uint32_t kind, bool force, const char* verb);
    bool listedNoLock(const Record* record) const;
    void appendNoLock(Record* record);
    void unlinkNoLock(Record* record);
    // Hands the record to the release batch, which releases it now or later.
    void destroy(Record* record);
    void releaseNow(Record* record);
    friend void releaseStaticPackRecord(StaticPackRecord* record);

    ThreadUtil::MutexEx packLock_;
    ThreadUtil::MutexEx* registrationLock_ = nullptr;
    Record* head_ = nullptr;
    Record* tail_ = nullptr;
    std::uint32_t count_ = 0;
    BattlePackReferenceManager references_;
};

class BattleDataLoader : public AppGameFrameInterface<BattleDataLoader>, public LoaderFileMemoryAllocatorDefault {
public:
    BattleDataLoader() = default;
    ~BattleDataLoader() override;
    BattleDataLoader(const BattleDataLoader&) = delete;
    BattleDataLoader& operator=(const BattleDataLoader&) = delete;

    static void setScriptServices(const BattleScriptServices& services);
    static const BattleScriptServices& scriptServices();

    void onInitialize() override;
    void loadBattleData();
    void unloadBattleData();
    void releaseExtraScripts();
    // The character loader's entry: chr clear stops the program.
    void requestStaticPack(const FixedName& name, bool load, bool chr, std::int32_t flag, bool reload);

    bool isLoaded() const { return battlePack_ != nullptr; }
    const ScriptClassHandle* scriptHandles() const { return scriptHandles_; }
    ScriptClassHandle* extraScriptHandles() { return extraScriptHandles_; }
    BattlePackLoader& packLoader() { return packLoader_; }

private:
    ScriptClassHandle scriptHandles_[kBattleScriptHandles] = {};
    ScriptClassHandle extraScriptHandles_[kBattleExtraScriptHandles] = {};
    std::uint8_t* battlePack_ = nullptr;
    std::uint32_t battlePackSize_ = 0;
    std::vector<FixedName> battleSheets_;
    BattlePackLoader packLoader_;
};

}  // namespace vireo::loader
