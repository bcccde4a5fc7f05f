// The many-generate driver the particle draw controls share: particle records in a LinkArray,
// one frame of generation and aging through two callbacks, fades, the event-3 re-transform,
// the 16-byte point vertex and the renderer side of a particle draw.
//
// The generator, form and motion modules that create and move particles are the mass
// generation controls' own; they reach this driver as a ParticleEmitter the game installs.
// Without one no particle is made and particles keep their place (said once).
#pragma once
#include "ControlCommon.h"
#include "LinkArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

// Particle record: position and velocity, then the motion module's data (M bytes), then the
// draw control's data.
struct ParticleHeader {
    Vector position;
    Vector velocity;
};
static_assert(sizeof(ParticleHeader) == 32, "a particle starts with two vectors");

// The motion record states its per-particle data size in the u16 at byte 4; 0 without one.
std::uint16_t motionDataSize(const void* motionRecord);

// Fade-in and fade-out in ticks with their reciprocals (1 for a zero length).
struct FadeRecord {
    std::int32_t inTicks;
    std::int32_t outTicks;
    float inverseIn;
    float inverseOut;
};
FadeRecord makeFadeRecord(std::uint16_t fadeInFrames, std::uint16_t fadeOutFrames);
// 1, times clamp(age / in, 0, 1) with a fade-in, times clamp((life - age) / out, 0, 1) with a
// fade-out once age >= life - out.
float computeFade(const FadeRecord& fade, std::int32_t age, std::int32_t life);

// The linked generator, form and motion records of a draw control (null: not linked).
struct ManyGenerateInputs {
    const void* generator = nullptr;
    const void* form = nullptr;
    const void* motion = nullptr;
};

// The mass generation modules as the driver sees them.
class ParticleEmitter {
public:
    virtual ~ParticleEmitter() = default;
    // How many particles the generator makes this frame (at most room).
    virtual std::int32_t emitCount(const ManyGenerateInputs& inputs, std::int32_t elapsedTicks,
                                   std::int32_t room) = 0;
    // Position and velocity of one new particle from the form.
    virtual void emitOne(const ManyGenerateInputs& inputs, ParticleHeader& particle, bool outsideUnit) = 0;
    // Advances one particle by the motion module; motionData is its M bytes.
    virtual void move(const ManyGenerateInputs& inputs, ParticleHeader& particle, void* motionData,
                      std::int32_t elapsedTicks) = 0;
};
void setParticleEmitter(ParticleEmitter* emitter);
ParticleEmitter* particleEmitter();

// What a per-block callback gets: one block of the array at a time.
struct ParticleBlockVisit {
    const void* work = nullptr;
    const std::uint8_t* parameters = nullptr;
    ControlBounds* bounds = nullptr;
    LinkArray* block = nullptr;
    std::int32_t elapsedTicks = 0;
    void* context = nullptr;
};
using ParticleBlockCallback = void (*)(ParticleBlockVisit& visit);
using NewParticleCallback = void (*)(void* context, ParticleHeader& particle);

// One frame of a draw control.
struct ManyGenerateFrame {
    NewParticleCallback onNew = nullptr;
    void* newContext = nullptr;
    ParticleBlockCallback onBlock = nullptr;
    void* blockContext = nullptr;
    ControlBounds* bounds = nullptr;
    const void* work = nullptr;
    const std::uint8_t* parameters = nullptr;
    std::int32_t elapsedTicks = 0;
    bool outsideUnit = false;
    ManyGenerateInputs inputs;
    LinkArray* array = nullptr;
};

// New particles from the emitter into free elements (none once the array is full), then the
// per-block callback over every block. An array without a block stops the program.
void updateManyGenerate(const ManyGenerateFrame& frame);
// The callback once per block with the visit's block set; nothing without an array.
void forEachParticleBlock(ParticleBlockVisit& visit, LinkArray* array, ParticleBlockCallback callback);
// Nothing for elapsed 0 or without an emitter.
void moveParticle(const ManyGenerateInputs& inputs, ParticleHeader& particle, void* motionData,
                  std::int32_t elapsedTicks);

// Used elements of one block, newest first; -1 at the end.
inline std::int32_t firstParticle(const LinkArray& block) { return block.links[block.usedHead()].next; }
inline std::int32_t nextParticle(const LinkArray& block, std::int32_t index) { return block.links[index].next; }
// Returns a live element to the block's free list.
void releaseParticle(LinkArray& block, std::int32_t index);

// The event-3 operation: nothing while particles live in the unit's matrix; otherwise the
// callback once per block with the event's matrix.
using ParticleTransformCallback = void (*)(LinkArray& block, const Matrix44& matrix, void* context);
void retransformParticles(LinkArray* array, bool outsideUnit, const Matrix44& matrix,
                          ParticleTransformCallback callback, void* context);
// Row-vector transforms: a point (all four components) and a direction (the rotation rows).
Vector transformPoint(const Vector& v, const Matrix44& m);
Vector transformDirection(const Vector& v, const Matrix44& m);

// The 16-byte point vertex: x, y, z and the packed colour.
struct PointColourVertex {
    Vector position;
    float colour[4];
};
void writePointColourVertex(void* destination, const void* element);
inline constexpr std::uint16_t kPointVertexStride = 16;
// The context's built-in vertex layout that matches the point vertex (position, packed colour).
inline constexpr std::uint32_t kPointColourLayout = 0;
// The vertex declaration of one of the control's context's built-in layouts; null (said once)
// without a context, or when that layout's elements do not fit a vertex of stride bytes.
void* effectLayoutDeclaration(const void* work, std::uint32_t layout, std::uint32_t stride);

// The 26-byte draw settings header that begins the draw controls' parameter blocks.
struct DrawSettings {
    float depthOffset = 0.0f;
    std::uint8_t depthMode = 0;
    std::uint8_t pass = 0;
    std::uint8_t flags = 0;  // bit 0 alpha test, bit 1 apply the depth offset
};
inline constexpr std::uint32_t kDrawSettingsSize = 26;
DrawSettings readDrawSettings(const std::uint8_t* header);

// Primitive kinds the particle draws issue, numbered as the render core's draws take them
// (0 points, 3 line list; 1 would be a line strip and 2 a line loop, which the device lacks).
inline constexpr std::uint32_t kPrimitivePointList = 0;
inline constexpr std::uint32_t kPrimitiveLineList = 3;

// One draw of a particle control.
struct ParticleDrawCall {
    std::uint32_t primitive = 0;
    void* vertexBuffer = nullptr;
    void* indexBuffer = nullptr;  // null: not indexed
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    Matrix44 matrix;
    Vector colour;
    std::uint32_t blend = 0;  // the render blend value
    DrawSettings settings;
    std::uint32_t stride = 16;        // bytes a vertex (the ribbons' vertices are 32)
    std::uint32_t streamOffset = 0;   // bytes into the vertex buffer where the stream starts
    std::uint32_t firstIndex = 0;     // indexed draws: where in the index buffer they start
    void* declaration = nullptr;      // the vertex declaration that takes the stream to the device (null: none set)
};

// The renderer side: buffers and draws.
class ParticleRenderer {
public:
    virtual ~ParticleRenderer() = default;
    virtual void* createVertexBuffer(std::uint32_t bytes) = 0;
    virtual void* createIndexBuffer(std::uint32_t bytes) = 0;
    virtual void deleteVertexBuffer(void* buffer) = 0;
    virtual void deleteIndexBuffer(void* buffer) = 0;
    virtual void draw(const ParticleDrawCall& call) = 0;
};
// Through the effects engine on behalf of the control whose work it is.
ParticleRenderer& engineParticleRenderer(const void* work);

// The largest buffer a draw control asks for: sizes are computed in 64 bits and refused
// above this (the renderer's sizes are 32-bit).
inline constexpr std::uint64_t kMaxParticleBufferBytes = 0x7fffffffu;
// Line draws index with 16 bits.
inline constexpr std::uint64_t kMaxIndexedVertices = 65536;

// Little-endian readers of a parameter block.
std::uint16_t readU16(const std::uint8_t* at);
std::int32_t readS32(const std::uint8_t* at);
float readF32(const std::uint8_t* at);
void readF32x4(float out[4], const std::uint8_t* at);

// A random index in 0..n (the unsigned draw modulo n + 1); 0 for n <= 0.
std::int32_t randomIndexUpTo(EffectRandom& random, std::int32_t n);
// (lifeFrames + random index up to lifeRandomFrames, none for -1) x 5,000 ticks.
std::int32_t particleLifeTicks(EffectRandom& random, std::int32_t lifeFrames, std::int32_t lifeRandomFrames);

// The control's parameter block in its effect data and its size in bytes; null (size 0) when
// the work has no data.
const std::uint8_t* controlParameterBlock(const void* work, std::uint32_t* size);

// Arrays the parameter blocks name by their offset in the effect image ("pointer" words).
struct ImageSpan {
    const std::uint8_t* base = nullptr;
    std::uint32_t size = 0;
};
// count elements of elementSize bytes at offset, or null when any of them lies outside the
// image or count is negative; an empty array resolves to the base.
const std::uint8_t* resolveImageArray(const ImageSpan& image, std::uint32_t offset, std::int64_t count,
                                      std::uint32_t elementSize);

// Widens the box by a point.
void widenBounds(ControlBounds& bounds, const Vector& point);

}  // namespace vireo::effect::KaxControl::Controls
