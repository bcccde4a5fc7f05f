/*
 * Turns a rendered image into its glare by a chain of full-screen passes: the picture is reduced,
 * put through a curve, blurred at four successive levels, combined and drawn into the destination.
 * Both filters build their program pairs and constant handles in the constructor from tables that
 * must stay in step, and free the pairs in the destructor. The textures belong to the caller, who
 * passes them to Apply with the curve and brightness vectors. The passes must keep their order,
 * since later ones read what earlier ones drew and some work textures are written more than once.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cmath>
#include <initializer_list>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (shaders/Glare.hlsl, built by vireo-shaders).
namespace GlareCode {
Alt::IHandle& GlareVS();
Alt::IHandle& GL_Copy(); Alt::IHandle& GL_InverseCurveReduction(); Alt::IHandle& GL_Curve(); Alt::IHandle& GL_Blur();
Alt::IHandle& GL_Composite(); Alt::IHandle& GL_Box(); Alt::IHandle& GA_InverseCurveGamma();
Alt::IHandle& GA_Reduce13(); Alt::IHandle& GA_GammaCurve(); Alt::IHandle& GA_Composite();
}  // namespace GlareCode

namespace {

using namespace FilterPass;
using Program = Alt::IHandle& (*)();

// The code-handle tables, vertex and pixel of each pair: made on first use, kept to exit.
template <int N>
struct CodeTable {
    // Pair i has its vertex program at 2 * i and its pixel program at 2 * i + 1, the layout
    // MakePairs reads back. The vertex program is the same one for every pair.
    Alt::IHandle* handles[2 * N];
    explicit CodeTable(const Program (&pixel)[N]) {
        for (int i = 0; i < N; ++i) {
            handles[2 * i] = &GlareCode::GlareVS();
            handles[2 * i + 1] = &pixel[i]();
        }
    }
};
// The position here is the pair number that kHandlePair and Apply use, so moving an entry means
// changing all three.
constexpr Program kStandardPrograms[GlareFilter::kPairCount] = {
    GlareCode::GL_Copy, GlareCode::GL_InverseCurveReduction, GlareCode::GL_Curve,
    GlareCode::GL_Blur, GlareCode::GL_Composite,             GlareCode::GL_Box};
// The extra reduction program at place 2 shifts the later pairs by one against the standard table:
// blur is pair 4 here and pair 3 there.
constexpr Program kAdvancedPrograms[GlareAdvancedFilter::kPairCount] = {
    GlareCode::GL_Copy, GlareCode::GA_InverseCurveGamma, GlareCode::GA_Reduce13, GlareCode::GA_GammaCurve,
    GlareCode::GL_Blur, GlareCode::GA_Composite,         GlareCode::GL_Box};
const CodeTable<GlareFilter::kPairCount>& StandardCode() {
    // A function-local static, so the program accessors run on the first call and not during
    // static initialisation, and the language guarantees a single construction.
    static const CodeTable<GlareFilter::kPairCount> table(kStandardPrograms);
    return table;
}
const CodeTable<GlareAdvancedFilter::kPairCount>& AdvancedCode() {
    static const CodeTable<GlareAdvancedFilter::kPairCount> table(kAdvancedPrograms);
    return table;
}

// The array sizes are template parameters, so a name table and a pair-number table of different
// lengths do not compile.
template <int N, int H>
void MakePairs(const CodeTable<N>& code, FilterProgramPair (&pairs)[N], std::uint32_t (&handles)[H],
               const char* const (&names)[H], const int (&pairOf)[H]) {
    for (int i = 0; i < N; ++i) {
        RI::OwnedPtr<RI::VertexShader> vertex;
        RI::OwnedPtr<RI::PixelShader> pixel;
        pairs[i].vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(*code.handles[2 * i]));
        // The pair keeps the raw pointer. Without release() the local owner would delete the
        // shader at the end of the iteration and leave the pair dangling; DestroyPairs does the
        // deleting instead.
        vertex.release();
        pairs[i].pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(*code.handles[2 * i + 1]));
        pixel.release();
    }
    // Several programs use the same constant name, so a name is looked up in the pixel shader of
    // its own pair. In the standard filter, k = 4 finds "s_texelOffset0" in pair 1 and k = 11
    // finds the same name in pair 3.
    for (int k = 0; k < H; ++k) handles[k] = Handle(pairs[pairOf[k]].pixelShader, names[k]);
}

template <int N>
void DestroyPairs(FilterProgramPair (&pairs)[N]) {
    for (FilterProgramPair& p : pairs) {
        delete p.vertexShader;
        delete p.pixelShader;
        // Clearing the pair makes a repeated call harmless, as deleting null does nothing.
        p = FilterProgramPair{};
    }
}

struct Input {
    std::uint32_t stage;
    RI::Texture* texture;
    bool border = false;  // border addressing of colour 0, else clamp
    bool point = false;   // point filtering, else linear
};
struct Constant {
    std::uint32_t handle;
    Float4 value;
};

// One full-screen pass into target.
void Pass(const FilterProgramPair& pair, RI::Texture* target, std::initializer_list<Input> inputs,
          std::initializer_list<Constant> constants) {
    Begin(target);
    for (const Input& in : inputs) {
        const std::uint32_t address = in.border ? kBorder : kClamp;
        const std::uint32_t filter = in.point ? kPoint : kLinear;
        BindSampler(std::int32_t(in.stage), in.texture, address, address, address, filter, filter, filter);
        // Samples beyond the edge then read colour 0 instead of repeating the edge texel, so a
        // blur fades out at the border and does not smear bright edge pixels.
        if (in.border) RI::SetSamplerBorderColor(in.stage, 0);
    }
    for (const Constant& c : constants) Upload(pair.pixelShader, c.handle, c.value);
    // A pair whose shader is null still draws, with the default shader in its place.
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

// A null texture or a zero size counts as 1, which keeps the texel-size divisions of the callers
// finite.
float Width(const RI::Texture* t) { return t && t->width ? float(t->width) : 1.0f; }
float Height(const RI::Texture* t) { return t && t->height ? float(t->height) : 1.0f; }

// Pass state and filter vectors of the frame (the filmic defaults without a context).
Float4 VectorA() {
    const DrawContext* c = GetDrawContext();
    return c ? c->GetFilterVectorA() : MakeFadeConstants(0.983f, 10.0f);
}
Float4 VectorB() {
    const DrawContext* c = GetDrawContext();
    // The fallback takes the same two arguments as the one in VectorA, because the reduction
    // passes use both vectors together; change them as a pair.
    return c ? c->GetFilterVectorB() : MakeRangeConstants(0.983f, 10.0f);
}

// The four half-texel corners of a box reduction over an input of w x h.
void BoxOffsets(const RI::Texture* input, Float4& o0, Float4& o1) {
    // Each vector packs two (x, y) corners: o0 the two with negative y, o1 the two with positive
    // y. A 256 x 128 input gives o0 = (-1/512, -1/256, 1/512, -1/256). The size must be that of
    // the texture being sampled, not of the target.
    const float w = Width(input), h = Height(input);
    o0 = Float4{{-0.5f / w, -0.5f / h, 0.5f / w, -0.5f / h}};
    o1 = Float4{{-0.5f / w, 0.5f / h, 0.5f / w, 0.5f / h}};
}

// The blurs of the four levels 1/8 .. 1/64, each level's A copied on into the next level's A.
void BlurLevels(const FilterProgramPair& blur, const FilterProgramPair& copy, std::uint32_t factor0,
                std::uint32_t factor1, std::uint32_t offset0, std::uint32_t offset1,
                RI::Texture* const* const levels[4]) {
    float n[5];
    for (int level = 0; level < 4; ++level) {
        // The weights do not depend on the level. A wider glow comes from the smaller textures,
        // where one texel covers more of the screen, and from each level starting with the blurred
        // result of the one before.
        GlareFilter::BlurWeights(n);
        const Float4 f0{{n[0], n[1], n[2], n[3]}}, f1{{n[4], 0, 0, 0}};
        RI::Texture* a = levels[level][0];
        RI::Texture* b = levels[level][1];
        const float w = Width(a), h = Height(a);
        // Horizontal half, from A into B. The offsets are 1 to 4 texels packed as (x, y) pairs; a
        // width of 64 gives x steps of 1/64, 2/64, 3/64 and 4/64.
        Pass(blur, b, {Input{0, a, true}},
             {{factor0, f0}, {factor1, f1}, {offset0, Float4{{1 / w, 0, 2 / w, 0}}},
              {offset1, Float4{{3 / w, 0, 4 / w, 0}}}});
        // Vertical half, from B back into A, so the finished blur of a level is in element 0 and
        // element 1 holds only the intermediate.
        Pass(blur, a, {Input{0, b, true}},
             {{factor0, f0}, {factor1, f1}, {offset0, Float4{{0, 1 / h, 0, 2 / h}}},
              {offset1, Float4{{0, 3 / h, 0, 4 / h}}}});
        // The last level has no successor, and levels[4] would be past the end of the array.
        if (level < 3) Pass(copy, levels[level + 1][0], {Input{0, a}}, {});
    }
}

}  // namespace

// ---- Standard glare ----

const char* const GlareFilter::kHandleNames[kHandleCount] = {
    "s_colorSampler",                                                                        // copy
    "s_latitudeParameter", "s_latitudeParameterInverse", "s_curve", "s_texelOffset0", "s_texelOffset1",
    "s_colorSampler",                                                                        // reduction
    "s_curve", "s_colorSampler",                                                             // curve
    "s_blendFactor0", "s_blendFactor1", "s_texelOffset0", "s_texelOffset1", "s_colorSampler",  // blur
    "s_brightness", "s_curve", "s_bloomSampler2", "s_bloomSampler3", "s_bloomSampler4", "s_bloomSampler5",
    "s_texelOffset0", "s_texelOffset1", "s_colorSampler", "s_bloomSampler1"};  // box
// Entry k is the pair whose pixel shader holds kHandleNames[k]. Apply uses the same k as a literal
// index, so inserting a name shifts the indices there too.
const int GlareFilter::kHandlePair[kHandleCount] = {0, 1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 3,
                                                    3, 3, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5};

GlareFilter::GlareFilter() { MakePairs(StandardCode(), pairs, handles, kHandleNames, kHandlePair); }
GlareFilter::~GlareFilter() { DestroyPairs(pairs); }

// Packs the curve as (s, 1 / s, exponent, 0) with s the reciprocal of b[0] + b[1], a sum that must
// not be zero. With b[0] = b[1] = 0.25, s is 2 and the second component 0.5.
void GlareFilter::ComputeCurveAndBrightness(const Float4& b, Float4& curve, Float4& brightness) const {
    const float s = 1.0f / (b[0] + b[1]);
    curve = Float4{{s, 1.0f / s, exponent, 0.0f}};
    for (int i = 0; i < 4; ++i) brightness.v[i] = float(double(levelWeights[i]) * double(intensity));
}

// Samples exp(-x * x) at steps of 0.518 and normalises so that the centre plus twice the other
// four is 1, each of those standing for a tap on both sides. The result is about 0.292, 0.224,
// 0.100, 0.026 and 0.004.
void GlareFilter::BlurWeights(float out[5]) {
    double g[5];
    for (int k = 0; k < 5; ++k) {
        const double x = double(float(0.518 * k));
        g[k] = double(float(std::exp(-(x * x))));
    }
    const double v = g[0] + 2.0 * (g[1] + g[2] + g[3] + g[4]);
    for (int k = 0; k < 5; ++k) out[k] = float(g[k] / v);
}

bool GlareFilter::Apply(RI::Texture* destination, RI::Texture* source, RI::Texture* work1A,
                        RI::Texture* const glare2[2], RI::Texture* const glare4[2], RI::Texture* const glare8[2],
                        RI::Texture* const glare16[2], RI::Texture* const glare32[2], RI::Texture* const glare64[2],
                        const Float4& curve, const Float4& brightness) {
    const FilterProgramPair &copy = pairs[0], &reduce = pairs[1], &curvePass = pairs[2], &blur = pairs[3],
                            &composite = pairs[4], &box = pairs[5];
    Pass(copy, work1A, {Input{0, source}}, {});
    Float4 o0, o1;
    BoxOffsets(work1A, o0, o1);
    // Point filtering makes each of the four corner taps read a single texel of work1A; linear
    // filtering would already blend neighbours before the program applies its curve.
    Pass(reduce, glare2[0], {Input{0, work1A, false, true}},
         {{handles[1], VectorA()}, {handles[2], VectorB()}, {handles[3], curve}, {handles[4], o0}, {handles[5], o1}});
    Pass(copy, glare4[0], {Input{0, glare2[0]}}, {});
    Pass(curvePass, glare8[0], {Input{0, glare4[0]}}, {{handles[7], curve}});
    // Ordered from the first level to the last, since BlurLevels feeds each level from the one
    // before it.
    RI::Texture* const* const levels[4] = {glare8, glare16, glare32, glare64};
    BlurLevels(blur, copy, handles[9], handles[10], handles[11], handles[12], levels);
    // glare8[1] can be the target because the blur has finished with it: the four results are in
    // the [0] textures, so no input is also being written.
    Pass(composite, glare8[1],
         {Input{2, glare8[0]}, Input{3, glare16[0]}, Input{4, glare32[0]}, Input{5, glare64[0]}},
         {{handles[14], brightness}, {handles[15], curve}});
    // The offsets are computed again because this pass samples glare8[1], not work1A.
    BoxOffsets(glare8[1], o0, o1);
    Pass(box, destination, {Input{0, glare8[1]}}, {{handles[20], o0}, {handles[21], o1}});
    return false;
}

// ---- Advanced glare ----

const char* const GlareAdvancedFilter::kHandleNames[kHandleCount] = {
    "s_colorSampler",                                                                  // copy
    "s_latitudeParameter", "s_latitudeParameterInverse", "s_curve", "s_colorSampler",  // inverse-curve gamma
    "s_texelOffset", "s_colorSampler",                                                 // 13-tap reduction
    "s_curve", "s_colorSampler",                                                       // gamma curve
    "s_blendFactor0", "s_blendFactor1", "s_texelOffset0", "s_texelOffset1", "s_colorSampler",  // blur
    "s_brightness", "s_curve", "s_bloomSampler2", "s_bloomSampler3", "s_bloomSampler4", "s_bloomSampler5",
    "s_texelOffset0", "s_texelOffset1", "s_colorSampler", "s_bloomSampler1"};  // box
// From index 7 on, the handles mean the same as in the standard filter, but their pair numbers are
// one higher. Index 5 differs: here it is the single texel offset of the reduction.
const int GlareAdvancedFilter::kHandlePair[kHandleCount] = {0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 4,
                                                            4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6};

GlareAdvancedFilter::GlareAdvancedFilter() { MakePairs(AdvancedCode(), pairs, handles, kHandleNames, kHandlePair); }
GlareAdvancedFilter::~GlareAdvancedFilter() { DestroyPairs(pairs); }

bool GlareAdvancedFilter::Apply(RI::Texture* destination, RI::Texture* source, RI::Texture* const glare1[2],
                                RI::Texture* const glare2[2], RI::Texture* const glare4[2],
                                RI::Texture* const glare8[2], RI::Texture* const glare16[2],
                                RI::Texture* const glare32[2], RI::Texture* const glare64[2], const Float4& curve,
                                const Float4& brightness) {
    const FilterProgramPair &copy = pairs[0], &gamma = pairs[1], &reduce = pairs[2], &curvePass = pairs[3],
                            &blur = pairs[4], &composite = pairs[5], &box = pairs[6];
    Pass(gamma, glare1[1], {Input{0, source}}, {{handles[1], VectorA()}, {handles[2], VectorB()}, {handles[3], curve}});
    // The offset is one whole texel of the input, not the half texel of BoxOffsets: a 1280 x 720
    // glare1[1] gives about (0.00078, 0.00139).
    Pass(reduce, glare2[1], {Input{0, glare1[1]}},
         {{handles[5], Float4{{1 / Width(glare1[1]), 1 / Height(glare1[1]), 0, 0}}}});
    Pass(copy, glare4[1], {Input{0, glare2[1]}}, {});
    Pass(copy, glare8[1], {Input{0, glare4[1]}}, {});
    // Reads glare8[1] and writes glare8[0], which is where BlurLevels expects its first input. The
    // blur then overwrites glare8[1], so this pass has to come first.
    Pass(curvePass, glare8[0], {Input{0, glare8[1]}}, {{handles[7], curve}});
    RI::Texture* const* const levels[4] = {glare8, glare16, glare32, glare64};
    BlurLevels(blur, copy, handles[9], handles[10], handles[11], handles[12], levels);
    // The four levels go to stages 0 to 3 here, while the standard composite takes them at 2 to 5.
    Pass(composite, glare8[1],
         {Input{0, glare8[0]}, Input{1, glare16[0]}, Input{2, glare32[0]}, Input{3, glare64[0]}},
         {{handles[14], brightness}, {handles[15], curve}});
    Float4 o0, o1;
    BoxOffsets(glare8[1], o0, o1);
    // The way back up reuses glare4[1] and then glare2[1], whose reduced images have been consumed
    // by now, and reaches the destination in steps through linear copies.
    Pass(box, glare4[1], {Input{0, glare8[1]}}, {{handles[20], o0}, {handles[21], o1}});
    Pass(copy, glare2[1], {Input{0, glare4[1]}}, {});
    Pass(copy, destination, {Input{0, glare2[1]}}, {});
    return false;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
