// The marker over the field's action target "#FldActTgtCur" on "gr_tre_open": idle, locked,
// or locked with one of four reason icons (from "gr_act_lock", when it is loaded); when the
// target goes back to no reason the lock marker plays its "action1" flash before the idle look
// returns. Secondary cursors mark other candidates with the idle marker only. The looks touch
// the markers and icons they hold, never children by place, so a cursor built without the
// reason icons changes only its markers.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiActionObject;

class GuiFieldActionTargetCursor : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 21;      // "gr_tre_open"
    static constexpr std::int32_t kLockResource = 39;  // "gr_act_lock"
    static constexpr std::uint32_t kFlashAction = 68;  // "action1"
    enum Look : std::int32_t { kIdle = 0, kLocked = 1, kFlash = 2 };

    // secondary: a candidate's cursor, without reason icons.
    explicit GuiFieldActionTargetCursor(std::int32_t secondary = 0);
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessFieldActionTargetCursor ? this : nullptr;
    }
    void build();
    void setKind(std::int32_t kind);
    void updateKind(std::int32_t kind);
    // The root goes to the world point's screen place plus the offset, or hides (keeping
    // its place) when the point is behind the camera.
    void setTargetPosition(const Vector& world, const Vector& offset);
    void close(bool immediate) override;
    void updateActive(float ms) override;
    void updateOpening(float ms) override;

    std::int32_t getKind() const { return kind_; }
    std::int32_t look() const { return look_; }
    std::int32_t isSecondary() const { return secondary_; }
    GuiActionObject* idleMarker() const { return idle_; }
    GuiActionObject* secondMarker() const { return second_; }
    GuiActionObject* lockMarker() const { return lock_; }
    // The icon of kinds 2 to 5; null for other kinds or without "gr_act_lock".
    GuiActionObject* reasonIcon(std::int32_t kind) const {
        return kind >= 2 && kind <= 5 ? reasons_[kind - 2] : nullptr;
    }

private:
    void finishFlash();
    std::int32_t secondary_;
    std::int32_t kind_ = 0;
    std::int32_t look_ = kIdle;
    std::int32_t flashFrames_ = 0;
    GuiActionObject* idle_ = nullptr;
    GuiActionObject* second_ = nullptr;
    GuiActionObject* lock_ = nullptr;
    GuiActionObject* reasons_[4] = {};
};

}  // namespace vireo::gui
