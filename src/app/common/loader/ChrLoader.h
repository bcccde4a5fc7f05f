// The character loader: everything a character needs, starting from its chara spec (a row of
// "r_charaspec"). Users are counted per chara spec (with a 4-bit requester kind for specs that are
// not attachments) and per model, so shared specs and models are read once and go when the
// last user lets go. Requests run on loader threads; parts of a spec also run on loaders 1
// and 2. Neighbours the loader calls but does not own are reached through ChrLoaderHooks set
// at start-up; a null hook means that neighbour is absent (no actors, nothing to wait for).
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <app/common/loader/ResourceReferenceManager.h>
#include <app/common/loader/SoundLoader.h>
#include <util/lib_gf/GfList.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {

class ActionLoader;
class AsyncLoaderManager;
class EffectLoader;
class LipSyncResourceLoader;

// Budget categories of character models.
constexpr std::int32_t kChrCategoryPop = 6;
constexpr std::int32_t kChrCategoryHy = 11;
constexpr std::int32_t kChrCategorySpare = 5;
constexpr std::int32_t kQuestPackSpecBase = 3100;

struct ChrLoaderHooks {
    // The replacement spec the database gives (null: every spec is its own).
    FixedName (*resolveCharaSpec)(const FixedName& spec) = nullptr;
    // Whether the field object manager is busy (null: no field objects, never).
    bool (*fieldObjectsBusy)() = nullptr;
    // The player's style specs for a set request, on the main thread: the count written
    // (null: none).
    std::int32_t (*styleSpecs)(FixedName* out, std::int32_t capacity) = nullptr;
    // The sound file number of a bank name, 0 when unknown (null: all 0).
    std::uint32_t (*soundFileNumber)(const FixedName& name) = nullptr;
    // The database's current character-set name (null: none), and its setter, which a set
    // request calls before it is queued (null: not recorded).
    FixedName (*currentCharaSetName)() = nullptr;
    void (*setCurrentCharaSetName)(const FixedName& name) = nullptr;
    // The current zone id (null: none, -1).
    std::int32_t (*currentZoneId)() = nullptr;
    // Waits for the application's next frame interval (null: returns at once).
    void (*waitFrameInterval)() = nullptr;
    // The scene's count of actors using spec, main thread (null: no scene, 0).
    std::int32_t (*countActorsOfSpec)(const FixedName& spec, bool* attached) = nullptr;
    // Whether the scene still has an actor of spec (null: no scene).
    bool (*sceneHasActorOfSpec)(const FixedName& spec) = nullptr;
    // Walks the live actors under the application lock, removing those of spec; the count
    // removed, *attached when one carried it as an attachment (null: no actors, 0).
    std::int32_t (*removeActorsOfSpec)(const FixedName& spec, bool* attached) = nullptr;
    // The field's "attrEffect" row's footstep resource text of attr; null when the row (or
    // the sheet) is missing.
    const char* (*footstepResourceOf)(const char* attr) = nullptr;
    // Whether the zone interface lists set among the current zone's character sets (null: no
    // zone, never).
    bool (*isZoneCharaSet)(const FixedName& set) = nullptr;
    // The field population's set-loading counter, +1 or -1 (null: no field population).
    void (*changeSetLoadingCounter)(std::int32_t delta) = nullptr;
    // The field object manager's count of queued safe-action cinema scripts (null: none, 0).
    std::int32_t (*safeActionCinemaScriptCount)() = nullptr;
    // Reads a model's files into its entry and builds its node; the game installs
    // readChrModel. Null: nothing is read and the entry stays named without a node.
    void (*readModel)(const struct ChrModelRead& read) = nullptr;
    // Whether the render device is in a state in which texture blocks must not be bound (null:
    // never).
    bool (*renderDeviceBusy)() = nullptr;
};

class ChrLoader;

// One model read as loadModel hands it over: the entry to fill (acquired, or given by the
// caller), the model's name, the effect packs to request with it, whether the caller gave
// the entry (then no effect packs are requested) and the budget category (12 already
// counted as 6).
struct ChrModelRead {
    ChrLoader* loader;
    LoaderEntry* entry;
    FixedName model;
    std::uint32_t effectMask;
    bool entryGiven;
    std::int32_t category;
};

// The game's model read. Under the loader manager's registration lock: the "dds" texture
// stream is reserved and the "trb" file read into a movable block of the resource heap
// ("Vireo.Resource.Chr"); then the entry takes the file block (part 0) and its size, the
// main budget is charged, the stream is read and the node build is posted to the main thread
// (name "c_" + model), with the effect packs of the mask unless the entry was given. Outside
// the lock the build is posted again each interval until it ends, the texture binding is
// queued once the render device is not busy, and the entry takes the stream (part 1) and
// the model's name. A failed read gives back the stream, its budget and an acquired entry;
// a failed build keeps the entry loaded without a node.
void readChrModel(const ChrModelRead& read);

// Fields of a spec row as the loader reads them.
struct CharaSpecRow {
    const std::uint8_t* record = nullptr;
    bool weaponEx = false;
    FixedName model;
    std::int32_t effectPacks[4] = {};
    std::int32_t questPack = 0;
    FixedName dependents[8];
    FixedName actionPack;
    std::int32_t actionPackNumbers[5] = {};
    FixedName sounds[4];
    FixedName secondActionPack;
    std::int32_t secondActionNumbers[2] = {};
    FixedName footstepAttr;
};
// The row of spec in "r_charaspec"; false when the sheet or the row is missing.
bool readCharaSpecRow(const FixedName& spec, CharaSpecRow* out);
// The "r_charaexinfo" row of model: its second and third model; false when missing.
bool readCharaExInfo(const FixedName& model, FixedName* second, FixedName* third);

// The budget category of spec's models.
std::int32_t chrModelCategory(const FixedName& spec, std::int32_t zoneId, std::uint32_t userType);
// The battle static packs of spec, in request order; the count written (0-2).
std::int32_t chrBattleDataNames(const FixedName& spec, FixedName out[2]);
// The footstep bank of a resource text: the text up to and including its second "_". Texts
// without two "_" report the naming rule and give an empty name.
FixedName chrFootstepBank(const char* resource);
// The text at a whole-word text field of a row of a sheet; null without the sheet or row.
const char* sheetRowText(const char* sheet, const FixedName& row, std::uint32_t word);
// The "sResourceName" text of name's "r_vireo" row; null without the row.
const char* vireoResourceName(const FixedName& name);
// Whether name is one of the listed voice and creature banks (the list vireo-pack reads too).
bool isListedChrBank(const FixedName& name);

// One record of the load report.
struct ChrLoadReportRecord {
    FixedName spec;
    FixedName model;
    FixedName extraModel1;
    FixedName extraModel2;
    std::int32_t referenceCount;
    std::int32_t otherTypeMask;
    std::int32_t modelCounts[3];
    ResourceNode* nodes[3];
};

// A source of further specs a character set needs (field population, party).
class AdditionalResourceIdListener : public Gf::GfListNode {
public:
    virtual std::int32_t collect(const FixedName& setName, FixedName* out, std::int32_t capacity) = 0;
    virtual ~AdditionalResourceIdListener() = default;
};

constexpr std::int32_t kCharaSetSpecColumns = 58;
constexpr std::int32_t kSetSoundCapacity = 512;
constexpr std::int32_t kStyleSpecCapacity = 27;

// A name list with its count and capacity.
template <std::int32_t N>
struct SetNameList {
    std::uint32_t count = 0;
    FixedName names[N];
    bool contains(const FixedName& name) const {
        for (std::uint32_t i = 0; i < count; ++i)
            if (names[i] == name) return true;
        return false;
    }
    void add(const FixedName& name) {
        if (count < std::uint32_t(N)) names[count++] = name;
    }
    void addOnce(const FixedName& name) {
        if (!contains(name)) add(name);
    }
};

// The set report's switch: first debug option word.
constexpr std::uint32_t kChrSetReportFlag = 0x200000u;

class ChrLoader : public LoaderBase<ResourceNodeUnit, 148, LoaderFileMemoryAllocatorNoneResource>,
                  public AppGameFrameInterface<ChrLoader> {
public:
    explicit ChrLoader(AsyncLoaderManager* loaders);
    ~ChrLoader() override;

    void setHooks(const ChrLoaderHooks& hooks) { hooks_ = hooks; }
    // Where the lip-sync data of action packs goes (null: nowhere).
    void setLipSyncLoader(LipSyncResourceLoader* loader) { lipSync_ = loader; }
    // Where the specs' action packs go (null: no action packs are loaded).
    void setActionLoader(ActionLoader* loader) { actions_ = loader; }
    ActionLoader* actionLoader() const { return actions_; }
    const ChrLoaderHooks& hooks() const { return hooks_; }

    // The loader loads only through its own requests.
    std::int32_t load(const FixedName&) override { return -1; }
    // Models leave by name through unloadModel; the base's unloads are a programming error.
    void unloadNoLock(const FixedName& name, std::int32_t kind) override;
    void unload(const FixedName& name, std::int32_t kind) override;
    void unloadAll() override { unloadAllSpecs(); }

    void requestSpec(const FixedName& spec, std::uint32_t userType);
    void releaseSpec(const FixedName& spec, bool keepDependents, std::uint32_t userType);
    // Commands 21 (load), 22 (unload) and 23.
    void runSpecPart(const FixedName& spec, std::int32_t part, bool load);
    // Makes the chara-spec table hold exactly the set's specs (load 0: clears the set lists, -1).
    std::int32_t requestCharaSet(const FixedName& setName, bool load, std::int32_t option);
    void addListener(AdditionalResourceIdListener* listener) { listeners_.pushBack(listener); }
    void removeListener(AdditionalResourceIdListener* listener) { listeners_.remove(listener); }
    std::uint32_t lastSetTime() const { return lastSetTime_ & 0x7fffffffu; }
    const SetNameList<149>& keptSpecs() const { return keptSpecs_; }
    const SetNameList<148>& setSpecs() const { return setSpecs_; }
    const SetNameList<148>& setRequests() const { return setRequests_; }
    const SetNameList<kSetSoundCapacity>& soundNames() const { return soundNames_; }
    void unloadAllSpecs();
    // The non-resident sweep's first character step: the sound loader's "general" group, where
    // every character sound bank goes, is emptied (no sound loader: nothing).
    void emptySoundGroup();
    // Command 13's sound memory rebuild: before it (again false) every spec's listed banks and
    // lip-sync data go; after it they are requested again for specs without the weapon/EX flag.
    void reloadSounds(bool again);
    // Waits until loaders 2 and 1 have run the queued parts of specs.
    void waitSpecParts();
    void loadSpareModel(const FixedName& model);
    void unloadSpareModel();

    void loadModel(const FixedName& model, std::uint32_t effectMask, LoaderEntry* entry, std::int32_t category);
    void unloadModel(const FixedName& model, std::uint32_t effectMask, LoaderEntry* entry, std::int32_t category);

    ResourceNode* findModel(const FixedName& model);
    bool hasResource(const FixedName& spec);
    ResourceNode* getSpareModelNode();
    std::int32_t getLoadReport(ChrLoadReportRecord* out, std::int32_t capacity);
    // The database's query: whether the installed loader holds spec (false without one).
    static bool hasLoadedResource(const FixedName& spec);
    static void install(ChrLoader* loader);
    // The installed loader (null without one) and the loader threads it was made with.
    static ChrLoader* installed();
    AsyncLoaderManager* asyncLoaders() const { return loaders_; }
    FixedName resolveCharaSpec(const FixedName& spec) const;

    // The set report under kChrSetReportFlag (main thread).
    void onDebugDraw() override;

    // Set by the application when it starts to shut down.
    void setShuttingDown() { spare_ = 1; }
    bool shuttingDown() const { return spare_ != 0; }

    // The loader manager's registration lock and effect loader (null without a manager).
    ThreadUtil::MutexEx* registrationLock();
    EffectLoader* effectLoader();

    ChrSpecReferenceManager& specTable() { return specs_; }
    ChrModelReferenceManager& modelRefs() { return modelRefs_; }

private:
    std::int32_t loadSpecModels(const FixedName& spec, bool load, std::uint32_t userType);
    void loadSpecSounds(const FixedName& spec, bool load);
    void loadSpecListedBanks(const FixedName& spec, bool load);
    void loadSpecBattleData(const FixedName& spec, bool load);
    void loadSpecQuestPack(const CharaSpecRow& row, bool load);
    void syncSpecLipSync(const FixedName& spec, bool load, std::uint32_t userType);
    std::int32_t loadSpecActionPacks(const FixedName& spec, bool load, std::uint32_t userType);
    std::int32_t loadSpecSecondActionPacks(const FixedName& spec, bool load, std::uint32_t userType);
    void runActionPacks(const FixedName& pack, char (*types)[3], std::int32_t count, bool sorted, bool load,
                        std::uint32_t userType);
    void reloadSoundsOf(const FixedName& spec, bool again, std::int32_t depth);
    void addSetCandidate(const FixedName& spec);
    void collectSetSounds(const FixedName& spec);
    void loadSetSounds();
    FixedName footstepBankOf(const CharaSpecRow& row);
    std::int32_t checkUnloadActors(const FixedName& spec, bool sceneCount);
    void queueSpecPart(std::int32_t loader, const FixedName& spec, std::int32_t part, bool load);
    void waitFrame();
    std::int32_t collectSpecNames(FixedName* out, std::int32_t capacity);

    AsyncLoaderManager* loaders_;
    ChrLoaderHooks hooks_;
    LipSyncResourceLoader* lipSync_ = nullptr;
    ActionLoader* actions_ = nullptr;
    ChrSpecReferenceManager specs_;
    ChrModelReferenceManager modelRefs_;
    Gf::GfList listeners_;
    std::uint32_t lastSetTime_ = 0;
    SetNameList<149> keptSpecs_;
    SetNameList<148> setSpecs_;
    SetNameList<148> setRequests_;
    SetNameList<kSetSoundCapacity> soundNames_;
    ThreadUtil::MutexEx setLock_;
    LoaderEntry spareEntry_ = {};
    ThreadUtil::MutexEx spareLock_;
};

// The sound loader's rebuild host as far as its owners exist: the character loader's two
// halves of command 13 around the rebuild (weapon/EX character records, flag 0x10000000, are not asked
// again). The field's sound users and the sound memory bank are not built: those steps log
// one line each and do nothing.
class ChrSoundRebuildHost final : public ISoundRebuildHost {
public:
    explicit ChrSoundRebuildHost(ChrLoader* chr) : chr_(chr) {}
    void suspendSoundUsers() override;
    void releaseAllCharacterResources() override;
    void reserveSoundMemory(std::uint32_t bytes) override;
    void resumeSoundUsers() override;
    void requestCharacterResourcesAgain(std::uint32_t flag) override;

private:
    ChrLoader* chr_;
};

}  // namespace vireo::loader
