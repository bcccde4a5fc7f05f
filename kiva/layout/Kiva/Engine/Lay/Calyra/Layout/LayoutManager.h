// ILayoutManager: one loaded layout, made by the world through the object factory. The
// operations below are those the world and the layout system call, in their slot order; the
// manager class and its other operations join this header with it.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBlock.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Vector;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutSetupListener;
using LayoutBinder = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
using LayoutResourceNode = Dw::SceneGraph::Resource::ResourceNode;

class ILayoutManager : public LayoutBinder {
public:
    // Sets the layout up at once from a loaded layout resource; false when it cannot.
    virtual bool SetupFromNode(LayoutResourceNode* node, ILayoutSetupListener* listener) = 0;
    // Takes the binder (owned from now on, deleted when no node is given) and sets up.
    virtual bool SetupWithBinder(LayoutResourceNode* node, LayoutBinder* binder, ILayoutSetupListener* listener) = 0;
    virtual void Finalize() = 0;
    // Releases the block at the coordinate and builds it again at once; false without its data.
    virtual bool RebuildBlock(const LayoutBlockCoordinate& coordinate) = 0;
    // One time-sliced setup step. True when finished, with *success telling how.
    virtual bool StepSetup(LayoutResourceNode* node, ILayoutSetupListener* listener, bool* success) = 0;
    // Starts a stepped setup with this binder (owned from now on).
    virtual void BeginSetup(LayoutBinder* binder) = 0;
    // Every block coordinate the layout has data for.
    virtual void GetBlockCoordinates(Calyra::Common::TDynamicArray<LayoutBlockCoordinate>* out) = 0;
    virtual std::uint32_t GetLayoutId() = 0;
    virtual bool ContainsPosition(const Math::Vector& position) = 0;
    // Time steps are 32-bit values in 1/300000 s, passed by address.
    virtual void Update(const std::uint32_t* step) = 0;
    virtual void PostUpdate() = 0;
    virtual void BroadcastToInstances(std::uintptr_t value) = 0;
    virtual void PrepareDisplay() = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
