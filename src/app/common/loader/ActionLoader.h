// Action packs: XKQ packages of motions, clip schedules, physics and effect parts, named by a
// pack name and a two-character pack type. ActionLoaderBase counts users per (pack name,
// type), reads a pack on the caller's thread and turns its entries into resource nodes on the
// main thread in time slices (one global request list, advanced once per frame by
// runActionRequests), answers lookups by kind and name, and unloads packs on the main thread.
// ActionLoader holds character action packs (with their lip-sync data), BgAnimLoader the
// background animation packs with their texture file and the scene's animation table.
// Neighbours (renderer, trains, actors, zone, styles) are hooks: a null hook is an absent one.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/ResourceReferenceManager.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

class CutSceneDataLoader;
class LipSyncResourceLoader;
class PackedResourceDataContainer;
struct ActionLoadJob;
struct ActionRequest;

constexpr std::uint32_t kActionBuckets = 16;
constexpr std::int32_t kActionNameListCapacity = 1024;

struct ActionLoaderServices {
    // The world renderer's "bsb" registry (kind 14).
    void (*registerBsbData)(const void* data, MovableHandle* block) = nullptr;
    void (*unregisterBsbData)(MovableHandle* block) = nullptr;
    // The field's train manager (kind 15, "tp").
    void (*registerTrainData)(MovableHandle* block, std::uint32_t offset) = nullptr;
    void (*unregisterTrainData)(MovableHandle* block) = nullptr;
    // The database's current zone id (null: -1).
    std::int32_t (*currentZoneId)() = nullptr;
    // The first equipment name of the current style (null: none, empty).
    FixedName (*currentStyleEquipment)() = nullptr;
    // Stops the live actors' motions of (pack, type) and, for those still playing, removes the
    // named clips from the actor and its action controller (null: no scene, no actors).
    void (*detachClips)(const FixedName& pack, const char* type, const FixedName* clips, std::int32_t count) = nullptr;
};
void setActionLoaderServices(const ActionLoaderServices& services);

// The two type characters followed by the first 13 characters of name.
FixedName makeActionEntryName(const char* type, const FixedName& name);
// The entry name without its first two characters.
FixedName stripActionEntryType(const FixedName& entryName);
// The pack type of an effect instance named by two capital letters ("AA" -> "a0").
void makeTypeFromLetters(const char* letters, char out[3]);

// The group node and the containers of one pack name, in load order.
class ActionPackResourceNodeList : public Gf::GfHashedNodeBase<ActionPackResourceNodeList> {
public:
    ActionPackResourceNodeList(ResourceNode* groupNode, const FixedName& packName) : node(groupNode), name(packName) {}
    bool isEqual(const ActionPackResourceNodeList* key) const override;
    std::uint32_t getHash() const override;

    ResourceNode* node;
    FixedName name;
    Gf::GfList containers;  // LoaderListLink nodes
    std::int32_t loadingJobs = 0;  // load jobs that will link into this list when their build ends
};

class ActionLoaderBase : public ResourceReferenceManager<-1, 128> {
public:
    ActionLoaderBase();
    const char* getKindName() const override { return "Action"; }
    // Everything still loaded is released (main thread); the request list keeps other loaders'.
    ~ActionLoaderBase() override;
    ActionLoaderBase(const ActionLoaderBase&) = delete;
    ActionLoaderBase& operator=(const ActionLoaderBase&) = delete;

    virtual std::uint64_t getPackFileId(const FixedName& pack, const char* type) = 0;
    virtual std::uint64_t getTextureFileId(const FixedName& pack, const char* type) = 0;
    virtual bool usesTextureStream() const = 0;
    // 0 for a null or empty type, else 1; a pack already referenced clears type's first three
    // characters (nothing to load).
    virtual std::int32_t addPackReference(const FixedName& pack, char* type);
    // Null when the type is empty, the pack was already referenced or its file cannot be read.
    virtual ActionRequest* loadPack(const FixedName& pack, const char* type, std::int32_t value);
    // 1 when the last user left and the unload was queued (without wait); 0 otherwise.
    virtual std::int32_t unloadPack(const FixedName& pack, const char* type, bool wait);
    // Every pack of this loader goes (main thread, waited for); counters are kept.
    void unloadAllPacks();

    // Lookups; callers are on the main thread or take no node past the frame.
    ActionPackResourceNodeList* findNodeList(const FixedName& pack);
    PackedResourceDataContainer* findContainer(const FixedName& pack, const char* type);
    ResourceNode* findResourceNode(std::int32_t kind, const FixedName& pack, const FixedName& entryName);
    ResourceNode* findNodeInAllContainers(std::int32_t kind, const FixedName& entryName);
    std::uint32_t containerCount();
    std::uint32_t nodeListCount();

    // The per-frame step (main thread): advances the head request of every action loader.
    static void runActionRequests();
    static bool isActionRequestPending(const ActionRequest* request);
    static std::uint32_t pendingRequestCount();

    ThreadUtil::MutexEx* tablesLock() { return &tablesLock_; }

protected:
    friend struct ActionDelegate;
    ActionPackResourceNodeList* removeNodeList(const FixedName& pack);
    void unloadOneNoLock(const FixedName& pack, const char* type);
    void unloadEverythingNoLock();
    void releaseContainerResources(PackedResourceDataContainer* container);
    void detachActionPackClips(const char* type, const FixedName& pack, PackedResourceDataContainer* container);
    bool loadingNoLock(const FixedName& pack, const char* type);

    ThreadUtil::MutexEx tablesLock_;
    std::uint32_t packNoWait_ = 0;
    Gf::GfList containers_[kActionBuckets];
    Gf::GfList nodeLists_[kActionBuckets];
};

class ActionLoader : public AppGameFrameInterface<ActionLoader>, public ActionLoaderBase {
public:
    ActionLoader() = default;
    std::uint64_t getPackFileId(const FixedName& pack, const char* type) override;
    std::uint64_t getTextureFileId(const FixedName& pack, const char* type) override;
    bool usesTextureStream() const override { return false; }
    ActionRequest* loadPack(const FixedName& pack, const char* type, std::int32_t value) override;
    std::int32_t unloadPack(const FixedName& pack, const char* type, bool wait) override;

    // Where the packs' lip-sync data goes (null: nowhere); the cutscene data of the lookup's
    // fallback (null: none).
    void setLipSyncLoader(LipSyncResourceLoader* loader) { lipSync_ = loader; }
    void setCutSceneLoader(CutSceneDataLoader* loader) { cutscenes_ = loader; }

    // The lookup of actors: a second chara spec's packs, the chara spec's own five, the rest of the
    // protagonist's, then cutscene data. With rename, a cutscene entry name replaces name.
    ResourceNode* findActionResource(std::int32_t kind, FixedName* name, const FixedName& spec,
                                     const FixedName& secondSpec, bool rename);
    // Names of the records of kind in the chara spec's five packs (at most 1,024 stored); the count
    // of matching records, 0 for a spec without a row.
    std::int32_t collectActionResourceNames(const FixedName& spec, std::int32_t kind, std::uint32_t* count,
                                            FixedName* names);

private:
    bool lipSyncNamed(const FixedName& pack, const char* type);
    ResourceNode* findInContainersOf(std::int32_t kind, const FixedName& name, const FixedName& pack,
                                     const char (*types)[3], std::int32_t typeCount, bool exclude);

    LipSyncResourceLoader* lipSync_ = nullptr;
    CutSceneDataLoader* cutscenes_ = nullptr;
};

// One record of the background animation table.
struct BgAnimRecord {
    char name[16];
    char name2[16];
    std::uint32_t value;
};
constexpr std::uint32_t kAnimRecordSize = 36;

class BgAnimLoader : public AppGameFrameInterface<BgAnimLoader>, public ActionLoaderBase {
public:
    BgAnimLoader() = default;
    ~BgAnimLoader() override;
    std::uint64_t getPackFileId(const FixedName& pack, const char* type) override;
    std::uint64_t getTextureFileId(const FixedName& pack, const char* type) override;
    bool usesTextureStream() const override { return true; }

    // The "Anim" file's 36-byte records {name[16]; big-endian u32 value; name2[16]}. Null data
    // only empties the table. A size that is not a multiple of 36 stops the program.
    void setAnimTable(const void* data, std::uint32_t size);
    std::int32_t findAnimValue(const char* name, const char* name2);
    // From *index on; leaves *index at the record found (or at the count, answering -1).
    std::int32_t findAnimValueFrom(const char* name, std::uint32_t* index);
    // Null when no record has name and value; valid until the table changes.
    const char* findAnimName(const char* name, std::int32_t value);
    std::uint32_t animCount();

private:
    BgAnimRecord* records_ = nullptr;
    std::uint32_t count_ = 0;
};

// The table's records of data (size a multiple of 36); false otherwise. For readers and tools.
bool parseAnimTable(const void* data, std::uint32_t size, BgAnimRecord* out, std::uint32_t capacity);

}  // namespace vireo::loader
