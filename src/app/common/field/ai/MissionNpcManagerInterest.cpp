// The map's interest points as the manager registers them: a merge of the previous and the
// next name list, both sorted from the largest sort key down.
#include "MissionNpcManagerLocal.h"

#include <app/common/field/ai/FieldAiUtility.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::field::ai {
using namespace detail;

namespace {
constexpr std::uint32_t kDataCode = 19;
// The slot index: the low 16 bits of the row's second word (an 8-byte row: name, index).
constexpr PackedField kInterestSlotField = {1, 0, 16};

void remove(NpcInterestList& l, NpcInterest* n) { unlink(l, n, &NpcInterestList::head, &NpcInterestList::tail); }
void append(NpcInterestList& l, NpcInterest* n) { pushBack(l, n, &NpcInterestList::head, &NpcInterestList::tail); }

// -1, 0 or 1 as a's key is below, equal to or above b's (unsigned 128-bit).
std::int32_t compareKeys(const FixedName& a, const FixedName& b) {
    const FixedName::SortKey ka = FixedName::toSortKey(a), kb = FixedName::toSortKey(b);
    if (ka.high != kb.high) return ka.high < kb.high ? -1 : 1;
    if (ka.low != kb.low) return ka.low < kb.low ? -1 : 1;
    return 0;
}
std::int32_t listLength(const FixedName* names, std::int32_t count) {
    std::int32_t n = 0;
    if (names != nullptr)
        while (n < count && n < MissionNpcManager::kInterestNodes && !names[n].isEmpty()) ++n;
    return n;
}
}  // namespace

NpcInterestList MissionNpcManager::initialInterests() {
    NpcInterestList l;
    for (NpcInterest& n : interestNodes_) append(l, &n);
    return l;
}

void MissionNpcManager::addInterest(const FixedName& name) {
    if (world_ == nullptr) return;
    const std::uint8_t* row = world_->findInterestRow(name);
    if (row == nullptr) return;
    if (interestFree_.head == nullptr) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "NpcInterest over [%s]", name.c_str());
        return;
    }
    world_->addMapInterestPoint(name, row);
    std::int32_t slot = -1;
    const std::uint32_t rowSize = loadedRowBytes(row);  // 0: a row no loaded sheet holds
    if (rowSize != 0 && rowSize < 4u * (kInterestSlotField.word + 1u)) {
        // A loaded row too short to hold the slot word: nothing past its end is read for one.
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "NpcInterest row short [%s]", name.c_str());
    } else if ((slot = std::int32_t(readPackedField(row, kInterestSlotField))) >= scene::SceneNpcTables::kInterestCount) {
        // The row's index reaches past the interest slots: the point stands without one.
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "NpcInterest slot over [%s][%d]", name.c_str(), slot);
        slot = -1;
    } else {
        world_->referenceInterestSlot(slot);
    }
    NpcInterest* n = interestFree_.head;
    remove(interestFree_, n);
    n->name = name;
    n->slot = slot;
    append(interestUsed_, n);
}

void MissionNpcManager::removeInterest(const FixedName& name) {
    for (NpcInterest* n = interestUsed_.head; n != nullptr; n = n->next) {
        if (n->name != name) continue;
        if (world_ != nullptr) {
            world_->removeInterestPoint(n->name);
            if (n->slot >= 0) world_->releaseInterestSlot(n->slot);
        }
        remove(interestUsed_, n);
        n->name = FixedName{};
        n->slot = -1;
        append(interestFree_, n);
        return;
    }
}

void MissionNpcManager::applyInterestNames(const FixedName* previous, std::int32_t previousCount,
                                           const FixedName* next, std::int32_t nextCount) {
    const std::int32_t np = listLength(previous, previousCount), nn = listLength(next, nextCount);
    std::int32_t i = 0, j = 0;
    while (i < np || j < nn) {
        const std::int32_t c = i >= np ? -1 : j >= nn ? 1 : compareKeys(previous[i], next[j]);
        if (c == 0) {
            ++i;
            ++j;
        } else if (c > 0) {
            removeInterest(previous[i++]);
        } else {
            addInterest(next[j++]);
        }
    }
}

void MissionNpcManager::applyInterestList(const std::uint8_t* previousRecord, const std::uint8_t* record) {
    FixedName previous[kInterestListNames], next[kInterestListNames];
    for (std::int32_t k = 0; k < kInterestListNames; ++k) {
        if (previousRecord != nullptr) previous[k] = FixedName::fromText(kInterestListNameAccessors[k](previousRecord));
        if (record != nullptr) next[k] = FixedName::fromText(kInterestListNameAccessors[k](record));
    }
    applyInterestNames(previous, kInterestListNames, next, kInterestListNames);
}

FixedName MissionNpcManager::interestKey(const FixedName& owner, bool second) {
    return second ? formName("%.14sa", owner.c_str()) : owner;
}

void MissionNpcManager::setNpcInterestPoint(const FixedName& owner, bool second, const FixedName& name) {
    if (world_ == nullptr) return;
    const FixedName key = interestKey(owner, second);
    world_->removeInterestPoint(key);
    if (name.isEmpty()) return;
    const std::uint8_t* row = world_->findInterestRow(name);
    if (row == nullptr)
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "興味ポイント名がないですよ <%s>", name.c_str());
    world_->addInterestPoint(key, row);
}

void MissionNpcManager::releaseInterests() {
    while (NpcInterest* n = interestUsed_.head) removeInterest(n->name);
}

}  // namespace vireo::field::ai
