/*
 * Decides which lights reach each drawable. SetCamera fills the culling record, CullGlobalLights
 * then rates the registered lights through VisibleLight, and SelectLights combines the survivors
 * with the drawable's own light set and stores up to four per group. That order matters, because
 * culled flags and importance values are written into the light nodes themselves and read back
 * during selection. Lights are held as plain pointers and are not owned here.
 */
#include <Kiva/Engine/Dw/Renderer/LightManager.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
constexpr std::uint32_t kTakesPartInLighting = 0x400;

bool IsLocal(const LightNode* light) { return light->kind == LightNode::kPoint || light->kind == LightNode::kSpot; }

// A fixed list of at most 32 candidates; one that arrives when it is full is dropped.
struct Candidates {
    LightNode* items[LightManager::kMaxCandidates];
    std::size_t count = 0;
    // Arrival order decides who is dropped, so SelectLights offers the lights of the set before
    // the global ones.
    void Add(LightNode* light) {
        if (count < LightManager::kMaxCandidates) items[count++] = light;
    }
};
}  // namespace

bool CameraCullingRecord::SphereVisible(const Math::Vector& centre, float radius) const {
    // In view space the camera looks along -z, so d is the depth in front of it. A side plane is
    // slanted, so the radius is scaled by the secant to measure its reach along x or y: with
    // tangent 1, depth 10 and radius 1 the limit is 11.41, which keeps x = 11 and culls x = 12.
    Math::Vector v;
    view.transformPoint(v, centre);
    const float d = -v.z;
    if (std::fabs(v.x) > tangents.x * d + secants.x * radius) return false;
    if (std::fabs(v.y) > tangents.y * d + secants.y * radius) return false;
    if (d < nearDistance - radius) return false;
    if (d > farDistance + radius) return false;
    return true;
}

bool CameraCullingRecord::BoxVisible(const Math::Aabb& box) const {
    const Math::Vector centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                              (box.min.z + box.max.z) * 0.5f, 1.0f);
    const Math::Vector half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                            (box.max.z - box.min.z) * 0.5f, 0.0f);
    // The frustum comes from the combined view and projection matrix, so the box has to be in
    // world space.
    return Math::FrustumIntersectsBox(frustum, centre, half) != 0;
}

LightManager::LightManager() {
    if (void* raw = MemorySpace()->Allocate(sizeof(CameraCullingRecord), Mem::MakeTag("Kiva.Dw.Renderer")))
        record = new (raw) CameraCullingRecord();
    defaultSet = new (Mem::MakeTag("Kiva.Dw.Renderer")) LightSet("Default");
    alternativeSet = new (Mem::MakeTag("Kiva.Dw.Renderer")) LightSet("Alternative");
    // This makes SelectLights offer the context's default light to drawables that use the
    // alternative set.
    if (alternativeSet) alternativeSet->useContextLight = 1;
}

LightManager::~LightManager() {
    delete alternativeSet;
    delete defaultSet;
    if (record) {
        // The record was built with placement new in a block from the memory space, so it is
        // destroyed by hand and its block handed back, not deleted.
        record->~CameraCullingRecord();
        Mem::FreeBlock(record);
    }
}

LightManager* GetLightManager() {
    DrawManager* manager = GetDrawManager();
    return manager ? &manager->lightManager : nullptr;
}

// Duplicates are not checked: a light added twice is listed twice and needs two removals.
void LightManager::AddLight(LightNode* light) { globalLights.push_back(light); }

void LightManager::AddLights(const std::vector<LightNode*>& lights) {
    globalLights.insert(globalLights.end(), lights.begin(), lights.end());
}

void LightManager::RemoveLight(LightNode* light) {
    auto it = std::find(globalLights.begin(), globalLights.end(), light);
    // An unregistered light is ignored. The visible list is not touched, so a removed light must
    // stay alive until the next CullGlobalLights rebuilds that list.
    if (it != globalLights.end()) globalLights.erase(it);
}

void LightManager::RemoveLights(const std::vector<LightNode*>& lights) {
    for (LightNode* light : lights) RemoveLight(light);
}

void LightManager::Shutdown() {
    if (!globalLights.empty())
        plat::os::fatal("[LightManager] shut down with %zu global lights still registered", globalLights.size());
    // Swapping with an empty vector gives the storage back, which clear() would not do.
    std::vector<LightNode*>().swap(globalLights);
    std::vector<LightNode*>().swap(visibleGlobalLights);
}

void LightManager::SetCamera(const Math::Matrix44& view, const Math::Matrix44& projection) {
    if (!record) return;
    CameraCullingRecord& r = *record;
    r.view = view;
    projection.multiply(r.viewProjection, view);  // the view applies first
    Math::Matrix44 inverse;
    view.inverseAffine(inverse);
    r.cameraPosition = inverse[3];
    const float p00 = projection[0][0], p11 = projection[1][1];
    // Works out to 1 / p11, the tangent of half the vertical angle; p11 = 2 gives 0.5. The next
    // line scales it by the aspect ratio, so p00 = 1.125 gives 0.889.
    const float ty = std::tan((3.1415927f - 2.0f * std::atan(p11)) * 0.5f);
    const float tx = (p11 / p00) * ty;
    r.tangents = Math::Vector(tx, ty, 0.0f, 0.0f);
    r.secants = Math::Vector(1.0f / std::cos(std::atan(tx)), 1.0f / std::cos(std::atan(ty)), 1.0f, 0.0f);
    const float a = projection[2][2], b = projection[3][2];
    // Recovers the planes from a projection with depth 0 to 1: near is b / a and far is b / (a +
    // 1). With a = b = -1.01 they come out as 1 and 101.
    r.nearDistance = 2.0f * b / ((2.0f * a + 1.0f) - 1.0f);
    r.farDistance = 2.0f * b / ((2.0f * a + 1.0f) + 1.0f);
    Math::BuildFrustum(r.frustum, r.viewProjection);
}

LightNode* LightManager::VisibleLight(LightNode* light) const {
    if (!light || !light->enabled) return nullptr;
    DrawContext* context = GetDrawContext();
    if (light->conditional && context && context->conditionValues[3] == 0.0f) return nullptr;
    switch (light->kind) {
        case LightNode::kAmbient:
            // An ambient light is applied here and never becomes a candidate. The colour is
            // assigned, not added, so the last one visited wins.
            if (context)
                context->ambientColour = Float4{{light->colour[0] * light->intensity, light->colour[1] * light->intensity,
                                                 light->colour[2] * light->intensity, light->colour[3] * light->intensity}};
            return nullptr;
        case LightNode::kPoint:
        case LightNode::kSpot: {
            const Math::Vector position = light->GetPosition();
            // Lights of mode 0 are culled with one extra unit of radius, so they drop out slightly
            // later than their range alone would say.
            const float radius = light->range + (light->mode == 0 ? 1.0f : 0.0f);
            const bool culled = record && !record->SphereVisible(position, radius);
            light->flag = culled ? 1 : 0;
            if (culled) {
                light->value = 0.0f;
            } else {
                Math::Vector clip;
                record->viewProjection.transformPoint(clip, position);
                // With a perspective projection clip.w is the depth, so importance is range over
                // distance: range 10 scores 0.5 at depth 20 and 2 at depth 5. A negative result
                // means the centre is behind the camera while the sphere still reaches the view,
                // and such a light ranks highest.
                const float importance = light->range / clip.w;
                light->value = importance < 0.0f ? FLT_MAX : importance;
            }
            break;
        }
        case LightNode::kDirectional:
            light->flag = 0;
            light->value = FLT_MAX;
            break;
        default:
            break;
    }
    // A mode 1 light is returned even when culled, with its flag still set; SelectLights reads
    // that flag when it fills group 1.
    return light->mode == 1 || !light->flag ? light : nullptr;
}

void LightManager::CullGlobalLights() {
    visibleGlobalLights.clear();
    for (LightNode* light : globalLights)
        if (VisibleLight(light)) visibleGlobalLights.push_back(light);
}

bool LightManager::SphereTouchesBox(const Math::Vector& p, float radius, const Math::Aabb& box) {
    float distance = 0.0f;
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        const float v = p[axis], lo = box.min[axis], hi = box.max[axis];
        if (v < lo) {
            inside = false;
            distance += (lo - v) * (lo - v);
        } else if (v > hi) {
            inside = false;
            distance += (v - hi) * (v - hi);
        }
    }
    // Compares squared distances. For a box from 0 to 1 and a point at x = 3 level with it, the
    // sum is 4, so radius 2 misses and 2.1 touches. The inside test lets a centre within the box
    // count even with radius 0.
    return inside || distance < radius * radius;
}

void LightManager::SelectLights(DrawableNode* drawable) {
    if (!drawable || !(drawable->flags & kTakesPartInLighting)) return;
    LightSet* set = drawable->lightSet ? drawable->lightSet : defaultSet;
    if (!drawable->lightSelection) {
        drawable->lightSelection = new (Mem::MakeTag("Kiva.Dw.Renderer")) ModulatedLightSet();
        if (!drawable->lightSelection) return;
    }
    Candidates lists[2];
    auto offer = [&lists](LightNode* light) {
        if (light && (light->mode == 0 || light->mode == 1)) lists[light->mode].Add(light);
    };
    // CullGlobalLights covers only the registered lights, so those of the set are evaluated here,
    // again for each drawable.
    if (set && set->lights)
        for (LightNode* light : *set->lights)
            if (VisibleLight(light)) offer(light);
    if (set && set->useContextLight)
        if (DrawContext* context = GetDrawContext(); context && VisibleLight(&context->defaultLight))
            offer(&context->defaultLight);
    for (LightNode* light : visibleGlobalLights) offer(light);

    Math::Aabb box;
    drawable->localBox.transform(box, drawable->matrix);
    const std::uint32_t mask = drawable->words[5];
    auto touches = [&box](const LightNode* light) {
        return !IsLocal(light) || SphereTouchesBox(light->GetPosition(), light->range, box);
    };

    // Group 0: lights that reach the box; the four most important when more remain.
    Candidates& list0 = lists[0];
    std::size_t kept0 = 0;
    for (std::size_t i = 0; i < list0.count; ++i) {
        LightNode* light = list0.items[i];
        // The light's index is used as a set of bits and must share at least one with the
        // drawable's mask. Compacting in place works because kept0 never passes i.
        if ((std::uint32_t(light->index) & mask) && touches(light)) list0.items[kept0++] = light;
    }
    if (kept0 > std::size_t(ModulatedLightSet::kGroupSize)) {
        // A partial result would do, but the whole list is sorted by falling importance. With four
        // or fewer lights this is skipped and they keep their arrival order.
        for (std::size_t i = 0; i + 1 < kept0; ++i) {
            std::size_t best = i;
            for (std::size_t j = i + 1; j < kept0; ++j)
                if (list0.items[j]->value > list0.items[best]->value) best = j;
            std::swap(list0.items[i], list0.items[best]);
        }
        kept0 = ModulatedLightSet::kGroupSize;
    }

    // Group 1: by tag; a tag that spills past the fourth place is dropped entirely.
    Candidates& list1 = lists[1];
    std::size_t count1 = list1.count;
    if (count1 > 1)
        for (std::size_t i = 0; i + 1 < count1; ++i) {
            std::size_t least = i;
            for (std::size_t j = i + 1; j < count1; ++j)
                if (list1.items[j]->tag < list1.items[least]->tag) least = j;
            std::swap(list1.items[i], list1.items[least]);
        }
    if (count1 > std::size_t(ModulatedLightSet::kGroupSize)) {
        const std::uint32_t fifthTag = list1.items[4]->tag;
        count1 = ModulatedLightSet::kGroupSize;
        // Tags 1, 2, 3, 3, 3 have 3 in fifth place, so the count falls to 2 and no light with tag
        // 3 remains. The search starts at 1, so the first light stays even when all five tags are
        // equal.
        for (std::size_t i = 1; i < 4; ++i)
            if (list1.items[i]->tag == fifthTag) {
                count1 = i;
                break;
            }
    }
    std::size_t kept1 = 0;
    for (std::size_t i = 0; i < count1; ++i) {
        LightNode* light = list1.items[i];
        if (!(std::uint32_t(light->index) & mask)) continue;
        // The first place is exempt from the culled and reach tests, though not from the mask.
        // Places lost here are not refilled from beyond the cut.
        if (i == 0 || (!light->flag && touches(light))) list1.items[kept1++] = light;
    }

    ModulatedLightSet& out = *drawable->lightSelection;
    // Only the counts are reset; old pointers can remain behind them, so readers must go by the
    // counts.
    out.counts[0] = out.counts[1] = 0;
    auto store = [&out](LightNode* light) {
        std::int32_t& n = out.counts[light->mode];
        if (n < ModulatedLightSet::kGroupSize) out.lights[light->mode][n++] = light;
    };
    for (std::size_t i = 0; i < kept0; ++i) store(list0.items[i]);
    for (std::size_t i = 0; i < kept1; ++i) store(list1.items[i]);
}

std::vector<LightNode*> LightManager::BuildLightGroup(const std::vector<std::int32_t>& indices,
                                                      ILightLookup& lookup) const {
    std::vector<LightNode*> group;
    group.reserve(indices.size());
    // Indices without a light leave no gap, so a position in the group need not match the position
    // in indices.
    for (std::int32_t index : indices)
        if (LightNode* light = lookup.FindLight(index)) group.push_back(light);
    return group;
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
