// The scene data loader: the data of one scene (one map) at a time, loaded on a "Loader"
// thread by number (commands 3 and 4): its main sheet "s%05d", its AI data, its scene pack
// (the layout node, the "fab"/"phb" physics records of table 1, the navigation map and the
// eight "sc_*" sheets), its BG animation table and its talk sheet. Node building and
// releasing runs on the main thread through waited calls. Tables 2-4 are filled by the
// background loader's delegates. Neighbours are hooks; a null hook is an absent neighbour.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo::ds {
class Datasheet;
}

namespace vireo::loader {

class BgAnimLoader;
class DatasheetLoader;
class PackedResourceData;

constexpr std::uint32_t kSceneSheetSchema = 0x9c39e4d3u;
constexpr std::uint32_t kSceneSheetRecordSize = 144;
constexpr std::uint32_t kTalkSheetSchema = 0xc297ad05u;
constexpr std::uint32_t kTalkSheetRecordSize = 60;
constexpr std::int32_t kSceneSheetCapacity = 32;
constexpr std::int32_t kSceneEffectNodes = 1024;
constexpr std::uint32_t kSceneTableBuckets = 64;

// The eight sheets a scene pack may carry, in slot order.
enum SceneSheetSlot : std::int32_t {
    kSheetFaObjList, kSheetNpcInterest, kSheetMapBlock, kSheetVfxObjList,
    kSheetBlockAttri, kSheetSoundObjList, kSheetPmList, kSheetIntMarkInfo, kSceneSheetSlots
};
struct SceneSheetKind {
    const char* name;
    std::uint32_t schema;
    std::uint32_t recordSize;
    // The field table a sheet of another version is converted by (null: none is known, such a
    // sheet is refused).
    const char* const* fields;
    std::uint32_t fieldCount;
};
extern const SceneSheetKind kSceneSheetKinds[kSceneSheetSlots];

struct SceneDataServices {
    // The scene data sheet's AI data pointer (null data: cleared).
    void (*setAiData)(void* data) = nullptr;
    // The scene data sheet's navigation-map reader ("GENP" data).
    void (*readNavimap)(const std::uint8_t* data, std::uint32_t size) = nullptr;
    // The GUI: the new scene number; its scene clean-up (takes the GUI manager's lock); the
    // unload of the GUI resource it names for a scene.
    void (*sceneChanged)(std::int32_t scene) = nullptr;
    void (*sceneCleanup)() = nullptr;
    void (*unloadSceneGui)(std::int32_t scene) = nullptr;
    // Application flag 0x200, debug components off (null: set, as in this build).
    bool (*debugComponentsOff)() = nullptr;
    // The field data loader picks up its "r_talk" sheet (after the talk sheet's load and unload).
    void (*talkSheetLoaded)() = nullptr;
    // Where AI data and sheet copies live ("VolatileSpace"; null: the global heap).
    Varn::Kiva::Engine::Memory::Space* volatileSpace = nullptr;
};
void setSceneDataServices(const SceneDataServices& services);

// The loader-wide unload of non-resident resources, step by step in its order.
class INonResidentSweep {
public:
    virtual void unloadLocationTitle() = 0;
    virtual void unloadCutscenes() = 0;
    virtual void unloadCharacters() = 0;   // keep bit 0 clear, these four
    virtual void unloadActionPacks() = 0;
    virtual void unloadBattleChrPack() = 0;
    virtual void unloadLipSync() = 0;
    virtual void unloadBattleData() = 0;
    virtual void clearSceneEnvironment() = 0;  // keep bit 1 clear, these two
    virtual void unloadBackground() = 0;
    virtual void soundSweep(bool keeping) = 0;
    virtual ~INonResidentSweep() = default;
};

FixedName makeSceneName(std::int32_t scene);

class SceneDataLoader : public LoaderBase<ResourceNodeUnit, 4, LoaderFileMemoryAllocatorNoneResource>,
                        public AppGameFrameInterface<SceneDataLoader> {
public:
    SceneDataLoader(BgAnimLoader* bgAnim, DatasheetLoader* sheets);
    // A still loaded scene is unloaded first.
    ~SceneDataLoader() override;

    // Scene data loads by number only.
    std::int32_t load(const FixedName&) override { return -1; }
    void unload(const FixedName&, std::int32_t) override {}

    // 0, or -1 when a scene is already loaded (nothing is done).
    std::int32_t loadScene(std::int16_t scene);
    // -1: the loaded scene. Nothing unless a scene is loaded.
    void unloadScene(std::int32_t scene);
    std::int32_t getSceneId();
    bool sceneLoaded() const { return (flags_ & 1) != 0; }
    void setSweep(INonResidentSweep* sweep) { sweep_ = sweep; }
    void _unloadAllOfNonResidentResources(std::uint32_t keep);

    void addSceneSheet(const FixedName& name, void* memory);
    void clearSceneSheets();
    std::int32_t sceneSheetCount() const { return sheetCount_; }
    ds::Datasheet* sceneSheet(SceneSheetSlot slot) const { return sheets_[slot]; }
    ResourceNode* sceneNode() const { return sceneNode_; }
    void* aiData() const { return aiData_; }
    ResourceNode** effectNodes() { return effectNodes_; }

    // Tables 1-4 ([0]-[3]); callers other than the scene's own delegates hold lock().
    Gf::GfList* table(std::int32_t number) { return tables_[number - 1]; }
    ThreadUtil::MutexEx* tablesLock() { return &lock_; }
    // The record of kind and name in table number, or null; the caller holds tablesLock().
    PackedResourceData* findRecord(std::int32_t number, std::int32_t kind, const FixedName& name);

    static std::uint64_t getMicroseconds();

    struct Params;

private:
    static std::uintptr_t sceneLoadOnMain(std::uintptr_t params, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t phyLoadOnMain(std::uintptr_t params, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t navimapLoadOnMain(std::uintptr_t params, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t sceneSheetLoadOnMain(std::uintptr_t params, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t sceneUnloadOnMain(std::uintptr_t self, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t vleafUnloadOnMain(std::uintptr_t self, std::uintptr_t, std::uintptr_t);
    static std::uintptr_t phyUnloadOnMain(std::uintptr_t self, std::uintptr_t, std::uintptr_t);
    void correctSheetRecords();
    void loadAnimTable(const FixedName& name, std::int32_t scene);
    void loadTalkSheet();

    BgAnimLoader* bgAnim_;
    DatasheetLoader* sheetLoader_;
    INonResidentSweep* sweep_ = nullptr;
    void* aiData_ = nullptr;
    std::int32_t sceneId_ = -1;
    ResourceNode* sceneNode_ = nullptr;
    Gf::GfList tables_[4][kSceneTableBuckets];
    ThreadUtil::MutexEx lock_;
    void* vleafInstance_ = nullptr;
    ResourceNode* vleafInstanceNode_ = nullptr;
    ResourceNode* effectNodes_[kSceneEffectNodes] = {};
    std::uint32_t flags_ = 0;
    FixedName sheetNames_[kSceneSheetCapacity];
    void* sheetMemory_[kSceneSheetCapacity] = {};
    std::int32_t sheetCount_ = 0;
    ds::Datasheet* sheets_[kSceneSheetSlots] = {};
    std::uint64_t talkFileId_ = 0;
};

}  // namespace vireo::loader
