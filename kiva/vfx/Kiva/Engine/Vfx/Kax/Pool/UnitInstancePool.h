// Lets leaves whose control lists are identical share one unit instance of the effect data.
// Items hang in chains under root keys of a key pool; each holds eight control keys
// ((module index << 16) | control id taken unsigned, 0xFFFF8000 after the list) and the
// unit instance data. Lists longer than eight are never pooled: Find answers 0 and the caller
// makes an unpooled unit instance. Built in place at the start of a 16-byte aligned block.
// A control name the context does not know stops the program. No lock.
#pragma once
#include <Kiva/Engine/Vfx/Common/Pool.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class Context;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Pool {

struct ControlListEntry {
    const char* name = nullptr;
    std::int16_t controlId = 0;
};

class UnitInstancePool : public Common::Pool::BasePool {
public:
    static constexpr std::uint32_t kKeyCount = 8;
    static constexpr std::uint32_t kUnusedKey = 0xFFFF8000u;
    struct Item {
        std::uint32_t keys[kKeyCount];
        void* data;
    };

    explicit UnitInstancePool(std::uint32_t blockSize) : BasePool(blockSize, sizeof(Item)) {}

    // False (keys untouched) for a list longer than eight.
    static bool BuildKeys(const Context* context, const ControlListEntry* list, std::uint32_t count,
                          std::uint32_t keys[kKeyCount]);
    // The new item, or 0 (root key 0, or a list that is not pooled).
    std::uint32_t CreateInstance(std::uint32_t root, const Context* context, const ControlListEntry* list,
                                 std::uint32_t count, void* data);
    std::uint32_t FindInstance(std::uint32_t root, const Context* context, const ControlListEntry* list,
                               std::uint32_t count) const;
    std::uint32_t FindInstanceByData(std::uint32_t root, const void* data) const;
    void* GetUnitInstanceData(std::uint32_t item) const;
    const Item* GetItem(std::uint32_t item) const { return static_cast<const Item*>(GetValue(item)); }
};

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Pool
