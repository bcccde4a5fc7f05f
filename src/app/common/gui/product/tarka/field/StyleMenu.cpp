/*
 * Runs the style screen as a state machine on mode_: the button handlers act by mode, and
 * refreshDecorations brings help, key guide and finger cursor in line. styleIndex_ is the
 * highlighted style, -1 on the command row and kScratchStyle while a new style is put together,
 * which registerInto swaps into its target. Pages are built when shown and destroyed by update
 * once hidden and idle, so their widgets can be null. Questions answer later, through listeners
 * that find the menu in the window's user data. Opening waits for the characters to load, and
 * update also drives the tutorial.
 */
#include <app/common/gui/product/tarka/field/StyleMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/db/party/StyleParamCalc.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/component/AbilityStatusFrame.h>
#include <app/common/gui/component/BaseStatusFrame.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainEquipFrame.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/FieldButtonInput.h>
#include <app/common/gui/util/GuiEffectUtil.h>
#include <app/common/gui/util/GuiBattleUtil.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiMenuUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/scene/core/SceneCharaLoadWait.h>

#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::field {

namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
using Vector = GuiActionObject::Vector;

// Widened to 64 bits so that the argument matches the log's %016llx whatever the pointer size.
unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

// kActionIn and kActionOut are the ids under which buildPage registers a page's two fades;
// showPage stops the one and plays the other.
constexpr std::int32_t kActionIn = 1, kActionOut = 3, kActionMarker = 2;
constexpr std::int32_t kGarbBag = 8;
constexpr std::uint32_t kInputBlocked = 0x400;
// The automatic abilities' frame stands this far under the style's values.
constexpr float kAutoAbilityFrameDrop = 196.0f;

// Where the page widgets stand (the pages' one layout table).
struct Layout {
    float x, y;
};
constexpr Layout kCommandTitle{96.0f, 96.0f}, kCommandList{80.0f, 120.0f}, kBattleTitle{96.0f, 164.0f},
    kBattleList{80.0f, 188.0f}, kStockTitle{96.0f, 288.0f}, kStockList{80.0f, 312.0f}, kMarker{56.0f, 188.0f},
    kNameList{80.0f, 96.0f}, kRegisterList{80.0f, 540.0f};
// The equipment frame's rows stand left of their origin (its first row under its header).
constexpr Layout kFrame{-10.0f, 148.0f};

GuiTextLabel* makeLabel(float x, float y, const char* text) { return makeStyleLabel(x, y, text); }

constexpr float kRowPartX = GuiMainMenuFrameList::kRowPartX;

GuiMainMenuFrameList* makeList(float x, float y, float width) {
    auto* list = new GuiMainMenuFrameList(1);
    list->setWidth(width);
    // Takes kRowPartX off x, so the layout table names the place of the rows and not of the list
    // itself. getCursorRect and runTutorial add it back.
    list->position = Vector{x - kRowPartX, y, 0.0f, 1.0f};
    return list;
}

void setLabelColour(GuiLabel* label, std::uint32_t argb) {
    // Null is allowed, since callers pass on what rowLabel gives for a style without a row on
    // screen.
    if (!label) return;
    argbToRgba(argb, label->colors[0]);
    argbToRgba(argb, label->colors[1]);
    label->flags |= kObjectDirty;
}

// The style's garb, weapon, shield and decoration on the main menu's model viewer.
void applyStyleToViewer(std::int32_t style) {
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    // A negative style, as on the command row, leaves the model in what it wears.
    if (!viewer || style < 0) return;
    viewer->showStyleBody(style);
    viewer->showStylePart(style, 1);
    viewer->showStylePart(style, 2);
    viewer->showStyleDecoration(style);
}

GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

// userData is untyped, so the static_cast holds because askQuestion stores a StyleMenu there. A
// window that is given these listeners in another way must store one too.
StyleMenu* ownerOf(GuiProduct* window) {
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    return w ? static_cast<StyleMenu*>(w->userData()) : nullptr;
}

// The text of a text id resolved, then "|" and the choices of "$restart_04".
void makeYesNoText(char* out, std::size_t size, const char* textId) {
    // A text that does not resolve counts as empty, which keeps the bar in place and a null away
    // from %s. A result longer than size is cut and still terminated.
    GuiString text, choices;
    text.set(textId);
    choices.set("$restart_04");
    std::snprintf(out, size, "%s|%s", text.text() ? text.text() : "", choices.text() ? choices.text() : "");
}

void appendChoice(char* out, std::size_t size, const char* choiceId) {
    GuiString choice;
    choice.set(choiceId);
    // out must already hold a terminated string. The test against size keeps the unsigned
    // subtraction from wrapping round.
    const std::size_t used = std::strlen(out);
    if (used < size) std::snprintf(out + used, size - used, "|%s", choice.text() ? choice.text() : "");
}

}  // namespace

GuiTextLabel* makeStyleLabel(float x, float y, const char* text) {
    // The label comes back without a parent; the caller has to append it to a page.
    auto* label = new GuiTextLabel();
    label->fontSlot = 1;
    label->position = Vector{x, y, 0.0f, 1.0f};
    argbToRgba(StyleMenu::kNormalColour, label->colors[0]);
    argbToRgba(StyleMenu::kNormalColour, label->colors[1]);
    label->setText(text);
    label->flags |= kObjectDirty;
    return label;
}

void StyleMenuHidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* menu = dynamic_cast<StyleMenu*>(product);
    // Input is passed on while the menu is active, so presses during opening or closing do
    // nothing.
    if (menu && menu->isActive()) dispatchPadButtons(menu, menu->kind, menu);
}

// ---- confirmations ---------------------------------------------------------------------

std::int32_t StyleMenu::DeleteSlotCommandListener::onDecide(GuiProduct* window) {
    // The answer is the window's cursor index, so the window is handed on; index 0 carries the
    // deletion out.
    if (StyleMenu* menu = ownerOf(window)) menu->onDeleteAnswer(dynamic_cast<GuiMessageWindow*>(window));
    return 0;
}

std::int32_t StyleMenu::OverrideSlotCommandListener::onDecide(GuiProduct* window) {
    StyleMenu* menu = ownerOf(window);
    if (!menu) return 0;
    // The id is dropped before acting, so a later question or the destructor does not try to close
    // a window that has already answered.
    menu->questionId_ = -1;
    auto* w = dynamic_cast<GuiMessageWindow*>(window);
    if (w && w->cursorIndex() == 0) {
        // styleIndex_ is the target row here. The other choice leaves the mode at
        // kModeRegisterTarget, so the player can pick another row.
        menu->registerInto();
    } else {
        menu->setHighlight(false);
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
    return 0;
}

std::int32_t StyleMenu::OverrideSlotCommandListener::onCancel(GuiProduct* window) {
    if (StyleMenu* menu = ownerOf(window)) {
        menu->questionId_ = -1;
        menu->setHighlight(false);
        if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    }
    return 0;
}

std::int32_t StyleMenu::QuitNewStyleCommandListener::onDecide(GuiProduct* window) {
    if (StyleMenu* menu = ownerOf(window)) menu->onQuitAnswer(dynamic_cast<GuiMessageWindow*>(window));
    return 0;
}

std::int32_t StyleMenu::QuitNewStyleCommandListener::onCancel(GuiProduct* window) { return onDecide(window); }

// ---- life ------------------------------------------------------------------------------

StyleMenu::StyleMenu(bool tutorial)
    : GuiProduct("#StyleMenu"),
      mode_(tutorial ? kModeTutorialFirst : kModeList),
      styleIndex_(db::getCurrentStyleIndex()),
      flags_(kStartFlags | (tutorial ? kTutorial | kTutorialDim : 0u)) {
    Printer::GetInstance()->Print(3, "StyleMenu() 0x%016llx", addressOf(this));
    // The style in use can lie outside the battle styles; the screen then opens on style 0.
    if (styleIndex_ < 0 || styleIndex_ >= kBattleStyles) styleIndex_ = 0;
    setDrawLayer(6);
    setFlags(0x180, true);
    setRoot(new GuiFrame());
    adoptRootTree();
    getRoot()->setOwnerProduct(this);
    setState(kCreatedClosed);
    close(true);
    opened_ = false;
    GuiProduct::update(0.0f);
    // Registered last, so the manager gets a screen whose root, state and flags are in place.
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

StyleMenu::~StyleMenu() {
    Printer::GetInstance()->Print(3, "~StyleMenu() 0x%016llx", addressOf(this));
    // A question still open would call listeners that die with the screen.
    closeMenuWindows(&questionId_, &noticeId_);
    // The equipment list is a product of its own, known here by id, and would outlive the screen.
    if (equipList())
        if (GuiManager* manager = getGuiManager()) manager->destroyProduct(equipListId_, true);
    releaseLoadWait();
}

// The number of styles the cursor can step through. Indices run through both lists without a gap:
// kBattleStyles is the first stock style.
std::int32_t StyleMenu::styleCount() const {
    return (flags_ & kTutorial) || !db::isMenuUnlocked(kStockBit) ? kBattleStyles : kAllStyles;
}

// Slot 0, the garb, decides alone: a style without one counts as empty whatever its other slots
// hold.
bool StyleMenu::isStyleEmpty(std::int32_t style) { return db::getStyleEquipmentId(style, 0) == -1; }

bool StyleMenu::isBattleStyleComplete(std::int32_t style) {
    // Complete means that slots 0, 1 and 2 are filled; registerNewStyle asks the same of the
    // scratch style.
    return !isStyleEmpty(style) && db::getStyleEquipmentId(style, 1) != -1 && db::getStyleEquipmentId(style, 2) != -1;
}

// Looks for a garment that is neither worn nor part of a style, since a new style cannot begin
// without one. The walk goes through the whole bag, so refreshFreeGarb keeps the answer in a flag.
bool StyleMenu::freeGarbExists() {
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    if (!party) return false;
    db::ItemBagSet& bags = party->itemBags();
    for (std::int32_t i = 0; i < bags.getSizeWithOver(kGarbBag); ++i) {
        const FixedName name = bags.getEntry(kGarbBag, i).name;
        // Gaps in the bag are passed over before a reference is made from the name.
        if (name.isEmpty()) continue;
        const db::ItemRef ref(kGarbBag, name);
        if (!ref.isEquipped() && !ref.isInStyle()) return true;
    }
    return false;
}

void StyleMenu::makeRowText(std::int32_t style, char* out, std::size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (isStyleEmpty(style)) {
        // The text id is written as it stands; turning it into words is left to the label's
        // setText.
        std::snprintf(out, size, "%s", "$f_sty_05");
        return;
    }
    char prefix[8] = {};
    // Battle styles carry a mark before the name, counted down from 13: style 0 asks for mark 13,
    // style 1 for 12. Stock styles have none.
    if (style >= 0 && style < kBattleStyles) util::makeMarkGlyph(prefix, 13 - style);
    char name[db::kStyleDisplayTextSize] = {};
    db::getStyleText(style, name, sizeof name);
    std::snprintf(out, size, "%s%s", prefix, name);
}

void StyleMenu::playSE(std::int32_t type) const {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

void StyleMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    opened_ = true;
    // Comes before the pages, because buildListPage colours its rows by this flag.
    refreshFreeGarb();
    showPage(0, true);
    showPage(1, true);
    Varn::Kiva::Engine::Math::Matrix44 identity;
    identity.setIdentity();
    // The id test keeps a second open from starting the circle while one is held.
    if (openEffect_ < 0) openEffect_ = util::playGuiEffect("m_rerose_circle", identity, 8, nullptr, 0);
    refreshDecorations();
}

void StyleMenu::close(bool immediate) {
    GuiProduct::close(immediate);
    // The clean-up below runs once for each opening, however often close is called.
    if (!opened_) return;
    opened_ = false;
    if (openEffect_ >= 0) effect::destroyEffect(openEffect_);
    // Cleared so that the next open can start the circle again and a repeated close does not
    // destroy a dead effect.
    openEffect_ = -1;
    if (colourEffect_ >= 0) effect::destroyEffect(colourEffect_);
    colourEffect_ = -1;
    if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) viewer->resetView();
    // The field character wears the style in use again.
    if (db::DatabasePartyManager* party = db::DatabasePartyManager::instance())
        if (db::DatabaseParty* current = party->currentParty()) current->applyLeaderStyle();
    static Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) Printer::GetInstance()->Print(3, "[GUI] StyleMenu: the field's appearance refresh: absent");
}

// Sends updateOpening back to step 0, which drops a wait under way and makes a new one. Once the
// screen is active or step 5 is reached, it changes nothing.
void StyleMenu::waitForCharacters() {
    // Only before the opening has passed its wait.
    if (stateByte() != kActive && loadState_ != 5) loadState_ = 0;
}

void StyleMenu::releaseLoadWait() {
    // May be called with no wait held. The pointer is cleared afterwards, since a restarted wait,
    // the closing and the destructor all come through here.
    if (loadWait_) scene::releaseCharaLoadWait(loadWait_);
    loadWait_ = nullptr;
}

// Holds the opening back in steps: 0 asks for a wait, 1 polls it, 2 and 3 let one call pass each,
// 4 sets up the viewer, and 5 lets the base class open the screen. A wait that has ended jumps
// from 1 to 5 within the same call and leaves out the viewer's set-up.
void StyleMenu::updateOpening(float ms) {
    if (loadState_ == 0) {
        releaseLoadWait();
        loadWait_ = scene::createCharaLoadWait();
        Printer::GetInstance()->Print(3, "キャラ読み込み終了待ち開始");
        loadState_ = 1;
        return;
    }
    if (loadState_ == 1) {
        // A missing wait object counts as ended, so the screen still opens without one.
        const std::int32_t waited = loadWait_ ? loadWait_->state() : scene::SceneCharaLoadWait::kEnded;
        if (waited == scene::SceneCharaLoadWait::kEnded) {
            releaseLoadWait();
            loadState_ = 5;
        } else if (waited == scene::SceneCharaLoadWait::kLoaded) {
            loadState_ = 2;
            return;
        } else {
            return;
        }
    } else if (loadState_ == 2 || loadState_ == 3) {
        // One step a frame before the viewer is set up.
        ++loadState_;
        return;
    }
    if (loadState_ == 4) {
        if (GuiModelViewer* viewer = util::getMainMenuModelViewer()) {
            viewer->resetView();
            viewer->setCameraParam(GuiModelCameraControl::kRotateAndDistance);
            viewer->getCameraControl()->flags |= GuiModelCameraControl::kKeepYaw | GuiModelCameraControl::kWide;
            applyStyleToViewer(styleIndex_);
        }
        loadState_ = 5;
    }
    if (loadState_ == 5) {
        GuiProduct::updateOpening(ms);
        // True in the first call in which the base opening has left kOpening; the flag keeps the
        // log line to one.
        if (stateByte() != kOpening && !loadWaitEnded_) {
            loadWaitEnded_ = true;
            Printer::GetInstance()->Print(3, "キャラ読み込み終了待ち終了");
        }
    }
}

void StyleMenu::updateClosing(float ms) {
    GuiProduct::updateClosing(ms);
    // A screen closed while it was still waiting gives the wait back here, without holding it
    // until the destructor.
    if (stateByte() == kClosed) releaseLoadWait();
}

void StyleMenu::updateViewer() {
    GuiModelViewer* viewer = util::getMainMenuModelViewer();
    // Requests keep their flags while the model is loading and are carried out in the first update
    // that finds it ready.
    if (!viewer || !viewer->isModelReady()) return;
    if (flags_ & kViewerDirty) {
        flags_ &= ~kViewerDirty;
        viewer->setWeaponsShown((flags_ & kWeaponsShown) != 0);
        // The colours show in the swatches; the renderer has no colour-correction nodes for
        // the model to take them.
        static Varn::Kiva::Engine::SaidOnce said;
        if (said.First()) Printer::GetInstance()->Print(3, "[GUI] StyleMenu: the model's garb colours: absent");
    }
    if (flags_ & kColourEffectPending) {
        flags_ &= ~kColourEffectPending;
        // A newer colour change replaces the effect that is still playing.
        if (colourEffect_ >= 0) effect::destroyEffect(colourEffect_);
        Varn::Kiva::Engine::Math::Matrix44 identity;
        identity.setIdentity();
        // At the origin of the menu's scene, where the viewer stands its model.
        colourEffect_ = util::playGuiEffect("m_rest_color_01", identity, 8, nullptr, 0);
    }
}

void StyleMenu::update(float ms) {
    // seenState_ still holds the state of the last update here. onStateChanged gets that older
    // value after the base update may have moved the state on.
    const std::uint8_t previous = seenState_;
    GuiProduct::update(ms);
    seenState_ = stateByte();
    onStateChanged(&previous, &hidListener_);
    runTutorial();
    updateColourInput();
    updateViewer();
    // The colour pages hide the weapons; anywhere else they stand on the model again.
    if (!(flags_ & kWeaponsShown) && !isColourMode(mode_)) setWeaponsShown(true);
    // A sort menu put away without sorting gives the list back as it was.
    if (abilitySorting_ && !sortInfo_.menu()) endAbilitySort();
    if (GuiMainEquipList* list = equipList()) {
        // A closing list needs several updates, so it is destroyed here once it is closed. An id
        // whose list has already gone is dropped in the else branch.
        if (list->stateByte() == kClosed) {
            if (GuiManager* manager = getGuiManager()) manager->destroyProduct(equipListId_, true);
            equipListId_ = -1;
        }
    } else {
        equipListId_ = -1;
    }
    // In view mode hidden pages are kept alive, so that onSelect can fade the same widgets in
    // again with their cursors where they were.
    if (mode_ != kModeView) {
        for (std::int32_t p = 0; p < kPageCount; ++p)
            if (pages_[p] && !(pageMask_ & (1u << p)) && !pages_[p]->isAnyActionPlaying(0)) destroyPage(p);
    }
}

// ---- pages -----------------------------------------------------------------------------

void StyleMenu::showPage(std::int32_t p, bool show) {
    if (p < 0 || p >= kPageCount) return;
    Printer::GetInstance()->Print(3, "_showHideFrame( ePage %d ) bIsShow: %d", p, show ? 1 : 0);
    if (show && !pages_[p]) buildPage(p);
    GuiComponent* page = pages_[p];
    if (!page) return;
    // The opposite fade is stopped first, or both would work on the page at once. A page shown
    // again before its destruction keeps its widgets.
    page->stopAction(show ? kActionOut : kActionIn);
    page->playAction(show ? kActionIn : kActionOut);
    // The bit is cleared at once while the page lives on; update waits for the fade to end before
    // it destroys a page whose bit is clear.
    pageMask_ = show ? pageMask_ | (1u << p) : pageMask_ & ~(1u << p);
    if (p == 2) refreshRowFrames();
}

void StyleMenu::buildPage(std::int32_t p) {
    auto* page = new GuiFrame();
    page->addAction(GuiAction::createQuickFadeIn(kActionIn));
    page->addAction(GuiAction::createQuickFadeOut(kActionOut));
    // Stored before the builders run, because they reach their page through pages_.
    pages_[p] = page;
    getRoot()->appendChild(page);
    if (p == 0) buildListPage();
    if (p == 1) buildStatusPage();
    if (p == 2) buildFramePage();
    if (p == 3) buildColourSetPage();
    if (p == 4) buildColourPartPage();
    if (p == 5) buildWheelPage();
    page->setOwnerProduct(this);
    Printer::GetInstance()->Print(3, "createPage(%d) memory size: %0.3f KB", p, 0.0);
}

void StyleMenu::destroyPage(std::int32_t p) {
    Printer::GetInstance()->Print(3, "destroyPage(%d)", p);
    GuiComponent* page = pages_[p];
    pages_[p] = nullptr;
    // The lists and the marker die with the page, so their pointers are cleared first. rowLabel
    // and the refresh methods read null as a page that is not up.
    if (p == 0) commandList_ = battleList_ = stockList_ = nullptr, inUseMarker_ = nullptr;
    if (p == 1) styleFrame_ = nullptr;
    if (p == 2) nameList_ = registerList_ = nullptr, equipFrame_ = nullptr, abilityList_ = nullptr, abilityPane_ = nullptr;
    if (p == 2) abilityTab_ = nullptr;
    forgetColourPage(p);
    // Taken out of the root before the delete, so the tree does not keep a dead child.
    page->detach();
    delete page;
}

void StyleMenu::buildListPage() {
    GuiComponent* page = pages_[0];
    // A list shown for placing a new style has no command row, and commandList_ stays null. That
    // is why registerInto has the page built again.
    if (!(flags_ & kNewStyleFrame)) {
        page->appendChild(makeLabel(kCommandTitle.x, kCommandTitle.y, "$f_equ_mtxt_39"));
        commandList_ = makeList(kCommandList.x, kCommandList.y, 312.0f);
        commandList_->addItem("$f_sty_16", 0);
        page->appendChild(commandList_);
    }
    page->appendChild(makeLabel(kBattleTitle.x, kBattleTitle.y, "$f_equ_mtxt_40"));
    char garb[db::kStyleDisplayTextSize] = {};
    db::getStyleText(db::getCurrentStyleIndex(), garb, sizeof garb);
    std::snprintf(garbAtOpen_, sizeof garbAtOpen_, "%s", garb);
    battleList_ = makeList(kBattleList.x, kBattleList.y, 312.0f);
    // Rows start blank; refreshRows fills them in below, when both lists are in place.
    for (std::int32_t s = 0; s < kBattleStyles; ++s) battleList_->addItem("", s);
    page->appendChild(battleList_);
    inUseMarker_ = makeLabel(kMarker.x, kMarker.y, "");
    {
        char glyph[8] = {};
        util::makeMarkGlyph(glyph, 2);
        static_cast<GuiTextLabel*>(inUseMarker_)->setText(glyph);
    }
    page->appendChild(inUseMarker_);
    // The same condition as in styleCount, so the cursor is not stepped into a list that was left
    // out of this page.
    if (db::isMenuUnlocked(kStockBit) && !(flags_ & kTutorial)) {
        page->appendChild(makeLabel(kStockTitle.x, kStockTitle.y, "$f_equ_mtxt_41"));
        stockList_ = makeList(kStockList.x, kStockList.y, 312.0f);
        for (std::int32_t s = kBattleStyles; s < kAllStyles; ++s) stockList_->addItem("", s);
        page->appendChild(stockList_);
    }
    refreshRows();
    refreshInUseMarker();
    placeListCursor();
}

void StyleMenu::buildStatusPage() {
    styleFrame_ = new StyleStatusFrame();
    styleFrame_->build();
    pages_[1]->appendChild(styleFrame_);
    // The style's automatic abilities stand under its values.
    autoAbilityFrame_ = new AutoAbilityStatusFrame();
    autoAbilityFrame_->build();
    autoAbilityFrame_->position = Vector{786.0f, 88.0f + kAutoAbilityFrameDrop, 0.0f, 1.0f};
    pages_[1]->appendChild(autoAbilityFrame_);
    refreshStatusFrames();
}

void StyleMenu::refreshStatusFrames() {
    refreshRowFrames();
    // Without the status page there are no values to show, but the row frames above still had to
    // follow the style.
    if (!styleFrame_) return;
    // The leader's parameters as the highlighted style would make them.
    std::int32_t base[db::kStatusKindCount] = {};
    db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    // Without a leader the base values stay at zero and the frame is filled all the same.
    if (db::DatabasePartyMember* leader = party ? party->getMember(db::getPartyLeader()) : nullptr)
        for (std::int32_t i = 0; i < db::kStatusKindCount; ++i) base[i] = leader->getParam(i);
    std::int32_t values[db::kStatusKindCount] = {};
    {
        db::StyleParamCalc work(base);
        if (styleIndex_ >= 0) work.loadStyle(styleIndex_);
        // A previewed piece in its slot; another garb brings its own abilities.
        if (previewSlot_ >= 0) {
            // The preview goes into the local calculator, so the style itself keeps its stored
            // piece while the player browses.
            work.setSlot(db::equipSlotOrder(previewSlot_), previewId_);
            if (previewSlot_ == 0 && previewId_ != db::getStyleEquipmentId(styleIndex_, 0)) work.refreshGarbAbilities();
        }
        // The work computes only when asked (it recalculates on its own only when told to).
        work.recalculate();
        work.copyValues(values);
        // Must stay inside the block, as the frame reads the calculator, which ends with it. The
        // plain values were copied out for the status frame below.
        if (autoAbilityFrame_) autoAbilityFrame_->showStyle(styleIndex_, &work, nullptr);
    }
    styleFrame_->refresh(values, nullptr);
}

void StyleMenu::buildFramePage() {
    GuiComponent* page = pages_[2];
    nameList_ = makeList(kNameList.x, kNameList.y, 312.0f);
    nameList_->addItem("", 0);
    page->appendChild(nameList_);
    equipFrame_ = new GuiMainEquipFrame();
    equipFrame_->position = Vector{kFrame.x, kFrame.y, 0.0f, 1.0f};
    equipFrame_->flags |= kObjectDirty;
    equipFrame_->cursorRow = frameRow_;
    page->appendChild(equipFrame_);
    // The register row belongs to a new style; when an existing one is edited, registerList_ stays
    // null.
    if (flags_ & kNewStyleFrame) {
        registerList_ = makeList(kRegisterList.x, kRegisterList.y, 312.0f);
        registerList_->addItem("$f_sty_18", 0);
        page->appendChild(registerList_);
    }
    refreshFrameRows();
}

// Turns the running style index into a list and a row: style kBattleStyles + 1 is row 1 of the
// stock list. Gives null for a list that is not up and for an index without a row, such as -1.
GuiTextLabel* StyleMenu::rowLabel(std::int32_t style) const {
    if (style >= 0 && style < kBattleStyles) return battleList_ ? battleList_->itemLabel(style) : nullptr;
    if (style >= kBattleStyles && style < kAllStyles)
        return stockList_ ? stockList_->itemLabel(style - kBattleStyles) : nullptr;
    return nullptr;
}

void StyleMenu::refreshRows() {
    for (std::int32_t s = 0; s < kAllStyles; ++s) {
        GuiTextLabel* label = rowLabel(s);
        // Styles without a row are skipped, so this can run with either list missing.
        if (!label) continue;
        makeRowText(s, rowTexts_[s], sizeof rowTexts_[s]);
        label->setText(rowTexts_[s]);
        // textId points into the label's own value and has to be set again after each setText,
        // which may replace that text.
        label->textId = label->value().text();
        util::fitLabelWidth(label, kRowTextWidth);
    }
    refreshRowColours();
}

void StyleMenu::refreshRowColours() {
    const bool free = (flags_ & kFreeGarbExists) != 0;
    for (std::int32_t s = 0; s < kAllStyles; ++s) {
        // An empty row is dim while no free garment exists, because deciding on it could not start
        // a style. The tutorial dims the whole column first and later leaves row 2 lit. The
        // command row below goes by the free garment alone.
        const bool dim = (isStyleEmpty(s) && !free) || (flags_ & kTutorialDim) ||
                         ((flags_ & kTutorialDimAllButSlot2) && s != 2);
        setLabelColour(rowLabel(s), dim ? kDimColour : kNormalColour);
    }
    if (commandList_) setLabelColour(commandList_->itemLabel(0), free ? kNormalColour : kDimColour);
}

void StyleMenu::refreshInUseMarker() {
    if (!inUseMarker_ || !battleList_) return;
    const std::int32_t current = db::getCurrentStyleIndex();
    // With a stock style or none in use there is no battle row to mark, and the marker is hidden.
    const bool shown = current >= 0 && current < kBattleStyles;
    inUseMarker_->setHidden(!shown);
    if (!shown) return;
    // One row pitch for each style: style 2 puts the marker two pitches under its base.
    inUseMarker_->position = Vector{kMarker.x, kMarker.y + GuiMainMenuFrameList::kRowPitch * float(current), 0.0f, 1.0f};
    inUseMarker_->flags |= kObjectDirty;
    inUseMarker_->playAction(kActionMarker);
    setLabelColour(static_cast<GuiLabel*>(inUseMarker_), isStyleEmpty(current) ? kDimColour : kNormalColour);
}

void StyleMenu::refreshFrameRows() {
    if (!equipFrame_) return;
    const std::int32_t style = styleIndex_;
    char name[db::kStyleDisplayTextSize] = {};
    db::getStyleText(style, name, sizeof name);
    std::snprintf(nameText_, sizeof nameText_, "%s", name);
    if (nameList_ && nameList_->itemLabel(0)) nameList_->itemLabel(0)->setText(nameText_);
    equipFrame_->showStyle(style);
    // Written again after showStyle, so the frame's cursor stays on frameRow_ when another style
    // is shown.
    equipFrame_->cursorRow = frameRow_;
}

// Shows the cursor frame in the one list that styleIndex_ falls in and hides it in the other, so
// the two read as one column. At -1 both are hidden and the command row takes over. mode_ must be
// set before the call, since it decides whether the command row is lit.
void StyleMenu::placeListCursor() {
    if (battleList_) {
        if (styleIndex_ >= 0 && styleIndex_ < kBattleStyles) {
            battleList_->setCursor(styleIndex_);
            battleList_->showCursorFrame();
        } else {
            battleList_->hideCursorFrame();
        }
    }
    if (stockList_) {
        if (styleIndex_ >= kBattleStyles && styleIndex_ < kAllStyles) {
            stockList_->setCursor(styleIndex_ - kBattleStyles);
            stockList_->showCursorFrame();
        } else {
            stockList_->hideCursorFrame();
        }
    }
    if (commandList_) {
        if (mode_ == kModeCommand) {
            commandList_->setCursor(0);
            commandList_->showCursorFrame();
        } else {
            commandList_->hideCursorFrame();
        }
    }
}

// ---- styles ----------------------------------------------------------------------------

bool StyleMenu::stepStyle(std::int32_t direction, bool skipEmpty) {
    // Steps round the styles and returns whether an end was passed, which list mode takes as a
    // move to the command row. With three styles, a step of -1 from 0 lands on 2 and returns true.
    const std::int32_t count = styleCount();
    bool wrapped = false;
    // The number of tries is bounded: if all styles are empty and skipEmpty is set, an index in
    // range ends where it began.
    for (std::int32_t tries = 0; tries < count; ++tries) {
        styleIndex_ += direction;
        if (styleIndex_ < 0) {
            styleIndex_ = count - 1;
            wrapped = true;
        } else if (styleIndex_ > count - 1) {
            styleIndex_ = 0;
            wrapped = true;
        }
        if (!skipEmpty || !isStyleEmpty(styleIndex_)) break;
    }
    return wrapped;
}

// To be called after styleIndex_ or a style's contents change: cursor, rows, equipment, values and
// model are brought up to date. The refreshers skip the widgets of pages that are not up, so it
// works from the list and the frame alike.
void StyleMenu::afterStyleMove() {
    placeListCursor();
    refreshRows();
    refreshFrameRows();
    refreshStatusFrames();
    applyStyleToViewer(styleIndex_);
    // The model has just been given new parts, so updateViewer has to apply the weapons'
    // visibility again when it is ready.
    flags_ |= kViewerDirty;
}

void StyleMenu::setHighlight(bool on) {
    // Switching on lights both lists, whichever one holds the cursor.
    for (GuiMainMenuFrameList* list : {battleList_, stockList_})
        if (list) on ? list->showCursorFrame() : list->hideCursorFrame();
    // The loop has hidden the cursor's own frame as well; placeListCursor gives it back.
    if (!on) placeListCursor();
}

void StyleMenu::setCurrent(std::int32_t style) {
    db::setCurrentStyle(style);
    refreshInUseMarker();
    refreshRows();
}

void StyleMenu::refreshFreeGarb() {
    // To be run again whenever a garment may have been taken or freed, since rows, commands and
    // leaving go by the flag.
    flags_ = freeGarbExists() ? flags_ | kFreeGarbExists : flags_ & ~kFreeGarbExists;
}

void StyleMenu::clearStyle(std::int32_t style) {
    // Empties a style for good: the name, four button abilities and eight equipment slots, with -1
    // for nothing.
    db::setStyleName(style, "");
    for (const std::int32_t button : {2, 3, 0, 1}) db::setStyleAbility(style, button, -1);
    for (std::int32_t slot = 0; slot < 8; ++slot) db::setStyleEquipment(style, slot, -1);
    // Comes last, since the garment counts as free once slot 0 has let go of it.
    refreshFreeGarb();
}

// ---- questions -------------------------------------------------------------------------

void StyleMenu::askQuestion(const char* text, CommandListener* listener, std::int32_t cursor) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // An older question or notice goes first, so questionId_ stands for the one window whose
    // answer is awaited.
    closeMenuWindows(&questionId_, &noticeId_);
    const std::int32_t id = manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, 0, 0, cursor, false, 0);
    GuiMessageWindow* window = findMessageWindow(id);
    if (!window) return;
    window->setDrawLayer(6);
    window->setFlags(kFlagKeepsRunning | kFlagAutoDestroy, true);
    window->setCursorIndex(cursor);
    // Listener and user data are set before the window opens, because an answer finds its way back
    // to the menu through both.
    window->setCommandListener(listener);
    window->setUserData(this);
    questionId_ = id;
    window->open(true, true);
}

void StyleMenu::showNotice(const char* textId) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // Replaces the notice still up but leaves an open question alone, unlike askQuestion.
    if (GuiMessageWindow* old = findMessageWindow(noticeId_)) old->close(true);
    // A plain message, on the menus' message layer: under the page's model layer it shows.
    const std::int32_t id = util::openSystemMessage(textId);
    GuiMessageWindow* window = findMessageWindow(id);
    if (!window) return;
    window->setFlags(kFlagAutoDestroy, true);
    noticeId_ = id;
    window->open(true, true);
}

void StyleMenu::onDeleteAnswer(GuiMessageWindow* window) {
    questionId_ = -1;
    if (window && window->cursorIndex() == 0) {
        // The marker and the model are refreshed along with the rows, because the cleared style
        // may be the one in use, whose marker then turns dim.
        clearStyle(styleIndex_);
        refreshRows();
        refreshInUseMarker();
        applyStyleToViewer(styleIndex_);
        flags_ |= kViewerDirty;
    }
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    // Takes back the highlight that onR2 switched on, whatever the answer was.
    setHighlight(false);
}

void StyleMenu::askQuitNewStyle() {
    if (flags_ & kTutorial) {
        playSE(kSoundRefused);
        return;
    }
    char text[256] = {};
    GuiString question;
    question.set("$f_sty_mes_01");
    std::snprintf(text, sizeof text, "%s", question.text() ? question.text() : "");
    // While pieces are still being chosen one after the other, the first choice, registering, is
    // left out. The count is remembered because it shifts the indices that onQuitAnswer reads.
    quitHasThreeChoices_ = !(flags_ & kNewStyleChain);
    if (quitHasThreeChoices_) appendChoice(text, sizeof text, "$f_sty_sel_01");
    appendChoice(text, sizeof text, "$f_sty_sel_02");
    appendChoice(text, sizeof text, "$f_sty_sel_03");
    // The cursor starts on the last choice, which goes on with the style: index 2 of three or 1 of
    // two.
    askQuestion(text, &quitListener_, quitHasThreeChoices_ ? 2 : 1);
}

void StyleMenu::onQuitAnswer(GuiMessageWindow* window) {
    questionId_ = -1;
    // A window closed without a choice goes on.
    std::int32_t choice = window ? window->cursorIndex() : -1;
    if (!quitHasThreeChoices_ && choice >= 0) ++choice;  // 0 discard, 1 go on → 1, 2
    GuiManager* manager = getGuiManager();
    if (choice == 0) {
        // Acts like a press on the register row, so registerNewStyle still turns down a style with
        // missing pieces.
        mode_ = kModeRegisterRow;
        onDecide();
    } else if (choice == 1) {
        // Empties the scratch style first, so its garment is free again when leaveFrame refreshes
        // the list.
        clearStyle(kScratchStyle);
        leaveFrame();
        flags_ &= ~kFromEmptyRow;
        if (manager) manager->updateFingerCursor();
    } else {
        if (manager) manager->updateFingerCursor();
    }
    refreshDecorations();
}

// ---- frame and registering ---------------------------------------------------------------

void StyleMenu::openFrame() {
    // Reset before page 2 is shown, because buildFramePage copies the row into the new frame.
    frameRow_ = 0;
    showPage(0, false);
    showPage(1, false);
    showPage(2, true);
    if (equipFrame_) equipFrame_->active = true;
    refreshFrameRows();
    mode_ = kModeFrame;
    refreshRowFrames();
}

void StyleMenu::leaveFrame() {
    if (equipList())
        if (GuiManager* manager = getGuiManager()) manager->destroyProduct(equipListId_, false);
    equipListId_ = -1;
    listRow_ = -1;
    showPage(2, false);
    showPage(0, true);
    showPage(1, true);
    // A new style lives in the scratch slot, which has no row, so the cursor goes to the style in
    // use, or to 0 if that is out of reach. An edited style keeps its cursor. The test has to come
    // before the flags are cleared below.
    if (flags_ & kNewStyleFrame) {
        styleIndex_ = db::getCurrentStyleIndex();
        if (styleIndex_ < 0 || styleIndex_ >= styleCount()) styleIndex_ = 0;
    }
    flags_ &= ~(kNewStyleFrame | kNewStyleChain | kChosenEmpty);
    mode_ = kModeList;
    afterStyleMove();
}

void StyleMenu::registerNewStyle() {
    // styleIndex_ is the scratch style here. Its garb and slots 1 and 2 must be filled, and the
    // tutorial also asks for its ability step.
    const bool incomplete = isStyleEmpty(styleIndex_) || db::getStyleEquipmentId(styleIndex_, 1) == -1 ||
                            db::getStyleEquipmentId(styleIndex_, 2) == -1;
    if (incomplete || ((flags_ & kTutorial) && !(flags_ & kProgressAbility))) {
        playSE(kSoundBeep);
        return;
    }
    showPage(2, false);
    showPage(0, true);
    // The style was begun on an empty row, so that row is the target and nothing has to be asked.
    if (flags_ & kFromEmptyRow) {
        styleIndex_ = returnStyle_;
        registerInto();
        return;
    }
    // The cursor is offered the first empty style. If none is empty it starts on 0, where deciding
    // asks before it overwrites.
    styleIndex_ = 0;
    for (std::int32_t s = 0; s < styleCount(); ++s)
        if (isStyleEmpty(s)) {
            styleIndex_ = s;
            break;
        }
    // The tutorial first shows the message of mode 36, and runTutorial sets kModeRegisterTarget
    // when that has gone.
    mode_ = (flags_ & kTutorial) ? 36 : kModeRegisterTarget;
    afterStyleMove();
    if (!(flags_ & kTutorial)) showNotice("$f_sty_04h");
}

void StyleMenu::registerInto() {
    const std::int32_t target = styleIndex_;
    // The swap leaves the target's old contents in the scratch slot, and clearing that sets their
    // pieces free. In the other order the new style would be lost.
    db::swapStyles(target, kScratchStyle);
    clearStyle(kScratchStyle);
    // Destroyed at once, without a fade: this page was built without a command row, and showPage
    // would reuse it. With the flags cleared below, the new page gets the row.
    if (pages_[0]) {
        pageMask_ &= ~1u;
        destroyPage(0);
    }
    flags_ &= ~(kNewStyleFrame | kNewStyleChain | kChosenEmpty | kFromEmptyRow);
    showPage(0, true);
    showPage(1, true);
    mode_ = kModeList;
    // A battle style is put in use as soon as it is registered; a stock style is just stored.
    if (target < kBattleStyles) setCurrent(target);
    // The tutorial goes on to its last message in place of list mode.
    if (flags_ & kTutorial) mode_ = 38;
    afterStyleMove();
    db::tellTrophyProgress(kRegisterTrophy);
    refreshDecorations();
}

// ---- leaving -----------------------------------------------------------------------------

void StyleMenu::leaveScreen() {
    // As long as the equipment page exists, even while it fades out, the press is ignored without
    // a sound.
    if (pages_[2]) return;
    if (flags_ & kTutorial) {
        playSE(kSoundRefused);
        return;
    }
    bool garb[3] = {}, complete[3] = {};
    util::getBattleStyleReadiness(garb, false);
    util::getBattleStyleReadiness(complete, true);
    // A party none of whose battle styles has a garment, and with no garment to make one
    // from, could never leave: the page lets it go.
    const bool nothingToComplete = !garb[0] && !garb[1] && !garb[2] && !(flags_ & kFreeGarbExists);
    if ((complete[0] && complete[1] && complete[2]) || nothingToComplete) {
        close(false);
        mode_ = kModeClosing;
        playSE(kSoundCancel);
        return;
    }
    // The notice depends on what is missing: one text when all three battle styles have a garb but
    // not all are complete, the other when a garb is missing.
    showNotice(garb[0] && garb[1] && garb[2] ? "$f_sty_mes_13" : "$f_sty_mes_09");
}

// ---- buttons -------------------------------------------------------------------------------

bool StyleMenu::onEvent(const ButtonEvent& event) {
    // A blocked screen reports the event as handled without acting on it.
    if (flags() & kInputBlocked) return true;
    return IButtonEvent::onEvent(event);
}

void StyleMenu::onUp(bool repeated) { moveVertically(-1, repeated); }

void StyleMenu::onDown(bool repeated) { moveVertically(1, repeated); }

void StyleMenu::moveVertically(std::int32_t step, bool repeated) {
    switch (mode_) {
    case kModeList:
        // The command row lies between the last style and the first: up from style 0 wraps, and
        // the wrap becomes the command row with styleIndex_ at -1.
        if (stepStyle(step, false)) {
            mode_ = kModeCommand;
            styleIndex_ = -1;
        }
        afterStyleMove();
        playSE(kSoundCursor);
        break;
    case kModeChosen:
    case kModeExchangePicked:
    case kModeExchangeTarget:
    case kModeRegisterTarget:
        // While a style or a target is being picked, the cursor goes round the styles and leaves
        // out the command row.
        stepStyle(step, false);
        afterStyleMove();
        playSE(kSoundCursor);
        break;
    case kModeCommand:
        // From the command row up lands on the last style, down on the first.
        styleIndex_ = step < 0 ? 0 : -1;
        // The start value makes one step land right: 0 - 1 wraps to the last style, and -1 + 1
        // gives 0.
        stepStyle(step, false);
        mode_ = kModeList;
        afterStyleMove();
        playSE(kSoundCursor);
        break;
    case kModeFrame:
    case kModeAbilityExchange: frameMove(step, false); break;
    case kModeAbilityList:
        if (abilityList_) {
            if (step < 0)
                abilityList_->previousRow(repeated);
            else
                abilityList_->nextRow(repeated);
        }
        break;
    case kModeRegisterRow: registerRowMove(step > 0, false); break;
    case kModeColourSet:
    case kModeColourPart:
    case kModePaletteA:
    case kModePaletteB: colourMove(step); break;
    default: break;
    }
    refreshDecorations();
}

void StyleMenu::onDecide() {
    if (isColourMode(mode_)) {
        colourDecide();
        refreshDecorations();
        return;
    }
    switch (mode_) {
    case kModeList:
        // The list ignores decide during the tutorial, which leads the player through the command
        // row.
        if (flags_ & kTutorial) return;
        // A filled row is edited; an empty one starts a new style and is remembered in
        // returnStyle_ as its target. Both branches set a mode and enter onDecide again, so one
        // press goes the whole way.
        if (!isStyleEmpty(styleIndex_)) {
            setHighlight(true);
            moveSource_ = styleIndex_;
            mode_ = kModeChosen;
        } else {
            flags_ |= kFromEmptyRow;
            returnStyle_ = styleIndex_;
            mode_ = kModeCommand;
        }
        onDecide();
        return;
    case kModeChosen: {
        if (styleIndex_ == moveSource_) {
            const bool empty = isStyleEmpty(styleIndex_);
            const std::uint32_t bits = kChosenEmpty | kNewStyleFrame | kNewStyleChain;
            // The three flags mark a new style being put together. They decide whether page 2 gets
            // its register row, so they are set before openFrame.
            flags_ = empty ? flags_ | bits : flags_ & ~bits;
            // The scratch style is let through although it is empty, as that is where a new style
            // begins.
            if (!empty || styleIndex_ == kScratchStyle) {
                openFrame();
                moveSource_ = -1;
                setHighlight(false);
                if (flags_ & kNewStyleChain) {
                    // The garb list opens at once.
                    chainTo(0);
                    // The next message comes up while the garb list is opening, and mode 25 then
                    // waits for that list.
                    if (flags_ & kTutorial) mode_ = 24;
                } else {
                    playSE(kSoundDecide);
                }
                break;
            }
        } else {
            mode_ = kModeList;
            playSE(kSoundBeep);
        }
        moveSource_ = -1;
        setHighlight(false);
        break;
    }
    case kModeExchangePicked: mode_ = kModeExchangeTarget; break;
    case kModeExchangeTarget:
        // Swapping a style with itself is turned down, and the pick stays open for another row.
        if (styleIndex_ != moveSource_) {
            db::swapStyles(styleIndex_, moveSource_);
            moveSource_ = -1;
            refreshInUseMarker();
            afterStyleMove();
            playSE(kSoundSort);
            mode_ = kModeList;
        } else {
            playSE(kSoundBeep);
        }
        break;
    case kModeCommand:
        // Done before the test below: clearStyle works the flag out again, so a garment left over
        // in the scratch slot counts as free.
        clearStyle(kScratchStyle);
        if (!(flags_ & kFreeGarbExists)) {
            showNotice("$f_sty_mes_03");
            // Started from an empty row, so the cursor goes back to it. Started from the command
            // row, mode and cursor can stay.
            if (flags_ & kFromEmptyRow) {
                mode_ = kModeList;
                styleIndex_ = returnStyle_;
                flags_ &= ~kFromEmptyRow;
                afterStyleMove();
            }
            break;
        }
        // Source and cursor both stand on the scratch style, so kModeChosen takes its same-style
        // path when onDecide is entered again.
        styleIndex_ = kScratchStyle;
        moveSource_ = kScratchStyle;
        mode_ = kModeChosen;
        onDecide();
        return;
    case kModeFrame: frameDecide(); break;
    case kModeAbilityExchange: abilityExchangeDecide(); break;
    case kModeAbilityList: abilityListDecide(); break;
    case kModeRegisterRow: registerNewStyle(); break;
    case kModeRegisterTarget:
        // The tutorial accepts row 2 alone, the one it leaves undimmed.
        if ((flags_ & kTutorial) && styleIndex_ != 2) {
            playSE(kSoundRefused);
            break;
        }
        setHighlight(true);
        // Overwriting a filled style is asked first, with the cursor on index 1, so a quick second
        // press does not do it. An empty target is filled at once.
        if (!isStyleEmpty(styleIndex_)) {
            char text[256] = {};
            makeYesNoText(text, sizeof text, "$f_sty_mes_02");
            askQuestion(text, &overrideListener_, 1);
        } else {
            registerInto();
        }
        break;
    default: break;
    }
    refreshDecorations();
}

void StyleMenu::onCancel() {
    if (isColourMode(mode_)) {
        colourCancel();
        refreshDecorations();
        return;
    }
    switch (mode_) {
    case kModeList:
    case kModeCommand: leaveScreen(); break;
    case kModeChosen:
        mode_ = kModeList;
        moveSource_ = -1;
        setHighlight(false);
        refreshRows();
        break;
    case kModeExchangePicked:
        mode_ = kModeList;
        moveSource_ = -1;
        playSE(kSoundCancel);
        break;
    case kModeExchangeTarget:
        moveSource_ = -1;
        // Goes back through kModeExchangePicked, so a single cancel ends the exchange and the
        // sound plays once.
        mode_ = kModeExchangePicked;
        onCancel();
        return;
    case kModeFrame:
        // Leaving would throw the new style away, so that is asked first. An existing style closes
        // at once, unless the equipment list is still up.
        if (flags_ & kNewStyleFrame) {
            askQuitNewStyle();
        } else if (!equipList()) {
            leaveFrame();
            playSE(kSoundCancel);
        }
        break;
    case kModeRegisterRow: askQuitNewStyle(); break;
    case kModeAbilityExchange: abilityExchangeCancel(); break;
    case kModeAbilityList:
        if (flags_ & kTutorial) {
            playSE(kSoundRefused);
            break;
        }
        closeAbilityList();
        mode_ = kModeFrame;
        playSE(kSoundCancel);
        break;
    case kModeRegisterTarget:
        if (flags_ & kTutorial) {
            playSE(kSoundRefused);
            break;
        }
        // Back to the scratch style, whose flags are still set, so page 2 comes up with its
        // register row again.
        showPage(0, false);
        showPage(2, true);
        styleIndex_ = kScratchStyle;
        refreshFrameRows();
        mode_ = kModeFrame;
        break;
    default: break;
    }
    refreshDecorations();
}

void StyleMenu::onLeft(bool repeated) {
    if (mode_ == kModeFrame || mode_ == kModeAbilityExchange) frameMove(-1, true);
    if (mode_ == kModeRegisterRow) registerRowMove(false, true);
    // A held button does not turn pages or change the palette's side, while the frame rows do
    // follow it.
    if (mode_ == kModeAbilityList && abilityList_ && !repeated) abilityList_->pageUp();
    // Left acts in one palette mode and right in the other, so a press towards the side already
    // held does nothing.
    if (mode_ == kModePaletteB && !repeated) {
        colourSide(false);
        refreshDecorations();
    }
}

void StyleMenu::onRight(bool repeated) {
    if (mode_ == kModeFrame || mode_ == kModeAbilityExchange) frameMove(1, true);
    if (mode_ == kModeRegisterRow) registerRowMove(true, true);
    if (mode_ == kModeAbilityList && abilityList_ && !repeated) abilityList_->pageDown();
    if (mode_ == kModePaletteA && !repeated) {
        colourSide(true);
        refreshDecorations();
    }
}

void StyleMenu::onSquare() {
    if (mode_ == kModeFrame) {
        enterColours();
        refreshDecorations();
        return;
    }
    if (mode_ == kModeColourPart || mode_ == kModePaletteB) {
        colourSquare();
        refreshDecorations();
        return;
    }
    if (mode_ != kModeList) return;
    // A filled battle style is put in use and an empty one is refused; on a stock row the button
    // does nothing.
    if (styleIndex_ >= 0 && styleIndex_ < kBattleStyles && !isStyleEmpty(styleIndex_)) {
        setCurrent(styleIndex_);
        playSE(kSoundEquip);
    } else if (styleIndex_ >= 0 && styleIndex_ < kBattleStyles) {
        playSE(kSoundRefused);
    }
    refreshDecorations();
}

void StyleMenu::onTriangle() {
    if (mode_ == kModeList && !(flags_ & kTutorial)) {
        // decide moves on from kModeExchangePicked to kModeExchangeTarget, so this one press
        // already picks the style up. A second press goes to onDecide and swaps.
        moveSource_ = styleIndex_;
        mode_ = kModeExchangePicked;
        onDecide();
        return;
    }
    if (mode_ == kModeExchangeTarget || mode_ == kModeAbilityExchange)
        onDecide();
    else if (mode_ == kModeFrame)
        frameTriangle();
    else if (mode_ == kModeAbilityList)
        openAbilitySort();
}

void StyleMenu::onSelect() {
    if (mode_ == kModeView) {
        mode_ = savedMode_;
        // The saved mask tells which pages were up; bits of pages that were hidden before the view
        // stay clear.
        for (std::int32_t p = 0; p < kPageCount; ++p)
            if (savedPageMask_ & (1u << p)) showPage(p, true);
        refreshDecorations();
        return;
    }
    if (flags_ & kTutorial) return;
    switch (mode_) {
    case kModeExchangePicked:
    case kModeAbilityExchange:
    case 6:
    case kModeRegisterTarget:
    case 16: return;
    default: break;
    }
    savedMode_ = mode_;
    // Saved before the loop, because showPage clears bits of pageMask_ as it hides the pages.
    savedPageMask_ = pageMask_;
    mode_ = kModeView;
    for (std::int32_t p = 0; p < kPageCount; ++p)
        if (pageMask_ & (1u << p)) showPage(p, false);
    refreshDecorations();
}

void StyleMenu::onL1() {
    if (mode_ == kModeAbilityList) {
        stepAbilityTab(-1);
        return;
    }
    if (mode_ != kModeList && mode_ != kModeFrame) return;
    // A new style must stay on the scratch slot, so stepping to another style is refused there. It
    // is also refused while the screen is not active or the page is still fading.
    if (mode_ == kModeFrame && ((flags_ & kNewStyleFrame) || !isActive() || (pages_[2] && pages_[2]->isAnyActionPlaying(0))))
        return;
    // Empty styles are skipped, as the frame would have nothing to show for them.
    stepStyle(-1, true);
    afterStyleMove();
    playSE(kSoundCursor);
}

void StyleMenu::onR1() {
    if (mode_ == kModeAbilityList) {
        stepAbilityTab(1);
        return;
    }
    if (mode_ != kModeList && mode_ != kModeFrame) return;
    // The same limits as in onL1.
    if (mode_ == kModeFrame && ((flags_ & kNewStyleFrame) || !isActive() || (pages_[2] && pages_[2]->isAnyActionPlaying(0))))
        return;
    stepStyle(1, true);
    afterStyleMove();
    playSE(kSoundCursor);
}

void StyleMenu::onR2() {
    if (isColourMode(mode_)) {
        // A choice for the colour pages alone: update shows the weapons again in other modes.
        setWeaponsShown(!(flags_ & kWeaponsShown));
        return;
    }
    if (mode_ != kModeList || (flags_ & kTutorial)) return;
    if (isStyleEmpty(styleIndex_)) {
        playSE(kSoundRefused);
        return;
    }
    setHighlight(true);
    char text[256] = {};
    makeYesNoText(text, sizeof text, "$f_sty_mes_10");
    // The cursor starts on index 1, so deciding straight away does not delete. The highlight stays
    // until onDeleteAnswer.
    askQuestion(text, &deleteListener_, 1);
}

// ---- tutorial ----------------------------------------------------------------------------

namespace {

// One message and the two placement numbers for openTutorialMessage; row n belongs to mode
// kModeTutorialFirst + 2n.
struct TutorialStep {
    const char* text;
    std::int32_t placementX, placementY;
};
// Steps 22, 24, ..., 38; each waits in the mode after it.
constexpr TutorialStep kTutorialSteps[9] = {
    {"$wmtut_sty_01", 1, 1}, {"$wmtut_sty_02", 3, 3}, {"$wmtut_sty_03", 3, 1}, {"$wmtut_sty_04", 3, 1},
    {"$wmtut_sty_05", 1, 1}, {"$wmtut_sty_06", 3, 3}, {"$wmtut_sty_07", 1, 1}, {"$wmtut_sty_08", 1, 3},
    {"$wmtut_sty_09", 1, 1}};

}  // namespace

void StyleMenu::runTutorial() {
    if (mode_ < kModeTutorialFirst || mode_ > kModeTutorialLast || !(flags_ & kTutorial)) return;
    // Each step has two modes: the even distance shows the message and the odd one waits for it to
    // go. Modes 30 and 31 both give step 4.
    const std::int32_t step = (mode_ - kModeTutorialFirst) / 2;
    if ((mode_ - kModeTutorialFirst) % 2 == 0) {
        // The first message waits until the screen has finished opening.
        if (mode_ == kModeTutorialFirst && !isActive()) return;
        const TutorialStep& t = kTutorialSteps[step];
        tutorialMessage_ = util::openTutorialMessage(t.text, t.placementX, t.placementY, true);
        // The widget the step speaks of stands out.
        GuiMainMenuFrameList* focus = nullptr;
        if (mode_ == 22) focus = commandList_;
        if (mode_ == 30 && equipFrame_) {
            // The step speaks of the ability rows.
            const Vector r = equipFrame_->getAbilityGroupRect();
            api::showTutorialFrameAt(r.x, r.y, r.z, r.w, 0, 3);
        }
        if (mode_ == 34) focus = registerList_;
        if (mode_ == 36) focus = battleList_;
        if (focus) {
            const float left = focus->position.x + kRowPartX;
            // In mode 36 the frame stands round the third row alone, so it is one row high and
            // begins two pitches down. Otherwise it covers the whole list.
            const std::int32_t rows = mode_ == 36 ? 1 : focus->count();
            const float top = focus->position.y + (mode_ == 36 ? GuiMainMenuFrameList::kRowPitch * 2.0f : 0.0f);
            api::showTutorialFrameAt(left, top, focus->width() + 41.0f, GuiMainMenuFrameList::kRowPitch * float(rows), 0, 3);
        }
        if (mode_ == 32) flags_ |= kProgressAbilityList;
        if (mode_ == 34) {
            flags_ |= kProgressRegister;
            if (registerList_) setLabelColour(registerList_->itemLabel(0), kNormalColour);
        }
        if (mode_ == 36) {
            flags_ |= kTutorialDimAllButSlot2;
            refreshRowColours();
        }
        // Moves to the waiting mode, so the message is opened once and not in each update.
        ++mode_;
        return;
    }
    if (!util::isMessageGone(tutorialMessage_)) return;
    GuiMainEquipList* list = equipList();
    switch (mode_) {
    case 23:
        // With the message gone the player gets the command row, where decide starts the new
        // style.
        mode_ = kModeCommand;
        styleIndex_ = -1;
        placeListCursor();
        break;
    case 25:
        if (!list) return;  // the garb list is still to come
        flags_ &= ~kTutorialDim;
        refreshRowColours();
        // From here the list may take the focus, now that the message no longer stands over it.
        list->setFocusable(true);
        mode_ = kModeFrame;
        break;
    case 27:
    case 29:
        if (list) list->setFocusable(true);
        mode_ = kModeFrame;
        break;
    case 31: mode_ = kModeFrame; break;
    case 33: openAbilityList(); break;
    case 35:
        mode_ = kModeFrame;
        // Set first, so the step up starts from the top row of the frame.
        setFrameRow(0);
        frameMove(-1, false);
        break;
    case 37:
        // The one row that is not dimmed, and the one onDecide accepts as a target during the
        // tutorial.
        styleIndex_ = 2;
        mode_ = kModeRegisterTarget;
        afterStyleMove();
        break;
    case 39: endTutorial(); break;
    default: break;
    }
    // Reached by a step that has moved on; the early returns above leave the frame standing while
    // a step still waits.
    api::closeTutorialFrame();
    refreshDecorations();
}

void StyleMenu::endTutorial() {
    mode_ = kModeList;
    // Cleared before the rows are refreshed, or they would stay dim.
    flags_ &= ~(kTutorial | kTutorialDim | kTutorialDimAllButSlot2);
    db::setMenuFlagTable2(4);
    db::setMenuFlag(8, false);
    refreshRows();
    refreshFrameRows();
    refreshInUseMarker();
}

// ---- help, guide and cursor ------------------------------------------------------------

void StyleMenu::refreshDecorations() {
    // To be called once mode_ and the cursor have their final values, because help and guide are
    // worked out from both.
    onActivate();
    onRefreshKeyGuide();
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
}

void StyleMenu::onActivate() {
    const char* help = "";
    switch (mode_) {
    case kModeList: help = "$f_sty_00h"; break;
    case kModeExchangePicked:
    // The source row and the possible targets get different help.
    case kModeExchangeTarget: help = styleIndex_ == moveSource_ ? "$f_sty_05h" : "$f_sty_03h"; break;
    case kModeCommand: help = "$f_sty_16h"; break;
    case kModeRegisterRow: help = "$f_sty_mes_11"; break;
    case kModeRegisterTarget: help = "$f_sty_04h"; break;
    default: break;
    }
    // colourHelp may return this buffer, so it has to live until the copy into help_.
    char colour[24] = {};
    if (isColourMode(mode_)) help = colourHelp(colour, sizeof colour);
    std::snprintf(help_, sizeof help_, "%s", help);
    // Replaces the text just copied with that of the row under the cursor.
    if ((mode_ == kModeFrame || mode_ == kModeAbilityExchange) && equipFrame_)
        equipFrame_->getHelpText(styleIndex_, frameRow_, help_, sizeof help_);
    if (mode_ == kModeAbilityList && abilityList_)
        abilityList_->getHelpText(abilityList_->cursor(), help_, sizeof help_);
    if (GuiManager* manager = getGuiManager()) manager->setHelpText(help_, nullptr, false);
}

void StyleMenu::onRefreshKeyGuide() {
    guide_[0] = '\0';
    // Appends a resolved text to the guide. A full buffer cuts the text but keeps its terminator,
    // and an unresolved id adds nothing.
    auto add = [this](const char* id) {
        GuiString text;
        text.set(id);
        const std::size_t used = std::strlen(guide_);
        if (used < sizeof guide_) std::snprintf(guide_ + used, sizeof guide_ - used, "%s", text.text() ? text.text() : "");
    };
    const bool tutorial = (flags_ & kTutorial) != 0;
    if (mode_ == kModeList && !tutorial) {
        if (styleIndex_ >= 0 && styleIndex_ < kBattleStyles) add("$f_sty_but_02");
        add("$f_sty_but_08");
        add("$f_sty_but_09");
        add("$f_sty_but_17");
    } else if (mode_ >= kModeExchangePicked && mode_ <= 4) {
        add("$f_sty_but_07");
    } else if (mode_ == kModeFrame) {
        if (!tutorial) add("$f_sty_but_03");
        if (frameRow_ >= 6) add("$f_sty_but_19");
        if (!(flags_ & kNewStyleFrame)) add("$f_sty_but_09");
        add("$f_obs_but_12");
    } else if (isColourMode(mode_)) {
        // The lambda captures nothing; the menu comes in as self.
        colourGuide([](StyleMenu* self, const char* id) {
            GuiString text;
            text.set(id);
            const std::size_t used = std::strlen(self->guide_);
            if (used < sizeof self->guide_)
                std::snprintf(self->guide_ + used, sizeof self->guide_ - used, "%s", text.text() ? text.text() : "");
        });
    }
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText(guide_);
}

void StyleMenu::getCursorRect(Vector* out) {
    // The colour pages answer for their own cursor; the lists below are asked when they have none
    // to give.
    if (colourCursorRect(out)) return;
    GuiMainMenuFrameList* list = nullptr;
    switch (mode_) {
    case kModeList:
    case kModeChosen:
    case kModeExchangePicked:
    case kModeExchangeTarget:
    case kModeRegisterTarget: list = styleIndex_ >= kBattleStyles ? stockList_ : battleList_; break;
    case kModeFrame:
    case kModeAbilityExchange:
        if (equipFrame_ && equipFrame_->cursorRow >= 0) {
            *out = equipFrame_->getCursorPosition();
            return;
        }
        break;
    case kModeAbilityList:
        if (abilityList_) {
            // The point is relative to the list, so the list's position is added.
            abilityList_->getCursorPoint(out);
            out->x += abilityList_->position.x;
            out->y += abilityList_->position.y;
            return;
        }
        break;
    case kModeCommand: list = commandList_; break;
    case kModeRegisterRow: list = registerList_; break;
    default: break;
    }
    // A list that is not up or has no row gives an empty rectangle. Otherwise the rectangle moves
    // one row pitch down for each row.
    if (!list || list->cursor() < 0) {
        *out = Vector{0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    // The point the finger cursor stands left of: the row's text, one row pitch a row.
    const float left = list->position.x + kRowPartX;
    *out = Vector{left + GuiMainMenuFrameList::kCursorInset, list->position.y + GuiMainMenuFrameList::kRowPitch * float(list->cursor()) + 10.0f,
                  list->width(), GuiMainMenuFrameList::kRowPitch};
}

}  // namespace vireo::gui::tarka::field
