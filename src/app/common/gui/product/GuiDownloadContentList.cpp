#include <app/common/gui/product/GuiDownloadContentList.h>

#include <app/common/gui/component/GuiComponent.h>

namespace vireo::gui {

GuiDownloadContentList::GuiDownloadContentList() {
    setFlags(kFlagFocusable, true);
    // Without a tree its closing would never end.
    setRoot(new GuiFrame());
}

}  // namespace vireo::gui
