// Null objects (type 16): placeable objects with no content of their own; the host reads the
// type data their record names (the pointer at 32). No resources, no instance property.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassNull = "BaseObjects/Null/NullBaseObject";

class INullBaseObject : public ILayoutBaseObject {};

class NullBaseObject : public LayoutBaseObject<INullBaseObject> {
public:
    static constexpr std::int32_t kType = 16;

    std::int32_t GetType() override { return kType; }

protected:
    std::uint32_t TypeDataField() override { return 32; }
};

class NullBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    NullBaseObjectCreator() : LayoutBaseObjectCreator(NullBaseObject::kType, kClassNull) {}
    ILayoutBaseObject* CreateBaseObject() override { return new (LayTag("Kiva.Lay.Layout.BaseObj")) NullBaseObject; }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
