// The party manager: the game data of the player's party. It holds the item bag set with its
// ten saved category bags, party 0 with its styles, the three member records with their
// handles, money, GP, the time values, counters, flags, script words, stored names, the life
// block and the play records, and saves them as the section "db_partyman"
// (PartyManagerSectionFormat.txt). One instance, created with the database (tests create
// it); no lock of its own: main thread.
#pragma once
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyMember.h>
#include <util/lib_gf/GfIdNodeList.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <bitset>
#include <cstring>

namespace vireo::db {

constexpr std::int32_t kPartyMemberSlots = 3;
constexpr std::int32_t kMoneyMax = 999999999;
constexpr std::int64_t kPlayTicksPerSecond = 300000;
constexpr std::int32_t kPlayTimeSecondsMax = 3599999;  // 999 h 59 min 59 s
constexpr std::uint32_t kStepCounterMax = 10000;
constexpr std::int32_t kScriptWordCount = 11;
constexpr std::int32_t kGpSpentKinds = 6;
constexpr std::int32_t kNameTableEntries = 16;
constexpr std::int32_t kTable150Entries = 150;
constexpr std::int32_t kTable150Slots = 4;
constexpr std::int32_t kTable512Entries = 512;
constexpr std::int32_t kTable512Slots = 2;
constexpr std::int32_t kTableKinds = 17;
constexpr std::int32_t kRewardSlots = 64;
constexpr std::int32_t kEventFlagCount = 4608;
constexpr std::int32_t kPartyTableEntries = 288;
constexpr std::int32_t kSearchItemRows = 256;
constexpr std::int32_t kSearchItemBytes = 8;
constexpr std::int32_t kHistoryWords = 5;
constexpr std::int32_t kGateRows = 256;
constexpr std::int32_t kZoneMaskRows = 32;
constexpr std::int32_t kNoticePointFlags = 2048;
// The field quest record's 662 bytes: the progress reset fills them with ones (0xff is a
// byte never set).
constexpr std::int32_t kByteTableSize = 662;
constexpr std::int32_t kFieldQuestBlocks = 4;
constexpr std::int32_t kFieldQuestBlockWords = 21;
constexpr std::int32_t kWorkValuesReset = 256;     // work values 256..287 carry over
constexpr std::int32_t kEventFlagsReset = 4096;    // event flags 4,096..4,607 carry over
constexpr std::int32_t kScriptModeWordFirst = 4;   // script words 4..10: the script modes

// The heroine's life values; Ml and Sl keep the last rise of M and S.
struct LifeValues {
    float m = 0.0f;
    std::int32_t word = 0;
    float s = 0.0f;
    float a = 0.0f;
    float d = 0.0f;
    float ml = 0.0f;
    float sl = 0.0f;
};

// What follows the party manager's own payload in its section: the GUI's destination points.
// The GUI installs its manager at start-up; until then nothing follows the presence marker.
class IPartySectionTrailer {
public:
    virtual ~IPartySectionTrailer() = default;
    virtual void writeTrailer(Gf::SaveDataSerializer* section) = 0;
    // present: the presence marker was set; missing data is flagged before this is called.
    virtual void readTrailer(Gf::SaveDataSerializer* section, bool present) = 0;
    virtual void setMissingData(bool missing) = 0;
    virtual void resetForNewGame() = 0;
};

// The application's progress display: kind 0 stores the value as the current progress (a new
// game passes 0), kind 1 the value minus 1. Installed by the application; until then each
// report is dropped with one log line.
using ProgressStateHook = void (*)(std::int32_t kind, std::int32_t value);

class DatabasePartyManager : public Gf::SaveDataSerializer {
public:
    static void setSectionTrailer(IPartySectionTrailer* trailer);  // borrowed until replaced
    static IPartySectionTrailer* getSectionTrailer();
    static void setProgressStateHook(ProgressStateHook hook);
    static constexpr std::int32_t kSectionPayloadSize = 68927;
    static constexpr std::int32_t kSectionReserve = 102400;

    // The saved section "db_partyman" (layout in PartyManagerSectionFormat.txt).
    void serialize() override;
    void deserialize() override;
    std::uint32_t getVersion() override;  // a 31-bit check value of the size estimate
    std::uint32_t getRevision() override { return 2; }
    std::int32_t getSizeEstimate() override { return kSectionReserve; }
    void getName(FixedName* out) override { *out = FixedName::fromText("db_partyman"); }
    // The payload without the trailer: kSectionPayloadSize bytes written (-1 when capacity is
    // short). Reading a shorter payload reads nothing and answers false.
    std::int32_t writeSavedForm(std::uint8_t* out, std::int32_t capacity);
    bool readSavedForm(const std::uint8_t* in, std::int32_t size);
    // -1 until a save copies the play time; a read sets it back to -1.
    std::int64_t getPlayTimeAtSave() const { return playTimeAtSave_; }

    // Every progress group back to a new game's values (maxGp 999,999,999, keyed values
    // empty, play count 1, ...); the progress display and the destination points are told.
    void reset();
    // reset, every member released, one member added per "r_party" row in row order (beyond
    // the third refused), the start time taken.
    void startNewGame();
    // After a load: the party's style names rebuilt, members re-registered and recalculated
    // with their gauges and their party rows looked up again. Not quick, changed specs are
    // taken (each change logged), run mode 4 drops "ti810_00" from the leader and the
    // progress display gets the progress value. A member saved in use whose handle does not
    // name its slot stops the program.
    void restoreAfterLoad(bool quick);
    std::int32_t getProgressValue() const { return progressValue_; }
    void setProgressValue(std::int32_t value) { progressValue_ = value; }
    std::uint32_t getStartTime() const { return startTime_; }
    void setStartTime(std::uint32_t seconds) { startTime_ = seconds; }
    std::uint32_t getPlayCount() const { return playCount_; }
    std::int16_t getKeyedValueKey(std::int32_t slot) const { return slot >= 0 && slot < 32 ? keyed_[slot][0] : -1; }
    std::int16_t getKeyedValue(std::int32_t slot) const { return slot >= 0 && slot < 32 ? keyed_[slot][1] : 0; }
    void setKeyedValue(std::int32_t slot, std::int16_t key, std::int16_t value) {
        if (slot >= 0 && slot < 32) keyed_[slot][0] = key, keyed_[slot][1] = value;
    }
    std::int32_t getCurrentZoneId() const { return currentZoneId_; }
    void setCurrentZoneId(std::int32_t id) { currentZoneId_ = id; }

    static void createInstance();             // once; later calls do nothing
    static DatabasePartyManager* instance();  // null before createInstance
    static void destroyInstance();

    ItemBagSet& itemBags() { return bags_; }
    // The ten category bags and the party join the application's save data.
    void registerSections();
    // The manager, party 0, the three members and then the bags, in that order.
    void registerSerializers() { registerSections(); }
    // Releases the game data: every bag emptied, the backup dropped, the party's and the
    // slots' members released.
    void release();
    // The members released (each out of its party, its slot freed) and the party reset.
    void releasePartyData();
    // Each member in use looks its "r_party" row up again. The party sheet is always read
    // through the resident table, which the sheet manager keeps current, so no stale sheet
    // is kept here.
    void reloadSheets();
    // The member's "r_party" row by name; null without the sheet or the row.
    static const std::uint8_t* findPartyRow(const FixedName& name);
    // Creates the ability item (none, and nothing else done, when the stock and its overflow
    // are full) and puts its id's text form into the ability bag; a bag that refuses it
    // clears the item again (none). An item that lands in the bag's overflow is printed.
    AbilityId addAbilityItemToBag(const FixedName& itemName, bool boosted);

    // Party 0 is the only party; the current-party index accepts 0 and 1.
    DatabaseParty* getParty(std::int32_t index);
    DatabaseParty* currentParty();
    bool setCurrentPartyIndex(std::int32_t index);
    std::int32_t getCurrentPartyIndex() const { return currentPartyIndex_; }
    std::int32_t getCurrentPartyLeader();
    FixedName getCurrentPartyName();
    std::int32_t getPartyThreshold() const { return 0; }

    // Member handles: slot in the low 16 bits, the slot's generation in the high 16; -1 none.
    // Adds the member of that "r_party" name: -1 with a report for a name already in use or
    // when three members are in use. A name the sheet lacks is reported and still added.
    std::int32_t addMember(const FixedName& name);
    std::int32_t addMemberDefault(const FixedName& name) { return addMember(name); }
    // The same, then the spec byte (the member's kind; 17 the mascot) when the add succeeds.
    std::int32_t addMember(const FixedName& name, std::uint8_t specByte);
    // Takes the member out of its party and frees its slot; a later add of the slot hands out
    // a new generation. False for -1 or a handle that names no member.
    bool removeMember(std::int32_t handle);
    // Null for -1, a handle with bits 8..15 set, a slot above 2, or a handle its slot's member
    // does not carry (a stale generation).
    DatabasePartyMember* getMember(std::int32_t handle);
    DatabasePartyMember* lookupMember(std::int32_t handle) { return getMember(handle); }
    // The member of slot 0..2 when in use; null otherwise.
    DatabasePartyMember* memberAtSlot(std::int32_t slot);
    // The record of slot 0..2 in use or not: its saved section "db_ptmem%04d". Null outside.
    DatabasePartyMember* memberSection(std::int32_t slot) {
        return slot >= 0 && slot < kPartyMemberSlots ? &members_[slot] : nullptr;
    }
    // The handle of the member in use with that name (the last answer is cached); -1 none.
    std::int32_t findMemberByName(const FixedName& name);
    std::int32_t getMemberCount() const { return memberCount_; }
    FixedName getMemberName(std::int32_t handle);
    FixedName getMemberCharaSpec(std::int32_t handle);
    bool setMemberChara(std::int32_t handle, const DatabaseCharaHandle& chara);
    DatabaseCharaHandle getMemberChara(std::int32_t handle);  // a handle of none for no member
    const std::uint8_t* getMemberPartyRow(std::int32_t handle);
    // Into party index (0 only): out of any party first, then the party's own add; 0 for an
    // invalid handle or party.
    std::int32_t addMemberToParty(std::int32_t partyIndex, std::int32_t handle);
    std::int32_t removeMemberFromParty(std::int32_t handle);  // the party's result, 0 none
    // The member's query (kind 1 spec byte, 5 set points, 8 and 9 the capped value); 0 for no member.
    std::int32_t memberQuery(std::int32_t handle, std::int32_t kind, std::int32_t value);
    // 3: the bag count of the name; 8: dumpBattleMembers; 10: the current party's name; others 0.
    std::int32_t partyCommand(std::int32_t command, const FixedName* name);
    void recalculateAllMembers();
    // Slot 0..7; the equipped mark moves from the old piece to the new one.
    void setMemberEquipment(std::int32_t handle, std::int32_t slot, std::int32_t equipmentId);
    void setMemberStyleText(std::int32_t handle, const FixedName& text);
    void setMemberStyleColour(std::int32_t handle, std::uint8_t colour);
    // Prints the current party's battle list (position and member name) as debug lines.
    void dumpBattleMembers();
    // Recomputes the member's derived values (its HP and gauge follow their ratios).
    void refreshMember(std::int32_t handle);

    // Member values; false for a handle that names no member or an index outside 0..69.
    bool setMemberParam(std::int32_t handle, std::int32_t index, std::int32_t value);
    void setMemberHp(std::int32_t handle, std::int32_t value);
    void setMemberHpRatio(std::int32_t handle, std::int32_t a, std::int32_t b);
    void setMemberQvt(std::int32_t handle, std::int32_t value);
    void setMemberQvtRatio(std::int32_t handle, std::int32_t a, std::int32_t b);
    bool learnMemberAbility(std::int32_t handle, const FixedName& ability);
    bool forgetMemberAbility(std::int32_t handle, const FixedName& ability);
    bool hasMemberAbility(std::int32_t handle, const FixedName& ability);
    // Byte order of the names; the count.
    std::int32_t sortMemberAbilities(std::int32_t handle);
    bool clearMemberAbilities(std::int32_t handle);

    // Money within 0..999,999,999. A negative amount adds its magnitude to the spent total, a
    // positive one to the earned total, each capped; the new money is returned.
    std::int32_t addMoney(std::int64_t amount);
    // Clamped; a rise adds the difference to the earned total, a fall touches no total.
    void setMoney(std::int64_t value);
    std::int32_t getMoney() const { return money_; }
    std::int32_t getMoneySpent() const { return moneySpent_; }
    std::int32_t getMoneyEarned() const { return moneyEarned_; }
    // The peak value: the largest value reported (saved beside the step counter).
    void raiseMoneyRecord(std::int32_t value);
    std::int32_t getMoneyRecord() const { return moneyRecord_; }

    // GP within 0..maximum, the maximum within 0..999,999,999 (values outside are clamped).
    // addGp returns the new GP; GP spent (negative amount) counts into tally kind 0..5,
    // saturating. While the debug switch that keeps GP is on, spending changes nothing.
    std::int32_t getGp() const { return gp_; }
    void setGp(std::int32_t value);
    std::int32_t addGp(std::int32_t amount, std::int32_t kind);
    std::int32_t getMaxGp() const { return maxGp_; }
    void setMaxGp(std::int32_t value);
    void addMaxGp(std::int32_t amount);
    // The battle backup of the six spent tallies (not saved): a second backup keeps the one
    // held, a restore keeps it held, a drop zeroes it.
    void backupUsedGp();
    void restoreUsedGp();
    void dropUsedGpBackup();
    bool hasUsedGpBackup() const { return usedGpBackupValid_; }
    std::uint32_t getUsedGpBackup(std::int32_t kind) const {
        return kind >= 0 && kind < kGpSpentKinds ? usedGpBackup_[kind] : 0;
    }
    std::int32_t getGpAux() const { return gpAux_; }
    void setGpAux(std::int32_t value) { gpAux_ = value; }
    std::uint32_t getGpSpent(std::int32_t kind) const;  // 0 outside 0..5

    // Play time in ticks of 1/300,000 s; adding saturates at the largest 64-bit value.
    std::int64_t getPlayTimeTicks() const { return playTicks_; }
    void setPlayTimeTicks(std::int64_t ticks) { playTicks_ = ticks; }
    void addPlayTimeTicks(std::int64_t ticks);
    void setPlayTimeSeconds(std::int32_t seconds);  // seconds x 300,000 in 64 bits
    // The 64-bit time words as the world time and the life duration hand them over.
    static std::int64_t joinTimeWords(std::uint32_t low, std::int32_t high);
    std::int64_t getWorldTime() const { return worldTime_; }
    void setWorldTime(std::int64_t value) { worldTime_ = value; }
    std::int64_t getElapsedMs() const { return elapsedMs_; }
    void setElapsedMs(std::int64_t value) { elapsedMs_ = value; }
    std::int64_t getTimeValue(std::int32_t which) const;  // 2 or 3; 0 otherwise
    void setTimeValue(std::int32_t which, std::int64_t value);

    // Raised by the low 16 bits of the amount, capped at 10,000.
    std::uint32_t getStepCounter() const { return steps_; }
    void addStepCounter(std::uint32_t amount);
    std::int32_t getStoredWord() const { return storedWord_; }
    void setStoredWord(std::int32_t value) { storedWord_ = value; }
    // Words 0..10; 0 and nothing stored outside.
    std::int32_t getScriptWord(std::int32_t index) const;
    void setScriptWord(std::int32_t index, std::int32_t value);

    // The single stored name and the name table (entries 0..15; empty and nothing stored outside).
    const FixedName& getStoredName() const { return storedName_; }
    void setStoredName(const FixedName& name) { storedName_ = name; }
    FixedName getNameTableEntry(std::int32_t index) const;
    // The name of the history in use (the save header and the quick save read it).
    const FixedName& getCurrentHistoryName() const { return historyName_; }
    void setCurrentHistoryName(const FixedName& name) { historyName_ = name; }
    // Words the scripts and the zone's save sequence read and write; not part of the saved
    // form. The save-step flag is set before each step of a script's save.
    const FixedName& getSecondName() const { return secondName_; }
    const FixedName& getThirdName() const { return thirdName_; }
    void setThirdName(const FixedName& name) { thirdName_ = name; }
    std::uint32_t getSaveStepFlag() const { return saveStepFlag_; }
    void setSaveStepFlag(std::uint32_t value) { saveStepFlag_ = value; }
    void setNameTableEntry(std::int32_t index, const FixedName& name);

    // The locked mode: most flag and table setters do nothing while it is on.
    bool isLocked() const { return locked_; }
    void setLocked(bool on) { locked_ = on; }
    std::int32_t getDefaultSaveKind() const { return defaultSaveKind_; }
    void setDefaultSaveKind(std::int32_t kind) { defaultSaveKind_ = kind; }
    // The active location: its id (empty when none) and kind byte.
    const FixedName& getLocationId() const { return locationId_; }
    std::uint8_t getLocationKind() const { return locationKind_; }
    void setLocation(const FixedName& id, std::uint8_t kind);

    // Place names A and B: an override (set by the active location or a script) before the
    // default (set by the field player).
    FixedName getAreaName(std::int32_t which) const;  // 0: A, 1: B; empty otherwise
    void setAreaNameDefault(std::int32_t which, const FixedName& name);
    void setAreaNameOverride(std::int32_t which, const FixedName& name);
    // A location row begun: its two texts as the overrides, its kind, its position (x, 0, z, 1)
    // and its id as the active location.
    void beginLocation(const FixedName& id, const FixedName& nameA, const FixedName& nameB, std::uint8_t kind,
                       float x, float z);
    // Ends the active location when id names it.
    void endLocation(const FixedName& id);
    const float* getLocationPosition() const { return locationPosition_; }
    // Further stored names that scripts, the zone set-up and the main state machine keep.
    enum class StoredName : std::int32_t {
        kC, kZoneCharaSet, kD, kE, kCharaSet, kHistory1, kHistory2, kPairFirst, kPairSecond,
        kLastHistoryId, kLastChaosHistoryId, kCount
    };
    const FixedName& getNamed(StoredName which) const { return named_[std::int32_t(which)]; }
    void setNamed(StoredName which, const FixedName& name) { named_[std::int32_t(which)] = name; }
    // Each logs the id it stores.
    void setLastSelectedHistoryId(const FixedName& id);
    void setLastSelectedChaosHistoryId(const FixedName& id);
    void clearStoredBlock() { std::memset(storedBlock_, 0, sizeof storedBlock_); }
    // The direction and position a history resumes at (four components each, kept as given).
    void setSavedTransform(const Varn::Kiva::Engine::Math::Vector& direction,
                           const Varn::Kiva::Engine::Math::Vector& position) {
        savedDirection_ = direction;
        savedPosition_ = position;
    }
    const Varn::Kiva::Engine::Math::Vector& getSavedDirection() const { return savedDirection_; }
    const Varn::Kiva::Engine::Math::Vector& getSavedPosition() const { return savedPosition_; }

    // Script tables. Entries, slots and kinds outside their ranges read 0 (false) and change
    // nothing; a kind outside 0..16 is also reported. Setters do nothing while locked.
    std::int32_t getTable150Value(std::int32_t entry, std::int32_t slot) const;
    void setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value);
    bool testKindBit150(std::int32_t kind, std::int32_t entry) const;
    // Kind 15 is the cleared set: each clear-to-set change counts a clear (stops at 255).
    void setKindBit150(std::int32_t kind, std::int32_t entry, bool on);
    bool testFirstSeen150(std::int32_t entry) const;  // cleared at least once
    std::int32_t getQuestClearCount(std::int32_t quest) const {
        return quest >= 0 && quest < kTable150Entries ? questClearCounts_[quest] : 0;
    }
    bool testProgressBit150(std::int32_t entry) const;
    // Setting with flag 0 records the entry's first-set time (UTC seconds, 32 bits) and play
    // seconds, each once.
    void setProgressBit150(std::int32_t flag, std::int32_t entry, bool on);
    std::uint32_t getFirstSetTime(std::int32_t entry) const;
    std::uint32_t getFirstSetPlaySeconds(std::int32_t entry) const;
    std::int32_t getTable512Value(std::int32_t entry, std::int32_t slot) const;
    void setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value);
    bool testKindBit512(std::int32_t kind, std::int32_t entry) const;
    void setKindBit512(std::int32_t kind, std::int32_t entry, bool on);
    bool testBit512(std::int32_t entry) const;
    void setBit512(std::int32_t entry, bool on);

    // The field quest bytes: positions outside read 0 and change nothing. The locked mode does
    // not stop them.
    std::int32_t getByteTableValue(std::int32_t position) const;
    void setByteTableValue(std::int32_t position, std::int32_t value);
    // The field quest record: the byte table, then four blocks of 672 bits (21 words each).
    // Word 0 outside.
    std::uint32_t getFieldQuestBlockWord(std::int32_t block, std::int32_t word) const;
    // The manager's share of the progress reset: the 150- and 512-entry value and kind tables
    // cleared; the field quest record in its reset form (bytes all ones, block 1 all ones,
    // blocks 0, 2 and 3 zero); key-item counter A zeroed; work values 0..255, event flags
    // 0..4,095, every search-item value, the life record and script words 4..10 cleared; the
    // world time and GP auxiliary word zeroed; the play count raised (it stops at
    // 2,147,483,647) and the stored block cleared. Work values 256..287, event flags from
    // 4,096, key-item counter B, the quests' started set with its times and the quest-control
    // extra set carry over into the next playthrough.
    void resetProgressTables();
    // The two key-item counters (A is cleared by the progress reset, B is kept).
    std::int32_t getByteFlagA() const { return keyItemCountA_; }
    std::int32_t getByteFlagB() const { return keyItemCountB_; }
    void setByteFlagA(std::int32_t value) { keyItemCountA_ = std::uint8_t(value); }
    void setByteFlagB(std::int32_t value) { keyItemCountB_ = std::uint8_t(value); }

    // A rise of M (S) over the stored value is kept as Ml (Sl); then the values are stored.
    void setLifeValues(float m, float s, std::int32_t word, float a, float d);
    const LifeValues& getLifeValues() const { return life_; }
    // "getLife T:..." on the on-screen debug list, every value in hundredths, T = M + S.
    void printLifeReport() const;

    // Counted rewards (index 0..63) and trophy-reward words (trophy id 0..63), each with its
    // delivered mark; indexes outside read 0 (false) and change nothing.
    std::uint32_t getRewardCounter(std::int32_t index) const;
    void setRewardCounter(std::int32_t index, std::uint32_t value);
    bool isRewardDelivered(std::int32_t index) const;
    void markRewardDelivered(std::int32_t index);
    std::uint32_t getTrophyRewardWord(std::int32_t trophy) const;
    void setTrophyRewardWord(std::int32_t trophy, std::uint32_t value);
    bool isTrophyRewardDelivered(std::int32_t trophy) const;
    void markTrophyRewardDelivered(std::int32_t trophy);

    // Event flags 0..4,607. A name's flag number is the first word of its "r_eventflag" row
    // (-1 without the sheet or the row); an unknown name reads false and is reported and not
    // set. In the locked mode only the flag of "flg_sys_ptl" changes.
    static std::int32_t eventFlagNumber(const FixedName& name);
    bool getEventFlag(const FixedName& name) const;
    void setEventFlag(const FixedName& name, bool on);
    bool testEventFlagNumber(std::int32_t number) const;  // false outside 0..4,607
    // By number: outside 0..4,607 (a negative number too) reported and ignored.
    void setEventFlagNumber(std::int32_t number, bool on);

    // The 288 signed 16-bit work values (0 outside, reported).
    std::int32_t getPartyTableValue(std::int32_t index) const;
    // Ignored while locked; an index outside is reported and ignored; a value outside
    // -32,768..32,767 is reported and stored at the nearer end.
    void setPartyTableValue(std::int32_t index, std::int32_t value);

    // Keyed values: the slot holding the key gets the value, else the first empty slot
    // (key -1) takes both; with 32 other keys nothing is stored. Reading an absent key: 0.
    void setKeyedValue(std::int16_t key, std::int16_t value);
    std::int16_t getKeyedValueOf(std::int16_t key) const;
    // The content mask and the value last acknowledged (the latter not saved).
    std::uint32_t getContentMask() const { return contentMask_; }
    void setContentMask(std::uint32_t value) { contentMask_ = value; }
    void acknowledgeContentMask(std::uint32_t value) { contentMask_ = contentMaskSeen_ = value; }
    // False when one of bits 1..4 is set in the mask and clear in the acknowledged value.
    bool isContentMaskSeen() const { return (contentMask_ & ~contentMaskSeen_ & 0x1Eu) == 0; }
    // The zone layer's two state words (not saved; -1 after a reset): the setters answer the
    // value stored.
    std::int32_t getZoneStateWordA() const { return zoneStateWordA_; }
    std::int32_t getZoneStateWordB() const { return zoneStateWordB_; }
    std::int32_t setZoneStateWordA(std::int32_t value) { return zoneStateWordA_ = value; }
    std::int32_t setZoneStateWordB(std::int32_t value) { return zoneStateWordB_ = value; }
    // The zone's and the script's place names, saved beside the area names.
    const FixedName& getZoneAreaName() const { return zoneAreaName_; }
    void setZoneAreaName(const FixedName& name) { zoneAreaName_ = name; }
    const FixedName& getScriptAreaName() const { return scriptAreaName_; }
    void setScriptAreaName(const FixedName& name) { scriptAreaName_ = name; }
    // Two names and a third kept in their 16 bytes as given (saved unpacked); the raw name
    // has no setter of its own: a load brings it. Its text form holds at most 15 characters.
    void setRawValues(const FixedName& a, const FixedName& b) {
        std::memcpy(rawValueA_, a.chars, sizeof rawValueA_);
        std::memcpy(rawValueB_, b.chars, sizeof rawValueB_);
    }
    void getRawValues(FixedName* a, FixedName* b) const {
        if (a != nullptr) std::memcpy(a->chars, rawValueA_, sizeof rawValueA_);
        if (b != nullptr) std::memcpy(b->chars, rawValueB_, sizeof rawValueB_);
    }
    FixedName getRawName() const {
        FixedName n{};
        std::memcpy(n.chars, rawName_, sizeof rawName_);
        return n;
    }
    // Script mode words 0..6 (0 and nothing stored outside).
    std::int32_t getScriptModeWord(std::int32_t slot) const;
    void setScriptModeWord(std::int32_t slot, std::int32_t value);
    // Field quest bits 0..671 of blocks 0 (A) and 1 (B); false and nothing stored outside.
    bool testFieldQuestBit(std::int32_t block, std::int32_t bit) const;
    void setFieldQuestBit(std::int32_t block, std::int32_t bit, bool on);

    // The navigation map: 32 entries keyed by (map number high byte, low byte, sub-map low
    // byte), taken in order and never freed, each with 128 bytes of pending reveal bits and
    // 128 committed. -1 stands for no entry.
    static constexpr std::int32_t kNaviMapEntries = 32;
    static constexpr std::int32_t kNaviMapBytes = 128;
    // -1 at the first free entry; all 32 used with no match is reported.
    std::int32_t findNaviMapEntry(std::int32_t map, std::int32_t subMap);
    // A new key takes the first free entry; with all used, two reports and entry 0. A new
    // entry's bits start cleared.
    std::int32_t getOrAddNaviMapEntry(std::int32_t map, std::int32_t subMap);
    bool setNaviMapPending(std::int32_t entry, const std::uint8_t* bits);  // 128 bytes
    bool getNaviMapPending(std::int32_t entry, std::uint8_t* out) const;
    bool commitNaviMap(std::int32_t map, std::int32_t subMap);  // committed |= pending; pending = 0
    // Cells 0..1,023 (others false); true for every cell while the reveal switch is on.
    bool isNaviMapCellRevealed(std::int32_t map, std::int32_t subMap, std::int32_t cell);
    bool isNaviMapTouched(std::int32_t map, std::int32_t subMap);
    // Eight bytes per "r_searchitem" row 0..255 (0 and nothing stored outside).
    std::int32_t getSearchItemValue(std::int32_t row, std::int32_t index) const;
    void setSearchItemValue(std::int32_t row, std::int32_t index, std::int32_t value);
    // Five 32-bit words selected by "r_annalis" rows 0..4.
    bool testHistoryBit(std::int32_t row, std::int32_t bit) const;
    void setHistoryBit(std::int32_t row, std::int32_t bit, bool on);
    // A word per row in two banks; bit 8 of the row's bit word picks the bank (0 and nothing
    // stored outside rows 0..4).
    static constexpr std::int32_t kHistoryBankBit = 8;
    std::int32_t getHistoryValue(std::int32_t row) const;
    void setHistoryValue(std::int32_t row, std::int32_t value);
    // The single word of history bits 0..31 (false and nothing stored outside).
    bool testHistoryBit(std::int32_t bit) const;
    void setHistoryBit(std::int32_t bit, bool on);
    // The current phase of a history row 0..4: bit 8 of its word; 0 outside.
    std::int32_t getHistoryPhase(std::int32_t row) const;
    // One bit per "r_gatetab" row 0..255.
    bool testGateFlag(std::int32_t row) const;
    void setGateFlag(std::int32_t row, bool on);
    // Notice-point flags 0..2,047 (false and nothing stored outside).
    bool testNoticePointFlag(std::int32_t bit) const {
        return bit >= 0 && bit < kNoticePointFlags && noticePointFlags_.test(std::size_t(bit));
    }
    void setNoticePointFlag(std::int32_t bit, bool on) {
        if (bit >= 0 && bit < kNoticePointFlags) noticePointFlags_.set(std::size_t(bit), on);
    }
    // The teleport points' unlock and visited bits, points 0..15 (false and nothing stored
    // outside). The saved section has no room for them: they last for the session.
    bool testTeleportBit(std::int32_t table, std::int32_t point) const {
        return table >= 0 && table < 2 && point >= 0 && point < kTeleportPoints && (teleportBits_[table] >> point & 1u) != 0;
    }
    void setTeleportBit(std::int32_t table, std::int32_t point, bool on) {
        if (table < 0 || table >= 2 || point < 0 || point >= kTeleportPoints) return;
        const std::uint16_t bit = std::uint16_t(1u << point);
        teleportBits_[table] = on ? std::uint16_t(teleportBits_[table] | bit) : std::uint16_t(teleportBits_[table] & ~bit);
    }
    static constexpr std::int32_t kTeleportPoints = 16, kTeleportUnlocked = 0, kTeleportVisited = 1;
    // A 64-bit mask per "r_zonelist" row 0..31 (0 and nothing stored outside, bits 0..63).
    std::uint64_t getZoneMask(std::int32_t row) const { return row >= 0 && row < kZoneMaskRows ? zoneMasks_[row] : 0; }
    bool setZoneMaskBit(std::int32_t row, std::int32_t bit, bool on);
    std::int32_t getPartyWord(std::int32_t which) const { return which == 0 || which == 1 ? partyWords_[which] : 0; }
    void setPartyWord(std::int32_t which, std::int32_t value) {
        if (which == 0 || which == 1) partyWords_[which] = value;
    }
    std::int32_t getPartyCounter(std::int32_t index) const {
        return index == 0 || index == 1 ? partyCounters_[index] : 0;
    }
    void setPartyCounter(std::int32_t index, std::int32_t value) {
        if (index == 0 || index == 1) partyCounters_[index] = value;
    }
    std::uint32_t getMemberSlotMask() const { return memberSlotMask_; }
    void setMemberSlotMask(std::uint32_t mask) { memberSlotMask_ = mask; }

    // Item statistics by item number (the "r_item" row id mod 1000) and by kind. Counters
    // saturate; numbers and kinds outside their tables are not counted.
    std::uint32_t getItemUseCount(std::int32_t number) const;
    void addItemCounter16(std::int32_t number, std::int32_t amount);     // numbers 0..255
    std::int32_t getItemCounter16(std::int32_t number) const;
    // The category buy tally of "r_item" category 0..9.
    void addItemCategoryCounter(std::int32_t category, std::int32_t amount);
    std::uint32_t getItemCategoryCounter(std::int32_t category) const;
    // count of the item obtained, by its kind: general items (0) in the get counts with
    // "it_elixir" asking for trophy 30, weapons, shields, accessories, abilities and
    // materials in their get counts (saturating), decorations and costumes as their get bit.
    // Acquisitions of single pieces pass 1.
    void recordObtained(const FixedName& name, std::int32_t count);
    std::uint32_t getItemKindCounter(std::int32_t kind) const;  // the category sell tally
    std::int32_t getWeaponCounter(std::int32_t number) const;
    std::int32_t getShieldCounter(std::int32_t number) const;
    // The accessory's get count (numbers 0..255), raised when an upgrade yields it; stops at
    // 255. A name without a row or past the table counts nothing.
    void countAccessory(const FixedName& name);
    std::int32_t getAccessoryCounter(std::int32_t number) const;
    // The trophy item raises both key-item counters by a positive amount, each stopping at
    // 255; the answer is counter B, the one its trophy counts.
    std::int32_t addTrophyItemCount(std::int32_t amount);
    std::int32_t getTrophyItemCount() const { return keyItemCountB_; }
    void markItemObtained(std::int32_t number);  // numbers 0..127
    // The battle backup of the bags: unless one is held, the bag set is backed up and the 64
    // item-use counts copied aside; a restore puts both back while the backup is held.
    void backupItemBags();
    void restoreItemBags();
    bool isItemMarkedObtained(std::int32_t number) const;

    // The play records. Every per-item table is indexed by the item number ("r_item" row id
    // mod 1,000); itemIndex answers it for a table of that size, or -1 past the table and
    // for a name without a row, and every item operation below changes nothing at -1.
    static std::int32_t itemIndex(const FixedName& name, std::int32_t tableSize);
    // Kinds 0..9 with a table of their own: the category tallies; others count nothing.
    void countCategoryBuy(const FixedName& name, std::int32_t count);
    // Also the weapon (kind 1), material (3) or shield (9) sell table.
    void countSell(const FixedName& name, std::int32_t count);
    // Weapons (kind 1) and shields (9): the modification count; the index, or -1.
    std::int32_t countWeaponOrShieldMod(const FixedName& name, std::int32_t count);
    void countAbilityMod(const FixedName& name);
    void countMaterialUse(const FixedName& name, std::int32_t count);
    // Index in the low word and the new count in the high word; 0 without a row.
    std::int32_t countItemUse(const FixedName& name);
    void uncountItemUse(const FixedName& name);  // a non-zero use count less one
    void markCostumeColor(const FixedName& name);
    // The get bit; its first setting asks for trophy 29 at the 30th costume and trophy 31
    // for "cos_ba04".
    void markCostumeObtained(const FixedName& name);
    void markDecorationObtained(const FixedName& name);
    // Marks of costumes, weapons, shields, accessories (256) and decorations (384).
    void setNewMark(const FixedName& name, bool on);
    // 1 for no row, no number, a kind without marks or an index past its table.
    std::int32_t hasNewMark(const FixedName& name) const;
    // Weapons, accessories and shields: a non-zero get count; decorations and costumes: the
    // get bit; other kinds and unknown names: false.
    bool wasEverObtained(const FixedName& name) const;
    // Table entries widened to 32 bits (0 outside); which names the table by its saved name.
    enum class ItemTable : std::int32_t {
        kItemUse, kItemGet, kWeaponGet, kWeaponSell, kWeaponMod, kShieldGet, kShieldSell, kShieldMod,
        kAccessoryGet, kAbilityGet, kAbilityMod, kMaterialGet, kMaterialUse, kMaterialSell, kCostumeGet,
        kCostumeColor, kDecorationGet, kCategoryBuy, kCategorySell
    };
    std::uint32_t getItemRecord(ItemTable table, std::int32_t index) const;

    // Species 0..127 (others ignored): the extinction times once and its count, the
    // defeated count (saturating at 65,535).
    void recordExtinction(std::int32_t species);
    void addDefeatedCount(std::int32_t species, std::int32_t count);
    std::uint32_t getExtinctRealTime(std::int32_t species) const;
    std::uint32_t getExtinctGameTime(std::int32_t species) const;
    std::int32_t getExtinctCount(std::int32_t species) const;
    std::int32_t getDefeatedCount(std::int32_t species) const;
    // The boss index of a battle id and back, over "r_bt_score_rslt" (-1 none).
    static std::int32_t bossIndexOf(std::int32_t battleId);
    static std::int32_t battleIdOf(std::int32_t bossIndex);
    // Difficulty 0..2 and a battle id whose boss index is 0..63; anything else changes
    // nothing and reads 0.
    void countBossTry(std::int32_t difficulty, std::int32_t battleId);
    void countBossDefeat(std::int32_t difficulty, std::int32_t battleId);
    void recordBossTime(std::int32_t difficulty, std::int32_t battleId);
    std::int32_t getBossTryCount(std::int32_t difficulty, std::int32_t boss) const;
    std::int32_t getBossDefeatedCount(std::int32_t difficulty, std::int32_t boss) const;
    std::uint32_t getBossGameTime(std::int32_t difficulty, std::int32_t boss) const;
    // The best score the battle-result store keeps for the boss; 0 without one.
    static std::int32_t getBossScore(std::int32_t difficulty, std::int32_t boss);
    // Trophy 0..63 (others ignored): its times once; entry 0 once trophies 1..43 the trophy
    // layer knows all have times.
    void recordTrophyTime(std::int32_t trophy);
    void recordUnlockedTrophyTimes();
    void recordDlcTimes();  // contents 0..63 found present, once each
    std::uint32_t getTrophyRealTime(std::int32_t trophy) const;
    std::uint32_t getTrophyGameTime(std::int32_t trophy) const;
    std::uint32_t getDlcRealTime(std::int32_t content) const;
    std::uint32_t getDlcGameTime(std::int32_t content) const;
    // Bits 0..63 (others change nothing and read false).
    void setDailyBitA(std::int32_t bit, bool on);
    bool testDailyBitA(std::int32_t bit) const;
    void setDailyBitB(std::int32_t bit, bool on);
    bool testDailyBitB(std::int32_t bit) const;
    // The four totals, each +1 unless already 2,147,483,647.
    void countPostItemBuy();
    void countDropItemGet();
    void countTreasureBox();
    void countTreasureBoxGp();
    std::uint32_t getPostItemBuyCount() const { return postItemBuyCount_; }
    std::uint32_t getDropItemGetCount() const { return dropItemGetCount_; }
    std::uint32_t getTreasureBoxCount() const { return treasureBoxCount_; }
    std::uint32_t getTreasureBoxGpCount() const { return treasureBoxGpCount_; }
    void setPlayCount(std::uint32_t count) { playCount_ = count; }
    void countPlaythrough();  // +1 unless already 2,147,483,647
    // Real time: UTC seconds since 1970 in 32 bits; game time: whole seconds of play.
    std::uint32_t realTimeNow() const;
    std::uint32_t gameTimeNow() const;

    // Zeroes the 40-byte record, the 112-byte record, six words and a 16-byte name.
    void clearRecordA();
    // Zeroes the sixteen name pairs and the 32 bytes after them.
    void clearRecordB();

private:
    DatabasePartyManager();
    // The payload in order, one call per field; Io writes or reads (PartyManagerSave.cpp).
    template <class Io>
    void transferPayload(Io& io);
    void restoreMember(DatabasePartyMember& m, bool quick);

    // Saved groups no operation of this build reads yet; kept so a load saves them again.
    std::int32_t currentZoneId_ = 0;
    std::int16_t keyed_[32][2] = {};  // {key (-1 empty), value}
    std::uint32_t contentMask_ = 0;
    std::uint32_t contentMaskSeen_ = 0;
    FixedName zoneAreaName_{};
    FixedName scriptAreaName_{};
    std::uint32_t gpWordB_ = 0;
    std::uint32_t qvtLossWord_ = 0;
    std::uint8_t byteFlags_[16] = {};
    FixedName auxNames_[3] = {};  // the last three auxiliary names; the others are stored names
    FixedName auxPairNames_[2][3] = {};
    std::uint32_t auxPairValues_[2][3] = {};
    std::uint8_t naviMap_[32][132] = {};
    std::uint8_t naviMapRevealed_[32][132] = {};
    std::uint32_t newMarks_[32] = {};  // costume 4, weapon 4, shield 4, accessory 8, decoration 12 words
    std::uint32_t reservedBits_[32] = {};
    std::int32_t historyValuesA_[2][kHistoryWords] = {};
    std::uint32_t historyBitWord_ = 0;
    std::uint32_t fieldWordE_ = 0;
    std::uint8_t reservedBlockA_[21472] = {};
    std::uint32_t pairWordC_ = 0;
    std::uint32_t pairWordD_ = 0;
    std::uint8_t rawValueA_[16] = {};
    std::uint8_t rawValueB_[16] = {};
    std::uint8_t rawName_[16] = {};
    std::uint8_t questClearCounts_[kTable150Entries] = {};
    std::uint32_t itemGetCounts_[64] = {};
    std::uint32_t extinctRealTimes_[128] = {};
    std::uint32_t extinctGameTimes_[128] = {};
    std::uint8_t extinctCounts_[128] = {};
    std::uint16_t defeatedCounts_[128] = {};
    std::uint16_t bossTryCounts_[3][64] = {};
    std::uint16_t bossDefeatedCounts_[3][64] = {};
    std::uint32_t bossGameTimes_[3][64] = {};
    std::uint32_t trophyRealTimes_[64] = {};
    std::uint32_t trophyGameTimes_[64] = {};
    std::uint32_t dailyBitsA_[2] = {};
    std::uint32_t dlcRealTimes_[64] = {};
    std::uint32_t dlcGameTimes_[64] = {};
    std::uint32_t dailyBitsB_[2] = {};
    std::uint8_t weaponSellCounts_[128] = {};
    std::uint16_t weaponModCounts_[128] = {};
    std::uint8_t shieldSellCounts_[128] = {};
    std::uint16_t shieldModCounts_[128] = {};
    std::uint32_t costumeGetFlags_[4] = {};
    std::uint32_t costumeColorFlags_[4] = {};
    std::uint32_t decorationGetFlags_[12] = {};
    std::uint8_t abilityGetCounts_[1280] = {};
    std::uint8_t abilityModCounts_[1280] = {};
    std::uint16_t materialUseCounts_[256] = {};
    std::uint16_t materialSellCounts_[256] = {};
    std::uint32_t startTime_ = 0;
    std::uint32_t playCount_ = 0;
    std::uint32_t postItemBuyCount_ = 0;
    std::uint32_t dropItemGetCount_ = 0;
    std::uint32_t treasureBoxCount_ = 0;
    std::uint32_t treasureBoxGpCount_ = 0;
    std::uint8_t reservedBlockB_[16384] = {};
    std::int32_t progressValue_ = 0;
    std::int64_t playTimeAtSave_ = -1;
    std::int32_t zoneStateWordA_ = -1;
    std::int32_t zoneStateWordB_ = -1;
    void resetFieldQuestRecord();
    ItemBagSet bags_;
    DatabaseParty party_;
    DatabasePartyMember members_[kPartyMemberSlots] = {DatabasePartyMember(0), DatabasePartyMember(1),
                                                       DatabasePartyMember(2)};
    Gf::GfIdNodeList memberIds_{kPartyMemberSlots};
    std::int32_t memberCount_ = 0;
    FixedName lookupName_{};
    std::int32_t lookupHandle_ = -1;
    bool lookupValid_ = false;
    std::int32_t currentPartyIndex_ = 0;
    std::int32_t money_ = 0;
    std::int32_t moneySpent_ = 0;
    std::int32_t moneyEarned_ = 0;
    std::int32_t moneyRecord_ = 0;
    std::int32_t gp_ = 0;
    std::int32_t maxGp_ = 0;
    std::int32_t gpAux_ = 0;
    std::uint32_t gpSpent_[kGpSpentKinds] = {};
    bool usedGpBackupValid_ = false;
    std::uint32_t usedGpBackup_[kGpSpentKinds] = {};
    std::int64_t playTicks_ = 0;
    std::int64_t worldTime_ = 0;
    std::int64_t elapsedMs_ = 0;
    std::int64_t timeValue2_ = 0;
    std::int64_t timeValue3_ = 0;
    std::uint32_t steps_ = 0;
    std::int32_t storedWord_ = 0;
    std::int32_t scriptWords_[kScriptWordCount] = {};
    FixedName storedName_{};
    FixedName nameTable_[kNameTableEntries] = {};
    FixedName historyName_{};
    FixedName secondName_{};
    FixedName thirdName_{};
    std::uint32_t saveStepFlag_ = 0;
    LifeValues life_;
    bool locked_ = false;
    std::uint16_t table150_[kTable150Entries][kTable150Slots] = {};
    std::bitset<kTable150Entries> kind150_[kTableKinds];
    std::bitset<kTable150Entries> progress150_;
    std::uint32_t firstSetTime_[kTable150Entries] = {};
    std::uint32_t firstSetPlay_[kTable150Entries] = {};
    std::uint16_t table512_[kTable512Entries][kTable512Slots] = {};
    std::bitset<kTable512Entries> kind512_[kTableKinds];
    std::bitset<kTable512Entries> bits512_;
    std::bitset<kEventFlagCount> eventFlags_;
    std::uint8_t byteTable_[kByteTableSize];
    std::uint32_t fieldQuestBlocks_[kFieldQuestBlocks][kFieldQuestBlockWords] = {};
    std::uint8_t keyItemCountA_ = 0;
    std::uint8_t keyItemCountB_ = 0;
    std::uint16_t table288_[kPartyTableEntries] = {};
    std::uint8_t searchItems_[kSearchItemRows][kSearchItemBytes] = {};
    std::uint32_t historyBits_[kHistoryWords] = {};
    std::int32_t historyValues_[2][kHistoryWords] = {};
    std::uint32_t gateFlags_[kGateRows / 32] = {};
    std::uint64_t zoneMasks_[kZoneMaskRows] = {};
    std::bitset<kNoticePointFlags> noticePointFlags_;
    std::uint16_t teleportBits_[2] = {};
    std::uint32_t memberSlotMask_ = 0;
    std::int32_t partyWords_[2] = {};
    std::int32_t partyCounters_[2] = {};
    std::uint32_t itemUse_[64] = {};
    std::uint32_t itemUseBackup_[64] = {};  // not saved: a battle's copy
    std::uint16_t itemCounters16_[256] = {};
    std::uint32_t itemCategoryCounters_[kItemBagCategories] = {};
    std::uint32_t itemKindCounters_[kItemBagCategories] = {};
    std::uint8_t weaponCounters_[128] = {};
    std::uint8_t shieldCounters_[128] = {};
    std::uint8_t accessoryCounters_[256] = {};
    std::bitset<128> itemObtained_;
    std::uint32_t rewardCounters_[kRewardSlots] = {};
    std::uint64_t rewardDelivered_ = 0;
    std::uint32_t trophyRewardWords_[kRewardSlots] = {};
    std::uint64_t trophyRewardDelivered_ = 0;
    std::uint8_t recordA40_[40] = {};
    std::uint8_t recordA112_[112] = {};
    std::int32_t recordAWords_[6] = {};
    FixedName recordAName_{};
    FixedName recordBNames_[16][2] = {};
    std::uint8_t recordBTail_[32] = {};
    FixedName areaDefault_[2] = {};
    FixedName areaOverride_[2] = {};
    float locationPosition_[4] = {};
    FixedName named_[std::int32_t(StoredName::kCount)] = {};
    std::uint8_t storedBlock_[32] = {};
    Varn::Kiva::Engine::Math::Vector savedDirection_{0.0f, 0.0f, 0.0f, 0.0f};
    Varn::Kiva::Engine::Math::Vector savedPosition_{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t defaultSaveKind_ = 0;
    FixedName locationId_{};
    std::uint8_t locationKind_ = 0;
};

// Whether a style of the current party holds the equipment piece (the ability item); false
// without a party manager.
bool isEquippedInAnyStyle(std::int32_t equipmentId);
bool isAbilityInAnyStyle(std::int32_t abilityId);

}  // namespace vireo::db
