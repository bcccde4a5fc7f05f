/*
 * Builds the table of field quests from the quest-control sheet and switches them on and off as
 * their scripts and day limits decide. build() must run first: it fills one entry per slot and
 * sorts the slots into lists. beginPass() requests a pass, and the next update() checks the
 * scripted quests; a quest that changes calls back into the manager, which moves board quests
 * between its lists. Quest states, marks, items and scripts are reached through one services
 * object chosen in reset(). Rows are borrowed from the sheet, and resolveRecords() looks them up
 * again by quest name.
 */
#include "FieldQuestManager.h"

#include "FieldApiFrame.h"
#include "FieldApiMarker.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldQuestManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr std::int32_t kQuestSheet = 93;
// Word 22 is the last one read, so a row needs (22 + 1) x 4 = 92 bytes.
constexpr std::uint32_t kRowBytes = 92;  // the words up to the second packed word
// Indices of 32-bit words in a row. kNumber and the packed words hold values; the script, window
// and target words are handed to the sheet's text() to get their strings.
enum Word : std::int32_t {
    kNumber = 0,
    kWindow = 1,
    kIsActiveScript = 2,
    kClearScript = 3,
    kStartScript = 4,
    kEndScript = 5,
    kBoardScript = 6,
    kTarget = 11,
    kPackedA = 21,
    kPackedB = 22,
};

IFieldQuestServices& absentServices() {
    static IFieldQuestServices services;
    return services;
}

// Installing services here does not touch a manager that already exists: it takes them up at its
// next reset() or build(), and only if it was given none of its own.
std::atomic<IFieldQuestServices*> gInstalled{nullptr};

// Gives null for a row that is missing, has no name or is too short. The name is fetched before
// the size check so that the report can say which row was short.
const std::uint8_t* rowOf(const ds::Datasheet* sheet, std::int32_t i, FixedName* name) {
    std::uint32_t size = 0;
    const std::uint8_t* row = sheet->body().getRowData(i, &size);
    if (row == nullptr || sheet->body().getRowName(name, i) != 0) return nullptr;
    if (size < kRowBytes) {
        // The packed words lie at the end of the record: a shorter row would be read past.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%s>の行が短すぎます (%u bytes)", name->c_str(), size);
        return nullptr;
    }
    return row;
}

}  // namespace

// ---- absent services

const ds::Datasheet* IFieldQuestServices::questSheet() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.residentSheet != nullptr) return hooks.residentSheet(kQuestSheet);
    api::sayAbsentOnce("the quest-control sheet");
    return nullptr;
}
// The result 0 counts as "no" in checkOffered() and canClear(), so with these default services no
// scripted quest is offered.
std::int32_t IFieldQuestServices::callScript(const FixedName&, const FixedName&, std::int32_t) {
    api::sayAbsentOnce("the quest scripts");
    return 0;
}
bool IFieldQuestServices::questActive(std::int32_t) { return false; }
void IFieldQuestServices::setQuestActive(std::int32_t, bool) { api::sayAbsentOnce("the database's quest states"); }
// -128 has bit 7 set, which reads as never activated, so a day limit does not close a quest here.
std::int8_t IFieldQuestServices::activationDay(std::int32_t) { return std::int8_t(-128); }
void IFieldQuestServices::setActivationDay(std::int32_t, std::int8_t) {}
bool IFieldQuestServices::questMark(std::int32_t, std::int32_t, std::int32_t) { return false; }
void IFieldQuestServices::setQuestMark(std::int32_t, std::int32_t, std::int32_t, bool) {
    api::sayAbsentOnce("the party's quest marks");
}
std::int32_t IFieldQuestServices::itemCount(const FixedName&) { return 0; }
void IFieldQuestServices::takeItem(const FixedName&, std::int32_t) { api::sayAbsentOnce("the item bag"); }
std::int32_t IFieldQuestServices::openQuestWindow(const char*, std::int32_t, std::int32_t) {
    api::sayAbsentOnce("the quest window");
    return -1;
}
void IFieldQuestServices::showQuestNotice(const char*, std::int32_t) { api::sayAbsentOnce("the quest notice"); }
// Unlike its neighbours this default does real work: markers are switched through the field API
// even when no services are installed.
void IFieldQuestServices::setMarkerObjectState(const FixedName& name, std::int32_t state) {
    api::SetMarkerObjectState(name, state);
}

// The pointer is borrowed and must outlive each manager that picked it up in reset(). Null brings
// back the defaults at the next reset.
void setFieldQuestServices(IFieldQuestServices* services) { gInstalled.store(services); }

// ---- FieldQuest

const char* FieldQuest::text(std::int32_t word) const {
    if (row == nullptr || sheet_ == nullptr) return "";
    const char* t = sheet_->text(ds::readRecordWord(row, word));
    return t != nullptr ? t : "";
}

FixedName FieldQuest::script(std::int32_t word) const { return FixedName::fromText(text(word)); }
std::uint32_t FieldQuest::packedA() const {
    return row != nullptr ? ds::readRecordWord(row, kPackedA) : 0;
}
std::uint32_t FieldQuest::packedB() const {
    return row != nullptr ? ds::readRecordWord(row, kPackedB) : 0;
}

FixedName FieldQuest::itemName(std::int32_t i) const {
    if (row == nullptr || sheet_ == nullptr) return FixedName{};
    const std::uint32_t a = packedA(), b = packedB();
    // The item indices are 9-bit fields (0 to 511): bits 4-12 and 20-28 of the first packed word
    // and bits 7-15 of the second. The item's position i also picks which of the sheet's string
    // arrays the index counts in.
    const std::int32_t index = std::int32_t(i == 0 ? a >> 4 & 0x1FF : i == 1 ? a >> 20 & 0x1FF : b >> 7 & 0x1FF);
    const char* t = sheet_->getArrayString(i, index);
    return FixedName::fromText(t != nullptr ? t : "");
}

std::int32_t FieldQuest::itemCount(std::int32_t i) const {
    const std::uint32_t a = packedA(), b = packedB();
    // The counts are 7-bit fields (0 to 127) placed next to the indices. A first packed word of
    // 0x6050 gives item 0 index 5 (0x50 >> 4) and count 3 (0x6000 >> 13).
    return std::int32_t(i == 0 ? a >> 13 & 0x7F : i == 1 ? b & 0x7F : b >> 16 & 0x7F);
}

// An empty script cell answers 0 without reaching the services, so optional scripts need no test
// at the call.
std::int32_t FieldQuest::call(std::int32_t word, std::int32_t value) {
    const FixedName method = script(word);
    if (method.c_str()[0] == '\0') return 0;
    return services_->callScript(name, method, value);
}

void FieldQuest::switchTarget(std::int32_t state) {
    const FixedName target = FixedName::fromText(text(kTarget));
    if (target.c_str()[0] != '\0') services_->setMarkerObjectState(target, state);
}

bool FieldQuest::active() { return services_->questActive(slot); }
std::int8_t FieldQuest::activationDay() { return services_->activationDay(slot); }

// The day limit is checked for active quests too, which is how update() ends one whose days have
// run out. deactivate() keeps the activation day, so such a quest stays closed afterwards unless
// the stored day is changed.
bool FieldQuest::checkOffered() {
    if (script(kIsActiveScript).c_str()[0] == '\0') {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "おかしいぞ！クエスト<%s>のIsActiveScirptが記入されていないのにチェックしようとしている！",
                         name.c_str());
        return false;
    }
    if (call(kIsActiveScript, 0) <= 0) return false;
    return questDayLimitOpen(dayLimit(), activationDay(), questGameDay());
}

// The start script runs before the active state and the day are stored, so a script that asks for
// them still sees the old values. The marker is switched last, once the state, the day and the
// manager's lists are up to date.
void FieldQuest::activate() {
    call(kStartScript, 0);
    services_->setQuestActive(slot, true);
    services_->setActivationDay(slot, std::int8_t(questGameDay()));
    if (callback != nullptr) callback->onActivated(*this);
    switchTarget(markerState());
}

void FieldQuest::deactivate() {
    // The end script gets 0 when a quest is withdrawn and 1 when it is cleared, so it can tell the
    // two apart.
    call(kEndScript, 0);
    services_->setQuestActive(slot, false);
    if (callback != nullptr) callback->onDeactivated(*this);
    switchTarget(0);
}

// Takes the items and ends the quest without asking canClear(), so the caller has to have checked
// that first. The items are gone and the notice has been requested before the end script runs.
void FieldQuest::clear(std::int32_t value) {
    for (std::int32_t i = 0; i < kItems; ++i) {
        const FixedName item = itemName(i);
        if (item.c_str()[0] != '\0') services_->takeItem(item, itemCount(i));
    }
    const char* window = text(kWindow);
    if (window[0] != '\0') services_->showQuestNotice(window, value);
    call(kEndScript, 1);
    services_->setQuestActive(slot, false);
    if (callback != nullptr) callback->onDeactivated(*this);
    switchTarget(0);
}

bool FieldQuest::canClear() {
    // A clear script decides alone: when there is one, the row's items are not looked at here,
    // though clear() still takes them.
    if (script(kClearScript).c_str()[0] != '\0') return call(kClearScript, 0) > 0;
    FixedName items[kItems];
    bool any = false;
    for (std::int32_t i = 0; i < kItems; ++i) {
        items[i] = itemName(i);
        if (items[i].c_str()[0] == '\0') continue;
        any = true;
        // The same item twice is refused because each entry is compared with the whole bag on its
        // own: two entries of 3 would both pass with only 3 in the bag.
        for (std::int32_t j = 0; j < i; ++j)
            if (items[j] == items[i]) {
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                                 "クエスト<%s>のクリアアイテム定義が重複している！Item<%s>,Item<%s>", name.c_str(),
                                 items[j].c_str(), items[i].c_str());
                return false;
            }
    }
    // With neither a script nor an item the loop below would find nothing lacking and the quest
    // could be cleared for free.
    if (!any) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%s>にクリアアイテムもクリアスクリプトも定義がない！", name.c_str());
        return false;
    }
    for (std::int32_t i = 0; i < kItems; ++i)
        if (items[i].c_str()[0] != '\0' && services_->itemCount(items[i]) < itemCount(i)) return false;
    return true;
}

void FieldQuest::runBoardScript(std::int32_t value) { call(kBoardScript, value); }

namespace {
// Marks are numbered from 0 within each kind: 149 is kind 1, index 148, and 1001 and 1512 are kind
// 2, indices 0 and 511. A number of kind 0, such as 150, reads as unmarked, and setMark() ignores
// it.
bool mark(IFieldQuestServices* services, std::int32_t table, std::int32_t number) {
    const std::int32_t kind = questKindOfNumber(number);
    if (kind == 0) return false;
    return services->questMark(table, kind, kind == 1 ? number - 1 : number - 1001);
}

void setMark(IFieldQuestServices* services, std::int32_t table, std::int32_t number) {
    const std::int32_t kind = questKindOfNumber(number);
    if (kind != 0) services->setQuestMark(table, kind, kind == 1 ? number - 1 : number - 1001, true);
}
}  // namespace

// Accepting only runs the board script and sets the taken mark; it does not activate the quest.
// The script runs first and so still finds the quest not taken.
void FieldQuest::accept() {
    if (row == nullptr) return;
    runBoardScript(0);
    setMark(services_, IFieldQuestServices::kTakenTable, number);
}

void FieldQuest::complete(bool firstTime) {
    if (row == nullptr) return;
    // The end script and the notice run before the completed mark is set. firstTime only chooses
    // the value shown with the notice; the mark is set either way.
    clear(firstTime ? 1 : 0);
    setMark(services_, IFieldQuestServices::kCompletedTable, number);
}

bool FieldQuest::isTaken() { return mark(services_, IFieldQuestServices::kTakenTable, number); }
bool FieldQuest::isCompleted() { return mark(services_, IFieldQuestServices::kCompletedTable, number); }

std::int32_t FieldQuest::remainingDays() {
    return questRemainingDays(name, dayLimit(), activationDay(), questGameDay());
}

bool FieldQuest::listsItem(const FixedName& item) const {
    // An item listed with a count of 0 is not needed, so it does not match.
    for (std::int32_t i = 0; i < kItems; ++i)
        if (itemCount(i) > 0 && itemName(i) == item) return true;
    return false;
}

// ---- FieldQuestManager

bool FieldQuestManager::List::remove(std::int32_t slot) {
    for (std::int32_t i = 0; i < count; ++i)
        if (slots[i] == slot) {
            // Closing the gap by shifting, not by moving the last slot into it, keeps the order of
            // the others.
            for (std::int32_t j = i + 1; j < count; ++j) slots[j - 1] = slots[j];
            --count;
            return true;
        }
    return false;
}

bool FieldQuestManager::List::contains(std::int32_t slot) const {
    for (std::int32_t i = 0; i < count; ++i)
        if (slots[i] == slot) return true;
    return false;
}

FieldQuestManager::FieldQuestManager(IFieldQuestServices* services) : given_(services), services_(nullptr) {
    // reset() also chooses the services, so services_ is not null once the constructor is done.
    reset();
}

// The reset empties the quest table, so build() has to run again before quests can be found.
void FieldQuestManager::setServices(IFieldQuestServices* services) {
    given_ = services;
    reset();
}

const ds::Datasheet* FieldQuestManager::sheet() const { return services_->questSheet(); }

// Services given to this manager win over the installed ones, and the shared defaults come last.
// Everything built so far is dropped.
void FieldQuestManager::reset() {
    IFieldQuestServices* installed = gInstalled.load();
    services_ = given_ != nullptr ? given_ : installed != nullptr ? installed : &absentServices();
    for (FieldQuest& q : quests_) {
        q = FieldQuest{};
        // The assignment above wiped this pointer. It is set for empty entries too, as the quest
        // methods use it without a null check.
        q.services_ = services_;
    }
    scripted_.count = unscripted_.count = active_.count = inactive_.count = 0;
    registered_ = 0;
    passCurrent_ = 0;
    passPending_ = false;
    clearedCount_ = acceptedCount_ = 0;
}

void FieldQuestManager::build() {
    reset();
    const ds::Datasheet* table = sheet();
    if (table == nullptr || !table->hasBody()) return;
    std::int32_t count = table->getCount(false);
    if (count > kQuestSlotCount) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "登録クエスト数は%dを超えています！",
                         kQuestSlotCount);
        // Limits the rows read, not the slots: each row's slot comes from its number, wherever the
        // row stands in the sheet.
        count = kQuestSlotCount;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        FixedName name{};
        const std::uint8_t* row = rowOf(table, i, &name);
        if (row == nullptr) continue;
        const std::int32_t number = std::int32_t(ds::readRecordWord(row, kNumber));
        const std::int32_t slot = questSlotOfNumber(number);
        if (slot < 0) {
            if (!questNumberIsSlotless(number))
                reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "クエスト<%s>番号が不正です！<%d>",
                                 name.c_str(), number);
            continue;
        }
        FieldQuest& q = quests_[slot];
        // On a repeated number the first row in sheet order keeps the slot.
        if (q.holds()) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "クエスト<%s>と<%s>の番号<%d>が重複しています！", q.name.c_str(), name.c_str(), number);
            continue;
        }
        q.name = name;
        // Points into the sheet's own data, not at a copy, so it is good only while that data
        // stays in place.
        q.row = row;
        q.number = number;
        q.slot = slot;
        q.callback = this;
        q.sheet_ = table;
        ++registered_;
    }
    // A second loop over the slots puts the lists in slot order, whatever the order of the rows.
    // Quests without an IsActive script go to unscripted_, which update() does not visit; only
    // setQuestActive() switches them.
    for (std::int32_t slot = 0; slot < kQuestSlotCount; ++slot) {
        FieldQuest& q = quests_[slot];
        if (!q.holds()) continue;
        if (q.script(kIsActiveScript).c_str()[0] != '\0') {
            scripted_.add(slot);
            inactive_.add(slot);
        } else {
            unscripted_.add(slot);
        }
    }
}

// Finds each quest's row again by name and keeps its number, slot and list places from build().
// Without a sheet all quests are dropped, each with a report.
void FieldQuestManager::resolveRecords() {
    const ds::Datasheet* table = sheet();
    for (std::int32_t slot = 0; slot < kQuestSlotCount; ++slot) {
        FieldQuest& q = quests_[slot];
        if (!q.holds()) continue;
        const std::uint8_t* row = table != nullptr ? table->findRecord(q.name, false) : nullptr;
        if (row != nullptr) {
            std::uint32_t size = 0;
            table->body().findRow(q.name, &size);
            // A row that has become too short for the packed words is treated like one that is
            // gone.
            if (size < kRowBytes) row = nullptr;
        }
        if (row != nullptr) {
            q.row = row;
            q.sheet_ = table;
            continue;
        }
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%s>が見つからなくなりましたよ！クエストID名を変更した後は再起動してください！",
                         q.name.c_str());
        // The lists hold bare slots that update() and countOfferedQuests() use without asking
        // holds(), so a dropped quest has to leave all of them.
        scripted_.remove(slot);
        unscripted_.remove(slot);
        active_.remove(slot);
        inactive_.remove(slot);
        q = FieldQuest{};
        q.services_ = services_;
        --registered_;
    }
}

void FieldQuestManager::beginPass() {
    // A pass already requested is left as it is, so several requests before one update() make a
    // single pass.
    if (passPending_) return;
    passPending_ = true;
    passCurrent_ = 0;
}

void FieldQuestManager::beginBoardOperation() {
    // The two buffers belong to one board operation and are emptied even when a pass was already
    // pending.
    clearedCount_ = acceptedCount_ = 0;
    beginPass();
}

// Runs the whole pass in one call. Activating or deactivating changes active_ and inactive_ but
// not scripted_, so the loop's list stays stable.
void FieldQuestManager::update() {
    if (!passPending_) return;
    for (std::int32_t i = passCurrent_; i < scripted_.count; ++i) {
        FieldQuest& q = quests_[scripted_.slots[i]];
        const bool offered = q.checkOffered();
        if (q.active()) {
            if (!offered) q.deactivate();
        } else if (offered) {
            q.activate();
        }
    }
    passCurrent_ = scripted_.count;
    // Cleared only after the loop, so a beginPass() made by a quest script during the pass has no
    // effect.
    passPending_ = false;
}

bool FieldQuestManager::addClearedToBuffer(std::int32_t number) {
    // A number that finds the buffer full is dropped with a report, and the entries already there
    // stay.
    if (clearedCount_ >= kBufferSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "一回の掲示板操作で32個以上のクエストをクリアしちゃってますよ！一時保存バファが足りません！");
        return false;
    }
    cleared_[clearedCount_++] = number;
    return true;
}

bool FieldQuestManager::addAcceptedToBuffer(std::int32_t number) {
    if (acceptedCount_ >= kBufferSize) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "一回の掲示板操作で32個以上のクエストを受理しちゃってますよ！一時保存バファが足りません！");
        return false;
    }
    accepted_[acceptedCount_++] = number;
    return true;
}

FieldQuest* FieldQuestManager::findQuest(std::int32_t number) {
    const std::int32_t slot = questSlotOfNumber(number);
    // The slot is tested before it is used as an index, as a number without a slot gives -1.
    return slot >= 0 && quests_[slot].holds() ? &quests_[slot] : nullptr;
}

// Switches a quest directly, without asking checkOffered(); for a scripted quest the next pass can
// switch it back. Gives 1 only when the state changed. Asking for the state it already has is
// reported and refused, so the start and end scripts do not run twice.
std::int32_t FieldQuestManager::setQuestActive(std::int32_t number, bool on) {
    const std::int32_t slot = questSlotOfNumber(number);
    if (slot < 0) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "クエスト番号が不正です！<%d>", number);
        return 0;
    }
    FieldQuest& q = quests_[slot];
    if (!q.holds()) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト番号<%d>がquestcontrol.xlsに定義されていないようです！", number);
        return 0;
    }
    const bool active = q.active();
    if (on && active) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%d>がすでに起動されているのでActivateがスルーされました！", number);
        return 0;
    }
    if (!on && !active) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "クエスト<%d>がですに起動されていないので、Deactivateをスルーしました！", number);
        return 0;
    }
    if (on)
        q.activate();
    else
        q.deactivate();
    return 1;
}

void FieldQuestManager::showQuestNotice(std::int32_t number, std::int32_t value) {
    if (FieldQuest* q = findQuest(number)) services_->showQuestNotice(q->text(kWindow), value);
}

std::int32_t FieldQuestManager::openQuestWindow(std::int32_t number, std::int32_t value, std::int32_t mode) {
    FieldQuest* q = findQuest(number);
    // resolveRecords() finds rows by name and does not read the number again, so a renumbered row
    // can sit under the old number; the window is then not opened.
    if (q == nullptr || std::int32_t(ds::readRecordWord(q->row, kNumber)) != number) return -1;
    return services_->openQuestWindow(q->text(kWindow), value, mode);
}

std::int32_t FieldQuestManager::getMarkerState(std::int32_t number) {
    FieldQuest* q = findQuest(number);
    return q != nullptr ? q->markerState() : 0;
}

bool FieldQuestManager::isItemWanted(const FixedName& item) {
    for (FieldQuest& q : quests_)
        if (q.holds() && q.listsItem(item) && q.isTaken() && !q.isCompleted()) return true;
    return false;
}

std::int32_t FieldQuestManager::countOfferedQuests(std::int32_t category, bool all) {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < scripted_.count; ++i) {
        FieldQuest& q = quests_[scripted_.slots[i]];
        const std::int32_t c = q.category();
        // Category 0 matches on both sides: asking for 2 counts quests of category 2 and 0, and
        // asking for 0 counts all categories.
        if (category != 0 && c != 0 && c != category) continue;
        // Runs the quest's IsActive script on each count, so the answer is current and not that of
        // the last pass.
        if (!q.checkOffered()) continue;
        if (!all && q.isTaken()) continue;
        ++n;
    }
    return n;
}

void FieldQuestManager::onActivated(FieldQuest& quest) {
    if (questKindOfNumber(quest.number) != 2) return;
    // Adding only after a successful removal keeps a slot from being listed twice, and leaves out
    // board quests without an IsActive script, which build() put in neither list.
    if (inactive_.remove(quest.slot)) active_.add(quest.slot);
}

void FieldQuestManager::onDeactivated(FieldQuest& quest) {
    if (questKindOfNumber(quest.number) != 2) return;
    if (active_.remove(quest.slot)) inactive_.add(quest.slot);
}

std::int32_t questNumberOfName(const ds::Datasheet* sheet, const FixedName& name) {
    const std::uint8_t* row = sheet != nullptr ? sheet->findRecord(name) : nullptr;
    // 0 can stand for "not found" because no quest with a slot has that number.
    return row != nullptr ? std::int32_t(ds::readRecordWord(row, kNumber)) : 0;
}

FixedName questNameOfNumber(const ds::Datasheet* sheet, std::int32_t number) {
    if (sheet == nullptr || !sheet->hasBody()) return FixedName{};
    for (std::int32_t i = 0; i < sheet->getCount(false); ++i) {
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet->body().getRowData(i, &size);
        FixedName name{};
        // Only the number word is read here, so 4 bytes are enough and rows shorter than kRowBytes
        // are searched too.
        if (row != nullptr && size >= 4 && std::int32_t(ds::readRecordWord(row, kNumber)) == number &&
            sheet->body().getRowName(&name, i) == 0)
            return name;
    }
    return FixedName{};
}

}  // namespace vireo::field
