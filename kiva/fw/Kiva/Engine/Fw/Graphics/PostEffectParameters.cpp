/*
 * Gives the parameter blocks their defaults and carries their fields to the code that uses them.
 * Initialize writes a block through the fill helpers; Apply looks up its receiver at each call and
 * does nothing if that is null. Most filter blocks go through a FilterPush chain, where a field's
 * position in the chain becomes its parameter number, so the order of calls is part of the
 * interface. PostEffectParameterSet initialises the blocks on construction, and ApplyChanged turns
 * the bits of a mask into ApplyBlock calls.
 */
#include <Kiva/Engine/Fw/Graphics/PostEffectParameters.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include <Kiva/Engine/Fw/Graphics/RenderTaskSet.h>
#include <Kiva/Engine/Fw/Graphics/ScreenFilterFrontEnd.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {
namespace {

// Clears the array before copying, so a short list leaves the tail at zero and an empty list
// clears everything. The copy is not bounded by N: a list must not be longer than the array.
template <std::size_t N>
void fill(float (&out)[N], std::initializer_list<float> values) {
    std::fill(std::begin(out), std::end(out), 0.0f);
    std::copy(values.begin(), values.end(), out);
}

// The overload for arrays of vectors, which sets every component to the same value.
template <std::size_t N, std::size_t M>
void fill(float (&out)[N][M], float value) {
    for (auto& row : out) std::fill(std::begin(row), std::end(row), value);
}

// Passes a block's fields to one filter, numbering them in block order. The enable goes
// first; a block that is off passes nothing more.
class FilterPush {
public:
    // The enable is sent even when it is 0, so that a filter can be switched off. on_ also covers
    // a missing front end, which is why the methods below test it and not the pointer.
    FilterPush(ScreenFilter filter, std::int32_t enable) : filter_(filter), frontEnd_(GetScreenFilterFrontEnd()) {
        if (frontEnd_) frontEnd_->SetFilterEnable(filter_, enable);
        on_ = frontEnd_ && enable != 0;
    }
    FilterPush& integer(std::int32_t value) {
        if (on_) frontEnd_->SetFilterInt(filter_, next_, value);
        // The number advances whether or not the value was sent, so it depends on the position in
        // the chain alone.
        ++next_;
        return *this;
    }
    // Each float takes a number of its own, unlike array(), which sends the whole run under one.
    template <std::size_t N>
    FilterPush& floats(const float (&values)[N]) {
        for (float v : values) {
            if (on_) frontEnd_->SetFilterFloat(filter_, next_, v);
            ++next_;
        }
        return *this;
    }
    // Four components share a single number, so vectors() uses one number per row.
    FilterPush& vector(const float (&value)[4]) {
        if (on_) frontEnd_->SetFilterVector(filter_, next_, value);
        ++next_;
        return *this;
    }
    template <std::size_t N>
    FilterPush& vectors(const float (&values)[N][4]) {
        for (const auto& v : values) vector(v);
        return *this;
    }
    template <std::size_t N>
    FilterPush& array(const float (&values)[N]) {
        if (on_) frontEnd_->SetFilterValues(filter_, next_, values, N);
        ++next_;
        return *this;
    }

private:
    ScreenFilter filter_;
    ScreenFilterFrontEnd* frontEnd_;
    bool on_ = false;
    // One counter serves integers, floats, vectors and arrays alike. Adding, removing or moving a
    // field therefore renumbers everything after it in the chain.
    std::uint32_t next_ = 0;
};

void setPair(ShadowTaskSet* shadows, std::uint32_t array, const float (&values)[2]) {
    shadows->SetArray(array, 0, values[0]);
    shadows->SetArray(array, 1, values[1]);
}

}  // namespace

void ShadowBlock::Initialize() {
    enable = 0;
    mode = 0;
    fill(split, {10.0f, 35.0f});
    integer0 = 0;
    single0 = 0.99f;
    fill(range, {1000.0f, 1000.0f});
    fill(fade, {0.2f, 0.2f});
    fill(distance, {800.0f, 800.0f});
    fill(far, {4500.0f, 6000.0f, 40000.0f});
    density = 0.7f;
    integers[0] = 8;
    integers[1] = 1;
    last = 20.0f;
}

// Every field, whatever the switch says; the renderer always gets two cascades.
void ShadowBlock::Apply() const {
    // Without a shadow task set the values simply stay in the block; a later Apply sends them.
    ShadowTaskSet* shadows = GetShadowTaskSet();
    if (!shadows) return;
    shadows->SetShadowEnabled(enable);
    shadows->SetShadowMode(std::uint32_t(mode));
    shadows->SetCascadeCount(2);
    setPair(shadows, 0, split);
    shadows->SetInteger(0, integer0);
    shadows->SetFloat(0, single0);
    setPair(shadows, 1, range);
    setPair(shadows, 2, fade);
    setPair(shadows, 3, distance);
    // The far values take float numbers 1 to 3, between single0 at 0 and density at 4. Integers
    // and pairs are numbered separately.
    for (std::uint32_t i = 0; i < 3; ++i) shadows->SetFloat(1 + i, far[i]);
    shadows->SetFloat(4, density);
    shadows->SetInteger(1, integers[0]);
    shadows->SetInteger(2, integers[1]);
    shadows->SetFloat(5, last);
}

void ShadowVectorBlock::Initialize() {
    enable = 0;
    fill(vector, {1.0f, 1.0f, 1.0f, 1.0f});
}

void ShadowVectorBlock::Apply() const {
    ShadowTaskSet* shadows = GetShadowTaskSet();
    if (!shadows) return;
    // The vector follows even when the switch is 0, so the receiver holds the current value before
    // it is turned on.
    shadows->SetVectorSwitch(enable);
    shadows->SetVector(vector);
}

void RendererParameterBlock::Initialize() {
    enable = 0;
    fill(values, {80.0f, 0.8f});
}

void RendererParameterBlock::Apply() const {
    if (ScreenFilterFrontEnd* frontEnd = GetScreenFilterFrontEnd())
        frontEnd->SetRendererParameters(enable, values[0], values[1]);
}

void CelestialSphereBlock::Initialize() {
    enable = 0;
    mode = 1;
    fill(floatsA, {0.95f, 0.95f, 1.3f, 1.0f, 0.35f, 0.1f, 0.76f, 0.5f, 1.0f, 1.0f});
    fill(vectorsA, 0.0f);
    fill(floatsB, {});
    fill(vectorsB, 0.0f);
    fill(floatsC, {});
    fill(vectorC, {});
    fill(floatsD, {0.0f, 2000.0f, 2000.0f});
}

void CelestialSphereBlock::Apply() const {
    // The numbers run: mode 0, floatsA 1-10, vectorsA 11-15, floatsB 16-17, vectorsB 18-21,
    // floatsC 22-34, vectorC 35, floatsD 36-38.
    FilterPush(ScreenFilter::CelestialSphere, enable)
        .integer(mode)
        .floats(floatsA)
        .vectors(vectorsA)
        .floats(floatsB)
        .vectors(vectorsB)
        .floats(floatsC)
        .vector(vectorC)
        .floats(floatsD);
}

void DepthSphereBlock::Initialize() {
    enable = 0;
    fill(vectorsA, 0.0f);
    fill(floatsA, {});
    fill(vectorsB, 0.0f);
    fill(floatsB, {});
    fill(vectorC, {});
    fill(floatsC, {});
    fill(vectorD, {});
    fill(floatsD, {});
}

void DepthSphereBlock::Apply() const {
    // The numbers run: vectorsA 0-1, floatsA 2-3, vectorsB 4-5, floatsB 6-7, vectorC 8, floatsC
    // 9-12, vectorD 13, floatsD 14-17.
    FilterPush(ScreenFilter::DepthSphere, std::int32_t(enable))
        .vectors(vectorsA)
        .floats(floatsA)
        .vectors(vectorsB)
        .floats(floatsB)
        .vector(vectorC)
        .floats(floatsC)
        .vector(vectorD)
        .floats(floatsD);
}

void ReservedBlock::Initialize() {
    enable = 0;
    fill(values, {});
}

void ReservedBlock::Apply() const {
    // Only the enable is passed on; the four values stay in the block.
    if (ScreenFilterFrontEnd* frontEnd = GetScreenFilterFrontEnd()) frontEnd->SetReservedEnable(enable);
}

void DepthOfFieldBlock::Initialize() {
    enable = 0;
    fill(values, {3.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
}

void DepthOfFieldBlock::Apply() const { FilterPush(ScreenFilter::DepthOfField, std::int32_t(enable)).floats(values); }

void DepthOfField2Block::Initialize() {
    enable = 0;
    angle = 1.143f;
    fill(values, {2.6f, 1.0f, 0.0249f, 0.014f});
}

void DepthOfField2Block::Apply() const {
    // floats() takes an array by reference, so the single angle is wrapped in one. It gets number
    // 0 and the values get 1 to 4.
    const float first[1] = {angle};
    FilterPush(ScreenFilter::DepthOfField2, std::int32_t(enable)).floats(first).floats(values);
}

void ChromaticAberrationBlock::Initialize() {
    enable = 0;
    fill(values, {0.2f, 0.02f});
}

void ChromaticAberrationBlock::Apply() const {
    FilterPush(ScreenFilter::ChromaticAberration, std::int32_t(enable)).floats(values);
}

void GlareBlock::Initialize() {
    enable = 0;
    mode = 0;
    fill(values, {0.8f, 0.2f, 0.3f, 0.2f, 0.1f, 0.5f});
}

void GlareBlock::Apply() const { FilterPush(ScreenFilter::Glare, enable).integer(mode).floats(values); }

void FilmicCorrectionBlock::Initialize() {
    enable = 0;
    fill(values, {0.983f, 10.0f, 1.0f});
}

void FilmicCorrectionBlock::Apply() const {
    FilterPush(ScreenFilter::FilmicCorrection, std::int32_t(enable)).floats(values);
}

void ColorCorrectionBlockA::Initialize() {
    enable = 0;
    fill(values, {1.0f, 1.0f});
    fill(vector, {1.0f, 1.0f, 1.0f, 1.0f});
}

void ColorCorrectionBlockA::Apply() const {
    // The two values take numbers 0 and 1, and the vector number 2.
    FilterPush(ScreenFilter::ColorCorrection, std::int32_t(enable)).floats(values).vector(vector);
}

void ColorCorrectionBlockB::Initialize() {
    enable = 0;
    value = 1.0f;
    fill(values, {});
}

void ColorCorrectionBlockB::Apply() const {
    const float first[1] = {value};
    // The leading value is number 0 and the sixteen values travel together as number 1.
    FilterPush(ScreenFilter::ColorCorrection2, enable).floats(first).array(values);
}

// The blocks have no initialisers of their own, so a new block needs its line here or it starts
// without defaults.
PostEffectParameterSet::PostEffectParameterSet() {
    shadow.Initialize();
    shadowVector.Initialize();
    rendererParameters.Initialize();
    celestialSphere.Initialize();
    depthSphere.Initialize();
    reserved.Initialize();
    depthOfField.Initialize();
    depthOfField2.Initialize();
    chromaticAberration.Initialize();
    glare.Initialize();
    filmicCorrection.Initialize();
    colorCorrectionA.Initialize();
    colorCorrectionB.Initialize();
}

void PostEffectParameterSet::ApplyBlock(std::uint32_t bit) const {
    // The case numbers are the bit positions of the dirty mask and must stay in step with the code
    // that builds it.
    switch (bit) {
        case 0: shadow.Apply(); break;
        case 1: shadowVector.Apply(); break;
        case 2: rendererParameters.Apply(); break;
        case 3: celestialSphere.Apply(); break;
        case 4: depthSphere.Apply(); break;
        case 5: reserved.Apply(); break;
        case 6: depthOfField.Apply(); break;
        case 7: depthOfField2.Apply(); break;
        case 8: chromaticAberration.Apply(); break;
        case 9: glare.Apply(); break;
        case 10: filmicCorrection.Apply(); break;
        case 11: colorCorrectionA.Apply(); break;
        case 12: colorCorrectionB.Apply(); break;
        default: break;
    }
}

void PostEffectParameterSet::ApplyChanged(std::uint32_t dirtyMask) const {
    // A mask of 0x201 applies shadow (bit 0) and then glare (bit 9); bits from 13 up are ignored.
    for (std::uint32_t bit = 0; bit < kBlockCount; ++bit)
        if (dirtyMask & (1u << bit)) ApplyBlock(bit);
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
