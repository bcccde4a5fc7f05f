/*
 * Wraps a piece of art and a label as a button whose press actions also switch a highlight found
 * within the art. The highlight search looks under the button's first child, so the child order
 * matters: update moves the button's own label to the end whenever something was appended after
 * it.
 */
#include <app/common/gui/component/GuiButton.h>

#include <app/common/gui/util/GuiTreeUtil.h>

namespace vireo::gui {

namespace {
bool isPressAction(std::uint32_t id) { return id >= 5 && id <= 7; }
// Whole pixels of a span that resource data made (NaN and negatives give 0).
std::int32_t roundedSpan(float v) {
    // The negated test also catches NaN, which fails every comparison. The cap is the largest
    // float below 2^31, as converting anything larger to int32 is undefined. 12.6 gives 13.
    const float r = v + 0.5f;
    if (!(r > 0.0f)) return 0;
    return r >= 2147483520.0f ? 2147483520 : std::int32_t(r);
}
}  // namespace

GuiButton::GuiButton() {
    label = new GuiLabel();
    if (label != nullptr) appendChild(label);  // the first child until art follows it
}

GuiButton::GuiButton(GuiActionObject* art) : buttonFlags(0) {
    appendChild(art);  // null appends nothing
    label = util::findLabel(art);
    // A label inside the art is reused and keeps its place; only one made here gets kOwnLabel and
    // is reordered by update.
    if (label == nullptr) {
        label = new GuiLabel();
        if (label != nullptr) appendChild(label);
        buttonFlags = kOwnLabel;
    }
    setHighlightHidden(true);
}

void GuiButton::playAction(std::uint32_t id) {
    if (!isPressAction(id)) {
        GuiComponent::playAction(id);
        return;
    }
    // While presses are disabled, a press id neither plays nor lights the highlight.
    if (!(buttonFlags & kPressEnabled)) return;
    GuiComponent::playAction(id);
    setHighlightHidden(false);
    update(0.0f);  // the press's first frame shows in this frame
}

void GuiButton::update(float ms) {
    if ((buttonFlags & kOwnLabel) && label != nullptr && label->getParent() != nullptr &&
        label->getParent()->getLastChild() != label) {
        GuiActionObject* parent = label->getParent();
        label->detach();
        parent->appendChild(label);
    }
    GuiComponent::update(ms);
}

void GuiButton::stopButtonAction(std::uint32_t id) {
    stopAction(id);
    if (isPressAction(id)) setHighlightHidden(true);
}

GuiActionObject* GuiButton::findHighlight() {
    GuiActionObject* art = getFirstChild();
    if (art == nullptr) return nullptr;
    // The order of the ids decides, not that of the children: a child with an earlier id wins even
    // when it comes later. Only direct children of the art are searched.
    for (std::int32_t id : kHighlightIds)
        for (GuiActionObject* c = art->getFirstChild(); c != nullptr; c = c->getNextSibling())
            if (c->partsId == id) return c;
    return nullptr;
}

void GuiButton::setHighlightHidden(bool hidden) {
    if (GuiActionObject* highlight = findHighlight()) highlight->setHidden(hidden);
}

void GuiButton::alignLabel(std::uint32_t type) {
    if (label == nullptr) return;
    Vector lo, hi;
    // The box is measured at this call, so a later change of the button's size needs another one.
    getBounds(&lo, &hi);
    label->alignmentKind = type;
    label->boxWidth = roundedSpan(hi.x - lo.x);
    label->boxHeight = roundedSpan(hi.y - lo.y);
    label->flags |= kObjectDirty;
}

void GuiButton::setLabelPosition(float x, float y) {
    if (label == nullptr) return;
    label->position = Vector(x, y, 0.0f, 1.0f);
    label->flags |= kObjectDirty;
}

}  // namespace vireo::gui
