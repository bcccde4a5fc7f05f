/*
 * Turns a text id, with or without a parameter, into a line in the marquee and opens or closes the
 * window to match. Both setters cut and store the ids first and then call showText(), which looks
 * at shown_ to either open the window or start the hide timer that update() runs. On the way
 * showText() shifts the bar's parts for a wide title, once per window, and fits the marquee to the
 * mode and the font size. The field width is kept at file level, so it outlasts a window.
 */
#include <app/common/gui/product/hud/GuiHelpWindow.h>

#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/main/RegionSettings.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::int32_t kBuiltTextSize = 129;  // 128 characters and the terminator
constexpr float kBigScale = 4.0f / 3.0f;
constexpr std::int32_t kWideWidth = 972, kNarrowWidth = 720;

// The text field's width at its last layout, shared by every help window (there is one).
std::int32_t gRememberedWidth = kWideWidth;

void cut(char (&out)[GuiHelpWindow::kIdSize], const char* text) {
    std::snprintf(out, sizeof out, "%s", text ? text : "");
}

void moveX(GuiActionObject* object, float by) {
    if (!object) return;
    object->position.x += by;
    object->flags |= kObjectDirty;
}

}  // namespace

std::int32_t GuiHelpWindow::rememberedWidth() { return gRememberedWidth; }

GuiHelpWindow::GuiHelpWindow(GuiResourceProvider* provider) : GuiResidentScreen(kAccessHelpWindow, provider) {
    setName("#HelpWindow");
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning, true);
    GuiManager* manager = getGuiManager();
    auto* root = new GuiFrame();
    bar_ = provider ? provider->createParts(kBarPart) : nullptr;
    if (bar_) {
        bar_->position = GuiActionObject::Vector{96.0f, 60.0f, 0.0f, 1.0f};
        bar_->flags |= kObjectDirty;
        root->appendChild(bar_);
        GuiActionObject* holder = GuiActionObject::findById(bar_, kTitleHolder);
        title_ = util::asLabel(holder ? GuiActionObject::findById(holder, kTitlePart) : nullptr);
    }
    const bool big = manager && manager->isLargeFont();
    // 729 is 972 * 18 / 24, the same reduction layoutWidth() makes: drawn at 4/3 scale it covers
    // 972 again.
    marquee_ = new GuiMarquee(manager ? &manager->getFont(1) : nullptr, big ? 729 : kWideWidth, 0);
    setMarqueeOption();
    marquee_->addAction(GuiAction::createQuickFadeIn(kActionIn));
    marquee_->addAction(GuiAction::createQuickFadeOut(kActionOut));
    root->appendChild(marquee_);
    setRoot(root);
    adoptRootTree();
    setBigFont(big);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
}

GuiHelpWindow::~GuiHelpWindow() = default;

void GuiHelpWindow::setMarqueeOption() {
    // The GUI can start before the region settings are read; the option follows at the
    // first text then.
    if (marquee_ && main::isRegionSettingsReady()) marquee_->spacing = main::getLanguage() != 0 ? 2 : 1;
}

// Scale and place change here; the width that belongs to the scale is worked out in layoutWidth()
// from bigFont_.
void GuiHelpWindow::setBigFont(bool big) {
    if (marquee_) {
        marquee_->bigFont = big;
        marquee_->scaleX = marquee_->scaleY = big ? kBigScale : 1.0f;
        marquee_->position = GuiActionObject::Vector{188.0f, big ? 51.0f : 57.0f, 0.0f, 1.0f};
        marquee_->flags |= kObjectDirty;
    }
    bigFont_ = big;
}

void GuiHelpWindow::setText(const char* textId) {
    char id[kIdSize];
    cut(id, textId);
    // The ids are compared after the cut, so two that share their first 15 characters count as
    // one. An id last shown with a parameter differs from the same id alone, hence the test on
    // second_.
    if (std::strcmp(id, shown_) == 0 && second_[0] == '\0') return;
    std::memcpy(shown_, id, sizeof shown_);
    second_[0] = '\0';
    GuiString text;
    text.set(shown_);
    showText(text.text());
}

void GuiHelpWindow::setTextWithParameter(const char* textId, const char* parameterId) {
    char id[kIdSize], parameter[kIdSize];
    cut(id, textId);
    cut(parameter, parameterId);
    if (std::strcmp(id, shown_) == 0 && std::strcmp(parameter, second_) == 0) return;
    std::memcpy(shown_, id, sizeof shown_);
    std::memcpy(second_, parameter, sizeof second_);
    GuiString text, filling;
    text.set(shown_);
    filling.set(second_);
    GuiTextArgument argument;
    argument.text = filling.text();
    char built[kBuiltTextSize] = {};
    util::localizeTextCodes(built, sizeof built, text.text() ? text.text() : "", &argument, 1);
    showText(built);
}

void GuiHelpWindow::adjustTitle() {
    if (layoutAdjusted_) return;
    // Set before any work: the shift is added to the current positions, so a second pass would
    // move the parts again.
    layoutAdjusted_ = true;
    GuiManager* manager = getGuiManager();
    const char* title = titleText_.text();
    if (!manager || !title) return;
    const std::int32_t width = GuiFont::textWidth(manager->getFont(1), 0, title, false, 0);
    if (width <= kTitleWidth) return;
    // Half the excess in whole units: a title 80 wide gives (80 - 54) / 2 = 13.
    const float d = float((width - kTitleWidth) / 2);
    moveX(GuiActionObject::findById(bar_, kLeftDecoration), -d);
    moveX(GuiActionObject::findById(bar_, kRightDecoration), -d);
    moveX(GuiActionObject::findById(bar_, kTextField), d);
}

void GuiHelpWindow::layoutWidth() {
    // Without a bar or its text field the width of the last layout stands.
    float width = float(gRememberedWidth);
    if (GuiActionObject* field = bar_ ? GuiActionObject::findById(bar_, kTextField) : nullptr) {
        const bool narrow = mode_ == 1;
        field->scaleX = narrow ? 0.58f : 1.0f;
        field->scaleY = 1.0f;
        field->flags |= kObjectDirty;
        gRememberedWidth = narrow ? kNarrowWidth : kWideWidth;
        width = float(gRememberedWidth);
    }
    // The marquee is drawn at 4/3 scale in the big font, so its own width shrinks to match: 972
    // becomes 729 and 720 becomes 540.
    if (bigFont_) width = width * 18.0f / 24.0f;
    if (marquee_) marquee_->width = std::int32_t(width);
}

void GuiHelpWindow::showText(const char* text) {
    titleText_.set("$btl_help");
    if (title_) {
        title_->textId = titleText_.text();
        title_->flags |= kObjectDirty;
    }
    adjustTitle();
    layoutWidth();
    setMarqueeOption();
    if (marquee_) {
        // The place is saved and put back around the new text and the scroll start, so the line
        // begins at its set position whatever those calls do to it.
        const GuiActionObject::Vector home = marquee_->position;
        marquee_->setText(text);
        marquee_->startScroll(kScrollWait, 0.0f);
        marquee_->position = home;
        marquee_->flags |= kObjectDirty;
    }
    // A new text within the hide delay stops the timer, so going from one text to the next through
    // a cleared one does not close the window.
    if (shown_[0] != '\0') {
        hiding_ = false;
        hideElapsed_ = 0.0f;
        open(false, true);
    } else {
        hiding_ = true;
        hideElapsed_ = 0.0f;
    }
}

void GuiHelpWindow::update(float ms) {
    if (hiding_) {
        hideElapsed_ += ms;
        // With frames of 16 ms the close comes on the seventh, at 112 ms.
        if (hideElapsed_ >= kHideDelay) {
            close(false);
            hiding_ = false;
        }
    }
    GuiProduct::update(ms);
}

void GuiHelpWindow::open(bool immediate, bool withInput) {
    // Read before the base call, which can change the state.
    const bool wasOpen = stateByte() == kOpening || stateByte() == kActive;
    GuiProduct::open(immediate, withInput);
    if (!wasOpen) layoutWidth();
}

void GuiHelpWindow::onManagerNotify(std::int32_t kind, std::int32_t value, std::int32_t) {
    if (kind == 0) setBigFont(value != 0);
}

}  // namespace vireo::gui
