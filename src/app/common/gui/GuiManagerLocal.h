// The manager's pending request entry, shared by its source files only.
#pragma once
#include <app/common/gui/GuiManager.h>

namespace vireo::gui {

struct GuiManager::PendingRequest : public GuiObject, public Gf::GfListNode {
    std::int32_t id = -1;
    std::int32_t kind = 0;
    GuiProduct* product = nullptr;  // null once the screen is gone (the entry goes by id)
};

}  // namespace vireo::gui
