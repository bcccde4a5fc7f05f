/*
 * Stores births in two fixed-size-entry arrays and threads each effect's births through them as
 * doubly linked lists of slot indices. A birth enters through CallBuffer, which first empties a
 * stale tag, then lets the buffer's Add choose a slot and LinkEntry append it to the tag's list
 * for that buffer. Readers walk both lists with BeginIteration and Next, and Unlink or UnlinkAll
 * takes entries out. ClearAll does not visit the tags: it advances a counter, and a tag with an
 * older count is treated as empty.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GenesisBuffer.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::Graph {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

GenesisEntry* AllocateEntries(std::int32_t capacity, const char* function) {
    // A null result makes the constructor record capacity 0, which the Add methods check before
    // they use a slot.
    if (capacity <= 0) return nullptr;
    return static_cast<GenesisEntry*>(Common::Memory::Malloc(sizeof(GenesisEntry) * std::size_t(capacity),
                                                             Common::Memory::kCategoryMustFix, 16, function,
                                                             __FILE__, __LINE__));
}

// Removes entry index from list (entries of buffer).
void UnlinkFrom(BaseGenesisBuffer* buffer, GenesisList* list, std::int32_t index) {
    GenesisEntry* entry = buffer->EntryAt(index);
    // A negative previous means the entry is at the front, a negative next that it is at the end.
    // Removing 7 from 3, 7, 9 takes the last branch: slot 3 gets next 9 and slot 9 gets previous
    // 3.
    if (entry->previous < 0) {
        // An entry without a previous that is not this list's first is in another list or already
        // out. Going on would overwrite the front of a list it is not part of.
        if (list->first != index) Common::Io::StopProgram("[GenesisManager] weird UserInfo.");
        if (entry->next < 0) {
            list->first = list->last = -1;
        } else {
            list->first = entry->next;
            buffer->EntryAt(entry->next)->previous = -1;
        }
    } else if (entry->next < 0) {
        buffer->EntryAt(entry->previous)->next = -1;
        list->last = entry->previous;
    } else {
        buffer->EntryAt(entry->previous)->next = entry->next;
        buffer->EntryAt(entry->next)->previous = entry->previous;
    }
    entry->previous = entry->next = -1;
    // A slot out of every list: a later reuse of it has no list to repair.
    entry->sourceOwner = nullptr;
}

}  // namespace

BaseGenesisBuffer::BaseGenesisBuffer(GenesisManager* manager, std::int32_t capacity, std::uint8_t flag)
    : manager_(manager), flag_(flag) {
    entries_ = AllocateEntries(capacity, "Varn::Kiva::Engine::Vfx::Kax::Graph::BaseGenesisBuffer::BaseGenesisBuffer");
    capacity_ = entries_ ? capacity : 0;
}

BaseGenesisBuffer::~BaseGenesisBuffer() { Common::Memory::Free(entries_); }

GenesisEntry* BaseGenesisBuffer::GetEntry(std::int32_t index) const {
    // Unlike EntryAt, which does no check, this gives null for a slot not used since the last
    // clear.
    return index >= 0 && index < count_ ? entries_ + index : nullptr;
}

std::int32_t BaseGenesisBuffer::IndexOf(const GenesisEntry* entry) const {
    // Tested against capacity_, not count_: the question is whether the pointer lies in this
    // array, and FindBuffer relies on -1 for entries of the other buffer.
    if (!entries_ || entry < entries_ || entry >= entries_ + capacity_) return -1;
    return static_cast<std::int32_t>(entry - entries_);
}

void BaseGenesisBuffer::LinkEntry(GenesisList* list, std::int32_t index, std::uint32_t value, void* source,
                                  Control::ControlNode* owner) {
    GenesisEntry* entry = entries_ + index;
    // The links are left as they are for now, because the reuse case below still needs the old
    // next.
    entry->sourceOwner = owner;
    entry->source = source;
    entry->value = value;
    // Arises when a full ring reuses the front slot of the same effect. With four slots linked 0,
    // 1, 2, 3, reusing 0 makes 1 the front, and the append below gives 1, 2, 3, 0.
    if (!list->IsEmpty() && list->first == index) {
        // A slot reused within its own list: it leaves the front first, even when alone.
        if (entry->next < 0) {
            list->first = list->last = -1;
        } else {
            list->first = entry->next;
            entries_[entry->next].previous = -1;
        }
    }
    if (list->IsEmpty()) {
        entry->previous = -1;
        list->first = static_cast<std::int16_t>(index);
    } else {
        entries_[list->last].next = static_cast<std::int16_t>(index);
        entry->previous = list->last;
    }
    entry->next = -1;
    list->last = static_cast<std::int16_t>(index);
    // A birth may have no owner, and an owner may have no unit; the entry is linked all the same.
    if (owner) {
        owner->SetGenesisWaiting();
        if (Unit::UnitNode* unit = owner->GetUnit()) unit->SetFlags(Unit::UnitNode::kGenerationPending);
    }
}

bool SureGenesisBuffer::Realloc(std::int32_t capacity) {
    if (capacity <= capacity_) return true;
    // The old array is freed only once the new one is filled, so a failure leaves the buffer
    // usable. Links are indices and survive the move, but GenesisEntry pointers taken earlier,
    // such as an iterator's current, do not.
    GenesisEntry* grown = AllocateEntries(capacity, "Varn::Kiva::Engine::Vfx::Kax::Graph::SureGenesisBuffer::Realloc");
    if (!grown) return false;
    if (entries_) std::memcpy(static_cast<void*>(grown), entries_, sizeof(GenesisEntry) * std::size_t(count_));
    Common::Memory::Free(entries_);
    entries_ = grown;
    capacity_ = capacity;
    return true;
}

// Growth is tried while one slot is still free: with capacity 1,024 it starts at count 1,023 and
// asks for 1,280. If that fails the last slot is still used, and a birth is dropped only when none
// is left. A buffer that starts at 1,024 stops growing at 32,512, since another 256 would make
// 32,768.
bool SureGenesisBuffer::Add(GenesisList* list, std::uint32_t value, void* source, Control::ControlNode* owner) {
    // The 16-bit links reach 32,767 entries at most.
    if (count_ >= capacity_ - 1 && !(capacity_ + kGrowth <= 0x7FFF && Realloc(capacity_ + kGrowth)) &&
        count_ >= capacity_) {
        if (!reported_) Out()->Print(2, "[SureGenesisBuffer] no room: births dropped");
        reported_ = true;
        return false;
    }
    LinkEntry(list, count_, value, source, owner);
    // Unlinking does not lower count_, so a slot taken out of its list is not handed out again
    // until ClearEntries.
    ++count_;
    return true;
}

bool RingGenesisBuffer::Realloc(std::int32_t) { return false; }

GenesisEntry* RingGenesisBuffer::GetEntry(std::int32_t index) const {
    if (capacity_ <= 0 || index < 0 || index >= capacity_) return nullptr;
    // The distance from the oldest slot, going round the ring. The % of a negative number is
    // negative in C++, hence the added capacity_: with four slots and head_ 1, index 0 gives -1,
    // then 3, the newest entry.
    const std::int32_t age = ((index - head_) % capacity_ + capacity_) % capacity_;
    return age < count_ ? entries_ + index : nullptr;
}

bool RingGenesisBuffer::Add(GenesisList* list, std::uint32_t value, void* source, Control::ControlNode* owner) {
    if (capacity_ <= 0) return false;
    // The slot after the newest. With four slots, count 2 and head 0 give slot 2; a full ring with
    // head 3 gives 7 % 4 = 3, the oldest.
    const std::int32_t index = (count_ + head_) % capacity_;
    if (count_ == capacity_) {
        // The oldest slot is reused: it leaves the list that holds it first.
        GenesisList* holder = GenesisManager::OwnerList(entries_ + index, 0);
        // The holder is found through the slot's old owner, so this must happen before LinkEntry
        // overwrites sourceOwner.
        if (holder && holder != list) UnlinkFrom(this, holder, index);
        // A slot at the front of the same list is left to LinkEntry, which handles that case
        // itself.
        if (holder == list && list->first != index) UnlinkFrom(this, list, index);
    }
    LinkEntry(list, index, value, source, owner);
    // Once full, the count stays and the head moves to the next oldest slot, wrapping from the
    // last slot to 0.
    if (count_ < capacity_)
        ++count_;
    else
        head_ = (head_ + 1) % capacity_;
    return true;
}

GenesisManager::GenesisManager(std::int32_t ringCapacity, std::int32_t sureCapacity) {
    void* ring = Common::Memory::Malloc(sizeof(RingGenesisBuffer), Common::Memory::kCategoryMustFix, 16,
                                        "Varn::Kiva::Engine::Vfx::Kax::Graph::GenesisManager::GenesisManager", __FILE__,
                                        __LINE__);
    void* sure = Common::Memory::Malloc(sizeof(SureGenesisBuffer), Common::Memory::kCategoryMustFix, 16,
                                        "Varn::Kiva::Engine::Vfx::Kax::Graph::GenesisManager::GenesisManager", __FILE__,
                                        __LINE__);
    if (!ring || !sure) Common::Io::StopProgram("[GenesisManager] alloc error.");
    buffers_[0] = new (ring) RingGenesisBuffer(this, ringCapacity);
    buffers_[1] = new (sure) SureGenesisBuffer(this, sureCapacity);
    // Set before ClearAll, which loops up to count_. The position in buffers_ is also the position
    // in a tag's lists, so the order ring, sure must stay.
    count_ = 2;
    ClearAll();
}

GenesisManager::~GenesisManager() {
    for (BaseGenesisBuffer*& buffer : buffers_) {
        if (!buffer) continue;
        // The buffers were placed in Malloc blocks, so the destructor, which frees the entry
        // array, is called by hand before the block is freed.
        buffer->~BaseGenesisBuffer();
        Common::Memory::Free(buffer);
        buffer = nullptr;
    }
}

// The counter skips 0 when it wraps, because 0 is what a tag that was never used holds.
void GenesisManager::ClearAll() {
    for (std::int32_t i = 0; i < count_; ++i) buffers_[i]->ClearEntries();
    // The effects' chains name entries that are gone: each tag is emptied when next used.
    if (++clears_ == 0) clears_ = 1;
}

void GenesisManager::Refresh_(GenesisTag* tag) const {
    // A current tag keeps its births. A stale one would otherwise lead into slots that now hold
    // other effects' entries.
    if (IsCurrent(tag)) return;
    *tag = GenesisTag{};
    tag->manager = const_cast<GenesisManager*>(this);
    tag->clears = clears_;
}

bool GenesisManager::CallBuffer(std::int32_t buffer, GenesisTag* tag, std::uint32_t value, void* source,
                                Control::ControlNode* owner) {
    if (buffer < 0 || buffer >= count_ || !tag) return false;
    // Must precede Add, or the birth would be appended behind a last index from before the clear.
    Refresh_(tag);
    return buffers_[buffer]->Add(&tag->lists[buffer], value, source, owner);
}

void GenesisManager::UnlinkAll(GenesisTag* tag, const Control::ControlNode* owner) {
    if (!IsCurrent(tag)) return;
    for (std::int32_t b = 0; b < count_; ++b)
        for (std::int32_t i = tag->lists[b].first; i >= 0;) {
            GenesisEntry* entry = buffers_[b]->EntryAt(i);
            // Read before UnlinkFrom, which resets the entry's links to -1 and would end the walk
            // early.
            i = entry->next;
            if (!owner || entry->sourceOwner == owner) UnlinkFrom(buffers_[b], &tag->lists[b], buffers_[b]->IndexOf(entry));
        }
}

BaseGenesisBuffer* GenesisManager::FindBuffer(const GenesisEntry* entry) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (buffers_[i]->IndexOf(entry) >= 0) return buffers_[i];
    Common::Io::StopProgram("strange tag.");
}

std::int32_t GenesisManager::GetBufferIndex(const IGenesisBuffer* buffer) const {
    // The result also selects the list within a tag, as Unlink does.
    for (std::int32_t i = 0; i < count_; ++i)
        if (static_cast<const IGenesisBuffer*>(buffers_[i]) == buffer) return i;
    Common::Io::StopProgram("strange buffer.");
}

void GenesisManager::BeginIteration(const GenesisTag* tag, Iterator* iterator) const {
    *iterator = Iterator{};
    // For a stale tag or two empty lists the iterator keeps buffer -1, and the first Next returns
    // null.
    if (!IsCurrent(tag)) return;
    for (std::int32_t b = 0; b < count_; ++b)
        if (!tag->lists[b].IsEmpty()) {
            iterator->buffer = b;
            iterator->next = tag->lists[b].first;
            return;
        }
}

GenesisEntry* GenesisManager::Next(const GenesisTag* tag, Iterator* iterator) const {
    if (iterator->buffer < 0 || iterator->next < 0 || !IsCurrent(tag)) return nullptr;
    GenesisEntry* entry = buffers_[iterator->buffer]->EntryAt(iterator->next);
    iterator->current = entry;
    // Looked up before the entry is handed out, so the caller may unlink the returned entry and
    // carry on. Unlinking the entry after it would leave the iterator on a slot outside the list.
    iterator->next = entry->next;
    if (iterator->next < 0) {
        // Moves on to the next buffer that has entries: with ring list 5, 6 and sure list 2, the
        // calls return slots 5, 6 and 2, then null.
        std::int32_t b = iterator->buffer + 1;
        while (b < count_ && tag->lists[b].IsEmpty()) ++b;
        if (b < count_) {
            iterator->buffer = b;
            iterator->next = tag->lists[b].first;
        } else {
            iterator->buffer = -1;
        }
    }
    return entry;
}

void GenesisManager::Unlink(GenesisTag* tag, GenesisEntry* entry) {
    BaseGenesisBuffer* buffer = FindBuffer(entry);
    const std::int32_t b = GetBufferIndex(buffer);
    Refresh_(tag);
    // The buffer index found from the entry picks the matching list; using the other list would
    // mix indices of two arrays.
    UnlinkFrom(buffer, &tag->lists[b], buffer->IndexOf(entry));
}

// Any missing step from owner to unit to effect gives null, which the ring's Add takes as no list
// to repair.
GenesisList* GenesisManager::OwnerList(const GenesisEntry* entry, std::int32_t buffer) {
    Control::ControlNode* owner = entry->sourceOwner;
    Unit::UnitNode* unit = owner ? owner->GetUnit() : nullptr;
    BaseUpdatableEffect* effect = unit ? unit->GetEffect() : nullptr;
    return effect ? &effect->genesisTag.lists[buffer] : nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Graph
