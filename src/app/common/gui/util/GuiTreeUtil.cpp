/*
 * Walks GUI object trees by first-child and next-sibling links to find, count, mark, restyle and
 * resize objects in place; no state is kept between calls. Resizing is a mutual recursion:
 * stretchFrame sorts a parent's children into components and primitive pieces, widen grows a piece
 * and sends a rectangle back through stretchFrame, and move shifts a piece sideways.
 * wrapPartInGauge splices a new gauge into a child chain, and createQvtBar uses it to turn a
 * resource part into a finished bar. Code that writes a position or scale here raises kObjectDirty
 * itself.
 */
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/gui/util/GuiColorUtil.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <cstring>

namespace vireo::gui::util {

namespace {

// Only image rectangles and scrolls have a width to widen; a rectangle's own pieces follow.
void widen(GuiActionObject* piece, std::int32_t added) {
    GuiPrimitive* primitive = piece->asPrimitive();
    if (auto* rect = primitive ? primitive->asRectangle() : nullptr) {
        rect->width += added;
        // Passes the same amount on to the rectangle's children, which carries the stretch down
        // nested frames. A hidden rectangle still gains its own width, but stretchFrame returns
        // before touching its children.
        stretchFrame(rect, added);
    } else if (auto* scroll = primitive ? primitive->asScroll() : nullptr) {
        scroll->width += added;
    }
}

void move(GuiActionObject* piece, std::int32_t added) {
    piece->position.x += float(added);
    piece->flags |= kObjectDirty;
}

}  // namespace

GuiActionObject* findPartInSiblings(GuiActionObject* object, std::int32_t partsId) {
    for (GuiActionObject* o = object; o != nullptr; o = o->getNextSibling()) {
        if (o->partsId == partsId) return o;
    }
    return nullptr;
}

GuiActionObject* findFirstPrimitive(GuiActionObject* object) {
    for (GuiActionObject* o = object; o != nullptr; o = o->getNextSibling()) {
        if (o->asPrimitive() != nullptr) return o;
    }
    return nullptr;
}

std::int32_t countChildren(GuiActionObject* object) {
    std::int32_t n = 0;
    if (object == nullptr) return 0;
    for (GuiActionObject* c = object->getFirstChild(); c != nullptr; c = c->getNextSibling()) ++n;
    return n;
}

void stopActions(GuiActionObject* component, const std::uint32_t* ids, std::int32_t count) {
    if (component == nullptr || ids == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) component->stopAction(ids[i]);
}

bool showComponent(GuiActionObject* component, bool show) {
    if (component == nullptr) return false;
    component->stopAction(show ? 3 : 1);
    component->playAction(show ? 1 : 3);
    component->setHidden(false);
    return true;
}

// The scale is worked out afresh on each call, so a label squeezed earlier goes back to 1 once its
// new text fits. A text 250 wide in a width of 200 gets 200 / 250 = 0.8; one 180 wide keeps 1.
void fitLabelWidth(GuiLabel* label, float width) {
    if (label == nullptr) return;
    float scale = 1.0f;
    GuiManager* manager = getGuiManager();
    // A glyph-font label draws its glyph sheet: only the text labels measure with a font.
    const GuiFont* font = label->asFontLabel() ? nullptr : label->font();
    if (font != nullptr && manager != nullptr && label->textId) {
        const float textWidth = float(GuiFont::textWidth(*font, 0, label->textId, false, 0));
        // The second test guards the division: with a negative width, a text measuring 0 would
        // pass the first comparison.
        if (textWidth > width && textWidth > 0.0f) scale = width / textWidth;
    }
    label->scaleX = scale;
    label->scaleY = 1.0f;
    label->setTextOption20(scale < 1.0f || (manager != nullptr && manager->isLargeFont()));
    label->flags |= kObjectDirty;
}

void copyLabelStyle(GuiLabel* to, const GuiLabel* from) {
    // Copying a label onto itself stops here, because memcpy does not allow its two ranges to
    // overlap.
    if (to == nullptr || from == nullptr || to == from) return;
    constexpr std::uint32_t kStyleTextFlags = 0x08u | 0x10u | 0x20u;
    to->alignmentCode = from->alignmentCode;
    to->alignmentKind = from->alignmentKind;
    to->boxWidth = from->boxWidth;
    to->boxHeight = from->boxHeight;
    // Swaps just the three style bits and keeps the target's others: 0x2B with a source of 0x10
    // becomes 0x03 | 0x10 = 0x13.
    to->textOptions = (to->textOptions & ~kStyleTextFlags) | (from->textOptions & kStyleTextFlags);
    to->labelOptions = from->labelOptions;
    std::memcpy(to->colors, from->colors, sizeof to->colors);
    std::memcpy(to->baseColor, from->baseColor, sizeof to->baseColor);
    to->scaleX = from->scaleX;
    to->scaleY = from->scaleY;
    to->scalePivotX = from->scalePivotX;
    to->scalePivotY = from->scalePivotY;
    to->flags |= kObjectDirty;
}

GuiLabel* findLabel(GuiActionObject* object) {
    if (object == nullptr) return nullptr;
    // A label ends the search at once, so labels nested below it are not looked at.
    if (GuiLabel* label = util::asLabel(object)) return label;
    for (GuiActionObject* c = object->getFirstChild(); c != nullptr; c = c->getNextSibling())
        if (GuiLabel* found = findLabel(c)) return found;
    return nullptr;
}

}  // namespace vireo::gui::util

namespace vireo::gui::util {

// Rectangle and parts-set bits are ORed in, so a later call without extra does not take an earlier
// extra bit away. A scroll's programFlags is overwritten whole.
void markNaviCircleClip(GuiActionObject* root, bool extra) {
    if (!root) return;
    if (GuiPrimitiveRectangle* rect = asRectangle(root))
        rect->drawFlags |= GuiPrimitiveRectangle::kNaviCircle | (extra ? GuiPrimitiveRectangle::kNaviCircleExtra : 0u);
    if (GuiPrimitiveScroll* scroll = asScroll(root)) scroll->programFlags = 1;
    if (GuiPartsSet* set = asPartsSet(root)) set->setFlags |= GuiPartsSet::kNaviCircleClip;
    for (GuiActionObject* child = root->getFirstChild(); child; child = child->getNextSibling())
        markNaviCircleClip(child, extra);
}

// Component children are resized as the loop meets them, while primitive pieces are first
// collected, because their treatment depends on how many there are and whether they share one x.
// From three pieces up, sibling order decides each piece's role and x is not consulted, so
// reordering the children changes which piece widens.
void stretchFrame(GuiActionObject* object, std::int32_t added) {
    if (object == nullptr || (object->flags & kObjectHidden)) return;
    constexpr int kMaxPieces = 6;
    GuiActionObject* pieces[kMaxPieces] = {};
    int count = 0;
    bool oneX = true;
    for (GuiActionObject* c = object->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (GuiComponent* component = c->asComponent()) {
            if (GuiPartsSet* set = component->asPartsSet()) {
                set->growWidth(added);
                // growWidth has already run when a hidden set is turned back at the top of this
                // call, so its pieces grow but its children stay.
                stretchFrame(set, added);
            } else if (GuiFrame* frame = component->asFrame()) {
                frame->growWidth(added);
            } else if (GuiLabel* label = component->asLabel()) {
                label->boxWidth += added;
                move(label, added >> 1);
            }
        } else if (c->asPrimitive() != nullptr) {
            // The comparison is exact and goes on past the sixth piece, so seven pieces stacked at
            // one x still all widen through the branch below.
            if (count > 0 && c->position.x != pieces[0]->position.x) oneX = false;
            if (count < kMaxPieces) pieces[count] = c;
            ++count;  // counted past six too: such frames are not stretched
        }
    }
    if (count == 0) return;
    if (oneX) {
        for (GuiActionObject* c = object->getFirstChild(); c != nullptr; c = c->getNextSibling())
            if (c->asPrimitive() != nullptr) widen(c, added);
        return;
    }
    // Used by the layouts of two and four pieces; 41 gives 20 and -41 gives -20.
    const std::int32_t half = added / 2;  // toward zero
    switch (count) {
    case 1:
        widen(pieces[0], added);
        break;
    case 2: {
        // With two pieces x decides which is the left one, whatever their sibling order. For added
        // 40 the left gains 20, and the right shifts by 20 and gains 20, so the two still meet and
        // the outer edge moves by 40.
        const bool firstLeft = pieces[0]->position.x <= pieces[1]->position.x;
        GuiActionObject* left = firstLeft ? pieces[0] : pieces[1];
        GuiActionObject* right = firstLeft ? pieces[1] : pieces[0];
        widen(left, half);
        move(right, half);
        widen(right, half);
        break;
    }
    case 3:
        // The first piece stays, the middle one takes the whole growth and the last shifts by the
        // same amount to stay against it.
        widen(pieces[1], added);
        move(pieces[2], added);
        break;
    case 4:
        // The two inner pieces share the growth: for added 40 each gains 20, the second also
        // shifts by 20 to make room for the first, and the last piece shifts by the full 40.
        widen(pieces[1], half);
        move(pieces[2], half);
        widen(pieces[2], half);
        move(pieces[3], added);
        break;
    case 6:
        // Three pairs in sibling order: the first pair stays, the second widens and the third
        // shifts.
        widen(pieces[2], added);
        widen(pieces[3], added);
        move(pieces[4], added);
        move(pieces[5], added);
        break;
    default:  // five, or more than six: left as they are
        break;
    }
}

bool wrapPartInGauge(GuiGauge** out, GuiActionObject* component, std::int32_t partsId, std::int32_t kind) {
    if (out != nullptr) *out = nullptr;
    GuiActionObject* part = GuiActionObject::findById(component, partsId);
    if (part == nullptr) return false;
    // Read while the part is still in the chain, because this sibling marks the place where the
    // gauge goes in. A first child has no such mark and is refused before anything changes.
    GuiActionObject* previous = part->getPrevSibling();
    if (previous == nullptr) return false;
    auto* gauge = new GuiGauge(kind, part);
    if (gauge == nullptr) return false;  // the GUI heap is full
    // The part leaves its old parent before it becomes the gauge's child; previous stays where it
    // was, so insertAfter fills the gap.
    part->detach();
    gauge->appendChild(part);
    previous->insertAfter(gauge);
    gauge->playAction(2);
    if (out != nullptr) *out = gauge;
    return true;
}

}  // namespace vireo::gui::util

namespace vireo::gui {

namespace {
constexpr std::int32_t kBattleBarSlot = 50;  // "gr_btl_bar01"
}

// Both output pointers must be non-null, as they are written before any check. row is filled in
// last, so every failure leaves it null.
bool createQvtBar(GuiComponent** row, GuiGauge** gauge) {
    *row = nullptr;
    *gauge = nullptr;
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kBattleBarSlot) : nullptr;
    if (provider == nullptr) return false;
    GuiActionObject* made = provider->createParts(550);
    GuiComponent* bar = made ? made->asComponent() : nullptr;
    // made may exist without being a component, so made is what gets deleted; when it is null the
    // delete does nothing.
    if (bar == nullptr) {
        delete made;
        return false;
    }
    bar->position = util::hpWindowRowOrigin(3);
    bar->flags |= kObjectDirty;
    // wrapPartInGauge nulls gauge before it can fail, so deleting the bar here leaves the caller
    // no stale pointer. On success the gauge sits inside the row's tree.
    if (!util::wrapPartInGauge(gauge, bar, 554, 1)) {
        Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(0, "createQvtBar: qvt gauge create error!");
        delete bar;
        return false;
    }
    // A bar without this caption part still counts as made.
    if (GuiFontLabel* caption = util::asFontLabel(GuiActionObject::findById(bar, 2104))) {
        util::setFontLabelText(caption, "$f_abi_mtxt_02");
    }
    *row = bar;
    return true;
}

}  // namespace vireo::gui
