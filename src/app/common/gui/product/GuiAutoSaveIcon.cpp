#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiAutoSaveIcon.h>

namespace vireo::gui {

GuiAutoSaveIcon::GuiAutoSaveIcon(std::int32_t mode) : GuiProduct("#AutoSaveIcon"), mode_(mode) {
    // It survives the destruction of all screens and is never focused.
    setFlags(kFlagPersistent, true);
    setFlags(kFlagFocusable, false);
    // An empty tree: the screen's states pass through its root.
    setRoot(new GuiFrame());
}

}  // namespace vireo::gui
