#include <app/common/gui/core/GuiProductIds.h>

#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <plat/os/Process.h>

#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kWords = kGuiProductIdBits / 32;

struct ProductIds {
    std::uint32_t words[kWords];
    std::uint32_t next;
};
ProductIds* gIds = nullptr;

// The lowest clear bit of word at or above from, or -1.
int lowestFree(std::uint32_t word, std::uint32_t from) {
    for (std::uint32_t bit = from; bit < 32; ++bit)
        if (!(word & (1u << bit))) return int(bit);
    return -1;
}

}  // namespace

bool createProductIds() {
    if (gIds != nullptr) return true;
    void* memory = GuiMemoryAllocator::allocate(sizeof(ProductIds));
    if (memory == nullptr) return false;
    gIds = static_cast<ProductIds*>(memory);
    std::memset(gIds, 0, sizeof *gIds);
    return true;
}

void destroyProductIds() {
    GuiMemoryAllocator::free(gIds);
    gIds = nullptr;
}

bool productIdsExist() { return gIds != nullptr; }

bool isProductIdLive(std::int32_t id) {
    if (gIds == nullptr || id < 0) return false;
    std::uint32_t bit = std::uint32_t(id) & (kGuiProductIdBits - 1);
    return (gIds->words[bit / 32] & (1u << (bit % 32))) != 0;
}

std::int32_t allocateProductId() {
    if (gIds == nullptr) plat::os::fatal("[GUI] product id asked before the GUI started");
    const std::uint32_t start = gIds->next & (kGuiProductIdBits - 1);
    std::uint32_t word = start / 32;
    std::uint32_t epoch = gIds->next / kGuiProductIdBits;
    int found = lowestFree(gIds->words[word], start % 32);
    // 32 words from the starting bit on; then the starting word's bits below that bit, which
    // the first look at it skipped (the only free id may be there).
    for (std::uint32_t examined = 1; found < 0 && examined <= kWords; ++examined) {
        if (++word == kWords) {
            word = 0;
            if (++epoch >= kGuiProductIdEpochWrap) epoch = 0;
        }
        found = lowestFree(gIds->words[word], 0);
        if (found >= int(start % 32) && examined == kWords) found = -1;  // seen already
    }
    if (found < 0) plat::os::fatal("[GUI] no free product id: %u screens live", kGuiProductIdBits);
    gIds->words[word] |= 1u << found;
    std::uint32_t id = epoch * kGuiProductIdBits + 32 * word + std::uint32_t(found);
    gIds->next = (id + 1) % kGuiProductIdWrap;
    return std::int32_t(id);
}

void releaseProductId(std::int32_t id) {
    if (gIds == nullptr || id < 0) return;
    std::uint32_t bit = std::uint32_t(id) & (kGuiProductIdBits - 1);
    gIds->words[bit / 32] &= ~(1u << (bit % 32));
}

}  // namespace vireo::gui
