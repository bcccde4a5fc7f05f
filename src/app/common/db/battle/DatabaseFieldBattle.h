// The field battle set-up: the encounter record, the battle list of up to 19 characters, the
// flag word, the battle space, the encounter effect, the field-battle request, the preloads of
// battle chara specs, and the chara-spec replacements: two tables of four (from, to) spec
// pairs. Table 0 holds lasting replacements (the leader's garb model), each with the "r_dlc"
// row whose source and destination pairs name it, and is the saved section "db_fldbtl"
// (version 1, revision 1, four 14-byte name pairs in a 368-byte reserve); table 1 holds
// temporary ones and is never saved. The object is the chara-spec sheet's replacement
// listener after a new game. One object, created once; main thread.
#pragma once
#include <app/common/db/battle/DatabaseBattleScene.h>
#include <app/common/ds/ReplaceResourceIdListener.h>
#include <util/lib_gf/SaveData.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo {
class DelegateQueue;
}

namespace vireo::db {

constexpr std::int32_t kReplaceEntries = 4;
constexpr std::int32_t kReplacePairs = 5;
constexpr std::int32_t kFieldBattleSectionSize = kReplaceEntries * 2 * 14;
constexpr std::int32_t kFieldBattleSectionReserve = 368;
constexpr std::int32_t kBattleEntryMax = 19;
constexpr std::int32_t kSpecFormMaxLength = 15;

using Varn::Kiva::Engine::Math::Matrix44;

// What the set-up asks of the field, the loaders and the battle; each absent hook answers as
// the service would without a field: integers 0, nothing requested, the battle idle.
struct FieldBattleServices {
    std::int32_t (*fieldInteger)(std::int32_t index) = nullptr;
    void (*requestCharaSpec)(const FixedName& charaSpec) = nullptr;
    void (*requestCharaSounds)(const FixedName& charaSpec) = nullptr;
    void (*releaseCharaSpec)(const FixedName& charaSpec) = nullptr;
    void (*releaseCharaSounds)(const FixedName& charaSpec) = nullptr;
    void (*unmarkSymbol)(std::int32_t objectId) = nullptr;
    bool (*battleObjectIdle)() = nullptr;
    // The map's layout instance of that name and kind: its matrix, half extents and whether
    // it is not of the primary kind. False when the map has none.
    bool (*findLayoutInstance)(const FixedName& name, std::int32_t kind, Matrix44* matrix, float* halfExtents,
                               bool* secondaryKind) = nullptr;
    // The loader: the background set of a map, and whether nothing is pending (absent: idle).
    void (*requestBgSet)(const FixedName& mapSet) = nullptr;
    bool (*loaderIdle)() = nullptr;
    void (*requestSoundBank)(const FixedName& bank, std::int32_t argument) = nullptr;
    // The field: stop streaming around the battle; take a party member's character back.
    void (*stopFieldStreaming)() = nullptr;
    void (*returnToField)(std::int32_t charaId) = nullptr;
    void (*releaseBattleMap)() = nullptr;
    void (*addFieldPreload)(const FixedName& battleSpec) = nullptr;
    // The map: the battle area of a battle scene (absent: none), its dummy shared folder
    // (absent: empty), the placement sheet's names for an enemy (absent: unchanged), the
    // sound banks a battle scene lists (absent: none).
    bool (*findBattleArea)(std::int32_t sceneId, FixedName* name) = nullptr;
    FixedName (*dummyFolderName)() = nullptr;
    void (*mapPlacementNames)(FixedName* charaName, FixedName* battleSpec) = nullptr;
    std::int32_t (*sceneSoundBanks)(std::int32_t sceneId, FixedName* out, std::int32_t capacity) = nullptr;
    // The main thread's queue; absent, posted calls run at once.
    DelegateQueue* (*mainQueue)() = nullptr;
    // The field's reload of its members: the player's scene object (absent: no player), its
    // request (absent: complete at once), the field's list of party characters, the members'
    // placement (absent: the zone has no placement), a member's parts compared with its
    // scene object's and changed in place (absent: nothing changed), a character's reload.
    std::int32_t (*fieldPlayerObject)() = nullptr;
    void (*requestPlayerObject)(bool forced) = nullptr;
    bool (*playerObjectReady)() = nullptr;
    void (*movePlayer)(const Vector& position) = nullptr;
    void (*beginFieldReload)() = nullptr;
    void (*setFieldPartyCharacters)(const std::int32_t* charaIds, std::int32_t count) = nullptr;
    void (*placeFieldMembers)(const Matrix44* matrices, std::int32_t count) = nullptr;
    std::int32_t (*zonePlacement)(Matrix44* out, std::int32_t capacity) = nullptr;
    bool (*updateMemberParts)(std::int32_t charaId, const FixedName* parts, std::int32_t count) = nullptr;
    void (*reloadChara)(std::int32_t charaId) = nullptr;
    // The encounter: the touched symbol's name, group name, matrix and symbol index (absent:
    // no object), the field's encounter kind and count (absent: kind 1, count 0), the
    // player's matrices and the field's real value (absent: identity, 0), the background,
    // marking the symbol as in battle (true when marked), the field state that keeps the
    // record for placement, and the battle scene of a symbol from the map's placement or the
    // field's encounter table (absent: none).
    bool (*symbolObject)(std::int32_t objectId, FixedName* name, FixedName* group, Matrix44* matrix,
                         std::int32_t* symbolIndex) = nullptr;
    void (*encounterState)(std::uint8_t* kind, std::uint8_t* count) = nullptr;
    void (*playerState)(Matrix44* matrix, Matrix44* second, float* value) = nullptr;
    FixedName (*backgroundName)() = nullptr;
    bool (*markSymbol)(std::int32_t objectId) = nullptr;
    bool (*fieldStateSet)() = nullptr;
    bool (*findPlacementScene)(const FixedName& name, std::int32_t* scene, std::int32_t* sub, FixedName* linked) = nullptr;
    bool (*findEncounterScene)(std::int32_t symbolIndex, const FixedName& name, std::int32_t* scene, std::int32_t* sub,
                               FixedName* linked) = nullptr;
};
void setFieldBattleServices(const FieldBattleServices& services);
// The field player's world matrix from the installed player-state service; false when the
// service is absent.
bool readFieldPlayerMatrix(Matrix44* out);

// One entry of a battle scene as the set-up reads it: a placement of the scene (party
// placements first). Kind 0 places a party member by member number (or by a fixed
// character kind), other kinds a named character of a battle chara spec.
struct BattleSceneEntry {
    std::uint8_t kind = 0;
    std::int32_t memberNumber = -1;
    std::uint8_t fixedKind = 0;
    FixedName charaName{};
    FixedName battleSpec{};
    float angle = 0.0f;  // degrees about the vertical axis
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    bool firstFlag = false;
    bool secondPositive = false;

    // Placement i of a loaded scene; false when it has no row.
    static bool fromScene(const BattleSceneInfo& scene, std::int32_t i, BattleSceneEntry* out);
};

struct BattleCharaEntry {
    std::int32_t charaId = -1;
    std::uint8_t kind = 0;  // 0 party member, 1 enemy, 2 help member, 5 special, 6 always loaded
    std::uint8_t memberSlot = 255;
    std::uint8_t partyFlag = 0;
    std::uint8_t flags = 0;
};

// What the field recorded about the touched symbol.
struct FieldEncounterInfo {
    static constexpr std::uint32_t kRecorded = (1u << 1) | (1u << 2);
    static constexpr std::uint32_t kValid = 1u << 3;
    static constexpr std::uint32_t kNoSpecialEntry = 1u << 4;

    std::uint32_t flags = kNoSpecialEntry;
    std::int32_t objectId = -1;
    FixedName objectName{};
    FixedName groupName{};
    FixedName linkedName{};
    FixedName overrideName{};
    FixedName backgroundName{};
    std::int32_t sceneId = -1;
    std::int32_t subId = 0;
    std::uint8_t kind = 1;
    std::uint8_t count = 0;
    float value = 0.0f;
    Vector midpoint{0.0f, 0.0f, 0.0f, 0.0f};   // between player and object, raised by 1.2
    Vector direction{0.0f, 0.0f, 0.0f, 0.0f};  // from the player to the object, normalised
    Matrix44 playerMatrix;
    Matrix44 objectMatrix;
    Matrix44 playerMatrix2;

    FieldEncounterInfo();
};

struct EncounterEffect {
    FixedName text{};
    std::int32_t words[4] = {};
    std::int32_t value = 0;
    std::int32_t kind = 0;
};

// What the battle carries over from the field: the field members' places and names, the
// equipment they wear and the leader's garb.
struct FieldTransfer {
    static constexpr std::int32_t kEquipmentMax = 24;
    Matrix44 matrices[3];
    FixedName leaderName{};
    FixedName names[3] = {};
    std::int32_t charaIds[3] = {-1, -1, -1};
    std::uint8_t kinds[3] = {};
    std::uint8_t fieldPositions[3] = {};
    Vector positions[3] = {};
    std::int32_t count = 0;
    FixedName equipment[kEquipmentMax] = {};
    std::int32_t equipmentCount = 0;
    FixedName leaderGarb{};
    Vector playerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    bool prepared = false;

    FieldTransfer();
};

class FieldBattleApi : public Gf::SaveDataSerializer, public ds::IReplaceResourceIdListener {
public:
    struct ReplaceEntry {
        FixedName from{};  // empty = free
        FixedName to{};
        const std::uint8_t* dlcRow = nullptr;
        FixedName sources[kReplacePairs] = {};
        FixedName destinations[kReplacePairs] = {};
    };

    static void createInstance();  // once; later calls do nothing
    static FieldBattleApi* instance();
    static void destroyInstance();

    // Flag word bit 12 only, no scene, an empty list, identity battle space, no effect, an empty
    // encounter record and field transfer block.
    void resetBattleState();
    // resetBattleState, both tables cleared; this object becomes the chara-spec replacement
    // listener.
    void newGameReset();

    // The encounter record: what the field knows of the touched symbol and its battle scene.
    // Reset (and nothing more) for an object id below 0.
    void recordEncounter(std::int32_t objectId);
    // The record of a battle scene the field's automatic encounter popped: no symbol yet, the
    // scene known through the encounter table (bit 7), the player's matrix where she stands.
    // Nothing for a scene below 0.
    void recordPoppedScene(std::int32_t sceneId);
    // True when no entry of the battle scene is special (kind 5).
    static bool sceneHasNoSpecialEntry(std::int32_t sceneId);
    void setEncounter(const FieldEncounterInfo& record);
    void releaseEncounter();
    const FieldEncounterInfo& getEncounter() const { return encounter_; }
    bool isEncounterValid() const { return (encounter_.flags & FieldEncounterInfo::kValid) != 0; }
    bool isEncounterUsable() const { return (encounter_.flags & 1u) != 0 && (encounter_.flags & (1u << 6)) == 0; }

    // At most 19 entries; a character already listed, and a 20th entry, are refused (0).
    std::int32_t addBattleChara(const BattleCharaEntry& entry);
    void clearBattleList();
    std::int32_t getBattleList(BattleCharaEntry* out) const;

    bool getFlag(std::int32_t bit) const { return bit >= 0 && bit < 32 && (flags_ >> bit & 1) != 0; }
    void setFlag(std::int32_t bit, bool on);
    std::uint32_t getFlagWord() const { return flags_; }
    void setCarryMembers(bool on) { setFlag(6, on); }
    void setSwapIdle(bool idle) { setFlag(12, !idle); }
    const Matrix44& getBattleSpaceMatrix() const { return spaceMatrix_; }
    const float* getBattleSpaceExtents() const { return spaceExtents_; }
    std::int32_t getBattleSpaceKind() const { return spaceKind_; }
    std::int32_t getBattleSceneId() const { return sceneId_; }

    // Types 0..6 choose the kind, the field's value and the text; a larger type keeps the
    // kind and value and takes the kind's text.
    void selectEncounterEffect(std::int32_t type);
    const EncounterEffect& getEncounterEffect() const { return effect_; }
    bool isEncounterEffectStrong() const { return effect_.kind == 3 || effect_.kind == 4; }

    void requestFieldBattle(std::int32_t argument, bool forced);
    bool isFieldBattleRequested() const { return reloadStep_ != 0; }
    std::int32_t getReloadArgument() const { return reloadArgument_; }
    bool isBattleObjectIdle() const;

    // The battle space of that name in the map; without it (reported) identity with half
    // extents 10 by 10.
    void placeBattleSpace(const FixedName& name);
    // The scene entry that places the battle leader: kind 0 with member number 0, else
    // (reported) the first kind-0 entry; -1 without one.
    std::int32_t selectLeaderEntry(const std::uint8_t* kinds, const std::int32_t* memberNumbers,
                                   std::int32_t count) const;
    // The party's battle member a kind-0 scene entry places (member slot 0..2, or the one of
    // a fixed character kind); -1 (reported) when none fits. A slot outside 0..2 stops the
    // program.
    std::int32_t selectBattleMember(std::int32_t memberSlot, std::uint8_t fixedKind) const;
    // A character for the party's stored name as battle chara spec, named "help_member" for
    // the battle, listed as kind 2; nothing without the name or its "r_bt_chspec" row.
    // The character's id, -1 when none was made.
    std::int32_t addHelpMember(std::int32_t argument);

    // Requests the chara spec of a "r_bt_chspec" row (its sound banks); a missing row is
    // reported and requests nothing.
    bool preloadBattleCharaSpec(const FixedName& battleSpec);
    bool preloadBattleCharaSounds(const FixedName& battleSpec);
    // Their counterpart: the sound banks first, then the chara spec.
    bool releaseBattleCharaSpec(const FixedName& battleSpec);
    // Every spec of kind other than 0, and "m399" with kind 6 always; names beginning "m"
    // also their "%s_x%d" forms while the sheet has them.
    void preloadBattleSpecs(const FixedName* specs, const std::uint8_t* kinds, std::int32_t count);
    // 0 for the fixed ids; else 1 when the strongest enemy's rank is below the party's
    // threshold (and below 50).
    std::int32_t isWeakerThanParty(std::int32_t scene, std::int32_t sub) const;
    // The battle members' equipment names, each once, sorted; the count.
    std::int32_t collectEquipmentNames(FixedName* out, std::int32_t capacity) const;

    // The set-up of battle id, one step per call over one state the program shares: scene
    // data, preloads (with use map: the battle map first, unless skip map), the battle space
    // and the battle list. True once finished, and on every later call until the battle ends.
    bool setupFieldBattle(std::int32_t battleId, bool useMap, bool skipMap);
    static std::int32_t getSetupState();
    // Makes, places and lists the character of one scene entry; false when it was dropped.
    // leaderEntry places the entry as member 0; areaFound maps enemy names through the map.
    bool addBattleEntry(const BattleSceneEntry& entry, std::int32_t argument, bool leaderEntry, bool areaFound);
    // Hands the battle characters back, then (on the main thread's queue) releases a battle
    // map the set-up loaded and lets the next set-up begin.
    void endFieldBattle();
    // The battle chara specs of the scene's entries, each once, and "m399", into the field's
    // preload list.
    void preloadSceneSpecs(std::int32_t battleId);
    // The chara specs of the scene's battle specs (at most 32, each once) requested ahead of a
    // battle the player may choose; the release gives back what the last preload requested.
    // A preload over a held one releases the held one first, so no request is lost.
    void preloadBattleScene(std::int32_t battleId);
    void releaseBattlePreload();
    std::int32_t getBattlePreloadCount() const { return preloadCount_; }
    // The sound banks of the help member's spec, "magic_" and the scene's own banks, each
    // with the argument.
    void requestBattleSoundBanks(std::int32_t battleId, std::int32_t argument);
    std::int32_t getEncounterKind() const { return encounterKind_; }

    // Takes the field members' places (with carrying on, or when nothing was taken yet).
    void captureFieldMembers(bool dropLeaderName);
    const FieldTransfer& getFieldTransfer() const { return transfer_; }
    // The captured members' character ids looked up again by their names.
    void refreshCapturedIds();
    // One step of the field's reload after a battle, once per frame; while carrying is off a
    // request ends at once.
    void updateFieldReload();
    std::int32_t getReloadStep() const { return reloadStep_; }
    void setReloadReady() { reloadReady_ = true; }

    // One call per frame each; true when finished. A spec no field member wears is replaced
    // at once; a walking member's is swapped while a temporary member leads the field, so
    // the field reloads the member in its new spec (without carrying members, or without a
    // free member slot for the temporary one, the loader is waited out instead).
    bool swapCharaSpec(const FixedName& from, const FixedName& to, std::int32_t table);
    bool undoTemporaryReplacements();
    std::int32_t getSwapStep(std::int32_t table) const { return swaps_[table & 1].step; }
    // The entry for from is dropped, then the first free entry takes the pair (nothing when
    // all four are taken). table 0 or 1.
    void setReplacement(const FixedName& from, const FixedName& to, std::int32_t table);
    void addReplacement(const FixedName& from, const FixedName& to, std::int32_t table);
    FixedName getReplacement(const FixedName& from, std::int32_t table) const;
    FixedName getReplacementInEither(const FixedName& from) const;
    void clearTable(std::int32_t table);
    const ReplaceEntry& entry(std::int32_t table, std::int32_t i) const { return tables_[table & 1][i & 3]; }

    // Table 0 by its rows' source names, then table 1 by its plain entries.
    bool replaceResourceId(FixedName* id) override;

    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity) const;
    // false (nothing changed, reported) when size is short.
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);

    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return kFieldBattleSectionReserve; }
    void getName(FixedName* out) override { *out = FixedName::fromText("db_fldbtl"); }

private:
    FieldBattleApi();
    ~FieldBattleApi() override;
    void lookUpDlcRow(ReplaceEntry& e) const;

    void preloadWithForms(const FixedName& spec);
    void setupScene(std::int32_t battleId);
    void preloadSetupSpecs();
    void placeSetupEntries(std::int32_t battleId);

    struct SwapState {
        std::int32_t step = 0;
        std::int32_t leader = -1;
        std::int32_t slot = -1;
        std::int32_t temporary = -1;
        std::int32_t replaced = -1;
    };
    void replaceEntry(const FixedName& from, const FixedName& to, std::int32_t table);

    static constexpr std::int32_t kPreloadMax = 32;
    FixedName preloaded_[kPreloadMax] = {};
    std::int32_t preloadCount_ = 0;
    SwapState swaps_[2];
    std::int32_t undoStep_ = 0;
    std::int32_t undoIndex_ = 0;
    std::int32_t battleCount_ = 0;
    BattleCharaEntry battle_[kBattleEntryMax];
    std::uint32_t flags_ = 0;
    Matrix44 spaceMatrix_;
    float spaceExtents_[4] = {};
    std::int32_t spaceKind_ = 0;
    FieldEncounterInfo encounter_;
    std::int32_t sceneId_ = -1;
    std::int32_t sceneValue_ = 0;
    std::int32_t thirdWord_ = 0;
    std::int32_t encounterKind_ = 0;
    BattleSceneInfo scene_;
    EncounterEffect effect_;
    std::int32_t reloadStep_ = 0;
    std::int32_t reloadArgument_ = 0;
    bool forcedReload_ = false;
    bool reloadReady_ = false;
    bool positionCaptured_ = false;
    FieldTransfer transfer_;
    ReplaceEntry tables_[2][kReplaceEntries];
};

// False without the object.
bool isFieldBattleRequested();
// Bit of the flag word (bit 15 ends the battle result after its summary); false without the
// object or outside 0-31.
bool testFieldBattleFlag(std::int32_t bit);
// Reload step 1 with the argument; 0 without the object.
std::int32_t requestFieldBattle(std::int32_t argument);
// The field members' equipment and scene objects as they stand now (the leader's name kept),
// for the reload after a menu; nothing without the object.
void recordPartyEquipment();
// Flag bit 6: members are carried over, so a changed appearance is reloaded. False without
// the object.
bool isAppearanceReloadEnabled();
// A copy of the encounter record; a record without its valid bit stops the program.
void getFieldBattleInfo(FieldEncounterInfo* out);
// The object's preload of a battle situation and its release; nothing without the object.
void preloadBattleScene(std::int32_t battleId);
void releaseBattlePreload();

}  // namespace vireo::db
