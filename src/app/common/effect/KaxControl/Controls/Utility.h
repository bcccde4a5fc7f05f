// Helpers the game's effect controls share: time in the effects engine's ticks, random
// numbers in the engine's conventions, colour packing, rotations and small maps.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

using EffectRandom = Varn::Kiva::Engine::Vfx::Common::EffectRandom;

// The engine counts 300,000 ticks a second; controls step in frames of 5,000 (60 a second).
constexpr std::int32_t kTicksPerFrame = 5000;
constexpr std::int32_t kTicksPerSecond = 300000;
constexpr std::int32_t framesToTicks(std::int32_t frames) { return frames * kTicksPerFrame; }
constexpr std::int32_t ticksToFrames(std::int32_t ticks) { return ticks / kTicksPerFrame; }
constexpr float ticksToSeconds(std::int32_t ticks) { return static_cast<float>(ticks) / kTicksPerSecond; }

// Keeps an animation time (ticks) inside frameCount frames: mode 0 wraps (to 0 without
// frames), 1 holds the end, 2 holds one frame past the end and answers false (ended).
bool wrapAnimationTime(std::int32_t* time, std::int32_t frameCount, std::uint8_t loopMode);

// A generator word as [0, 1) and as [-1, 1); the float nearest a word close to the top
// would be 1 itself, so the result stays just below it.
float unitFromWord(std::uint32_t word);
float signedFromWord(std::uint32_t word);
float randomUnit(EffectRandom& random);
float randomSigned(EffectRandom& random);
// Kind 0 [0, 1), 1 (-1, 0], 2 [-1, 1), others 0.
float randomByKind(EffectRandom& random, std::int32_t kind);
// 0..max; 0 for max below 0.
std::int32_t randomIndexInclusive(EffectRandom& random, std::int32_t max);
// base plus a whole number of frames below range, in ticks.
std::int32_t randomFrameTicks(EffectRandom& random, std::int32_t baseFrames, float rangeFrames);

// Per component base + randomSigned x range, for a position and a velocity; w is 0.
void randomSpread(EffectRandom& random, float outPosition[4], float outVelocity[4], const float basePosition[3],
                  const float positionRange[3], const float baseVelocity[3], const float velocityRange[3]);
// Three of the generator's bounded draws with limit 127.
void randomColorBytes(EffectRandom& random, std::uint8_t out[3]);

// Bytes R, G, B, A in memory order from components clamped to [0, 1] (NaN as 0).
std::uint32_t packColor(const float colour[4]);

// The unit quaternion (x, y, z, w) turning unit vector from onto unit vector to; nearly
// opposite vectors are first moved apart a little so the axis is defined.
void rotationBetween(float out[4], const float from[3], const float to[3]);

bool isZero3(float x, float y, float z);
bool isOne3(float x, float y, float z);
float maxComponent3(const float v[3]);

// From a range {min, max, min2, max2} the factors {a, b, c, d} of a rising map a x + b and
// a falling map c x + d (a map with a zero max has zero factors).
void linearMap(float out[4], const float range[4]);
// The fade by the length of a view-space position through those two maps: the smaller of
// the maps that are not all zero, 1 when both are, clamped to [0, 1].
float distanceFade(const float factors[4], const float viewPosition[3]);

// Row-major bases for (t^2, t, 1, 0) over (p0, p1, p2) and for (t^3, t^2, t, 1) over
// (p0, t0, t1, p1).
void bezierBasis(float out[16]);
void hermiteBasis(float out[16]);

// Identity, then the scale (skipped when 1, 1, 1), the Euler rotations in the engine's order
// rotationOrder (0 XYZ, 1 XZY, ...), then the translation; row-vector order.
void buildMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const float scale[3], std::uint8_t rotationOrder,
                 const float angles[3], const float translation[3]);

// The texture-coordinate transform: identity, then (row-vector order) the move of the pivot to
// the origin, the scale, the rotation about z (radians), the translation and the move back;
// each step only when it is not the neutral value.
void textureMatrix(Varn::Kiva::Engine::Math::Matrix44& out, const float pivot[2], const float translation[2],
                   float angle, const float scale[2]);

// The render blend value of an effect data blend byte.
std::uint32_t blendModeCode(std::uint8_t blend);

// A control's parameter block (the one its record in the effect data names) and its size in
// bytes; null (size 0) without one or without a control node behind the work.
const std::uint8_t* controlParameterBlock(const void* work, std::uint32_t& size);
// The current 16-byte value a value reference of the parameter block names (the unit's graph
// state, which lives as long as the unit); null when the reference names no value.
const Varn::Kiva::Engine::Math::Vector* resolveValue(const void* work, std::uint32_t reference);
// The coordinate kind of the control's module; 1 (the parent's colour is inherited) without one.
std::uint32_t controlCoordinateKind(const void* work);
// colour times the parent's result colour when the control inherits it (coordinate kind 1).
Varn::Kiva::Engine::Math::Vector inheritedColour(const void* work, const Varn::Kiva::Engine::Math::Vector& colour);
// The size bytes at an image offset of the control's effect data (a "pointer" of a parameter
// block), checked against the image; null for offset 0, when they do not fit, or without an
// effect or data behind the work.
const std::uint8_t* controlDataAt(const void* work, std::uint32_t offset, std::uint32_t size);

// Little-endian words of the stored records the leaf controls merge and write back; the
// readers of signed and float words stand with the particle readers.
std::uint32_t readU32(const std::uint8_t* at);
void writeU32(std::uint8_t* at, std::uint32_t value);
void writeF32(std::uint8_t* at, float value);

// Resource references in parameter blocks: 16 bytes of resource name, the kind word at 16 and
// flags at 20 (bit 1: not set). Valid when the bit is clear, the name not empty and the kind
// word set.
constexpr std::uint32_t kModelRefSize = 24;
bool isModelRefValid(const std::uint8_t* ref);
struct VertexList;
// The effect's model (or its placeholder) for a reference; null without an effect or for an
// invalid reference. A placeholder answer is reported "(%s) model is not found!" at level 2
// (also as a debug report), only while the control is being built. Effect models carry no
// vertex lists: *vertexList is always null.
void* findModel(const void* work, const std::uint8_t* ref, const VertexList** vertexList = nullptr);
void* findTexture(const void* work, const std::uint8_t* ref);
// The engine's placeholder model as findModel answers it (null without one).
const void* placeholderModel();
// Every model a reference names by its kind byte is set (kinds 1, 3, 8 one reference; 2 a
// list of 44-byte {weight, reference} entries; 4 of 52-byte entries, reference at 4; 7 the
// reference at 48 of its description); false with the kind's level-3 report otherwise. data
// is the kind's data already checked to hold count entries.
bool checkResourceRef(const void* work, std::uint8_t kind, const std::uint8_t* data, std::int32_t count);
// The entry a draw in [0, sum of weights) falls in; weights at the start of each entry of
// stride bytes. One entry (or none) answers 0 without drawing; weights summing to 0 or less
// answer 0.
std::int32_t chooseByWeight(EffectRandom& random, const std::uint8_t* entries, std::int32_t count,
                            std::uint32_t stride);

// A resource reference of a parameter block (8 bytes): the image offset of the kind's data at
// 0 and the kind byte at 4. Lists (kinds 2 and 4) are a count followed by their entries; the
// view holds the entries. False when the data does not fit the effect image (or no effect).
struct ResourceRefView {
    std::uint8_t kind = 0;
    const std::uint8_t* data = nullptr;
    std::int32_t count = 0;
};
constexpr std::uint32_t kResourceRefSize = 8;
bool readResourceRef(const void* work, const std::uint8_t* ref, ResourceRefView& out);

// What a control keeps per resource reference (16 bytes): flags (bit 0 resolved, bit 1
// released), the chosen model entry, the start frame, the chosen vertex-animation entry, the
// time in ticks, the frame count and the loop mode.
struct ResourceState {
    std::uint8_t flags;
    std::uint8_t chosen;
    std::uint8_t startFrame;
    std::uint8_t chosenAnimation;
    std::uint32_t time;
    std::int16_t frameCount;
    std::uint8_t loopMode;
    std::uint8_t reserved[5];
};
static_assert(sizeof(ResourceState) == 16, "a resource state is 16 bytes");
inline constexpr std::uint8_t kResourceResolved = 1u << 0;
inline constexpr std::uint8_t kResourceReleased = 1u << 1;

// Zeroes the state, checks the reference (checkResourceRef) and draws the random entries of
// the lists by weight. The shatter kind (7) keeps no fragments here: refused with one line.
bool initResourceState(const void* work, const ResourceRefView& ref, ResourceState* state, EffectRandom& random);
// The model of the entry the state chose; false (null) with "can't get resource" at level 3
// when it does not resolve.
bool resolveResourceRef(const void* work, const ResourceRefView& ref, void** out, const ResourceState& state);
// Marks the state released.
void releaseResourceState(ResourceState* state);

// Advances the vertex-animation time (kinds 3, 4 and 8) by step ticks, kept inside the state's
// frame count by its loop mode; other kinds keep no time.
void advanceResourceState(const ResourceRefView& ref, ResourceState* state, std::int32_t step);

// The resource operations over what resolveResourceRef answers (the effect's model resource or
// the engine's placeholder): place the model at matrix (identity for null) with its material
// values restored before a draw, draw it tinted by colour (null: untinted), and its box in the
// model's own space under matrix. A resource that holds no model does nothing (false for the
// bound). Prepare and draw run on the renderer's thread, the bound on the effect threads.
void prepareResource(void* resource, const Varn::Kiva::Engine::Math::Matrix44* matrix);
void drawResource(void* resource, const Varn::Kiva::Engine::Math::Vector* colour);
bool resourceBound(void* resource, const Varn::Kiva::Engine::Math::Matrix44* matrix,
                   Varn::Kiva::Engine::Math::Matrix44& outMatrix, Varn::Kiva::Engine::Math::Vector& outMinimum,
                   Varn::Kiva::Engine::Math::Vector& outMaximum);

// The point through the matrix, divided by w, x and y from [-1, 1] to [0, 1] with y flipped.
void screenToTexture(float out[2], const Varn::Kiva::Engine::Math::Matrix44& matrix, const float point[3]);
// Space 0 the unit's matrix, 2 the effect's result matrix, others identity.
Varn::Kiva::Engine::Math::Matrix44 drawMatrixByCoord(const Varn::Kiva::Engine::Math::Matrix44& effect,
                                                     const Varn::Kiva::Engine::Math::Matrix44& unit,
                                                     std::uint8_t space);
// The lengths of the three row vectors (the matrix's scale).
void lengths3(float out[3], const Varn::Kiva::Engine::Math::Matrix44& matrix);
constexpr bool isBillboardMode(std::int32_t mode) { return mode >= 1 && mode <= 5; }

// The camera the control's effect renders with (camera 0 of the current screen): its view
// matrix, its projection, its position (from the view's inverse) and its projection's near and
// far depths. Without screens the view and projection are the identity, the position the
// origin and depths false (0, 0).
struct EffectCameraView {
    Varn::Kiva::Engine::Math::Matrix44 view;
    Varn::Kiva::Engine::Math::Matrix44 projection;
    Varn::Kiva::Engine::Math::Vector position;
    float nearDepth = 0.0f, farDepth = 0.0f;
    bool hasDepths = false;
    bool hasProjection = false;
};
EffectCameraView effectCamera(const void* work);

// The world's downward ray the game installs (the physics owner): the height of the nearest
// surface straight below from. Installed by nobody: no collision world.
enum class GroundCast : std::uint8_t { kNoWorld, kNothingBelow, kHit };
using WorldDownRay = GroundCast (*)(const Varn::Kiva::Engine::Math::Vector& from, float& height);
void setWorldDownRay(WorldDownRay ray);
WorldDownRay worldDownRay();
// The program's main state as the game reports it (none installed: -1). While it is the
// communication state there is no field to stand on, so a ground that is not found is 0.
using MainStateSource = std::int32_t (*)();
void setMainStateSource(MainStateSource source);
inline constexpr std::int32_t kCommunicateMainState = 14;

// The ray straight down from from; the height only on kHit. No ray installed: kNoWorld, said once.
GroundCast castDown(const Varn::Kiva::Engine::Math::Vector& from, float& height);
// The ground under position plus offset: the nearest surface below a point one unit above it;
// when nothing is there, position's own height (0 in the communication state). False, height
// untouched, without a collision world.
bool groundHeight(const Varn::Kiva::Engine::Math::Vector& position, float offset, float& height);

// What never-culled controls answer for their bound: the identity and a box of +-1,000,000.
inline constexpr float kEverywhereHalfSize = 1000000.0f;
void boundEverywhere(Varn::Kiva::Engine::Math::Matrix44& matrix, Varn::Kiva::Engine::Math::Vector& minimum,
                     Varn::Kiva::Engine::Math::Vector& maximum);

}  // namespace vireo::effect::KaxControl::Controls
