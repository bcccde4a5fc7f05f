// The unit-tree base object (type 18): its record is a unit-tree definition, whose root unit
// record lies 32 bytes in; placing it expands the unit tree (LayoutUnitInfo). No resources,
// no instance property.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

class IUnitTreeBaseObject : public ILayoutBaseObject {
public:
    virtual std::uint32_t GetUnitTreeData() = 0;  // the record; 0 without one
    virtual std::uint32_t GetUnitTreeBody() = 0;  // record + 32; 0 without a record
};

class UnitTreeBaseObject : public LayoutBaseObject<IUnitTreeBaseObject> {
public:
    static constexpr std::int32_t kType = 18;

    std::int32_t GetType() override { return kType; }
    std::uint32_t GetUnitTreeData() override { return core_.record; }
    std::uint32_t GetUnitTreeBody() override { return core_.record ? core_.record + 32 : 0; }

protected:
    std::uint32_t TypeDataField() override { return 100; }
};

class UnitTreeBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    UnitTreeBaseObjectCreator() : LayoutBaseObjectCreator(UnitTreeBaseObject::kType, kClassUnitTree) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) UnitTreeBaseObject;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
