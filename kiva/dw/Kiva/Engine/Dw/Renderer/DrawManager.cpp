#include <Kiva/Engine/Dw/Renderer/DrawManager.h>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>

#include <cmath>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {
DrawManager* gManager = nullptr;

// The shader drivers' start-up and shutdown hooks: no drivers in this build.
void StartShaderDrivers() {}
void StopShaderDrivers() {}
}  // namespace

DrawManager::DrawManager() {
    debugBoxes.reserve(kMaxDebugBoxesDrawn);
    for (auto& block : vectorBlocks)
        for (Math::Vector& v : block) v = Math::Vector(0, 0, 0, 1);
    gManager = this;
    StartShaderDrivers();
}

DrawManager::~DrawManager() {
    StopShaderDrivers();
    if (gManager == this) gManager = nullptr;
}

DrawManager* GetDrawManager() { return gManager; }

std::int32_t DrawManager::UpdateTime(const std::int32_t* deltaTicks) {
    const float delta = deltaTicks ? float(*deltaTicks) : 0.0f;
    context.timePhase = std::fmod(context.timePhase + (delta / 300000.0f) * 0.5f * context.timePhaseSpeed, 1.0f);
    context.frameCounters[0] = context.frameCounters[1] = 0;
    return 0;
}

void DrawManager::UpdateFilterVector() {
    context.filterVectorA = MakeFadeConstants(kDefaultFilmicShoulder, kDefaultFilmicScale);
    context.filterVectorB = MakeRangeConstants(kDefaultFilmicShoulder, kDefaultFilmicScale);
}

void DrawManager::FindWeatherTextures(SceneGraph::Resource::ResourceNode* root) {
    context.ClearWeatherTextures();
    (void)root;  // texture resource nodes come with the texture loaders of the renderer
}

void DrawManager::HandOverCamera(const Math::Matrix44& view, const Math::Matrix44& projection) {
    Math::Matrix44 world;
    world.setIdentity();
    RI::renderSetTransform(0, world);
    RI::renderSetTransform(1, view);
    RI::renderSetTransform(2, projection);
    Math::Matrix44 viewProjection;
    projection.multiply(viewProjection, view);  // view applies first
    context.SetView(view);
    context.SetProjection(projection);
    context.SetViewProjection(viewProjection);
    context.SetFrustum(viewProjection);
    UpdateFilterVector();
}

void DrawManager::AddDebugBox(const Math::Vector& centre, const Math::Vector& halfSize, float scale,
                              float drawParam) {
    debugBoxes.push_back(DebugBox{centre, halfSize, scale, drawParam});
}

std::size_t DrawManager::DrawDebugBoxes() {
    if (!drawDebugBoxes || !context.debugDrawEnabled) return 0;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float kWhite[4] = {1, 1, 1, 1};
    std::size_t drawn = 0;
    for (const DebugBox& box : debugBoxes) {
        if (drawn == kMaxDebugBoxesDrawn) break;
        float lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            lo[i] = box.centre[i] - box.halfSize[i] * box.scale;
            hi[i] = box.centre[i] + box.halfSize[i] * box.scale;
        }
        RI::DebugBox(kIdentity, lo, hi, kWhite, static_cast<std::uint8_t>(box.drawParam));
        ++drawn;
    }
    return drawn;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
