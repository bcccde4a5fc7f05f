// Footstep marks: a resident effect's control that leaves dust, splashes and prints where a
// character's foot lands. A request picks an entry of the footstep data by the ground's
// background material, the character's foot kind and the kind of foot mark, places marks on
// the ground and keeps them in a ring (the newest replaces the oldest once it is full); they
// age, animate and draw through the many-draw object operations, sorted by view depth.
#pragma once
#include "../Common/ManyDrawObject.h"
#include "../Common/ManyGenerate.h"
#include "../ControlTable.h"

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Map {
class UsIntMap;
}

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep {

inline constexpr std::uint32_t kParameterSize = 28;
inline constexpr std::uint32_t kListSize = 60;
inline constexpr std::uint32_t kEntrySize = 464;
inline constexpr std::int32_t kMaterialCount = 27;
inline constexpr std::int32_t kWaterMaterial = 17;
inline constexpr std::int32_t kMaxMarks = 256;
inline constexpr std::int32_t kMaxInstances = 255;
inline constexpr std::uint8_t kDataVersion = 3;

// The background material's name of a table index; null outside 0..26.
const char* materialName(std::int32_t index);

struct FootStepData {
    std::uint32_t listsOffset = 0;  // in the effect image
    std::int32_t listCount = 0;
    std::uint32_t extraOffset = 0;
    std::int32_t extraCount = 0;
    std::int32_t testInterval = 0;
    std::uint16_t testBgMaterial = 0;
    std::uint16_t testFootKinds = 0;
    std::uint8_t testFootMarks = 0;
    std::uint8_t version = 0;
};
bool readParameters(FootStepData& out, const std::uint8_t* block, std::uint32_t size);

// What a request carries of the stepping character (the scene actor's flags and its family
// resource, read by the effect layer).
struct FootStepCharacter {
    bool leavesFootsteps = true;
    bool noGroundCast = false;
    std::int32_t sceneHandle = 0;
    bool hasFamily = false;
    std::int32_t footKind = 0;  // from the family resource
    bool wantsFootMarks = true;
    const char* familyName = nullptr;
};

struct FootStepRequest {
    Vector position{0, 0, 0, 1};
    float facing = 0.0f;                     // radians
    const FixedName* material = nullptr;     // the ground's background material
    const FootStepCharacter* character = nullptr;
    std::int32_t footMark = -1;              // 0..7
    std::int32_t materialIndex = -1;         // 0..26 replaces the name
};

// The scene collision a mark is stuck to the ground by (collision kind 2).
class FootStepGround {
public:
    virtual ~FootStepGround() = default;
    virtual bool castDown(const Vector& from, Vector& hit, Vector& normal) = 0;
};
void setFootStepGround(FootStepGround* ground);
FootStepGround* footStepGround();

struct alignas(16) FootMark {
    Vector position;
    Vector velocity;
    std::uint8_t motion[60];
    std::uint8_t pad[4];
    Varn::Kiva::Engine::Math::Quaternion orientation;
    ObjectAnimationState animation;
    std::int32_t age;
    std::int32_t sceneHandle;
    std::int8_t material;  // -1 a chained extra entry
    std::uint8_t entry;
    std::uint8_t instance;
    std::uint8_t footMark;
    float fade;
    bool finished() const { return animation.finished(); }
};

struct FootStepState {
    ControlBounds bounds;
    FootMark* ring;
    void* block;
    ObjectInstance* instances;
    const std::uint8_t** instanceDescriptions;  // the description each instance was made from
    Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap* materials;
    Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap* keys;
    const std::uint8_t* image;
    const std::uint8_t* lists;
    const std::uint8_t* extras;
    std::int32_t listCount;
    std::int32_t extraCount;
    std::int32_t instanceCount;
    std::int32_t testTimer;
    std::int16_t head;
    std::int16_t capacity;
    std::int16_t live;
};

// False disables the control: a version other than 3, arrays outside the image, more than 27
// lists, a refused description, more than 255 descriptions, two lists of one material, an
// instance not made ("null ptr" when memory is not had).
bool construct(FootStepState& state, const FootStepData& data, const ImageSpan& image, ControlMemory& memory);
void destruct(FootStepState& state, ControlMemory& memory);
void footStep(FootStepState& state, const FootStepData& data, const FootStepRequest& request, EffectRandom& random,
              const void* work);
void calc(FootStepState& state, const FootStepData& data, std::int32_t elapsedTicks, EffectRandom& random,
          const void* work);
void draw(FootStepState& state, const Vector& unitColour, const Matrix44& view, const void* work);
void retransform(FootStepState& state, const Matrix44& matrix);

struct alignas(16) FootStepWork {
    std::uint8_t header[Varn::Kiva::Engine::Vfx::Kax::Data::kWorkHeaderSize];
    FootStepState state;
    const Vector* colour;
    const void* second;
};

void describe(ControlModule& module);

}  // namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep
