// The field's action sign "#FldAcSign" on "gr_tre_open": a plate 70 pixels above the middle
// of the screen with the pending action's name beside the decide button's icon, or a greyed
// plate without icon when the action is refused (value 1). The icons are the resource's image
// entries 10 (A) and 14 (B), patched to the pad's button sheet cells or, with keyboard glyphs,
// to the keys of decide and cancel on the key sheet the application hands in.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiComponent;
class GuiActionObject;
class GuiResourceProvider;

class GuiFieldActionSign : public GuiProduct {
public:
    static constexpr std::int32_t kResource = 21;  // "gr_tre_open"
    static constexpr std::int32_t kIconAEntry = 10, kIconBEntry = 14;
    enum Plate : std::int32_t { kReady = 0, kRefused = 1, kThird = 2 };

    GuiFieldActionSign();
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == kAccessFieldActionSign ? this : nullptr; }
    void build();
    // An all-zero id leaves text and layout as they are.
    void setActionText(const char id[16]);
    void setRefused(std::int32_t value);
    void updateRefused(std::int32_t value);
    std::int32_t forwardToRoot(std::int32_t kind) override;
    void updateOpening(float ms) override;

    // Writes the sheet and cell of icon A (entry 12 of the keys) or B (entry 13) into a
    // 64-byte image record.
    static void patchIconImage(std::uint8_t* image, bool iconB);

    const char* text() const { return textId_; }
    const GuiString& actionText() const { return text_; }
    std::int32_t refusedValue() const { return refused_; }
    std::int32_t look() const { return look_; }
    GuiComponent* plate(std::int32_t index) const { return index >= 0 && index < 3 ? plates_[index] : nullptr; }
    GuiActionObject* buttonGroup() const { return buttons_; }
    GuiActionObject* icon(bool iconB) const;
    // The left and right end pieces and the middle of a plate, null when not built.
    GuiActionObject* plateLeft(std::int32_t index) const;
    GuiActionObject* plateRight(std::int32_t index) const;
    GuiActionObject* plateMiddle(std::int32_t index) const;

private:
    void layOut();
    void showIcons();
    GuiString text_;
    char textId_[17] = {};
    GuiComponent* plates_[3] = {};
    GuiActionObject* buttons_ = nullptr;
    Vector left_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector right_{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t refused_ = 0;
    std::int32_t look_ = 0;
};

}  // namespace vireo::gui
