// Enemy paths (type 3): a path record for the host's enemies, answered as the type data its
// record names (the pointer at 28). No resources, no instance property.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

inline constexpr const char* kClassEnemyPath = "BaseObjects/EnemyPath/EnemyPathBaseObject";

class IEnemyPathBaseObject : public ILayoutBaseObject {};

class EnemyPathBaseObject : public LayoutBaseObject<IEnemyPathBaseObject> {
public:
    static constexpr std::int32_t kType = 3;

    std::int32_t GetType() override { return kType; }

protected:
    std::uint32_t TypeDataField() override { return 28; }
};

class EnemyPathBaseObjectCreator : public LayoutBaseObjectCreator {
public:
    EnemyPathBaseObjectCreator() : LayoutBaseObjectCreator(EnemyPathBaseObject::kType, kClassEnemyPath) {}
    ILayoutBaseObject* CreateBaseObject() override {
        return new (LayTag("Kiva.Lay.Layout.BaseObj")) EnemyPathBaseObject;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
