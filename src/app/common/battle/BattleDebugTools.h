// The battle's debug tools as far as the battle spine reaches them: the battle test tool's
// chosen test map. The test tool and its sheets are not built yet: no map is ever chosen.
#pragma once
#include <cstdint>

namespace vireo::battle {

// The index of the test map the battle test tool chose, -1 when none (always, for now).
std::int32_t getTestMapChoice();

}  // namespace vireo::battle
