// The title menu "#titlemenu" as far as the facade and the title natives ask it: its state
// word, the result code of its choice, the decision word (0 until it decides) and the
// storage-device status word. Until the title screens come it draws nothing; the first pad
// moves its cursor between New game (0) and Continue (1) and confirm decides: the result is
// 1 on Continue, else 0.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiTitleMenu : public GuiProduct {
public:
    static constexpr std::int32_t kNewGame = 0;
    static constexpr std::int32_t kContinue = 1;

    GuiTitleMenu();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessTitleMenu ? this : nullptr; }
    void update(float ms) override;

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

    // The pad's moves and confirm; nothing once decided.
    std::int32_t cursor() const { return cursor_; }
    void moveCursor(std::int32_t steps);
    void confirm();

private:
    std::int32_t menuState_ = 0;
    std::int32_t result_ = -1;
    std::int32_t decision_ = 0;
    std::int32_t storageStatus_ = 0;
    std::int32_t cursor_ = kNewGame;
    std::uint8_t seenState_ = kConstructed;
};

}  // namespace vireo::gui
