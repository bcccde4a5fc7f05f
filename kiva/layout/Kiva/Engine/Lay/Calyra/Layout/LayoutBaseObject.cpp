/*
 * Holds the few bodies of the base-object template and the creators that need fuller type
 * definitions than their headers have; through them the last Release of a base object reaches the
 * current object factory.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

void DestroyReleasedBaseObject(ILayoutBaseObject* owner) {
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyBaseObject(owner);
}

bool InstanceWantsSetupOnBound(ILayoutInstanceObject* instance) {
    return instance && instance->IsInitTypeSpecOnResBound();
}

// Deletes through the interface's virtual destructor, so the derived object is destroyed in full;
// deleting null does nothing.
void LayoutBaseObjectCreator::DestroyObject(ILayoutBaseObject* object) {
    delete object;
}

void LayoutBaseObjectCreator::DestroyObject(ILayoutInstanceObjectProperty* property) {
    delete property;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
