// The memory layer's map: a UsIntMap followed by 256 per-category records {size, allocations,
// total allocations} and a tag. SetCallbacks builds the process-wide one (capacity 1, in
// place); nothing in the engine updates the records, the debug memory page lists them.
#pragma once
#include <Kiva/Engine/Vfx/Common/Map.h>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

class MemoryMap : public Map::UsIntMap {
public:
    static constexpr std::uint32_t kCategoryCount = 256;
    struct CategoryRecord {
        std::uint32_t size = 0;
        std::uint32_t allocations = 0;
        std::uint32_t totalAllocations = 0;
    };

    MemoryMap(std::uint32_t capacity, std::uint32_t tag, bool inPlace);

    std::uint32_t GetNeedMemorySize() const override;  // adds the object size once more
    const CategoryRecord& GetCategory(std::uint32_t category) const { return categories_[category & 0xFF]; }
    std::uint32_t GetTag() const { return tag_; }

private:
    CategoryRecord categories_[kCategoryCount];
    std::uint32_t tag_ = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
