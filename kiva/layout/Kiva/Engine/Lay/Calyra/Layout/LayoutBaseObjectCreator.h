// ILayoutBaseObjectCreator: makes and destroys the base objects and instance properties of
// one base-object type; the object factory keeps one per type number and owns it.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>

#include <cstdint>
#include <cstring>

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

// The generic creator: a type number and its type path. Creates nothing itself; a type's
// creator derives from it and overrides the creations its type has. Both destructions
// delete the object (null ignored).
class LayoutBaseObjectCreator : public LayoutMemoryObject, public ILayoutBaseObjectCreator {
public:
    LayoutBaseObjectCreator(std::int32_t type, const char* typePath)
        : type_(type), typePath_(typePath), typePathCrc_(NameCrc32(typePath)) {}
    LayoutBaseObjectCreator(const LayoutBaseObjectCreator&) = delete;
    LayoutBaseObjectCreator& operator=(const LayoutBaseObjectCreator&) = delete;

    ILayoutBaseObject* CreateBaseObject() override { return nullptr; }
    void DestroyObject(ILayoutBaseObject* object) override;
    ILayoutInstanceObjectProperty* CreateInstanceObjectProperty() override { return nullptr; }
    void DestroyObject(ILayoutInstanceObjectProperty* property) override;
    std::int32_t GetType() override { return type_; }
    bool IsTypeNameCrc(std::uint32_t crc) override { return crc == typePathCrc_; }
    bool IsTypeName(const char* text) override { return text && std::strcmp(text, typePath_) == 0; }

private:
    std::int32_t type_;
    const char* typePath_;
    std::uint32_t typePathCrc_;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
