// The field's received-item message "#FldRMsg": it keeps its type, value and the received
// item's 16-byte name, and opens and closes through the screen base. The HUD's own drawing
// of it is not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiFieldReceiveMessage : public GuiProduct {
public:
    GuiFieldReceiveMessage();
    void setUp(std::int32_t type, std::int32_t value, const char name[16]);
    std::int32_t type() const { return type_; }
    std::int32_t value() const { return value_; }
    const char* receivedName() const { return name_; }

private:
    std::int32_t type_ = 0;
    std::int32_t value_ = 0;
    char name_[17] = {};
};

}  // namespace vireo::gui
