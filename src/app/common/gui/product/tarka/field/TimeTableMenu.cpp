/*
 * Shows one board of a background picture set and lets the player leave it with cancel. The
 * constructor requests the pictures and puts the page in its closed start state; update then runs
 * the base update, reports state changes along with the shared pad listener, and deletes the other
 * boards once the background is ready. Cancel counts only while ready_ is kReady, which update
 * sets, so the page cannot be left before an update has run.
 */
#include <app/common/gui/product/tarka/field/TimeTableMenu.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;
constexpr std::int32_t kSoundCancel = 3;

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

void TimeTableMenu::MyHidListener::onInput(std::uint32_t hidId, GuiProduct* product) {
    auto* page = dynamic_cast<KindNinePage*>(product);
    std::uint32_t pressed = 0, moves = 0;
    // KindNinePage is no GuiProduct, so the page is reached by a cross cast; a product that fails
    // it or has another kind gets no buttons.
    if (page == nullptr || product->kind != kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
    // A direction in moves but not in pressed is a held button repeating and gives true; the first
    // press gives false.
    const auto repeat = [&](std::uint32_t bit) { return (pressed & bit) == 0; };
    if (moves & io::pad::kLeftButtonUp)
        page->onUp(repeat(io::pad::kLeftButtonUp));
    else if (moves & io::pad::kLeftButtonDown)
        page->onDown(repeat(io::pad::kLeftButtonDown));
    else if (pressed & io::confirmButtonMask)
        page->onDecide();
    else if (pressed & io::cancelButtonMask)
        page->onCancel();
}

TimeTableMenu::MyHidListener& TimeTableMenu::hidListener() {
    static MyHidListener listener;
    return listener;
}

void TimeTableMenu::closePage(GuiProduct* page, GuiMainMenu* mainMenu, bool immediate) {
    // The qualified call runs the base close; a virtual one would come back here through
    // TimeTableMenu::close without end.
    page->GuiProduct::close(immediate);
    if (mainMenu) mainMenu->setHeaderText("");
}

TimeTableMenu::TimeTableMenu(GuiMainMenu* mainMenu, std::int32_t tableNumber)
    : GuiProduct("#TimeTableMenu"), mainMenu_(mainMenu), tableNumber_(tableNumber) {
    Printer::GetInstance()->Print(3, "TimeTableMenu() 0x%08llx", addressOf(this));
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder | kFlagKeepsRunning, true);
    auto* root = new GuiFrame();
    setRoot(root);
    background_ = new ShopBgInfo();
    root->appendChild(background_);
    background_->requestBackground(kPictureSet);
    setState(kCreatedClosed);
    // The qualified base calls keep this class's own close and update, with their header and
    // listener work, out of construction.
    GuiProduct::close(true);
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    std::snprintf(helpId_, sizeof helpId_, "$fl_st_table_%d", int(tableNumber_));
    if (GuiManager* manager = getGuiManager()) manager->updateFingerCursor();
    refreshHelp();
}

TimeTableMenu::~TimeTableMenu() { Printer::GetInstance()->Print(3, "~TimeTableMenu() 0x%08llx", addressOf(this)); }

void TimeTableMenu::refreshHelp() {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr) return;
    GuiString help;
    help.set(helpId_);
    manager->setHelpText(help.text(), nullptr, false);
}

void TimeTableMenu::update(float ms) {
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    if (!pruned_ && background_->isReady()) pruneBoards();
    // With a main menu, cancel waits until that menu is active; without one, until the page itself
    // is.
    if (ready_ == kWaiting && mainMenu_ && mainMenu_->stateByte() == kActive) ready_ = kReady;
    if (ready_ == kWaiting && mainMenu_ == nullptr && isActive()) ready_ = kReady;
}

// Only the table's own board stays; a number outside the tables keeps none.
void TimeTableMenu::pruneBoards() {
    // Table number 2 keeps part 285 and deletes 283, 280, 1256 and 1655. A board not found is
    // passed over and pruned_ is still set, so there is no second pass; update therefore waits for
    // the background first.
    for (std::int32_t table = 0; table < kTableCount; ++table) {
        if (table == tableNumber_) continue;
        GuiActionObject* board = background_->findPart(kBoardParts[table]);
        if (board == nullptr) continue;
        board->detach();
        delete board;
    }
    pruned_ = 1;
}

void TimeTableMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    if (mainMenu_) mainMenu_->setHeaderText("$m_fltu_btn_01");
}

void TimeTableMenu::close(bool immediate) { closePage(this, mainMenu_, immediate); }

void TimeTableMenu::onCancel() {
    if (ready_ != kReady) return;
    closeOrLeaveMainMenu(mainMenu_, false);
    // From kLeft on, further cancels do nothing.
    ready_ = kLeft;
    if (GuiManager* manager = getGuiManager()) manager->playSE(kSoundCancel);
}

}  // namespace vireo::gui::tarka::field
