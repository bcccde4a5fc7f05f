// The layout's draw bridge: geometry-instance groups shared by drawables that show one
// model, transform objects whose matrices layout objects set by key, and the makers of
// draw-environment containers and wind manipulators. Occluders come from elsewhere, so those
// operations keep their neutral answers. Frame thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>

#include <cstdint>
#include <map>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw {

namespace CE = Calyra::External;

// An object placed by a matrix: its box in local space and the world box that follows it.
struct LayTransformObject {
    Math::Matrix44 matrix;
    Math::Vector localMinimum;
    Math::Vector localMaximum;
    Math::Vector worldCentre;
    Math::Vector worldExtent;
    bool changed = false;
};

class LayDrawManager : public Calyra::LayoutMemoryObject, public CE::ILayDrawManager {
public:
    using GeometryInstanceGroup = CE::GeometryInstanceGroup;

    ~LayDrawManager() override;
    // Writes the matrix into the object of that key (nothing for an unknown key); its world
    // box is the local box carried through the matrix.
    void SetObjectMatrix(std::int32_t key, const Math::Matrix44& matrix) override;
    void Reset() override {}
    // New, owned by the caller; null when the allocation fails.
    CE::ILayoutDrawEnvContainer* CreateDrawEnvContainer() override;
    CE::ILayDrawEnvWindManipulator* CreateWindManipulator() override;
    GeometryInstanceGroup* FindGeometryInstanceGroup(std::int32_t id) override;
    // Exact comparison with the stored name (at most 31 characters).
    GeometryInstanceGroup* FindGeometryInstanceGroupByName(const char* name) override;
    // A new group with member count 0 and the next id not in use; null when the array
    // cannot grow.
    GeometryInstanceGroup* CreateGeometryInstanceGroup(Calyra::Display::ILayoutDrawable* prototype, const char* name,
                                                       std::uint32_t value) override;
    // One member fewer; at 0 the group goes (the last group takes its place). An empty array
    // frees its storage.
    void ReleaseGeometryInstanceGroupMember(std::int32_t id) override;

    // Objects stay the caller's; null removes the key.
    void SetTransformObject(std::int32_t key, LayTransformObject* object);
    std::size_t GetGroupCount() const { return Groups.GetCount(); }
    std::size_t GetGroupCapacity() const { return Groups.GetCapacity(); }

    Calyra::Common::TDynamicArray<GeometryInstanceGroup> Groups;
    std::int32_t LastGroupId = -1;  // the first group gets 0

private:
    std::map<std::int32_t, LayTransformObject*> transformObjects_;
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw
