// IBGModelBaseObject: the background-model base objects (chips and parts): one model
// resource node and one node per part, each held with a reference. Only the operations that
// resource resolution uses are declared so far; the model types add the rest of their
// table with their classes. Layout build thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class IBGModelBaseObject : public ILayoutBaseObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // Releases the previous node, stores and references the new one (null allowed).
    virtual void SetModelNode(ResourceNode* node) = 0;
    virtual std::uint32_t GetPartCount() = 0;
    // Out of range does nothing.
    virtual void SetPartNode(std::uint32_t part, ResourceNode* node) = 0;
    virtual void ReleasePartNodes() = 0;
    // The request index a part's node is resolved at.
    virtual std::int32_t PartToResourceIndex(std::int32_t part) = 0;
};

class ILayoutManager;
class ILayoutSetupListener;

// Drops the object's part nodes, asks listener for its resources on behalf of layout, then
// gives each part the result at its request index and the model the first result. Without a
// listener the model gets null and nothing else is asked. Results that did not resolve, or
// indices outside the results, give null.
void ResolveBaseObjectResources(IBGModelBaseObject* object, ILayoutManager* layout,
                                ILayoutSetupListener* listener);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
