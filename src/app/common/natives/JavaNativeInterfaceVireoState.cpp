/*
 * Implements the natives of the script class Game, covering application state, save data,
 * configuration, menus, quests, party, history records, the staff roll and field messages. A
 * native takes its arguments off the VM stack, asks the application's hook table, the database,
 * the GUI or the field, and pushes an answer where the script expects one. Application hooks can
 * be null; such a native then logs its own name and, if it has a result, pushes a fixed one.
 * Lasting state stays in those services, as nothing here is kept between calls. The table near the
 * end binds script names to functions and is handed out through two accessors.
 */
#include "JavaNativeInterfaceVireo.h"

#include "JavaNativeInterfaceVireoLocal.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/db/api/DebugDatabase.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/MessageManager.h>
#include <app/common/main/RegionSettings.h>
#include <app/osdep/win/trophy/TrophyCore.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::lang::java::natives {
namespace {

using namespace game;

constexpr std::uint32_t kScriptErrorRole = 21;

// --- application and zone ---

bool applicationFlag(std::uint32_t bit) {
    // A missing hook is not reported here, because the database has its own flag word to fall back
    // on. The shift binds tighter than the mask, so bit 9 of 0x200 gives 0x200 >> 9 = 1. The bit
    // must be below 32.
    std::uint32_t (*flags)() = application().applicationFlags;
    return ((flags ? flags() : db::getApplicationFlags()) >> bit & 1u) != 0;
}

void getMainState(VmContext* c) {
    if (std::int32_t (*state)() = application().mainState) {
        pushInt(c, state());
        // This return keeps the stack balanced: falling through would push the fallback -1 on top
        // of the real state. The other natives with a fallback answer follow the same pattern.
        return;
    }
    logAbsent("getMainState");
    pushInt(c, -1);
}

// Arguments come off the stack last first, so a script passes (trigger, parameter, name). All
// three are popped before the hook is tested, which leaves the stack right even when there is
// nobody to send to.
void sendMainTrigger(VmContext* c) {
    const FixedName name = popName(c);
    const std::int32_t parameter = popInt(c);
    const std::int32_t trigger = popInt(c);
    if (auto send = application().sendMainTrigger)
        send(trigger, parameter, name);
    else
        logAbsent("sendMainTrigger");
}

void startSaveDataCreator(VmContext*) {
    if (void (*start)() = application().startSlotCheck)
        start();
    else
        logAbsent("startSaveDataCreator");
}

// Without the hook the answer is 1, idle, so a script that loops until the check has finished does
// not wait forever.
void isSaveDataCreatorIdle(VmContext* c) {
    if (bool (*idle)() = application().slotCheckIdle) {
        pushInt(c, idle() ? 1 : 0);
        return;
    }
    logAbsent("isSaveDataCreatorIdle");
    pushInt(c, 1);
}

// A missing hook and a read that returns false end the same way, with a log line and 0. A script
// therefore can't tell a failed read from a real status of 0.
void getSaveDataCreatorValue(VmContext* c) {
    std::int32_t status = 0;
    if (bool (*read)(std::int32_t*) = application().saveLoadStatus) {
        if (read(&status)) {
            pushInt(c, status);
            return;
        }
    }
    logAbsent("getSaveDataCreatorValue");
    pushInt(c, 0);
}

// The result of the slot check the two rows before it start and poll.
void getSaveDataCreatorResult(VmContext* c) {
    std::int32_t count = 0;
    if (bool (*read)(std::int32_t*) = application().slotCheckResult) {
        if (read(&count)) {
            pushInt(c, count);
            return;
        }
    }
    // Reached with no hook and also when the read fails. The -1 keeps both apart from a count of
    // 0.
    logAbsent("getSaveDataCreatorResult");
    pushInt(c, -1);
}

// Each call makes at most one call of the save step, so the script has to call again to move the
// work along. The step's answer is pushed only when it returns true; otherwise the script gets -1.
void runSaveDataCreator(VmContext* c) {
    std::int32_t answer = 0;
    if (bool (*step)(std::int32_t*) = application().saveStep) {
        if (step(&answer)) {
            pushInt(c, answer);
            return;
        }
    }
    logAbsent("runSaveDataCreator");
    pushInt(c, -1);
}

void pollMainReload(VmContext* c) {
    if (std::int32_t (*poll)() = application().pollMainReload) {
        pushInt(c, poll());
        return;
    }
    logAbsent("pollMainReload");
    pushInt(c, 0);
}

void releaseMainLoadedFile(VmContext*) {
    if (void (*release)() = application().releaseMainLoadedFile)
        release();
    else
        logAbsent("releaseMainLoadedFile");
}

// The hook counts in unsigned milliseconds while script integers are signed. From 2,147,483,648
// ms, a little under 25 days, the cast gives negative numbers, so scripts should compare
// differences, not absolute values.
void getRunningTimeMs(VmContext* c) {
    if (std::uint32_t (*ms)() = application().runningTimeMs) {
        pushInt(c, std::int32_t(ms()));
        return;
    }
    logAbsent("getRunningTimeMs");
    pushInt(c, 0);
}

// Tests one bit of the second flag word. Unlike applicationFlag there is no database word to fall
// back on, so a missing hook reads as a clear bit. The caller passes its own row name so that the
// log line tells which native asked.
bool secondFlag(const char* native, std::uint32_t bit) {
    if (std::uint32_t (*flags)() = application().applicationSecondFlags) return (flags() >> bit & 1u) != 0;
    logAbsent(native);
    return false;
}

void isAppSecondFlag3(VmContext* c) { pushBool(c, secondFlag("isAppSecondFlag3", 3)); }

// The field is ready in zone state 0 with bit 2 of the second flag word set.
void isFieldReadyFlag(VmContext* c) {
    // The state starts at -1 so that it can't pass for zone state 0 unless the hook has written
    // it.
    std::int32_t state = -1;
    bool (*zone)(std::int32_t*) = application().zoneState;
    if (!zone || !zone(&state)) {
        logAbsent("isFieldReadyFlag");
        pushBool(c, false);
        return;
    }
    // The second flag word is read only when the zone state is 0; in other states a missing flag
    // hook is not even logged.
    pushBool(c, state == 0 && secondFlag("isFieldReadyFlag", 2));
}

void getRunMode(VmContext* c) { pushInt(c, db::getRunMode()); }

// The bit is a template argument because a table row holds a plain function taking only the
// context. Each bit a script may ask for thus becomes its own function, as with 9 and 30 in the
// table.
template <std::uint32_t Bit>
void isApplicationFlag(VmContext* c) {
    pushBool(c, applicationFlag(Bit));
}

void isAppFlag28or29(VmContext* c) { pushBool(c, applicationFlag(28) || applicationFlag(29)); }

void setAppFlag28(VmContext* c) {
    // Popped before the hook is looked up, so the argument leaves the stack in either case. Any
    // nonzero value sets the flag.
    const std::int32_t value = popInt(c);
    if (void (*set)(std::uint32_t, bool) = application().setApplicationFlag)
        set(28, value != 0);
    else
        logAbsent("setAppFlag28");
}

// --- trophies ---

void unlockTrophy(VmContext* c) { trophy::requestUnlock(popInt(c)); }
// The low byte of the trophy's info: 1 unlocked, 0 locked, 0xff a trophy the store does not list.
void queryTrophy(VmContext* c) { pushInt(c, std::int32_t(std::uint8_t(trophy::info(popInt(c))))); }

// --- configuration, language and area ---

void setConfigFlag(VmContext* c) {
    // The value was pushed last and must come off first. It gets its own statement because C++
    // does not fix the order in which two pops inside one argument list would run. The other
    // two-argument setters are split for the same reason.
    const std::int32_t value = popInt(c);
    db::setConfigFlag(std::uint32_t(popInt(c)), value);
}
void setConfigValue(VmContext* c) {
    const std::int32_t value = popInt(c);
    db::setConfigValue(std::uint32_t(popInt(c)), value);
}
void getConfigFlag(VmContext* c) {
    // The bit is popped ahead of the test below: inside the && it would stay on the stack whenever
    // there is no configuration.
    const std::int32_t bit = popInt(c);
    pushInt(c, db::hasDatabaseConfig() && db::getConfigFlag(bit) ? 1 : 0);
}
void getConfigValue(VmContext* c) { pushInt(c, db::getConfigValue(std::uint32_t(popInt(c)))); }
void getLanguageIndex(VmContext* c) { pushInt(c, main::getLanguageIndex()); }
void getArea(VmContext* c) { pushInt(c, main::getArea()); }

void isMenuUnlocked(VmContext* c) { pushInt(c, db::isMenuUnlocked(popInt(c)) ? 1 : 0); }
void isMenuFlagSet(VmContext* c) { pushInt(c, db::isMenuFlagSet(popInt(c)) ? 1 : 0); }
void setMenuFlag(VmContext* c) {
    const std::int32_t value = popInt(c);
    db::setMenuFlag(popInt(c), value != 0);
}
// (bit, value): the unlock bit isMenuUnlocked reads, through the menus' own setter.
void setMenuUnlocked(VmContext* c) {
    const std::int32_t value = popInt(c);
    db::setMenuUnlockBit(popInt(c), value != 0);
}
void isMenuGlobalFlagSet(VmContext* c) { pushInt(c, db::isMenuGlobalFlagSet(popInt(c)) ? 1 : 0); }
void setMenuGlobalFlag(VmContext* c) {
    const std::int32_t value = popInt(c);
    db::setMenuGlobalFlag(popInt(c), value != 0);
}
void getMenuBitForRecord(VmContext* c) { pushInt(c, db::getMenuBitForRecord(popName(c))); }
// The record's answer tells the field's GUI (a new record shows its notice).
void unlockMenuRecord(VmContext* c) {
    const std::int32_t value = popInt(c);
    gui::api::notifyFieldGui(db::unlockMenuRecord(popName(c), value));
}
void clearMenuStateA(VmContext*) { db::clearMenuStateA(); }
void clearMenuFlags(VmContext*) { db::clearMenuFlags(); }
void clearMenuGlobalFlags(VmContext*) { db::clearMenuGlobalFlags(); }
void unlockAllMenus(VmContext*) { db::unlockAllMenus(); }

// --- quests: each tests before it sets, so a repeated call changes nothing ---

void startQuest(VmContext* c) {
    // Bit 0 marks a quest as started. The early return also guards acquireQuestNumber, so starting
    // a quest again does not acquire its number a second time.
    const std::int32_t quest = popInt(c);
    if (db::isQuestFlagSet(quest, 0)) return;
    db::setQuestFlag(quest, 0, true);
    db::acquireQuestNumber(quest);
}

// Sets a later bit only on a quest whose started bit 0 is set; on any other quest the call
// silently does nothing. The table uses it with 7 for completion and with 6.
template <std::int32_t Bit>
void markStartedQuest(VmContext* c) {
    const std::int32_t quest = popInt(c);
    if (db::isQuestFlagSet(quest, 0) && !db::isQuestFlagSet(quest, Bit)) db::setQuestFlag(quest, Bit, true);
}

// Steps are shifted up by one because bit 0 means started: step 0 is bit 1 and step 4 is bit 5.
// Step 5 would be bit 6, which markQuestBit6 also sets, so only steps 0 to 4 have bits of their
// own. The started bit is not required here.
void setQuestStep(VmContext* c) {
    const std::int32_t step = popInt(c);
    const std::int32_t quest = popInt(c);
    if (!db::isQuestFlagSet(quest, step + 1)) db::setQuestFlag(quest, step + 1, true);
}

template <std::int32_t Bit>
void isQuestBit(VmContext* c) {
    pushInt(c, db::isQuestFlagSet(popInt(c), Bit) ? 1 : 0);
}

// Must use the same shift as setQuestStep, or a script would read back a neighbouring step.
void isQuestStep(VmContext* c) {
    const std::int32_t step = popInt(c);
    pushInt(c, db::isQuestFlagSet(popInt(c), step + 1) ? 1 : 0);
}

// Only main quests (ids above 2000) may be erased.
// The quest log's category news marks: a script's "shown" is a clear acknowledged bit.
void setQuestHidden(VmContext* c) {
    // A nonzero argument means shown, whatever the row's name suggests. Passing 1 clears the
    // acknowledged bit, and isQuestShown then answers 1 for the same category.
    const bool shown = popInt(c) != 0;
    db::setCategoryAcknowledged(popInt(c), !shown);
}
void isQuestShown(VmContext* c) { pushInt(c, db::isCategoryAcknowledged(popInt(c)) ? 0 : 1); }
// The quest gets its notice (its category becomes available) and the category shows news.
void markQuestNew(VmContext* c) {
    // Takes a quest id, whereas setQuestHidden and isQuestShown take a category directly;
    // questCategory makes the step from one to the other.
    const std::int32_t quest = popInt(c);
    db::setQuestNotice(quest, true);
    db::setCategoryAcknowledged(db::questCategory(quest), false);
}
void isQuestNotNew(VmContext* c) { pushInt(c, db::isQuestNoticed(popInt(c)) ? 0 : 1); }

// Clears all eight bits, from started through the steps to completed, so startQuest accepts the
// quest again and acquires its number anew. Id 2000 is still refused with an error report, 2001 is
// the first that passes. The notice and the category mark stay as they are.
void eraseMainQuest(VmContext* c) {
    const std::int32_t quest = popInt(c);
    if (quest <= 2000) {
        reportDebugError(nullptr, __FILE__, __LINE__, kScriptErrorRole,
                         "メインクエストじゃないのにクエストをなかったことにしようとしてますよ(%d)", quest);
        return;
    }
    for (std::int32_t bit = 0; bit < 8; ++bit) db::setQuestFlag(quest, bit, false);
}

// --- party, items and history records ---

void getPartyRecordName(VmContext* c) { pushName(c, db::getPartyRecordName()); }
void getPartySecondName(VmContext* c) { pushName(c, db::getPartySecondName()); }
void getPartyThirdName(VmContext* c) { pushName(c, db::getPartyThirdName()); }
void setPartyThirdName(VmContext* c) { db::setPartyThirdName(popName(c)); }
// The party manager's step counter, which it caps at 10,000 itself.
void getCappedPartyCounter(VmContext* c) { pushInt(c, std::int32_t(db::getStepCounter())); }

// --- the downloadable-content list, through the GUI facade ---

void requestDlcListRefresh(VmContext* c) {
    // The pushed 0 is constant and says nothing about the refresh; a script learns of its end by
    // polling isDlcListIdle.
    gui::api::requestDlcListRefresh();
    pushInt(c, 0);
}
void isDlcListIdle(VmContext* c) { pushInt(c, gui::api::isDlcListIdle() ? 1 : 0); }

void setLastSelectedHistoryId(VmContext* c) {
    // The setter receives the address of this local, which is valid only until the native returns.
    const FixedName id = popName(c);
    db::setLastSelectedHistoryId(&id);
}
void setLastSelectedOtherHistoryId(VmContext* c) {
    const FixedName id = popName(c);
    db::setLastSelectedChaosHistoryId(&id);
}

// The bag gives up one "opt_silver" whatever name the script passes.
void removeSilverOption(VmContext* c) {
    // The name is not used but must still leave the stack.
    popName(c);
    db::removeItem("opt_silver", 1);
}

constexpr std::int32_t kHistorySheet = 29;

// Cuts count bits out of a word, starting at bit low. With low 21 and count 10 the mask is 1023
// and the result is bits 21 to 30. The count must stay below 32, as a shift by the full width is
// undefined.
std::uint32_t bits(std::uint32_t word, std::uint32_t low, std::uint32_t count) {
    return word >> low & ((1u << count) - 1u);
}

// A history record's packed fields by kind; kinds above 2 read as kind 3.
struct HistoryField {
    // The word is an index for readRecordWord, and low is the field's lowest bit in it. The width
    // is not stored here but given by whoever reads the field.
    std::uint32_t word, low;
};
// The three tables describe neighbouring fields that never cross a word boundary. In word 6, for
// instance, the seven-bit fields of kinds 1 to 3 fill bits 0 to 20 and the ten-bit field of kind 0
// follows at 21. Moving one entry can make it overlap the next.
constexpr HistoryField kTenBit[4] = {{6, 21}, {7, 0}, {7, 10}, {7, 20}};
constexpr HistoryField kSevenBit[4] = {{5, 21}, {6, 0}, {6, 7}, {6, 14}};
constexpr HistoryField kLinkRow[4] = {{4, 20}, {5, 0}, {5, 7}, {5, 14}};

// Clamps the script's number to 0 to 3, so -5 becomes 0 and 7 becomes 3. This is what keeps the
// index inside the four-entry tables, so every native that uses them has to pass through it.
std::int32_t historyKind(std::int32_t kind) { return kind < 0 ? 0 : kind > 3 ? 3 : kind; }

const std::uint8_t* historyRecord(const FixedName& name, const ds::Datasheet** sheet) {
    *sheet = db::getResidentDatasheet(kHistorySheet);
    // A record can be found only in an existing sheet. Callers may therefore use the sheet without
    // a test of its own once the record is not null.
    return *sheet ? (*sheet)->findRecord(name) : nullptr;
}

// Count must be the width of the fields in the table given: 10 goes with kTenBit and 7 with
// kSevenBit. A record that can't be found reads as 0, just like a field that holds 0.
template <const HistoryField* Fields, std::uint32_t Count>
void getHistoryField(VmContext* c) {
    const std::int32_t kind = historyKind(popInt(c));
    const ds::Datasheet* sheet = nullptr;
    const std::uint8_t* record = historyRecord(popName(c), &sheet);
    const HistoryField f = Fields[kind];
    pushInt(c, record ? std::int32_t(bits(ds::readRecordWord(record, f.word), f.low, Count)) : 0);
}

void getHistoryRecordLinkName(VmContext* c) {
    const std::int32_t kind = historyKind(popInt(c));
    const ds::Datasheet* sheet = nullptr;
    const std::uint8_t* record = historyRecord(popName(c), &sheet);
    FixedName out = FixedName::fromText("");
    if (record) {
        const HistoryField f = kLinkRow[kind];
        const auto row = std::int32_t(bits(ds::readRecordWord(record, f.word), f.low, 7));
        // The linked row's id carries kind + 1 in its top byte and the row below it. Kind 2 with
        // row 5 gives 3 << 24 | 5 = 0x03000005. The row has seven bits, at most 127, and so can't
        // reach into the kind.
        sheet->getRowNameById(&out, row | (kind + 1) << 24, true);
    }
    pushName(c, out);
}

// The roll lists the records of "r_staff" in order, up to the first missing one; a record is
// listed when its mode bit, bit 6 and the bit of the area are all set.
constexpr std::int32_t kStaffRollSize = 96;

// Picks the bit a staff record must carry for the current area. Areas may share one: area 1 uses
// bit 3, and so do areas 5 and 6 unless the language is 0, when they use bit 2. Area numbers
// without a case also get bit 2.
std::uint32_t staffAreaBit() {
    switch (main::getArea()) {
    case 1:
        return 1u << 3;
    case 2:
        return 1u << 5;
    case 4:
        return 1u << 4;
    case 5:
    case 6:
        return main::getLanguage() == 0 ? 1u << 2 : 1u << 3;
    default:
        return 1u << 2;
    }
}

// Scripts pass (index, mode) and get the name of the index-th listed record. The empty name comes
// back for a mode other than 0 or 1, a missing sheet, a negative index or an index past the last
// listed record.
void getStaffRollName(VmContext* c) {
    const std::int32_t mode = popInt(c);
    const std::int32_t index = popInt(c);
    FixedName found = FixedName::fromText("");
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager ? manager->find(FixedName::fromText("r_staff")) : nullptr;
    if (sheet && (mode == 0 || mode == 1)) {
        // All three bits are required together. Mode 1 in area 2 wants 2 + 64 + 32 = 98; a record
        // whose word holds 96 lacks the mode bit and is skipped.
        const std::uint32_t wanted = (1u << mode) | (1u << 6) | staffAreaBit();
        std::int32_t listed = 0;
        // Every call counts from the first record again. The second condition ends the walk once
        // the wanted record has been counted, and stops a negative index before the first lookup.
        for (std::int32_t j = 0; j < kStaffRollSize && listed <= index; ++j) {
            // The longest name, "staff_id_0095", takes 14 bytes with its terminator, so 16 are
            // enough while the roll stays below 10,000,000 entries.
            char name[16];
            formatString(name, sizeof name, "staff_id_%04d", j);
            const std::uint8_t* record = sheet->findRecord(FixedName::fromText(name));
            if (!record) break;
            if ((ds::readRecordWord(record, 1) & wanted) != wanted) continue;
            // Only records that passed the mask are counted, so index 2 means the third listed
            // record and not staff_id_0002. Word 0 refers to the text in the sheet that becomes
            // the name.
            if (listed++ == index) found = FixedName::fromText(sheet->text(ds::readRecordWord(record, 0)));
        }
    }
    pushName(c, found);
}

// --- ordered field message kinds ---

// Rows 170 and 171 name their kind by index; an index outside the table changes nothing.
constexpr std::int32_t kFieldMessageKindBits[] = {7, 8, 12, 13, 14, 15};

// Gives the kinds held by the field's message manager, or null when there is no field interface.
// Callers fetch the pointer anew on each call and do not keep it.
field::FieldMessageKinds* fieldMessageKinds(const char* native) {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    if (!root) logAbsent(native);
    return root ? &root->messageManager().kinds() : nullptr;
}

// Turns a script's index into a bit number: index 2 gives 12, while -1 and 6 both give -1. The
// bound comes from the table's size and follows when entries are added.
std::int32_t fieldMessageKindBit(std::int32_t index) {
    return index >= 0 && index < std::int32_t(sizeof kFieldMessageKindBits / sizeof kFieldMessageKindBits[0])
               ? kFieldMessageKindBits[index]
               : -1;
}

void setFieldMessageKindByIndex(VmContext* c) {
    // The index is checked before the field is looked up, so a bad index returns without a log
    // line.
    const std::int32_t bit = fieldMessageKindBit(popInt(c));
    if (bit < 0) return;
    if (field::FieldMessageKinds* kinds = fieldMessageKinds("setFieldMessageKindByIndex")) kinds->setBit(bit);
}
void requestFieldMessageKindByIndex(VmContext* c) {
    const std::int32_t bit = fieldMessageKindBit(popInt(c));
    if (bit < 0) return;
    if (field::FieldMessageKinds* kinds = fieldMessageKinds("requestFieldMessageKindByIndex")) {
        // The bit is set before the request for that same kind goes out;
        // setFieldMessageKindByIndex stops after the first of these two steps.
        kinds->setBit(bit);
        kinds->requestKind(bit);
    }
}

// --- rows whose service is not in this build: the absent answer and one line ---

template <const char* Name, int Pops>
void absentNothing(VmContext* c) {
    // Drops raw slots, since nobody reads the arguments. Pops has to equal the number of slots the
    // script passes, otherwise the caller's stack is left shifted.
    for (int i = 0; i < Pops; ++i) popSlot(c);
    logAbsent(Name);
}
template <const char* Name, int Pops, std::int32_t Answer>
void absentAnswering(VmContext* c) {
    // The arguments must go before the answer is pushed; the other way round the loop would take
    // the answer off again.
    for (int i = 0; i < Pops; ++i) popSlot(c);
    logAbsent(Name);
    pushInt(c, Answer);
}
template <const char* Name, int Pops>
void absentEmptyName(VmContext* c) {
    for (int i = 0; i < Pops; ++i) popSlot(c);
    logAbsent(Name);
    pushName(c, FixedName::fromText(""));
}

// --- rows with a fixed answer ---

void answerEmptyName(VmContext* c) {
    // One argument is dropped and nothing is logged, because the empty name is this row's regular
    // answer.
    popSlot(c);
    pushName(c, FixedName::fromText(""));
}

// A string literal can't be a template argument, but a constexpr array with static storage can.
// The macro makes one per name: isListedId gives k_isListedId holding "isListedId", the text that
// is then logged.
#define VIREO_ABSENT_NAME(name) constexpr char k_##name[] = #name
VIREO_ABSENT_NAME(clearMenuStateB);
VIREO_ABSENT_NAME(snapshotMenuProgress);
VIREO_ABSENT_NAME(resetMenuForNewCycle);
VIREO_ABSENT_NAME(resetPartyForNewCycle);
VIREO_ABSENT_NAME(countVisitedMenuRecords);
VIREO_ABSENT_NAME(countMenuRecords);
VIREO_ABSENT_NAME(isListedId);
VIREO_ABSENT_NAME(isMenuRecordMarked);
VIREO_ABSENT_NAME(markMenuRecord);
#undef VIREO_ABSENT_NAME

// Each row ties a class and method name to its function. The strings are separate from the C++
// names, so renaming a function leaves the script side unchanged, and several rows can share one
// template, as completeQuest and markQuestBit6 do. The template numbers belong to the row:
// markMenuRecord drops two slots, isListedId drops one and answers 0.
const NativeRow kRows[] = {
    {"Game", "getRunningTimeMs", &getRunningTimeMs},
    {"Game", "sendMainTrigger", &sendMainTrigger},
    {"Game", "getMainState", &getMainState},
    {"Game", "getRunMode", &getRunMode},
    {"Game", "isAppFlag9", &isApplicationFlag<9>},
    {"Game", "isFieldReadyFlag", &isFieldReadyFlag},
    {"Game", "setConfigFlag", &setConfigFlag},
    {"Game", "setConfigValue", &setConfigValue},
    {"Game", "getConfigFlag", &getConfigFlag},
    {"Game", "getConfigValue", &getConfigValue},
    {"Game", "getLanguageIndex", &getLanguageIndex},
    {"Game", "getArea", &getArea},
    {"Game", "isMenuUnlocked", &isMenuUnlocked},
    {"Game", "setMenuUnlocked", &setMenuUnlocked},
    {"Game", "getMenuBitForRecord", &getMenuBitForRecord},
    {"Game", "unlockMenuRecord", &unlockMenuRecord},
    {"Game", "isMenuFlagSet", &isMenuFlagSet},
    {"Game", "setMenuFlag", &setMenuFlag},
    {"Game", "isMenuGlobalFlagSet", &isMenuGlobalFlagSet},
    {"Game", "setMenuGlobalFlag", &setMenuGlobalFlag},
    {"Game", "returnsTrue", &dropArgumentsAnswering<0, 1>},
    {"Game", "returnsTrueForName", &dropArgumentsAnswering<1, 1>},
    {"Game", "discardNameAndValue", &dropArguments<2>},
    {"Game", "clearMenuStateA", &clearMenuStateA},
    {"Game", "clearMenuStateB", &absentNothing<k_clearMenuStateB, 0>},
    {"Game", "clearMenuFlags", &clearMenuFlags},
    {"Game", "clearMenuGlobalFlags", &clearMenuGlobalFlags},
    {"Game", "unlockAllMenus", &unlockAllMenus},
    {"Game", "snapshotMenuProgress", &absentNothing<k_snapshotMenuProgress, 0>},
    {"Game", "resetMenuForNewCycle", &absentNothing<k_resetMenuForNewCycle, 0>},
    {"Game", "startQuest", &startQuest},
    {"Game", "completeQuest", &markStartedQuest<7>},
    {"Game", "markQuestBit6", &markStartedQuest<6>},
    {"Game", "setQuestStep", &setQuestStep},
    {"Game", "isQuestStarted", &isQuestBit<0>},
    {"Game", "isQuestCompleted", &isQuestBit<7>},
    {"Game", "isQuestBit6", &isQuestBit<6>},
    {"Game", "isQuestStep", &isQuestStep},
    {"Game", "eraseMainQuest", &eraseMainQuest},
    {"Game", "setQuestHidden", &setQuestHidden},
    {"Game", "isQuestShown", &isQuestShown},
    {"Game", "markQuestNew", &markQuestNew},
    {"Game", "isQuestNotNew", &isQuestNotNew},
    {"Game", "runSaveDataCreator", &runSaveDataCreator},
    {"Game", "resetPartyForNewCycle", &absentNothing<k_resetPartyForNewCycle, 0>},
    {"Game", "unlockTrophy", &unlockTrophy},
    {"Game", "queryTrophy", &queryTrophy},
    {"Game", "getCappedPartyCounter", &getCappedPartyCounter},
    {"Game", "startSaveDataCreator", &startSaveDataCreator},
    {"Game", "isSaveDataCreatorIdle", &isSaveDataCreatorIdle},
    {"Game", "getSaveDataCreatorResult", &getSaveDataCreatorResult},
    {"Game", "zoneNoOp2", &dropArguments<2>},
    {"Game", "zoneNoOp2b", &dropArguments<2>},
    {"Game", "zoneQueryZero", &dropArgumentsAnswering<1, 0>},
    {"Game", "getZoneNameStub", &answerEmptyName},
    {"Game", "getPartyRecordName", &getPartyRecordName},
    {"Game", "getPartySecondName", &getPartySecondName},
    {"Game", "setLastSelectedHistoryId", &setLastSelectedHistoryId},
    {"Game", "setLastSelectedOtherHistoryId", &setLastSelectedOtherHistoryId},
    {"Game", "isAppFlag30", &isApplicationFlag<30>},
    {"Game", "countVisitedMenuRecords", &absentAnswering<k_countVisitedMenuRecords, 0, 0>},
    {"Game", "countMenuRecords", &absentAnswering<k_countMenuRecords, 0, 0>},
    {"Game", "getHistoryRecordField10", &getHistoryField<kTenBit, 10>},
    {"Game", "getHistoryRecordField7", &getHistoryField<kSevenBit, 7>},
    {"Game", "getHistoryRecordLinkName", &getHistoryRecordLinkName},
    {"Game", "returnsTrueA", &dropArgumentsAnswering<0, 1>},
    {"Game", "returnsTrueB", &dropArgumentsAnswering<0, 1>},
    {"Game", "returnsTrueC", &dropArgumentsAnswering<0, 1>},
    {"Game", "getZoneStoredValue", &dropArgumentsAnswering<0, -1>},
    {"Game", "pollMainReload", &pollMainReload},
    {"Game", "releaseMainLoadedFile", &releaseMainLoadedFile},
    {"Game", "getStaffRollName", &getStaffRollName},
    {"Game", "getSaveDataCreatorValue", &getSaveDataCreatorValue},
    {"Game", "removeSilverOption", &removeSilverOption},
    {"Game", "setPartyThirdName", &setPartyThirdName},
    {"Game", "getPartyThirdName", &getPartyThirdName},
    {"Game", "requestDlcListRefresh", &requestDlcListRefresh},
    {"Game", "isDlcListIdle", &isDlcListIdle},
    {"Game", "isListedId", &absentAnswering<k_isListedId, 1, 0>},
    {"Game", "downloadContentQueryStub", &dropArgumentsAnswering<0, 0>},
    {"Game", "isMenuRecordMarked", &absentAnswering<k_isMenuRecordMarked, 1, 0>},
    {"Game", "markMenuRecord", &absentNothing<k_markMenuRecord, 2>},
    {"Game", "setFieldMessageKindByIndex", &setFieldMessageKindByIndex},
    {"Game", "requestFieldMessageKindByIndex", &requestFieldMessageKindByIndex},
    {"Game", "setAppFlag28", &setAppFlag28},
    {"Game", "isAppFlag28or29", &isAppFlag28or29},
    {"Game", "isAppSecondFlag3", &isAppSecondFlag3},
    {"Game", "isFileControllerBusy", &dropArgumentsAnswering<0, 0>},
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run and the caller has
// nothing to free.
const NativeRow* gameStateRows() { return kRows; }
// Counted here because only this file sees the array itself; from the pointer alone the length
// can't be derived. New rows are included without further change.
std::size_t gameStateRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
