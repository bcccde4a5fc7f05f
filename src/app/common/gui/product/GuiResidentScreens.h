// The screens the GUI keeps for the whole run, as far as its start-up needs them: the debug
// overlay, the key guide, the help window and the finger cursor. Until their own screens come
// they keep the provider they were given, stay persistent (0x40), take neither focus nor
// input and draw nothing; each answers its accessor slot.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstddef>

namespace vireo::gui {

class GuiResidentScreen : public GuiProduct {
public:
    GuiResidentScreen(std::int32_t accessor, GuiResourceProvider* provider);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == accessor_ ? this : nullptr; }
    // The help window's and key guide's set-up; nothing to prepare yet.
    void initialize() {}

private:
    std::int32_t accessor_;
};

class GuiKeyGuide : public GuiResidentScreen {
public:
    GuiKeyGuide() : GuiResidentScreen(kAccessKeyGuide, nullptr) {}
};

class GuiHelpWindow : public GuiResidentScreen {
public:
    explicit GuiHelpWindow(GuiResourceProvider* provider) : GuiResidentScreen(kAccessHelpWindow, provider) {}
};

// The finger cursor points at the focus screen's cursor rectangle and follows it.
class GuiFingerCursor : public GuiResidentScreen {
public:
    static constexpr std::uint32_t kFlagFront = 0x10;  // drawn in front (layer 8)

    explicit GuiFingerCursor(GuiResourceProvider* provider) : GuiResidentScreen(kAccessFingerCursor, provider) {}
    // A target of height 0 closes an opening or active cursor; any other is taken, at once
    // when the cursor was closing or closed or had no height, else by gliding; then the
    // cursor updates once and opens.
    void moveTo(const Vector& target);
    const Vector& target() const { return target_; }
    bool jumped() const { return jumped_; }

private:
    Vector target_{0.0f, 0.0f, 0.0f, 0.0f};
    bool jumped_ = false;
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
