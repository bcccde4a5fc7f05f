/*
 * Runs the menu for one social-network post: it reads the post, then the poster's profile, and
 * offers to buy the post's item, like or report the post, and turn between post page and profile
 * page. Pad input arrives through the listener in handleButtons, while update polls the child
 * screens in updateChildren and takes their results as they close. The profile read needs the
 * online id from the post's reply, so the post comes first. An action asked for while the profile
 * is still on its way waits in pending_, and applyProfile runs it.
 */
#include <app/common/gui/product/tarka/common/SnsNpcMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>
#include <app/common/gui/product/tarka/common/SnsNicknameWindow.h>
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/gui/util/GuiItemUtil.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/sns/SnsParamList.h>

#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace vireo::gui::tarka::common {
namespace {

constexpr std::int32_t kMessageLayer = 2;
constexpr std::int32_t kBuyRow = 0;
// kInputPage holds two bits, 0x800 and 0x100, and handleButtons tests for either, so two buttons
// turn the page.
constexpr std::uint32_t kInputLike = 0x40, kInputNothing = 0x10, kInputUp = 0x01, kInputDown = 0x02,
                        kInputPage = 0x900, kInputReport = 0x4000, kInputDescription = 0x1000;
constexpr std::int32_t kDescriptionWidth = 800;
constexpr std::int32_t kPostPicture = 997;
constexpr std::uint32_t kNameTextColour = 0xffffdcffu, kNameTint = 0xffc860c0u;
const GuiActionObject::Vector kTitlePosition{64.0f, 88.0f, 0.0f, 1.0f};
const GuiActionObject::Vector kListPosition{0.0f, 116.0f, 0.0f, 1.0f};

// The bytes of the character at p in the game's text of the language: the two-byte languages
// (0, 8, 9, 10) take a lead byte and its follower, the others one byte a character.
std::size_t characterLength(const char* p, std::int32_t language) {
    // Read as unsigned, because a plain char of 0x81 or more can be negative and would miss the
    // ranges below.
    const auto b = static_cast<std::uint8_t>(*p);
    bool lead = false;
    if (language == 0)
        lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    else if (language == 8 || language == 9 || language == 10)
        lead = b >= 0x81;
    // A lead byte right before the terminator counts as one byte, so a caller stepping by the
    // result cannot jump over the zero.
    return lead && p[1] != 0 ? 2 : 1;
}

// Appends count bytes of text (or fewer: whole characters only) after out's length within
// size bytes; false when not all of it fitted.
bool appendWhole(char* out, std::size_t size, std::size_t* length, const char* text, std::size_t count,
                 std::int32_t language) {
    std::size_t at = 0;
    while (at < count) {
        const std::size_t n = characterLength(text + at, language);
        // The extra 1 keeps room for the terminator: with size 8 and 5 bytes used a two-byte
        // character still fits (5 + 2 + 1 = 8), with 6 used it does not.
        if (at + n > count || *length + n + 1 > size) {
            out[*length] = 0;
            // A character cut by count itself gives true, since nothing more was there to copy;
            // running out of room gives false.
            return at + n > count;
        }
        std::memcpy(out + *length, text + at, n);
        *length += n;
        at += n;
    }
    out[*length] = 0;
    return true;
}

// A copy of the text cut at the last whole character within size - 1 bytes.
void copyWhole(char* out, std::size_t size, const char* text) {
    // With size 0 there is no room even for the terminator, so out is not touched. Otherwise a
    // null text leaves an empty string.
    if (size == 0) return;
    std::size_t length = 0;
    out[0] = 0;
    if (text) appendWhole(out, size, &length, text, std::strlen(text), main::getLanguageIndex());
}

// A reply's text converted to the game's text, cut to the buffer; false when the key is absent.
bool replyText(const sns::SnsParamList& list, const char* key, char* out, std::size_t size) {
    const char* utf8 = list.getString(key);
    // An absent key leaves out as it was. applyReadPost therefore clears post_ first, while
    // applyProfile keeps the earlier nickname and comment.
    if (!utf8) return false;
    char* converted = util::copyFromUtf8(utf8);
    copyWhole(out, size, converted ? converted : "");
    util::freeOwnedText(&converted);
    return true;
}

// The window is looked up by id each time instead of being kept as a pointer, because it may
// destroy itself once closed. A negative id or a window that is gone gives null.
GuiMessageWindow* messageWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiProduct* product = manager && id >= 0 ? manager->findProduct(id, false) : nullptr;
    return product ? static_cast<GuiMessageWindow*>(product->getAccessor(kAccessMessageWindow)) : nullptr;
}

// A null product counts as neither closing nor closed.
bool closingOrClosed(const GuiProduct* product) {
    return product && (product->stateByte() == GuiProduct::kClosing || product->stateByte() == GuiProduct::kClosed);
}

// Null when there is no main menu or it is of another class; callers then leave out the header and
// help texts.
GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

// The language's colour codes around a coloured item name: open (with 5 added to its second
// byte) and close.
void colourCodes(char open[3], char close[3]) {
    const std::int32_t language = main::getLanguageIndex();
    // For language 8 the pairs are 172, 166 to open and 172, 161 to close; for a language outside
    // 8 to 10 they are 249, 69 and 249, 64.
    const std::uint8_t first = language == 8 ? 172 : language == 9 ? 174 : language == 10 ? 254 : 249;
    const std::uint8_t second = language == 8 || language == 9 ? 161 : 64;
    open[0] = char(first);
    open[1] = char(second + 5);
    open[2] = 0;
    close[0] = char(first);
    close[1] = char(second);
    close[2] = 0;
}

}  // namespace

// Wraps the text at the given width and writes the lines out with "@r" between them, so a text
// that wraps into A, B and C becomes "A@rB@rC". Returns the bytes written without the terminator;
// 0 means there is nothing to show, and showItemDescription relies on that. A text too long for
// out is cut and the length of what was kept is returned.
std::size_t joinWrappedLines(char* out, std::size_t size, const char* text, std::int32_t width) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    GuiManager* manager = getGuiManager();
    if (!text || !manager) return 0;
    const std::int32_t language = main::getLanguageIndex();
    const GuiFont& font = manager->getFont(1);
    TextRunState state;
    std::size_t length = 0;
    const char* at = text;
    bool first = true;
    while (*at) {
        const LineLayout line = GuiFont::layoutText(font, false, at, width, 0, state, language);
        // The state at the end of one line is the starting state of the next, so whatever the
        // layout tracks carries across the wrap.
        state = line.state;
        if (!first && !appendWhole(out, size, &length, "@r", 2, language)) break;
        first = false;
        const std::size_t count = std::size_t(line.end - line.start);
        if (!appendWhole(out, size, &length, line.start, count, language)) break;
        // A layout that gives no next line, or does not move forward, ends the loop; without this
        // test it could run forever on the same text.
        if (!line.next || line.next <= at) break;
        at = line.next;
    }
    return length;
}

// Reads the first pad directly and passes on its masked pressed and repeated bits. Input is
// dropped when the product is not this menu or there is no pad.
void SnsNpcMenu::HidListener::onInput(std::uint32_t, GuiProduct* product) {
    auto* menu = dynamic_cast<SnsNpcMenu*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (!menu || !pad) return;
    GuiManager* manager = getGuiManager();
    menu->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
}

SnsNpcMenu::SnsNpcMenu(GuiProduct* parent, const FixedName& key) : GuiProduct("#SnsNpcMenu"), parent_(parent) {
    // An empty key has no slot to look up and gives the post id -1.
    postId_ = key.isEmpty() ? -1 : db::snsPostSlots().getId(key);
    key_ = key;
    setDrawLayer(4);
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    title_ = makeTitleLabel("$f_sns_19", kTitlePosition.x, kTitlePosition.y);
    root->appendChild(title_);
    list_ = new GuiMainMenuList(1);
    list_->maxTextWidth = 318.0f;
    list_->addItem("$f_sns_cmd_10", kBuyRow);
    // The row just added is the last one, so count() - 1 is its index. An item bought from this
    // post earlier leaves the row disabled from the start.
    if (db::snsPostSlots().isItemBought(key)) list_->setItemEnabled(list_->count() - 1, false);
    list_->position = kListPosition;
    list_->setCursor(0);
    root->appendChild(list_);
    setRoot(root);
    attachListener(&hid_, kFirstPadHidId);
    setState(kCreatedClosed);
    // The base class's close is named outright, so the override here, which also closes the
    // nickname window, is not involved.
    GuiProduct::close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);
    profileWindow_ = new SnsProfileWindow();
    bg_ = new SnsNpcBg(6);
    // The 64-bit id travels as its low and then its high 32 bits; an id of -1 becomes 0xFFFFFFFF
    // in both.
    readPost_ = new SnsReadPost(std::uint32_t(std::uint64_t(postId_) & 0xFFFFFFFFu),
                                std::uint32_t(std::uint64_t(postId_) >> 32));
}

SnsNpcMenu::~SnsNpcMenu() {
    GuiManager* manager = getGuiManager();
    // The like screen and the editor hold pointers to listeners that are members of this menu.
    // They are taken off before anything else, even without a manager, so neither screen can call
    // into a menu that is gone.
    if (like_) like_->setListener(nullptr);
    if (GuiMainSnsMsgEdit* running = editor()) running->setListener(nullptr);
    if (!manager) return;
    auto drop = [&](GuiProduct* screen) {
        // The child screens belong to the manager, so they are destroyed through it by id and not
        // deleted here.
        if (screen) manager->destroyProduct(screen->getId(), true);
    };
    drop(nickname_);
    if (messageId_ >= 0) manager->destroyProduct(messageId_, true);
    drop(report_);
    drop(like_);
    drop(readProf_);
    drop(readPost_);
    if (editorId_ >= 0) manager->destroyProduct(editorId_, true);
    drop(bg_);
    drop(profileWindow_);
    drop(postWindow_);
}

// The editor is opened with auto-destroy and can vanish by itself, so it is found by id on each
// call and may be null.
GuiMainSnsMsgEdit* SnsNpcMenu::editor() const {
    GuiManager* manager = getGuiManager();
    return manager && editorId_ >= 0 ? dynamic_cast<GuiMainSnsMsgEdit*>(manager->findProduct(editorId_, false))
                                     : nullptr;
}

// The list's own disabled flag is the record of whether the item can be bought; the help text and
// onDecide both go by it.
bool SnsNpcMenu::buyRowEnabled() const { return !(list_->itemFlags(0) & GuiMainMenuList::kFlagDisabled); }

// readProf_ is left out on purpose of this test's users: like, report and the page turn must get
// through during the profile read so that they can be put in pending_.
bool SnsNpcMenu::busy() const { return readPost_ || like_ || report_ || closing_; }

void SnsNpcMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    if (nickname_) nickname_->open(immediate, false);
    if (bg_) bg_->open(immediate, false);
    // The read opens at once whatever immediate says, so it need not wait for the menu's own
    // opening to end.
    if (readPost_) readPost_->open(true, true);
}

void SnsNpcMenu::updateOpening(float ms) {
    // Holds the menu in its opening state until the background is active; without a background it
    // opens straight away.
    if (bg_ && !bg_->isActive()) return;
    GuiProduct::updateOpening(ms);
}

void SnsNpcMenu::close(bool immediate) {
    GuiProduct::close(immediate);
    // Just the nickname window follows here; closeMenu closes the post and profile windows and the
    // background.
    if (nickname_) nickname_->close(immediate);
}

void SnsNpcMenu::activate() {
    list_->animate(1, 0.0f);
    list_->hideCursorFrame();
    GuiProduct::activate();
    updateGuideText();
}

void SnsNpcMenu::deactivate() {
    list_->showCursorFrame();
    list_->animate(2, 0.0f);
    // The header line belongs to the main menu, so the guide text that updateGuideText put there
    // is blanked on leaving.
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText("");
    GuiProduct::deactivate();
}

void SnsNpcMenu::getCursorRect(Vector* out) { *out = listCursorPoint(*list_); }
void SnsNpcMenu::onActivate() { updateHelpText(); }
void SnsNpcMenu::onRefreshKeyGuide() { updateGuideText(); }

void SnsNpcMenu::updateHelpText() {
    api::getText(help_, sizeof help_, buyRowEnabled() ? "$f_sns_h_16" : "$f_sns_h_16a");
    if (mainMenu()) getGuiManager()->setHelpText(help_, nullptr, false);
}

void SnsNpcMenu::updateGuideText() {
    GuiTextBuffer buffer;
    buffer.append("$f_sns_14");
    buffer.append("$f_sns_30");
    // The third entry depends on the page, so page_ has to be changed before this is called, as
    // toggleProfilePage does.
    buffer.append(page_ == 0 ? "$f_sns_31" : "$f_sns_32");
    std::snprintf(guide_, sizeof guide_, "%s", buffer.text());
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText(guide_);
}

void SnsNpcMenu::handleButtons(std::uint32_t pressed, std::uint32_t repeated) {
    // One call runs at most one action, the first that matches: confirm and up pressed together
    // only decide. Bit 0x10 is swallowed and also stops the tests after it. Held keys count for
    // the cursor alone, and only if no pressed bit matched.
    if (pressed & io::confirmButtonMask)
        onDecide();
    else if (pressed & io::cancelButtonMask)
        closeMenu(true);
    else if (pressed & kInputLike)
        like(true);
    else if (pressed & kInputNothing)
        return;
    else if (pressed & kInputUp)
        onCursorUp(false);
    else if (pressed & kInputDown)
        onCursorDown(false);
    else if (pressed & kInputPage)
        toggleProfilePage(true);
    else if (pressed & kInputReport)
        report(true);
    else if (pressed & kInputDescription)
        showItemDescription();
    else if (repeated & kInputUp)
        onCursorUp(true);
    else if (repeated & kInputDown)
        onCursorDown(true);
}

void SnsNpcMenu::onDecide() {
    if (busy()) return;
    if (!buyRowEnabled()) return;
    if (list_->getCursorId() == kBuyRow) checkPurchase();
    GuiManager* manager = getGuiManager();
    manager->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void SnsNpcMenu::showMessage(const char* text, std::int32_t purpose, bool readyText) {
    // One message is open at a time. The purpose is kept beside the id because updateChildren
    // needs it when the window closes; if no window came up both are reset, leaving nothing to
    // poll.
    destroyMessage();
    messageId_ = readyText ? util::openSystemMessageText(text) : util::openSystemMessage(text);
    messagePurpose_ = purpose;
    if (GuiMessageWindow* window = messageWindow(messageId_)) {
        window->setDrawLayer(kMessageLayer);
        window->open(false, true);
    } else {
        messageId_ = -1;
        messagePurpose_ = kMessageNone;
    }
}

// Clearing the purpose along with the window means a purchase question dropped here can no longer
// lead to buy().
void SnsNpcMenu::destroyMessage() {
    if (messageId_ >= 0) getGuiManager()->destroyProduct(messageId_, true);
    messageId_ = -1;
    messagePurpose_ = kMessageNone;
}

void SnsNpcMenu::checkPurchase() {
    destroyMessage();
    // item_ is empty until the post is applied, when the post has no item, and again after the
    // purchase.
    if (item_.isEmpty()) return;
    const std::int32_t kind = db::getItemKind(&item_);
    const db::ItemRef ref(kind, item_);
    const std::int32_t price = ref.getPurchasePrice();
    const char* refusal = nullptr;
    // The first refusal that applies wins, money before space: with a price of 500, 499 is refused
    // and 500 is enough. Kinds 0, 1 and 9 need a free bag slot of their own; other kinds are
    // refused once 99 are held.
    if (db::getDovin() < price)
        refusal = "$shop_mes_03";
    else if (kind == 0 && util::countFreeBagSlots(0) == 0)
        refusal = "$shop_mes_31";
    else if (kind == 1 && util::countFreeBagSlots(1) == 0)
        refusal = "$shop_mes_01";
    else if (kind == 9 && util::countFreeBagSlots(9) == 0)
        refusal = "$shop_mes_49";
    else if (kind != 0 && kind != 1 && kind != 9 && db::getItemHeldCount(&item_) >= 99)
        refusal = "$shop_mes_00";
    if (refusal) {
        showMessage(refusal, kMessageInformation, false);
        return;
    }
    char name[128] = {};
    ref.getDisplayName(name, sizeof name);
    char format[256] = {};
    api::getText(format, sizeof format, "$f_sns_12");
    // The question's template takes the name and then the price.
    char priceText[16];
    std::snprintf(priceText, sizeof priceText, "%d", price);
    char question[256] = {};
    // The pieces are joined by hand, so the looked-up text is never used as a format itself. For
    // "Buy %s for %d?" the first piece is 4 bytes, "Buy ", the middle one 11 - 4 - 2 = 5 bytes, "
    // for ", and the rest is "?". If a marker is missing or the price comes first, the template is
    // shown unchanged.
    const char* s = std::strstr(format, "%s");
    const char* d = std::strstr(format, "%d");
    if (s && d && s < d)
        std::snprintf(question, sizeof question, "%.*s%s%.*s%s%s", int(s - format), format, name, int(d - s - 2),
                      s + 2, priceText, d + 2);
    else
        std::snprintf(question, sizeof question, "%s", format);
    showMessage(question, kMessageConfirmPurchase, false);
}

// Reached from updateChildren when the purchase question closed with choice 0. The price is read
// from item_ before item_ is cleared.
void SnsNpcMenu::buy() {
    if (item_.isEmpty()) return;
    const std::int32_t kind = db::getItemKind(&item_);
    const std::int32_t price = db::ItemRef(kind, item_).getPurchasePrice();
    // A negative price counts as 0, so a purchase can never add money.
    db::addDovin(-(price > 0 ? price : 0));
    db::addItem(&item_, 1, 1);
    db::snsPostSlots().markItemBought(key_);
    // With item_ empty, later calls of checkPurchase and showItemDescription return without doing
    // anything.
    item_ = FixedName{};
    updateGuideText();
    GuiManager* manager = getGuiManager();
    manager->playSE(kSoundBuy);
    addFieldPlayLog(kPlayLogPurchases, 1);
    db::addSnsPurchase();
    // The row must be disabled before updateHelpText, which picks its text by that flag.
    list_->setItemEnabled(0, false);
    updateHelpText();
}

void SnsNpcMenu::startProfileRead(bool takeChannel) {
    // The post read's channel can only be taken over while readPost_ still exists; otherwise the
    // profile read is given null.
    SnsChannel* channel = takeChannel && readPost_ ? readPost_->handOverChannel() : nullptr;
    readProf_ = new SnsReadProf(profile_.onlineId, channel);
    // Without focus the read leaves the input with the menu, so the player can go on while it
    // runs.
    readProf_->setFocusable(false);
    readProf_->open(false, false);
}

void SnsNpcMenu::like(bool playSound) {
    if (busy()) return;
    GuiManager* manager = getGuiManager();
    // Only a profile still on its way is waited for (one that came without its picture is not
    // waited for again).
    if (!profileApplied_ && readProf_) {
        // The profile is needed first because the like screen is given the poster's nickname from
        // it. pending_ holds one action, so a report asked for after a like replaces it.
        readProf_->showWaitMessage();
        pending_ = kPendingLike;
        if (playSound) manager->playSE(kSoundPage);
        return;
    }
    // Until the post has been applied there is nothing to like.
    if (!postShown_) return;
    like_ = new SnsLike(std::uint32_t(std::uint64_t(postId_) & 0xFFFFFFFFu), std::uint32_t(std::uint64_t(postId_) >> 32));
    like_->setListener(&likeListener_);
    like_->setPosterName(profile_.nickname);
    like_->open(false, true);
    manager->playSE(kSoundPage);
}

void SnsNpcMenu::report(bool playSound) {
    if (busy()) return;
    GuiManager* manager = getGuiManager();
    // Only a profile still on its way is waited for (one that came without its picture is not
    // waited for again).
    if (!profileApplied_ && readProf_) {
        readProf_->showWaitMessage();
        pending_ = kPendingReport;
        if (playSound) manager->playSE(kSoundPage);
        return;
    }
    if (editorId_ >= 0) manager->destroyProduct(editorId_, true);
    const std::int32_t n = snsTextLengthLimit();
    // Allows two bytes for each character and one for the terminator, but no more than reportText_
    // holds: a limit of 100 asks for 201 bytes.
    const std::size_t size = std::size_t(2 * n + 1) < sizeof reportText_ ? std::size_t(2 * n + 1) : sizeof reportText_;
    auto* edit = new GuiMainSnsMsgEdit("", n, reportText_, size, &msgEditListener_, GuiMainSnsMsgEdit::kModeEmptyCancels);
    edit->setFlags(kFlagAutoDestroy, true);
    edit->open(true, true);
    editorId_ = edit->getId();
    if (playSound) manager->playSE(kSoundPage);
}

void SnsNpcMenu::MsgEditListener::onDecided(const char* text) {
    SnsNpcMenu* m = menu_;
    // A report screen left from before is replaced. From here on report_ keeps busy() true until
    // updateChildren finds the screen closed.
    if (m->report_) getGuiManager()->destroyProduct(m->report_->getId(), true);
    m->report_ = new SnsReport(std::uint32_t(std::uint64_t(m->postId_) & 0xFFFFFFFFu),
                               std::uint32_t(std::uint64_t(m->postId_) >> 32));
    m->report_->setReportText(text);
    m->report_->open(false, true);
}

void SnsNpcMenu::toggleProfilePage(bool playSound) {
    if (busy() || !postShown_) return;
    GuiManager* manager = getGuiManager();
    // profileRead_ is set only when the profile came with a picture request, so without one the
    // page does not turn.
    if (profileRead_) {
        if (page_ == 0) {
            if (postWindow_) postWindow_->close(false);
            if (nickname_) nickname_->close(false);
            if (profileWindow_) profileWindow_->open(false, false);
            page_ = 1;
        } else {
            if (nickname_) nickname_->open(false, false);
            if (postWindow_) postWindow_->open(false, false);
            if (profileWindow_) profileWindow_->close(false);
            page_ = 0;
        }
        updateHelpText();
        updateGuideText();
        manager->updateFingerCursor();
        if (playSound) manager->playSE(kSoundPage);
        return;
    }
    if (profile_.onlineId[0] != 0) {
        // A read already running is reused and merely shows its wait message; a second one is not
        // started beside it.
        if (!readProf_) startProfileRead(false);
        readProf_->showWaitMessage();
        // When the profile arrives, applyProfile turns the page with playSound false, so the sound
        // played here is not repeated.
        pending_ = kPendingProfile;
        if (playSound) manager->playSE(kSoundPage);
        return;
    }
    if (playSound) manager->playSE(kSoundBeep);
}

// A held key acts just like a fresh press, so the parameter is not used.
void SnsNpcMenu::onCursorUp(bool) {
    // On the post page the keys scroll the post's text while its window shows.
    if (page_ == 0 && postWindow_ && postWindow_->isActive()) {
        postWindow_->scrollUp();
        getGuiManager()->playSE(kSoundCursor);
        return;
    }
    // On the profile page, or without an active post window, the keys move the list cursor, which
    // wraps at the ends.
    if (list_->count() == 0) return;
    list_->cursorUpWrap();
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    getGuiManager()->playSE(kSoundCursor);
}

void SnsNpcMenu::onCursorDown(bool) {
    if (page_ == 0 && postWindow_ && postWindow_->isActive()) {
        postWindow_->scrollDown();
        getGuiManager()->playSE(kSoundCursor);
        return;
    }
    if (list_->count() == 0) return;
    list_->cursorDownWrap();
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    getGuiManager()->playSE(kSoundCursor);
}

void SnsNpcMenu::showItemDescription() {
    destroyMessage();
    if (item_.isEmpty()) return;
    char description[kDescriptionSize] = {};
    db::ItemRef(db::getItemKind(&item_), item_).getDescription(description, sizeof description);
    char joined[kDescriptionSize] = {};
    // An item without a description opens no window.
    if (joinWrappedLines(joined, sizeof joined, description, kDescriptionWidth) == 0) return;
    showMessage(joined, kMessageInformation, true);
    // With auto-destroy off the window stays findable until updateChildren handles it, which turns
    // the flag on again if the window is closing or destroys it if closed.
    if (GuiMessageWindow* window = messageWindow(messageId_)) window->setFlags(kFlagAutoDestroy, false);
}

void SnsNpcMenu::closeMenu(bool playSound) {
    // Refuses while a post read, like or report screen exists, so callers must have set those
    // pointers to null first. A running profile read does not hold the menu open.
    if (readPost_ || like_ || report_) return;
    if (postWindow_) postWindow_->close(false);
    if (profileWindow_) profileWindow_->close(false);
    if (!parent_) {
        close(false);
    } else {
        closeOrLeaveMainMenu(parent_, false);
    }
    if (playSound) getGuiManager()->playSE(kSoundCancel);
    if (bg_) bg_->close(false);
}

void SnsNpcMenu::LikeListener::onLiked() {
    // The stored count and the one on show are each raised by one here, without reading the
    // profile again.
    ++menu_->profile_.likeCount;
    if (menu_->profileWindow_) menu_->profileWindow_->setLikeCount(menu_->profileWindow_->getLikeCount() + 1);
}

void SnsNpcMenu::switchSnsOff() {
    db::setConfigFlag(16, 0);
    // This goes before closeMenu, which returns at once as long as readPost_, like_ or report_ is
    // set.
    dropSnsObjects();
    closeMenu(false);
}

void SnsNpcMenu::applyReadPost(const sns::SnsParamList& list) {
    // Starts from an empty draft, because replyText leaves a field alone when its key is absent.
    post_ = SnsPostDraft{};
    replyText(list, "subject", post_.subject, sizeof post_.subject);
    replyText(list, "title", post_.title, sizeof post_.title);
    replyText(list, "caption", post_.caption, sizeof post_.caption);
    replyText(list, "message", post_.message, sizeof post_.message);
    post_.category = list.getInt("category");
    profile_.colouredName = post_.category == 3;
    post_.photo = true;  // picture 997, the downloaded one
    profile_.itemLineShown = false;
    if (const char* id = list.getString("item_id")) {
        item_ = FixedName::fromText(id);
        post_.item = item_;
        if (!item_.isEmpty()) {
            char open[3], close[3];
            colourCodes(open, close);
            char name[65] = {};
            db::ItemRef(db::getItemKind(&item_), item_).getDisplayName(name, sizeof name);
            char glyph[8] = {};
            const std::int32_t icon = db::ItemRef(db::getItemKind(&item_), item_).getIconKind();
            if (icon >= 0) db::buildGlyph(glyph, icon);
            // The line is the opening colour code, the item's glyph, its name and the closing
            // code; a negative icon kind leaves the glyph empty.
            std::snprintf(profile_.itemLine, sizeof profile_.itemLine, "%s%s%s%s", open, glyph, name, close);
            profile_.itemLineShown = true;
        }
    } else {
        item_ = FixedName{};
    }
    // With no item the buy row is disabled, and the help text is renewed to match.
    if (item_.isEmpty()) {
        list_->setItemEnabled(0, false);
        updateHelpText();
    }
    postShown_ = true;
    if (!postWindow_) {
        postWindow_ = new SnsPostWindow(kPostPicture);
        postWindow_->setSubject(post_.subject);
        postWindow_->setTitle(post_.title);
        postWindow_->setCaption(post_.caption);
        postWindow_->setMessage(post_.message);
        postWindow_->setCategory(post_.category);
        postWindow_->setItem(item_, true);
        postWindow_->open(true, false);
    }
    if (profileWindow_) profileWindow_->setItemLine(profile_.itemLineShown ? profile_.itemLine : nullptr);
    if (!nickname_) {
        nickname_ = new SnsNicknameWindow();
        // The name comes from the post slot, not from the reply, since the poster's profile has
        // not been read yet.
        const char* name = db::snsPostSlots().getDisplayName(key_);
        nickname_->setText(name ? name : "");
        if (profile_.colouredName) nickname_->setHighlight(true);
        nickname_->open(true, false);
    }
    if (!replyText(list, "online_id", profile_.onlineId, sizeof profile_.onlineId)) {
        profile_.onlineId[0] = 0;
        // Without an online id no profile can be read; updateChildren closes the menu once the
        // post read is closed.
        closing_ = 1;
    }
    (void)kNameTextColour;
    (void)kNameTint;
}

void SnsNpcMenu::applyProfile(const sns::SnsParamList& list, bool pictureRead) {
    // A negative count leaves the stored one as it is, and a stored count that is still negative
    // is not passed to the window.
    if (const std::int32_t likes = list.getInt("like_count"); likes >= 0) profile_.likeCount = likes;
    if (const std::int32_t posts = list.getInt("num_posts"); posts >= 0) profile_.postCount = posts;
    replyText(list, "nickname", profile_.nickname, sizeof profile_.nickname);
    replyText(list, "comment", profile_.comment, sizeof profile_.comment);
    if (profileWindow_) {
        if (profile_.likeCount >= 0) profileWindow_->setLikeCount(profile_.likeCount);
        if (profile_.postCount >= 0) profileWindow_->setPostCount(profile_.postCount);
        profileWindow_->setNickname(profile_.nickname);
        profileWindow_->setHighlight(profile_.colouredName);
        profileWindow_->setComment(profile_.comment);
        profileWindow_->setAccountName(profile_.onlineId);
        SnsProfileWindow::fillFromProfileList(profileWindow_, list);
    }
    profileRead_ = pictureRead ? 1 : 0;
    // Set with or without a picture, so that like and report stop waiting. It has to be set before
    // the pending action runs, or that action could be put off again.
    profileApplied_ = true;
    // Copied and cleared first, because the action run below may itself store a new pending one.
    const std::int32_t action = pending_;
    pending_ = kPendingNone;
    switch (action) {
    case kPendingProfile:
        if (profileRead_) toggleProfilePage(false);
        break;
    case kPendingLike: like(false); break;
    case kPendingReport: report(false); break;
    default: break;
    }
}

void SnsNpcMenu::updateChildren() {
    GuiManager* manager = getGuiManager();
    // 1. The read post.
    if (readPost_ && closingOrClosed(readPost_)) {
        // The result is taken as soon as the screen starts closing, but the screen is destroyed
        // only once closed. In the updates between, postShown_ and closing_ keep the post from
        // being applied twice.
        if (readPost_->getResult() != 0) {
            closing_ = 1;
            if (readPost_->getDetail() != 0) switchOff_ = 1;
        } else if (!postShown_ && !closing_) {
            if (readPost_->getDetail() != 0) closing_ = 1;
            applyReadPost(readPost_->postList());
            // Must happen while readPost_ is alive, since the profile read takes over its channel.
            if (profile_.onlineId[0] != 0) startProfileRead(true);
        }
        if (readPost_->stateByte() == kClosed) {
            manager->destroyProduct(readPost_->getId(), true);
            // Set to null before the menu is closed, because closeMenu does nothing while
            // readPost_ is set.
            readPost_ = nullptr;
            if (closing_) {
                closing_ = 0;
                if (switchOff_)
                    switchSnsOff();
                else
                    closeMenu(false);
            }
        }
    }
    // 2. The read profile.
    if (readProf_ && !profileApplied_ && closingOrClosed(readProf_)) {
        // profileApplied_ makes this happen once, though the screen may stay in its closing state
        // for several updates.
        applyProfile(readProf_->profileList(), readProf_->pictureRequest() != nullptr);
    }
    if (readProf_ && readProf_->stateByte() == kClosed) {
        const std::int32_t detail = readProf_->getDetail();
        manager->destroyProduct(readProf_->getId(), true);
        readProf_ = nullptr;
        if (detail != 0) switchSnsOff();
    }
    // 3. Like and report.
    auto finished = [&](auto*& screen) {
        if (!screen || screen->stateByte() != kClosed) return;
        // The detail is read before the screen is destroyed; any value but 0 switches the social
        // network off and closes the menu.
        const std::int32_t detail = screen->getDetail();
        if constexpr (std::is_same_v<std::remove_reference_t<decltype(*screen)>, SnsLike>) screen->setListener(nullptr);
        manager->destroyProduct(screen->getId(), true);
        screen = nullptr;
        if (detail != 0) switchSnsOff();
    };
    finished(like_);
    finished(report_);
    // 4. The message window.
    if (messageId_ >= 0) {
        GuiMessageWindow* window = messageWindow(messageId_);
        if (!window || closingOrClosed(window)) {
            // A window that has vanished gives -1, which is no consent, so nothing is bought.
            // Choice and purpose are copied before the fields are reset below.
            const std::int32_t choice = window ? window->cursorIndex() : -1;
            const std::int32_t purpose = messagePurpose_;
            // A window still closing is left to finish and destroy itself; one already closed is
            // destroyed here.
            if (window && window->stateByte() == kClosing)
                window->setFlags(kFlagAutoDestroy, true);
            else if (window)
                manager->destroyProduct(messageId_, true);
            messageId_ = -1;
            messagePurpose_ = kMessageNone;
            if (purpose == kMessageConfirmPurchase && choice == 0) buy();
        }
    }
    // The editor destroys itself, so its id is forgotten once the manager no longer finds it.
    if (editorId_ >= 0 && !manager->findProduct(editorId_, false)) editorId_ = -1;
}

void SnsNpcMenu::update(float ms) {
    if (getGuiManager() && stateByte() != kConstructed) updateChildren();
    GuiProduct::update(ms);
    onStateChanged(&lastState_, &hid_);
    // Stored last, so that onStateChanged above still sees the state of the previous update and
    // can tell a change.
    lastState_ = stateByte();
}

}  // namespace vireo::gui::tarka::common
