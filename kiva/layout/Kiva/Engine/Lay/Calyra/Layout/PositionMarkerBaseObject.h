// Position markers (type 5): named points the game reads through their instances. No
// property, no runtime object; the type data is the record word at byte 32.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassPositionMarker = "BaseObjects/PositionMarker/PositionMarkerBaseObject";

class IPositionMarkerBaseObject : public ILayoutBaseObject {};

class PositionMarkerBaseObject : public LayoutBaseObject<IPositionMarkerBaseObject> {
public:
    static constexpr std::int32_t kType = 5;
    std::int32_t GetType() override { return kType; }

protected:
    std::uint32_t TypeDataField() override { return 32; }
};

class PositionMarkerBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    PositionMarkerBaseObjectCreator()
        : LayoutBaseObjectCreator(PositionMarkerBaseObject::kType, kClassPositionMarker) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) PositionMarkerBaseObject;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
