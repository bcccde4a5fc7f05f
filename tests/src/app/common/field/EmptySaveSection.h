// A save section with nothing of its own, for the readers and writers that take one.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/SaveData.h>

namespace vireo::field::test {

struct EmptySaveSection : Gf::SaveDataSerializer {
    void serialize() override {}
    void deserialize() override {}
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return 0; }
    void getName(FixedName* out) override { *out = FixedName{}; }
};

}  // namespace vireo::field::test
