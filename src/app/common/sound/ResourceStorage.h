// Every loaded sound resource of the game, in named groups (at most 32): resources live in
// "general" and the other groups link into it, so two groups asking for one file share one
// copy. Loader threads add and release under the writer side of the lock; players look up
// under the reader side. Owned by the sound root, which releases and collects every group
// before destroying it.
#pragma once
#include <app/common/sound/PackedResource.h>
#include <app/common/sound/ResourceGroup.h>
#include <app/common/sound/thread/SoundThread.h>

#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>

namespace vireo::sound {

namespace driver {
class IBankService;
}

inline const FixedName kGeneralGroup = FixedName::fromText("general");
inline const FixedName kResidentGroup = FixedName::fromText("resident");
inline const FixedName kBgmScriptGroup = FixedName::fromText("_bgm_script");
inline const FixedName kScriptGroup = FixedName::fromText("_script");

class ResourceStorage {
public:
    static constexpr std::int32_t kGroupCapacity = 32;

    // bankService is not owned and must outlive the storage.
    explicit ResourceStorage(driver::IBankService* bankService);
    virtual ~ResourceStorage();
    ResourceStorage(const ResourceStorage&) = delete;
    ResourceStorage& operator=(const ResourceStorage&) = delete;

    virtual bool addStreamResource(const FixedName& group, const FixedName& name, bool streamFlag);
    // The node with one more reference, or null.
    virtual Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<SoundResourceNode> getResourceNode(
        const FixedName& group, const FixedName& name);
    // A reference to a loaded resource (a new link when another group holds it in "general").
    virtual bool acquireResource(const FixedName& group, const FixedName& name);
    virtual bool releaseResource(const FixedName& group, const FixedName& name);

    // True when the resource is held afterwards (also when it was already loaded); false lets
    // the caller free its file.
    // *refused (when given) is set when the driver refuses the data: a damaged file, not a
    // full group.
    bool addSingleResource(const FixedName& group, const FixedName& name, SoundBlock* memoryHandle, SoundBlock* data,
                           bool* refused = nullptr);
    bool addPackedResource(const FixedName& group, const FixedName& name, SoundBlock* memoryHandle,
                           PackedResource::PackItem* items, std::int32_t count);
    bool appendPackedItem(const FixedName& packName, const PackedResource::PackItem& item, bool* refused = nullptr);

    virtual std::uint32_t getDataId(const FixedName& group, const FixedName& name);
    std::int32_t getResourceNames(const FixedName& group, FixedName* out, std::int32_t capacity);
    FixedName findNameByDataId(std::uint32_t dataId);
    void collectDebugInfo(IDebugInfoCollector* collector);

    // True when no group is left.
    bool collectReleased();
    void collectReleasedQuiet();
    void releaseGroup(const FixedName& group);
    void releaseAllExceptResident();
    void releaseAll();

    std::int32_t groupCount();
    driver::IBankService* bankService() const { return bankService_; }

private:
    ResourceGroup* findGroup(const FixedName& name) const;
    // Null, with a report, when the groups array is full.
    ResourceGroup* getOrCreateGroup(const FixedName& name);
    void dropEmptyGroups();
    // The four steps of an add outside "general": link when already there, else add in
    // "general", link and leave the link holding it.
    template <class Add>
    bool addThroughGeneral(const FixedName& group, const FixedName& name, Add add);

    thread::ReadWriteLock lock_;
    ResourceGroup** groups_;
    std::int32_t groupCount_ = 0;
    driver::IBankService* bankService_;
};

// Debug text into a caller buffer: texts that do not fit what is left are skipped.
class DebugInfoCollector final : public IDebugInfoCollector {
public:
    DebugInfoCollector(char* buffer, std::int32_t size, const FixedName& kind);
    void append(const char* text) override;
    FixedName getKindName() const override { return kind_; }
    void addMemoryMapEntry(const FixedName&, SoundBlock*) override {}

private:
    char* end_;
    std::int32_t room_;
    FixedName kind_;
};

}  // namespace vireo::sound
