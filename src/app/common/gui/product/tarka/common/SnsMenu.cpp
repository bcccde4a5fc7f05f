/*
 * Runs the screen on which a player composes and sends a post, plus its field, battle and score
 * variants and two title formatters. Button input lands in handlers that move between three lists
 * and open child screens; the children answer through listener objects embedded in the menu, or
 * are polled for their closed state in updateChildren. The draft gathers the edited values until
 * startPost copies them into a request. Commands that need the photograph wait in pendingCommand_
 * until the model snap reports it, and leaving runs in steps so that windows close before the menu
 * does.
 */
#include <app/common/gui/product/tarka/common/SnsMenu.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/product/mainmenu/GuiMainArchiveRows.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/common/GuiMainSnsMsgEdit.h>
#include <app/common/gui/product/tarka/common/SnsBackgrounds.h>
#include <app/common/gui/product/tarka/common/SnsCameraMode.h>
#include <app/common/gui/product/tarka/common/SnsCategoryList.h>
#include <app/common/gui/product/tarka/common/SnsItemMenu.h>
#include <app/common/gui/product/tarka/common/SnsModelSnap.h>
#include <app/common/gui/product/tarka/common/SnsNicknameWindow.h>
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>
#include <app/common/gui/product/tarka/common/SnsProfileWindow.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/sns/SnsPostInfo.h>
#include <app/common/gui/util/GuiMessageUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/scene/api/SceneApi.h>

#include <util/lib_sys/DebugLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui::tarka::common {
namespace {

constexpr std::int32_t kPostListSheet = 5;
constexpr std::int32_t kScreenEnvBit = 3;
constexpr std::int32_t kZoneStateFieldPause = 23;  // STATE_FIELD_PAUSE
constexpr std::uint32_t kBattleSuspendFlags = 193;
constexpr std::int32_t kMessageLayer = 2;
// kInputPage holds two bits, 0x800 and 0x100, so either button turns the page.
constexpr std::uint32_t kInputPost = 0x40, kInputUp = 0x01, kInputDown = 0x02, kInputPage = 0x900;
// What to resume once the photograph is ready; 0 is kept free because pendingCommand_ uses it for
// "nothing waits".
constexpr std::int32_t kPendingPage = 1, kPendingPost = 2, kPendingCancel = 3, kPendingCamera = 4;
constexpr std::uint32_t kScoreTextColour = 0xffdcdcdcu;
const GuiActionObject::Vector kTitlePosition{64.0f, 88.0f, 0.0f, 1.0f};
const GuiActionObject::Vector kListPosition{-24.0f, 116.0f, 0.0f, 1.0f};

// The handlers act on id, not on the row's place in the list.
struct Row {
    const char* text;
    std::int32_t id;
};
// Display order and ids differ: the first row has id 1 and id 0 stands third. Code that wants a
// given command's row must therefore look it up with findIndexByValue.
constexpr Row kCommandRows[] = {{"$f_sns_cmd_05", 1}, {"$f_sns_cmd_06", 2}, {"$f_sns_cmd_04", 0}, {"$f_sns_cmd_07", 3}};
// These ids index kBags in applyItemFilter and kHelps in updateHelpText, so a new row needs an
// entry in both tables.
constexpr Row kItemCategoryRows[] = {{"$shop_61", 0}, {"$f_ite_03", 1}, {"$f_ite_01", 2}, {"$f_ite_24", 3}};
constexpr Row kProfileRows[] = {{"$f_sns_cmd_09", 0}};

// The first occurrence of the pattern in the template becomes the word; bounded by size.
void substitute(char* out, std::size_t size, const char* text, const char* pattern, const char* word) {
    // Replaces one occurrence per call: "A %s B %s" with the word "x" becomes "A x B %s", and a
    // second call fills the next one. The output is emptied before the text is searched, so out
    // must not be the same buffer as text or word. A result that is too long is cut, still
    // terminated.
    if (size == 0) return;
    out[0] = 0;
    const char* at = std::strstr(text, pattern);
    if (!at) {
        std::snprintf(out, size, "%s", text);
        return;
    }
    std::snprintf(out, size, "%.*s%s%s", int(at - text), text, word, at + std::strlen(pattern));
}

// A "$" id's text, another text as it stands.
void resolveText(char* out, std::size_t size, const char* text) {
    // Null counts as the empty text, so callers may pass an optional string straight on.
    if (text != nullptr && text[0] == '$')
        api::getText(out, size, text);
    else
        std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// The id's text with its one number filled in ("%d").
void formatNumber(char* out, std::size_t size, const char* id, std::int32_t n) {
    // The text is never used as a printf format; its "%d" is searched for and replaced. With n =
    // 30, "up to %d" gives "up to 30", and a text without "%d" comes out unchanged.
    char text[256] = {};
    api::getText(text, sizeof text, id);
    char number[16];
    std::snprintf(number, sizeof number, "%d", n);
    substitute(out, size, text, "%d", number);
}

// Null without a manager, and also when the manager's main menu is not a GuiMainMenu; callers test
// for it because the menu can stand in battle as well.
GuiMainMenu* mainMenu() {
    GuiManager* manager = getGuiManager();
    return manager ? dynamic_cast<GuiMainMenu*>(manager->getMainMenu()) : nullptr;
}

// Looks the window up by id on each call instead of keeping a pointer, so a window that has gone
// meanwhile yields null. Negative ids mean "no message" and skip the search.
GuiMessageWindow* messageWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    GuiProduct* product = manager && id >= 0 ? manager->findProduct(id, false) : nullptr;
    return product ? static_cast<GuiMessageWindow*>(product->getAccessor(kAccessMessageWindow)) : nullptr;
}

// A null product answers false; updateChildren tests for a missing window separately because that
// case also ends the message.
bool closingOrClosed(const GuiProduct* product) {
    return product && (product->stateByte() == GuiProduct::kClosing || product->stateByte() == GuiProduct::kClosed);
}

// The post messages a menu starts with are not built in this program (said once).
void saySnsMessageBuilderAbsent() {
    static bool said = false;
    if (said) return;
    said = true;
    debugPrintf("[GUI] SnsMenu: the default and score post messages: absent, the message starts empty or as the score\n");
}

// The list comes back without a parent; the constructor appends it to the root frame.
GuiMainMenuList* makeList(const Row* rows, std::size_t count) {
    auto* list = new GuiMainMenuList(1);
    list->position = kListPosition;
    list->maxTextWidth = 318.0f;
    for (std::size_t i = 0; i < count; ++i) list->addItem(rows[i].text, rows[i].id);
    list->setCursor(0);
    return list;
}

}  // namespace

// Tells whether the model snap may use the screen environment. When something holds it, the
// function switches the GUI's own bit and asks again, so a hold by that bit alone does not count.
bool isModelSnapAllowed() {
    if (scene::api::IsScreenEnvAllClear()) return true;
    // Switch 3 is the GUI's own: the snap is allowed when it alone holds the environment.
    scene::api::SetScreenEnvSwitch(1, kScreenEnvBit, 1u);
    // Kept in a local so that the switch can be put back before returning, whichever way the
    // answer falls.
    const bool allowed = scene::api::IsScreenEnvAllClear();
    scene::api::SetScreenEnvSwitch(0, kScreenEnvBit, 1u);
    return allowed;
}

// Languages 0, 8, 9 and 10 get 30, all others 75. The editors size their buffers from it as 2n +
// 1, which is 61 or 151 bytes.
std::int32_t snsTextLengthLimit() {
    const std::int32_t language = main::getLanguageIndex();
    return language == 0 || language == 8 || language == 9 || language == 10 ? 30 : 75;
}

// Reads one row of the post list into out. On any failure (no sheet, negative row, no record) it
// returns false and leaves out untouched, since the values are gathered in a local first.
bool readPostTemplate(std::int32_t row, PostTemplate* out) {
    ds::Datasheet* sheet = db::getResidentDatasheet(kPostListSheet);
    if (!out || !sheet || !sheet->hasBody() || row < 0) return false;
    const std::uint8_t* record = sheet->body().getRowData(row);
    if (!record) return false;
    // Built once, on the first call that reaches a record, and then reused; the field indices
    // below are worked out at compile time from the schema's names.
    static const db::SheetFields layouts(ds::schema::kPostListFields,
                                         std::uint32_t(sizeof ds::schema::kPostListFields / sizeof(const char*)));
    auto word = [&](std::size_t index) { return ds::readRecordWord(record, layouts[index].word); };
    // A missing text becomes "", so the template's text fields are never given null.
    auto text = [&](std::size_t index) {
        const char* t = sheet->text(word(index));
        return t ? t : "";
    };
    constexpr std::size_t kKey = db::fieldIndex(ds::schema::kPostListFields, "sImageId");
    constexpr std::size_t kTitle = db::fieldIndex(ds::schema::kPostListFields, "sTitleStrId");
    constexpr std::size_t kCaption = db::fieldIndex(ds::schema::kPostListFields, "sSenderStrId");
    constexpr std::size_t kMessage = db::fieldIndex(ds::schema::kPostListFields, "sBodyStrId");
    constexpr std::size_t kKind = db::fieldIndex(ds::schema::kPostListFields, "uSlot");
    PostTemplate t;
    sheet->body().getRowName(&t.key, row);
    t.pictureKey = text(kKey);
    t.title = text(kTitle);
    t.caption = text(kCaption);
    t.message = text(kMessage);
    // Only the low byte of the word is the kind: 0x0102 reads as 2.
    t.kind = std::int32_t(word(kKind) & 0xFFu);
    *out = t;
    return true;
}

// The -1 of an unreadable row goes straight into the menu's constructor, which takes a negative
// number as "no post number".
std::int32_t getPostTemplateNumber(std::int32_t row) {
    PostTemplate t;
    return readPostTemplate(row, &t) ? parsePictureNumber(t.pictureKey) : -1;
}

std::int32_t getPostTemplateKind(std::int32_t row) {
    PostTemplate t;
    return readPostTemplate(row, &t) ? t.kind : -1;
}

// The menu.

void SnsMenu::HidListener::onInput(std::uint32_t, GuiProduct* product) {
    // Takes the first pad only, and passes both button sets through the manager's mask so that
    // input the manager withholds does not reach the menu.
    auto* menu = dynamic_cast<SnsMenu*>(product);
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (!menu || !pad) return;
    GuiManager* manager = getGuiManager();
    menu->handleButtons(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
}

// Builds the lists first, brings the product into its closed state, registers it with the manager
// and then creates the child windows. The menu draws on drawLayer and the 2-D background two
// layers further (4 gives 6); the 3-D background and the model snap use baseLayer. Variants set
// their own texts afterwards, so the child windows must exist by the end of this constructor.
SnsMenu::SnsMenu(GuiProduct* parent, std::int32_t kind, std::int32_t postNumber, std::int32_t postKind,
                 std::int32_t drawLayer, std::int32_t baseLayer)
    : GuiProduct("#SnsMenu"),
      parent_(parent),
      kind_(kind),
      postNumber_(postNumber),
      hasPostNumber_(postNumber >= 0),
      postKind_(postKind) {
    // setCategory returns early on an unchanged value, so the draft has to start out equal to
    // category_; otherwise setting that same value would never reach it.
    draft_.category = category_;
    cameraRecord_ = createPhotoCameraRecord();
    visibleMask_ = computeVisibleSnsCharacters();
    modelSnapAllowed_ = isModelSnapAllowed() ? 1 : 0;

    // The stored comment wins; the default text fills in only when the stored one is empty.
    db::getLongText(comment_);
    if (comment_[0] == 0) api::getText(comment_, sizeof comment_, "$f_sns_42");
    db::getNickname(nickname_);
    // Without a nickname ready_ stays 0, and the handlers for deciding, posting, paging and moving
    // the cursor do nothing until a name has passed the check.
    ready_ = nickname_[0] != 0 ? 1 : 0;

    // A stored item that no longer names an item is dropped.
    FixedName stored{};
    db::getTargetName(&stored);
    // A negative kind marks a name that no longer fits an item. It is cleared in the store and in
    // the local copy, so the post window below is not given it.
    if (!stored.isEmpty() && db::ItemRef(stored).getKind() < 0) {
        const FixedName none{};
        db::setTargetName(&none);
        stored = none;
    }

    setDrawLayer(std::uint32_t(drawLayer));
    setFlags(kFlagKeepsRunning | kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    listTitleId_ = postNumber < 0 ? "$pause_snap" : "$pause_hy";
    listTitle_ = makeTitleLabel(listTitleId_, kTitlePosition.x, kTitlePosition.y);
    root->appendChild(listTitle_);
    lists_[0] = makeList(kCommandRows, sizeof kCommandRows / sizeof kCommandRows[0]);
    lists_[1] = makeList(kItemCategoryRows, sizeof kItemCategoryRows / sizeof kItemCategoryRows[0]);
    lists_[2] = makeList(kProfileRows, sizeof kProfileRows / sizeof kProfileRows[0]);
    for (GuiMainMenuList* list : lists_) root->appendChild(list);
    // One list is visible at a time, starting with the commands; makeCurrent keeps it that way.
    lists_[1]->setHidden(true);
    lists_[2]->setHidden(true);
    setRoot(root);
    updateListTitle();

    attachListener(&hid_, kFirstPadHidId);
    // The base class's close is named outright because SnsMenu::close also deals with child
    // windows, which are not created yet. The update call runs SnsMenu::update even when a variant
    // is being built, since virtual calls in a constructor do not reach the derived class.
    setState(kCreatedClosed);
    GuiProduct::close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (GuiManager* manager = getGuiManager()) manager->addProduct(this);

    // The post's texts start empty, as in every build whose debug components are off; the
    // variants give their own.
    postWindow_ = new SnsPostWindow(postNumber);
    if (!stored.isEmpty()) {
        draft_.item = stored;
        postWindow_->setItem(stored, false);
    }
    postWindow_->setCategory(category_);
    postWindow_->open(false, false);

    nicknameWindow_ = new SnsNicknameWindow();
    nicknameWindow_->setText(nickname_);
    nicknameWindow_->setHighlight(true);
    profileWindow_ = new SnsProfileWindow();
    // The player's data goes in first and the comment and nickname after it, so that the window
    // shows the texts held by this menu, including the default comment.
    SnsProfileWindow::fillWithPlayer(profileWindow_);
    profileWindow_->setComment(comment_);
    profileWindow_->setNickname(nickname_);

    // In battle the screen environment's switch stays suspended while the menu stands.
    if (kind_ == kKindBattle) scene::api::SetScreenEnvSuspend(0, kScreenEnvBit, kBattleSuspendFlags);

    // When the snap is not allowed modelSnap_ stays null; photoPending then answers false and no
    // command waits for a picture.
    if (modelSnapAllowed_) {
        modelSnap_ = new SnsModelSnap(std::uint32_t(baseLayer));
        modelSnap_->setSnapshotListener(&snapListener_);
    }
    bg3d_ = new SnsBg3d(std::uint32_t(baseLayer));
    bg_ = new SnsBg(std::uint32_t(drawLayer + 2));
}

// Cuts the listener links first, since the listeners are members of this object and must not be
// called once it is gone. That part runs even without a manager; destroying the children needs
// one. The derived destructor has already run by this point.
SnsMenu::~SnsMenu() {
    GuiManager* manager = getGuiManager();
    if (GuiMainSnsMsgEdit* running = editor()) running->setListener(nullptr);
    if (categoryList_) categoryList_->setListener(nullptr);
    if (itemMenu_) {
        itemMenu_->setItemSelectionListener(nullptr);
        itemMenu_->setHelpListener(nullptr);
    }
    if (post_) post_->setListener(nullptr);
    if (!manager) return;
    auto drop = [&](GuiProduct* screen) {
        if (screen) manager->destroyProduct(screen->getId(), true);
    };
    drop(nicknameCheck_);
    // A camera mode that is still open had switched the snap to the scene's environment, so the
    // switch is undone here just as updateChildren does after a normal close.
    if (cameraMode_) {
        drop(cameraMode_);
        if (modelSnap_) modelSnap_->useGuiEnvironment();
    }
    drop(nicknameWindow_);
    drop(post_);
    drop(loadingMsg_);
    if (messageId_ >= 0) manager->destroyProduct(messageId_, true);
    drop(itemMenu_);
    drop(categoryList_);
    // Only the editor's id is kept, because the editor destroys itself and a stored pointer could
    // outlast it.
    if (editorId_ >= 0) manager->destroyProduct(editorId_, true);
    drop(bg_);
    drop(bg3d_);
    // The link goes before the snap does, so that its teardown cannot call back into
    // snapListener_.
    if (modelSnap_) modelSnap_->setSnapshotListener(nullptr);
    drop(modelSnap_);
    // Mirrors the suspend call of the constructor; bit, flags and the test on kind_ must stay the
    // same in both places.
    if (kind_ == kKindBattle) scene::api::SetScreenEnvSuspend(1, kScreenEnvBit, kBattleSuspendFlags);
    drop(profileWindow_);
    drop(postWindow_);
    // Freed after the camera mode has been dropped, because that screen was constructed with this
    // record.
    destroyPhotoCameraRecord(cameraRecord_);
    cameraRecord_ = nullptr;
}

// The enum value is the array index, so lists_ must be filled in the order of ListKind.
GuiMainMenuList* SnsMenu::currentList() const { return lists_[std::int32_t(current_)]; }

// Null when no editor was opened or when it has already destroyed itself.
GuiMainSnsMsgEdit* SnsMenu::editor() const {
    GuiManager* manager = getGuiManager();
    return manager && editorId_ >= 0 ? dynamic_cast<GuiMainSnsMsgEdit*>(manager->findProduct(editorId_, false))
                                     : nullptr;
}

// True while a snap exists, is allowed and has not yet delivered its picture. Back, post, page and
// camera check it and put themselves off through showModelLoading.
bool SnsMenu::photoPending() const {
    // The backup picture comes from the model snap; without one nothing waits for it.
    return modelSnap_ != nullptr && modelSnapAllowed_ != 0 && photoReady_ == 0;
}

void SnsMenu::open(bool immediate, bool withInput) { openMenu(immediate, withInput); }

void SnsMenu::openMenu(bool immediate, bool withInput) {
    // Must be set before openNicknameWindow is called below, which does nothing until the menu has
    // been opened once.
    everOpened_ = true;
    debugPrintf("[GUI] %s opens\n", getName().c_str());
    GuiProduct::open(immediate, withInput);
    if (bg_) bg_->open(immediate, false);
    openNicknameWindow();
    // Closing this message leads to the name editor, through the message step of updateChildren.
    if (!ready_) showSystemMessage("$f_sns_40", kMessageNicknameRequired);
}

void SnsMenu::close(bool immediate) {
    // The constructor's closing step and a close before the first opening have no visible list to
    // animate.
    if (everOpened_) {
        if (GuiMainMenuList* list = currentList()) list->animate(2, 0.0f);
    }
    GuiProduct::close(immediate);
    if (bg3d_) bg3d_->close(true);
    closeNicknameWindow();
}

void SnsMenu::activate() {
    // childOpen_ tells a loss of focus to a child from any other. Only for a child does deactivate
    // play the list's animation 2, and the return plays animation 1 once and clears the mark.
    if (childOpen_) {
        if (GuiMainMenuList* list = currentList()) list->animate(1, 0.0f);
        childOpen_ = 0;
    }
    // The cursor frame marks the picked row while the menu is inactive; the finger shows
    // the cursor of an active one.
    if (GuiMainMenuList* list = currentList()) list->hideCursorFrame();
    GuiProduct::activate();
    updateGuideText();
}

void SnsMenu::deactivate() {
    if (GuiMainMenuList* list = currentList()) {
        list->showCursorFrame();
        // childOpen_ has to be set before the child takes the focus, which is why the handlers set
        // it ahead of opening the child.
        if (childOpen_) list->animate(2, 0.0f);
    }
    setGuide("");
    GuiProduct::deactivate();
}

void SnsMenu::getCursorRect(Vector* out) {
    GuiMainMenuList* list = currentList();
    *out = list ? listCursorPoint(*list) : Vector{0.0f, 0.0f, 0.0f, 1.0f};
}

void SnsMenu::onActivate() { updateHelpText(); }
void SnsMenu::onRefreshKeyGuide() { updateGuideText(); }

// Until the 2-D background is active the base class is not updated either, which holds the menu's
// own opening back. The tests for kClosed keep the two followers from being opened again on later
// passes.
void SnsMenu::updateOpening(float ms) {
    // The 3-D background and the model snap follow once the 2-D background stands.
    if (bg_ && !bg_->isActive()) return;
    if (bg3d_ && bg3d_->stateByte() == kClosed) bg3d_->open(true, false);
    if (modelSnap_ && modelSnap_->stateByte() == kClosed) modelSnap_->open(false, false);
    GuiProduct::updateOpening(ms);
}

void SnsMenu::setTitle(const char* text) {
    // Resolves the text, then sets it into the "$f_sns_06" form. With a form such as "[%s]", the
    // title "A" becomes "[A]"; if the form is empty, the resolved text stands alone. The title is
    // cut to 127 bytes plus the terminator.
    char resolved[256] = {};
    resolveText(resolved, sizeof resolved, text);
    char format[256] = {};
    api::getText(format, sizeof format, "$f_sns_06");
    char title[128] = {};
    if (format[0] != 0)
        substitute(title, sizeof title, format, "%s", resolved);
    else
        std::snprintf(title, sizeof title, "%s", resolved);
    std::snprintf(draft_.title, sizeof draft_.title, "%s", title);
    if (postWindow_) postWindow_->setTitle(draft_.title);
}

void SnsMenu::setCaption(const char* text) {
    // The resolved text is kept in the draft as well as shown, because startPost reads the draft
    // and not the window.
    resolveText(draft_.caption, sizeof draft_.caption, text);
    if (postWindow_) postWindow_->setCaption(draft_.caption);
}

void SnsMenu::setMessage(const char* text) {
    resolveText(draft_.message, sizeof draft_.message, text);
    if (postWindow_) postWindow_->setMessage(draft_.message);
}

void SnsMenu::setCategory(std::int32_t value) {
    if (value == category_) return;
    category_ = value;
    draft_.category = value;
    if (postWindow_) postWindow_->setCategory(value);
}

void SnsMenu::setCameraEnabled(bool on) {
    // The flag matters beyond the row: canTakePhoto reads it to choose the camera help text and to
    // decide whether the post carries character flags.
    cameraEnabled_ = on;
    if (const std::int32_t row = lists_[0]->findIndexByValue(kRowCamera); row >= 0) lists_[0]->setItemEnabled(row, on);
}

void SnsMenu::setCategoryEnabled(bool on) {
    categoryEnabled_ = on;
    if (const std::int32_t row = lists_[0]->findIndexByValue(kRowCategory); row >= 0)
        lists_[0]->setItemEnabled(row, on);
}

bool SnsMenu::canTakePhoto() const { return cameraRecord_ != nullptr && cameraEnabled_; }

bool SnsMenu::isCameraModeOpen() const {
    // Three checks in turn: this menu's own camera, one that the manager knows by name, and the
    // scene camera object, where a negative index means none. handleButtons ignores input while
    // any of them holds.
    if (cameraMode_) return true;
    GuiManager* manager = getGuiManager();
    if (manager && manager->findProductByName("#SnsCameraMode", false) != nullptr) return true;
    // A camera mode still leaving keeps its scene camera until it is gone.
    return scene::api::FindObjectByName(FixedName::fromText("sns_cam")) >= 0;
}

void SnsMenu::openCameraMode() {
    // The hidden 3-D background and the snap's scene environment last as long as the camera mode;
    // updateChildren reverses both once it has closed. The camera row and the deferred camera
    // command both come through here.
    childOpen_ = 1;
    debugPrintf("[GUI] %s: the photo camera opens\n", getName().c_str());
    cameraMode_ = new SnsCameraMode(&cameraModeListener_, cameraRecord_);
    cameraMode_->open(false, true);
    if (bg3d_) bg3d_->setDrawEnabled(false);
    if (modelSnap_) modelSnap_->useSceneEnvironment();
}

void SnsMenu::handleButtons(std::uint32_t pressed, std::uint32_t repeated) {
    // One action at most per call, in the order tested: confirm together with up only decides.
    // Fresh presses come before repeats, and of the repeated buttons only up and down count, so
    // holding confirm or back does not fire again.
    if (isCameraModeOpen()) return;
    if (pressed & io::confirmButtonMask)
        onDecide();
    else if (pressed & io::cancelButtonMask)
        onBack(true);
    else if (pressed & kInputPost)
        onPostButton(true);
    else if (pressed & kInputUp)
        onCursorUp(false);
    else if (pressed & kInputDown)
        onCursorDown(false);
    else if (pressed & kInputPage)
        onPageButton(true);
    else if (repeated & kInputUp)
        onCursorUp(true);
    else if (repeated & kInputDown)
        onCursorDown(true);
}

void SnsMenu::afterChildOpened() {
    GuiManager* manager = getGuiManager();
    // Sound and effect shared by the branches of onDecide that opened something; the refused ones
    // return before reaching it.
    manager->playSE(kSoundDecide);
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
}

void SnsMenu::openEditor(const char* titleId, std::int32_t limit, char* buffer, std::size_t size,
                         SnsMsgEditListener* listener, std::int32_t mode) {
    GuiManager* manager = getGuiManager();
    // There is one editor at a time, so an earlier one goes first. The buffer passed in is edited
    // in place and must live as long as the editor, which is why callers hand over members.
    if (editorId_ >= 0) manager->destroyProduct(editorId_, true);
    char title[256] = {};
    formatNumber(title, sizeof title, titleId, limit);
    auto* edit = new GuiMainSnsMsgEdit(title, limit, buffer, size, listener, mode);
    edit->setFlags(kFlagAutoDestroy, true);
    edit->open(true, true);
    editorId_ = edit->getId();
}

void SnsMenu::onDecide() {
    // Acts on the current list: a command opens its child, an item category passes the focus to
    // the item menu, and the profile row opens the comment editor.
    if (closingState_ != 0 || !ready_) return;
    GuiManager* manager = getGuiManager();
    GuiMainMenuList* list = currentList();
    const std::int32_t row = list->cursor();
    const std::int32_t id = list->getCursorId();
    // Without a cursor row the flag lookup is skipped and the row counts as disabled.
    const bool enabled = row >= 0 && !(list->itemFlags(row) & GuiMainMenuList::kFlagDisabled);
    if (current_ == ListKind::kCommands) {
        if (id > kRowCamera) return;
        // Without a camera record (the player is no actor) there is no camera to offer.
        const bool usable = enabled && (id != kRowCamera || cameraRecord_ != nullptr);
        // Only the camera and category rows can be refused; the other two are not checked for
        // being enabled. A refusal shows a message and leaves the current list and focus as they
        // were.
        if ((id == kRowCamera || id == kRowCategory) && !usable) {
            showSystemMessage("$f_menu_mes_00", kMessageUnavailable);
            manager->playSE(kSoundWarning);
            return;
        }
        switch (id) {
        case kRowMessage: {
            childOpen_ = 1;
            const std::int32_t n = snsTextLengthLimit();
            // For a limit of 30 the editor gets 61 bytes, for 75 it gets 151, but never more than
            // the buffer holds.
            openEditor("$f_sns_h_12", n, message_, std::size_t(2 * n + 1) < sizeof message_ ? 2 * n + 1 : sizeof message_,
                       &msgEditListener_, GuiMainSnsMsgEdit::kModeEmptyDecides);
            break;
        }
        case kRowItem: {
            // This row swaps lists within the menu, so childOpen_ stays unset. The item menu opens
            // beside the categories without input, and the cursor stays with the category list
            // until one is decided on.
            makeCurrent(ListKind::kItemCategories, true);
            closeNicknameWindow();
            if (itemMenu_) manager->destroyProduct(itemMenu_->getId(), true);
            itemMenu_ = new SnsItemMenu();
            itemMenu_->setItemSelectionListener(&itemListener_);
            itemMenu_->setHelpListener(&helpListener_);
            // Done before opening so that the item menu comes up with the bag under the cursor.
            applyItemFilter();
            itemMenu_->open(false, false);
            updateHelpText();
            updateGuideText();
            manager->updateFingerCursor();
            break;
        }
        case kRowCamera:
            // A command is already waiting for the photograph, so the press is dropped without a
            // sound.
            if (pendingCommand_ != 0) return;
            if (!photoPending()) {
                if (isCameraModeOpen()) return;
                childOpen_ = 1;
                openCameraMode();
            } else {
                childOpen_ = 1;
                // The camera then opens from updateChildren, when the snap has delivered its
                // picture.
                showModelLoading(kPendingCamera);
            }
            break;
        case kRowCategory: {
            closeNicknameWindow();
            childOpen_ = 1;
            if (categoryList_) manager->destroyProduct(categoryList_->getId(), true);
            categoryList_ = new SnsCategoryList(hasPostNumber_, category_);
            categoryList_->setListener(&categoryListener_);
            categoryList_->open(false, true);
            break;
        }
        default: return;
        }
    } else if (current_ == ListKind::kItemCategories) {
        if (!itemMenu_) return;
        // The item menu is already on screen; deciding only moves the focus to it.
        childOpen_ = 1;
        itemMenu_->enableInput(false);
        manager->setFocusProduct(itemMenu_, false);
    } else {
        if (id != 0) return;
        childOpen_ = 1;
        const std::int32_t n = snsTextLengthLimit();
        openEditor("$f_sns_h_15", n, comment_, std::size_t(2 * n + 1) < sizeof comment_ ? 2 * n + 1 : sizeof comment_,
                   &msgEditListener_, GuiMainSnsMsgEdit::kModeEmptyDecides);
    }
    afterChildOpened();
}

void SnsMenu::onBack(bool playSound) {
    if (closingState_ != 0) return;
    // playSound also tells a button press from a call made by the menu itself. A player without a
    // nickname cannot back out by button, whereas a refused name or the switch-off calls this with
    // false and gets through.
    if (playSound && !ready_) return;
    GuiManager* manager = getGuiManager();
    if (current_ == ListKind::kCommands || current_ == ListKind::kProfile) {
        // Leaving waits for the photograph too: the first press is noted as kPendingCancel, and
        // further ones do nothing while a command is pending.
        if (photoPending()) {
            if (pendingCommand_ == 0) {
                if (playSound) manager->playSE(kSoundCancel);
                showModelLoading(kPendingCancel);
            }
            return;
        }
        // Only starts the departure. From here stepLeaving carries on once the two windows have
        // closed, and the nonzero closingState_ shuts out further input.
        if (postWindow_) postWindow_->close(false);
        if (profileWindow_) profileWindow_->close(false);
        if (modelSnap_) modelSnap_->onMenuStopping();
        if (current_ == ListKind::kProfile && bg_) bg_->hideProfilePicture();
        closingState_ = 1;
    } else {
        // From the item categories, back returns to the commands and keeps their cursor. The item
        // menu is only told to close; updateChildren destroys it when it has finished.
        if (itemMenu_) itemMenu_->close(false);
        openNicknameWindow();
        makeCurrent(ListKind::kCommands, false);
        updateListTitle();
        updateHelpText();
        updateGuideText();
        manager->updateFingerCursor();
    }
    if (playSound) manager->playSE(kSoundCancel);
}

void SnsMenu::onPostButton(bool playSound) {
    if (closingState_ != 0 || !ready_ || current_ == ListKind::kItemCategories) return;
    GuiManager* manager = getGuiManager();
    if (photoPending()) {
        if (pendingCommand_ == 0) {
            if (playSound) manager->playSE(kSoundPage);
            showModelLoading(kPendingPost);
        }
        return;
    }
    // On the first page the post window slides up to go with the question; updateChildren slides
    // it down again after either answer.
    if (page_ == 0) {
        if (GuiMainMenuList* list = currentList()) list->hideCursorFrame();
        if (postWindow_) postWindow_->slideUp();
    }
    destroyMessage();
    char question[256] = {}, yes[64] = {}, no[64] = {};
    api::getText(question, sizeof question, "$sns_s003_a");
    api::getText(yes, sizeof yes, "$sns_sel003_1");
    api::getText(no, sizeof no, "$sns_sel003_2");
    char text[400] = {};
    // Question and answers travel as one text parted by bars, with "yes" first, so choice 0
    // confirms. At most 255 + 63 + 63 bytes plus two bars and the terminator make 384, which fits
    // the 400.
    std::snprintf(text, sizeof text, "%s|%s|%s", question, yes, no);
    showSystemMessage(text, kMessageConfirmPost);
    if (playSound) manager->playSE(kSoundPage);
}

void SnsMenu::onPageButton(bool playSound) {
    // Turning the page needs the model snap, so the profile page cannot be reached where the snap
    // is not allowed.
    if (closingState_ != 0 || !ready_ || !modelSnapAllowed_) return;
    GuiManager* manager = getGuiManager();
    if (photoPending()) {
        if (pendingCommand_ == 0) {
            if (playSound) manager->playSE(kSoundPage);
            showModelLoading(kPendingPage);
        }
        return;
    }
    // The page can also be turned from the item categories, where the item menu is open.
    if (itemMenu_) itemMenu_->close(false);
    // page_ and current_ change together: page 1 goes with the profile list, page 0 with the
    // commands. The text editor's listener relies on page_ to know which text it was given.
    if (page_ == 0) {
        closeNicknameWindow();
        if (postWindow_) postWindow_->close(false);
        if (bg_) bg_->showProfilePicture();
        if (profileWindow_) profileWindow_->open(false, false);
        makeCurrent(ListKind::kProfile, true);
        page_ = 1;
    } else {
        openNicknameWindow();
        if (postWindow_) postWindow_->open(false, false);
        if (bg_) bg_->hideProfilePicture();
        if (profileWindow_) profileWindow_->close(false);
        makeCurrent(ListKind::kCommands, true);
        page_ = 0;
    }
    updateListTitle();
    updateHelpText();
    updateGuideText();
    manager->updateFingerCursor();
    if (playSound) manager->playSE(kSoundPage);
}

void SnsMenu::onCursorUp(bool) {
    if (closingState_ != 0 || !ready_) return;
    GuiMainMenuList* list = currentList();
    if (list->count() == 0) return;
    list->cursorUpWrap();
    // The item menu on display follows the category cursor at once, without a decision.
    if (current_ == ListKind::kItemCategories) applyItemFilter();
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    getGuiManager()->playSE(kSoundCursor);
}

void SnsMenu::onCursorDown(bool) {
    if (closingState_ != 0 || !ready_) return;
    GuiMainMenuList* list = currentList();
    if (list->count() == 0) return;
    list->cursorDownWrap();
    if (current_ == ListKind::kItemCategories) applyItemFilter();
    updateHelpText();
    getGuiManager()->updateFingerCursor();
    getGuiManager()->playSE(kSoundCursor);
}

void SnsMenu::applyItemFilter() {
    if (!itemMenu_) return;
    // Turns a category id into a bag kind: id 1 shows bag 3, id 2 bag 1 and id 3 bag 9. Anything
    // outside 0 to 3 falls back to bag 0.
    static constexpr std::int32_t kBags[4] = {0, 3, 1, 9};
    const std::int32_t id = lists_[1]->getCursorId();
    itemMenu_->selectBag(id >= 0 && id < 4 ? kBags[id] : 0);
}

void SnsMenu::makeCurrent(ListKind kind, bool reset) {
    // The old list is hidden before the new one is shown, so a call with the current kind still
    // ends with that list visible. Without reset the list keeps the cursor it had when it was
    // left.
    GuiMainMenuList* from = currentList();
    from->hideCursorFrame();
    from->setHidden(true);
    current_ = kind;
    GuiMainMenuList* to = currentList();
    to->setHidden(false);
    if (reset && to->count() > 0) to->setCursor(0);
    updateListTitle();
}

void SnsMenu::startPost() {
    GuiManager* manager = getGuiManager();
    // An earlier request loses its listener before it is destroyed, so it can no longer report to
    // this menu.
    if (post_) {
        post_->setListener(nullptr);
        manager->destroyProduct(post_->getId(), true);
    }
    post_ = new SnsPost(postKind_);
    post_->setListener(&postListener_);
    post_->setSubject(draft_.subject);
    post_->setTitle(draft_.title);
    post_->setCaption(draft_.caption);
    post_->setMessage(draft_.message);
    // The post window's item is what the player sees, so it comes before the draft's.
    post_->setItemId(postWindow_ ? postWindow_->getItemId() : draft_.item);
    post_->setCategory(category_);
    post_->setNickname(nickname_);
    post_->setComment(comment_);
    // Post number 5 is sent as image 1005. The value is widened before the addition, so a large
    // number cannot overflow.
    if (postNumber_ >= 0) post_->setImageId(std::int64_t(postNumber_) + 1000);
    if (canTakePhoto()) post_->setCharaFlags(std::int32_t(visibleMask_));
    // A negative time means that no score was set, and the post then carries neither value.
    if (battleTime_ >= 0) {
        post_->setBattleScore(battleScore_);
        post_->setBattleTime(battleTime_);
    }
    // The request must outlive its own closing, because updateChildren reads its result and detail
    // before destroying it.
    post_->setFlags(kFlagAutoDestroy, false);
    post_->open(false, true);
}

void SnsMenu::openNicknameEntry() {
    // The size follows the rule used for the other editors: 2 * 15 + 1 = 31.
    openEditor("$f_sns_40a", 15, nickname_, 31, &nameEditListener_, GuiMainSnsMsgEdit::kModeEmptyCancels);
}

void SnsMenu::switchSnsOff() {
    db::setConfigFlag(16, 0);
    dropSnsObjects();
    // Passing false gets past the nickname test in onBack, so a player who has no name yet can
    // still leave.
    onBack(false);
}

void SnsMenu::showSystemMessage(const char* textId, std::int32_t purpose) {
    // One message stands at a time. Its purpose is stored beside its id, and updateChildren picks
    // the follow-up from it when the window closes. If no window came up, both are reset so that
    // no follow-up runs.
    destroyMessage();
    messageId_ = util::openSystemMessage(textId);
    messagePurpose_ = purpose;
    if (GuiMessageWindow* window = messageWindow(messageId_)) {
        window->setDrawLayer(kMessageLayer);
        window->setFlags(kFlagKeepsRunning, true);
        window->open(false, true);
    } else {
        messageId_ = -1;
        messagePurpose_ = kMessageNone;
    }
}

void SnsMenu::destroyMessage() {
    // Drops the message without acting on its purpose; no answer is taken from it.
    if (messageId_ >= 0) getGuiManager()->destroyProduct(messageId_, true);
    messageId_ = -1;
    messagePurpose_ = kMessageNone;
}

void SnsMenu::openNicknameWindow() {
    // Blocked until the first opening, so the nickname window does not appear ahead of its menu.
    if (nicknameWindow_ && everOpened_) nicknameWindow_->open(false, false);
}

void SnsMenu::closeNicknameWindow() {
    if (nicknameWindow_) nicknameWindow_->close(false);
}

void SnsMenu::updateListTitle() {
    const char* id = listTitleId_;
    if (current_ == ListKind::kItemCategories) id = "$f_sns_cmd_06";
    if (current_ == ListKind::kProfile) id = "$f_sns_cmd_02";
    if (listTitle_) listTitle_->setText(id);
}

void SnsMenu::updateHelpText() {
    GuiMainMenuList* list = currentList();
    // Without a cursor row the id is -1, which matches no case below and leaves the help empty in
    // the first two lists.
    const std::int32_t id = list && list->cursor() >= 0 ? list->getCursorId() : -1;
    char text[256] = {};
    const std::int32_t n = snsTextLengthLimit();
    if (current_ == ListKind::kCommands) {
        switch (id) {
        case kRowMessage: formatNumber(text, sizeof text, "$f_sns_h_01", n); break;
        case kRowItem: api::getText(text, sizeof text, "$f_sns_h_02"); break;
        case kRowCamera: api::getText(text, sizeof text, canTakePhoto() ? "$f_sns_h_05" : "$f_sns_h_05a"); break;
        case kRowCategory: api::getText(text, sizeof text, "$f_sns_h_03"); break;
        default: break;
        }
    } else if (current_ == ListKind::kItemCategories) {
        static constexpr const char* kHelps[4] = {"$f_sns_h_13", "$f_sns_h_14", "$f_sns_h_14a", "$f_sns_h_14b"};
        if (id >= 0 && id < 4) api::getText(text, sizeof text, kHelps[id]);
    } else {
        formatNumber(text, sizeof text, "$f_sns_h_15a", n);
    }
    setHelp(text);
}

void SnsMenu::updateGuideText() {
    // The page hint of the first page appears only where onPageButton would act on it. For the
    // item categories the guide is left empty.
    GuiTextBuffer buffer;
    if (current_ != ListKind::kItemCategories) {
        buffer.append("$f_sns_35");
        if (page_ == 1)
            buffer.append("$f_sns_34");
        else if (modelSnapAllowed_)
            buffer.append("$f_sns_33");
    }
    setGuide(buffer.text());
}

void SnsMenu::setHelp(const char* text) {
    // Callers pass stack buffers, so the text is copied into a member before it is handed on. A
    // variant's own label takes precedence; otherwise the text goes to the manager, but only while
    // a main menu exists.
    std::snprintf(help_, sizeof help_, "%s", text ? text : "");
    if (ownHelp_) {
        ownHelp_->setText(help_);
        return;
    }
    if (mainMenu()) getGuiManager()->setHelpText(help_, nullptr, false);
}

void SnsMenu::setGuide(const char* text) {
    std::snprintf(guide_, sizeof guide_, "%s", text ? text : "");
    if (ownGuide_) {
        ownGuide_->setText(guide_);
        return;
    }
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText(guide_);
}

void SnsMenu::destroyChild(GuiProduct*& child) {
    // Takes the pointer by reference so that the caller's variable is null afterwards.
    if (!child) return;
    getGuiManager()->destroyProduct(child->getId(), true);
    child = nullptr;
}

void SnsMenu::updateChildren() {
    // Polls the children once per update and acts on those that have closed. Results are read
    // before the child is destroyed, and the steps may start new children, which later passes pick
    // up.
    GuiManager* manager = getGuiManager();
    // 1. The nickname check.
    if (nicknameCheck_ && nicknameCheck_->stateByte() == kClosed) {
        const std::int32_t result = nicknameCheck_->getResult();
        const std::int32_t detail = nicknameCheck_->getDetail();
        manager->destroyProduct(nicknameCheck_->getId(), true);
        nicknameCheck_ = nullptr;
        // Result 0 accepts the name, stores it and unlocks the menu. Otherwise a nonzero detail
        // switches the service off, and a zero detail offers another try.
        if (result == 0) {
            std::snprintf(nickname_, sizeof nickname_, "%s", enteredNickname_);
            if (nicknameWindow_) nicknameWindow_->setText(nickname_);
            if (profileWindow_) profileWindow_->setNickname(nickname_);
            db::setNickname(nickname_);
            ready_ = 1;
        } else if (detail != 0) {
            switchSnsOff();
        } else {
            showSystemMessage("$f_sns_41", kMessageNicknameRefused);
        }
    }
    // 2. The camera mode.
    if (cameraMode_ && cameraMode_->stateByte() == kClosed) {
        // The member is cleared before the camera goes; the background and the snap then get back
        // what openCameraMode took from them.
        GuiProduct* mode = cameraMode_;
        cameraMode_ = nullptr;
        manager->destroyProduct(mode->getId(), true);
        if (bg3d_) bg3d_->setDrawEnabled(true);
        if (modelSnap_) modelSnap_->useGuiEnvironment();
    }
    // 3. The post request.
    if (post_ && post_->stateByte() == kClosed) {
        const std::int32_t result = post_->getResult();
        const std::int32_t detail = post_->getDetail();
        post_->setListener(nullptr);
        manager->destroyProduct(post_->getId(), true);
        post_ = nullptr;
        if (result == 0) {
            // Only a post made from a template has a key. Its row is looked up afresh by that key
            // and, if found, marked as read and no longer received.
            if (!templateKey_.isEmpty()) {
                ds::Datasheet* sheet = db::getResidentDatasheet(kPostListSheet);
                const std::int32_t row = sheet && sheet->hasBody() ? sheet->body().findRowIndex(templateKey_) : -1;
                if (row >= 0) {
                    db::setPostRead(row);
                    db::clearPostReceived(row);
                }
            }
            // Success leaves the menu. A failure with detail 0 changes nothing more, so the draft
            // stays open for another attempt.
            onBack(false);
        } else if (detail != 0) {
            switchSnsOff();
        }
    }
    // 4. Closing.
    stepLeaving();
    // 5. A command waiting for the photograph.
    if (loadingMsg_ && pendingCommand_ != 0 && !photoPending() &&
        (loadingMsg_->stateByte() == kOpening || loadingMsg_->isActive())) {
        // The command is copied and cleared before it runs, so it is carried out once. The
        // handlers get false because their sound was already played at the button press.
        loadingMsg_->close(false);
        const std::int32_t command = pendingCommand_;
        pendingCommand_ = 0;
        switch (command) {
        case kPendingPage: onPageButton(false); break;
        case kPendingPost: onPostButton(false); break;
        case kPendingCancel: onBack(false); break;
        case kPendingCamera: openCameraMode(); break;
        default: break;
        }
    }
    if (loadingMsg_ && loadingMsg_->stateByte() == kClosed) {
        // The loading message is destroyed only after its closing has finished, independently of
        // the command it was shown for.
        GuiProduct* message = loadingMsg_;
        loadingMsg_ = nullptr;
        manager->destroyProduct(message->getId(), true);
    }
    // 6. The message window.
    if (messageId_ >= 0) {
        GuiMessageWindow* window = messageWindow(messageId_);
        if (!window || closingOrClosed(window)) {
            // A window that has vanished gives -1, which is neither answer: nothing is posted, and
            // a refused nickname counts as giving up.
            const std::int32_t choice = window ? window->cursorIndex() : -1;
            const std::int32_t purpose = messagePurpose_;
            if (window && window->stateByte() == kClosing)
                window->setFlags(kFlagAutoDestroy, true);
            else if (window)
                manager->destroyProduct(messageId_, true);
            // Cleared ahead of the follow-up, so that whatever it opens starts with no message on
            // record.
            messageId_ = -1;
            messagePurpose_ = kMessageNone;
            switch (purpose) {
            case kMessageNicknameRequired: openNicknameEntry(); break;
            case kMessageNicknameRefused:
                // Choice 1 opens the editor again; any other outcome leaves the menu.
                if (choice == 1)
                    openNicknameEntry();
                else
                    onBack(false);
                break;
            case kMessageConfirmPost:
                if (choice == 0) startPost();
                if (page_ == 0) {
                    if (GuiMainMenuList* list = currentList()) list->showCursorFrame();
                    if (postWindow_) postWindow_->slideDown();
                }
                break;
            default: break;
            }
        }
    }
    // 7. The item menu and the category list.
    if (itemMenu_ && itemMenu_->stateByte() == kClosed) {
        manager->destroyProduct(itemMenu_->getId(), true);
        itemMenu_ = nullptr;
    }
    if (categoryList_ && categoryList_->stateByte() == kClosed) {
        manager->destroyProduct(categoryList_->getId(), true);
        categoryList_ = nullptr;
    }
    // The editor destroys itself, so its absence from the manager is the sign to forget the id.
    if (editorId_ >= 0 && !manager->findProduct(editorId_, false)) editorId_ = -1;
}

void SnsMenu::stepLeaving() {
    // Runs once per update while leaving. Step 1 waits for the post and profile windows, then
    // closes the snap and the 2-D background; step 2 waits for the snap alone and destroys it.
    // Step 1 continues into step 2 in the same call, so without a snap the menu closes at once.
    // Step 3 has no work and keeps input shut out.
    if (closingState_ == 1) {
        if ((postWindow_ && postWindow_->stateByte() != kClosed) ||
            (profileWindow_ && profileWindow_->stateByte() != kClosed))
            return;
        if (modelSnap_) modelSnap_->close(false);
        if (bg_) bg_->close(false);
        closingState_ = 2;
    }
    if (closingState_ == 2) {
        if (modelSnap_) {
            if (modelSnap_->stateByte() != kClosed) return;
            modelSnap_->setSnapshotListener(nullptr);
            GuiProduct* snap = modelSnap_;
            modelSnap_ = nullptr;
            getGuiManager()->destroyProduct(snap->getId(), true);
        }
        // A menu with a parent closes through that parent; the others close themselves.
        if (parent_)
            closeOrLeaveMainMenu(parent_, false);
        else
            close(false);
        closingState_ = 3;
    }
}

void SnsMenu::showModelLoading(std::int32_t command) {
    // The newest command replaces an earlier one, while a loading message that is already there is
    // kept and not doubled.
    pendingCommand_ = command;
    if (loadingMsg_) return;
    loadingMsg_ = new GuiModelLoadingMsg(std::int32_t(getDrawLayer()));
    loadingMsg_->open(false, false);
}

void SnsMenu::update(float ms) {
    // Children come first, so a state change they cause is part of this same update. The previous
    // state is stored last because onStateChanged needs it for comparison.
    if (getGuiManager() && stateByte() != kConstructed) updateChildren();
    GuiProduct::update(ms);
    onStateChanged(&lastState_, &hid_);
    lastState_ = stateByte();
}

// Listeners.

void SnsMenu::CategorySelectListener::onSelected(SnsCategoryList* list) {
    // The nickname window was closed when the list opened, so picking and cancelling both bring it
    // back.
    menu_->setCategory(list->getSelectedCategory());
    menu_->openNicknameWindow();
}

void SnsMenu::CategorySelectListener::onCancelled(SnsCategoryList*) { menu_->openNicknameWindow(); }

void SnsMenu::MsgEditListener::onDecided(const char* text) {
    // Both editors share this listener, and page_ tells them apart: page 0 edits the post's
    // subject, page 1 the profile comment.
    if (menu_->page_ == 0) {
        std::snprintf(menu_->draft_.subject, sizeof menu_->draft_.subject, "%s", text ? text : "");
        if (menu_->postWindow_) menu_->postWindow_->setSubject(menu_->draft_.subject);
    } else {
        // The editor may hand back the comment buffer itself, which it edited in place.
        if (text != menu_->comment_) std::snprintf(menu_->comment_, sizeof menu_->comment_, "%s", text ? text : "");
        // The comment is stored as soon as it is decided, whether or not a post follows.
        db::setLongText(menu_->comment_);
        if (menu_->profileWindow_) menu_->profileWindow_->setComment(menu_->comment_);
    }
}

void SnsMenu::ItemListener::onItemSelected(const FixedName& item) {
    db::setTargetName(&item);
    menu_->draft_.item = item;
    if (menu_->postWindow_) menu_->postWindow_->setItem(item, false);
    if (GuiMainMenuList* list = menu_->currentList()) list->showCursorFrame();
    // The focus returns to a different list from the one that was left, so activate must not play
    // the return animation. onBack then finds the item categories current and goes back to the
    // commands instead of leaving the menu.
    menu_->childOpen_ = 0;
    menu_->onBack(false);
}

void SnsMenu::CameraModeListener::onCameraModeClosed() {
    // Worked out again here because startPost sends this mask as the post's character flags, and
    // it should match the scene as the camera left it.
    menu_->visibleMask_ = computeVisibleSnsCharacters();
    debugPrintf("[GUI] %s: photograph taken, characters %08x\n", menu_->getName().c_str(), menu_->visibleMask_);
    // The photograph just taken becomes the post's picture once the snap has it again.
    if (menu_->modelSnap_) menu_->modelSnap_->restart();
}

void SnsMenu::SnapListener::onBackupReady(const char* textureName) {
    if (menu_->postWindow_) menu_->postWindow_->usePhotoTexture();
    if (menu_->outerSnapshot_) menu_->outerSnapshot_->onBackupReady(textureName);
    menu_->draft_.photo = true;
    // This releases a waiting command, which the next updateChildren then carries out.
    menu_->photoReady_ = 1;
}

void SnsMenu::SnapListener::onBackupReleased() {
    if (menu_->postWindow_) menu_->postWindow_->refreshPhoto();
    if (menu_->outerSnapshot_) menu_->outerSnapshot_->onBackupReleased();
    menu_->draft_.photo = false;
    // Commands that need the picture wait again from here on, until the next one is ready.
    menu_->photoReady_ = 0;
}

void SnsMenu::NameEditListener::onDecided(const char* text) {
    // The name is held apart while the check runs; updateChildren takes it over only on result 0.
    // A check still under way is destroyed, so the latest entry counts.
    std::snprintf(menu_->enteredNickname_, sizeof menu_->enteredNickname_, "%s", text ? text : "");
    GuiManager* manager = getGuiManager();
    if (menu_->nicknameCheck_) manager->destroyProduct(menu_->nicknameCheck_->getId(), true);
    menu_->nicknameCheck_ = new SnsCheckNickname();
    menu_->nicknameCheck_->setNickname(menu_->enteredNickname_);
    menu_->nicknameCheck_->open(false, true);
}

// Cancelling is treated like a refused name: the message offers the editor again or the way out.
void SnsMenu::NameEditListener::onCancelled() { menu_->showSystemMessage("$f_sns_41", kMessageNicknameRefused); }

void SnsMenu::PostListener::onPosted() {
    if (menu_->profileWindow_) menu_->profileWindow_->setPostCount(db::getSnsPostCount());
}

// The variants.

FieldSnsMenu::FieldSnsMenu(GuiProduct* parent, std::int32_t templateRow)
    : SnsMenu(parent, kKindField, getPostTemplateNumber(templateRow), getPostTemplateKind(templateRow), 4,
              getGuiManager() ? getGuiManager()->getDrawLayerLimit() : 0) {
    // A negative row makes a free post, for which the base received -1 as number and kind. A
    // readable row supplies texts and key, and fixes the category at 1 with its command disabled.
    setName("#FldSnsMenu");
    PostTemplate t;
    const bool withTemplate = templateRow >= 0 && readPostTemplate(templateRow, &t);
    // The camera is offered only for a free post, and only while the zone is in the paused state.
    setCameraEnabled(templateRow < 0 && GuiManager::readZoneState() == kZoneStateFieldPause);
    if (withTemplate) {
        setTemplateKey(t.key);
        setTitle(t.title);
        setCaption(t.caption);
        setMessage(t.message);
        setCategory(1);
        setCategoryEnabled(false);
    } else {
        setTitle("$f_sns_08");
        setCaption("$f_sns_07");
        setMessage("");
        saySnsMessageBuilderAbsent();
    }
}

FieldSnsMenu::~FieldSnsMenu() = default;

BattleSnsMenu::BattleSnsMenu() : SnsMenu(nullptr, kKindBattle, -1, -1, 4, 8) {
    setName("#BtlSnsMenu");
    setCameraEnabled(false);
    setCategory(7);
    setTitle("$f_sns_08");
    setCaption("$f_sns_07");
    setMessage("");
    saySnsMessageBuilderAbsent();
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow()) {
        // The old layer is remembered for the destructor; a savedHpLayer_ below 0 means the window
        // was never moved.
        savedHpLayer_ = std::int32_t(hp->getDrawLayer());
        hp->setDrawLayer(6);
    }
    manager->setBattleMenuFlag(kBattleMenuFlag, true);
    manager->getRenderContext().pushScreenEnvMode(GuiRenderContext::kModeMenu);
}

BattleSnsMenu::~BattleSnsMenu() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    // Undoes the constructor's steps in reverse. This body runs before the base destructor, so the
    // environment mode is already popped when the child windows are destroyed.
    manager->getRenderContext().popScreenEnvMode();
    manager->setBattleMenuFlag(kBattleMenuFlag, false);
    if (savedHpLayer_ >= 0)
        if (GuiBattleHpQvtWindow* hp = manager->getHpQvtWindow()) hp->setDrawLayer(std::uint32_t(savedHpLayer_));
}

namespace {
// The base constructor's arguments need this answer before withMainMenu_ exists, so it is asked
// for directly there.
bool mainMenuPresent() { return api::isMainMenuPresent(); }
}  // namespace

ScoreSnsMenu::ScoreSnsMenu(const char* title, const char* scoreText, std::int32_t battleScore, std::int32_t battleTime)
    : SnsMenu(nullptr, mainMenuPresent() ? 0 : kKindBattle, -1, -1, mainMenuPresent() ? 2 : 4,
              mainMenuPresent() ? 5 : 10) {
    setName("#ScoreSnsMenu");
    // Remembered so that the destructor undoes the same branch, even if the main menu has come or
    // gone in the meantime.
    withMainMenu_ = mainMenuPresent();
    // Starts the capture that update waits for before it really opens the menu.
    api::requestSnap(3, 0, 0, -1);
    GuiManager* manager = getGuiManager();
    if (manager) {
        if (withMainMenu_)
            manager->setDrawLayerLimit(5);
        else
            manager->setScoreScreenFlag(false);
    }
    setCameraEnabled(false);
    buildScoreWidgets();
    setCategory(2);
    setCategoryEnabled(false);
    setTitle(title);
    setCaption("$f_sns_07");
    setBattleScore(battleScore, battleTime);
    // Until the score message is built from the score, the message is the score's text.
    setMessage(scoreText);
    saySnsMessageBuilderAbsent();
    if (manager) manager->getRenderContext().pushScreenEnvMode(GuiRenderContext::kModeMenu);
    if (GuiMainMenu* menu = withMainMenu_ ? mainMenu() : nullptr) menu->showInfoLabel(false);
}

ScoreSnsMenu::~ScoreSnsMenu() {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (GuiMainMenu* menu = withMainMenu_ ? mainMenu() : nullptr) menu->showInfoLabel(true);
    manager->getRenderContext().popScreenEnvMode();
    if (withMainMenu_)
        manager->setDrawLayerLimit(6);
    else
        manager->setScoreScreenFlag(true);
}

void ScoreSnsMenu::buildScoreWidgets() {
    GuiComponent* root = rootComponent();
    // The two labels belong to the root frame. Once ownHelp_ and ownGuide_ are set, setHelp and
    // setGuide write to them instead of the main menu.
    if (!root) return;
    auto* help = new GuiTextLabel();
    help->fontSlot = 1;
    help->position = Vector{222.0f, 62.0f, 0.0f, 1.0f};
    help->boxWidth = 954;
    help->boxHeight = 24;
    for (int i = 0; i < 2; ++i) argbToRgba(kScoreTextColour, help->colors[i]);
    root->appendChild(help);
    ownHelp_ = help;
    auto* guide = new GuiTextLabel();
    guide->fontSlot = 1;
    guide->position = Vector{500.0f, 641.0f, 0.0f, 1.0f};
    guide->boxWidth = 684;
    guide->boxHeight = 18;
    for (int i = 0; i < 2; ++i) argbToRgba(kScoreTextColour, guide->colors[i]);
    root->appendChild(guide);
    ownGuide_ = guide;
}

void ScoreSnsMenu::open(bool, bool withInput) {
    // Only notes the request; update does the opening when the snapshot is ready, and the
    // immediate flag is not used. Until then the menu is in the opening state with its whole tree
    // hidden.
    openPending_ = 1;
    pendingInput_ = withInput ? 1 : 0;
    // The opener reads it as opening (and keeps it) while it waits, unseen.
    if (stateByte() != kActive && stateByte() != kOpening) {
        setState(kOpening);
        showWaiting(true);
    }
}

void ScoreSnsMenu::close(bool immediate) {
    // Withdraws a waiting request too, so a snapshot that arrives late cannot open a menu that was
    // closed.
    openPending_ = 0;
    if (waiting_) showWaiting(false);
    SnsMenu::close(immediate);
}

void ScoreSnsMenu::showWaiting(bool on) {
    waiting_ = on;
    if (GuiComponent* root = rootComponent()) {
        if (on)
            root->flags |= kObjectHidden;
        else
            root->flags &= ~kObjectHidden;
    }
}

void ScoreSnsMenu::updateOpening(float ms) {
    // Holds the state at opening, and the backgrounds shut, for as long as the snapshot is
    // awaited.
    if (waiting_) return;
    SnsMenu::updateOpening(ms);
}

void ScoreSnsMenu::update(float ms) {
    // Latched: once seen, readiness is not asked for again and a later opening does not wait.
    if (!snapshotReady_ && api::isSnapshotReady()) snapshotReady_ = 1;
    if (openPending_ && snapshotReady_) {
        openPending_ = 0;
        if (waiting_) {
            showWaiting(false);
            setState(kClosed);  // so that the opening runs in full
        }
        // Calls openMenu and not open, which would only set the request again. It comes before the
        // base update, so the opening begins in the same pass.
        openMenu(false, pendingInput_ != 0);
    }
    SnsMenu::update(ms);
}

}  // namespace vireo::gui::tarka::common

namespace vireo::sns {

char* formatPostTitle(char* out, std::size_t size) {
    // Builds a title from two place names. A battle location, if there is one, replaces both area
    // names; an empty second name leaves the first one alone, without the form.
    if (out == nullptr || size == 0) return out;
    FixedName a;
    FixedName b;
    FixedName::clear(a);
    FixedName::clear(b);
    db::getAreaNameA(&a);
    db::getAreaNameB(&b);
    // One byte longer than the name and zeroed, so even a name that fills all its characters ends
    // in a terminator.
    char idA[FixedName::kSize + 1] = {};
    char idB[FixedName::kSize + 1] = {};
    std::memcpy(idA, a.chars, FixedName::kSize);
    std::memcpy(idB, b.chars, FixedName::kSize);
    const char* first = idA;
    const char* second = idB;
    PostLocation location;
    // Declared outside the block below because second still points here after the block has ended.
    char place[FixedName::kSize] = {};
    if (getBattleLocation(&location)) {
        first = location.title;
        std::snprintf(place, sizeof place, "%s", location.placeId != nullptr ? location.placeId : "");
        second = place;
    }
    char one[256] = {};
    char two[256] = {};
    gui::tarka::common::resolveText(one, sizeof one, first);
    gui::tarka::common::resolveText(two, sizeof two, second);
    if (two[0] == 0) {
        std::snprintf(out, size, "%s", one);
        return out;
    }
    char form[256] = {};
    gui::api::getText(form, sizeof form, "$f_sns_16a");
    char step[256] = {};
    char next[256] = {};
    // Fills the form one mark at a time: with "%s, %s%s", "A" and "B", the steps give "A, %s%s",
    // "A, B%s" and "A, B". The last call clears a third mark and changes nothing where there is
    // none.
    gui::tarka::common::substitute(step, sizeof step, form, "%s", one);
    gui::tarka::common::substitute(next, sizeof next, step, "%s", two);
    gui::tarka::common::substitute(out, size, next, "%s", "");
    return out;
}

char* formatScoreTitle(char* out, std::size_t size, const FixedName& name, std::int32_t number) {
    if (out == nullptr || size == 0) return out;
    char text[FixedName::kSize] = {};
    // Copies one byte less than the full name into a zeroed buffer, which keeps the terminator.
    std::memcpy(text, name.chars, FixedName::kSize - 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", number);
    char form[256] = {};
    gui::api::getText(form, sizeof form, "$f_sns_16");
    char step[256] = {};
    // The name goes in first, then the number: "%s: %d" with "A" and 1200 becomes "A: %d", then
    // "A: 1200".
    gui::tarka::common::substitute(step, sizeof step, form, "%s", text);
    gui::tarka::common::substitute(out, size, step, "%d", digits);
    return out;
}

}  // namespace vireo::sns
