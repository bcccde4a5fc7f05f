// List moves shared by the population's update and its pools. Every list is {head; tail;
// count}; removal fixes both neighbours and clears the node's links.
#pragma once
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>

namespace vireo::field::ai::detail {

// Entry lists of the scene data sheet's NPC table.
constexpr std::int32_t kDormant = 0, kCandidate = 1, kPlaced = 2;

template <class List, class Node>
void unlink(List& list, Node* n, Node* List::*head, Node* List::*tail) {
    if (n->prev != nullptr) n->prev->next = n->next; else if (list.*head == n) list.*head = n->next;
    if (n->next != nullptr) n->next->prev = n->prev; else if (list.*tail == n) list.*tail = n->prev;
    n->next = n->prev = nullptr;
    --list.count;
}
template <class List, class Node>
void pushBack(List& list, Node* n, Node* List::*head, Node* List::*tail) {
    n->next = nullptr;
    n->prev = list.*tail;
    if (list.*tail != nullptr) (list.*tail)->next = n; else list.*head = n;
    list.*tail = n;
    ++list.count;
}
template <class List, class Node>
void pushFront(List& list, Node* n, Node* List::*head, Node* List::*tail) {
    n->prev = nullptr;
    n->next = list.*head;
    if (list.*head != nullptr) (list.*head)->prev = n; else list.*tail = n;
    list.*head = n;
    ++list.count;
}

using Entry = scene::DatasheetElementNpcDef;
using EntryList = scene::NpcDefList;
inline void remove(EntryList& l, Entry* e) { unlink(l, e, &EntryList::first, &EntryList::last); }
inline void append(EntryList& l, Entry* e) { pushBack(l, e, &EntryList::first, &EntryList::last); }
inline void prepend(EntryList& l, Entry* e) { pushFront(l, e, &EntryList::first, &EntryList::last); }
inline void remove(MissionNpcList& l, MissionNpc* n) { unlink(l, n, &MissionNpcList::head, &MissionNpcList::tail); }
inline void append(MissionNpcList& l, MissionNpc* n) { pushBack(l, n, &MissionNpcList::head, &MissionNpcList::tail); }
inline void remove(MobNpcList& l, MobNpc* n) { unlink(l, n, &MobNpcList::head, &MobNpcList::tail); }
inline void append(MobNpcList& l, MobNpc* n) { pushBack(l, n, &MobNpcList::head, &MobNpcList::tail); }
inline void remove(ObjectNpcList& l, ObjectNpc* n) { unlink(l, n, &ObjectNpcList::head, &ObjectNpcList::tail); }
inline void append(ObjectNpcList& l, ObjectNpc* n) { pushBack(l, n, &ObjectNpcList::head, &ObjectNpcList::tail); }
inline void rotate(EntryList& l) {
    if (l.first != nullptr && l.first != l.last) {
        Entry* e = l.first;
        remove(l, e);
        append(l, e);
    }
}
inline void rotate(MissionNpcList& l) {
    if (l.head != nullptr && l.head != l.tail) {
        MissionNpc* n = l.head;
        remove(l, n);
        append(l, n);
    }
}

// The entry's main-area mask (top byte of its state word) and its schedule-window bits.
inline std::uint32_t areaMask(const Entry& e) { return e.state >> 24; }
constexpr std::uint32_t kEntryTimed = 1u << 16;
constexpr std::uint32_t kEntrySuspended = 1u << 18;
// The entry's version (bits 0-4) and the version its NPC was bound with (bits 5-9).
inline bool versionMatches(const Entry& e) { return (e.runBits & 0x1f) == ((e.runBits >> 5) & 0x1f); }
inline std::int32_t entryNumber(const Entry& e) { return std::int32_t(e.index & 0xfff); }

}  // namespace vireo::field::ai::detail
