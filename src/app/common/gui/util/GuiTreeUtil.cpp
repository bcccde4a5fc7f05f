#include <app/common/gui/util/GuiTreeUtil.h>

#include <app/common/gui/GuiActionObject.h>

namespace vireo::gui::util {

GuiActionObject* findPartInSiblings(GuiActionObject* object, std::int32_t partsId) {
    for (GuiActionObject* o = object; o != nullptr; o = o->getNextSibling()) {
        if (o->partsId == partsId) return o;
    }
    return nullptr;
}

GuiActionObject* findFirstPrimitive(GuiActionObject* object) {
    for (GuiActionObject* o = object; o != nullptr; o = o->getNextSibling()) {
        if (o->asPrimitive() != nullptr) return o;
    }
    return nullptr;
}

std::int32_t countChildren(GuiActionObject* object) {
    std::int32_t n = 0;
    if (object == nullptr) return 0;
    for (GuiActionObject* c = object->getFirstChild(); c != nullptr; c = c->getNextSibling()) ++n;
    return n;
}

void stopActions(GuiActionObject* component, const std::uint32_t* ids, std::int32_t count) {
    if (component == nullptr || ids == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) component->stopAction(ids[i]);
}

}  // namespace vireo::gui::util
