// The component base, the plain containers (frame, panel) and the widgets the resource
// provider builds. Components are told apart by their downcast slots (no run-time type
// information): each class answers its own slot with itself, every other slot gives null.
// Data pointers point into the resource block, which outlives the tree.
#pragma once
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/text/GuiFontState.h>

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

// A container that screens make themselves (a list's rows, windows).
class GuiPanel : public GuiComponent {
public:
    GuiPanel* asPanel() override { return this; }
    virtual bool hasAttachment() { return attachment != nullptr; }
    void* attachment = nullptr;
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
inline GuiPartsSet* asPartsSet(GuiActionObject* object) {
    GuiComponent* component = object ? object->asComponent() : nullptr;
    return component ? component->asPartsSet() : nullptr;
}
}  // namespace util

}  // namespace vireo::gui

// The primitives and labels, each of its own file.
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitive3D.h>
#include <app/common/gui/component/GuiPrimitiveArc.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/component/GuiPrimitiveScroll.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
// The button and cursor, the parts set and the gauge, each of its own file.
#include <app/common/gui/component/GuiButton.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/component/GuiPartsSet.h>
