// ILayoutSetupListener: asked by base objects, while a layout is built, for the resources
// they need; the layout build also tells it the settings values. LayoutResourceRequest is the
// request a base object makes on its stack.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Lay/Calyra/Common/DynamicArray.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IReferenceResource;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Common {
class Chronograph;
}

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutManager;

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

class ILayoutSetupListener {
public:
    virtual ~ILayoutSetupListener() = default;
    virtual void RequestResources(LayoutResourceRequest* request) = 0;
    virtual void OnSettings(std::uint32_t mainValue, std::uint32_t backgroundValue) = 0;
    virtual Common::Chronograph* GetChronograph() = 0;
};

struct LayoutSetupContext {
    ILayoutManager* layout = nullptr;
    ILayoutSetupListener* listener = nullptr;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
