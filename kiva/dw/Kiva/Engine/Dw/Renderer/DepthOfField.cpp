/*
 * Blurs the out-of-focus parts of an image through a chain of full-screen passes over colour and
 * depth textures. Each of the two Apply methods sends its textures through Pass in a fixed order,
 * in which later passes read what earlier ones wrote. The shader pairs, constant handles and
 * sampler stages they use are built once in the constructors and freed in the destructors. The
 * ComputeRamps methods turn focus distances, or lens and sensor values, into near and far ramps in
 * the form that Apply uploads.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cmath>
#include <initializer_list>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (shaders/DepthOfField.hlsl, built by vireo-shaders).
namespace DepthOfFieldCode {
Alt::IHandle& DepthOfFieldVS();
Alt::IHandle& DF_Reduce(); Alt::IHandle& DF_Blur5(); Alt::IHandle& DF_NearReduce(); Alt::IHandle& DF_NearSpread();
Alt::IHandle& DF_Composite(); Alt::IHandle& DA_Encode(); Alt::IHandle& DA_Expand(); Alt::IHandle& DA_Compress();
Alt::IHandle& DA_Gather(); Alt::IHandle& DA_Composite();
}  // namespace DepthOfFieldCode

namespace {
::Varn::Kiva::Engine::SaidOnce gNoFarBlur;
::Varn::Kiva::Engine::SaidOnce gNoBlur;
constexpr float kLensStrength = 0.8f;

using namespace FilterPass;
using Program = Alt::IHandle& (*)();

// Shaders straight from the built-in code and its length.
template <int N>
void MakePairs(const Program (&pixel)[N], FilterProgramPair (&pairs)[N]) {
    Alt::IHandle& vertexCode = DepthOfFieldCode::DepthOfFieldVS();
    for (int i = 0; i < N; ++i) {
        Alt::IHandle& pixelCode = pixel[i]();
        RI::OwnedPtr<RI::VertexShader> vertex;
        RI::OwnedPtr<RI::PixelShader> shader;
        pairs[i].vertexShader = RI::CreateVertexShader(vertex, vertexCode.GetAddress(), std::uint32_t(vertexCode.GetSize()));
        // The pair keeps the raw pointer until DestroyPairs deletes it. Without the release the
        // local owner would free the shader at the end of this loop turn.
        vertex.release();
        pairs[i].pixelShader = RI::CreatePixelShader(shader, pixelCode.GetAddress(), std::uint32_t(pixelCode.GetSize()));
        shader.release();
    }
}

template <int N>
void DestroyPairs(FilterProgramPair (&pairs)[N]) {
    for (FilterProgramPair& p : pairs) {
        delete p.vertexShader;
        delete p.pixelShader;
        p = FilterProgramPair{};
    }
}

struct Input {
    std::int32_t stage;  // -1: the program lacks the sampler, nothing is bound
    RI::Texture* texture;
    bool point = false;
};
struct Constant {
    std::uint32_t handle;
    Float4 value;
};

// Runs one full-screen draw into target. Texture coordinates clamp, so a kernel reaching past the
// border repeats edge texels. A pair with a missing shader gets the default one, not whatever the
// last draw left set.
void Pass(const FilterProgramPair& pair, RI::Texture* target, std::initializer_list<Input> inputs,
          std::initializer_list<Constant> constants) {
    Begin(target);
    for (const Input& in : inputs) {
        if (in.point)
            BindSampler(in.stage, in.texture, kClamp, kClamp, kWrap, kPoint, kPoint, kPoint);
        else
            BindSampler(in.stage, in.texture, kClamp, kClamp, kWrap, kLinear, kLinear, kPoint);
    }
    for (const Constant& c : constants) Upload(pair.pixelShader, c.handle, c.value);
    if (pair.vertexShader)
        RI::renderSetVertexShader(pair.vertexShader);
    else
        RI::ApplyDefaultVertexShader();
    if (pair.pixelShader)
        RI::renderSetPixelShader(pair.pixelShader);
    else
        RI::ApplyDefaultPixelShader();
    DrawFullScreenTriangle(target);
}

// A null texture or a zero width counts as 1, which keeps the divisions in Reciprocal and
// ReduceContext finite.
float Width(const RI::Texture* t) { return t && t->width ? float(t->width) : 1.0f; }
float Height(const RI::Texture* t) { return t && t->height ? float(t->height) : 1.0f; }
Float4 Reciprocal(const RI::Texture* t, float scale = 1.0f) {
    return Float4{{scale / Width(t), scale / Height(t), 0.0f, 0.0f}};
}
Float4 Reduce(float k, const RI::Texture* in, const RI::Texture* out) {
    return DepthOfFieldFilter::ReduceContext(k, Width(in), Height(in), Width(out), Height(out));
}

// The order fixes the pair indices that the constructor and Apply use as plain numbers, so all
// three have to change together.
constexpr Program kStandardPrograms[DepthOfFieldFilter::kPairCount] = {
    DepthOfFieldCode::DF_Reduce, DepthOfFieldCode::DF_Blur5, DepthOfFieldCode::DF_NearReduce,
    DepthOfFieldCode::DF_NearSpread, DepthOfFieldCode::DF_Composite};
constexpr Program kAdvancedPrograms[DepthOfFieldAdvancedFilter::kPairCount] = {
    DepthOfFieldCode::DF_Reduce, DepthOfFieldCode::DA_Encode, DepthOfFieldCode::DA_Expand,
    DepthOfFieldCode::DA_Compress, DepthOfFieldCode::DA_Gather, DepthOfFieldCode::DA_Composite};

}  // namespace

// ---- Standard drawing ----

DepthOfFieldFilter::DepthOfFieldFilter() {
    MakePairs(kStandardPrograms, pairs);
    const RI::PixelShader *reduce = pairs[0].pixelShader, *blur = pairs[1].pixelShader,
                          *nearPass = pairs[2].pixelShader, *spread = pairs[3].pixelShader,
                          *composite = pairs[4].pixelShader;
    handles[kReduceContext] = FilterPass::Handle(reduce, "s_reduceContext");
    handles[kBlurSize] = FilterPass::Handle(blur, "s_textureSizeReciprocal");
    handles[kNearFactor] = FilterPass::Handle(nearPass, "s_nearFactor");
    handles[kNearSize] = FilterPass::Handle(nearPass, "s_textureSizeReciprocal");
    handles[kSpreadSize] = FilterPass::Handle(spread, "s_textureSizeReciprocal");
    handles[kFarFactor] = FilterPass::Handle(composite, "s_farFactor");
    stages[kReduceColor] = SamplerRegister(reduce, "s_colorSampler");
    stages[kBlurColor] = SamplerRegister(blur, "s_colorSampler");
    stages[kNearColor] = SamplerRegister(nearPass, "s_colorSampler");
    stages[kNearDepth] = SamplerRegister(nearPass, "s_depthSampler");
    stages[kSpreadColor] = SamplerRegister(spread, "s_colorSampler");
    stages[kCompositeColor] = SamplerRegister(composite, "s_colorSampler");
    stages[kCompositeDepth] = SamplerRegister(composite, "s_depthSampler");
    stages[kCompositeLow] = SamplerRegister(composite, "s_lowBlurredSampler");
    stages[kCompositeHigh] = SamplerRegister(composite, "s_highBlurredSampler");
}

DepthOfFieldFilter::~DepthOfFieldFilter() { DestroyPairs(pairs); }

// Turns the shrink ratio of a reduce pass into an x and y offset in output texture coordinates.
// The part of the ratio above 2 counts, so an exact halving gives 0. With k = 0.25, 1920 x 1080
// into 480 x 270 has ratio 4 and gives 0.25 * 2 / 480 and 0.25 * 2 / 270, half an output texel
// each way.
Float4 DepthOfFieldFilter::ReduceContext(float k, float wi, float hi, float wo, float ho) {
    float rx = wi / wo - 2.0f, ry = hi / ho - 2.0f;
    if (!(rx > 0.0f)) rx = 0.0f;
    if (!(ry > 0.0f)) ry = 0.0f;
    return Float4{{k * rx / wo, k * ry / ho, 0.0f, 0.0f}};
}

// Two branches meet in the last pass: a reduced and blurred copy of the image in work1, and a near
// layer that goes from blur[0] into work4. The last pass reads source and sceneDepth again, so
// neither may double as the destination.
bool DepthOfFieldFilter::Apply(RI::Texture* destination, RI::Texture* source, RI::Texture* sceneDepth,
                               RI::Texture* const work1[2], RI::Texture* const blur[2], RI::Texture* const work4[2],
                               const Float4& nearRamp, const Float4& farRamp) {
    Pass(pairs[0], work1[0], {Input{stages[kReduceColor], source}},
         {{handles[kReduceContext], Reduce(0.25f, source, work1[0])}});
    Pass(pairs[1], work1[1], {Input{stages[kBlurColor], work1[0]}}, {{handles[kBlurSize], Reciprocal(work1[0])}});
    Pass(pairs[2], blur[0], {Input{stages[kNearColor], source}, Input{stages[kNearDepth], sceneDepth, true}},
         {{handles[kNearSize], Reciprocal(source)}, {handles[kNearFactor], nearRamp}});
    Pass(pairs[0], work4[0], {Input{stages[kReduceColor], blur[0]}},
         {{handles[kReduceContext], Reduce(0.125f, blur[0], work4[0])}});
    // Spread runs to work4[1] and back, so no pass samples its own target and the result ends in
    // work4[0]. Both runs use the texel size of work4[0], so the two targets need the same size.
    Pass(pairs[3], work4[1], {Input{stages[kSpreadColor], work4[0]}}, {{handles[kSpreadSize], Reciprocal(work4[0])}});
    Pass(pairs[3], work4[0], {Input{stages[kSpreadColor], work4[1]}}, {{handles[kSpreadSize], Reciprocal(work4[0])}});
    Pass(pairs[4], destination,
         {Input{stages[kCompositeColor], source}, Input{stages[kCompositeDepth], sceneDepth, true},
          Input{stages[kCompositeLow], work1[1]}, Input{stages[kCompositeHigh], work4[0]}},
         {{handles[kFarFactor], farRamp}});
    return true;
}

// ---- Advanced drawing ----

DepthOfFieldAdvancedFilter::DepthOfFieldAdvancedFilter() {
    MakePairs(kAdvancedPrograms, pairs);
    const RI::PixelShader *reduce = pairs[0].pixelShader, *encode = pairs[1].pixelShader,
                          *expand = pairs[2].pixelShader, *compress = pairs[3].pixelShader,
                          *gather = pairs[4].pixelShader, *composite = pairs[5].pixelShader;
    handles[kReduceContext] = FilterPass::Handle(reduce, "s_reduceContext");
    handles[kNearFactor] = FilterPass::Handle(encode, "s_nearFactor");
    handles[kFarFactor] = FilterPass::Handle(encode, "s_farFactor");
    handles[kGatherSize] = FilterPass::Handle(gather, "s_textureSizeReciprocal");
    stages[kReduceColor] = SamplerRegister(reduce, "s_colorSampler");
    stages[kEncodeDepth] = SamplerRegister(encode, "s_depthSampler");
    stages[kExpandColor] = SamplerRegister(expand, "s_colorSampler");
    stages[kCompressColor] = SamplerRegister(compress, "s_colorSampler");
    stages[kGatherColor] = SamplerRegister(gather, "s_colorSampler");
    stages[kGatherCoc] = SamplerRegister(gather, "s_cocSampler");
    stages[kCompositeColor] = SamplerRegister(composite, "s_colorSampler");
    stages[kCompositeCoc] = SamplerRegister(composite, "s_cocSampler");
    stages[kCompositeBlur] = SamplerRegister(composite, "s_blurSampler");
}

DepthOfFieldAdvancedFilter::~DepthOfFieldAdvancedFilter() { DestroyPairs(pairs); }

// The encode pass has to come first, because the gathers and the composite read cocImage. work1[0]
// serves twice: for the reduced source and, once the expand pass has read that, for the compressed
// result.
bool DepthOfFieldAdvancedFilter::Apply(RI::Texture* destination, RI::Texture* source, RI::Texture* sceneDepth,
                                       RI::Texture* cocImage, RI::Texture* const work1[2],
                                       RI::Texture* const glare1[2], const Float4& nearRamp, const Float4& farRamp) {
    Pass(pairs[1], cocImage, {Input{stages[kEncodeDepth], sceneDepth}},
         {{handles[kNearFactor], nearRamp}, {handles[kFarFactor], farRamp}});
    Pass(pairs[0], work1[0], {Input{stages[kReduceColor], source}},
         {{handles[kReduceContext], Reduce(0.125f, source, work1[0])}});
    Pass(pairs[2], glare1[0], {Input{stages[kExpandColor], work1[0]}}, {});
    // Four gathers, the radius doubling each time, between the two full-size glare targets.
    const float scales[4] = {0.25f, 0.5f, 1.0f, 2.0f};
    // The turns write glare1[1], [0], [1], [0]. The compress pass reads glare1[0], so the number
    // of gathers has to stay even or the last one would be lost.
    for (int i = 0; i < 4; ++i) {
        RI::Texture* from = glare1[i & 1];
        RI::Texture* to = glare1[(i & 1) ^ 1];
        Pass(pairs[4], to, {Input{stages[kGatherColor], from}, Input{stages[kGatherCoc], cocImage}},
             {{handles[kGatherSize], Reciprocal(glare1[0], scales[i])}});
    }
    Pass(pairs[3], work1[0], {Input{stages[kCompressColor], glare1[0]}}, {});
    Pass(pairs[5], destination,
         {Input{stages[kCompositeColor], source}, Input{stages[kCompositeCoc], cocImage},
          Input{stages[kCompositeBlur], work1[0]}},
         {});
    return true;
}

// Each ramp is a line in depth z, x * z + y, that is 0 at the sharp edge and 1 where the
// transition ends; it is not clamped here. With focusDistance 10, nearRange 2 and nearTransition 4
// the near ramp has x = -0.25 and y = 2, so it is 1 at depth 4 and 0 at depth 8. With farRange 5
// and farTransition 10 the far ramp is 0 at 15 and 1 at 25.
void DepthOfFieldFilter::ComputeRamps(Float4& nearRamp, Float4& farRamp) const {
    const float nearSharp = focusDistance - nearRange;
    const float nearEnd = nearSharp - nearTransition;
    float h = nearSharp - nearEnd;
    // A transition of zero would divide by zero and a negative one would flip the slope; the floor
    // gives a steep but finite ramp instead.
    if (h < 0.01f) h = 0.01f;
    nearRamp = Float4{{-1.0f / h, 1.0f + nearEnd / h, nearBlur, 0.0f}};
    const float farSharp = focusDistance + farRange;
    float o = (farSharp + farTransition) - farSharp;
    if (o < 0.01f) o = 0.01f;
    farRamp = Float4{{1.0f / o, -farSharp / o, farBlur, 0.0f}};
}

// Derives the ramps from a lens model: each starts at the one-pixel limit and is full at the
// eight-pixel limit, on its side of the focus. With F = 0.05, P = 0.000025, n = 2 and g = 5, near1
// is 0.499 and near8 is 3.92, so the near ramp runs from 0 at depth 4.50 to 1 at 1.08. far1 is
// 0.501 and far8 is 4.08, so the far ramp runs from 0 at 5.50 to 1 at 9.08.
void DepthOfField2Filter::ComputeRamps(std::uint32_t width, std::uint32_t height, Float4& nearRamp,
                                       Float4& farRamp) const {
    // With x and y both 0 the ramp stays 0 whatever the depth, so that side gets no blur.
    const Float4 none{{0.0f, 0.0f, kLensStrength, 0.0f}};
    const double g = focusDistance, n = fNumber;
    // The negated test catches a NaN distance too, and both ramps are set before the return.
    if (!(g > 0.0)) {
        gNoBlur.Log("[DepthOfField2Filter] a focus distance of 0 or less blurs nothing\n", 2);
        nearRamp = farRamp = none;
        return;
    }
    const float d = float(std::sqrt(double(sensorWidth) * sensorWidth + double(sensorHeight) * sensorHeight));
    // Half the diagonal over the tangent of half the angle, so fieldOfView is a diagonal angle in
    // radians.
    const float f = float(double(d) / (2.0 * std::tan(double(fieldOfView) / 2.0)));
    // Size of one output pixel on the sensor. The sensor sizes and focusDistance need the same
    // unit, since the limits below combine F, P and g.
    const float p = float(double(d) / std::sqrt(double(width) * width + double(height) * height));
    const double F = f, P = p;
    const float near1 = float(n * P * g * g / (F * F + P * F * g));
    const float near8 = float(n * (8 * P) * g * g / (F * F + 8 * P * F * g));
    const float a = float(-1.0 / (double(near8) - near1));
    nearRamp = Float4{{a, float(1.0 - (g - near8) * a), kLensStrength, 0.0f}};
    // Beyond F / 8p the eight-pixel far limit is at infinity or behind the camera.
    if (!(F * F - 8 * P * F * g > 0.0)) {
        gNoFarBlur.Log("[DepthOfField2Filter] a focus distance at or beyond F / 8p has no far blur\n", 2);
        farRamp = none;
        return;
    }
    // The test above covers this divisor as well: for positive F, P and g it is larger than the
    // eight-pixel one, which is already known to be above 0.
    const float far1 = float(n * P * g * g / (F * F - P * F * g));
    const float far8 = float(n * (8 * P) * g * g / (F * F - 8 * P * F * g));
    const float b = float(1.0 / (double(far8) - far1));
    farRamp = Float4{{b, float(-(g + far1) * b), kLensStrength, 0.0f}};
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
