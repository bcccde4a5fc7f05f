// The downloaded-content list: made with no argument and opened by its caller; it opens and
// closes through the screen base. Its list, input and drawing are not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiDownloadContentList : public GuiProduct {
public:
    GuiDownloadContentList();
};

}  // namespace vireo::gui
