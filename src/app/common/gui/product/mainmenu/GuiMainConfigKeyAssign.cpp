/*
 * Turns pad input into edits of the keyboard table and shows a controls picture on a second
 * screen. A listener reads the first pad and passes the masked buttons to handleInput(), which on
 * the key screen acts while mode_ is kIdle. Deciding on an entry or asking for a reset opens a
 * message window, keeps its id in messageId_ and sets mode_; update() then polls that window, or
 * the held keys, until the mode returns to kIdle. Entries 12 and 13 change places under the
 * opposite layout, so indices pass through KeyAssignTable before they touch the table. Changes are
 * saved at once, not on closing.
 */
#include <app/common/gui/product/mainmenu/GuiMainConfigKeyAssign.h>

#include <app/common/main/GameFlags.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/util/GuiOptionUtil.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/io/Hid.h>
#include <app/common/io/keyboard/Keyboard.h>
#include <app/common/main/RegionSettings.h>

#include <plat/os/Clock.h>

#include <algorithm>
#include <cstdio>

namespace vireo::gui {

namespace {

constexpr std::int32_t kSoundCancel = 3, kSoundDecide = 4, kSoundCursor = 5, kSoundTaken = 52,
                       kSoundNoKey = 53, kSoundBeep = 73, kSoundQuestion = 74;
constexpr std::int32_t kMainMenuResource = 26;
constexpr float kLabelWidth = 468.0f;

// The assignable scan codes as ranges, first and last.
struct Range {
    std::uint32_t first, last;
};
// Both ends of a range belong to it: {1, 28} covers 28 codes, and code 29 falls in the gap before
// {30, 55} and is refused. Together the ranges hold 108 codes.
constexpr Range kAssignable[] = {{1, 28},    {30, 55},   {57, 68},   {71, 83},   {87, 88},   {100, 102},
                                 {121, 121}, {123, 123}, {125, 125}, {141, 141}, {144, 147}, {156, 156},
                                 {179, 179}, {181, 181}, {183, 183}, {197, 197}, {199, 201}, {203, 203},
                                 {205, 205}, {207, 211}, {221, 221}};
// Indexed by display entry, not by table index. The value is added to the font's first button code
// for the current language when the swap question names the button.
constexpr std::int32_t kGlyphOffsets[24] = {17, 15, 14, 16, 13, 11, 10, 12, 25, 23, 22, 24,
                                            0,  1,  3,  2,  6,  7,  8,  9,  4,  5,  20, 21};

// Gives null when the manager has no main menu or it is of another type, so callers test the
// result before using it.
GuiMainMenu* mainMenu() { return dynamic_cast<GuiMainMenu*>(getGuiManager()->getMainMenu()); }
void setHeader(const char* text) {
    if (GuiMainMenu* menu = mainMenu()) menu->setHeaderText(text);
}

// Bridges the pad to a screen's handleInput(). It has no state of its own, so one listener object
// can serve whichever screen of that type is passed in. A product of another type, or a missing
// pad, is ignored.
template <typename Screen>
class PadListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        auto* screen = dynamic_cast<Screen*>(product);
        io::Hid* hid = io::getHid();
        const io::PadState* pad = hid ? hid->pads[0] : nullptr;
        if (!screen || !pad) return;
        GuiManager* manager = getGuiManager();
        screen->handleInput(manager->maskInput(pad->pressed), manager->maskInput(pad->repeated));
    }
};
PadListener<GuiMainConfigOptionListConfigKeyAssign> gKeyListener;
PadListener<GuiMainConfigOptionListConfigPadImage> gPadListener;

// The held keys of the first keyboard; none without one.
io::keyboard::KeyState heldKeys() {
    io::keyboard::KeyState state;
    if (io::keyboard::IKeyboardDevice* device = io::keyboard::getKeyboardDevice())
        if (io::keyboard::IKeyboard* keyboard = device->getKeyboard(0)) keyboard->getState(&state);
    return state;
}

void saveKeys() {
    const ConfigMenuServices& s = configMenuServices();
    if (s.saveKeyboard) s.saveKeyboard();
}

// Takes the id by reference and leaves it at -1, so a second call does nothing and later lookups
// do not use a stale id.
void destroy(std::int32_t& id) {
    if (id >= 0) getGuiManager()->destroyProduct(id, true);
    id = -1;
}

}  // namespace

bool KeyAssignTable::isAssignable(std::uint32_t code) {
    for (const Range& r : kAssignable)
        if (code >= r.first && code <= r.last) return true;
    return false;
}

std::int32_t KeyAssignTable::assignableCount() {
    std::int32_t n = 0;
    for (const Range& r : kAssignable) n += std::int32_t(r.last - r.first + 1);
    return n;
}

// Exchanging two entries is its own inverse: under the opposite layout 12 gives 13 and 13 gives 12
// again. That is why displayIndex() can use the same function for the way back.
std::int32_t KeyAssignTable::tableIndex(std::int32_t displayIndex, bool opposite) {
    if (opposite && displayIndex == 12) return 13;
    if (opposite && displayIndex == 13) return 12;
    return displayIndex;
}

std::int32_t KeyAssignTable::glyphOffset(std::int32_t displayIndex) {
    return displayIndex >= 0 && displayIndex < 24 ? kGlyphOffsets[displayIndex] : 0;
}

GuiMainConfigOptionListConfigKeyAssign::GuiMainConfigOptionListConfigKeyAssign(std::int32_t optionId)
    : GuiMainConfigOptionList(optionId) {
    GuiManager* manager = getGuiManager();
    // Read before option 25 is overwritten below, because cancel() writes this value back to
    // option 25. Without a configuration database the member keeps its initial 0.
    if (const db::DatabaseConfig* config = db::DatabaseConfig::instance()) savedGlyph_ = config->testFlag(26) ? 1 : 0;
    // Keyboard glyphs while the screen is open.
    util::setOptionValue(25, 1);
    util::applyOption(25);
    setDrawLayer(4);
    setFlags(0x180, true);
    GuiComponent* root = buildOptionFrame(16, frameImage_, 0);
    if (!root) root = new GuiFrame();
    if (GuiResourceProvider* provider = manager->getProvider(kMainMenuResource)) {
        // Thirteen lines: k = -1 is the one under the title at y 16, then the twelve rows from y
        // 72 to 72 + 28 * 11 = 380. The labels below sit 4 units under the y of their row's line.
        for (std::int32_t k = -1; k < 12; ++k)
            if (GuiActionObject* line = provider->createParts(828)) {
                line->position = Vector{0.0f, k < 0 ? 16.0f : 72.0f + 28.0f * float(k), 0.0f, 1.0f};
                root->appendChild(line);
            }
    }
    auto* title = new GuiTextLabel();
    title->position = Vector{146.0f, 18.0f, 0.0f, 1.0f};
    for (int c = 0; c < 2; ++c) argbToRgba(0xFFFFFFFF, title->colors[c]);
    // Kept in a member so that the text given to the label lives as long as the screen does.
    title_.set("$f_con_82");
    title->textId = title_.text();
    root->appendChild(title);
    for (std::int32_t i = 0; i < 24; ++i) {
        auto* label = new GuiTextLabel();
        // Two columns of twelve, filled downwards: entry 0 is at (146, 76), entry 11 at (146,
        // 384), entry 12 at (692, 76). The cursor arithmetic in handleInput() relies on this
        // order.
        label->position = Vector{i < 12 ? 146.0f : 692.0f, 76.0f + 28.0f * float(i % 12), 0.0f, 1.0f};
        label->alignmentKind = 4;
        label->boxWidth = std::int32_t(kLabelWidth);
        label->boxHeight = 18;
        for (int c = 0; c < 2; ++c) argbToRgba(0xFFFFFFFF, label->colors[c]);
        root->appendChild(label);
        // The label must be stored first, since resolveLabel() reaches it through labels_.
        labels_[i] = label;
        resolveLabel(i);
    }
    setRoot(root);
    adoptRootTree();
    close(true);
    // Runs once with no time passed while the screen is closed. mode_ is still kIdle and no window
    // is open, so the branches that read a window's answer are skipped.
    update(0.0f);
    root->setOwnerProduct(this);
    if (getId() >= 0) manager->addProduct(this);
}

// openWindow() turns off automatic destruction, so a prompt or notice that is still up has to be
// removed here.
GuiMainConfigOptionListConfigKeyAssign::~GuiMainConfigOptionListConfigKeyAssign() {
    destroy(messageId_);
    destroy(noticeId_);
}

// Reads the flag anew on each call, so a layout change while the screen is open takes effect on
// the next lookup.
bool GuiMainConfigOptionListConfigKeyAssign::opposite() const { return confirmLayoutOppositeFlag.load(); }

std::uint32_t GuiMainConfigOptionListConfigKeyAssign::now() const { return plat::os::milliseconds(); }

// Builds the text of a display entry from its name and the key it holds. Entry 0 uses "$f_con_83"
// and entry 23 "$f_con_106". Without a key table or a key-name service the name stands alone. It
// must be called again after a change to the table or the layout, as the label holds finished
// text.
void GuiMainConfigOptionListConfigKeyAssign::resolveLabel(std::int32_t display) {
    char id[24];
    std::snprintf(id, sizeof id, "$f_con_%02d", 83 + display);
    GuiString name;
    name.set(id);
    const std::uint32_t* keys = util::keyTable();
    const ConfigMenuServices& s = configMenuServices();
    char text[256];
    if (keys && s.keyName)
        std::snprintf(text, sizeof text, "%s  %s", name.text() ? name.text() : "",
                      s.keyName(keys[KeyAssignTable::tableIndex(display, opposite())]));
    else
        std::snprintf(text, sizeof text, "%s", name.text() ? name.text() : "");
    texts_[display].copyFrom(text);
    GuiTextLabel* label = labels_[display];
    label->textId = texts_[display].text();
    const float width = float(getGuiManager()->measureTextWidth(label->textId));
    // Text wider than the 468-unit box is squeezed in width: 600 units give 468 / 600 = 0.78. The
    // comparison also keeps an empty text of width 0 out of the division.
    label->scaleX = width < kLabelWidth ? 1.0f : kLabelWidth / width;
    label->flags |= kObjectDirty;
    ++resolves_[display];
}

void GuiMainConfigOptionListConfigKeyAssign::activate() {
    setHeader("$f_con_but_00k");
    GuiMainConfigOptionList::activate();
}

// Entries 12 and 13 are the two whose table index depends on the layout flag, so their labels are
// rebuilt after any kind other than 0 has gone through the root.
std::int32_t GuiMainConfigOptionListConfigKeyAssign::forwardToRoot(std::int32_t kind) {
    const std::int32_t answer = GuiProduct::forwardToRoot(kind);
    if (kind != 0) {
        resolveLabel(12);
        resolveLabel(13);
    }
    return answer;
}

// Works out where the centred text begins, using its squeezed width. A text 200 wide in the left
// column starts at 146 + (468 - 200) / 2 = 280 from the root, and the cursor goes 30 units left of
// that.
void GuiMainConfigOptionListConfigKeyAssign::getCursorRect(Vector* out) {
    GuiComponent* root = getRoot();
    GuiTextLabel* label = labels_[cursor_];
    const float width = float(getGuiManager()->measureTextWidth(label->textId));
    const float x = root->position.x + label->position.x + (kLabelWidth - width * label->scaleX) / 2.0f;
    *out = Vector{x - 30.0f, root->position.y + label->position.y + 12.0f, 0.0f, 1.0f};
}

// Opens a centred message above this screen and returns its id, which the caller keeps in
// messageId_ or noticeId_. The id is returned even when the window cannot be found as a
// GuiMessageWindow.
std::int32_t GuiMainConfigOptionListConfigKeyAssign::openWindow(const char* text, std::int32_t mode, bool selection) {
    GuiManager* manager = getGuiManager();
    const std::int32_t id =
        manager->createSystemMessage(0, 0, 0, 0, text, true, 0.0f, 0, selection ? 1 : 0, mode, 0, false, 0);
    if (auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false))) {
        window->setPlacement(1, 1);
        // The window must outlast its own closing, because update() still reads its state and the
        // chosen row afterwards. Its removal is therefore up to this screen.
        window->setFlags(kFlagAutoDestroy, false);
        window->setFlags(kFlagKeepsRunning, true);
        window->open(false, true);
        window->setDrawLayer(4);
    }
    return id;
}

// Ignores the pad while a prompt or question is up. Confirm goes before cancel, and cancel before
// the reset button, so one call does one of these things even when several buttons arrive
// together.
void GuiMainConfigOptionListConfigKeyAssign::handleInput(std::uint32_t pressed, std::uint32_t moves) {
    if (mode_ != kIdle) return;
    if (pressed & io::confirmButtonMask) return decide();
    if (pressed & io::cancelButtonMask) return cancel();
    if (pressed & 0x40u) return openResetQuestion();
    bool moved = false;
    if (moves & io::pad::kLeftButtonUp) {
        // Moves within the column and wraps at its ends: from 12, up gives 12 + (0 + 11) % 12 =
        // 23. Adding 11 instead of subtracting 1 keeps the operand of % from going negative.
        cursor_ = (cursor_ / 12) * 12 + (cursor_ % 12 + 11) % 12;
        moved = true;
    } else if (moves & io::pad::kLeftButtonDown) {
        cursor_ = (cursor_ / 12) * 12 + (cursor_ % 12 + 1) % 12;
        moved = true;
    }
    if (moves & (io::pad::kLeftButtonLeft | io::pad::kLeftButtonRight)) {
        // With two columns, left and right are the same step: 5 goes to 17, and 17 goes back to 5.
        cursor_ = (cursor_ + 12) % 24;
        moved = true;
    }
    if (!moved) return;
    getGuiManager()->updateFingerCursor();
    getGuiManager()->playSE(kSoundCursor);
}

void GuiMainConfigOptionListConfigKeyAssign::decide() {
    GuiManager* manager = getGuiManager();
    if (messageId_ >= 0) {
        result_ = cursor_;
        close(false);
    } else {
        char id[24];
        std::snprintf(id, sizeof id, "$f_con_%dget", 83 + cursor_);
        GuiString text;
        text.set(id);
        messageId_ = openWindow(text.text(), GuiMessageWindow::kModeDecideOrCancel, false);
        mode_ = kWaitingKey;
        setHeader("");
        // A key that is still down from opening the prompt must not be taken as the answer, so
        // updateWaiting() first waits for a moment with no key held.
        keysReleased_ = false;
    }
    if (GuiMainMenu* menu = mainMenu()) menu->playDecideEffectAtCursor();
    manager->playSE(kSoundDecide);
}

// Restores the glyph option found at opening and closes. Key changes stay, as they were saved when
// made, and result_ stays -1 unless decide() has set it.
void GuiMainConfigOptionListConfigKeyAssign::cancel() {
    util::setOptionValue(25, savedGlyph_);
    util::applyOption(25);
    for (GuiTextLabel* label : labels_) label->setHidden(true);
    setHeader("");
    close(false);
    getGuiManager()->playSE(kSoundCancel);
}

// Joins the question and its choices with '|' into one message text. update() reads the answer
// later: choice 0 resets the table.
void GuiMainConfigOptionListConfigKeyAssign::openResetQuestion() {
    GuiString a, b;
    a.set("$f_con_def_00k");
    b.set("$f_con_def_01k");
    char text[256];
    std::snprintf(text, sizeof text, "%s|%s", a.text() ? a.text() : "", b.text() ? b.text() : "");
    messageId_ = openWindow(text, 0, true);
    mode_ = kResetQuestion;
    setHeader("");
    getGuiManager()->playSE(kSoundQuestion);
}

// Polled while the prompt is open. It ends when a valid key is held or when the prompt closes by
// itself; a valid key that another entry already holds leads on to the swap question.
void GuiMainConfigOptionListConfigKeyAssign::updateWaiting() {
    GuiManager* manager = getGuiManager();
    GuiProduct* prompt = manager->findProduct(messageId_, false);
    bool ended = false, taken = false;
    const io::keyboard::KeyState held = heldKeys();
    const bool anyHeld = held.keys.count > 0;
    // The prompt was answered from the pad or is gone, so the wait ends with nothing assigned.
    if (!prompt || prompt->stateByte() == kClosing || prompt->stateByte() == kClosed) {
        ended = true;
    } else {
        if (!anyHeld) keysReleased_ = true;
        if (keysReleased_ && anyHeld) {
            // When several keys are down, the first one in the list counts and the rest are
            // ignored.
            const std::uint32_t k = held.keys.codes[0];
            if (!KeyAssignTable::isAssignable(k)) {
                // A second bad key replaces the notice, so at most one is up and its time starts
                // again.
                destroy(noticeId_);
                GuiString text;
                text.set("$f_con_82e_inv");
                noticeId_ = openWindow(text.text(), 3, false);
                if (GuiProduct* notice = manager->findProduct(noticeId_, false)) {
                    // Both windows get the same placement, so the notice is moved 100 units down
                    // from the prompt.
                    if (GuiComponent* root = notice->getRoot()) root->position.y += 100.0f;
                }
                noticeTime_ = now();
                manager->playSE(kSoundBeep);
                // Without this the key still being held would raise a new notice on every update.
                keysReleased_ = false;
            } else if (std::uint32_t* keys = util::keyTable()) {
                const std::int32_t t = KeyAssignTable::tableIndex(cursor_, opposite());
                // Looks for another entry that holds the key. conflict_ is -1 on entry and keeps a
                // table index, not a display index, until the swap question is answered.
                for (std::int32_t i = 0; i < 24 && conflict_ < 0; ++i)
                    if (i != t && keys[i] == k) conflict_ = i;
                // Writes and saves only for a free key that differs from the present one. In a
                // conflict the table stays as it is until the player agrees to the swap.
                if (conflict_ < 0 && keys[t] != k) {
                    keys[t] = k;
                    resolveLabel(cursor_);
                    saveKeys();
                }
                manager->playSE(kSoundTaken);
                prompt->close(false);
                ended = taken = true;
            } else {
                // No keyboard table: nothing to assign to.
                manager->playSE(kSoundBeep);
                keysReleased_ = false;
            }
        }
    }
    // The notice goes after three seconds, also across the wrap of the millisecond clock.
    if (noticeId_ >= 0 && std::uint32_t(now() - noticeTime_) > kNoticeMs) {
        // The unsigned difference survives the wrap: a notice shown at 0xFFFFFF00 and checked at
        // 0x00000100 is 0x200 = 512 ms old. It goes once more than 3000 ms have passed.
        destroy(noticeId_);
        if (!anyHeld) keysReleased_ = true;
    }
    if (!ended) return;
    if (!taken) manager->playSE(kSoundNoKey);
    // The prompt is removed at once rather than after its closing animation, because messageId_
    // may be needed for the swap question below.
    destroy(messageId_);
    mode_ = kIdle;
    destroy(noticeId_);
    if (conflict_ < 0) return;
    // Back to the display index, since names and glyph offsets are ordered by display entry.
    const std::int32_t c = KeyAssignTable::displayIndex(conflict_, opposite());
    char id[24];
    std::snprintf(id, sizeof id, "$f_con_%02d", 83 + c);
    GuiString entry, format;
    entry.set(id);
    format.set("$f_con_82e_use");
    const std::uint32_t glyph = GuiFont::buttonBaseCode(main::peekArea() >= 0 ? main::getLanguageIndex() : 0) +
                                std::uint32_t(KeyAssignTable::glyphOffset(c));
    // The font code is split into two bytes, high byte first, and ended with a zero: 0x1234
    // becomes 0x12, 0x34.
    const char glyphText[3] = {char(glyph >> 8), char(glyph & 0xFF), 0};
    GuiTextArgument arguments[2];
    arguments[0].text = entry.text();
    arguments[1].text = glyphText;
    char text[256];
    util::localizeTextCodes(text, sizeof text, format.text() ? format.text() : "", arguments, 2);
    messageId_ = openWindow(text, 0, true);
    mode_ = kSwapQuestion;
}

void GuiMainConfigOptionListConfigKeyAssign::update(float ms) {
    GuiProduct::update(ms);
    followState(&gKeyListener);
    GuiManager* manager = getGuiManager();
    // Tells whether the window in messageId_ has been answered and, if so, gives up the id. A
    // vanished window counts as answered with -1, so no choice is acted upon. A window still
    // closing is left to destroy itself.
    auto finished = [&](std::int32_t* selection) {
        auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(messageId_, false));
        if (window && !window->isFinished(true)) return false;
        *selection = window ? window->cursorIndex() : -1;
        if (window && window->stateByte() == kClosed)
            manager->destroyProduct(messageId_, true);
        else if (window)
            window->setFlags(kFlagAutoDestroy, true);
        messageId_ = -1;
        return true;
    };
    if (GuiProduct* window = manager->findProduct(messageId_, false))
        if ((window->stateByte() == kOpening || window->stateByte() == kActive) && manager->getFocusProduct() == this)
            manager->setFocusProduct(window, false);
    std::int32_t selection = -1;
    // The mode is tested before finished() is called, because that call clears messageId_ and
    // would take an answer that belongs to another mode.
    if (mode_ == kResetQuestion && finished(&selection)) {
        mode_ = kIdle;
        if (selection == 0) {
            const ConfigMenuServices& s = configMenuServices();
            if (s.resetKeyboard) s.resetKeyboard();
            saveKeys();
            for (std::int32_t i = 0; i < 24; ++i) resolveLabel(i);
            if (GuiMainMenu* menu = mainMenu()) menu->refreshHeaderText();
        }
    } else if (mode_ == kWaitingKey) {
        updateWaiting();
    } else if (mode_ == kSwapQuestion && finished(&selection)) {
        if (selection == 0)
            if (std::uint32_t* keys = util::keyTable()) {
                const std::int32_t t = KeyAssignTable::tableIndex(cursor_, opposite());
                // Exchanging the two keeps a key from being held twice: if this entry has 30 and
                // the other has the pressed 31, they end with 31 and 30.
                std::swap(keys[t], keys[conflict_]);
                resolveLabel(KeyAssignTable::displayIndex(conflict_, opposite()));
                resolveLabel(cursor_);
                saveKeys();
            }
        mode_ = kIdle;
        // Cleared whatever the answer was. A leftover index would make the next prompt skip its
        // search and report the old conflict.
        conflict_ = -1;
    }
}

// The object owns its picture and hands it back to the service that created it.
GuiMainConfigOptionListConfigPadImage::SimpleTextureActionObject::~SimpleTextureActionObject() {
    const ConfigMenuServices& s = configMenuServices();
    if (texture && s.releasePicture) s.releasePicture(texture);
}

// GUI drawing queued so far is flushed first so that it stays beneath the picture. The state is
// reset afterwards because the service draws outside the GUI's own render path.
void GuiMainConfigOptionListConfigPadImage::SimpleTextureActionObject::drawBeforeChildren(int) {
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    context.flush();
    const ConfigMenuServices& s = configMenuServices();
    if (texture && s.drawPicture) s.drawPicture(texture);
    context.resetState();
}

GuiMainConfigOptionListConfigPadImage::GuiMainConfigOptionListConfigPadImage(std::int32_t optionId)
    : GuiMainConfigOptionList(optionId) {
    const ConfigMenuServices& s = configMenuServices();
    // Any option other than 24 gets picture 27. Without the service the texture is null and the
    // screen opens with nothing drawn.
    void* texture = s.createPicture ? s.createPicture(optionId == 24 ? 24 : 27,
                                                      main::peekArea() >= 0 ? main::getLanguageIndex() : 0)
                                    : nullptr;
    picture_ = new SimpleTextureActionObject(optionId, texture);
    setDrawLayer(4);
    setFlags(0x180, true);
    auto* root = new GuiFrame();
    setRoot(root);
    adoptRootTree();
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
    if (getId() >= 0) getGuiManager()->addProduct(this);
    root->appendChild(picture_);
}

void GuiMainConfigOptionListConfigPadImage::update(float ms) {
    GuiProduct::update(ms);
    followState(&gPadListener);
    // Set on each update while active, so the hint returns if something else has changed the
    // header meanwhile.
    if (stateByte() == kActive) setHeader("$f_con_back");
}

// Confirm and cancel do the same here: there is nothing to choose, so both close the screen with
// the cancel sound.
void GuiMainConfigOptionListConfigPadImage::handleInput(std::uint32_t pressed, std::uint32_t) {
    if (!(pressed & (io::confirmButtonMask | io::cancelButtonMask))) return;
    close(false);
    getGuiManager()->playSE(kSoundCancel);
}

}  // namespace vireo::gui
