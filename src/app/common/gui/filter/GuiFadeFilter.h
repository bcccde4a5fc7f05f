// The fade filter as far as the GUI's start-up needs it: its named fade layers, each a name,
// a draw layer and a flag, found by name. Drawing the fades comes with the filters.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

class GuiFadeFilter {
public:
    static constexpr std::int32_t kMaxNamedFades = 16;

    struct NamedFade {
        FixedName name;
        std::int32_t layer = 0;
        std::int32_t flag = 0;
    };

    static GuiFadeFilter& instance();

    void clear() { count_ = 0; }
    // False (one report) when the table is full.
    bool addNamedFade(const char* name, std::int32_t layer, std::int32_t flag);
    // The fade of that name takes the layer and flag and keeps its index; a new name takes a
    // free slot. -1 (one report) when the table is full or the name empty.
    std::int32_t registerFade(const char* name, std::int32_t layer, std::int32_t flag);
    // Frees the slot of that name; the other fades keep their indices.
    void removeNamedFade(const char* name);
    // Index of the fade of that name, -1 when absent.
    std::int32_t findNamedFade(const char* name) const;
    const NamedFade* namedFade(std::int32_t index) const {
        return index >= 0 && index < count_ ? &fades_[index] : nullptr;
    }
    std::int32_t count() const { return count_; }

private:
    NamedFade fades_[kMaxNamedFades];
    std::int32_t count_ = 0;
};

}  // namespace vireo::gui
