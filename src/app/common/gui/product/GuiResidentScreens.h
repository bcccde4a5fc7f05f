// The screens the GUI keeps for the whole run, as far as its start-up needs them: the debug
// overlay, the key guide, the help window and the finger cursor. The key guide and the help
// window have files of their own.
#pragma once
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/product/GuiHelpWindow.h>
#include <app/common/gui/product/GuiKeyGuide.h>
#include <app/common/gui/product/GuiResidentScreen.h>

#include <cstddef>

namespace vireo::gui {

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

    GuiDebugProduct();
    ~GuiDebugProduct() override;
    static GuiDebugProduct* instance();

    // Label 0 (the main text) and 1 (the sub text) show a text, cut to kTextSize - 1 bytes;
    // null shows nothing. Other labels are ignored.
    void setLabelText(std::int32_t label, const char* text);
    const char* labelText(std::int32_t label) const;
    void setSubTextHidden(bool hidden) { subTextHidden_ = hidden; }
    bool subTextHidden() const { return subTextHidden_; }

private:
    char texts_[2][kTextSize] = {};
    bool subTextHidden_ = false;
};

}  // namespace vireo::gui
