// The component base, the plain containers (frame, panel) and the widgets the resource
// provider builds. Components are told apart by their downcast slots (no run-time type
// information): each class answers its own slot with itself, every other slot gives null.
// Data pointers point into the resource block, which outlives the tree.
#pragma once
#include <app/common/gui/GuiActionObject.h>
#include <app/common/gui/GuiFontState.h>
#include <app/common/gui/component/GuiPrimitive.h>

#include <cstdint>

namespace vireo::gui {

// ARGB (alpha in the top byte) into R, G, B, A.
void argbToRgba(std::uint32_t argb, std::uint8_t out[4]);

class GuiFrame;
class GuiPanel;
class GuiLabel;
class GuiButton;
class GuiCursor;
class GuiGauge;
class GuiNaviMapIcon;
class GuiFontLabel;
class GuiPartsSet;
class GuiStatusIconQueue;

class GuiComponent : public GuiActionObject {
public:
    GuiComponent* asComponent() override { return this; }
    virtual bool isButton() { return false; }
    virtual GuiFrame* asFrame() { return nullptr; }
    virtual GuiPanel* asPanel() { return nullptr; }
    virtual GuiLabel* asLabel() { return nullptr; }
    virtual GuiButton* asButton() { return nullptr; }
    virtual GuiCursor* asCursor() { return nullptr; }
    virtual GuiComponent* asReservedA() { return nullptr; }
    virtual GuiGauge* asGauge() { return nullptr; }
    virtual GuiNaviMapIcon* asNaviMapIcon() { return nullptr; }
    virtual GuiComponent* asReservedB() { return nullptr; }
    virtual GuiFontLabel* asFontLabel() { return nullptr; }
    virtual GuiComponent* asReservedC() { return nullptr; }
    virtual GuiComponent* asReservedD() { return nullptr; }
    virtual GuiPartsSet* asPartsSet() { return nullptr; }
    virtual GuiStatusIconQueue* asStatusIconQueue() { return nullptr; }
};

// The grouping node of the resources. What sets attachment belongs to the containers that
// derive from it; a plain frame has none. Growing widens the frame's pieces either way.
class GuiFrame : public GuiComponent {
public:
    GuiFrame* asFrame() override { return this; }
    virtual bool hasAttachment() { return attachment != nullptr; }
    virtual void growWidth(std::int32_t dx);
    virtual void growHeight(std::int32_t dy);
    void* attachment = nullptr;
};

class GuiButton : public GuiComponent {
public:
    explicit GuiButton(int kind) : kind(kind) {}
    bool isButton() override { return true; }
    GuiButton* asButton() override { return this; }
    int kind;
    bool selected = false;  // the current row of a list; its look is the button's actions
};

// A container that screens make themselves (a list's rows, windows).
class GuiPanel : public GuiComponent {
public:
    GuiPanel* asPanel() override { return this; }
    virtual bool hasAttachment() { return attachment != nullptr; }
    void* attachment = nullptr;
};

class GuiCursor : public GuiComponent {
public:
    GuiCursor* asCursor() override { return this; }
};

class GuiPartsSet : public GuiComponent {
public:
    struct Entry {
        const std::uint8_t* image = nullptr;  // image part data, or null
        std::int32_t values[3] = {0, 0, 0};
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint32_t flags = 0;
    };
    ~GuiPartsSet() override;
    GuiPartsSet* asPartsSet() override { return this; }
    // Keeps the low 16 bits of both; false when the entries cannot be allocated.
    bool setEntryCount(std::uint32_t count, std::uint32_t second);
    // Width and height come from the image when the values are 0; image flag bits 2 and 3
    // become the entry's flags 1 and 2.
    void setEntry(std::uint32_t index, const std::uint8_t* image, const std::int32_t values[3]);

    std::uint16_t entryCount = 0;
    std::uint16_t secondValue = 0;
    Entry* entries = nullptr;
};

// A value gauge built around a part (the part becomes its last child): the part is drawn
// stretched across by value / maximum. A value not set at once eases half the rest per
// update; in lag mode a falling value first waits (update milliseconds, not while the battle
// is held), then falls by max(1, maximum x speed) per update, and a rising one jumps. Values
// are whole hundredths. Its marks stand along the bar under a parent the owner gives.
class GuiGauge : public GuiComponent {
public:
    // The part starts empty.
    GuiGauge(std::int32_t kind, GuiActionObject* part) : kind(kind), part(part) { applyFill(); }
    GuiGauge* asGauge() override { return this; }
    void update(float ms) override;
    void setValue(std::int32_t value, bool atOnce);
    // A maximum of 0 or less draws the part empty.
    void setMax(std::int32_t maximum);
    void setLagMode(float waitMs, float speed);
    bool isLagMode() const { return lag_; }
    std::int32_t getValue() const { return value_; }
    std::int32_t getTarget() const { return target_; }
    std::int32_t getMax() const { return maximum_; }
    // A mark every 5 shown units (hundred hundredths each) along the part's width, every fifth
    // a taller one, under parent; the old ones go first. The marks are the parent's children
    // and go with it; the parent must live while the gauge is told of marks. Nothing without a
    // parent, a part width or a maximum.
    static constexpr std::int32_t kTickPartsId = -2;
    void buildTicks(GuiActionObject* parent);
    void clearTicks();
    std::int32_t tickCount() const { return tickCount_; }

    std::int32_t kind;
    GuiActionObject* part;  // a child of the gauge

private:
    void applyFill();
    std::int32_t value_ = 0;
    std::int32_t target_ = 0;
    std::int32_t maximum_ = 100;
    bool lag_ = false;
    float lagWait_ = 0.0f;
    float lagSpeed_ = 0.01f;
    float waited_ = 0.0f;
    static constexpr std::int32_t kMaxTicks = 64;
    GuiActionObject* tickParent_ = nullptr;
    std::int32_t tickCount_ = 0;
};

namespace util {
// The component downcasts of any object; null for null, a primitive or another class.
inline GuiFrame* asFrame(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asFrame() : nullptr;
}
inline GuiButton* asButton(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asButton() : nullptr;
}
}  // namespace util

}  // namespace vireo::gui

// The primitives and labels, each of its own file.
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitiveArc.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/component/GuiPrimitiveScroll.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
