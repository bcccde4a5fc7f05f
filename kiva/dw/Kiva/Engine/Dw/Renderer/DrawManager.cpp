/*
 * Keeps the renderer's culling objects in named layers and prepares the per-frame camera, time and
 * filter values that the frame passes read from the context. An object goes into its layer's list,
 * which holds a reference, and into the layer's box tree when its bounds allow; the passes gather
 * from the trees, while the hooks and counts walk the lists. UpdateClip brings the trees up to
 * date, and HandOverCamera sets the matrices the culling queries use, so both belong before the
 * passes of a frame. Layers must exist before objects are added.
 */
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/ShadowDepthShaders.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/SurfaceShaderDrivers.h>
#include <Kiva/Engine/Dw/Renderer/TransformShader.h>
#include <Kiva/Engine/Dw/Renderer/shaderDriver/LightShaderDrivers.h>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPassState.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

namespace {
DrawManager* gManager = nullptr;

// The shader drivers' start-up and shutdown hooks: the light and surface drivers' makers are
// installed with the built-in families.
// The built-in shader families live from the manager's construction to its destruction.
void StartShaderDrivers() {
    shaderDriver::InstallLightShaderDrivers();
    createTransformShader();
    DepthShader::Create();
    ShadowMapShader::Create();
    shaderDriver::InstallSurfaceShaderDrivers();
}
void StopShaderDrivers() {
    // Exact reverse of StartShaderDrivers; a family added there needs its counterpart at the
    // mirrored place here.
    shaderDriver::UninstallSurfaceShaderDrivers();
    ShadowMapShader::Destroy();
    DepthShader::Destroy();
    destroyTransformShader();
    shaderDriver::RemoveLightShaderDrivers();
}
}  // namespace

DrawManager::DrawManager() {
    debugBoxes.reserve(kMaxDebugBoxesDrawn);
    for (auto& block : vectorBlocks)
        for (Math::Vector& v : block) v = Math::Vector(0, 0, 0, 1);
    // Published before the drivers start, so GetDrawManager already returns this object to
    // anything they run.
    gManager = this;
    StartShaderDrivers();
}

// A std::string cannot be built from a null pointer, hence the fallback for a null name.
DrawLayer::DrawLayer(const char* layerName, std::int32_t bucketSet)
    : name(layerName ? layerName : ""), bucketSetIndex(bucketSet) {
    objects.reserve(kReserve);
    tree = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.DrMgr")) AabbTree();
}

// The tree goes before the object list, whose references are released only after this body.
DrawLayer::~DrawLayer() { delete tree; }

namespace {
// Null for a culling object that is not a drawable, which lets the hook loops skip it.
DrawableNode* AsDrawable(CullingObject* object) {
    return SceneGraph::IsKindOf(object, DrawableNode::typeInfo) ? static_cast<DrawableNode*>(object) : nullptr;
}
}  // namespace

void DrawManager::AddDrawLayer(const char* name, std::int32_t bucketSetIndex) {
    layers.push_back(new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Renderer.DrMgr")) DrawLayer(name, bucketSetIndex));
}

// Names are not kept unique: a second layer of the same name can be reached only by index. A null
// name gives -1.
std::int32_t DrawManager::FindDrawLayer(const char* name) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (name && layers[i]->name == name) return std::int32_t(i);
    return -1;
}

// Counts the lists, not the trees, so objects without usable bounds are included.
std::int32_t DrawManager::CountLayerObjects() const {
    std::int32_t count = 0;
    for (const DrawLayer* layer : layers)
        if (layer->enabled) count += std::int32_t(layer->objects.size());
    return count;
}

void DrawManager::AddCullingObject(SceneGraph::ReferencePtr<CullingObject> object) {
    if (!object || layers.empty()) return;
    const std::int32_t index = object->layerIndex;
    DrawLayer* layer = layers[index >= 0 && index < LayerCount() ? std::size_t(index) : 0];
    layer->objects.push_back(object);
    // The flag is set only when the tree took the object, so it records exactly what
    // RemoveCullingObject and ReleaseAllObjects must take out again. An object left out of the
    // tree stays listed and still gets its hooks.
    if (!IsBoxInvalid(object->localBox) && layer->tree->AddObject(object.Get())) object->flags |= CullingObject::kInTree;
}

// Picks the layer by the same rule as AddCullingObject, so the object's layer index must still
// lead to the layer it was added to. With two layers, index 5 leads to layer 0 both times.
void DrawManager::RemoveCullingObject(CullingObject* object) {
    if (!object || layers.empty()) return;
    const std::int32_t index = object->layerIndex;
    DrawLayer* layer = layers[index >= 0 && index < LayerCount() ? std::size_t(index) : 0];
    auto it = std::find_if(layer->objects.begin(), layer->objects.end(),
                           [object](const SceneGraph::ReferencePtr<CullingObject>& o) { return o.Get() == object; });
    if (it == layer->objects.end()) return;
    // Out of the tree first: the erase below may drop the last reference and end the object.
    if (object->flags & CullingObject::kInTree) {
        layer->tree->RemoveObject(object);
        object->flags &= ~CullingObject::kInTree;
    }
    layer->objects.erase(it);  // drops the layer's reference
}

// Empties the layers but keeps them and their trees for further use. Flags are cleared because an
// object may outlive its layer's reference and be added again.
void DrawManager::ReleaseAllObjects() {
    // Made again on demand.
    if (TransformShader* transform = GetTransformShader()) transform->ReleaseShaders();
    for (DrawLayer* layer : layers) {
        for (auto& object : layer->objects)
            if (object->flags & CullingObject::kInTree) {
                layer->tree->RemoveObject(object.Get());
                object->flags &= ~CullingObject::kInTree;
            }
        layer->objects.clear();
    }
}

// Does not clear the in-tree flags of objects still listed; ReleaseAllObjects does that and runs
// first in the destructor.
void DrawManager::DestroyDrawLayers() {
    for (DrawLayer* layer : layers) delete layer;
    layers.clear();
}

void DrawManager::NotifyLayerObjects() {
    for (DrawLayer* layer : layers)
        for (auto& object : layer->objects)
            if (DrawableNode* d = AsDrawable(object.Get())) d->NotifyHook();
}

std::int32_t DrawManager::UpdateClip() {
    for (DrawLayer* layer : layers) {
        for (auto& object : layer->objects)
            if (DrawableNode* d = AsDrawable(object.Get())) d->ClipHook();
        // After all hooks of the layer, so the tree sees the state they leave. Disabled layers are
        // updated too.
        layer->tree->Update();
    }
    return LayerCount();
}

DrawManager::~DrawManager() {
    ReleaseAllObjects();
    DestroyDrawLayers();
    lightManager.Shutdown();
    StopShaderDrivers();
    // Leaves the pointer alone if another manager has been published since.
    if (gManager == this) gManager = nullptr;
}

DrawManager* GetDrawManager() { return gManager; }

std::int32_t DrawManager::UpdateTime(const std::int32_t* deltaTicks) {
    const float delta = deltaTicks ? float(*deltaTicks) : 0.0f;
    // At speed 1, 300,000 ticks add 0.5, so a full cycle takes 600,000. From 0.75 that step gives
    // 1.25, which wraps to 0.25. fmod keeps the sign, so a negative speed gives phases between -1
    // and 0.
    context.timePhase = std::fmod(context.timePhase + (delta / 300000.0f) * 0.5f * context.timePhaseSpeed, 1.0f);
    context.frameCounters[0] = context.frameCounters[1] = 0;
    return 0;
}

void DrawManager::UpdateFilterVector() {
    if (ScreenFilterManager* filters = GetScreenFilterManager()) {
        filters->UpdateLatitudeParameters(context);
        filters->UpdateSkyLight(context);
        return;
    }
    // Without a filter manager the tone curve is the default one.
    const FilmicCorrectionFilter filmic;
    context.filterVectorA = filmic.GetLatitudeParameter();
    context.filterVectorB = filmic.GetLatitudeParameterInverse();
}

void DrawManager::FindWeatherTextures(SceneGraph::Resource::ResourceNode* root) {
    context.ClearWeatherTextures();
    if (!root) return;
    for (int i = 0; i < DrawContext::kWeatherTextureCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "weather%02d", i);
        auto* node = SceneGraph::DownCast<TextureResourceNode>(
            root->FindResource(&kTypeTxb, SceneGraph::Resource::NameKey(name), false));
        // A slot without a matching texture node stays cleared.
        if (node) context.SetWeatherTexture(i, node->GetTexture());
    }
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
    // The list has no limit of its own and stays until ClearDebugBoxes; only drawing stops at 32.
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
            // For centre 10, half size 2 and scale 1.5 the box runs from 7 to 13 on that axis.
            lo[i] = box.centre[i] - box.halfSize[i] * box.scale;
            hi[i] = box.centre[i] + box.halfSize[i] * box.scale;
        }
        // drawParam loses its fraction and must fit in 0 to 255, since converting a float outside
        // the byte's range is undefined.
        RI::DebugBox(kIdentity, lo, hi, kWhite, static_cast<std::uint8_t>(box.drawParam));
        ++drawn;
    }
    return drawn;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
