/*
 * Keeps the layout's geometry-instance groups in one array and its placed objects in a map from
 * key to pointer. A drawable looks a group up by name and creates one when none is found; a new
 * group counts no members, so whoever joins must raise MemberCount before the matching release.
 * Groups sit by value in the array, and both adding and releasing can move them. Hold on to the
 * id, therefore, and look the pointer up again after either call.
 */
#include <Kiva/Engine/Lay/Default/External/Dw/LayDrawManager.h>

#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayDrawEnvWindManipulator.h>
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayoutDrawEnvContainer.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw {

LayDrawManager::~LayDrawManager() {
    Groups.Reset();
}

void LayDrawManager::SetObjectMatrix(std::int32_t key, const Math::Matrix44& matrix) {
    auto it = transformObjects_.find(key);
    if (it == transformObjects_.end() || !it->second) return;
    LayTransformObject& o = *it->second;
    o.matrix = matrix;
    // The box is carried as centre and half size. The absolute matrix entries turn the half size
    // into the smallest axis-aligned box around the turned one: half (2, 1, 1) under a quarter
    // turn about z gives (1, 2, 1).
    Math::Vector centre((o.localMaximum.x + o.localMinimum.x) * 0.5f, (o.localMaximum.y + o.localMinimum.y) * 0.5f,
                        (o.localMaximum.z + o.localMinimum.z) * 0.5f, 1.0f);
    const float half[3] = {(o.localMaximum.x - o.localMinimum.x) * 0.5f, (o.localMaximum.y - o.localMinimum.y) * 0.5f,
                           (o.localMaximum.z - o.localMinimum.z) * 0.5f};
    matrix.transformPoint(o.worldCentre, centre);
    float extent[3] = {};
    for (int axis = 0; axis < 3; ++axis)
        for (int row = 0; row < 3; ++row) extent[axis] += std::fabs(matrix[row][axis]) * half[row];
    o.worldExtent = Math::Vector(extent[0], extent[1], extent[2], 0.0f);
    o.changed = true;
}

CE::ILayoutDrawEnvContainer* LayDrawManager::CreateDrawEnvContainer() {
    return new (Calyra::LayTag("Kiva.Lay.Layout.DrawEnv")) DrawEnv::LayoutDrawEnvContainer();
}

CE::ILayDrawEnvWindManipulator* LayDrawManager::CreateWindManipulator() {
    return new (Calyra::LayTag("Kiva.Lay.Layout.DrawEnv")) DrawEnv::LayDrawEnvWindManipulator();
}

CE::GeometryInstanceGroup* LayDrawManager::FindGeometryInstanceGroup(std::int32_t id) {
    for (GeometryInstanceGroup& g : Groups)
        if (g.Id == id) return &g;
    return nullptr;
}

CE::GeometryInstanceGroup* LayDrawManager::FindGeometryInstanceGroupByName(const char* name) {
    if (!name) return nullptr;
    // A group whose first drawable has left is found only when no group of that name still
    // has one, so the group made in its place is the one drawables join.
    GeometryInstanceGroup* orphan = nullptr;
    for (GeometryInstanceGroup& g : Groups) {
        if (std::strcmp(g.Name, name) != 0) continue;
        if (g.Prototype) return &g;
        if (!orphan) orphan = &g;
    }
    return orphan;
}

CE::GeometryInstanceGroup* LayDrawManager::CreateGeometryInstanceGroup(Calyra::Display::ILayoutDrawable* prototype,
                                                                      const char* name, std::uint32_t value) {
    GeometryInstanceGroup group{};
    if (name) std::strncpy(group.Name, name, sizeof group.Name - 1);
    auto next = [](std::int32_t id) { return id == INT32_MAX ? 0 : id + 1; };
    // Ids go on from the last one given, wrap from INT32_MAX to 0 and skip those still in use, so
    // a freed id is not reused at once.
    std::int32_t id = next(LastGroupId < 0 ? -1 : LastGroupId);
    while (FindGeometryInstanceGroup(id)) id = next(id);
    group.Value = value;
    group.MemberCount = 0;
    group.Id = id;
    group.Prototype = prototype;
    if (!Groups.PushBack(group)) return nullptr;
    LastGroupId = id;
    // The array holds a copy of the local group, so the stored one is looked up for the caller.
    return FindGeometryInstanceGroup(id);
}

void LayDrawManager::ReleaseGeometryInstanceGroupMember(std::int32_t id) {
    if (GeometryInstanceGroup* g = FindGeometryInstanceGroup(id)) {
        // A count of 1 or less removes the group, also one nobody has joined.
        if (--g->MemberCount > 0) return;
        Groups.RemoveSwap(std::size_t(g - Groups.GetData()));
    }
    if (Groups.IsEmpty()) Groups.Reset();
}

void LayDrawManager::SetTransformObject(std::int32_t key, LayTransformObject* object) {
    if (object) transformObjects_[key] = object;
    else transformObjects_.erase(key);
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw
