// The cut sound plan as read from a cut's "!!cutsndrsinf" entry (the format is described in
// CutSoundPlanFormat.txt). Every count is checked against what remains of the entry before
// it is read; a plan that fails is refused whole.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vireo::sound::cut {

constexpr std::int64_t kTicksPerSecond = 300000;
// The type a schedule gives the sound resources of its sound clips (the bytes "fcss" as the
// schedule stores them): the cut's plan loads them, the cut's resource listener finds them.
inline constexpr std::uint32_t kCutSoundType = 'f' | 'c' << 8 | 's' << 16 | std::uint32_t('s') << 24;

struct PlanResource {
    std::int32_t language;
    FixedName name;
    std::int64_t time;
    std::int32_t value;
    bool resident;
    bool flag25;
    bool preload;
};

struct PlanBlock {
    FixedName name;
    std::int32_t id;
    std::int64_t start;
    std::int64_t end;
    bool flagA;
    bool flagB;
    std::vector<PlanResource> resources;
    std::vector<std::int32_t> links;
};

struct Plan {
    std::int32_t version = 0;
    bool holdAll = false;
    std::vector<PlanBlock> blocks;
};

enum class PlanResult { kOk, kVersion1, kVersion2, kDamaged };

// The version of bytes 8 to 10; -1 when they are not digits.
std::int32_t planVersion(const std::uint8_t* bytes);
// kOk with the plan filled; otherwise why (error names the fault for kDamaged).
PlanResult readPlan(const std::uint8_t* data, std::uint32_t size, Plan* out, std::string* error);

}  // namespace vireo::sound::cut
