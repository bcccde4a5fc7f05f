#include "LinkArray.h"

#include "ControlCommon.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;

void* WorkMemory::allocate(std::size_t size) {
    return S::AllocateMemory_Static(work_, size, 0, "vireo::effect::KaxControl::Controls::WorkMemory", __FILE__,
                                    __LINE__);
}

void WorkMemory::release(void* block) {
    if (block) S::FreeMemory_Static(work_, block);
}

std::size_t LinkArray::blockBytes(std::uint32_t count, std::uint32_t size) {
    return static_cast<std::size_t>(count) * size + static_cast<std::size_t>(count) * sizeof(ArrayLink) +
           2 * sizeof(ArrayLink);
}

bool LinkArray::allocateBlock(ControlMemory& memory, std::uint8_t blocks, std::uint8_t index, std::uint16_t count,
                              std::uint16_t size) {
    void* block = memory.allocate((blockBytes(count, size) + 15) / 16 * 16);
    if (!block) {
        VIREO_CONTROL_REPORT(memory.work(), kReportWarning, "null ptr");
        return false;
    }
    initBlock(blocks, index, count, block, size);
    return true;
}

void LinkArray::initBlock(std::uint8_t blocks, std::uint8_t index, std::uint16_t count, void* blockData,
                          std::uint16_t size) {
    blockCount = blocks;
    blockIndex = index;
    capacity = count;
    itemSize = size;
    data = static_cast<std::uint8_t*>(blockData);
    links = reinterpret_cast<ArrayLink*>(data + static_cast<std::size_t>(count) * size);
    for (std::int32_t i = 0; i < count + 2; ++i) links[i] = ArrayLink{-1, -1};
    if (count == 0) return;
    insertAfter(freeHead(), 0);
    for (std::int32_t i = 1; i < count; ++i) insertAfter(i - 1, i);
}

bool LinkArray::insertAfter(std::int32_t head, std::int32_t node) {
    ArrayLink& n = links[node];
    if (n.next != -1 || n.previous != -1) return false;
    ArrayLink& h = links[head];
    n.next = h.next;
    if (h.next >= 0) links[h.next].previous = static_cast<std::int16_t>(node);
    n.previous = static_cast<std::int16_t>(head);
    h.next = static_cast<std::int16_t>(node);
    return true;
}

void LinkArray::unlink(std::int32_t node) {
    ArrayLink& n = links[node];
    if (n.previous >= 0) links[n.previous].next = n.next;
    if (n.next >= 0) links[n.next].previous = n.previous;
    n.next = -1;
    n.previous = -1;
}

std::int32_t LinkArray::findFree(std::int32_t* block) {
    std::int32_t b = block && *block > 0 ? *block : 0;
    for (; b < blockCount; ++b) {
        LinkArray& record = this[b];
        if (record.links && record.links[record.freeHead()].next >= 0) {
            if (block) *block = b;
            return record.links[record.freeHead()].next;
        }
    }
    if (block) *block = blockCount;
    return -1;
}

std::int32_t LinkArray::totalCount() const {
    std::int32_t total = 0;
    for (std::int32_t b = 0; b < blockCount; ++b) total += this[b].capacity;
    return total;
}

std::int32_t LinkArray::usedTotal() const {
    std::int32_t used = 0;
    for (std::int32_t b = 0; b < blockCount; ++b) used += this[b].usedCount;
    return used;
}

void LinkArray::updatePeak() {
    peak = static_cast<std::int16_t>(std::max<std::int32_t>(peak, usedTotal()));
    if (!wellSized && totalCount() == peak) wellSized = 1;
}

LinkArray* createLinkArray(ControlMemory& memory, std::uint32_t count, std::uint32_t itemSize) {
    auto* array = static_cast<LinkArray*>(memory.allocate((sizeof(LinkArray) + 15) / 16 * 16));
    if (!array) return nullptr;
    std::memset(static_cast<void*>(array), 0, sizeof(LinkArray));
    array->blockCount = 1;
    // The byte rule is taken in single precision and truncated; the link width caps it too.
    const float quotient = 1073741824.0f / static_cast<float>(itemSize + 4);
    const std::uint32_t byBytes = static_cast<std::uint32_t>(quotient);
    const std::uint32_t capacity = std::min({count, byBytes, kMaxLinkArrayBlockItems});
    if (!array->allocateBlock(memory, 1, 0, static_cast<std::uint16_t>(capacity), static_cast<std::uint16_t>(itemSize))) {
        destroyLinkArray(memory, array);
        return nullptr;
    }
    return array;
}

void destroyLinkArray(ControlMemory& memory, LinkArray* array) {
    if (!array) return;
    auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
    if (printer->GetLevelLimit() > kReportNotice && !array->wellSized && array->data) {
        const std::int32_t total = array->totalCount();
        char text[256];
        std::snprintf(text, sizeof text, "Not eco data! Num:%d/%d Muda memory size:%0.3fKB", array->peak, total,
                      static_cast<double>(array->itemSize) * (total - array->peak) / 1024.0);
        VIREO_CONTROL_REPORT(memory.work(), kReportInfo, text);
    }
    for (std::int32_t b = 0; b < array->blockCount; ++b) memory.release(array[b].data);
    memory.release(array);
}

void printLinkArrayInfo(TextSink& sink, const LinkArray* array) {
    if (!array) return;
    const std::int32_t total = array->totalCount();
    const std::int32_t used = array->usedTotal();
    char text[256];
    std::snprintf(text, sizeof text,
                  "LinkArrayInfo: Free(%d) Use(%d) Total(%d) ExtensionSize(%d) TotalMemorySize(%0.2f KB)", total - used,
                  used, total, array->itemSize, static_cast<double>(total) * array->itemSize / 1024.0);
    sink.line(text);
    if (used == total) sink.line("  eco eco eco");
}

}  // namespace vireo::effect::KaxControl::Controls
