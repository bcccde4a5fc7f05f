/*
 * Draws one full-screen pass over a colour and a depth texture, with a shader variant chosen by
 * which of two effects, line and division, has non-zero settings. Draw asks PermutationIndex for
 * the variant and stops early when both effects are off. Otherwise ComputeConstants turns the
 * settings and the camera matrices into a table of values, which Draw uploads entry by entry. One
 * handle index ties the parts together: the name table, the handles of each permutation and the
 * computed values all use it.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cmath>
#include <iterator>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

// The compiled programs (shaders/DepthSphere.hlsl, built by vireo-shaders).
namespace DepthSphereCode {
Alt::IHandle& DepthSphereVS(); Alt::IHandle& DS_1(); Alt::IHandle& DS_2(); Alt::IHandle& DS_3();
}  // namespace DepthSphereCode

namespace {

using namespace FilterPass;

constexpr float kLargestFloat = 3.4028235e38f;

Float4 All(float v) { return Float4{{v, v, v, v}}; }
Float4 Of(const Vector& v) { return Float4{{v.x, v.y, v.z, v.w}}; }

bool AnyXyz(const FilterVector& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }

// A width of 0 or less becomes the largest finite float and not infinity: 0 times it is still 0,
// where 0 times infinity would be NaN. A width of 0.5 gives 2.
float ReciprocalOrLargest(float width) { return width > 0.0f ? 1.0f / width : kLargestFloat; }

}  // namespace

// Listed in handle order. s_projectionReciprocal stands twice, first for the vertex shader and
// later for the pixel shader; the loops that start at kViewSpacePosition leave out the vertex
// entry. The four rows of each matrix have to stay adjacent, because ComputeConstants adds the row
// number to the handle of the first.
const char* const DepthSphereFilter::kHandleNames[kHandleCount] = {
    "s_projectionReciprocal", "s_viewSpacePosition", "s_viewSpaceDirection", "s_projectionReciprocal",
    "s_screenReciprocal", "s_lineRadius", "s_lineWidthReciprocal", "s_lineInnerColor", "s_lineOuterColor",
    "s_divisionRadius", "s_divisionWidthReciprocal", "s_divisionInnerColorMatrix[0]",
    "s_divisionInnerColorMatrix[1]", "s_divisionInnerColorMatrix[2]", "s_divisionInnerColorMatrix[3]",
    "s_divisionOuterColorMatrix[0]", "s_divisionOuterColorMatrix[1]", "s_divisionOuterColorMatrix[2]",
    "s_divisionOuterColorMatrix[3]"};

DepthSphereFilter::DepthSphereFilter() {
    // The generated code blocks are statics: they outlive every filter.
    Alt::IHandle* const pixelCode[kPermutationCount] = {nullptr, &DepthSphereCode::DS_1(), &DepthSphereCode::DS_2(),
                                                         &DepthSphereCode::DS_3()};
    // Starts at 1 because index 0 means there is nothing to draw; pixelCode[0] is null and must
    // not be dereferenced.
    for (std::int32_t i = 1; i < kPermutationCount; ++i) {
        Permutation& p = permutations[i];
        RI::OwnedPtr<RI::VertexShader> vertex;
        RI::OwnedPtr<RI::PixelShader> pixel;
        p.vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(DepthSphereCode::DepthSphereVS()));
        vertex.release();
        p.pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(*pixelCode[i]));
        pixel.release();
        p.handles[kProjectionReciprocalVertex] = FilterPass::Handle(p.vertexShader, kHandleNames[kProjectionReciprocalVertex]);
        for (int h = kViewSpacePosition; h < kHandleCount; ++h) p.handles[h] = FilterPass::Handle(p.pixelShader, kHandleNames[h]);
        p.colorSampler = SamplerRegister(p.pixelShader, "s_colorSampler");
        p.depthSampler = SamplerRegister(p.pixelShader, "s_depthSampler");
    }
}

DepthSphereFilter::~DepthSphereFilter() {
    for (Permutation& p : permutations) {
        delete p.vertexShader;
        delete p.pixelShader;
        p = Permutation{};
    }
}

bool DepthSphereFilter::LineActive() const { return lineInnerColor.w != 0.0f || lineOuterColor.w != 0.0f; }

bool DepthSphereFilter::DivisionActive() const {
    return AnyXyz(innerGrade) || AnyXyz(outerGrade) || innerGain != 0.0f || outerGain != 0.0f ||
           innerContrast != 0.0f || outerContrast != 0.0f || innerChromaBlue != 0.0f || innerChromaRed != 0.0f ||
           outerChromaBlue != 0.0f || outerChromaRed != 0.0f;
}

// Bit 1 stands for the line and bit 0 for the division: a line alone gives 2, a division alone 1,
// both together 3.
std::int32_t DepthSphereFilter::PermutationIndex() const { return (LineActive() ? 2 : 0) + (DivisionActive() ? 1 : 0); }

// Folds the colour steps into one matrix. Matrix products do not commute, so the order of the
// factors matters: the chroma shift works on YCbCr and has to sit between the two conversions, and
// the other adjustments follow in RGB.
void DepthSphereFilter::DivisionMatrix(Matrix44& out, const FilterVector& grade, float gain, float contrast,
                                       float chromaBlue, float chromaRed) {
    Matrix44 factors[8];
    RI::MakeRgbToYCbCrMatrix(factors[0]);
    RI::MakeColorTranslationMatrix(factors[1], 0.0f, chromaBlue, chromaRed);
    RI::MakeYCbCrToRgbMatrix(factors[2]);
    RI::MakeHueRotationMatrix(factors[3], grade.x);
    RI::MakeSaturationMatrix(factors[4], grade.y);
    RI::MakeColorOffsetMatrix(factors[5], grade.z);
    RI::MakeColorScaleMatrix(factors[6], gain);
    RI::MakeContrastMatrix(factors[7], contrast);
    Matrix44 product = factors[0];
    for (std::size_t i = 1; i < std::size(factors); ++i) {
        Matrix44 next;
        // The result goes to a separate matrix, so product is not overwritten while it is still
        // being read.
        factors[i].multiply(next, product);  // product x factor
        product = next;
    }
    out = product;
}

DepthSphereFilter::Constants DepthSphereFilter::ComputeConstants(const Matrix44& view, const Matrix44& projection,
                                                                 std::uint32_t width, std::uint32_t height) const {
    Constants c{};
    const Float4 reciprocal{{RefinedReciprocal(projection.row[0].x), RefinedReciprocal(projection.row[1].y),
                             RefinedReciprocal(projection.row[2].w), 1.0f}};
    c.values[kProjectionReciprocalVertex] = reciprocal;
    c.values[kProjectionReciprocal] = reciprocal;

    // The direction is transformed as the difference of two points, so the translation of the view
    // cancels out. For position (1, 2, 3) and direction (0, 2, 0) the tip is (1, 4, 3). The
    // division by the length below then makes the axis a unit vector, so the length of direction
    // has no effect.
    const Vector centre(position.x, position.y, position.z, 1.0f);
    const Vector tip(position.x + direction.x, position.y + direction.y, position.z + direction.z, 1.0f);
    Vector viewCentre, viewTip;
    view.transformVector(viewCentre, centre);
    view.transformVector(viewTip, tip);
    c.values[kViewSpacePosition] = Of(viewCentre);
    const float dx = viewTip.x - viewCentre.x, dy = viewTip.y - viewCentre.y, dz = viewTip.z - viewCentre.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero axis stays zero (every point then lies on the band's plane) rather than NaN.
    c.values[kViewSpaceDirection] =
        length > 0.0f ? Float4{{dx / length, dy / length, dz / length, 0.0f}} : Float4{{0.0f, 0.0f, 0.0f, 0.0f}};

    // Draw passes 0 for both sizes when there is no depth texture; counting that as 1 avoids a
    // division by zero.
    const float w = width ? float(width) : 1.0f, h = height ? float(height) : 1.0f;
    c.values[kScreenReciprocal] = Float4{{1.0f / w, 1.0f / h, 0.0f, 0.0f}};
    c.values[kLineRadius] = All(lineRadius);
    c.values[kLineWidthReciprocal] = All(ReciprocalOrLargest(lineWidth));
    c.values[kLineInnerColor] = Of(lineInnerColor);
    c.values[kLineOuterColor] = Of(lineOuterColor);
    c.values[kDivisionRadius] = All(divisionRadius);
    c.values[kDivisionWidthReciprocal] = All(ReciprocalOrLargest(divisionWidth));

    Matrix44 inner, outer;
    // One non-zero setting on either side is enough to have both matrices built from their
    // factors.
    if (DivisionActive()) {
        DivisionMatrix(inner, innerGrade, innerGain, innerContrast, innerChromaBlue, innerChromaRed);
        DivisionMatrix(outer, outerGrade, outerGain, outerContrast, outerChromaBlue, outerChromaRed);
    } else {
        inner.setIdentity();
        outer.setIdentity();
    }
    for (int row = 0; row < 4; ++row) {
        c.values[kDivisionInnerColorMatrix0 + row] = Of(inner.row[row]);
        c.values[kDivisionOuterColorMatrix0 + row] = Of(outer.row[row]);
    }
    return c;
}

bool DepthSphereFilter::Draw() {
    const std::int32_t index = PermutationIndex();
    // Leaves before Begin, so nothing is drawn to the destination; the false result tells the
    // caller so.
    if (index == 0) return false;
    const Permutation& p = permutations[index];

    Begin(destination);
    const DrawContext* context = GetDrawContext();
    // Without a context the matrices come from the render interface, under the same numbers that
    // ApplyViewTransforms writes: 1 for the view, 2 for the projection.
    const Matrix44& view = context ? context->view : RI::GetTransform(1);
    const Matrix44& projection = context ? context->projection : RI::GetTransform(2);
    const Constants c = ComputeConstants(view, projection, depthTexture ? depthTexture->width : 0,
                                         depthTexture ? depthTexture->height : 0);
    Upload(p.vertexShader, p.handles[kProjectionReciprocalVertex], c.values[kProjectionReciprocalVertex]);
    for (int h = kViewSpacePosition; h < kHandleCount; ++h) Upload(p.pixelShader, p.handles[h], c.values[h]);

    BindSampler(p.colorSampler, colorSource, kClamp, kClamp, kWrap, kLinear, kLinear, kPoint);
    // Point sampled, because a blend of two depths across an edge would belong to neither surface.
    BindSampler(p.depthSampler, depthTexture, kClamp, kClamp, kWrap, kPoint, kPoint, kPoint);
    RI::renderSetVertexShader(p.vertexShader);
    RI::renderSetPixelShader(p.pixelShader);
    DrawFullScreenTriangle(destination);
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
