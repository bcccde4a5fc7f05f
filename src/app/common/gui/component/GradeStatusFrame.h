// What the grade frames show of a downgrade or an upgrade plan: the materials by item with
// their amounts, and the money. The frames themselves come with the equipment frames. GUI thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

// Up to 15 distinct materials and the money (-1 for none); passed by value.
struct MaterialList {
    static constexpr std::int32_t kCapacity = 15;
    std::int32_t count = 0;
    std::int32_t money = -1;
    std::int32_t shownRows = kCapacity;
    std::int32_t counts[kCapacity] = {};
    FixedName names[kCapacity];
    bool overflowSaid = false;  // the one report of a material past the fifteenth

    void clear();
    // Adds to the entry of the name or takes the first empty one. An empty name does nothing;
    // a sixteenth distinct material is left out (said once per list) and answers false.
    bool add(const FixedName& name, std::int32_t amount);
    std::int32_t find(const FixedName& name) const;  // -1 when absent
};

}  // namespace vireo::gui
