// A sound name as a terminated string: a name of 16 characters (only damaged data makes one)
// is cut to 15.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstring>

namespace vireo::sound {

inline void terminatedName(const FixedName& name, char (&out)[FixedName::kSize]) {
    std::memcpy(out, name.chars, FixedName::kSize);
    out[FixedName::kMaxLength] = 0;
}

}  // namespace vireo::sound
