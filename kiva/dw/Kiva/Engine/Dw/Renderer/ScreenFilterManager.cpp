/*
 * Runs the post-process chain as a ping-pong between two textures: a filter reads the current
 * image and writes the spare one, and the two trade places only when the filter reports that it
 * drew. A disabled filter, or one that draws nothing, therefore leaves the image as it was for the
 * next step. The order of steps matters, because later filters reuse work targets that earlier
 * ones have finished with, and the uber filter reads the glare image made just before it. Advanced
 * variants are chosen by flags in the draw context, and a missing context selects the standard
 * ones.
 */
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

#include <cstdio>
#include <utility>

namespace Varn::Kiva::Engine::Dw::Renderer {
namespace {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Mem = ::Varn::Kiva::Engine::Memory;

constexpr Mem::AllocTag kTag = Mem::MakeTag("Kiva.Dw.Renderer");

// Set at the end of the constructor and cleared by the destructor; a plain pointer that owns
// nothing.
ScreenFilterManager* gManager = nullptr;

// Value-initialises the filter under the renderer's tag. The name serves only the fatal message.
template <class T>
T* MakeFilter(const char* name) {
    T* filter = new (kTag) T();
    // Stopping here lets the accessors, Apply and the destructor use the filter pointers without
    // testing them.
    if (!filter) plat::os::fatal("[ScreenFilterManager] no memory for the %s filter", name);
    return filter;
}

// Filters whose passes come with later builds: said once each, at the first construction.
::Varn::Kiva::Engine::SaidOnce gNoDraw[1];

// The array sizes and the loop bound must grow together with kNames. The text buffer is static, so
// the pointer given to the log stays valid after the return; the shadow message takes 68
// characters of its 128.
void SayNotDrawing() {
    static const char* const kNames[] = {"shadow"};
    static char texts[1][128];
    for (int i = 0; i < 1; ++i) {
        if (!gNoDraw[i].First()) continue;
        std::snprintf(texts[i], sizeof texts[i], "[ScreenFilterManager] the %s filter does not draw in this build\n",
                      kNames[i]);
        ::Varn::Kiva::Engine::EngineLog(texts[i], 2);
    }
}

}  // namespace

ScreenFilterManager::ScreenFilterManager() {
    shadow = MakeFilter<ShadowFilter>("shadow");
    celestial = MakeFilter<CelestialSphereFilter>("celestial-sphere");
    depthSphere = MakeFilter<DepthSphereFilter>("depth-sphere");
    depthOfField = MakeFilter<DepthOfFieldFilter>("depth-of-field");
    depthOfFieldAdvanced = MakeFilter<DepthOfFieldAdvancedFilter>("advanced depth-of-field");
    depthOfField2 = MakeFilter<DepthOfField2Filter>("second depth-of-field");
    chromaticAberration = MakeFilter<ChromaticAberrationFilter>("chromatic-aberration");
    glare = MakeFilter<GlareFilter>("glare");
    glareAdvanced = MakeFilter<GlareAdvancedFilter>("advanced glare");
    filmic = MakeFilter<FilmicCorrectionFilter>("filmic-correction");
    colorCorrection = MakeFilter<ColorCorrectionFilter>("colour-correction");
    uber = MakeFilter<UberFilter>("uber");
    antiAlias = MakeFilter<AntiAliasFilter>("anti-alias");
    targets = Targets();
    SayNotDrawing();
    // Published last, so GetScreenFilterManager cannot return a manager whose filters are still
    // being made.
    gManager = this;
}

ScreenFilterManager::~ScreenFilterManager() {
    // The test keeps a manager that was constructed later published when this one goes. Clearing
    // comes before the deletes, so the pointer never leads to freed filters.
    if (gManager == this) gManager = nullptr;
    delete shadow;
    delete celestial;
    delete depthSphere;
    delete depthOfField;
    delete depthOfFieldAdvanced;
    delete depthOfField2;
    delete chromaticAberration;
    delete glare;
    delete glareAdvanced;
    delete filmic;
    delete colorCorrection;
    delete uber;
    delete antiAlias;
}

ScreenFilterManager* GetScreenFilterManager() { return gManager; }

// Input is also scratch: once one pass has drawn, the next writes over it, so the caller cannot
// count on its old content. With two passes drawn the result is back in input, with one it is in
// the spare target.
RI::Texture* ScreenFilterManager::Apply(RI::Texture* input) {
    RI::Texture* current = input;
    RI::Texture* spare = targets.spare;
    // Only the local pointers swap; the target table keeps its entry. A pass that returns false
    // must not swap, or the next filter would read a texture nobody wrote.
    const auto pass = [&](bool wroteSpare) {
        if (wroteSpare) std::swap(current, spare);
    };
    DrawContext* context = GetDrawContext();
    // Read once here and used twice in step 8, for the decision and for the draw.
    const bool colorCorrectionAdvancedFlag = context && context->colorCorrectionAdvanced;

    // 1. The context takes the device's view and projection and starts a clean pass.
    if (context) {
        context->SetView(RI::GetTransform(1));
        context->SetProjection(RI::GetTransform(2));
        context->ResetPass();
    }
    // 2. The table texture of this frame, when it is out of date.
    if (IsColorCorrectionActive()) colorCorrection->UpdateLookUpTableTexture();
    // 3. Depth sphere over the scene depth; nothing to show draws nothing and keeps the image.
    if (depthSphere->enabled) {
        depthSphere->SetSource(current, targets.sceneDepth);
        depthSphere->SetDestination(spare);
        pass(depthSphere->Draw());
    }
    // 4-5. Both depths of field, each by its own ramps, standard or advanced by the frame's flag.
    const bool depthOfFieldAdvancedFlag = context && context->depthOfFieldAdvanced;
    // Shared by steps 4 and 5, so one frame never mixes the standard and advanced variants. It
    // captures current and spare by reference and thus sees the swap made by step 4.
    const auto drawDepthOfField = [&](const Float4& nearRamp, const Float4& farRamp) {
        if (depthOfFieldAdvancedFlag)
            return depthOfFieldAdvanced->Apply(spare, current, targets.sceneDepth, targets.advancedBlur, targets.work1,
                                               targets.glare1, nearRamp, farRamp);
        return depthOfField->Apply(spare, current, targets.sceneDepth, targets.work1, targets.blur, targets.work4,
                                   nearRamp, farRamp);
    };
    if (depthOfField->enabled) {
        Float4 nearRamp{}, farRamp{};
        depthOfField->ComputeRamps(nearRamp, farRamp);
        pass(drawDepthOfField(nearRamp, farRamp));
    }
    if (depthOfField2->enabled) {
        Float4 nearRamp{}, farRamp{};
        // The ramps depend on the size of the work target; without one, width and height go in as
        // 0.
        const Texture* work = targets.work1[0];
        depthOfField2->ComputeRamps(work ? work->width : 0, work ? work->height : 0, nearRamp, farRamp);
        pass(drawDepthOfField(nearRamp, farRamp));
    }
    // 6. Chromatic aberration at half size through its own pair.
    if (chromaticAberration->enabled) {
        chromaticAberration->source = current;
        chromaticAberration->destination = spare;
        chromaticAberration->workA = targets.aberration[0];
        chromaticAberration->workB = targets.aberration[1];
        pass(chromaticAberration->Draw());
    }
    // 7. Glare into its own targets; never swaps.
    const bool glareAdvancedFlag = context && context->glareAdvanced;
    if (glare->enabled) {
        Float4 curve{}, brightness{};
        // Without a context the vector comes straight from the filmic filter, the source
        // UpdateLatitudeParameters copies from.
        const Float4 b = context ? context->GetFilterVectorB() : filmic->GetLatitudeParameterInverse();
        glare->ComputeCurveAndBrightness(b, curve, brightness);
        if (glareAdvancedFlag)
            pass(glareAdvanced->Apply(targets.glare1[1], current, targets.glare1, targets.glare2, targets.glare4,
                                      targets.glare8, targets.glare16, targets.glare32, targets.glare64, curve,
                                      brightness));
        else
            pass(glare->Apply(targets.glare4[1], current, targets.work1[0], targets.glare2, targets.glare4,
                              targets.glare8, targets.glare16, targets.glare32, targets.glare64, curve, brightness));
    }
    // 8. The uber filter, whenever the frame needs it.
    if (UberFilter::IsNeeded(glare->enabled, filmic->enabled, IsColorCorrectionActive(), antiAlias->enabled,
                             colorCorrectionAdvancedFlag)) {
        // Must match the destination given to the glare filter in step 7: glare1[1] for advanced,
        // glare4[1] for standard.
        Texture* glareImage = glareAdvancedFlag ? targets.glare1[1] : targets.glare4[1];
        pass(uber->Draw(spare, current, glareImage, *filmic, *glare, *colorCorrection, colorCorrectionAdvancedFlag));
    }
    // 9. Anti-alias, the last pass.
    if (!antiAlias->enabled) return current;
    // Example: if only the depth sphere drew before, current is the spare target and spare is
    // input, so a successful draw returns input and the caller has nothing to copy.
    antiAlias->source = current;
    antiAlias->destination = spare;
    return antiAlias->Draw() ? spare : current;
}

// Stores a copy, so later changes to the filmic parameters reach the context only with another
// call.
void ScreenFilterManager::UpdateLatitudeParameters(DrawContext& context) const {
    context.filterVectorA = filmic->GetLatitudeParameter();
    context.filterVectorB = filmic->GetLatitudeParameterInverse();
}

// Converts the filter's vector type to the context's colour type, component by component.
void ScreenFilterManager::UpdateSkyLight(DrawContext& context) const {
    const FilterVector c = celestial->ComputeSkyLight(context);
    context.skyLightColor = Float4{{c.x, c.y, c.z, c.w}};
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
