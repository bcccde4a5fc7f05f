#include "ItemPool.h"

#include "ControlCommon.h"

namespace vireo::effect::KaxControl::Controls {

namespace {
constexpr std::size_t kHeaderSize = (sizeof(ItemPool) + 15) / 16 * 16;
}

std::size_t ItemPool::requiredSize(std::uint16_t itemSize, std::uint16_t capacity) {
    return kHeaderSize + static_cast<std::size_t>(capacity) * itemSize +
           (static_cast<std::size_t>(capacity) + 2) * sizeof(ItemLink);
}

ItemPool* ItemPool::init(std::uint16_t itemSize, std::uint16_t capacity, void* buffer) {
    if (!buffer) VIREO_CONTROL_REPORT(nullptr, kReportFatal, "バッファがNULLです");
    if (itemSize == 0) VIREO_CONTROL_REPORT(nullptr, kReportFatal, "拡張サイズが不正です");
    // Previous indices keep 14 bits (bit 14 set means none).
    if (capacity == 0 || capacity > kMaxCapacity) VIREO_CONTROL_REPORT(nullptr, kReportFatal, "アイテム数が不正です");
    auto* pool = static_cast<ItemPool*>(buffer);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    pool->items_ = bytes + kHeaderSize;
    pool->links_ = reinterpret_cast<ItemLink*>(pool->items_ + static_cast<std::size_t>(capacity) * itemSize);
    pool->itemSize_ = itemSize;
    pool->capacity_ = capacity;
    pool->used_ = 0;
    for (std::int32_t i = 0; i < capacity + 2; ++i) pool->links_[i] = ItemLink{-1, kNone};
    pool->insertAfter(capacity, 0);
    for (std::int32_t i = 1; i < capacity; ++i) pool->insertAfter(i - 1, i);
    return pool;
}

void ItemPool::unlink(std::int32_t index) {
    ItemLink& l = links_[index];
    const std::int32_t prev = l.previous & kNone;
    if (prev != kNone) links_[prev].next = l.next;
    if (l.next >= 0) links_[l.next].previous = static_cast<std::uint16_t>((links_[l.next].previous & kInUse) | prev);
    l.next = -1;
    l.previous = static_cast<std::uint16_t>((l.previous & kInUse) | kNone);
}

bool ItemPool::insertAfter(std::int32_t head, std::int32_t index) {
    ItemLink& h = links_[head];
    ItemLink& l = links_[index];
    if (l.next != -1 || (l.previous & kNone) != kNone) return false;
    l.next = h.next;
    if (h.next >= 0)
        links_[h.next].previous = static_cast<std::uint16_t>((links_[h.next].previous & kInUse) | index);
    l.previous = static_cast<std::uint16_t>((l.previous & kInUse) | head);
    h.next = static_cast<std::int16_t>(index);
    return true;
}

std::int32_t ItemPool::allocate() {
    const std::int32_t index = links_[capacity_].next;
    if (index < 0) {
        VIREO_CONTROL_REPORT(nullptr, kReportNotice, "メモリ確保出来ませんでした。");
        return -1;
    }
    unlink(index);
    if (!insertAfter(capacity_ + 1, index))
        VIREO_CONTROL_REPORT(nullptr, kReportFatal, "使用リストにアイテムが追加出来なかった。");
    links_[index].previous |= kInUse;
    ++used_;
    return index;
}

void ItemPool::free(std::int32_t index) {
    if (!inUse(index)) return;
    unlink(index);
    if (!insertAfter(capacity_, index))
        VIREO_CONTROL_REPORT(nullptr, kReportFatal, "未使用リストにアイテムが追加出来なかった。");
    links_[index].previous &= kNone;
    --used_;
}

bool ItemPool::inUse(std::int32_t index) const {
    return index >= 0 && index < capacity_ && (links_[index].previous & kInUse) != 0;
}

void* ItemPool::item(std::int32_t index) const {
    if (index < 0 || index >= capacity_) return nullptr;
    return items_ + static_cast<std::size_t>(index) * itemSize_;
}

}  // namespace vireo::effect::KaxControl::Controls
