// The title menu "#titlemenu" as far as the facade and the title natives ask it: its state
// word, the result code of its choice, the decision word (0 until it decides) and the
// storage-device status word. Until the title screens come it draws nothing and leaves these
// words to whoever sets them.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiTitleMenu : public GuiProduct {
public:
    GuiTitleMenu();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessTitleMenu ? this : nullptr; }

    std::int32_t menuState() const { return menuState_; }
    void setMenuState(std::int32_t state) { menuState_ = state; }
    std::int32_t result() const { return result_; }
    std::int32_t decision() const { return decision_; }
    // The choice: the result code, and the decision word set.
    void decide(std::int32_t result) {
        result_ = result;
        decision_ = 1;
    }
    std::int32_t storageStatus() const { return storageStatus_; }
    void setStorageStatus(std::int32_t status) { storageStatus_ = status; }

private:
    std::int32_t menuState_ = 0;
    std::int32_t result_ = -1;
    std::int32_t decision_ = 0;
    std::int32_t storageStatus_ = 0;
};

}  // namespace vireo::gui
