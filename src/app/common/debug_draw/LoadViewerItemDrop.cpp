/*
 * Keeps the log in a fixed array whose entries are chained by index into two doubly linked lists,
 * one free and one used, with -1 as the end mark. addLog takes a free entry or, when none is left,
 * the oldest used one, writes the text over it and puts it at the front of the used list. line()
 * walks that list from the newest entry.
 */
#include "LoadViewerItemDrop.h"

#include <util/lib_sys/DebugLog.h>

#include <cstdio>

namespace vireo::debug::LoadViewer {
namespace {
constexpr std::uint32_t kRoleFieldProgrammer = 12;
ItemDrop* gPage = nullptr;
}  // namespace

ItemDrop* ItemDrop::instance() { return gPage; }

ItemDrop* ItemDrop::create() {
    if (gPage == nullptr) gPage = new ItemDrop();
    return gPage;
}

void ItemDrop::destroy() {
    delete gPage;
    gPage = nullptr;
}

ItemDrop::ItemDrop() {
    // Pushing 9 first and 0 last leaves the free list in the order 0 to 9.
    for (std::int32_t i = 0; i < kEntries; ++i) pushFront(kEntries - 1 - i, &freeHead_, &freeTail_, &freeCount_);
}

// The entry must be in the very list whose head, tail and count are passed. Where it has no
// neighbour it was an end of the list, so head or tail moves instead.
void ItemDrop::unlink(std::int32_t e, std::int32_t* head, std::int32_t* tail, std::int32_t* count) {
    Entry& x = entries_[e];
    if (x.prev >= 0) entries_[x.prev].next = x.next;
    else *head = x.next;
    if (x.next >= 0) entries_[x.next].prev = x.prev;
    else *tail = x.prev;
    x.next = x.prev = -1;
    --*count;
}

void ItemDrop::pushFront(std::int32_t e, std::int32_t* head, std::int32_t* tail, std::int32_t* count) {
    Entry& x = entries_[e];
    x.prev = -1;
    x.next = *head;
    if (*head >= 0) entries_[*head].prev = e;
    *head = e;
    // Only a list that was empty gets a new tail; otherwise the oldest entry stays last.
    if (*tail < 0) *tail = e;
    ++*count;
}

void ItemDrop::addLog(const char* bgName, std::int32_t num, const char* posMarker, float range, float x, float y,
                      float z, std::int32_t rand) {
    std::int32_t e = freeHead_;
    if (e >= 0) {
        unlink(e, &freeHead_, &freeTail_, &freeCount_);
    } else if ((e = usedTail_) >= 0) {
        unlink(e, &usedHead_, &usedTail_, &usedCount_);
    } else {
        reportDebugError(nullptr, "LoadViewerItemDrop", __LINE__, kRoleFieldProgrammer, "ItemDropLogの追加が失敗しました！");
        return;
    }
    // Text beyond 127 characters is cut off, and a name longer than 16 widens its column.
    std::snprintf(entries_[e].text, kLineSize, "%-16s %-3d %-16s %-8.3f %-8.3f  %-8.3f  %-8.3f  %d",
                  bgName != nullptr ? bgName : "", int(num), posMarker != nullptr ? posMarker : "", double(range),
                  double(x), double(y), double(z), int(rand));
    pushFront(e, &usedHead_, &usedTail_, &usedCount_);
}

// After twelve logs, line(0) is the twelfth, line(9) the third and line(10) null. The text is
// overwritten once its entry is reused.
const char* ItemDrop::line(std::int32_t i) const {
    if (i < 0 || i >= usedCount_) return nullptr;
    std::int32_t e = usedHead_;
    while (i-- > 0) e = entries_[e].next;
    return entries_[e].text;
}

}  // namespace vireo::debug::LoadViewer
