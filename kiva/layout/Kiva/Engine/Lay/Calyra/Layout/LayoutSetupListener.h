// ILayoutSetupListener: asked by base objects, while a layout is built, for the resources
// they need; the layout build also tells it the settings values. LayoutResourceRequest is the
// request a base object makes on its stack. DefaultSetupListenerWithReferenceResource is
// the listener a layout uses when its setup is given none. Layout build thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Lay/Calyra/Common/Chronograph.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>

#include <cstddef>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IReferenceResource;
}
namespace Varn::Kiva::Engine::Math {
struct Vector;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutInstanceObject;
class ILayoutManager;
class ILayoutResourceBindInfo;

// One wanted resource: a type code (first character in the high byte) and its 16-byte name.
struct LayoutResourceKey {
    std::uint32_t typeCode = 0;
    const ::FixedName* name = nullptr;
};

using LayoutResourceResults = Common::TDynamicPointerArray<::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode>;

struct LayoutResourceRequest {
    std::uint32_t keyCount = 0;
    const LayoutResourceKey* keys = nullptr;
    const char* id = nullptr;    // the requesting base object's id
    std::int32_t type = 0;       // and its type number
    std::uint32_t layoutId = 0;  // keys resolve only while the world holds this layout
    ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource* binder = nullptr;
    // Sized to keyCount by the requester; the listener fills entry i for key i (null: not found).
    LayoutResourceResults* results = nullptr;
};

// The 16-byte resource name of a text of at most maxBytes characters: its last 15 when longer.
::FixedName ReduceResourceName(const char* text, std::size_t maxBytes = SIZE_MAX);

class ILayoutSetupListener {
public:
    virtual ~ILayoutSetupListener() = default;
    // Sizes the results to the key count and, while the world holds the request's layout,
    // fills entry i with what the binder finds for key i; entries stay null otherwise. No
    // count, keys or binder: the results are emptied.
    virtual void RequestResources(LayoutResourceRequest* request);
    // Called by the layout build when background settings exist.
    virtual void OnSettings(std::uint32_t mainValue, std::uint32_t backgroundValue) = 0;
    virtual Common::Chronograph* GetChronograph() = 0;
};

class DefaultSetupListenerWithReferenceResource : public LayoutMemoryObject, public ILayoutSetupListener {
public:
    void OnSettings(std::uint32_t, std::uint32_t) override {}
    Common::Chronograph* GetChronograph() override { return &chronograph_; }

private:
    Common::Chronograph chronograph_;
};

struct LayoutSetupContext {
    ILayoutManager* layout = nullptr;
    ILayoutSetupListener* listener = nullptr;
};

// Up to this many requests of one base object are kept on the stack; more take a block of the
// backing space ("Kiva.Lay") for the call.
constexpr std::uint32_t kLocalResourceKeys = 128;

// Asks listener for the resources object names (GetResourceCount, GetResourceTypeCode and
// GetResourceName per request) on behalf of layout; results end sized to the request count,
// entry i for request i. False, results emptied, without a listener or when the keys cannot
// be kept.
bool RequestBaseObjectResources(ILayoutBaseObject* object, ILayoutManager* layout, ILayoutSetupListener* listener,
                                LayoutResourceResults* results);

// Empties info, then for each base object of the list with resource requests: looks every
// request up through the layout's binder into info (a request without a name is reported
// and keeps its index with a null entry), hands info to the layout's
// SetupBaseObjectResources and empties it again. Nothing without a binder.
void ResolveBaseObjectListResources(ILayoutManager* layout, ILayoutResourceBindInfo* info,
                                    const Common::TDynamicPointerArray<ILayoutBaseObject>& list);

// Merges the world bounds of every shape part of the instance's property into box
// {minimum, maximum} (x, y and z); false, box unchanged, without a property or parts.
bool MergeShapeBounds(ILayoutInstanceObject* instance, Math::Vector box[2]);

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
