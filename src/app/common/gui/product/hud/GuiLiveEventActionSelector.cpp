/*
 * Asks the player to pick one of up to four answers laid out by direction, and leaves the result
 * in one process-wide value that choice() reads. The constructor clears that value and dims the
 * screen, build() reads the texts from an "r_select" record and makes a title frame and a choices
 * frame, and open() shows the title. updateOpening() then steps through phase_ to swap the title
 * for the choices and make the screen active. Pad input arrives through a shared listener that
 * calls pick() and decide(); decide() stores the kind of the picked answer and closes the product,
 * which then destroys itself. The destructor takes back the dimming and the help text.
 */
#include <app/common/gui/product/hud/GuiLiveEventActionSelector.h>

#include <app/common/ds/Datasheet.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiFontLabelUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace vireo::gui {
namespace {

using Vector = GuiActionObject::Vector;

// -1 means no answer yet, otherwise it is the kind of the decided answer, 0 to 3. It lives outside
// the selector so that the answer can still be read after the product is gone, and it is atomic so
// that the read may come from another thread.
std::atomic<std::int32_t> gLiveEventChoice{-1};

constexpr std::uint32_t kActionIn = 1;
constexpr std::uint32_t kActionLoop = 2;
constexpr std::int32_t kDimFade = 5;  // "Prog3DAfterFade"
constexpr float kDimTime = 250.0f;
constexpr float kLargeScale = 1.3333334f;
constexpr const char* kFallbackAnswer = "$chpt_save_yes";
constexpr const char* kTriggerEffect = "m_rel_trigger";
constexpr std::int32_t kMessageFont = 1;  // the GUI's main font

// Per slot kind: the panel child that holds its answer and the widest its labels may be.
struct KindPlace {
    // Counted from 0 among the panel's children.
    std::int32_t child;
    std::int32_t maxWidth;
};
// Indexed by kind, not by screen direction. Kinds 0 and 4 share child 1, so when both are filled
// the later slot's text and width limit are the ones that stay.
constexpr KindPlace kKindPlaces[5] = {{1, 490}, {3, 1088}, {0, 490}, {2, 1088}, {1, 532}};

// The record words of the answers of slots 0-3, and of the message.
constexpr std::uint32_t kAnswerWords[4] = {0, 1, 3, 2};
constexpr std::uint32_t kMessageWord = 6;

// Index 0 is the first child; an index past the end gives null.
GuiActionObject* childAt(GuiActionObject* parent, std::int32_t index) {
    GuiActionObject* c = parent ? parent->getFirstChild() : nullptr;
    for (; c && index > 0; --index) c = c->getNextSibling();
    return c;
}

GuiActionObject* lastChild(GuiActionObject* parent) {
    GuiActionObject* last = nullptr;
    for (GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling()) last = c;
    return last;
}

std::int32_t childCount(GuiActionObject* parent) {
    std::int32_t n = 0;
    for (GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling()) ++n;
    return n;
}

// Reaches direct children only; labels deeper in the tree keep their text.
void setFontLabelsText(GuiActionObject* parent, const char* text) {
    for (GuiActionObject* c = parent ? parent->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (GuiFontLabel* label = util::asFontLabel(c)) label->setText(text);
}

// The first font label of the tree, the tree's root first.
GuiFontLabel* firstFontLabel(GuiActionObject* object) {
    if (!object) return nullptr;
    if (GuiFontLabel* label = util::asFontLabel(object)) return label;
    for (GuiActionObject* c = object->getFirstChild(); c; c = c->getNextSibling())
        if (GuiFontLabel* label = firstFontLabel(c)) return label;
    return nullptr;
}

void place(GuiActionObject* object, float x, float y) {
    object->position = Vector(x, y, 0.0f, 1.0f);
    object->flags |= kObjectDirty;
}

// A record word that names no text (0) reads as the empty text.
const char* recordText(const ds::Datasheet& sheet, const std::uint8_t* record, std::uint32_t word) {
    const std::uint32_t offset = ds::readRecordWord(record, word);
    return offset ? sheet.text(offset) : "";
}

// The sheet among "r_select" and its sub-sheets that holds the record: its texts are its own.
const ds::Datasheet* sheetOfRecord(const ds::Datasheet* sheet, const std::uint8_t* record) {
    if (sheet->contains(record)) return sheet;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i)
        if (const ds::Datasheet* sub = sheet->subSheet(i); sub && sub->contains(record)) return sub;
    // With no owner the offsets in the record cannot be resolved, and fillSlots() treats this like
    // a missing record.
    return nullptr;
}

// The laid-out width of a label's text.
std::int32_t labelWidth(GuiLabel* label) {
    if (GuiFontLabel* glyphs = label->asFontLabel()) return glyphs->textWidth();
    if (!label->ensureLayout()) return 0;
    const GuiPrimitiveText& text = label->textPrimitive();
    float widest = 0.0f;
    for (std::uint32_t i = 0; i < text.lineCount(); ++i) widest = std::max(widest, text.line(i).width);
    return std::int32_t(widest);
}

struct Lines {
    std::int32_t count = 0;
    std::int32_t lastWidth = 0;
    std::int32_t widest = 0;
};

Lines countLines(const GuiFont& font, const char* text, std::int32_t width, std::int32_t language) {
    Lines out;
    // One run state is passed through all the lines, so whatever the layout records in it at the
    // end of a line is there for the next.
    TextRunState state;
    for (const char* p = text; p && *p;) {
        const LineLayout line = GuiFont::layoutText(font, false, p, width, 0, state, language);
        ++out.count;
        out.lastWidth = line.width;
        out.widest = std::max(out.widest, line.width);
        // A layout that makes no progress would repeat forever on the same position; the line is
        // still counted.
        if (line.next <= p) break;
        p = line.next;
    }
    return out;
}

// The bytes between the two ranges, 0xA0 to 0xDF, do not start a two-byte character in Shift-JIS.
bool isShiftJisLead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

class LiveEventSelectorHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* selector = product ? static_cast<GuiLiveEventActionSelector*>(
                                       product->getAccessor(GuiLiveEventActionSelector::kAccessor))
                                 : nullptr;
        io::Hid* hid = io::getHid();
        io::PadState* pad = hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId]
                                                                       : nullptr;
        if (!selector || !pad) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        // Directions also follow the repeated buttons, so holding one keeps picking. Confirm below
        // looks at fresh presses only, so a held button does not decide.
        const std::uint32_t moves = manager->maskInput(pad->repeated);
        // The order is that of the places in placeKind(): up 0, right 1, down 2, left 3. When two
        // are down at once the lower place wins.
        static constexpr std::uint32_t kPlaces[4] = {io::pad::kLeftButtonUp, io::pad::kLeftButtonRight,
                                                     io::pad::kLeftButtonDown, io::pad::kLeftButtonLeft};
        // Confirm comes first and returns, so a direction pressed in the same frame does not alter
        // the answer being decided.
        if (pressed & io::confirmButtonMask) {
            selector->decide();
            return;
        }
        for (std::int32_t place = 0; place < 4; ++place)
            if ((moves | pressed) & kPlaces[place]) {
                selector->pick(place);
                return;
            }
    }
};

LiveEventSelectorHidListener& selectorListener() {
    static LiveEventSelectorHidListener listener;
    return listener;
}

}  // namespace

GuiLiveEventActionSelector::GuiLiveEventActionSelector(const void* data, std::int32_t value)
    : GuiProduct("#livetrg"), data_(data), mode_(value) {
    // Sixteen bytes are read whatever the length of the name, so data must point at a full 16-byte
    // field. fillSlots() uses the name as its record key.
    if (data) std::memcpy(name_, data, 16);
    setFlags(kFlagFocusable, true);
    setFlags(kFlagKeepsRunning, true);
    setDrawLayer(8);
    // Reset at construction, before the screen can take input, so an answer to an earlier selector
    // is not taken for this one's.
    gLiveEventChoice.store(-1);
    if (GuiManager* manager = getGuiManager()) {
        const float dim[4] = {0.0f, 0.0f, 0.0f, 0.5f};
        manager->fadeToByIndex(kDimFade, dim, kDimTime, 0);
    }
}

GuiLiveEventActionSelector::~GuiLiveEventActionSelector() {
    // At the GUI's shutdown the help window and the fades go with it.
    GuiManager* manager = getGuiManager();
    if (manager && manager->isInitialized()) {
        manager->setHelpText("", nullptr, false);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        manager->fadeToByIndex(kDimFade, clear, kDimTime, 0);
    }
}

// Fills the slots from the named record, or gives each the same fallback answer when the name, the
// sheet or the record is missing. buildMessage() later uses recordFound_ to choose between the
// record's message and the title text.
void GuiLiveEventActionSelector::fillSlots() {
    recordFound_ = false;
    messageId_[0] = 0;
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = sheets && name_[0] ? sheets->find(FixedName::fromText("r_select")) : nullptr;
    const std::uint8_t* record = sheet ? sheet->findRecord(FixedName::fromText(name_)) : nullptr;
    const ds::Datasheet* owner = record ? sheetOfRecord(sheet, record) : nullptr;
    if (!owner) {
        for (std::int32_t i = 0; i < kSlots; ++i) {
            slots_[i].kind = i;
            // Clearing the whole field and copying one byte less than its size keeps the text
            // terminated even when it is cut.
            std::memset(slots_[i].text, 0, sizeof slots_[i].text);
            std::strncpy(slots_[i].text, kFallbackAnswer, sizeof slots_[i].text - 1);
        }
        return;
    }
    recordFound_ = true;
    for (std::int32_t i = 0; i < 4; ++i) {
        slots_[i].kind = i;
        std::memset(slots_[i].text, 0, sizeof slots_[i].text);
        std::strncpy(slots_[i].text, recordText(*owner, record, kAnswerWords[i]), sizeof slots_[i].text - 1);
    }
    // The record has no fifth answer; this kind makes buildChoices() pass over the slot.
    slots_[4].kind = kNoAnswerKind;
    std::memset(slots_[4].text, 0, sizeof slots_[4].text);
    std::strncpy(messageId_, recordText(*owner, record, kMessageWord), sizeof messageId_ - 1);
}

void GuiLiveEventActionSelector::build() {
    // Must come first: the message and the choices built below read the slots, messageId_ and
    // recordFound_.
    fillSlots();
    auto* root = new GuiFrame();
    setRoot(root);
    title_ = new GuiFrame();
    choices_ = new GuiFrame();
    root->appendChild(title_);
    root->appendChild(choices_);
    GuiManager* manager = getGuiManager();
    GuiResourceProvider* provider = manager ? manager->getProvider(kResource) : nullptr;
    // Without the resource the two frames stay empty, but the product is still closed and queued
    // like a full one.
    if (provider) {
        const float s = manager->isLargeFont() ? kLargeScale : 1.0f;
        const char* titleId = mode_ == 2 ? "$amfd_live_trgq" : "$amfd_live_trg";
        titleText_.set(titleId);
        buildTitle(provider, titleId);
        buildMessage(provider, titleText_.text() ? titleText_.text() : "", s);
        buildChoices(provider, s);
        const std::pair<std::int32_t, Vector> more[] = {{164, Vector(260.0f, 420.0f, 0.0f, 1.0f)},
                                                        {387, Vector(880.0f, 550.0f, 0.0f, 1.0f)},
                                                        {396, Vector(700.0f, 628.0f, 0.0f, 1.0f)}};
        for (const auto& [parts, at] : more) {
            GuiActionObject* piece = provider->createParts(parts);
            if (!piece) continue;
            place(piece, at.x, at.y);
            if (parts == 396)
                if (GuiFontLabel* label = firstFontLabel(piece)) label->setText(titleId);
            choices_->appendChild(piece);
        }
    }
    // Both frames start hidden: open() reveals the title, and updateOpening() later hides it and
    // reveals the choices.
    title_->setHidden(true);
    choices_->setHidden(true);
    phase_ = 0;
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    getGuiManager()->addProduct(this);
}

void GuiLiveEventActionSelector::buildTitle(GuiResourceProvider* provider, const char* titleText) {
    GuiActionObject* title = provider->createParts(357);
    if (!title) return;
    place(title, 640.0f, 360.0f);
    setFontLabelsText(lastChild(title), titleText);
    title_->appendChild(title);
}

// Wraps the message to the language and font size and places it so that it grows upward from a
// fixed last line.
void GuiLiveEventActionSelector::buildMessage(GuiResourceProvider* provider, const char* fallbackText, float s) {
    GuiManager* manager = getGuiManager();
    const GuiFont& font = manager->getFont(kMessageFont);
    if (recordFound_) {
        messageSource_.set(messageId_);
        messageText_ = messageSource_.text() ? messageSource_.text() : "";
    } else {
        messageText_ = fallbackText;
    }
    const std::int32_t language = main::getLanguage();
    const bool large = s != 1.0f;
    const bool doubleByte = language == 0 || (language >= 8 && language <= 10);
    const float x = large ? 172.0f : (doubleByte ? 400.0f : 280.0f);
    const float width = large ? 936.0f : 754.0f;
    // The message is drawn at scale s, so the wrap width is divided by it: 936 in the large font
    // becomes about 702 before scaling. The fit may also insert a break into messageText_, so it
    // has to run before the text is set.
    const std::int32_t wrap = fitMessageWidth(font, messageText_, std::int32_t(width / s), main::getLanguageIndex());

    message_ = new GuiPrimitiveText();
    const std::uint8_t top[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const std::uint8_t bottom[4] = {0x80, 0x80, 0x80, 0xFF};
    message_->setText(messageText_.c_str(), font, wrap, GuiPrimitiveText::kMaxLines);
    message_->setColors(top, bottom);
    const std::int32_t lines = std::int32_t(message_->lineCount());
    const float step = float(GuiFont::lineHeight(font));
    // The height of the lines above the last one. At scale 1 with three lines of 30 this is 60,
    // and y becomes 394 - 60 = 334; with one line y is 394, so the last line stays in the same
    // place. No lines at all counts as height 0.
    const float h = s * float(std::max(lines - 1, 0)) * step;
    place(message_, x, (1.0f - s) * 28.0f + 332.0f - h + 62.0f);
    message_->scaleX = message_->scaleY = s;
    // These parts are made only to take their actions from, and are deleted once those are copied
    // to the message.
    if (GuiActionObject* actions = provider->createParts(348)) {
        GuiActionObject::copyActions(message_, actions);
        delete actions;
    }
    choices_->appendChild(message_);
}

void GuiLiveEventActionSelector::buildChoices(GuiResourceProvider* provider, float s) {
    panel_ = provider->createParts(404);
    if (!panel_) return;
    place(panel_, 640.0f, 532.0f);
    choices_->appendChild(panel_);
    for (std::int32_t i = 0; i < kSlots; ++i) {
        const Slot& slot = slots_[i];
        // Also keeps kKindPlaces within its five rows.
        if (slot.kind == kNoAnswerKind || slot.kind < 0 || slot.kind > 4) continue;
        const KindPlace& where = kKindPlaces[slot.kind];
        // The labels of an answer sit in the last child of its panel entry, so a resource with
        // another child order would put the text elsewhere.
        GuiActionObject* holder = lastChild(childAt(panel_, where.child));
        if (!holder) continue;
        if (slot.kind == 3)
            for (std::int32_t k = 0; k < 3; ++k)
                if (GuiActionObject* c = childAt(holder, k)) {
                    c->position.y -= 5.0f;
                    c->flags |= kObjectDirty;
                }
        answers_[i].set(slot.text);
        for (GuiActionObject* c = holder->getFirstChild(); c; c = c->getNextSibling()) {
            GuiLabel* label = util::asLabel(c);
            if (!label) continue;
            label->setTextFromString(answers_[i]);
            if (slot.kind == 2) {
                // The pivot lets a narrowed label of kind 2 shrink around x = 500 instead of its
                // default point.
                label->scalePivotX = 500.0f;
                label->scalePivotY = 0.0f;
            }
            // Comes after the text is set, because the scale is taken from the width of the new
            // text.
            fitLabelScale(label, s, where.maxWidth);
            label->labelOptions |= 0x20;
            label->flags |= kObjectDirty;
        }
        static const char kEmpty[16] = {};
        if (std::memcmp(slot.text, kEmpty, sizeof kEmpty) == 0) {
            // A slot without text hides the last three children of its holder: of five, those at
            // 2, 3 and 4. With fewer than three the start is held at 0 and all of them go.
            const std::int32_t n = childCount(holder);
            for (std::int32_t k = std::max(n - 3, 0); k < n; ++k) childAt(holder, k)->setHidden(true);
        }
    }
}

void GuiLiveEventActionSelector::fitLabelScale(GuiLabel* label, float s, std::int32_t maxWidth) {
    if (!label) return;
    const float w = float(labelWidth(label));
    // Only the width is squeezed, the height stays at s. With a limit of 490 and scale 1, a label
    // 400 wide keeps 1, while one 600 wide gets 490 / 600, about 0.82, and fills the limit
    // exactly. A width of 0 takes the first branch, so nothing is divided by zero.
    label->scaleX = float(maxWidth) >= w * s ? s : float(maxWidth) / w;
    label->scaleY = s;
    label->flags |= kObjectDirty;
}

// Gives the byte offset just after the first full-width full stop, question mark or exclamation
// mark, or -1 without one. A mark at the very end gives the length of the text.
std::int32_t GuiLiveEventActionSelector::findSentenceBreak(const char* text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text ? text : "");
    for (std::size_t i = 0; p[i];) {
        // Stepping by whole characters keeps a second byte from being read as the start of another
        // character. A lead byte right before the terminator counts as a single byte, so the scan
        // does not run past the end.
        if (!isShiftJisLead(p[i]) || !p[i + 1]) {
            ++i;
            continue;
        }
        const std::uint32_t code = std::uint32_t(p[i]) << 8 | p[i + 1];
        i += 2;
        if (code != 0x8142 && code != 0x8148 && code != 0x8149) continue;
        // A full-width space after the mark stays on the first line, so the second does not start
        // indented. For the bytes 82 A0 81 42 81 40 82 A2 the result is 6.
        if (p[i] == 0x81 && p[i + 1] == 0x40) i += 2;
        return std::int32_t(i);
    }
    return -1;
}

// Returns the wrap width to use, and may change message in place. Language 0 first tries a break
// after the first sentence; failing that, languages 0, 9 and 10 try a narrower width to even out
// the lines.
std::int32_t GuiLiveEventActionSelector::fitMessageWidth(const GuiFont& font, std::string& message,
                                                         std::int32_t width, std::int32_t language) {
    const Lines lines = countLines(font, message.c_str(), width, language);
    if (language == 0 && lines.count <= 2) {
        const std::int32_t at = findSentenceBreak(message.c_str());
        if (at >= 0) {
            // The break goes into a copy with room for its two bytes, never past the message.
            std::string broken;
            broken.reserve(message.size() + 2);
            broken.append(message, 0, std::size_t(at));
            broken.append("@r");
            broken.append(message, std::size_t(at), std::string::npos);
            const Lines again = countLines(font, broken.c_str(), width, language);
            // The break is kept only if the message still fits two lines; otherwise message is
            // untouched and the widening of the last line below is tried on it.
            if (again.count <= 2) {
                message.swap(broken);
                return again.widest;
            }
        }
    }
    if ((language == 0 || language == 9 || language == 10) && lines.count > 1 && lines.lastWidth < width / 2) {
        // Shares the empty part of the last line, plus one cell, among the lines. With a cell of
        // 24, a width of 754 and two lines, the last 200 wide, g is 578 / 2 = 289, so 465 is tried
        // and kept only if the text still takes no more than two lines.
        const std::int32_t g = (std::int32_t(font.cell) + width - lines.lastWidth) / lines.count;
        if (countLines(font, message.c_str(), width - g, language).count <= lines.count) return width - g;
    }
    return width;
}

// Starts the title part of the opening; the choices stay hidden until updateOpening() reaches
// phase 1. Modes 1 and 2 also play the trigger effect.
void GuiLiveEventActionSelector::open(bool immediate, bool withInput) {
    GuiProduct::open(immediate, withInput);
    title_->setHidden(false);
    choices_->stopAction(kActionIn);
    GuiManager* manager = getGuiManager();
    if (mode_ == 1 || mode_ == 2) {
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText(kTriggerEffect);
        info.category = 8;
        effect::playEffect(info);
        manager->playSE(mode_ == 2 ? 120 : 117);
    } else {
        manager->playSE(112);
    }
}

void GuiLiveEventActionSelector::updateOpening(float) {
    GuiComponent* root = getRoot();
    GuiManager* manager = getGuiManager();
    // The phases are separate tests rather than a switch, so one call can run through several.
    // Modes 1 and 2 wait here until the title's actions end; other modes go on to the choices in
    // the first call.
    if (phase_ == 0) {
        if ((mode_ == 1 || mode_ == 2) && root->isAnyActionPlaying(0)) return;
        title_->setHidden(true);
        root->playAction(kActionIn);
        phase_ = 1;
    }
    if (phase_ == 1) {
        GuiNaviMap* map = manager->getNaviMap();
        // The argument is 0 only when a map exists and is closed; with no map it is 1.
        manager->showHelpWindow(map && map->stateByte() == kClosed ? 0 : 1);
        manager->setHelpText("$fl_livetrg_h", nullptr, false);
        manager->playSE(mode_ == 1 ? 118 : mode_ == 2 ? 121 : 113);
        choices_->setHidden(false);
        phase_ = 2;
    }
    if (phase_ == 2) {
        // Waits for the action started in phase 0; until it ends the state is not active and
        // decide() refuses.
        if (root->isAnyActionPlaying(0)) return;
        choices_->stopAction(kActionIn);
        choices_->playAction(kActionLoop);
        setState(kActive);
        // Back to the start, so that another opening runs all the phases again.
        phase_ = 0;
        phaseTimer_ = 0.0f;
    }
}

void GuiLiveEventActionSelector::confirm(std::int32_t entryValue) { gLiveEventChoice.store(entryValue); }

// Turns a direction into the answer kind shown there: up gives 2, right 0, down 3 and left 1.
// Anything else gives -1, which pick() ignores.
std::int32_t GuiLiveEventActionSelector::placeKind(std::int32_t place) {
    static constexpr std::int32_t kKinds[4] = {2, 0, 3, 1};
    return place >= 0 && place < 4 ? kKinds[place] : -1;
}

void GuiLiveEventActionSelector::pick(std::int32_t place) {
    if (placeKind(place) >= 0) picked_ = place;
}

void GuiLiveEventActionSelector::decide() {
    // Nothing is decided before a direction was picked or while the screen is opening or closing.
    if (picked_ < 0 || !isActive()) return;
    // The answer is stored before the close begins, so it is already readable when the product
    // goes away. With up picked, place 0, the stored value is 2.
    confirm(placeKind(picked_));
    setFlags(kFlagAutoDestroy, true);
    close(false);
}

void GuiLiveEventActionSelector::update(float ms) {
    GuiProduct::update(ms);
    // Runs after the base update, so it compares the state of this frame with the one seen last;
    // seenState_ is renewed only afterwards.
    onStateChanged(&seenState_, &selectorListener());
    seenState_ = stateByte();
}

std::int32_t GuiLiveEventActionSelector::choice() { return gLiveEventChoice.load(); }

}  // namespace vireo::gui
