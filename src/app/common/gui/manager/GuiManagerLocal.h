// The manager's pending request entry and screen maker, shared by its source files only.
#pragma once
#include <app/common/gui/manager/GuiManager.h>

#include <utility>

namespace vireo::gui {

struct GuiManager::PendingRequest : public GuiObject, public Gf::GfListNode {
    std::int32_t id = -1;
    std::int32_t kind = 0;
    GuiProduct* product = nullptr;  // null once the screen is gone (the entry goes by id)
};

// A new screen queued with the manager; null (nothing kept) when it gets no id.
template <class T, class... Args>
T* makeScreen(GuiManager* manager, Args&&... args) {
    auto* screen = new T(std::forward<Args>(args)...);
    if (screen->getId() < 0) {
        delete screen;
        return nullptr;
    }
    manager->addProduct(screen);
    return screen;
}

}  // namespace vireo::gui
