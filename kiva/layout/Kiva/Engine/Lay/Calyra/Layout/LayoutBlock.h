// A block of a layout's grid: the instances placed in one cell. The block class joins
// this header with the block manager; the coordinate is shared by every caller.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

// Names one block; the grid uses x and z.
struct LayoutBlockCoordinate {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    bool operator==(const LayoutBlockCoordinate&) const = default;
};

class ILayoutBlock {
public:
    virtual ~ILayoutBlock() = default;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
