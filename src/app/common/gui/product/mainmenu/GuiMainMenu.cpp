/*
 * Runs the main menu's frame, with its background, help line and status labels, around one
 * sub-screen at a time. open requests a snapshot, plays the mode's sound and makes the sub-screen;
 * update advances the fade, removes a sub-screen that has closed and makes the next. close begins
 * a shutdown in stages, which updateClosing finishes once the hand-over is done. The mode selects
 * labels, sound and decorations, while menuFlags_ records what must later be undone or resumed,
 * such as the HP window's layout or a pending mode switch. Other screens are remembered by id,
 * because the manager may destroy them first.
 */
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/mainmenu/ShopBgProduct.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/product/mainmenu/GuiMainMenuScreens.h>
#include <app/common/gui/product/mainmenu/GuiMainTopMenu.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextCompose.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

// The frame and the root use the same two ids, so updateClosing can stop the in action and start
// the out action by number.
constexpr std::uint32_t kActionIn = 1, kActionOut = 3;
constexpr std::uint32_t kLabelColour = 0xFFDCDCDC;
constexpr float kLabelStartX = 108.0f, kLabelGap = 18.0f;
constexpr std::int32_t kHpMenuLayout = 4;
constexpr std::int32_t kDrawLayer = 6;
constexpr std::int32_t kBattlePartsResource = 19;


// Copies at most size - 1 bytes and always ends the text: with size 4, "abcdef" becomes "abc". A
// null text gives an empty one; size must be at least 1.
void copyText(char* out, std::size_t size, const char* text) {
    const std::size_t length = text ? strnlen(text, size - 1) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

// Ignores null, so callers may name a label or part that the current mode never created.
void hide(GuiActionObject* object, bool hidden) {
    if (object) object->setHidden(hidden);
}

// Which header labels a mode creates (the header text label always).
struct ModeRow {
    bool money, gp, items, hidden;
    std::int32_t sound;
};
constexpr std::int32_t kOpen = 14, kShop = 98, kPause = 166;
// Indexed by mode, so the order of the rows carries the meaning. Mode 3 gets money, GP and item
// count with sound 98; mode 6 gets none of them and sound 166. If kModeCount grows without a new
// row here, the added mode has no labels and sound 0.
constexpr ModeRow kModes[GuiMainMenu::kModeCount] = {
    {true, false, false, true, kOpen},   {false, false, false, false, kOpen}, {true, false, false, true, kOpen},
    {true, true, true, false, kShop},    {true, false, false, true, kOpen},   {false, false, false, false, kOpen},
    {false, false, false, false, kPause}, {true, false, false, true, kOpen},  {true, true, true, false, kShop},
    {true, false, true, false, kOpen},   {true, false, false, true, kOpen},   {false, false, false, false, kOpen},
    {true, false, false, true, kOpen},   {true, false, false, true, kShop},   {true, true, true, false, kShop},
    {true, false, false, true, kOpen},   {false, false, false, false, kOpen}, {false, false, false, false, kOpen},
    {false, false, false, false, kOpen}, {true, false, false, true, kOpen},   {false, false, false, false, kOpen},
    {true, false, false, true, kOpen},
};
// Gives null for a mode outside the table; callers then fall back to the default sound or to the
// header label alone.
const ModeRow* modeRow(std::int32_t mode) { return mode >= 0 && mode < GuiMainMenu::kModeCount ? &kModes[mode] : nullptr; }

}  // namespace

// The count lives in the manager: the constructor adds one and the destructor takes it off again.
std::int32_t GuiMainMenu::liveCount() {
    GuiManager* manager = getGuiManager();
    return manager ? manager->liveMainMenuCount() : 0;
}

std::int32_t GuiMainMenu::openSound(std::int32_t mode) {
    const ModeRow* row = modeRow(mode);
    return row ? row->sound : kOpen;
}

// Types 1 and 2 share one background, and a type without a case gives 0.
std::int32_t GuiMainMenu::shopBackgroundType(std::int32_t shopType) {
    switch (shopType) {
    case 0: return 23;
    case 1:
    case 2: return 26;
    case 3: return 29;
    case 4: return 27;
    default: return 0;
    }
}

// requestedMode_ starts equal to mode_, so no switch is due until another mode is requested. The
// parts are built first, and the closed state is set after the tree is adopted.
GuiMainMenu::GuiMainMenu(GuiResourceProvider* provider, std::int32_t mode, const char* name, std::int32_t arg1,
                         std::int32_t arg2)
    : GuiProduct("#MainMenu"), mode_(mode), arg1_(arg1), arg2_(arg2), requestedMode_(mode) {
    copyText(name_, sizeof name_, name);
    // Read before the key guide mode is set to 0 below; the destructor puts this value back.
    savedKeyGuideMode_ = api::getKeyGuideMode();
    GuiManager* manager = getGuiManager();
    // Notes whether the HP window was up before the menu, since restoreFieldScreens later reopens
    // or closes it accordingly.
    if (GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr)
        if (hp->stateByte() == kOpening || hp->stateByte() == kActive) menuFlags_ |= kHpWindowWasOpen;
    if (manager) {
        manager->addLiveMainMenu(1);
        // Remembers that this menu was counted, so the destructor never subtracts one that was not
        // added.
        counted_ = true;
    }
    api::setKeyGuideMode(0);
    setMainMenuOpenFlag(true);
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    // No listener of its own, but it holds the focus from the screens below it; its
    // sub-screen, newer, takes the focus from it.
    setFlags(kFlagFocusable, true);
    // The provider and the root have to be set before buildFrame, which fetches both.
    setProvider(provider);
    setRoot(new GuiFrame());
    buildFrame();
    adoptRootTree();
    getRoot()->setOwnerProduct(this);
    // In this state close goes straight to the base class and does not begin the hand-over of a
    // real closing.
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    // The out action stands at its end but settles only in a timed update: the menu is closed
    // now, so that the next frame cannot take it for a finished close and destroy it unopened.
    if (stateByte() == kClosing) setState(kClosed);
}

// Does nothing once either companion exists, so calling it at each open is fine.
void GuiMainMenu::createCompanions() {
    if (bg3d_ || decide_) return;
    GuiManager* manager = getGuiManager();
    // Listed with the manager like every screen, so that its draw node is attached and let go
    // through the manager's own requests.
    bg3d_ = new GuiMainMenuBg3d(&captureReady_, &backgroundEnabled_, &filter_);
    // A negative id means the screen was not given a place, so it is deleted here and the pointer
    // cleared; later uses test for null.
    if (bg3d_->getId() < 0) {
        delete bg3d_;
        bg3d_ = nullptr;
    } else if (manager) {
        // The id is kept beside the pointer so that the destructor can ask whether the screen
        // still lives before it destroys it.
        bg3dId_ = bg3d_->getId();
        manager->addProduct(bg3d_);
    }
    decide_ = new GuiMainDecideEffect();
    if (decide_->getId() < 0) {
        delete decide_;
        decide_ = nullptr;
    } else if (manager) {
        decideId_ = decide_->getId();
        manager->addProduct(decide_);
    }
}

// Builds the tree from the outside in: the background and the container hang on the root, the two
// bars on the container, and the help line and labels on the bars. A parent has to exist before
// the helper that appends to it runs.
void GuiMainMenu::buildFrame() {
    GuiComponent* root = getRoot();
    background_ = new GuiPrimitive3D();
    background_->position = Vector{640.0f, 360.0f, 0.0f, 1.0f};
    root->appendChild(background_);
    container_ = new GuiFrame();
    // The frame slides in and out with the menu: its in and out actions end the open and close.
    container_->addAction(GuiAction::createQuickFadeIn(kActionIn));
    container_->addAction(GuiAction::createQuickFadeOut(kActionOut));
    // The root's in and out last the background's quarter-second rise and fall: the menu is
    // active once the background is up.
    for (const std::uint32_t id : {kActionIn, kActionOut}) {
        // updateClosing waits for the root's actions to end, so this end time also sets how long
        // the closing lasts. It equals the limit of fade_, which keeps the filter strength in
        // step.
        GuiAction* action = GuiAction::create(id, nullptr, 0, 0);
        action->endTime = kFadeMs;
        root->addAction(action);
    }
    root->appendChild(container_);
    GuiResourceProvider* provider = getProvider();
    topBar_ = new GuiFrame();
    topBar_->position = Vector{0.0f, -6.0f, 0.0f, 1.0f};
    container_->appendChild(topBar_);
    // Stays null without a provider or the part; the code that colours the decorations tests for
    // that.
    if ((topDecoration_ = provider ? provider->createParts(kTopBarDecoration) : nullptr)) topBar_->appendChild(topDecoration_);
    helpFrame_ = new GuiFrame();
    topBar_->appendChild(helpFrame_);
    createHelpMarquee();
    bottomBar_ = new GuiFrame();
    bottomBar_->position = Vector{0.0f, 636.0f, 0.0f, 1.0f};
    container_->appendChild(bottomBar_);
    if ((bottomDecoration_ = provider ? provider->createParts(kBottomBarDecoration) : nullptr))
        bottomBar_->appendChild(bottomDecoration_);
    // Needs bottomBar_, to which makeLabel appends each label.
    createLabels();
    createInfoLabel();
}

// Made for mode 0 alone, and then only when the whole menu is open or menu 18 is unlocked.
// Otherwise info_ stays null and showInfoLabel does nothing.
void GuiMainMenu::createInfoLabel() {
    GuiManager* manager = getGuiManager();
    if (mode_ != 0 || !manager || !(manager->isMenuFullOpen() || db::isMenuUnlocked(18))) return;
    GuiResourceProvider* parts = manager->getProvider(kBattlePartsResource);
    if (!(info_ = parts ? parts->createParts(kInfoPart) : nullptr)) return;
    info_->position = Vector{960.0f, 102.0f, 0.0f, 1.0f};
    info_->flags |= kObjectDirty;
    container_->appendChild(info_);
    GuiString format;
    format.set("$f_menu_74");
    const GuiTextArgument day{nullptr, worldDayNumber()};
    // The day number is put into the localized text as its one argument. The result goes to a
    // member buffer, because the label keeps a pointer to it.
    util::localizeTextCodes(infoText_, sizeof infoText_, format.text() ? format.text() : "", &day, 1);
    if (GuiLabel* text = util::asLabel(GuiActionObject::findById(info_, kInfoTextPart))) {
        text->textId = infoText_;
        text->flags |= kObjectDirty;
    }
}

void GuiMainMenu::showInfoLabel(bool shown) { hide(info_, !shown); }

// Writes the icon first and then each unit text around its number. Days 3, hours 4, minutes 5 and
// seconds 6 give the digits 03, 04, 05 and 06, with the texts of day, h, m, sec and end standing
// before, between and after them. A short buffer cuts the text but leaves it terminated.
char* GuiMainMenu::formatClockText(char* out, std::size_t size, std::int32_t days, std::int32_t hours,
                                   std::int32_t minutes, std::int32_t seconds) {
    if (!out || size == 0) return out;
    char glyph[4] = {};
    util::makeIconGlyph(glyph, 23);
    GuiString day, h, m, sec, end;
    day.set("$f_menu_68");
    h.set("$f_mtxt_10");
    m.set("$f_mtxt_11");
    sec.set("$f_mtxt_12");
    end.set("$f_mtxt_13");
    auto text = [](const GuiString& s) { return s.text() ? s.text() : ""; };
    // Leaves at least one byte for the terminator, so size - n below never reaches 0.
    const std::size_t n = std::strlen(glyph) < size ? std::strlen(glyph) : size - 1;
    std::memcpy(out, glyph, n);
    out[n] = '\0';
    std::snprintf(out + n, size - n, " %s %02d%s%02d%s%02d%s%02d%s", text(day), int(days), text(h), int(hours),
                  text(m), int(minutes), text(sec), int(seconds), text(end));
    return out;
}

void GuiMainMenu::createHelpMarquee() {
    GuiManager* manager = getGuiManager();
    const bool big = manager && manager->isLargeFont();
    // The large font is drawn at 4/3 scale, so its box is narrower by the same ratio: 715 * 4 / 3
    // is about 953, nearly the 954 of the normal font.
    marquee_ = new GuiMarquee(manager ? &manager->getFont(1) : nullptr, big ? 715 : 954, 0);
    marquee_->setOutline(false);
    for (int c = 0; c < 3; ++c) marquee_->colorTop[c] = marquee_->colorBottom[c] = 0xDC;
    marquee_->bigFont = big;
    marquee_->scaleX = marquee_->scaleY = big ? 4.0f / 3.0f : 1.0f;
    marquee_->position = Vector{94.0f, big ? -8.0f : -2.0f, 0.0f, 1.0f};
    marquee_->flags |= kObjectDirty;
    helpFrame_->position = Vector{128.0f, big ? 66.0f : 64.0f, 0.0f, 1.0f};
    helpFrame_->flags |= kObjectDirty;
    helpFrame_->appendChild(marquee_);
}

// The label points at its slot's buffer in labelTexts_, so the text can be replaced later without
// making a new label. Slots that a mode does not create stay null in labels_, and users have to
// test for it.
GuiTextLabel* GuiMainMenu::makeLabel(std::int32_t slot, std::int32_t lineSize, bool hidden) {
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->boxHeight = lineSize;
    argbToRgba(kLabelColour, label->colors[0]);
    argbToRgba(kLabelColour, label->colors[1]);
    label->position = Vector{kLabelStartX, 5.0f, 0.0f, 1.0f};
    label->textId = labelTexts_[slot];
    label->flags |= kObjectDirty;
    bottomBar_->appendChild(label);
    if (hidden) label->setHidden(true);
    labels_[slot] = label;
    return label;
}

void GuiMainMenu::createLabels() {
    if (const ModeRow* row = modeRow(mode_)) {
        if (row->money) makeLabel(kMoneyLabel, 32, false);
        if (row->gp) makeLabel(kGpLabel, 20, false);
        if (row->items) makeLabel(kItemCountLabel, 20, false);
        if (row->hidden) makeLabel(kHiddenLabel, 20, true);
    }
    // The header is made like the other labels and then given its own place, box and text buffer;
    // updateLabels leaves it out when it lines up the rest.
    GuiTextLabel* header = makeLabel(kHeaderLabel, 38, false);
    header->position = Vector{500.0f, 5.0f, 0.0f, 1.0f};
    header->alignmentKind = 4;
    header->boxWidth = 684;
    header->boxHeight = 18;
    header->textId = headerText_;
}

GuiMainMenu::~GuiMainMenu() {
    // Pairs with enterMenu in update. The flag is tested so that a menu which never became active,
    // or has already left in updateClosing, does not leave again.
    if (menuFlags_ & kEnvironmentEntered) {
        leaveMenu();
        setNaviMapVisible(true);
    }
    GuiManager* manager = getGuiManager();
    // By id: they may be gone already; a manager that is emptying itself (no longer
    // initialised) deletes them with every other screen.
    const bool ownsCompanions = manager && manager->isInitialized();
    for (const std::int32_t id : {bg3dId_, decideId_, shopBgId_, clockId_})
        if (ownsCompanions && isProductIdLive(id)) manager->destroyProduct(id, true);
    bg3d_ = nullptr;
    decide_ = nullptr;
    if (sub_ && ownsCompanions && isProductIdLive(subId_)) manager->destroyProduct(subId_, true);
    sub_ = nullptr;
    if (mode_ == 0) markMenusVisitedOnLeave();
    // Another menu may have been registered meanwhile, so the manager's pointer is cleared only
    // when it still names this one.
    if (manager && manager->getMainMenu() == this) manager->setMainMenu(nullptr);
    restoreFieldScreens();
    setMainMenuOpenFlag(false);
    api::setKeyGuideMode(savedKeyGuideMode_);
    applyStyleEquipment();
    // Done after applyStyleEquipment, and only if the equipment was changed while the menu was up.
    if (menuFlags_ & kEquipmentChanged) applyFieldEquipmentAgain();
    if (manager && counted_) manager->addLiveMainMenu(-1);
}

// Gives the screen back to the field: the HP window returns to its former layout and the field
// menu makes its clock again.
void GuiMainMenu::restoreFieldScreens() {
    GuiManager* manager = getGuiManager();
    GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr;
    // Back in the field's layout whether or not the menu closed first: a menu destroyed while
    // open never put the window away, and one the menu opened itself goes with it.
    if (hp && (menuFlags_ & kHpWindowInMenuLayout)) {
        hp->setLayout(3);
        if (menuFlags_ & kHpWindowWasOpen)
            hp->open(false, true);
        else
            hp->close(false);
    }
    // Cleared so that a second call leaves the HP window as it is.
    menuFlags_ &= ~kHpWindowInMenuLayout;
    if (auto* field = manager ? dynamic_cast<tarka::field::FieldMenu*>(manager->getFieldMenu()) : nullptr)
        field->createClock();
}

// The text is stored even when there is no marquee. An empty text clears the line and starts no
// scrolling.
void GuiMainMenu::setHelpText(const char* text) {
    copyText(helpText_, sizeof helpText_, text);
    if (!marquee_) return;
    if (helpText_[0] == '\0') {
        marquee_->setText("");
        return;
    }
    // The string is held in a member and the marquee is given its resolved text, not the id that
    // was passed in.
    helpString_.set(helpText_);
    marquee_->setText(helpString_.text() ? helpString_.text() : "");
    marquee_->startScroll(2000.0f, 500.0f);
}

void GuiMainMenu::setHeaderText(const char* text) {
    copyText(headerText_, sizeof headerText_, text);
    refreshHeaderText();
}

// Resolves the stored text again, so it also serves when the text behind an id may have changed;
// forwardToRoot calls it for that. An empty text hides the label.
void GuiMainMenu::refreshHeaderText() {
    GuiTextLabel* header = labels_[kHeaderLabel];
    if (!header) return;
    if (headerText_[0] == '\0') {
        header->setHidden(true);
        return;
    }
    header->setHidden(false);
    headerString_.set(headerText_);
    // The label keeps a pointer into headerString_, so it is taken again after each set.
    header->textId = headerString_.text();
    header->flags |= kObjectDirty;
}

void GuiMainMenu::showStatusLabels(bool shown) {
    for (const std::int32_t slot : {kClockLabel, kMoneyLabel, kGpLabel}) hide(labels_[slot], !shown);
}
void GuiMainMenu::showMoneyLabel(bool shown) { hide(labels_[kMoneyLabel], !shown); }
// A true argument changes nothing here or in the two bar setters below. showStatusLabels(true) is
// what brings the GP label back.
void GuiMainMenu::setGpLabelVisible(bool shown) {
    if (!shown) hide(labels_[kGpLabel], true);
}
void GuiMainMenu::setTopBarVisible(bool shown) {
    if (!shown) hide(topBar_, true);
}
void GuiMainMenu::setBottomBarVisible(bool shown) {
    if (!shown) hide(bottomBar_, true);
}
void GuiMainMenu::showExtraLabel(bool shown) { hide(labels_[kExtraLabel], !shown); }
void GuiMainMenu::hideHiddenLabel() { hide(labels_[kHiddenLabel], true); }
void GuiMainMenu::showContainer(bool shown) { hide(container_, !shown); }

// The text is copied into the slot's buffer even if the mode has no such label; updateLabels
// measures widths from that buffer.
void GuiMainMenu::setLabelText(std::int32_t slot, const char* text) {
    copyText(labelTexts_[slot], sizeof labelTexts_[slot], text);
    if (GuiTextLabel* label = labels_[slot]) {
        label->textId = labelTexts_[slot];
        label->flags |= kObjectDirty;
    }
}

// Runs every update, but rewrites a text only when its number differs from the one last shown. The
// line-up at the end is done each time, because labels can be shown or hidden in between.
void GuiMainMenu::updateLabels() {
    // The texts carry glyphs of the language: they wait for the region settings.
    if (!main::isRegionSettingsReady()) return;
    char text[64];
    std::int32_t days = 0, hours = 0, minutes = 0, seconds = 0, total = 0;
    api::getLifeDuration(&days, &hours, &minutes, &seconds, &total);
    // The total stands for the whole duration, so one comparison covers days, hours, minutes and
    // seconds.
    if (total != shownClock_) {
        shownClock_ = total;
        if (labels_[kClockLabel]) setLabelText(kClockLabel, formatClockText(text, 63, days, hours, minutes, seconds));
    }
    if (labels_[kMoneyLabel]) {
        const std::int32_t money = db::getDovin();
        if (money != shownMoney_) {
            // A negative amount is shown as 0, while shownMoney_ keeps the real number so that the
            // comparison stays true to it.
            util::formatMoneyLine(text, 32, std::uint32_t(money < 0 ? 0 : money), false, false);
            setLabelText(kMoneyLabel, text);
            shownMoney_ = money;
            ++labelWrites_;
        }
    }
    if (labels_[kGpLabel]) {
        const std::int32_t scale = costScale();
        // A scale of 0 or less counts as 1, which avoids a division by zero. The division drops
        // the remainder: 1250 GP at a scale of 100 shows 12.
        const std::int32_t gp = db::getGp() / (scale > 0 ? scale : 1);
        if (gp != shownGp_) {
            GuiString unit;
            unit.set("$f_mtxt_15");
            std::snprintf(text, 32, "%d %s", int(gp), unit.text() ? unit.text() : "");
            setLabelText(kGpLabel, text);
            shownGp_ = gp;
        }
    }
    if (labels_[kItemCountLabel]) {
        std::int32_t size = 0, empty = 0;
        bagUse(&size, &empty);
        // A bag of 60 places with 18 empty gives 42 and is shown as 42/60.
        const std::int32_t used = size - empty;
        if (used != shownItems_) {
            GuiString caption;
            caption.set("$f_mtxt_16");
            std::snprintf(text, 32, "%s %02d/%02d", caption.text() ? caption.text() : "", int(used), int(size));
            setLabelText(kItemCountLabel, text);
            shownItems_ = used;
        }
    }
    // Present, shown labels follow each other from x 108; the header line keeps its place.
    GuiManager* manager = getGuiManager();
    float x = kLabelStartX;
    for (std::int32_t slot = 0; slot < kHeaderLabel; ++slot) {
        GuiTextLabel* label = labels_[slot];
        // An absent or hidden label takes no room, so the next one moves up into its place.
        if (!label || (label->flags & kObjectHidden)) continue;
        label->position.x = x;
        label->position.y = 5.0f;
        label->flags |= kObjectDirty;
        const std::int32_t width =
            manager ? GuiFont::textWidth(manager->getFont(label->fontSlot), 0, labelTexts_[slot], false, 0) : 0;
        // After a first label 90 wide, the next one starts at 108 + 90 + 18 = 216.
        x += float(width) + kLabelGap;
    }
}

// Makes the page for the current mode and dresses the frame for it, but does not open it; the
// caller does. When no page is made, sub_ is left as it was and the decorations are still applied.
void GuiMainMenu::createSubScreen() {
    GuiProduct* screen = createMainMenuSubScreen(this, mode_, name_, arg1_, arg2_);
    if (mode_ == 0)
        if (auto* top = dynamic_cast<GuiMainTopMenu*>(screen)) top->restoreCursor(topCursor_);
    // The bar decorations show on the top page and are fully transparent in the other modes.
    const std::uint8_t alpha = mode_ == 0 ? 255 : 0;
    for (GuiActionObject* decoration : {topDecoration_, bottomDecoration_})
        if (decoration) decoration->setColor(255, 255, 255, alpha);
    applyModeDecorations();
    if (screen) {
        sub_ = screen;
        subId_ = screen->getId();
    }
}

void GuiMainMenu::applyModeDecorations() {
    if (mode_ == 0 || mode_ == 14 || mode_ == 21) showModel(true);
    if (mode_ == 0) showInfoLabel(true);
    if (mode_ == 0 || mode_ == 1 || mode_ == 11) {
        tarka::field::ClockMenu* clock = getClockMenu();
        // A clock that is opening or active is left alone; only one that is closing or closed is
        // shown again.
        if (clock && (clock->stateByte() == kClosing || clock->stateByte() == kClosed)) clock->showForMainMenu();
    }
    if (mode_ != 0 && mode_ != 7) return;
    GuiManager* manager = getGuiManager();
    if (GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr) {
        // The flag tells close and restoreFieldScreens that the window was changed by the menu and
        // has to be given back.
        menuFlags_ |= kHpWindowInMenuLayout;
        hp->setLayout(kHpMenuLayout);
        hp->open(false, true);
    }
}

// Looks the sub-screen up by id and drops the pointer if the manager no longer knows it. The old
// pointer is only compared, never followed, so this is the call to make before using sub_ after
// other code may have destroyed the screen.
GuiProduct* GuiMainMenu::subScreen() const {
    if (sub_ != nullptr) {
        GuiManager* manager = getGuiManager();
        if (manager == nullptr || manager->findProduct(subId_, false) != sub_) sub_ = nullptr;
    }
    return sub_;
}

// A focused screen that is closing or closed does not count, so the top page can return while that
// screen is still going away.
bool GuiMainMenu::otherScreenFocused() const {
    GuiManager* manager = getGuiManager();
    GuiProduct* focus = manager ? manager->getFocusProduct() : nullptr;
    return focus && focus != this && focus->stateByte() != kClosing && focus->stateByte() != kClosed;
}

// The pointer check comes before the sub-screen is used, and the state is read on both sides of
// the base update to catch the moment the menu becomes active.
void GuiMainMenu::update(float ms) {
    // Switched off again on every update while the menu is entered, so the option cannot come back
    // on under it.
    if ((menuFlags_ & kEnvironmentEntered) && (menuFlags_ & kScreenFilterWasOn)) setScreenFilterOption(false);
    // The fade stands still while kClosingMenu is set. close puts it at 0, so the closing strength
    // stays at 1 until the hand-over ends and only then starts to fall.
    if (!(menuFlags_ & kClosingMenu)) {
        fade_ += ms;
        if (fade_ > kFadeMs) fade_ = kFadeMs;
    }
    // Halfway through kFadeMs the strength is 0.5 in both directions, rising to 1 on opening and
    // falling to 0 on closing.
    if (stateByte() == kOpening) filter_.w1 = fade_ / kFadeMs;
    if (stateByte() == kClosing) filter_.w1 = 1.0f - fade_ / kFadeMs;
    updateLabels();
    subScreen();
    const std::uint8_t before = stateByte();
    GuiProduct::update(ms);
    if (before != stateByte() && stateByte() == kActive) {
        // No listener of its own, but active: its update builds the sub-screen from now on.
        activate();
        setNaviMapVisible(false);
        enterMenu();
    }
    if (sub_ && sub_->stateByte() == kClosed) {
        if (mode_ == 0)
            if (auto* top = dynamic_cast<GuiMainTopMenu*>(sub_)) topCursor_ = top->getCursorId();
        if (GuiManager* manager = getGuiManager()) manager->destroyProduct(sub_->getId(), true);
        // Being the other branch, this waits for the next update after a removal, so one page is
        // gone before the next is made.
        sub_ = nullptr;
    } else if (!sub_ && stateByte() == kActive && (flags() & kFlagActive) && !otherScreenFocused()) {
        // A screen its top page opened (the item menu) holds the pad until it closes; the top
        // page comes back after it, not under it.
        createSubScreen();
        if (sub_) {
            sub_->open(false, true);
        } else if (mode_ != 0 && !leftWithoutScreen_ && GuiManager::readZoneState() == kZoneMainMenuIdle) {
            // Set before the call so that the menu asks to leave only once.
            leftWithoutScreen_ = true;
            // A page the zone asked for whose screen is not there would stand empty with
            // nothing to leave it by: the menu leaves at once, as its page's cancel would.
            closeOrLeaveMainMenu(this, false);
        }
    }
    // close sets step 1 and zeroes waitMs_. If the closing lasts 1000 ms or more, the loading
    // display appears, and step 2 keeps it from being asked for again.
    if (loadingStep() == 1) {
        waitMs_ += ms;
        if (waitMs_ >= 1000.0f) {
            api::showNowLoading(2, 0, 0);
            setLoadingStep(2);
        }
    }
}

void GuiMainMenu::draw(std::int32_t pass) {
    if (isHiddenForDraw()) return;
    if (pass == 0) {
        GuiManager* manager = getGuiManager();
        // Waits until the snapshot asked for in open is ready, then lets the background filter
        // draw. Until then captureReady_ stays 0 and drawBackgroundFilter returns at once. Mode 4
        // never gets past this test.
        if ((menuFlags_ & kCaptureRequested) && captureReady_ == 0 && manager && manager->isMainMenuPresent() &&
            mode_ != 4 && api::isSnapshotReady()) {
            debugPrintf("[DEBUG]snaped\n");
            menuFlags_ &= ~kCaptureRequested;
            captureReady_ = 1;
        }
        if (manager && manager->getDrawLayerLimit() > GuiMainMenuBg3d::kDepthLimit) drawBackgroundFilter();
    }
    GuiProduct::draw(pass);
}

void GuiMainMenu::drawBackgroundFilter() {
    if (captureReady_ != 1 || backgroundEnabled_ != 1) return;
    GuiManager* manager = getGuiManager();
    filter_.w13 = manager && manager->isMainMenuPresent() ? 1 : 0;
    filter_.w12 = 1.0f;
    // Kept aside because the branch below may overwrite w1 for this draw; the real strength goes
    // back afterwards so that the fade continues from it.
    const float strength = filter_.w1;
    if (mode_ == 5 && manager && manager->isMenuOpen()) {
        // The social-network camera: the plain record.
        filter_.w3 = 5.0f;
        filter_.w0 = 0.0f;
        filter_.w1 = filter_.w2 = 1.0f;
        filter_.w4 = 1;
        filter_.w5 = filter_.w6 = 0.5f;
        filter_.w7 = filter_.w8 = 1.0f;
    }
    drawMainMenuFilterPass(1, filter_);
    drawMainMenuFilterPass(2, filter_);
    // w2 follows the strength one draw late.
    filter_.w1 = strength;
    filter_.w2 = strength;
}

// Reads the filter record by position, with the two integer words 4 and 13 turned into floats. An
// index outside 0 to 13 gives 0.
float GuiMainMenu::filterWord(std::int32_t index) const {
    const float words[14] = {filter_.w0, filter_.w1, filter_.w2,  filter_.w3,  float(filter_.w4),  filter_.w5,
                             filter_.w6, filter_.w7, filter_.w8,  filter_.w9,  filter_.w10, filter_.w11,
                             filter_.w12, float(filter_.w13)};
    return index >= 0 && index < 14 ? words[index] : 0.0f;
}

// Stops the opposite action before playing its own, so the two do not run against each other. The
// flag also lets drawBackgroundFilter work again.
void GuiMainMenu::showBackgroundEffect() {
    if (background_) {
        background_->stopAction(std::uint32_t(-4));
        background_->playAction(std::uint32_t(-5));
    }
    backgroundEnabled_ = 1;
}

void GuiMainMenu::hideBackgroundEffect() {
    if (background_) {
        background_->stopAction(std::uint32_t(-5));
        background_->playAction(std::uint32_t(-4));
    }
    backgroundEnabled_ = 0;
}

void GuiMainMenu::playDecideEffect(float x, float y, float z, float w) {
    if (decide_) decide_->addEffect(x, y, z, w);
}

// Places the effect beside the spot where the finger was last drawn: a finger at 100, 200 puts it
// at 124, 192. Without a cursor nothing plays.
void GuiMainMenu::playDecideEffectAtCursor() {
    GuiManager* manager = getGuiManager();
    GuiFingerCursor* finger = manager ? manager->getFingerCursor() : nullptr;
    if (!finger) return;
    const Vector at = finger->lastDrawn();
    playDecideEffect(at.x + 24.0f, at.y - 8.0f, at.z, at.w);
}

void GuiMainMenu::drawBackground3d() {
    if (bg3d_) bg3d_->drawFirstPass();
}

void GuiMainMenu::open(bool immediate, bool withInput) {
    GuiManager* manager = getGuiManager();
    // Made at the first open: before it the menu draws nothing and plays no decide.
    createCompanions();
    // In mode 5 with the menu already open no new snapshot is requested; open marks the capture as
    // ready itself further down.
    const bool snap = !(mode_ == 5 && manager && manager->isMenuOpen());
    if (snap) {
        if (mode_ == 6)
            api::requestSnap(12, 0, 0, 0);
        else
            api::requestSnap(7, 0, 0, 2);
    }
    // A menu that is closing or closed cannot take a new mode at once. The request is noted, and
    // updateClosing or updateClosed calls switchMode, which comes back here with the modes equal.
    if ((stateByte() == kClosing || stateByte() == kClosed) && requestedMode_ != mode_) {
        menuFlags_ |= kSwitchPending;
        return;
    }
    menuFlags_ &= ~kSwitchPending;
    if (manager) manager->playSE(openSound(mode_));
    GuiProduct::open(immediate, withInput);
    if (!subScreen()) createSubScreen();
    // An immediate open skips the fade and the filter setup and puts the fade at its end.
    if (immediate) {
        fade_ = kFadeMs;
        if (sub_) sub_->open(true, withInput);
    } else {
        filter_.w3 = 3.0f;
        filter_.w4 = 1;
        filter_.w5 = 0.0f;
        filter_.w2 = filter_.w7 = filter_.w8 = 1.0f;
        filter_.w6 = leaderIsHeroine() ? 1.0f : 0.75f;
        // Resetting captureReady_ together with this request keeps an earlier snapshot from being
        // drawn while the new one is on its way.
        menuFlags_ |= kCaptureRequested;
        captureReady_ = 0;
        fade_ = 0.0f;
        if (auto* top = mode_ == 0 ? dynamic_cast<GuiMainTopMenu*>(sub_) : nullptr) {
            top->setListCursor(0);
            // The top page opens 333.33 ms later than the frame, with its list back at entry 0;
            // other pages open at once.
            top->openDelayed(333.33f, withInput);
        } else {
            if (mode_ == 5) captureReady_ = 1;
            if (sub_) sub_->open(false, withInput);
        }
        if (mode_ == 0 || mode_ == 7) {
            if (GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr) {
                hp->close(false);
                hp->update(0.0f);
            }
        }
    }
    // Notes the state of menuFlag8 at opening; close reads it to decide whether to pause the
    // application.
    setMenuFlags(kMenuFlag8Held, menuFlag8());
}

// Only starts the closing. The sub-screen is closed first, even when the menu itself is already
// closed; the rest waits for updateClosing, which runs the hand-over and then the out action.
void GuiMainMenu::close(bool immediate) {
    if (subScreen()) sub_->close(immediate);
    const std::uint8_t state = stateByte();
    if (state == kClosed) return;
    if (state == kCreatedClosed) {
        GuiProduct::close(immediate);
        return;
    }
    // Asked again while closing (a script asks once a frame) it goes on closing: starting over
    // would replay the closing action from its start at every ask, and it would never end.
    if (state == kClosing && !immediate) return;
    // Marks the hand-over as outstanding: updateClosing works on it and update holds the fade
    // until it is cleared.
    menuFlags_ |= kClosingMenu;
    fade_ = 0.0f;
    setState(kClosing);
    deactivate();
    GuiManager* manager = getGuiManager();
    if (menuFlags_ & kHpWindowInMenuLayout)
        if (GuiBattleHpQvtWindow* hp = manager ? manager->getHpQvtWindow() : nullptr) hp->close(false);
    if (tarka::field::ClockMenu* clock = getClockMenu()) {
        // The clock destroys itself once closed, so clockId_ is dropped below and the destructor
        // no longer looks for it.
        clock->setFlags(kFlagAutoDestroy, true);
        clock->close(false);
    }
    clockId_ = -1;
    if (ShopBgProduct* background = getShopBackground()) background->close(false);
    if (menuFlags_ & kMenuFlag8Held) GuiManager::pauseApplication(true, 0);
    waitMs_ = 0.0f;
    setLoadingStep(1);
}

// Works in two stages over many updates. While kClosingMenu is set it waits for the input and for
// stepHandOver, then leaves the menu and starts the out action; after that it waits for the action
// to end and settles the state.
void GuiMainMenu::updateClosing(float ms) {
    if (menuFlags_ & kClosingMenu) {
        const Switches& s = switches();
        if (s.isInputBusy && s.isInputBusy()) return;
        if (!stepHandOver()) return;
        // Cleared at once so that the leaving steps run a single time, and so that the
        // destructor's checks and the fade see the hand-over as finished.
        menuFlags_ &= ~kClosingMenu;
        leaveMenu();
        setNaviMapVisible(true);
        // The fade restarts from 0 together with the out action, so the filter falls from full
        // strength while the frame goes out.
        fade_ = 0.0f;
        if (subScreen()) sub_->close(false);
        getRoot()->stopAction(kActionIn);
        getRoot()->playAction(kActionOut);
    }
    if (getRoot()->isAnyActionPlaying(0)) return;
    // Comes before the auto-destroy and the closed state, so a menu with a pending mode goes on
    // living and opens again.
    if (menuFlags_ & kSwitchPending) {
        switchMode();
        return;
    }
    (void)ms;
    if (flags() & kFlagAutoDestroy) getGuiManager()->destroyProduct(getId(), false);
    setState(kClosed);
}

// Picks up a switch that was requested when the menu had already finished closing.
void GuiMainMenu::updateClosed(float) {
    if (menuFlags_ & kSwitchPending) switchMode();
}

// The old page is destroyed first, because open makes a new one only when none is there. With the
// state at kCreatedClosed and both modes equal, open does not defer the request a second time.
void GuiMainMenu::switchMode() {
    if (subScreen()) {
        getGuiManager()->destroyProduct(sub_->getId(), true);
        sub_ = nullptr;
    }
    mode_ = requestedMode_;
    setState(kCreatedClosed);
    menuFlags_ &= ~kSwitchPending;
    open(false, true);
}

// The root handles the request first; for a kind other than 0 the header is then resolved again
// from its stored text.
std::int32_t GuiMainMenu::forwardToRoot(std::int32_t kind) {
    const std::int32_t answer = GuiProduct::forwardToRoot(kind);
    if (kind != 0) refreshHeaderText();
    return answer;
}

void GuiMainMenu::getCursorRect(Vector* out) {
    // Off screen unless the menu is entered and a finger cursor follows it.
    *out = Vector{-512.0f, 135.0f, 0.0f, 1.0f};
    // Without a live sub-screen, or before the menu is entered, the position off screen set above
    // stays in place.
    if (subScreen() && (menuFlags_ & kEnvironmentEntered)) sub_->getCursorRect(out);
}

}  // namespace vireo::gui
