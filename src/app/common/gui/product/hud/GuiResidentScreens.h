// The screens the GUI keeps for the whole run, as far as its start-up needs them: the debug
// overlay, the key guide, the help window and the finger cursor. The key guide and the help
// window have files of their own.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/product/hud/GuiHelpWindow.h>
#include <app/common/gui/product/hud/GuiKeyGuide.h>
#include <app/common/gui/product/hud/GuiResidentScreen.h>

#include <cstddef>

namespace vireo::gui {

class GuiTextLabel;

// The finger cursor points at the focus screen's cursor point (x, y, z, shown) and follows
// it: its tree is the first tree of its resource ("gr_cursor001", else "gr_finger01"),
// standing 5 pixels below the point it has reached. It starts closed, so nothing of it shows
// until a screen points somewhere. Each frame it moves half the way to its target; it opens
// and loops at once, and plays its "dying" action while the HP is in danger.
class GuiFingerCursor : public GuiResidentScreen {
public:
    static constexpr std::uint32_t kFlagFront = 0x10;  // drawn in front (layer 8)
    static constexpr std::uint32_t kDangerAction = 73;

    explicit GuiFingerCursor(GuiResourceProvider* provider);
    // A target whose fourth component is 0 closes an opening or active cursor; any other is
    // taken, at once when the cursor was closing or closed or its previous target was not
    // shown, else by gliding; then the cursor updates once and opens.
    void moveTo(const Vector& target);
    // There at once, and open.
    void jumpTo(const Vector& target);
    const Vector& target() const { return target_; }
    // Where the glide has got to.
    const Vector& current() const { return current_; }
    // Where the cursor stood when it was last drawn.
    const Vector& lastDrawn() const { return lastDrawn_; }
    bool jumped() const { return jumped_; }
    // The look it takes while the HP is in danger.
    void setDangerLook(bool on);
    bool dangerLook() const { return dangerLook_; }
    void update(float ms) override;
    void updateOpening(float ms) override;
    void draw(std::int32_t pass) override;

private:
    Vector target_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector current_{0.0f, 0.0f, 0.0f, 1.0f};
    Vector lastDrawn_{0.0f, 0.0f, 0.0f, 1.0f};
    bool jumped_ = false;
    bool dangerLook_ = false;
};

// The GUI's debug overlay: one instance while it exists.
class GuiDebugProduct : public GuiResidentScreen {
public:
    static constexpr std::size_t kTextSize = 256;
    // Both lines end at x 104 + 1080 and are centred in an 18-pixel line.
    static constexpr float kLineX = 104.0f, kLine1Y = 642.0f, kLine2Y = 662.0f;
    static constexpr std::int32_t kBoxWidth = 1080, kBoxHeight = 18;

    // "#DebugProduct": never focused, kept by destroy-all, updated while screens are held,
    // draw layer 1; both lines hidden.
    GuiDebugProduct();
    ~GuiDebugProduct() override;
    static GuiDebugProduct* instance();

    // Each line shows a text cut to kTextSize - 1 bytes (null shows nothing). Line 1 is never
    // shown: its text can only be set.
    std::int32_t setLine1Text(const char* text);
    void setLine2Text(const char* text);
    void setLine2Visible(std::int32_t flag);
    const char* lineText(std::int32_t line) const;  // 1 or 2; "" otherwise
    GuiTextLabel* lineLabel(std::int32_t line) const;

private:
    char texts_[2][kTextSize] = {};
    GuiTextLabel* labels_[2] = {};  // the root's
};

}  // namespace vireo::gui
