/*
 * Resolves the resources that base objects name into nodes, by two routes.
 * RequestBaseObjectResources gathers an object's keys into a request and lets a listener fill the
 * results; the default listener looks each key up in the layout's binder, and
 * ResolveBaseObjectResources then spreads the results over a model and its parts.
 * ResolveBaseObjectListResources asks the binder directly and passes the nodes to the layout,
 * object by object. On both routes a node's position equals its resource index, so an unresolved
 * resource keeps its place as null. A separate helper merges shape bounds into a box.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

::FixedName ReduceResourceName(const char* text, std::size_t maxBytes) {
    if (!text) return ::FixedName::fromText(nullptr);
    // The scan stops at maxBytes, so the text need not be terminated within that range.
    const std::size_t length = strnlen(text, maxBytes);
    // Keeps the end of a long name and drops its beginning. If kMaxLength were 8, a name of 10
    // characters would lose its first 2.
    const std::size_t skip = length > ::FixedName::kMaxLength ? length - ::FixedName::kMaxLength : 0;
    return ::FixedName::fromText(text + skip, length - skip);
}

namespace {

::FixedName KeyName(const ::FixedName* name) {
    // Reads through name without a test, so callers check for null first. The same reduction is
    // applied on both lookup routes, so they ask the binder for identical names.
    return ReduceResourceName(name->chars, ::FixedName::kSize);
}

}  // namespace

void ILayoutSetupListener::RequestResources(LayoutResourceRequest* request) {
    if (!request || !request->results) return;
    LayoutResourceResults* results = request->results;
    // With nothing to look up, the results are emptied so that no nodes of an earlier request
    // remain.
    if (request->keyCount == 0 || !request->keys || !request->binder) {
        results->Reset();
        return;
    }
    if (!results->Resize(request->keyCount)) return;
    // Entries stay null (unresolved) unless the requesting layout is still in the world.
    for (std::uint32_t i = 0; i < request->keyCount; ++i) (*results)[i] = nullptr;
    ILayoutWorld* world = GetLayoutWorld();
    // The binder pointer was taken from the layout when the request was built. Checking the id
    // first keeps the binder from being used after its layout has left the world.
    if (!world || !world->FindLayoutById(request->layoutId)) return;
    for (std::uint32_t i = 0; i < request->keyCount; ++i) {
        const LayoutResourceKey& key = request->keys[i];
        // A key without a name keeps its null entry, so later keys do not move up.
        if (key.name) (*results)[i] = request->binder->FindResource(key.typeCode, KeyName(key.name));
    }
}

bool RequestBaseObjectResources(ILayoutBaseObject* object, ILayoutManager* layout, ILayoutSetupListener* listener,
                                LayoutResourceResults* results) {
    if (!results) return false;
    if (!object || !listener) {
        results->Reset();
        return false;
    }
    const std::int32_t requested = object->GetResourceCount();
    // A negative count is treated as zero before the conversion to unsigned, which would otherwise
    // make it enormous.
    const std::uint32_t count = requested > 0 ? std::uint32_t(requested) : 0;
    LayoutResourceKey local[kLocalResourceKeys];
    LayoutResourceKey* keys = local;
    Memory::Space* backing = nullptr;
    // Small requests use the array on the stack; only a count above kLocalResourceKeys needs an
    // allocation, which is freed at the end.
    if (count > kLocalResourceKeys) {
        backing = GetLayoutMemoryBackingSpace();
        void* block = backing ? backing->Allocate(sizeof(LayoutResourceKey) * count, "Kiva.Lay") : nullptr;
        if (!block) {
            results->Reset();
            return false;
        }
        keys = new (block) LayoutResourceKey[count];
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        keys[i].typeCode = object->GetResourceTypeCode(std::int32_t(i));
        // Stores the object's own pointer, not a copy of the name, so the object must outlive the
        // request.
        keys[i].name = object->GetResourceName(std::int32_t(i));
    }
    LayoutResourceRequest request;
    request.keyCount = count;
    request.keys = count ? keys : nullptr;
    request.id = object->GetId();
    request.type = object->GetType();
    request.layoutId = layout ? layout->GetLayoutId() : 0;
    // Without a layout the binder is null, and the default RequestResources answers with empty
    // results.
    request.binder = layout ? layout->GetBinder() : nullptr;
    request.results = results;
    // Nulls the entries before the call, so a listener that leaves some or all of them alone
    // yields unresolved nodes and not stale ones.
    if (results->Resize(count))
        for (std::uint32_t i = 0; i < count; ++i) (*results)[i] = nullptr;
    // The request and its keys live only until this function returns; a listener must not keep
    // pointers to them.
    listener->RequestResources(&request);
    if (keys != local) backing->Free(keys);
    // True means that the listener was asked, not that any node was found.
    return true;
}

void ResolveBaseObjectListResources(ILayoutManager* layout, ILayoutResourceBindInfo* info,
                                    const Common::TDynamicPointerArray<ILayoutBaseObject>& list) {
    if (!info) return;
    // Happens before the binder test, so info is left empty even when nothing can be resolved.
    info->ClearResources();
    LayoutBinder* binder = layout ? layout->GetBinder() : nullptr;
    if (!binder) return;
    for (std::size_t k = 0; k < list.GetCount(); ++k) {
        ILayoutBaseObject* object = list[k];
        if (!object) continue;
        const std::int32_t count = object->GetResourceCount();
        if (count <= 0) continue;
        for (std::int32_t j = 0; j < count; ++j) {
            const ::FixedName* name = object->GetResourceName(j);
            if (!name) {
                // The name comes from the base object's record: look nothing up, keep the index.
                char line[256];
                std::snprintf(line, sizeof line, "[Lay] Resource %d of base object %s has no name\n", int(j),
                              object->GetId());
                EngineLog(line, 2);
                // Of three resources with the middle one unnamed, info holds node 0, null, node 2.
                // Skipping the entry would put node 2 at index 1.
                info->AddResource(nullptr);
                continue;
            }
            info->AddResource(binder->FindResource(object->GetResourceTypeCode(j), KeyName(name)));
        }
        // The layout must take the nodes during this call, since they are cleared right after it
        // and the next object starts again at index 0.
        layout->SetupBaseObjectResources(object, info);
        info->ClearResources();
    }
}

void ResolveBaseObjectResources(IBGModelBaseObject* object, ILayoutManager* layout,
                                ILayoutSetupListener* listener) {
    if (!object) return;
    // Old part nodes are released before the listener is tested, so an object without a listener
    // ends up with neither parts nor model.
    object->ReleasePartNodes();
    if (!listener) {
        object->SetModelNode(nullptr);
        return;
    }
    LayoutResourceResults results;
    RequestBaseObjectResources(object, layout, listener, &results);
    auto at = [&](std::int32_t index) -> IBGModelBaseObject::ResourceNode* {
        // Covers a negative index for a part without a resource as well as results that are empty
        // or shorter than expected; both become a null node.
        return index >= 0 && std::size_t(index) < results.GetCount() ? results[std::size_t(index)] : nullptr;
    };
    const std::uint32_t parts = object->GetPartCount();
    for (std::uint32_t part = 0; part < parts; ++part)
        object->SetPartNode(part, at(object->PartToResourceIndex(std::int32_t(part))));
    // Resource 0 is the model's own node; the parts get theirs through PartToResourceIndex.
    object->SetModelNode(at(0));
}

bool MergeShapeBounds(ILayoutInstanceObject* instance, Math::Vector box[2]) {
    ILayoutInstanceObjectProperty* property = instance ? instance->GetProperty() : nullptr;
    // box stays untouched when false is returned. It must hold valid values on entry, because it
    // is only ever widened.
    if (!property) return false;
    const std::int32_t count = property->GetShapeCount();
    bool merged = false;
    for (std::int32_t i = 0; i < count; ++i) {
        Display::ILayoutDrawable* shape = property->GetShape(i);
        if (!shape) continue;
        Math::Vector bounds[2];
        shape->GetWorldBounds(bounds);
        // Pointers into box let one loop handle x, y and z and write the result straight back.
        float* low[3] = {&box[0].x, &box[0].y, &box[0].z};
        float* high[3] = {&box[1].x, &box[1].y, &box[1].z};
        const float partLow[3] = {bounds[0].x, bounds[0].y, bounds[0].z};
        const float partHigh[3] = {bounds[1].x, bounds[1].y, bounds[1].z};
        for (int axis = 0; axis < 3; ++axis) {
            // A box spanning 0 to 5 on an axis, merged with a shape from -2 to 3, becomes -2 to 5.
            if (partLow[axis] < *low[axis]) *low[axis] = partLow[axis];
            if (partHigh[axis] > *high[axis]) *high[axis] = partHigh[axis];
        }
        // Set for each shape present, even if it lay inside the box and changed nothing.
        merged = true;
    }
    return merged;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
