/*
 * Builds a post window, a profile window and a background, fills the two windows from local data
 * and switches between them on button input. The constructor creates these screens and then
 * registers the preview; open shows the post first. From then on update hands state changes and
 * the input listener to the base, and the listener passes masked buttons to handleButtons. The
 * preview takes the focus itself, and its destructor removes the three screens through the
 * manager.
 */
#include <app/common/gui/product/tarka/common/SnsPostPreview.h>

#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/main/MainStateMachine.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

namespace vireo::gui::tarka::common {
namespace {

// The category a received post is shown under: the diary's.
constexpr std::int32_t kShownCategory = 1;
// Below the windows, as the post-reading menu has it.
constexpr std::uint32_t kBackgroundLayer = 6;
bool gShownAtTitle = false;

// Screens are destroyed by id through the manager; with no manager left the pointer is just
// dropped.
void destroyScreen(GuiProduct*& screen) {
    if (!screen) return;
    if (GuiManager* manager = getGuiManager()) manager->destroyProduct(screen->getId(), true);
    screen = nullptr;
}

}  // namespace

void SnsPostPreview::HidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* preview = static_cast<SnsPostPreview*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    GuiManager* manager = getGuiManager();
    if (pad == nullptr || manager == nullptr || !preview->isActive()) return;
    preview->handleButtons(manager->maskInput(pad->repeated));
}

SnsPostPreview::SnsPostPreview(std::int32_t row) : GuiProduct("#SnsPostPreview") {
    setDrawLayer(2);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder | kFlagAutoDestroy, true);
    setRoot(new GuiComponent());

    background_ = new SnsNpcBg(kBackgroundLayer);
    PostListRecord record;
    const bool found = readPostListRecord(row, &record);
    if (found)
        debugPrintf("[GUI]post preview of post list row %d\n", row);
    else
        debugPrintf("[GUI]no post list row %d to preview\n", row);
    // With no such row the windows are still built, from whatever the record holds. A negative
    // picture number would put the post window into photograph mode instead of requesting a
    // picture.
    post_ = new SnsPostWindow(parsePictureNumber(record.key));
    post_->setSubject(record.sender);
    post_->setTitle(record.title);
    post_->setMessage(record.body);
    post_->setCategory(kShownCategory);
    post_->setItem(FixedName{}, false);

    profile_ = new SnsProfileWindow();
    SnsProfileWindow::fillWithPlayer(profile_);
    char nickname[64] = {};
    db::getNickname(nickname);
    profile_->setNickname(nickname);
    char comment[db::kLongTextSize] = {};
    db::getLongText(comment);
    profile_->setComment(comment);

    adoptRootTree();
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getRoot()->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
}

// The members are cleared before the first screen goes, so code that runs during the destruction
// finds null instead of a dying window. The copies are typed GuiProduct* because destroyScreen
// takes a reference to such a pointer.
SnsPostPreview::~SnsPostPreview() {
    GuiProduct* post = post_;
    GuiProduct* profile = profile_;
    GuiProduct* background = background_;
    post_ = nullptr;
    profile_ = nullptr;
    background_ = nullptr;
    destroyScreen(post);
    destroyScreen(profile);
    destroyScreen(background);
}

void SnsPostPreview::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    if (background_) background_->open(immediate, false);
    if (post_) {
        // The post needs its input enabled to scroll with the stick, while the focus goes to the
        // preview below so that buttons are handled here.
        post_->open(immediate, true);
        post_->setInputEnabled(true);
    }
    if (GuiManager* manager = getGuiManager()) manager->setFocusProduct(this);
}

void SnsPostPreview::update(float ms) {
    // lastState_ is the state at the end of the previous update, so a change made by open or close
    // between two updates is still noticed.
    const std::uint8_t previous = lastState_;
    GuiProduct::update(ms);
    lastState_ = stateByte();
    onStateChanged(&previous, &hid_);
}

void SnsPostPreview::handleButtons(std::uint32_t pressed) {
    GuiManager* manager = getGuiManager();
    // Cancel wins over confirm, and confirm over scrolling, when several bits arrive together.
    if (pressed & io::cancelButtonMask) {
        if (post_) post_->close(false);
        if (profile_) profile_->close(false);
        if (background_) background_->close(false);
        close(false);
        if (manager) manager->playSE(kSoundCancel);
    } else if (pressed & io::confirmButtonMask) {
        profilePage_ = !profilePage_;
        debugPrintf("[GUI]post preview: the %s page\n", profilePage_ ? "profile" : "post");
        if (profilePage_) {
            if (post_) post_->close(false);
            if (profile_) profile_->open(false, false);
        } else {
            if (profile_) profile_->close(false);
            if (post_) post_->open(false, true);
        }
        if (manager) manager->playSE(kSoundPage);
    } else if (!profilePage_ && post_ && (pressed & 0x3u)) {
        // Bit 0 is up and bit 1 is down; with both set, up wins.
        if (pressed & 0x1u)
            post_->scrollUp();
        else
            post_->scrollDown();
        if (manager) manager->playSE(kSoundCursor);
    }
}

void SnsPostPreview::openAtTitleOnce() {
    if (gShownAtTitle || !(debugOptionWord(kDebugTitleViewerWord) & kDebugTitleSnsPostSwitch)) return;
    if (main::currentMainState() != main::STATE_TITLE) return;
    // Set once the title is reached, so earlier calls leave the chance open and later ones return
    // at once.
    gShownAtTitle = true;
    auto* preview = new SnsPostPreview(0);
    preview->open(false, true);
}

}  // namespace vireo::gui::tarka::common
