/*
 * Runs a four-place code dial from pad input to a stored result. Both constructors fill the
 * reference digits and then call build, which makes the window and leaves it closed. Once it is
 * open, the listener passes pad input on to the handlers, which change the digits or the cursor
 * and refresh only the parts concerned. Decide and cancel merely record the outcome and set
 * state_; the next update does the closing. state_ is the dial's own progress and is separate from
 * the base product's open and closed state.
 */
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiListUtil.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/Hid.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vireo::gui::tarka::field {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

constexpr std::int32_t kSoundOpen = 147;   // "system_an_op"
constexpr std::int32_t kSoundMove = 148;   // "system_an_c2"
constexpr std::int32_t kSoundDial = 149;   // "system_an_c1"
// Frames and marks share these action numbers. The chosen frame plays kActionChosen and the others
// kActionNormal, while kActionLoop on the first frame signals that the opening has finished.
constexpr std::uint32_t kActionNormal = 1;
constexpr std::uint32_t kActionLoop = 2;
constexpr std::uint32_t kActionChosen = 6;

// Parts ids for one place: the reference label, the dialled label, the frame the cursor lights,
// and the marks that answer up and down.
struct PlaceParts {
    std::int32_t reference, dial, frame, up, down;
};
constexpr PlaceParts kPlaceParts[CodeInputMenu::kPlaces] = {
    {2801, 2800, 2808, 2844, 2846},
    {2802, 2805, 2809, 2849, 2851},
    {2803, 2806, 2810, 2854, 2856},
    {2804, 2807, 2811, 2859, 2861},
};

unsigned long long addressOf(const void* p) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)); }

void playSound(std::int32_t type) {
    if (GuiManager* manager = getGuiManager()) manager->playSE(type);
}

GuiLabel* labelAt(GuiActionObject* root, std::int32_t partsId) {
    return util::findLabel(GuiActionObject::findById(root, partsId));
}

// A digit of the script's fourth word: a whole decimal number, else unknown.
std::int32_t digitOfText(const char* text) {
    if (text == nullptr || *text == '\0') return -1;
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error must be
    // wiped first.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The whole text has to be a number: "7" gives 7, "7a" gives -1. The range test matters where
    // long is wider than int.
    if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX) return -1;
    return std::int32_t(value);
}

std::int32_t digitOfNumber(float value) {
    // Converting NaN or an out-of-range float to an integer is undefined, so these become -1.
    // float(INT_MAX) rounds up to 2147483648, hence the >=. In range the fraction is dropped: 7.9
    // gives 7.
    if (!std::isfinite(value) || value < float(INT_MIN) || value >= float(INT_MAX)) return -1;
    return std::int32_t(value);
}

class MyHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = dynamic_cast<CodeInputMenu*>(product);
        std::uint32_t pressed = 0, moves = 0;
        // Input for another product, another kind of screen, or a pad read that yields nothing is
        // ignored.
        if (menu == nullptr || menu->kind != CodeInputMenu::kScreenKind || !readMenuPad(hidId, &pressed, &moves)) return;
        dispatchMenuButton(*menu, pressed, moves);
    }
};

MyHidListener& hidListener() {
    // One listener serves every dial; it holds no state, as the product arrives with each call.
    static MyHidListener listener;
    return listener;
}

}  // namespace

CodeInputMenu::CodeInputMenu(GuiProduct* owner, const std::int32_t reference[kPlaces])
    : GuiProduct("#CodeInputMenu"), owner_(owner) {
    Printer::GetInstance()->Print(3, "CodeInputMenu() 0x%08llx", addressOf(this));
    // A null array makes all four references unknown.
    for (std::int32_t i = 0; i < kPlaces; ++i) reference_[i] = reference ? reference[i] : -1;
    build();
}

// The raw arguments are kept beside the parsed digits. A null text is stored as empty, because a
// std::string cannot be built from null.
CodeInputMenu::CodeInputMenu(float x, float y, float z, const char* text)
    : GuiProduct("#CodeInputMenu"), place_{x, y, z}, text_(text ? text : "") {
    Printer::GetInstance()->Print(3, "CodeInputMenu() 0x%08llx", addressOf(this));
    reference_[0] = digitOfNumber(x);
    reference_[1] = digitOfNumber(y);
    reference_[2] = digitOfNumber(z);
    reference_[3] = digitOfText(text);
    build();
}

CodeInputMenu::~CodeInputMenu() { Printer::GetInstance()->Print(3, "~CodeInputMenu() 0x%08llx", addressOf(this)); }

void CodeInputMenu::formatDigit(std::int32_t value, char out[2], const char** textId) {
    // Exactly one of the two outputs carries the result: a negative value leaves out empty and
    // sets the id, any other fills out and leaves the id null.
    out[0] = out[1] = '\0';
    *textId = nullptr;
    if (value < 0) {
        *textId = "$code_unknown";
        return;
    }
    // Two bytes hold one digit; a larger value shows its first digit.
    char wide[16];
    // Negative values have already returned, so ten digits and the terminator are the most this
    // can need.
    std::snprintf(wide, sizeof wide, "%1d", value);
    out[0] = wide[0];
}

// Reads reference_, so the constructors call it last. Without a manager, provider or board the
// screen still exists and still keeps its digits and result.
void CodeInputMenu::build() {
    // The listener accepts input only for a screen with this kind.
    kind = kScreenKind;
    setDrawLayer(kDrawLayer);
    setFlags(kFlagKeepDrawOrder, true);
    auto* root = new GuiFrame();
    setRoot(root);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    board_ = provider ? provider->createParts(kRootParts) : nullptr;
    if (board_ != nullptr) {
        root->appendChild(board_);
        GuiActionObject* size = GuiActionObject::findById(board_, kSizeParts);
        // Without the size part the window counts as 0 by 0, which puts its top left corner at the
        // screen's centre.
        const std::int32_t w = size ? size->getWidth() : 0;
        const std::int32_t h = size ? size->getHeight() : 0;
        board_->setPosition2D(float(util::getScreenWidth() / 2 - w / 2), float(util::getScreenHeight() / 2 - h / 2));
        title_.set("$code_title");
        if (GuiLabel* label = labelAt(board_, kTitleParts)) label->textId = title_.text();
        for (std::int32_t i = 0; i < kPlaces; ++i) {
            const char* id = nullptr;
            formatDigit(reference_[i], referenceDigitText_[i], &id);
            // formatDigit gives an id only for a negative reference, so the unknown mark is looked
            // up and a digit is copied as it stands.
            if (id)
                referenceText_[i].set(id);
            else
                referenceText_[i].copyFrom(referenceDigitText_[i]);
            if (GuiLabel* label = labelAt(board_, kPlaceParts[i].reference)) label->textId = referenceText_[i].text();
            showDigit(i);
        }
    }
    setProvider(provider);
    setState(kCreatedClosed);
    GuiProduct::close(true);
    // Set again after the base close, so the screen leaves here as created and not yet opened.
    setState(kCreatedClosed);
    GuiProduct::update(0.0f);
    root->setOwnerProduct(this);
    // The creator queues the screen with the manager (makeScreen).
}

// place indexes the arrays unchecked and must be 0 to 3. The id is not used here, so a negative
// digit, possible only through enter, shows as an empty label.
void CodeInputMenu::showDigit(std::int32_t place) {
    if (board_ == nullptr) return;
    const char* id = nullptr;
    formatDigit(digits_[place], digitText_[place], &id);
    if (GuiLabel* label = labelAt(board_, kPlaceParts[place].dial)) {
        label->textId = digitText_[place];
        label->flags |= kObjectDirty;
    }
}

void CodeInputMenu::highlightPlace(std::int32_t place) {
    if (board_ == nullptr) return;
    for (std::int32_t i = 0; i < kPlaces; ++i) {
        GuiActionObject* frame = GuiActionObject::findById(board_, kPlaceParts[i].frame);
        if (frame == nullptr) continue;
        // The running actions are stopped before the new one starts, so a frame does not play two
        // of them together.
        frame->stopAction(kActionNormal);
        frame->stopAction(kActionLoop);
        if (i == place) {
            frame->playAction(kActionChosen);
        } else {
            frame->stopAction(kActionChosen);
            frame->playAction(kActionNormal);
        }
    }
}

void CodeInputMenu::update(float ms) {
    // Compares with the state seen at the end of the last update, so an open or close called
    // between two updates is also reported to onStateChanged.
    const std::uint8_t before = seenState_;
    GuiProduct::update(ms);
    onStateChanged(&before, &hidListener());
    seenState_ = stateByte();
    switch (state_) {
    case kDialOpening: {
        GuiActionObject* first = board_ ? GuiActionObject::findById(board_, kPlaceParts[0].frame) : nullptr;
        // The opening counts as over once the first frame reaches its loop action; only then is
        // the cursor's frame lit.
        if (first && first->isActionPlaying(kActionLoop)) {
            highlightPlace(cursor_);
            state_ = kDialling;
        }
        break;
    }
    // Closing happens here and not in the input handler. Moving on to kDialClosed makes sure close
    // is called once per ending.
    case kDialEnding:
        (owner_ ? owner_ : this)->close(false);
        state_ = kDialClosed;
        break;
    default: break;
    }
}

void CodeInputMenu::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    playSound(kSoundOpen);
}

// An empty rectangle, since the place under the cursor is shown by its frame.
void CodeInputMenu::getCursorRect(Vector* out) { *out = Vector(0.0f, 0.0f, 0.0f, 0.0f); }

void CodeInputMenu::dial(std::int32_t step, bool repeat, bool up) {
    std::int32_t& value = digits_[cursor_];
    // The last argument allows wrapping: from 9, a press up gives 0, while a repeat stays at 9 and
    // returns below without sound or animation.
    const std::int32_t next = util::stepListIndex(value, step, 10, !repeat);
    if (next == value) return;
    value = next;
    showDigit(cursor_);
    if (board_) {
        GuiActionObject* mark = GuiActionObject::findById(board_, up ? kPlaceParts[cursor_].up : kPlaceParts[cursor_].down);
        if (mark) {
            // The other actions are stopped so that the mark's answer to the press shows alone.
            mark->stopAction(kActionNormal);
            mark->stopAction(kActionLoop);
            mark->playAction(kActionChosen);
        }
    }
    playSound(kSoundDial);
}

void CodeInputMenu::moveCursor(std::int32_t step, bool repeat) {
    // From the last place, a press right goes to place 0; a held button stops there.
    const std::int32_t next = util::stepListIndex(cursor_, step, kPlaces, !repeat);
    if (next == cursor_) return;
    cursor_ = next;
    highlightPlace(cursor_);
    playSound(kSoundMove);
}

void CodeInputMenu::onUp(bool repeat) { dial(1, repeat, true); }
void CodeInputMenu::onDown(bool repeat) { dial(-1, repeat, false); }
void CodeInputMenu::onLeft(bool repeat) { moveCursor(-1, repeat); }
void CodeInputMenu::onRight(bool repeat) { moveCursor(1, repeat); }

// Only marks the end; the window closes in the next update.
void CodeInputMenu::onDecide() {
    result_ = 0;
    state_ = kDialEnding;
}

void CodeInputMenu::onCancel() {
    // The dialled digits are kept on a cancel, so readers must check the result before using them.
    result_ = 1;
    state_ = kDialEnding;
}

// Leaves state_ alone, so it neither closes the window nor moves the cursor. digits must hold four
// values, which are stored without a range check.
void CodeInputMenu::enter(std::int32_t result, const std::int32_t digits[kPlaces]) {
    result_ = result;
    for (std::int32_t i = 0; i < kPlaces; ++i) {
        digits_[i] = digits[i];
        showDigit(i);
    }
}

}  // namespace vireo::gui::tarka::field
