// The field's character population, as far as the action clips ask of it: which character
// specs its loaded character resources hold (its fifteen character resource slots). Nothing
// loads characters for the population yet, so every slot stays empty until it does.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <mutex>

namespace vireo::field {

class FieldCharaPopManager {
public:
    static constexpr std::int32_t kCharaSlots = 15;

    static FieldCharaPopManager& instance();
    // True when a loaded character resource of the population has the spec (never for the
    // empty spec).
    bool hasLoadedSpec(const FixedName& spec) const;
    // The population's loader marks a slot loaded with its spec, or empty with the empty spec.
    void setLoadedSpec(std::int32_t slot, const FixedName& spec);

private:
    mutable std::mutex lock_;
    FixedName loaded_[kCharaSlots]{};
};

}  // namespace vireo::field
