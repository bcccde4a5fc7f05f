// ILayoutBaseObjectCreator: makes and destroys the base objects and instance properties of
// one base-object type; the object factory keeps one per type number and owns it.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class ILayoutBaseObject;
class ILayoutInstanceObjectProperty;

class ILayoutBaseObjectCreator {
public:
    virtual ~ILayoutBaseObjectCreator() = default;
    virtual ILayoutBaseObject* CreateBaseObject() = 0;  // null on failure
    virtual void DestroyObject(ILayoutBaseObject* object) = 0;  // null ignored
    // Null on failure and for types without a property.
    virtual ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() = 0;
    virtual void DestroyObject(ILayoutInstanceObjectProperty* property) = 0;  // null ignored
    virtual std::int32_t GetType() = 0;
    virtual bool IsTypeNameCrc(std::uint32_t crc) = 0;  // NameCrc32 of the type path
    virtual bool IsTypeName(const char* text) = 0;       // exact text of the type path
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
