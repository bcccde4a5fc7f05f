#include <Kiva/Engine/Fw/Graphics/ScreenFilterParams.h>

#include <Kiva/Engine/Common/Graphics/ScreenEnvironmentParameters.h>
#include <Kiva/Engine/Fw/Graphics/PostEffectParameters.h>

#include <cstddef>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

namespace {

static_assert(kScreenFilterGroupWord[12] * 4 + kScreenFilterRecordSize[12] == kScreenFilterGroupSize);

// A screen environment is a full group, each of its groups at its kind's place.
using Env = ScreenEnvironmentParameters;
static_assert(sizeof(Env) == kScreenFilterGroupSize);
static_assert(offsetof(Env, d) == kScreenFilterGroupWord[0] * 4 && offsetof(Env, sd) == kScreenFilterGroupWord[1] * 4);
static_assert(offsetof(Env, pm) == kScreenFilterGroupWord[2] * 4 && offsetof(Env, cs) == kScreenFilterGroupWord[3] * 4);
static_assert(offsetof(Env, x1) == kScreenFilterGroupWord[4] * 4 && offsetof(Env, g) == kScreenFilterGroupWord[5] * 4);
static_assert(offsetof(Env, x2) == kScreenFilterGroupWord[6] * 4 && offsetof(Env, x3) == kScreenFilterGroupWord[7] * 4);
static_assert(offsetof(Env, x4) == kScreenFilterGroupWord[8] * 4 && offsetof(Env, b) == kScreenFilterGroupWord[9] * 4);
static_assert(offsetof(Env, fc) == kScreenFilterGroupWord[10] * 4 && offsetof(Env, x5) == kScreenFilterGroupWord[11] * 4);
static_assert(offsetof(Env, lut) == kScreenFilterGroupWord[12] * 4);

// The post-effect blocks are the records of their kinds, field for field, except the reserved
// block, which keeps only its first values, and the second colour-correction stage, whose
// record carries a 4096-entry table where the block has its short value array: of those two
// the leading fields are taken.
static_assert(sizeof(ShadowBlock) == kScreenFilterRecordSize[0]);
static_assert(sizeof(ShadowVectorBlock) == kScreenFilterRecordSize[1]);
static_assert(sizeof(RendererParameterBlock) == kScreenFilterRecordSize[2]);
static_assert(sizeof(CelestialSphereBlock) == kScreenFilterRecordSize[3]);
static_assert(sizeof(DepthSphereBlock) == kScreenFilterRecordSize[4]);
static_assert(sizeof(DepthOfFieldBlock) == kScreenFilterRecordSize[6]);
static_assert(sizeof(DepthOfField2Block) == kScreenFilterRecordSize[7]);
static_assert(sizeof(ChromaticAberrationBlock) == kScreenFilterRecordSize[8]);
static_assert(sizeof(GlareBlock) == kScreenFilterRecordSize[9]);
static_assert(sizeof(FilmicCorrectionBlock) == kScreenFilterRecordSize[10]);
static_assert(sizeof(ColorCorrectionBlockA) == kScreenFilterRecordSize[11]);
static_assert(sizeof(ReservedBlock) < kScreenFilterRecordSize[5]);
constexpr std::size_t kColorCorrectionBLead = offsetof(ColorCorrectionBlockB, values);
static_assert(kColorCorrectionBLead == 8);

// The block of each kind in a set and how many of its leading bytes a record fills.
void* blockOf(PostEffectParameterSet& set, std::int32_t kind, std::size_t* size) {
    void* blocks[kScreenFilterKindCount] = {
        &set.shadow,       &set.shadowVector,        &set.rendererParameters, &set.celestialSphere, &set.depthSphere,
        &set.reserved,     &set.depthOfField,        &set.depthOfField2,      &set.chromaticAberration,
        &set.glare,        &set.filmicCorrection,    &set.colorCorrectionA,   &set.colorCorrectionB};
    *size = kind == 5 ? sizeof(ReservedBlock) : kind == 12 ? kColorCorrectionBLead : kScreenFilterRecordSize[kind];
    return blocks[kind];
}

struct Group {
    alignas(16) std::uint8_t bytes[kScreenFilterGroupSize] = {};
};

// Every record present with the blocks' built-in settings.
Group makeDefaultGroup() {
    Group group;
    // Made over zeroed bytes, so that the blocks' padding goes into the group as zero.
    alignas(PostEffectParameterSet) static std::uint8_t storage[sizeof(PostEffectParameterSet)] = {};
    PostEffectParameterSet& defaults = *new (storage) PostEffectParameterSet;
    for (std::int32_t kind = 0; kind < kScreenFilterKindCount; ++kind) {
        std::size_t size = 0;
        const void* block = blockOf(defaults, kind, &size);
        std::memcpy(group.bytes + kScreenFilterGroupWord[kind] * 4, block, size);
    }
    return group;
}
const Group kDefaultGroup = makeDefaultGroup();

struct Kept {
    Group group;
    bool handed[kScreenFilterKindCount] = {};
    PostEffectParameterSet applied;  // what the filters were last given
};
Kept gKept;

}  // namespace

void SetScreenFilterParams(std::int32_t kind, const void* record) {
    if (kind < 0 || kind >= kScreenFilterKindCount || record == nullptr) return;
    std::memcpy(gKept.group.bytes + kScreenFilterGroupWord[kind] * 4, record, kScreenFilterRecordSize[kind]);
    gKept.handed[kind] = true;
    std::size_t size = 0;
    void* block = blockOf(gKept.applied, kind, &size);
    std::memcpy(block, record, size);
    gKept.applied.ApplyBlock(std::uint32_t(kind));
}

const void* GetScreenFilterParams(std::int32_t kind) {
    if (kind < 0 || kind >= kScreenFilterKindCount || !gKept.handed[kind]) return nullptr;
    return gKept.group.bytes + kScreenFilterGroupWord[kind] * 4;
}

const void* GetDefaultScreenFilterGroup() { return kDefaultGroup.bytes; }

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
