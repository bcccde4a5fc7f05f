/*
 * Lets the player edit one configuration option in a small window, either by picking a row of text
 * or by moving a step bar, and leaves the choice in result_ for getResult. A constructor builds
 * the frame and its content, then registers the screen closed through finishConstruction. From
 * then on update follows the state, the pad listener passes masked input to handleInput, and that
 * moves cursor_ or value_. Confirming copies the position into result_ and closes; cancelling
 * closes with result_ still -1. Two cases write the option from here: the bar at every step, and
 * the choice list for option 25.
 */
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/component/GuiPrimitiveRectangle.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigMenu.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/util/GuiConfigText.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo::gui {

namespace {

// Ids of the actions a widget runs on entering, while shown and on leaving; 32 is the id under
// which the fill's loop is looked up in the resource.
constexpr std::uint32_t kActionIn = 1, kActionLoop = 2, kActionOut = 3, kFillLoopSource = 32;
constexpr std::int32_t kGaugeMargin = 5, kMarkImage = 1121;
// A rectangle's source record: no part index, draw mode 1.
constexpr std::uint8_t kMarkSource[16] = {0xFF, 0xFF, 0xFF, 0xFF, 1};
constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5;
constexpr std::int32_t kMainMenuResource = 26, kBattlePartsResource = 19;
constexpr float kLabelWidth = 468.0f;
// Option 0 shows its texts out of numeric order: row 0 is text 2, row 1 text 1, row 2 text 4, row
// 3 text 3. The row index remains the value that is returned.
constexpr std::int32_t kOptionZeroTexts[4] = {2, 1, 4, 3};
using Vector = GuiActionObject::Vector;

// Null when the manager's main menu is absent or of another type, so callers test the result.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }

// Reads pad 0 and hands both masked words to the screen.
template <typename Screen>
class PadListener : public GuiProduct::HidListener {
public:
    // Confirm and cancel are read from the newly pressed word and movement from the repeated one,
    // so holding a direction keeps moving while holding a button does not decide again. A product
    // of another type or a missing pad is ignored.
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* screen = dynamic_cast<Screen*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!screen || !pad) return;
        GuiManager* manager = getGuiManager();
        screen->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
// The listeners hold no state and find their screen from the call's argument, so one object per
// screen class is enough.
PadListener<GuiMainConfigOptionListNormal> gNormalListener;
PadListener<GuiMainConfigOptionListBar> gBarListener;

void setLabelColour(GuiTextLabel* label, std::uint32_t argb) {
    for (int i = 0; i < 2; ++i) argbToRgba(argb, label->colors[i]);
    label->flags |= kObjectDirty;
}

GuiTextLabel* newTextLabel(float x, float y, std::uint32_t alignment) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 0;
    label->position = Vector{x, y, 0.0f, 1.0f};
    label->alignmentKind = alignment;
    label->boxWidth = std::int32_t(kLabelWidth);
    label->boxHeight = 18;
    setLabelColour(label, 0xFFFFFFFF);
    return label;
}

// Must be the last step of a screen's constructor. update is virtual and here reaches the override
// of the class being constructed, so members it uses, such as trackBar_, have to exist already.
// The screen is closed and updated once before the manager gets to know it.
void finishConstruction(GuiProduct* screen, GuiComponent* root) {
    screen->setRoot(root);
    screen->adoptRootTree();
    screen->close(true);
    screen->update(0.0f);
    root->setOwnerProduct(screen);
    getGuiManager()->addProduct(screen);
}

}  // namespace

void GuiMainConfigOptionList::followState(HidListener* listener) {
    // seenState_ still holds the previous state during this call and is overwritten after it; with
    // the order reversed no change would be noticed.
    onStateChanged(&seenState_, listener);
    seenState_ = stateByte();
}

// The body is stretched to the rows less 4 pixels and the bottom edge sits 2 below that: 4 rows of
// 28 give a body of 108 and an edge at 110, 2 rows of 38 give 72 and 74. Callers pass a member
// array as image, so the patched record lives as long as the screen.
GuiComponent* buildOptionFrame(std::int32_t rowCount, std::uint8_t image[64], std::int32_t rowHeightIndex) {
    GuiResourceProvider* provider = getGuiManager()->getProvider(kMainMenuResource);
    if (!provider) return nullptr;
    GuiActionObject* part = provider->createParts(1419);
    GuiComponent* root = part ? part->asComponent() : nullptr;
    if (!root) {
        delete part;
        return nullptr;
    }
    const float rowHeight = rowHeightIndex == 1 ? 38.0f : 28.0f;
    const float h = float(rowCount) * rowHeight - 4.0f;
    GuiActionObject* second = root->getFirstChild() ? root->getFirstChild()->getNextSibling() : nullptr;
    GuiActionObject* third = second ? second->getNextSibling() : nullptr;
    GuiPrimitive* body = third ? third->asPrimitive() : nullptr;
    auto* rect = util::asRectangle(body);
    if (rect && rect->data) {
        second->setPosition2D(0.0f, h + 2.0f);
        // The heights are written into this copy, which leaves the part's own record as it was.
        std::memcpy(image, rect->data, 64);
        // Region height (offset 28) and display height (offset 36) of the image record.
        const std::int32_t ih = std::int32_t(h);
        std::memcpy(image + 28, &ih, 4);
        std::memcpy(image + 36, &ih, 4);
        rect->setImage(image);
    }
    // A part without the expected children is kept as it is.
    return root;
}

std::int32_t optionRowTextNumber(std::int32_t optionId, std::int32_t row) {
    // Option 0 goes through its table, with 2 for a row outside it. Other options number their
    // rows right after their name: with name number 10, rows 0 and 1 are texts 11 and 12.
    if (optionId == 0) return row >= 0 && row < 4 ? kOptionZeroTexts[row] : 2;
    return GuiMainConfigListImpl::nameNumber(optionId) + 1 + row;
}

// No count may exceed kMaxRows, the size of the label and text arrays. Options 24, 26 and 27 have
// no rows here, so their cursor stays 0 and confirming returns 0.
std::int32_t GuiMainConfigOptionListNormal::rowCountOf(std::int32_t optionId) {
    switch (optionId) {
        case 0: return 4;
        case 12: return 3;
        case 24:
        case 26:
        case 27: return 0;
        default: return 2;
    }
}

GuiMainConfigOptionListNormal::GuiMainConfigOptionListNormal(std::int32_t optionId, std::int32_t value)
    : GuiMainConfigOptionList(optionId), cursor_(value) {
    setDrawLayer(6);
    setFlags(0x180, true);
    GuiManager* manager = getGuiManager();
    rowCount_ = rowCountOf(optionId);
    const std::int32_t heightIndex = manager->isLargeFont() ? 1 : 0;
    rowHeight_ = heightIndex ? 38.0f : 28.0f;
    // The value doubles as the starting row; one outside the list, such as 5 among 2 rows, starts
    // at row 0.
    if (cursor_ < 0 || cursor_ >= rowCount_) cursor_ = 0;
    GuiComponent* root = buildOptionFrame(rowCount_, frameImage_, heightIndex);
    if (!root) root = new GuiFrame();
    const bool cutTexts = (configAppOptionWord() & 4u) != 0;
    const float scale = heightIndex ? 4.0f / 3.0f : 1.0f;
    for (std::int32_t i = 0; i < rowCount_; ++i) {
        const std::int32_t number = optionRowTextNumber(optionId, i);
        char id[24];
        std::snprintf(id, sizeof id, "$f_con_%02d", number);
        rowTexts_[i].set(id);
        // With bit 4 of the option word set, texts 69 and 70 are shortened at their parenthesis.
        // This has to precede the label below, which measures the final text. The language index
        // is asked for only once an area is known, else 0 is used.
        if (cutTexts && (number == 69 || number == 70)) {
            char cut[512];
            std::snprintf(cut, sizeof cut, "%s", rowTexts_[i].text() ? rowTexts_[i].text() : "");
            util::cutAtOpeningParenthesis(cut, main::peekArea() >= 0 ? main::getLanguageIndex() : 0);
            rowTexts_[i].copyFrom(cut);
        }
        GuiTextLabel* label =
            newTextLabel(692.0f, 4.0f + float(i) * rowHeight_ + (heightIndex ? 3.0f : 2.0f), 5);
        label->textId = rowTexts_[i].text();
        label->scalePivotX = 234.0f;
        const float width = float(manager->measureTextWidth(label->textId));
        // Text too wide for the 468 pixel box is squeezed in width while its height keeps the
        // font's scale. In big font a width of 400 would become 533, so scaleX drops to 468 / 400
        // = 1.17 and scaleY stays 4/3. The pivot at 234, half the box, keeps the text centred. A
        // width of 0 counts as fitting, so the division never sees it.
        const bool fits = width * scale < kLabelWidth;
        label->scaleX = fits ? scale : kLabelWidth / width;
        label->scaleY = scale;
        // Squeezed or big-font text draws scaled.
        if (!fits || manager->isLargeFont()) label->textOptions |= 0x20u;
        root->appendChild(label);
        rowLabels_[i] = label;
    }
    finishConstruction(this, root);
}

void GuiMainConfigOptionListNormal::update(float ms) {
    GuiProduct::update(ms);
    followState(&gNormalListener);
}

void GuiMainConfigOptionListNormal::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    // Confirm is tested first and wins when both buttons arrive together.
    if (pressed & io::confirmButtonMask) {
        result_ = cursor_;
        close(false);
        manager->playSE(kSoundDecide);
        // The button glyphs change before the menu takes the result.
        if (optionId == 25) {
            util::setOptionValue(25, result_);
            util::applyOption(25);
        }
        if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
        return;
    }
    if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
        return;
    }
    // Guards the remainders below against a division by zero for options without rows.
    if (rowCount_ <= 0) return;
    // The cursor wraps at both ends: with 3 rows, up from row 0 gives (0 + 2) % 3 = 2 and down
    // from row 2 gives 0. Up wins over down.
    if (moves & io::pad::kLeftButtonUp)
        cursor_ = (cursor_ + rowCount_ - 1) % rowCount_;
    else if (moves & io::pad::kLeftButtonDown)
        cursor_ = (cursor_ + 1) % rowCount_;
    else
        return;
    updateHelp();
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

void GuiMainConfigOptionListNormal::updateHelp() {
    // Option 23 explains itself with one help text for all rows; the others have one per row,
    // named like the row's text plus "h".
    const std::int32_t number =
        optionId == 23 ? GuiMainConfigListImpl::nameNumber(23) : optionRowTextNumber(optionId, cursor_);
    char id[24];
    std::snprintf(id, sizeof id, "$f_con_%02dh", number);
    help_.set(id);
    if ((configAppOptionWord() & 4u) != 0 && (number == 69 || number == 70)) {
        std::snprintf(helpCut_, sizeof helpCut_, "%s", help_.text() ? help_.text() : "");
        util::cutFirstSentence(helpCut_, main::peekArea() >= 0 ? main::getLanguageIndex() : 0);
        help_.copyFrom(helpCut_);
    }
    getGuiManager()->setHelpText(help_.text(), nullptr, false);
}

// The text is centred in its box, so the cursor follows its drawn width: 200 pixels at scale 1
// start 134 into the box, and the cursor stands 30 left of that. Without a root or a label the
// origin is returned.
void GuiMainConfigOptionListNormal::getCursorRect(Vector* out) {
    *out = Vector{0.0f, 0.0f, 0.0f, 1.0f};
    GuiComponent* root = getRoot();
    GuiTextLabel* label = rowLabel(cursor_);
    if (!root || !label) return;
    const float width = float(getGuiManager()->measureTextWidth(label->textId));
    float x = root->position.x + label->position.x + (kLabelWidth - width * label->scaleX) / 2.0f;
    const float y = root->position.y + label->position.y;
    *out = Vector{x - 30.0f, y + 12.0f, 0.0f, 1.0f};
}

GuiMainConfigTrackBar::GuiMainConfigTrackBar(std::uint32_t stepCount)
    : stepCount_(stepCount == 0 ? 1 : stepCount), value_(std::int32_t(stepCount_ / 2)) {
    // The fill runs over 1800 units, two for each of 900 pixels: 8 steps make 225 units a step, 10
    // make 180. span is 906 in both cases, the 900 and 6 more.
    const float w = 900.0f / float(stepCount_);
    const std::int32_t unit = std::int32_t(w * 2.0f);
    const std::int32_t span = std::int32_t(float(stepCount_) * w) + 6;
    GuiResourceProvider* provider = getGuiManager()->getProvider(kBattlePartsResource);
    GuiActionObject* part = provider ? provider->createParts(2179) : nullptr;
    if (part && !part->asComponent()) {
        delete part;
        part = nullptr;
    }
    const std::uint8_t* markImage = nullptr;
    if (part) {
        appendChild(part);
        frame_ = util::asFrame(part);
        // These pieces are not wanted in the bar. findById may return the part itself, which must
        // not be deleted, and a child is detached before its deletion so that the tree keeps no
        // pointer to it.
        for (std::int32_t id : {566, 2187, 711})
            if (GuiActionObject* child = GuiActionObject::findById(part, id); child && child != part) {
                child->detach();
                delete child;
            }
        GuiActionObject* fill = GuiActionObject::findById(part, 2182);
        if (fill) keepLoopOnly(fill);
        markImage = provider->findImagePart(kMarkImage);
        dropOwnActions(part);
        if (frame_) frame_->growWidth(span - 192);
        if (GuiActionObject* holder = GuiActionObject::findById(part, 2180))
            for (GuiActionObject* c = holder->getFirstChild(); c; c = c->getNextSibling())
                if (GuiPrimitive* primitive = c->asPrimitive(); primitive && primitive->asNineGrid()) {
                    primitive->asNineGrid()->width = span + 110;
                    primitive->flags |= kObjectDirty;
                    break;
                }
        // Without the fill piece there is no gauge, and gaugeTarget then answers from
        // plainTarget_.
        if (fill) {
            gauge_ = new GuiGauge(1, fill, kGaugeMargin);
            gauge_->setMaximum(unit * std::int32_t(stepCount_));
            gauge_->setValue(float(unit * value_), false);
            appendChild(gauge_);
        }
    }
    // Comes after the gauge, whose barLength sets the spacing. A single step has no inner boundary
    // to mark.
    if (frame_ && markImage && stepCount_ > 1) addMarks(markImage);
    addAction(GuiAction::createDefaultIn(kActionIn));
    addAction(GuiAction::createDefaultOut(kActionOut));
    plainTarget_ = unit * value_;
}

// The fill keeps its loop alone (its action 32 as 2) and plays it again as its in and out.
void GuiMainConfigTrackBar::keepLoopOnly(GuiActionObject* fill) {
    const GuiAction* loop = nullptr;
    for (Gf::GfListNode* n = fill->actions.head; n; n = n->next)
        if (static_cast<GuiAction*>(n)->id == kFillLoopSource) loop = static_cast<GuiAction*>(n);
    if (!loop) {
        dropOwnActions(fill);
        return;
    }
    // The copy is made before dropOwnActions, which deletes the action that loop points to.
    GuiAction* kept = GuiAction::create(kActionLoop, loop->tracks, loop->trackCount, loop->playFlags);
    dropOwnActions(fill);
    if (!kept) return;
    fill->addAction(kept);
    GuiActionObject::copyActionAs(fill, kActionIn, kActionLoop);
    GuiActionObject::copyActionAs(fill, kActionOut, kActionLoop);
}

void GuiMainConfigTrackBar::dropOwnActions(GuiActionObject* object) {
    // Its own list only: removeActions would also walk the children.
    while (Gf::GfListNode* n = object->actions.head) {
        auto* a = static_cast<GuiAction*>(n);
        object->stopAction(a->id);
        object->actions.remove(n);
        delete a;
    }
}

// A mark at each inner step boundary, beneath the frame's own pieces.
void GuiMainConfigTrackBar::addMarks(const std::uint8_t* image) {
    // The spacing is a whole number: a length of 714 with 8 steps gives 89, so the marks stand at
    // 84, 173 and so on up to 618.
    const std::int32_t length = gauge_ ? gauge_->barLength + 2 * kGaugeMargin : 714;
    const std::int32_t d = length / std::int32_t(stepCount_);
    std::vector<GuiActionObject*> pieces;
    // The frame's pieces are taken off and appended again after the marks, which puts the marks
    // first in child order.
    while (GuiActionObject* c = frame_->getFirstChild()) {
        c->detach();
        pieces.push_back(c);
    }
    markCount_ = std::int32_t(stepCount_) - 1;
    marks_ = new GuiPrimitiveRectangle*[std::size_t(markCount_)]();
    for (std::int32_t k = 1; k <= markCount_; ++k) {
        auto* mark = new GuiPrimitiveRectangle();
        mark->setSource(kMarkSource);
        mark->setImage(image);
        mark->position = Vector(float(k * d - 5), 1.0f, 0.0f, 1.0f);
        mark->flags |= kObjectDirty;
        frame_->appendChild(mark);
        marks_[k - 1] = mark;
    }
    for (GuiActionObject* c : pieces) frame_->appendChild(c);
}

// Frees the pointer array alone; the marks themselves are children of the frame.
GuiMainConfigTrackBar::~GuiMainConfigTrackBar() { delete[] marks_; }

std::int32_t GuiMainConfigTrackBar::gaugeTarget() const { return gauge_ ? gauge_->getTarget() : plainTarget_; }

void GuiMainConfigTrackBar::setValue(std::int32_t step) {
    // The step is not clamped here; handleInput keeps it within 0 and stepCount.
    if (step == value_) return;
    const std::int32_t target = std::int32_t(900.0f / float(stepCount_) * 2.0f * float(step));
    plainTarget_ = target;
    if (gauge_) gauge_->setValue(target, false);
    value_ = step;
}

void GuiMainConfigTrackBar::setFraction(float f) {
    // 0.5 gives 900 of the 1800 units. value_ is untouched, so a later setValue with the current
    // step returns early and leaves this fill.
    const std::int32_t target = std::int32_t(f * 900.0f * 2.0f);
    plainTarget_ = target;
    if (gauge_) gauge_->setValue(target, false);
}

GuiMainConfigOptionListBar::GuiMainConfigOptionListBar(std::int32_t optionId, std::int32_t value)
    : GuiMainConfigOptionList(optionId), value_(value) {
    setDrawLayer(6);
    setFlags(0x180, true);
    const std::int32_t heightIndex = getGuiManager()->isLargeFont() ? 1 : 0;
    GuiComponent* root = buildOptionFrame(1, frameImage_, heightIndex);
    if (!root) root = new GuiFrame();
    // Option 5 has 8 steps and option 9 has 10. The bar starts at half, so it is set to 0 here and
    // fills up to the value when the screen becomes active.
    trackBar_ = new GuiMainConfigTrackBar(optionId == 5 ? 8u : optionId == 9 ? 10u : 1u);
    trackBar_->setValue(0);
    trackBar_->position = Vector{156.0f, 13.0f, 0.0f, 1.0f};
    root->appendChild(trackBar_);
    finishConstruction(this, root);
}

void GuiMainConfigOptionListBar::onActivate() {
    char id[24];
    std::snprintf(id, sizeof id, "$f_con_%02dh", GuiMainConfigListImpl::nameNumber(optionId));
    getGuiManager()->setHelpText(id, nullptr, false);
}

void GuiMainConfigOptionListBar::update(float ms) {
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    // Compares against the state seen at the last update, so it has to run before followState
    // stores the new one.
    if (before != stateByte() && stateByte() == kActive) trackBar_->setValue(value_);
    followState(&gBarListener);
}

void GuiMainConfigOptionListBar::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    GuiManager* manager = getGuiManager();
    if (pressed & io::confirmButtonMask) {
        result_ = value_;
        close(false);
        manager->playSE(kSoundDecide);
        return;
    }
    if (pressed & io::cancelButtonMask) {
        close(false);
        manager->playSE(kSoundCancel);
        return;
    }
    // The bar stops at its ends instead of wrapping; a push past an end leaves next unchanged, so
    // nothing is written and no sound plays.
    std::int32_t next = value_;
    if ((moves & io::pad::kLeftButtonLeft) && value_ > 0)
        next = value_ - 1;
    else if ((moves & io::pad::kLeftButtonRight) && value_ < std::int32_t(trackBar_->stepCount()))
        next = value_ + 1;
    if (next == value_) return;
    value_ = next;
    trackBar_->setValue(value_);
    // Every step is written at once; the menu puts the old value back after a cancel.
    util::setOptionValue(optionId, value_);
    util::applyOption(optionId);
    manager->updateFingerCursor();
    manager->playSE(kSoundCursor);
}

// The cursor stays 40 pixels left of the bar whatever the value.
void GuiMainConfigOptionListBar::getCursorRect(Vector* out) {
    GuiComponent* root = getRoot();
    *out = Vector{root ? root->position.x + 116.0f : 116.0f, root ? root->position.y + 13.0f : 13.0f, 0.0f, 1.0f};
}

}  // namespace vireo::gui
