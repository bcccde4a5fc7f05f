// The post-effect parameter set: thirteen blocks with built-in defaults, each pushed to the
// screen-filter front end (or, for the shadow blocks, to the shadow task set) by its Apply.
// A block whose enable field is 0 passes only the enable; the shadow, shadow-vector and
// renderer blocks pass every field. The game's effect controls blend sets and apply the
// blocks of a dirty mask (bit n: the block in place n + 1 of the record) in bit order.
// Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

struct ShadowBlock {
    std::uint8_t enable;
    std::int32_t mode;
    float split[2];  // per cascade
    std::int32_t integer0;
    float single0;
    float range[2];
    float fade[2];
    float distance[2];
    float far[3];
    float density;
    std::int32_t integers[2];
    float last;
    void Initialize();
    void Apply() const;
};

struct ShadowVectorBlock {
    std::uint32_t enable;  // the switch word
    float vector[4];
    void Initialize();
    void Apply() const;
};

struct RendererParameterBlock {
    std::uint32_t enable;  // the switch word
    float values[2];
    void Initialize();
    void Apply() const;
};

struct CelestialSphereBlock {
    std::uint8_t enable;
    std::uint8_t mode;
    float floatsA[10];
    float vectorsA[5][4];
    float floatsB[2];
    float vectorsB[4][4];
    float floatsC[13];
    float vectorC[4];
    float floatsD[3];
    void Initialize();
    void Apply() const;
};

struct DepthSphereBlock {
    std::uint32_t enable;
    float vectorsA[2][4];
    float floatsA[2];
    float vectorsB[2][4];
    float floatsB[2];
    float vectorC[4];
    float floatsC[4];
    float vectorD[4];
    float floatsD[4];
    void Initialize();
    void Apply() const;
};

// Kept in the record; nothing reads it.
struct ReservedBlock {
    std::uint8_t enable;
    float values[4];
    void Initialize();
    void Apply() const;
};

struct DepthOfFieldBlock {
    std::uint32_t enable;
    float values[7];
    void Initialize();
    void Apply() const;
};

struct DepthOfField2Block {
    std::uint32_t enable;
    float angle;
    float values[4];
    void Initialize();
    void Apply() const;
};

struct ChromaticAberrationBlock {
    std::uint32_t enable;
    float values[2];
    void Initialize();
    void Apply() const;
};

struct GlareBlock {
    std::uint8_t enable;
    std::uint8_t mode;
    float values[6];
    void Initialize();
    void Apply() const;
};

struct FilmicCorrectionBlock {
    std::uint32_t enable;  // the flags word
    float values[3];
    void Initialize();
    void Apply() const;
};

struct ColorCorrectionBlockA {
    std::uint32_t enable;
    float values[2];
    float vector[4];
    void Initialize();
    void Apply() const;
};

struct ColorCorrectionBlockB {
    static constexpr std::uint32_t kValueCount = 16;
    std::uint8_t enable;
    float value;
    float values[kValueCount];
    void Initialize();
    void Apply() const;
};

struct PostEffectParameterSet {
    static constexpr std::uint32_t kBlockCount = 13;
    static constexpr std::uint32_t kAllBlocks = (1u << kBlockCount) - 1;

    // Every block at its defaults.
    PostEffectParameterSet();

    // Applies the block of bit `bit` (0-12); other bits do nothing.
    void ApplyBlock(std::uint32_t bit) const;
    // Applies the blocks whose bits are set, lowest bit first.
    void ApplyChanged(std::uint32_t dirtyMask) const;

    ShadowBlock shadow;
    ShadowVectorBlock shadowVector;
    RendererParameterBlock rendererParameters;
    CelestialSphereBlock celestialSphere;
    DepthSphereBlock depthSphere;
    ReservedBlock reserved;
    DepthOfFieldBlock depthOfField;
    DepthOfField2Block depthOfField2;
    ChromaticAberrationBlock chromaticAberration;
    GlareBlock glare;
    FilmicCorrectionBlock filmicCorrection;
    ColorCorrectionBlockA colorCorrectionA;
    ColorCorrectionBlockB colorCorrectionB;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
