/*
 * Runs the inn dialog in which the player picks the hour to rest until, then publishes the pick as
 * a result for others to act on. The constructor builds the price message and the hour frame,
 * records what was on screen before and shows the HP window and money plate. Buttons move the
 * cursor hour or set the result, and the next update closes the dialog and puts the surroundings
 * back. The recording has to come before the showing, or the dialog would take its own changes for
 * the earlier state. The steps on state_ make the closing work run once.
 */
#include <app/common/gui/product/tarka/field/InnMenu.h>

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/ports/GuiScriptCalls.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/field/FieldLabelText.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/gui/util/GuiTreeUtil.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstring>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kResource = 19;  // "gr_btlparts01"
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::int32_t kSoundCursor = 5, kSoundDecide = 52, kSoundCancel = 53;
constexpr std::uint32_t kLargeTextFlag = 0x20;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void playSound(std::int32_t type) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

// Null without a manager and also when the manager's field menu is of another class, so callers
// test the result before use.
FieldMenu* fieldMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<FieldMenu*>(manager->getFieldMenu()) : nullptr;
}

// A product still playing its opening counts as up, and a null one does not, so the constructor
// can pass lookups straight in.
bool isUp(const GuiProduct* product) {
    return product != nullptr &&
           (product->stateByte() == GuiProduct::kOpening || product->stateByte() == GuiProduct::kActive);
}

ClockMenu* fieldClock() {
    FieldMenu* menu = fieldMenu();
    return menu ? menu->getClockMenu() : nullptr;
}

// Looked up anew on each call instead of being kept, so a window that has gone yields null here
// and not a stale row.
GuiBattleHpQvtWindowMember* firstHpRow() {
    GuiManager* manager = getGuiManager();
    GuiBattleHpQvtWindow* window = manager ? manager->getHpQvtWindow() : nullptr;
    return window ? window->member(0) : nullptr;
}

std::int32_t innPrice() {
    GuiInterface* frame = getGuiInterface();
    IGuiFieldInterface* field = frame ? frame->fieldInterfaceB : nullptr;
    std::int32_t price = InnMenu::kDefaultPrice;
    // A failed read may have touched the variable, so the default is assigned again below. The
    // warning is logged once, however often the inn is opened.
    if (field == nullptr || !field->readFieldGlobalInt(InnMenu::kPriceEntry, &price)) {
        static Varn::Kiva::Engine::SaidOnce said;
        said.Log("[InnMenu] no field global parameters: the price is 2000", 2);
        price = InnMenu::kDefaultPrice;
    }
    return price;
}

}  // namespace

// ---- the hour frame ----

InnMenuSetTimeFrame::InnMenuSetTimeFrame(std::int32_t hour) {
    // Without the resource the tree, label and arrows stay null. The setters test for that, so the
    // frame then still works as an empty component with its in and out actions.
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    if (provider != nullptr) tree_ = provider->createParts(kParts);
    if (tree_ != nullptr) {
        appendChild(tree_);
        hourLabel_ = util::findLabel(GuiActionObject::findById(tree_, kHourLabel));
        upArrow_ = GuiActionObject::findById(tree_, kUpArrow);
        downArrow_ = GuiActionObject::findById(tree_, kDownArrow);
    }
    addAction(GuiAction::createDefaultIn(kActionIn));
    addAction(GuiAction::createDefaultOut(kActionOut));
    // Comes after the label lookup, because the text is handed to the label in here.
    setHour(hour);
}

void InnMenuSetTimeFrame::setHour(std::int32_t hour) {
    // "%02d:00" in its 6 bytes.
    const auto h = std::uint32_t(hour < 0 ? 0 : hour) % 100;
    // Two digits by hand: hour 7 gives "07:00", a negative hour reads "00:00", and the modulo
    // keeps 100 and more from leaving the digit range. The copy below takes four bytes, so it
    // brings the terminator and fills the buffer exactly.
    hourText_[0] = char('0' + h / 10);
    hourText_[1] = char('0' + h % 10);
    std::memcpy(hourText_ + 2, ":00", 4);
    if (hourLabel_ != nullptr) {
        // The label points into this object's own buffer, which is rewritten in place, so the
        // dirty flag is what announces the new text.
        hourLabel_->textId = hourText_;
        hourLabel_->flags |= kObjectDirty;
    }
    // The script gets the hour as passed in, not the value reduced for the display.
    if (GuiBattleHpQvtWindowMember* row = firstHpRow()) row->showNumber(callScriptWithValue(nullptr, "scm_inn_hp", hour));
}

void InnMenuSetTimeFrame::setArrowBright(bool bright, bool up) {
    // The level is recorded even when the arrow part is missing, so arrowLevel answers without the
    // resource. The dim level 0.25 becomes the grey 64 (63.75 plus 0.5, cut).
    const float level = bright ? 1.0f : kDim;
    (up ? upLevel_ : downLevel_) = level;
    GuiActionObject* arrow = up ? upArrow_ : downArrow_;
    if (arrow == nullptr) return;
    const auto c = std::uint8_t(level * 255.0f + 0.5f);
    arrow->setColor(c, c, c, 255);
}

void InnMenuSetTimeFrame::setLargeText(bool on) {
    if (hourLabel_ == nullptr) return;
    if (on)
        hourLabel_->textOptions |= kLargeTextFlag;
    else
        hourLabel_->textOptions &= ~kLargeTextFlag;
}

// ---- the inn ----

InnMenu::InnMenu(GuiProduct* owner, std::int32_t startHour)
    : GuiProduct("#InnMenu"), owner_(owner), cursorHour_(startHour), startHour_(startHour) {
    Printer::GetInstance()->Print(3, "InnMenu() 0x%016llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(6);
    setFlags(kFlagKeepDrawOrder, true);
    GuiManager* manager = getGuiManager();
    auto* root = new GuiFrame();
    setRoot(root);

    std::string pattern;
    resolvedText(&pattern, "$inn_bg01");
    // The one number put into the price pattern. The finished text is also kept in priceText_.
    const GuiTextArgument price{GuiString::emptyText(), innPrice()};
    char text[256] = {};
    util::localizeTextCodes(text, sizeof text, pattern.c_str(), &price, 1);
    priceText_ = text;
    messageWindowId_ = manager ? manager->createNamedSystemMessage("InnMenuWindow", 0, 0, 20, 2, text, false, 0.0f, 0,
                                                                   0, 4, 0, false, 4)
                               : -1;
    // These defaults stand when no window was made or found: the frame then sits relative to the
    // origin at normal scale.
    float width = 0.0f, windowX = 0.0f, windowY = 0.0f, sx = 1.0f, sy = 1.0f;
    auto* window = manager ? dynamic_cast<GuiMessageWindow*>(manager->findProduct(messageWindowId_, false)) : nullptr;
    if (window != nullptr) {
        window->setPlacement(1, 1);
        window->setDrawLayer(8);
        window->setFlags(kFlagAutoDestroy, true);
        width = float(window->getScaledWidth());
        if (GuiComponent* windowRoot = window->getRoot()) {
            windowX = windowRoot->position.x;
            windowY = windowRoot->position.y;
            sx = windowRoot->scaleX;
            sy = windowRoot->scaleY;
        }
    }

    timeFrame_ = new InnMenuSetTimeFrame(startHour);
    if (manager && manager->isLargeFont()) {
        timeFrame_->setLargeText(true);
        timeFrame_->scaleX = sx;
        timeFrame_->scaleY = sy;
    }
    const std::int32_t lineHeight = manager ? GuiFont::lineHeight(manager->getFont(0)) : 0;
    const std::int32_t half = std::int32_t(width) >> 1;
    // Centred on the window's width and set five line steps below its top, with each part cut to
    // whole units. With a line height of 20, scale 1 and the window at y 0, that is 14 + 5 * (20 +
    // 8) = 154.
    timeFrame_->position = Vector(float(std::int32_t(float(half) + windowX)),
                                  float(std::int32_t(windowY + 14.0f +
                                                     5.0f * float(std::int32_t(float(lineHeight) * sy) +
                                                                  std::int32_t(8.0f * sy)))),
                                  0.0f, 1.0f);
    timeFrame_->flags |= kObjectDirty;
    root->appendChild(timeFrame_);
    // The cursor begins on the start hour, so there is nothing earlier to go down to. A start at
    // 6:00 is also the last hour, and then both arrows are dim.
    timeFrame_->setArrowBright(false, false);
    if (startHour_ == kLastHour) timeFrame_->setArrowBright(false, true);

    // Both flags have to be read before the HP window is shown below. Otherwise it would count as
    // having been up and would stay after the inn.
    fieldMenuWasUp_ = isUp(fieldMenu());
    hpWindowWasUp_ = manager != nullptr && isUp(manager->getHpQvtWindow());
    if (FieldMenu* menu = fieldMenu()) {
        ClockMenu* clock = menu->getClockMenu();
        // The mode is saved before the clock is moved, and update hands it back after the choice.
        savedClockMode_ = clock ? std::int32_t(clock->positionMode()) : 0;
        if (clock) clock->setPosition(1);
    }
    if (manager) manager->showHideFieldHpQvtWindow(true);
    api::showDovinPlate(0, nullptr, 1);

    root->setOwnerProduct(this);
    // close takes this state as the sign of the priming call and leaves the message window and
    // field menu alone. It is set again afterwards so that the dialog starts out closed whatever
    // the close did to it.
    setState(kCreatedClosed);
    close(true);
    setState(kCreatedClosed);
    update(0.0f);
    if (manager) manager->addProduct(this);
}

InnMenu::~InnMenu() { Printer::GetInstance()->Print(3, "~InnMenu() 0x%016llx", addressOf(this)); }

void InnMenu::onButton1(bool) {
    if (state_ != kChoosing) return;
    const std::int32_t cursor = cursorHour_;
    // Hours wrap at 24, so 23 goes on to 0. From 0 to 6 the limit is 6, which stops the step to 7.
    // From 7 on the limit of 30 is out of reach and the cursor runs freely to midnight.
    const std::int32_t next = (cursor + 1) % 24;
    const std::int32_t limit = cursor <= kLastHour ? kLastHour : 30;
    if (next > limit) return;
    cursorHour_ = next;
    timeFrame_->setHour(next);
    playSound(kSoundCursor);
    // The arrows change just at the ends of the range: reaching 6:00 dims up, and leaving the
    // start hour brightens down.
    if (next == kLastHour && cursor != kLastHour) timeFrame_->setArrowBright(false, true);
    if (cursor == startHour_ && next != startHour_) timeFrame_->setArrowBright(true, false);
}

void InnMenu::onButton2(bool) {
    if (state_ != kChoosing) return;
    const std::int32_t cursor = cursorHour_;
    // Past midnight the cursor reads below the start hour: the start lies a day back.
    const std::int32_t lower = cursor < startHour_ ? startHour_ - 24 : startHour_;
    // With a start of 20 and the cursor at 0, the lower bound is -4, so -1 passes and the cursor
    // goes back to 23. At 20 itself, 19 is below 20 and the press is ignored.
    if (cursor - 1 < lower) return;
    // Adding 23 steps back by one without a negative remainder.
    const std::int32_t next = (cursor + 23) % 24;
    cursorHour_ = next;
    timeFrame_->setHour(next);
    playSound(kSoundCursor);
    if (next == startHour_ && cursor != startHour_) timeFrame_->setArrowBright(false, false);
    if (cursor == kLastHour && next != kLastHour) timeFrame_->setArrowBright(true, true);
}

void InnMenu::onButton5() {
    if (state_ != kChoosing) return;
    // Records the choice and nothing more. The closing is left to update, and the new state blocks
    // further buttons until then.
    result_ = cursorHour_;
    playSound(kSoundDecide);
    state_ = kDecided;
}

void InnMenu::onButton6() {
    if (state_ != kChoosing) return;
    result_ = kCancelled;
    playSound(kSoundCancel);
    state_ = kDecided;
}

void InnMenu::update(float ms) {
    // The state before and after the base update is what the listener is told about, so lastState_
    // has to be saved before it is overwritten.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &listener_);
    if (state_ != kDecided) return;
    (owner_ ? owner_ : this)->close(false);
    // From here on the surroundings are put back: the clock's old mode, no preview on the HP row,
    // and the HP window hidden unless it was up before. kDone then keeps this from running again.
    if (ClockMenu* clock = fieldClock()) clock->setPosition(savedClockMode_);
    if (GuiBattleHpQvtWindowMember* row = firstHpRow()) row->showNumber(0);
    if (GuiManager* manager = getGuiManager(); manager != nullptr && !hpWindowWasUp_)
        manager->showHideFieldHpQvtWindow(false);
    api::closeDovinPlate();
    state_ = kDone;
}

void InnMenu::open(bool immediate, bool withInput) {
    GuiManager* manager = getGuiManager();
    GuiProduct* window = manager && messageWindowId_ > 0 ? manager->findProduct(messageWindowId_, false) : nullptr;
    if (window != nullptr) {
        // The price message is shown but deactivated at once, before the dialog itself opens.
        window->open(false, true);
        window->deactivate();
    }
    GuiProduct::open(immediate, withInput);
    if (FieldMenu* menu = fieldMenu()) menu->open(false, true);
}

void InnMenu::close(bool immediate) {
    // The priming close of the build leaves the others as they are.
    const bool priming = stateByte() == kCreatedClosed;
    GuiManager* manager = getGuiManager();
    GuiProduct* window = manager && messageWindowId_ > 0 && !priming ? manager->findProduct(messageWindowId_, false)
                                                                     : nullptr;
    if (window != nullptr) window->close(immediate);
    GuiProduct::close(immediate);
    // A field menu that was up before the inn stays. Otherwise open brought it up, and it is
    // closed again here, with its animation even when the dialog closes at once.
    if (FieldMenu* menu = priming || fieldMenuWasUp_ ? nullptr : fieldMenu()) menu->close(false);
}

}  // namespace vireo::gui::tarka::field
