/*
 * Sorts the tags of drawables into linked lists and replays them in drawing order.
 * GatherAndEnqueue picks a bucket set and hands the queue to each drawable's Enqueue; Insert then
 * links the tags it is given into the current set, under the current drawable. Render walks the
 * sets stage by stage, and RenderList publishes a drawable's lights and colour to the draw context
 * before its tags draw. Insert needs currentSet, which Clear resets, so a set must be chosen
 * first. The lists run through the tags' own next pointers: a tag must outlive its stay and sit in
 * one list at a time.
 */
#include <Kiva/Engine/Dw/Renderer/DrawTagQueue.h>

#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawTag.h>
#include <Kiva/Engine/Dw/Renderer/DrawableNode.h>
#include <Kiva/Engine/Dw/Renderer/LightManager.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
DrawTagQueue* gQueue = nullptr;
DrawTagQueue::LayerReplayHook gLayerHook;  // drawing thread only

std::int32_t Pow2(std::uint32_t bits) { return std::int32_t(1) << std::min<std::uint32_t>(bits, 24); }

DrawableNode* AsDrawable(CullingObject* object) {
    return object && SceneGraph::IsKindOf(object, DrawableNode::typeInfo) ? static_cast<DrawableNode*>(object) : nullptr;
}

// Depth of the local box centre through the node matrix and the view projection.
float ViewDepth(const DrawableNode& d, const DrawContext* context) {
    const Math::Vector c((d.localBox.min.x + d.localBox.max.x) * 0.5f, (d.localBox.min.y + d.localBox.max.y) * 0.5f,
                         (d.localBox.min.z + d.localBox.max.z) * 0.5f, (d.localBox.min.w + d.localBox.max.w) * 0.5f);
    Math::Matrix44 m = d.matrix;
    if (context) context->viewProjection.multiply(m, d.matrix);  // node matrix x viewProjection
    Math::Vector v;
    m.transformVector(v, c);
    // Dividing by the magnitude of w keeps the sign of z: z = 5 gives 0.5 both for w = 10 and for
    // w = -10.
    return v.z / std::fabs(v.w);
}
}  // namespace

// The counts are powers of two, so a sort key can be masked into a bucket. With a = 10, b = 8 and
// c = 3 there are 256 buckets and 8 layers of 1024 slots, 8192 cells in all; slot 5 of layer 3 is
// cell 3 * 1024 + 5 = 3077.
DrawTagQueue::BucketSet::BucketSet(std::uint32_t a, std::uint32_t b, std::uint32_t c)
    : bucketCount(Pow2(b)),
      cellCount(Pow2(a + c)),
      layerCount(Pow2(c)),
      slotCount(Pow2(a)),
      layerStride(Pow2(a)),
      slotStride(1),
      slotScale(float(Pow2(a) - 1)) {
    buckets.assign(std::size_t(bucketCount), nullptr);
    grid.assign(std::size_t(cellCount), nullptr);
}

void DrawTagQueue::BucketSet::Clear() {
    std::fill(buckets.begin(), buckets.end(), nullptr);
    std::fill(grid.begin(), grid.end(), nullptr);
    list1 = list2 = nullptr;
}

DrawTagQueue::DrawTagQueue() {
    drawables.reserve(kDrawableReserve);
    gQueue = this;
}

DrawTagQueue::~DrawTagQueue() {
    for (BucketSet* set : sets) delete set;
    // A queue made later has taken over the pointer and must stay published when this one ends.
    if (gQueue == this) gQueue = nullptr;
}

DrawTagQueue* GetDrawTagQueue() { return gQueue; }

std::int32_t DrawTagQueue::AddBucketSet(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    sets.push_back(new BucketSet(a, b, c));
    return std::int32_t(sets.size()) - 1;
}

DrawTagQueue::BucketSet* DrawTagQueue::SetAt(std::int32_t index) const {
    return index >= 0 && std::size_t(index) < sets.size() ? sets[std::size_t(index)] : nullptr;
}

// Empties the lists but keeps the sets and deletes no tag. Until a set is chosen again, Insert
// drops what it is given.
void DrawTagQueue::Clear() {
    currentSet = nullptr;
    for (BucketSet* set : sets) set->Clear();
    drawables.clear();
}

void DrawTagQueue::AddDrawables(const std::vector<CullingObject*>& objects, std::int32_t setIndex) {
    BucketSet* set = SetAt(setIndex);
    if (!set) return;
    currentSet = set;
    for (CullingObject* o : objects)
        if (DrawableNode* d = AsDrawable(o)) drawables.push_back(d);
}

void DrawTagQueue::GatherAndEnqueue(const std::vector<CullingObject*>& objects, std::int32_t setIndex) {
    BucketSet* set = SetAt(setIndex);
    if (!set) return;
    currentSet = set;
    const DrawContext* context = GetDrawContext();
    const std::uint64_t stamp = context ? std::uint64_t(context->frameTimestamp) : 0;
    for (CullingObject* o : objects) {
        DrawableNode* d = AsDrawable(o);
        if (!d) continue;
        drawables.push_back(d);
        d->viewDepth = ViewDepth(*d, context);
        d->words[2] = 0;
        d->words[6] = std::uint32_t(stamp);
        d->words[7] = std::uint32_t(stamp >> 32);
        // A drawable with zero alpha is still listed and stamped, but enqueues nothing.
        // currentGroup is set first because Insert copies it into the tags.
        if (d->colour[3] > 0.0f) {
            currentGroup = d;
            d->Enqueue(this);
        }
    }
}

// With 1024 slots and a scale of 1023, depth 0.5 gives 511.5 and so slot 511, depth 1.2 gives
// 1227.6 and is held to 1023, and the largest finite depth with sort key -1 gives slot 0.
std::int32_t DrawTagQueue::SlotOf(float depth, std::int32_t sortKey, float slotScale, std::int32_t slotCount) {
    const float last = float(slotCount - 1);
    // Clamped both ways before the conversion: a tag before the near plane has a negative
    // depth and a degenerate projection a NaN one.
    float slot = depth != std::numeric_limits<float>::max() ? depth * slotScale : float(sortKey);
    if (!(slot >= 0.0f)) slot = 0.0f;
    if (slot > last) slot = last;
    return std::int32_t(slot);
}

void DrawTagQueue::Insert(DrawTag* tag) {
    BucketSet* set = currentSet;
    if (!tag || !set || !tag->enabled) return;
    tag->group = currentGroup;
    switch (tag->kind) {
        case DrawTag::kOpaque: {
            // The unsigned mask takes negative keys too: with 256 buckets, key -1 lands in bucket
            // 255 and key 300 in bucket 44. New tags go to the head, so a bucket draws its latest
            // tag first.
            DrawTag*& head = set->buckets[std::size_t(std::uint32_t(tag->sortKey) & std::uint32_t(set->bucketCount - 1))];
            tag->next = head;
            head = tag;
            break;
        }
        case DrawTag::kList1:
            tag->next = set->list1;
            set->list1 = tag;
            break;
        case DrawTag::kList2:
            tag->next = set->list2;
            set->list2 = tag;
            break;
        case DrawTag::kTranslucent: {
            // Layer -1 becomes layer 3, and the clamp then fits it to smaller sets: with two
            // layers it ends in layer 1.
            std::int32_t layer = tag->layer == -1 ? 3 : tag->layer;
            layer = std::clamp(layer, 0, set->layerCount - 1);
            const std::int32_t slot = SlotOf(tag->depth, tag->sortKey, set->slotScale, set->slotCount);
            DrawTag** link = &set->grid[std::size_t(layer * set->layerStride + slot * set->slotStride)];
            // Far to near: after every listed tag at least as far as this one.
            while (*link && (*link)->depth >= tag->depth) link = &(*link)->next;
            tag->next = *link;
            *link = tag;
            break;
        }
        default:
            break;
    }
}

// Leaves the next tag no predecessor to share state with, so it has to set its own.
void DrawTagQueue::ClearCaches() {
    if (DrawContext* context = GetDrawContext()) {
        context->ClearTagStateCache();
        context->lastStateGroup = 0;
        context->currentTag = nullptr;
    }
}

void DrawTagQueue::RenderList(DrawTag* head) {
    DrawContext* context = GetDrawContext();
    bool first = true;
    const DrawableNode* previous = nullptr;
    for (DrawTag* tag = head; tag; tag = tag->next) {
        // The test of first matters when a list opens with a tag that has no group: previous is
        // null as well, and the lights and colour of the list before would stay in force.
        if (context && (first || tag->group != previous)) {
            const DrawableNode* g = tag->group;
            LightSet* lights = g ? g->lightSet : nullptr;
            if (!lights)
                if (LightManager* manager = GetLightManager()) lights = manager->DefaultSet();
            context->groupLights = lights;
            context->currentWind = g && g->lightSet ? g->lightSet->wind : nullptr;
            context->groupColour = g ? Float4{{g->colour[0], g->colour[1], g->colour[2], g->colour[3]}}
                                     : Float4{{1, 1, 1, 1}};
            context->currentLights = g ? g->lightSelection : nullptr;
        }
        first = false;
        previous = tag->group;
        // While a tag draws, the context names the tag drawn before it in this list (null for
        // the first): a tag that shares state with its predecessor keeps it, any other sets its
        // own. Tags that read themselves from the context put themselves there.
        tag->Draw();
        if (context) {
            context->currentTag = tag;
            context->lastStateGroup = std::int32_t(tag->stateGroup);
        }
    }
}

void DrawTagQueue::SetLayerReplayHook(const LayerReplayHook& hook) { gLayerHook = hook; }

// Within a set the order is opaque buckets, list2, list1, then the layers. Slots run from the
// highest down and each cell is sorted far to near, so a whole layer draws far to near.
void DrawTagQueue::Render() {
    DrawContext* context = GetDrawContext();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (i >= 32 || !(setMask & (1u << i))) continue;
        BucketSet& set = *sets[i];
        if (passFlags & 0x800) {
            passWord = 2048;
            ClearCaches();
            for (std::int32_t b = set.bucketCount - 1; b >= 0; --b) RenderList(set.buckets[std::size_t(b)]);
        }
        if (passFlags & 0x400) {
            passWord = 1024;
            ClearCaches();
            RenderList(set.list2);
        }
        if (passFlags & 0x200) {
            passWord = 512;
            if (context && context->filterHook) context->filterHook();
            ClearCaches();
            RenderList(set.list1);
        }
        if (passFlags & 0x100) passWord = 256;  // the screen-filter stage: no filter manager in this build
        if (passFlags & 0xFF) {
            passWord = 255;
            ClearCaches();
            // Works on a copy, so a hook replaced while tags draw cannot split the begin and end
            // of this set. With 8 layers and a range of 2 to 9, begin runs before layer 7 and end
            // after layer 2; the default last of -1 matches no layer.
            const LayerReplayHook hook = gLayerHook;
            const std::int32_t top = std::min(hook.last, set.layerCount - 1);
            for (std::int32_t layer = set.layerCount - 1; layer >= 0; --layer) {
                if (layer == top && layer >= hook.first && hook.begin) hook.begin();
                if (passFlags & (1u << layer))
                    for (std::int32_t slot = set.slotCount - 1; slot >= 0; --slot)
                        RenderList(set.grid[std::size_t(layer * set.layerStride + slot * set.slotStride)]);
                if (layer == hook.first && top >= hook.first && hook.end) hook.end();
                // This call does not depend on layer 3's pass bit. The caches are cleared after
                // it, so that layer 2 does not build on state from before the hook.
                if (layer == 3 && context && context->bucket3Hook) {
                    context->bucket3Hook(3);
                    ClearCaches();
                }
            }
        }
    }
    if (context) {
        context->groupLights = nullptr;
        context->currentWind = nullptr;
    }
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
