// The facade's system windows and confirmation dialogs.
#include <app/common/gui/GuiApi.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/gui/util/GuiSpeakerTable.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextFormat.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/message/GuiChoiceMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/hud/GuiSubLocationTitle.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Memory/Space.h>


#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>

namespace vireo::gui::api {
namespace {

// Creates, opens and polls text windows, question dialogs, choice menus and cinema captions
// through the shared GuiManager, and resolves text ids into strings for them. Creation hands back
// an integer id, or -1 without a manager; later calls look the product up again by id or
// FixedName, so no window pointer is kept between calls. The usual order is create, then place or
// set the cursor, then open, then poll for the answer. GuiManagerHold objects last to the end of
// their scope and nest when one function here calls another. Message-window calls go through
// messageWindowOf, which turns a missing product into null.
GuiMessageWindow* messageWindowOf(GuiProduct* product) {
    return product ? static_cast<GuiMessageWindow*>(product->getAccessor(kAccessMessageWindow)) : nullptr;
}

// The open operation of a system window: mode 2 shows its text without input.
void openWindow(GuiManager* manager, std::int32_t id, std::int32_t mode) {
    // A product that cannot be found is simply not opened; callers still return the id they got
    // from the creation.
    if (GuiProduct* product = manager->findProduct(id, false))
        product->open(false, mode != std::int32_t(GuiMessageWindow::kModeTextOnly));
}

}  // namespace

// Only creates the window; openSystemWindow is the variant that also opens it. The manager takes
// displayTime and a fixed 0 ahead of option2, so the argument order differs from this signature.
std::int32_t createSystemWindow(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, const char* text, bool front, std::int32_t option2,
                                float displayTime, std::int32_t option3, std::int32_t option4, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    return manager->createNamedSystemMessage(name.c_str(), x, y, width, height, text, front, displayTime, 0, option2,
                                             option3, option4, false, kind);
}

// option3 serves twice: it goes into the creation and is then the mode given to openWindow, so a
// text-only window is also opened without input. The hold spans both steps.
std::int32_t openSystemWindow(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, const char* text, bool front, std::int32_t option2,
                              float displayTime, std::int32_t option3, std::int32_t option4, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createNamedSystemMessage(name.c_str(), x, y, width, height, text, front,
                                                              displayTime, 0, option2, option3, option4, false, kind);
    openWindow(manager, id, option3);
    return id;
}

// Like openSystemWindow, but the choices come as an array of count strings instead of being part
// of the text. Here option2 goes before displayTime in the manager call, unlike in
// createNamedSystemMessage.
std::int32_t openSystemWindowItems(const FixedName& name, std::int32_t x, std::int32_t y, const char* text,
                                   const char* const* choices, std::int32_t count, bool front, std::int32_t option2,
                                   float displayTime, std::int32_t option3, std::int32_t option4,
                                   std::int32_t heightValue, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createNamedChoiceMessage(name.c_str(), x, y, text, choices, count, front, option2,
                                                              displayTime, option3, option4, heightValue, kind);
    openWindow(manager, id, option3);
    return id;
}

std::int32_t openSystemWindowPlaced(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, const char* text, bool front, std::int32_t option2,
                                    float displayTime, std::int32_t option3, std::int32_t option4,
                                    std::int32_t horizontal, std::int32_t vertical) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = manager->createNamedSystemMessage(name.c_str(), x, y, width, height, text, front,
                                                              displayTime, 0, option2, option3, option4, false, 0);
    // Placement comes between creation and opening, so the window opens already in its place. An
    // id of -1 from a failed creation is accepted and ignored by setMessagePlacement, which also
    // takes a second, nested hold on the same manager.
    setMessagePlacement(id, horizontal, vertical);
    openWindow(manager, id, option3);
    return id;
}

// The unnamed counterpart of createSystemWindow: the result can be reached by its id, as no name
// is given. option1 takes the position that the named variants fill with 0.
std::int32_t createMessageWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 const char* text, bool front, float displayTime, std::int32_t option1,
                                 std::int32_t option2, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    return manager->createSystemMessage(x, y, width, height, text, front, displayTime, option1, option2, 0, 0, false,
                                        kind);
}

// option1 is fixed at 0, and the window is opened with input enabled whatever option2 says, since
// no mode is examined here.
std::int32_t openMessageWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const char* text, bool front, std::int32_t option2, float displayTime,
                               std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = createMessageWindow(x, y, width, height, text, front, displayTime, 0, option2, kind);
    if (GuiProduct* product = manager->findProduct(id, false)) product->open(false, true);
    return id;
}

// Does nothing if the id is unknown or belongs to a product without a message window, so the
// caller gets no sign that the text was not set.
void setMessageText(std::int32_t id, const char* text, std::int32_t option) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false));
    if (!window) return;
    window->setText(text, option);
}

// The result is 0 on every path, so it does not tell whether a window was found and moved.
std::int32_t setMessagePlacement(std::int32_t id, std::int32_t horizontal, std::int32_t vertical) {
    if (id == -1) return 0;
    GuiManager* manager = getGuiManager();
    if (!manager) return 0;
    GuiManagerHold hold(manager);
    if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false)))
        window->setPlacement(horizontal, vertical);
    return 0;
}

void setMessageChoiceDisabled(const FixedName& name, std::int32_t index, bool disabled) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProductByName(name.c_str(), false));
    if (window) window->setChoiceDisabled(index, disabled);
}

// Changes just the kWindowSaveData bit; the other window flags, such as kWindowMarked set by
// makeConfirmWindow, keep their values.
void setMessageWindowRebuildable(std::int32_t id, bool on) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false))) {
        if (on)
            window->windowFlags |= GuiMessageWindow::kWindowSaveData;
        else
            window->windowFlags &= ~GuiMessageWindow::kWindowSaveData;
    }
}

// A missing manager, product or message window counts as finished, so a caller that waits for this
// to become true is not held up by a window that has gone.
bool isMessageFinishedByName(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return true;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProductByName(name.c_str(), false));
    return !window || window->isFinished(true);
}

// True while the named window exists and has not finished. A missing product or one of another
// kind is reported to the debug log and gives false, so false alone does not mean that the player
// answered.
bool isWaitingDecideOrCancel(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return false;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProductByName(name.c_str(), false);
    if (!product) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "isWaitingDecideOrCancel プロダクト<%s>が見つかりません",
                         name.c_str());
        return false;
    }
    GuiMessageWindow* window = messageWindowOf(product);
    if (!window) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "isWaitingDecideOrCancel はシステムウインドウ専用です");
        return false;
    }
    return !window->isFinished(true);
}

// Gives -1 until the window has finished, and also when it is missing, so poll for completion
// first if the two must be told apart. Choices count from 0.
std::int32_t getSelectedItemIndexById(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false));
    return window && window->isFinished(true) ? window->cursorIndex() : -1;
}

std::int32_t getSelectedItemIndex(const FixedName& name) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProductByName(name.c_str(), false);
    if (!product) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "getSelectedItemIndex プロダクト<%s>が見つかりません",
                         name.c_str());
        return -1;
    }
    GuiMessageWindow* window = messageWindowOf(product);
    if (!window) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "getSelectedItemIndex は選択肢つきシステムウインドウ専用です");
        return -1;
    }
    // Asks isFinished(false), while getSelectedItemIndexById asks isFinished(true); keep the
    // difference in mind before merging the two lookups.
    return window->isFinished(false) ? window->cursorIndex() : -1;
}

namespace {

// The confirmation window "cn-atconfirm", made closed; the id, or the negative answer of the
// creation.
std::int32_t makeConfirmWindow(GuiManager* manager, const char* text, bool tutorial, std::int32_t conversion,
                               bool modal, bool front, bool mark, std::int32_t kind) {
    // One name is shared by all confirmation windows made here, so a lookup by this name does not
    // tell one question from another; the callers use the id instead.
    static const FixedName kName = FixedName::fromText("cn-atconfirm");
    GuiString message, yes, no;
    // Only the message follows the caller's conversion choice; the two answer labels are looked up
    // from fixed ids.
    message.set(text ? text : "", conversion != 0);
    yes.set(tutorial ? "$fl_tutorial" : "$chpt_save_yes");
    no.set(tutorial ? "$fl_tutorials" : "$chpt_save_no");
    char joined[512];
    // Message and answers travel as one string separated by '|', yes before no, which is why
    // cursor index 0 means yes in getYesNoAnswer. At most 511 bytes fit and the cut falls at the
    // end, so a very long message costs the answer labels first.
    std::snprintf(joined, sizeof joined, "%s|%s|%s", message.text(), yes.text(), no.text());
    // The texts are resolved: the window takes the joined text as it is.
    const std::int32_t id = createSystemWindow(kName, 0, 0, 64, 3, joined, front, 0, 0.0f,
                                               std::int32_t(GuiMessageWindow::kModeDecideOrCancel), modal ? 0 : 1, kind);
    if (id < 0) return id;
    setMessagePlacement(id, 1, 1);
    // The mark has no parameter in the creation call, so it is set on the finished window, before
    // a caller opens it.
    if (mark)
        if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false)))
            window->windowFlags |= GuiMessageWindow::kWindowMarked;
    return id;
}

}  // namespace

std::int32_t openConfirmWindow(const char* text, bool tutorial, std::int32_t conversion, bool modal, bool front,
                               bool mark, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = makeConfirmWindow(manager, text, tutorial, conversion, modal, front, mark, kind);
    // A negative id skips the opening and goes back to the caller unchanged as the failure answer.
    if (id >= 0) openWindow(manager, id, std::int32_t(GuiMessageWindow::kModeDecideOrCancel));
    return id;
}

// Leaves the window closed, so it has to be opened separately before the player can answer. It
// uses the ordinary yes/no labels, converts the message, and is modal, neither in front nor
// marked.
std::int32_t createYesNoScreen(const char* text) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    return makeConfirmWindow(manager, text, false, 1, true, false, false, 0);
}

std::int32_t openQuestion(const char* text, std::int32_t firstChoice) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = makeConfirmWindow(manager, text, false, 1, true, false, false, 0);
    if (id < 0) return id;
    // The cursor is set while the window is still closed, so it opens on the wanted answer. An
    // index outside the choices falls back to 0: with two choices, 1 starts on no, while 2 or -1
    // starts on yes.
    if (GuiMessageWindow* window = messageWindowOf(manager->findProduct(id, false)))
        window->setCursorIndex(firstChoice >= 0 && firstChoice < window->choiceCount() ? firstChoice : 0);
    openWindow(manager, id, std::int32_t(GuiMessageWindow::kModeDecideOrCancel));
    return id;
}

// Three answers: 0 for yes, 1 for no and -1 while the question is still open. A missing manager or
// window gives no, so a polling caller ends with the answer that declines.
std::int32_t getYesNoAnswer(std::int32_t id) {
    constexpr std::int32_t kNo = 1;
    GuiManager* manager = getGuiManager();
    if (!manager) return kNo;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProduct(id, false);
    GuiMessageWindow* window = messageWindowOf(product);
    if (!window) return kNo;
    // A finished window is judged first, because it may already be closing and its cursor still
    // holds the real answer. Any index other than 0 counts as no.
    if (window->isFinished(true)) return window->cursorIndex() == 0 ? 0 : kNo;
    const auto state = product->stateByte();
    // Reached only by an unfinished window: if it is closing or closed, it went away without a
    // decision and counts as no; in other states the caller must ask again.
    return state == GuiProduct::kClosing || state == GuiProduct::kClosed ? kNo : -1;
}

// Passes the message unconverted. The flags are reordered for openConfirmWindow, where tutorial
// comes second; they are all bool, so a swapped pair would compile without complaint.
std::int32_t openYesNoDialog(const char* text, bool modal, bool front, bool tutorial, bool mark, std::int32_t kind) {
    return openConfirmWindow(text, tutorial, 0, modal, front, mark, kind);
}

// Differs from openYesNoDialog only in the conversion value of 1, which makes makeConfirmWindow
// convert the message text.
std::int32_t openYesNoDialogConverted(const char* text, bool modal, bool front, bool tutorial, bool mark,
                                      std::int32_t kind) {
    return openConfirmWindow(text, tutorial, 1, modal, front, mark, kind);
}

std::int32_t createChoiceMenu(std::int32_t a, std::int32_t b, const char* text, const char* secondText,
                              std::int32_t index, std::int32_t c) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createChoiceMenu(a, b, text, secondText, index, c) : -1;
}

// The last two parameters are c then index, the reverse of createChoiceMenu. Both are 32-bit
// integers, so the compiler cannot catch a mix-up when a call is changed from one function to the
// other.
std::int32_t openChoiceMenu(std::int32_t a, std::int32_t b, const char* text, const char* secondText, std::int32_t c,
                            std::int32_t index) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    const std::int32_t id = createChoiceMenu(a, b, text, secondText, index, c);
    if (GuiProduct* product = manager->findProduct(id, false)) product->open(false, true);
    return id;
}

// A missing manager or product answers true, the opposite of isMessageFinishedByName, so a loop
// waiting on an id that no longer exists keeps waiting.
bool isChoicePending(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (!manager) return true;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProduct(id, false);
    // The title menu is tried first and has its own rule: it stops being pending once decision()
    // is nonzero, whether or not it has closed. The cast of a null pointer yields null, so a
    // missing product falls through to the choice menu test.
    if (auto* title = dynamic_cast<GuiTitleMenu*>(product ? product->getAccessor(kAccessTitleMenu) : nullptr))
        return title->decision() == 0;
    GuiProduct* menu = product ? product->getAccessor(kAccessChoiceMenu) : nullptr;
    // A choice menu stays pending until it is fully closed, so the answer is held back while it is
    // still closing.
    return !menu || menu->stateByte() != GuiProduct::kClosed;
}

// Does not check whether a choice has been made; call it after isChoicePending has turned false.
// For a choice menu, -1 covers both a cancel and a missing product.
std::int32_t getChoiceResult(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (!manager) return -1;
    GuiManagerHold hold(manager);
    GuiProduct* product = manager->findProduct(id, false);
    if (auto* title = dynamic_cast<GuiTitleMenu*>(product ? product->getAccessor(kAccessTitleMenu) : nullptr))
        return title->getResult();
    if (auto* menu = dynamic_cast<GuiChoiceMenu*>(product ? product->getAccessor(kAccessChoiceMenu) : nullptr))
        return menu->isCancelled() ? -1 : menu->getSelectedIndex();
    return -1;
}

namespace {

// The text of an id, or a literal as it is, and whether a table gave it.
struct Resolved {
    GuiString string;
    explicit Resolved(const char* id, bool convert = false) { string.set(id ? id : "", convert); }
    const char* text() const { return string.text() ? string.text() : ""; }
    // An entry that exists but is empty does not count, so callers use their built-in English text
    // instead of showing nothing.
    bool fromTable() const { return string.isResolved() && text()[0] != '\0'; }
};

// Copies at most size - 1 bytes and terminates the result: with size 8, "Save Data" becomes "Save
// Da". The early return matters because size - 1 would wrap round for an unsigned 0. The cut is
// counted in bytes, and the two buffers must not overlap.
void copyBounded(char* out, std::size_t size, const char* text) {
    if (size == 0) return;
    const std::size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Fills the template from a single argument that carries a number and an empty text, for templates
// that need only a count.
char* expandCount(char* out, std::size_t size, const char* templateText, std::int32_t count) {
    const GuiTextArgument argument{GuiString::emptyText(), count};
    return util::localizeTextCodes(out, size, templateText, &argument, 1);
}

}  // namespace

// Copies the text into the caller's buffer, as the resolved string lives only until the copy is
// done. An id without a table entry comes out as the literal it was.
char* getText(char* buffer, std::size_t size, const char* id) {
    GuiManagerHold hold(getGuiManager());
    copyBounded(buffer, size, Resolved(id).text());
    return buffer;
}

// The copy is made with new[] and belongs to the caller, who must release it with delete[].
char* newText(const char* id) {
    const Resolved resolved(id);
    const std::size_t n = std::strlen(resolved.text());
    char* copy = new char[n + 1];
    std::memcpy(copy, resolved.text(), n + 1);
    return copy;
}

// Either id may be a literal: formatPlayTimeText passes a ready-made time as argumentId. Only the
// template has to resolve; if it does not, the result is an empty string. With size 0 the buffer
// is left untouched.
char* formatTextWithText(char* out, std::size_t size, const char* templateId, const char* argumentId,
                         std::int32_t count) {
    if (size == 0) return out;
    GuiManagerHold hold(getGuiManager());
    const Resolved templ(templateId);
    if (!templ.string.isResolved()) {
        out[0] = '\0';
        return out;
    }
    const Resolved argument(argumentId);
    // arg holds only a pointer into argument, so argument must stay alive until localizeTextCodes
    // has returned. A null argumentId is passed on as a null text rather than an empty one.
    const GuiTextArgument arg{argumentId ? argument.string.text() : nullptr, count};
    return util::localizeTextCodes(out, size, templ.text(), &arg, 1);
}

// Rewrites "@r" and a backslash followed by n as CR LF. Both are two bytes for two, so the text
// keeps its length and can be changed in place: "a@rb" becomes a, CR, LF, b. Returns the position
// of the terminating NUL, not the start of the text.
char* convertLineBreaks(char* text) {
    char* p = text;
    for (; *p; ++p) {
        if ((p[0] == '@' && p[1] == 'r') || (p[0] == '\\' && p[1] == 'n')) {
            p[0] = '\r';
            p[1] = '\n';
            // Steps over the second byte just written; the loop's own increment then moves past
            // the pair.
            ++p;
        }
    }
    return p;
}

void setSystemDialogTexts(const char* firstId, const char* secondId) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    char* first = firstId ? manager->getDecodedText(firstId) : nullptr;
    char* second = secondId ? manager->getDecodedText(secondId) : nullptr;
    // Both texts are needed to go on, but each is released separately below, so one that was found
    // alone is still freed.
    if (first && second) {
        convertLineBreaks(first);
        prepareSystemDialogTexts(first, second);
    }
    if (first) GuiTxtResManager::freeText(first);
    if (second) GuiTxtResManager::freeText(second);
}

void prepareSystemDialogTexts(const char* first, const char* second) {
    Varn::Kiva::Engine::Memory::Space* space = Varn::Kiva::Engine::Memory::GetGlobalSpace();
    for (const char* text : {first, second}) {
        // A first pass without a destination only counts the UTF-16 units. The buffer then gets
        // two bytes per unit plus two for the terminator: 5 units need 12 bytes.
        const std::int32_t units = util::textToWide(nullptr, text);
        auto* wide = static_cast<char16_t*>(space->Allocate(std::size_t(units) * 2 + 2, "Vireo.Gui.SystemDialog"));
        if (!wide) continue;
        util::textToWide(wide, text);
        Varn::Kiva::Engine::Memory::FreeBlock(wide);
    }
}

// Converts in place, so size must be the capacity of the buffer, not the length of its text. The
// work goes through a separate string because the UTF-8 form can be longer than its source; a
// result that does not fit is cut.
char* convertTextToUtf8(char* buffer, std::size_t size) {
    if (size == 0) return buffer;
    // Each byte of the game's text becomes at most three bytes of UTF-8.
    std::string converted(std::strlen(buffer) * 3 + 4, '\0');
    util::textToUtf8(converted.data(), buffer);
    copyBounded(buffer, size, converted.c_str());
    return buffer;
}

// Replaces the first occurrence only. There is no size parameter: a word longer than the pattern
// needs spare room in the buffer, while both calls in formatDovinGetText shorten the text.
void replaceFirst(char* text, const char* pattern, const char* word) {
    char* at = std::strstr(text, pattern);
    // An empty pattern matches at the very start, so it is ruled out here; otherwise the word
    // would be inserted in front of the text.
    if (!at || !*pattern) return;
    const std::size_t patternLength = std::strlen(pattern), wordLength = std::strlen(word);
    // The tail moves first, with its NUL, before the word is written; memmove is needed because
    // source and destination overlap.
    std::memmove(at + wordLength, at + patternLength, std::strlen(at + patternLength) + 1);
    std::memcpy(at, word, wordLength);
}

char* formatDovinGetText(char* buffer, std::size_t size, std::int32_t amount) {
    if (size == 0) return buffer;
    GuiManagerHold hold(getGuiManager());
    const Resolved templ("$m_res_fl_gget");
    if (templ.fromTable()) {
        expandCount(buffer, size, templ.text(), amount);
        // The template carries the plural, so an amount of exactly 1 is mended after expansion for
        // the two languages handled here: "dovins" becomes "dovin", "dovanes" becomes "dovan". The
        // fixed English fallback below is not adjusted.
        if (amount == 1) {
            const std::int32_t language = main::getLanguage();
            if (language == 5) replaceFirst(buffer, "dovins", "dovin");
            if (language == 6) replaceFirst(buffer, "dovanes", "dovan");
        }
    } else {
        std::snprintf(buffer, size, "You obtain %d dovin!", amount);
    }
    return buffer;
}

char* getSaveSlotName(char* buffer, std::size_t size, std::int32_t slot) {
    if (size == 0) return buffer;
    const Resolved templ("$save_subc");
    if (templ.fromTable())
        expandCount(buffer, size, templ.text(), slot + 1);
    else
        std::snprintf(buffer, size, "Save Data %d", slot + 1);
    return buffer;
}

char* getSaveDataTitle(char* buffer, std::size_t size) {
    const Resolved title("$save_suba");
    copyBounded(buffer, size, title.fromTable() ? title.text() : "Save Data");
    return buffer;
}

char* formatPlayTimeText(char* buffer, std::size_t size) {
    constexpr std::int32_t kMostSeconds = 3599999;  // 999:59:59
    // Negative times become 0 and long ones stop at 999:59:59, which keeps the hours at three
    // digits.
    const std::int32_t seconds = std::min(std::max(db::getPlayTimeSeconds(), 0), kMostSeconds);
    char time[64];
    // For example, 3725 seconds gives "001:02:05". The size passed is one short of the array,
    // which keeps a byte free for the second NUL written next.
    std::snprintf(time, sizeof time - 1, "%03d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    time[std::strlen(time) + 1] = '\0';  // a GUI text: the parts list ends after the main string
    return formatTextWithText(buffer, size, "$ps3svstr0", time, 0);
}

// Splits the party's elapsed milliseconds into parts, dropping fractions of a second. Output
// pointers may be null if a part is not wanted, and without a party all the parts are 0.
void getLifeDuration(std::int32_t* days, std::int32_t* hours, std::int32_t* minutes, std::int32_t* seconds,
                     std::int32_t* total) {
    constexpr std::int64_t kMostDays = 12;
    const db::DatabasePartyManager* party = db::DatabasePartyManager::instance();
    const std::int64_t ms = party ? std::max<std::int64_t>(party->getElapsedMs(), 0) : 0;
    const std::int64_t all = ms / 1000;
    // Only the days are capped; hours, minutes and seconds keep running. At 13 days and 1 hour
    // this gives 12 days and 1 hour.
    const std::int32_t d = std::int32_t(std::min(all / 86400, kMostDays));
    const std::int32_t h = std::int32_t(all / 3600 % 24), m = std::int32_t(all / 60 % 60), s = std::int32_t(all % 60);
    if (days) *days = d;
    if (hours) *hours = h;
    if (minutes) *minutes = m;
    if (seconds) *seconds = s;
    // Rebuilt from the parts, so it includes the cap on days: 13 days and 1 hour give 1040400
    // seconds, not 1126800.
    if (total) *total = s + 60 * m + 3600 * h + 86400 * d;
}

// Types 1 and 13 share a text, and types not listed keep the initial id. The result comes from
// newText in either case, so the caller must release it with delete[]. The second parameter is
// ignored.
char* newSnsPostText(std::int32_t type, std::int32_t) {
    const char* id = "";
    switch (type) {
    case 1:
    case 13: id = "$f_sns_52"; break;
    case 4: id = "$f_sns_50"; break;
    case 10: id = "$f_sns_51"; break;
    case 12: id = "$f_sns_49"; break;
    case 14: id = "$f_sns_54"; break;
    case 15: id = "$f_sns_55"; break;
    case 16: id = "$f_sns_56"; break;
    default: break;
    }
    return newText(id);
}

std::int32_t createTipsWindow(const char* name) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createTipsWindow(name) : -1;
}

std::int32_t createTipsWindowWithText(const char* name, const char* text, std::int32_t value) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createTipsWindowWithText(name, text, value) : -1;
}

std::int32_t createCinemaMessage(const char* text, float displayTime, std::int32_t value, std::int32_t kind) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createCinemaMessage(text, displayTime, value, kind) : -1;
}

std::int32_t openCinemaMessage(const char* text, std::int32_t kind, float displayTime) {
    // Clears the talk log before the new caption is created, without asking for an immediate
    // clear.
    clearAutoTalkLog(false);
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    const std::int32_t id = createCinemaMessage(text, displayTime, 0, kind);
    if (manager)
        if (GuiProduct* product = manager->findProduct(id, false)) product->open(false, false);
    // A message with a display time answers -2 instead of its id, even if the creation failed, so
    // callers cannot address it afterwards. Only an untimed one hands out an id.
    return displayTime > 0.0f ? -2 : id;
}

std::int32_t createSubLocationTitle(const char* first, const char* second, const char* third, float displayTime,
                                    std::int32_t option) {
    GuiManager* manager = getGuiManager();
    return manager ? manager->createSubLocationTitle(first, second, third, displayTime, option) : -1;
}

// option and displayTime are in the opposite order to createSubLocationTitle. Integer and float
// convert into each other silently, so a swapped call still compiles. The title opens without
// input, and a timed one answers -2 as in openCinemaMessage.
std::int32_t openSubLocationTitle(const char* first, const char* second, const char* third, std::int32_t option,
                                  float displayTime) {
    GuiManager* manager = getGuiManager();
    GuiManagerHold hold(manager);
    const std::int32_t id = createSubLocationTitle(first, second, third, displayTime, option);
    if (manager)
        if (GuiProduct* product = manager->findProduct(id, false)) product->open(false, false);
    return displayTime > 0.0f ? -2 : id;
}

// Needs no id, because the title class itself finds the current one.
void closeSubLocationTitle(bool immediate) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    GuiManagerHold hold(manager);
    GuiSubLocationTitle::closeCurrent(immediate);
}

std::int32_t setCinemaMessageShown(std::int32_t shown) {
    if (GuiManager* manager = getGuiManager()) manager->setCinemaMessageShown(shown != 0);
    return 0;
}

std::int32_t isCinemaMessageShown() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isCinemaMessageShown() ? 1 : 0;
}

std::int32_t setShowCinemaActor(std::int32_t on) {
    if (GuiManager* manager = getGuiManager()) manager->setShowCinemaActor(on != 0);
    return 0;
}

// dramatic is only tested for null and its contents are not read. When it is set, the speaker is
// ignored and value is used; when it is null, the speaker is logged and value is ignored.
void addAutoTalkLog(const FixedName& speaker, const char* textId, const void* dramatic, float value) {
    GuiManager* manager = getGuiManager();
    if (!manager) return;
    if (dramatic)
        manager->addDramaticText(textId, value);
    else
        manager->addAutoTalkLog(speaker, textId, FixedName{});
}

std::int32_t hideAutoTalkLog(bool immediate) {
    if (GuiManager* manager = getGuiManager()) manager->hideAutoTalkLog(immediate);
    return 0;
}

std::int32_t showAutoTalkLog(bool immediate) {
    if (GuiManager* manager = getGuiManager()) manager->showAutoTalkLog(immediate ? 1 : 0);
    return 0;
}

std::int32_t setAutoTalkLock(std::int32_t on) {
    if (GuiManager* manager = getGuiManager()) manager->setAutoTalkLockFlag(on);
    return 0;
}

void closeDramaticText() {
    if (GuiManager* manager = getGuiManager()) manager->closeDramaticText();
}

bool isDramaticTextShown() {
    GuiManager* manager = getGuiManager();
    return manager && manager->isDramaticTextShown();
}

// Returns the entry's own text pointer, not a copy, so the caller must not free it. The hold has
// ended by the time the caller reads it. An unknown id gives null, unlike getText, which falls
// back to the literal.
const char* getTextResourceEntry(const char* id) {
    GuiManager* manager = getGuiManager();
    if (!manager || !id) return nullptr;
    GuiManagerHold hold(manager);
    const TextEntry* entry = manager->findTextEntry(id);
    return entry ? entry->text : nullptr;
}

std::int32_t clearAutoTalkLog(bool immediate) {
    // The manager that answers absent still says so and clears nothing.
    vireo::gui::getGuiManager()->clearAutoTalkLog(immediate);
    return 0;
}

std::int32_t setAutoTalkAutoHide(std::int32_t on) {
    vireo::gui::getGuiManager()->setAutoTalkAutoHideFlag(on);
    return 0;
}

// Reads the static flag directly and so works without a manager, whereas the setter goes through
// one.
std::int32_t getAutoTalkAutoHide() { return GuiAutoTalkLog::autoHide; }

std::int32_t openTalkLineWindow(const FixedName& speaker, const char* textId) {
    GuiManager* manager = getGuiManager();
    if (!manager || textId == nullptr) return -1;
    GuiManagerHold hold(manager);
    // The name on its own line in the talk's speaker colour, then the line; a speaker the
    // table does not know (an empty one included) leaves the line alone.
    char text[kTalkLineBytes];
    text[0] = '\0';
    // Goes from object name to speaker index to text id; a null id selects the branch without a
    // name.
    const char* nameId = util::speakerNameTextId(util::speakerIndexForObjectName(speaker.chars));
    const Resolved line(textId);
    if (nameId != nullptr) {
        const Resolved name(nameId);
        char on[3], off[3];
        util::makeColourCode(on, kTalkSpeakerColour, main::getLanguageIndex());
        // Colour 0 follows the name so that the speaker's colour does not carry on into the spoken
        // line.
        util::makeColourCode(off, 0, main::getLanguageIndex());
        // If the whole exceeds the buffer, the end is cut, so the name and its colour codes
        // survive before the last words of the line.
        std::snprintf(text, sizeof text, "%s%s%s\n%s", on, name.text(), off, line.text());
    } else {
        copyBounded(text, sizeof text, line.text());
    }
    // The text is the tables' already: it is taken as it stands (no conversion). The window
    // stands low and right of the middle, clear of the HP window at the bottom left.
    const std::int32_t id = manager->createNamedSystemMessage(kTalkLineWindow, 300, 300, 32, 2, text, true, 0.0f, 0, 0,
                                                              0, 0, false, 0);
    if (GuiProduct* product = manager->findProduct(id, false)) {
        // Placed before opening, as in openSystemWindowPlaced, but directly on the window since
        // the product is already at hand.
        if (GuiMessageWindow* window = messageWindowOf(product)) window->setPlacement(4, 3);
        product->open(false, true);
    }
    return id;
}

}  // namespace vireo::gui::api
