/*
 * Draws one full-screen triangle that feeds a source image, glare, lookup tables and dither to one
 * of 32 shader pairs picked by five switches. The constructor builds every pair up front, looks up
 * its constants and samplers by name, and fills a 16x16x16 texture from the computed grading
 * table. Draw then only selects a pair, uploads constants and binds textures. Code handles and
 * grading words are function statics shared by all instances, while the shaders and the grading
 * texture belong to the instance and go with it.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/RendererResources.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <plat/gpu/Gpu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (shaders/Uber.hlsl, built by vireo-shaders).
namespace UberCode {
Alt::IHandle& UberVS();
Alt::IHandle& UB_0(); Alt::IHandle& UB_1(); Alt::IHandle& UB_2(); Alt::IHandle& UB_3(); Alt::IHandle& UB_4();
Alt::IHandle& UB_5(); Alt::IHandle& UB_6(); Alt::IHandle& UB_7(); Alt::IHandle& UB_8(); Alt::IHandle& UB_9();
Alt::IHandle& UB_10(); Alt::IHandle& UB_11(); Alt::IHandle& UB_12(); Alt::IHandle& UB_13(); Alt::IHandle& UB_14();
Alt::IHandle& UB_15(); Alt::IHandle& UB_16(); Alt::IHandle& UB_17(); Alt::IHandle& UB_18(); Alt::IHandle& UB_19();
Alt::IHandle& UB_20(); Alt::IHandle& UB_21(); Alt::IHandle& UB_22(); Alt::IHandle& UB_23(); Alt::IHandle& UB_24();
Alt::IHandle& UB_25(); Alt::IHandle& UB_26(); Alt::IHandle& UB_27(); Alt::IHandle& UB_28(); Alt::IHandle& UB_29();
Alt::IHandle& UB_30(); Alt::IHandle& UB_31();
}  // namespace UberCode

namespace {

using Program = Alt::IHandle& (*)();
// The position is the permutation index from PermutationIndex, so the order must follow its flag
// bits; a swapped pair would draw with the wrong features.
constexpr Program kPixelPrograms[UberFilter::kPermutationCount] = {
    UberCode::UB_0,  UberCode::UB_1,  UberCode::UB_2,  UberCode::UB_3,  UberCode::UB_4,  UberCode::UB_5,
    UberCode::UB_6,  UberCode::UB_7,  UberCode::UB_8,  UberCode::UB_9,  UberCode::UB_10, UberCode::UB_11,
    UberCode::UB_12, UberCode::UB_13, UberCode::UB_14, UberCode::UB_15, UberCode::UB_16, UberCode::UB_17,
    UberCode::UB_18, UberCode::UB_19, UberCode::UB_20, UberCode::UB_21, UberCode::UB_22, UberCode::UB_23,
    UberCode::UB_24, UberCode::UB_25, UberCode::UB_26, UberCode::UB_27, UberCode::UB_28, UberCode::UB_29,
    UberCode::UB_30, UberCode::UB_31};

// The code handles: the generated blocks are statics, so the first construction only takes
// them and they last until exit.
struct CodeHandles {
    Alt::IHandle* vertex[UberFilter::kPermutationCount];
    Alt::IHandle* pixel[UberFilter::kPermutationCount];
    CodeHandles() {
        for (std::int32_t i = 0; i < UberFilter::kPermutationCount; ++i) {
            vertex[i] = &UberCode::UberVS();  // every permutation shares the pass-through program
            pixel[i] = &kPixelPrograms[i]();
        }
    }
};
const CodeHandles& Handles() {
    static const CodeHandles handles;
    return handles;
}

// The grading table. Only eleven lattice points are fixed: the eight corners of the cube and
// three more grey points. The rest is the trilinear blend of the corners plus, along the
// grey axis, the difference that makes the grey samples hold, carried by a cubic Hermite
// curve in the mean level s = (r + g + b) / 3 and faded out toward the saturated edges by
// 1 - (max - min) / 15, so every corner stays exact and the table is smooth in between.
struct Rgb {
    // Red, green and blue on the 0-255 scale, kept as doubles so that rounding happens once, in
    // GradingWords.
    double c[3];
};
constexpr Rgb kCorners[8] = {  // index r + 2g + 4b at 0 or 15
    {{0, 0, 0}},     {{139, 31, 0}},   {{0, 104, 48}},  {{235, 200, 9}},
    {{0, 40, 84}},   {{162, 0, 147}},  {{0, 148, 169}}, {{240, 240, 232}}};
// The last interval is 3 levels wide and the others 4, so slopes and curve positions must be
// scaled by the interval width.
constexpr double kGreyLevels[5] = {0, 4, 8, 12, 15};
// The first and last entries repeat corners 0 and 7, which makes the grey difference 0 at black
// and white. If one of those corners changes, its grey entry must change with it.
constexpr Rgb kGreys[5] = {{{0, 0, 0}}, {{37, 42, 47}}, {{148, 143, 144}}, {{216, 213, 206}}, {{240, 240, 232}}};

// Takes lattice levels 0-15. The eight weights sum to 1, and at (15, 0, 0) corner 1 has the whole
// weight, giving 139, 31, 0.
Rgb Trilinear(double r, double g, double b) {
    const double t[3] = {r / 15.0, g / 15.0, b / 15.0};
    Rgb out{{0, 0, 0}};
    for (int corner = 0; corner < 8; ++corner) {
        double w = 1.0;
        // Bit 0 of the corner number stands for r, bit 1 for g and bit 2 for b, matching the order
        // of kCorners.
        for (int axis = 0; axis < 3; ++axis) w *= (corner >> axis & 1) ? t[axis] : 1.0 - t[axis];
        for (int k = 0; k < 3; ++k) out.c[k] += w * kCorners[corner].c[k];
    }
    return out;
}

// Gives what must be added to the corner blend at mean level s so that one channel passes through
// the five grey samples.
double GreyResidual(double s, int channel) {
    double d[5];
    for (int i = 0; i < 5; ++i) {
        const Rgb base = Trilinear(kGreyLevels[i], kGreyLevels[i], kGreyLevels[i]);
        // At level 4 the corners blend to about 45.19 in red and the sample is 37, so the
        // difference is about -8.19.
        d[i] = kGreys[i].c[channel] - base.c[channel];
    }
    // Slopes per level: one-sided at the two ends, the mean of both neighbouring slopes in
    // between.
    double m[5];
    for (int i = 0; i < 5; ++i) {
        if (i == 0)
            m[i] = (d[1] - d[0]) / (kGreyLevels[1] - kGreyLevels[0]);
        else if (i == 4)
            m[i] = (d[4] - d[3]) / (kGreyLevels[4] - kGreyLevels[3]);
        else
            m[i] = 0.5 * ((d[i + 1] - d[i]) / (kGreyLevels[i + 1] - kGreyLevels[i]) +
                          (d[i] - d[i - 1]) / (kGreyLevels[i] - kGreyLevels[i - 1]));
    }
    // Stops at 3, so s = 15 uses the last interval with u = 1 instead of reading past the arrays.
    // For s = 10 it finds i = 2, h = 4 and u = 0.5.
    int i = 0;
    while (i < 3 && s > kGreyLevels[i + 1]) ++i;
    const double h = kGreyLevels[i + 1] - kGreyLevels[i];
    const double u = (s - kGreyLevels[i]) / h;
    const double u2 = u * u, u3 = u2 * u;
    // Gives d[i] at u = 0 and d[i + 1] at u = 1. The slopes are multiplied by h because u runs
    // from 0 to 1 over the interval.
    return (2 * u3 - 3 * u2 + 1) * d[i] + (u3 - 2 * u2 + u) * h * m[i] + (-2 * u3 + 3 * u2) * d[i + 1] +
           (u3 - u2) * h * m[i + 1];
}

struct GradingWords {
    std::uint32_t words[4096];
    GradingWords() {
        for (int b = 0; b < 16; ++b)
            for (int g = 0; g < 16; ++g)
                for (int r = 0; r < 16; ++r) {
                    const Rgb base = Trilinear(r, g, b);
                    const double s = (r + g + b) / 3.0;
                    // 0 on the grey axis, where the full difference applies, and 1 once one
                    // channel is 0 and another 15, where none does.
                    const double spread = (std::max({r, g, b}) - std::min({r, g, b})) / 15.0;
                    std::uint32_t word = 0xFF000000u;
                    for (int k = 0; k < 3; ++k) {
                        const double v = base.c[k] + (1.0 - spread) * GreyResidual(s, k);
                        // Clamped because a value outside 0-255 would spill into the bits of the
                        // neighbouring channels.
                        const auto byte = std::uint32_t(std::clamp(std::lround(v), 0L, 255L));
                        // Red lands in bits 16-23, green in 8-15 and blue in 0-7, under a full top
                        // byte. Lattice point (15, 0, 0) becomes 0xFF8B1F00.
                        word |= byte << (16 - 8 * k);
                    }
                    // Red runs fastest and blue slowest, the layout FillGradingTexture copies: (4,
                    // 4, 4) is word 1092.
                    words[b * 256 + g * 16 + r] = word;
                }
    }
};

// Gives up silently when there is no volume or the lock fails; the texture then stays unfilled and
// the constructor carries on.
void FillGradingTexture(RI::Texture* texture) {
    if (!texture || !texture->volume) return;
    ::plat::gpu::LockedBox box{};
    if (texture->volume->LockBox(0, &box, 0) != ::plat::gpu::Result::Ok || !box.bits) return;
    auto* out = static_cast<unsigned char*>(box.bits);
    const auto* in = reinterpret_cast<const unsigned char*>(UberFilter::GradingTable());
    // Copied row by row because the locked box has its own pitches, while the table is packed at
    // 16 words, 64 bytes, a row. Slice 2, row 3 starts at byte 2240, which is word 560.
    for (std::size_t slice = 0; slice < 16; ++slice)
        for (std::size_t row = 0; row < 16; ++row)
            std::memcpy(out + slice * std::size_t(box.slicePitch) + row * std::size_t(box.rowPitch),
                        in + (slice * 16 + row) * 64, 64);
    texture->volume->UnlockBox(0);
}

}  // namespace

// Draw fills its values array in this same order, so a name moved here must be moved there too.
const char* const UberFilter::kConstantNames[kConstantCount] = {
    "s_latitudeParameter", "s_latitudeParameterInverse", "s_brightness", "s_saturation", "s_lutWeight"};
// Draw picks registers with kColor, kGlareImage, kLut, kAdvancedTable and kDither, so those
// indices must follow this order.
const char* const UberFilter::kSamplerNames[kSamplerCount] = {"s_colorSampler", "s_glareSampler", "s_lutSampler",
                                                               "s_advancedSampler", "s_ditherSampler"};

UberFilter::UberFilter() {
    const CodeHandles& code = Handles();
    for (std::int32_t i = 0; i < kPermutationCount; ++i) {
        Permutation& p = permutations[i];
        RI::OwnedPtr<RI::VertexShader> vertex;
        RI::OwnedPtr<RI::PixelShader> pixel;
        p.vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(*code.vertex[i]));
        // The raw pointer is kept in the permutation and deleted by the destructor, so the local
        // owner has to let go before it leaves scope.
        vertex.release();
        p.pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(*code.pixel[i]));
        pixel.release();
        // Looked up for each pixel shader separately, since the permutations are different
        // programs.
        for (int c = 0; c < kConstantCount; ++c) p.constants[c] = FilterPass::Handle(p.pixelShader, kConstantNames[c]);
        for (int s = 0; s < kSamplerCount; ++s)
            p.samplers[s] = FilterPass::SamplerRegister(p.pixelShader, kSamplerNames[s]);
    }
    advancedTexture = RI::CreateVolumeTexture(16, 16, 16, 1, 0, 4, RI::kPoolManaged);
    FillGradingTexture(advancedTexture);
}

UberFilter::~UberFilter() {
    RI::DestroyTexture(advancedTexture);
    advancedTexture = nullptr;
    for (Permutation& p : permutations) {
        // Each permutation has its own vertex shader object, although all are made from one
        // program, so none is deleted twice.
        delete p.vertexShader;
        delete p.pixelShader;
        p.vertexShader = nullptr;
        p.pixelShader = nullptr;
    }
}

// Five switches give 32 combinations, one for each entry of kPixelPrograms.
std::uint32_t UberFilter::PermutationIndex(bool filmic, bool glare, bool matrix, bool table, bool advanced) {
    return (filmic ? kFilmic : 0u) | (glare ? kGlare : 0u) | (matrix ? kMatrix : 0u) | (table ? kTable : 0u) |
           (advanced ? kAdvanced : 0u);
}

// False only when filmic is on and the other four are off. Anti-aliasing can call for the pass but
// has no permutation bit of its own.
bool UberFilter::IsNeeded(bool glareEnabled, bool filmicEnabled, bool colorCorrectionActive, bool antiAliasEnabled,
                          bool colorCorrectionAdvanced) {
    return glareEnabled || !filmicEnabled || colorCorrectionActive || antiAliasEnabled || colorCorrectionAdvanced;
}

// Scales w along with the colour: (1, 0.5, 0.25, 1) at brightness 2 gives (2, 1, 0.5, 2).
Float4 UberFilter::Brightness(const ColorCorrectionFilter& colorCorrection) {
    const FilterVector& c = colorCorrection.color;
    const float b = colorCorrection.brightness;
    return Float4{{c.x * b, c.y * b, c.z * b, c.w * b}};
}

// Computed on the first call and kept until exit, so the returned pointer to 4096 words stays
// valid and must not be freed.
const std::uint32_t* UberFilter::GradingTable() {
    static const GradingWords table;
    return table.words;
}

bool UberFilter::Draw(RI::Texture* destination, RI::Texture* source, RI::Texture* glareImage,
                      const FilmicCorrectionFilter& filmic, const GlareFilter& glare,
                      const ColorCorrectionFilter& colorCorrection, bool colorCorrectionAdvanced) {
    using namespace FilterPass;
    const std::uint32_t index = PermutationIndex(filmic.enabled != 0, glare.enabled != 0,
                                                 colorCorrection.matrixEnabled != 0,
                                                 colorCorrection.lookUpTableEnabled != 0, colorCorrectionAdvanced);
    // Records the choice of the latest draw.
    lastPermutation = index;
    const Permutation& p = permutations[index];

    const DrawContext* context = GetDrawContext();
    // Without a context the filmic filter's own vectors, which the manager copies there.
    const Float4 a = context ? context->GetFilterVectorA() : filmic.GetLatitudeParameter();
    const Float4 b = context ? context->GetFilterVectorB() : filmic.GetLatitudeParameterInverse();
    const float s = colorCorrection.saturation, w = colorCorrection.lookUpTableWeight;
    // Scalars are spread over all four components, so the program may read any of them.
    const Float4 values[kConstantCount] = {a, b, Brightness(colorCorrection),
                                           Float4{{s, s, s, s}}, Float4{{w, w, w, w}}};
    for (int k = 0; k < kConstantCount; ++k) Upload(p.pixelShader, p.constants[k], values[k]);

    Begin(destination);
    const RendererResources* resources = GetRendererResources();
    BindSampler(p.samplers[kColor], source, kClamp, kClamp, kWrap, kPoint, kPoint, kPoint);
    // Glare and both tables are filtered linearly, which blends between their texels; the source
    // is read by point.
    BindSampler(p.samplers[kGlareImage], glareImage, kClamp, kClamp, kWrap, kLinear, kLinear, kPoint);
    BindSampler(p.samplers[kLut], colorCorrection.GetLookUpTableTexture(), kClamp, kClamp, kWrap, kLinear, kLinear,
                kPoint);
    BindSampler(p.samplers[kAdvancedTable], advancedTexture, kClamp, kClamp, kWrap, kLinear, kLinear, kPoint);
    // Wraps in every direction, unlike the other four, so the image can repeat across the target.
    // Without renderer resources a null texture is bound.
    BindSampler(p.samplers[kDither], resources ? resources->ditherTexture : nullptr, kWrap, kWrap, kWrap, kPoint,
                kPoint, kPoint);
    RI::renderSetVertexShader(p.vertexShader);
    RI::renderSetPixelShader(p.pixelShader);
    DrawFullScreenTriangle(destination);
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
