// The interface the field registers with the GUI frame object: a notification with one value,
// whether a restart is allowed, and the field's menu-pause flag, set when the pause choice
// begins and cleared when the pause ends.
#pragma once
#include <cstdint>

namespace vireo::gui {

class IGuiFieldInterface {
public:
    virtual ~IGuiFieldInterface() = default;
    virtual void notify(std::int32_t value) = 0;
    virtual bool isRestartAllowed() = 0;
    virtual void beginMenuPause() = 0;
    virtual void endMenuPause() = 0;
};

}  // namespace vireo::gui
