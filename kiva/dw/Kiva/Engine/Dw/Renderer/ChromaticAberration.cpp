/*
 * Draws a colour-fringing screen effect in three full-screen passes. The first copies source into
 * workA, the second reads workA and writes the displaced result to workB, and the third combines
 * source with workB into destination. The order is fixed, since each later pass samples what an
 * earlier one drew. The constructor creates the three shader pairs and looks up the constant
 * handles once, and the destructor deletes the pairs.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilters.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterPass.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// The compiled programs (shaders/ChromaticAberration.hlsl, built by vireo-shaders).
namespace AberrationCode {
Alt::IHandle& AberrationCopyVS(); Alt::IHandle& AberrationCopyPS(); Alt::IHandle& AberrationVS();
Alt::IHandle& AberrationPS(); Alt::IHandle& AberrationComposePS();
}  // namespace AberrationCode

namespace {

using namespace FilterPass;

// Each release makes the owning pointer let go of the shader, so it outlives this function and
// belongs to the returned pair. Destroy must be called on the pair to free it.
FilterProgramPair MakePair(Alt::IHandle& vertexCode, Alt::IHandle& pixelCode) {
    FilterProgramPair pair;
    RI::OwnedPtr<RI::VertexShader> vertex;
    RI::OwnedPtr<RI::PixelShader> pixel;
    pair.vertexShader = RI::CreateVertexShader(vertex, RI::HandleSource(vertexCode));
    vertex.release();
    pair.pixelShader = RI::CreatePixelShader(pixel, RI::HandleSource(pixelCode));
    pixel.release();
    return pair;
}

// Emptying the pair afterwards makes a second call harmless, as deleting null does nothing.
void Destroy(FilterProgramPair& pair) {
    delete pair.vertexShader;
    delete pair.pixelShader;
    pair = FilterProgramPair{};
}

void SetPrograms(const FilterProgramPair& pair) {
    if (pair.vertexShader)
        RI::renderSetVertexShader(pair.vertexShader);
    else
        RI::ApplyDefaultVertexShader();
    if (pair.pixelShader)
        RI::renderSetPixelShader(pair.pixelShader);
    else
        RI::ApplyDefaultPixelShader();
}

// Samples that fall outside the texture read the zero border colour instead of smearing its edge
// pixels.
void BindBorder(std::uint32_t stage, RI::Texture* texture) {
    BindSampler(std::int32_t(stage), texture, kBorder, kBorder, kWrap, kLinear, kLinear, kPoint);
    RI::SetSamplerBorderColor(stage, 0);
}

Float4 All(float v) { return Float4{{v, v, v, v}}; }

}  // namespace

ChromaticAberrationFilter::ChromaticAberrationFilter() {
    copy = MakePair(AberrationCode::AberrationCopyVS(), AberrationCode::AberrationCopyPS());
    aberration = MakePair(AberrationCode::AberrationVS(), AberrationCode::AberrationPS());
    // Uses the copy pass's vertex code but creates its own shader object, so no two pairs delete
    // the same one.
    compose = MakePair(AberrationCode::AberrationCopyVS(), AberrationCode::AberrationComposePS());
    handles[kAspect] = FilterPass::Handle(aberration.vertexShader, "s_aspect");
    handles[kRefraction] = FilterPass::Handle(aberration.pixelShader, "s_refraction");
    handles[kShear] = FilterPass::Handle(aberration.pixelShader, "s_shear");
    handles[kAspectReciprocal] = FilterPass::Handle(aberration.pixelShader, "s_aspectReciprocal");
    handles[kScreenSize] = FilterPass::Handle(aberration.pixelShader, "s_screenSize");
}

ChromaticAberrationFilter::~ChromaticAberrationFilter() {
    Destroy(copy);
    Destroy(aberration);
    Destroy(compose);
}

bool ChromaticAberrationFilter::Draw() {
    // A missing source or a zero size counts as 1, which keeps the aspect divisions below defined.
    const float w = source && source->width ? float(source->width) : 1.0f;
    const float h = source && source->height ? float(source->height) : 1.0f;
    const float workWidth = workA ? float(workA->width) : 0.0f;

    Begin(workA);
    BindSampler(0, source, kClamp, kClamp, kWrap, kLinear, kLinear, kPoint);
    SetPrograms(copy);
    DrawFullScreenTriangle(workA);

    Begin(workB);
    BindBorder(0, workA);
    // For a 1920 by 1080 source the y factor is 0.5625, and the pixel shader's reciprocal below is
    // 0.5 * 1920 / 1080, about 0.889.
    Upload(aberration.vertexShader, handles[kAspect], Float4{{1.0f, h / w, 1.0f, 1.0f}});
    Upload(aberration.pixelShader, handles[kRefraction], All(refraction));
    Upload(aberration.pixelShader, handles[kShear], All(shear));
    Upload(aberration.pixelShader, handles[kAspectReciprocal], Float4{{0.5f, 0.5f * w / h, 0.5f, 0.5f}});
    // Follows the width of workA, not of source: a width of 960 gives 160 in all four components.
    Upload(aberration.pixelShader, handles[kScreenSize], All(2.0f * workWidth / 12.0f));
    SetPrograms(aberration);
    DrawFullScreenTriangle(workB);

    Begin(destination);
    BindBorder(0, source);
    BindBorder(1, workB);
    SetPrograms(compose);
    DrawFullScreenTriangle(destination);
    return true;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
