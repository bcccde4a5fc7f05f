/*
 * Shows dramatic text in one of two modes, fixed at construction: single lines that rise from the
 * bottom of the screen, or whole passages centred on it. addText only fills a bounded queue, with
 * one entry per laid-out line when scrolling, or one joined passage per chain of text records when
 * centred. update moves at most one entry per call into the list, which keeps each text's buffer
 * beside the line made from it. When the product is active and the list is empty, it closes
 * itself.
 */
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/message/GuiDramaticText.h>
#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/util/GuiBuiltinActions.h>
#include <app/common/gui/util/GuiTextConvert.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSubtitleFontSlot = 3;
constexpr float kLinePitch = 42.0f;
constexpr float kBottomY = 666.0f;
constexpr float kScreenHeight = 720.0f;
constexpr float kAreaX = 96.0f;
constexpr float kAreaWidth = 1088.0f;
constexpr std::int32_t kLineColumns = 36;
constexpr const char* kQueueFull = "ドラマチックテキストのキューが溢れました";
constexpr std::uint32_t kOutAction = 3, kAlphaTrack = 12;

void freeText(char* text) { GuiMemoryAllocator::free(text); }

IGuiFieldInterface* fieldInterface() {
    GuiInterface* frame = getGuiInterface();
    return frame ? frame->fieldInterfaceB : nullptr;
}

// Copies at most kSize characters into a zeroed name; a name of full length has no terminator. The
// zero padding is what lets sameName compare all the bytes.
FixedName nameOf(const char* text16) {
    FixedName name{};
    if (text16) std::memcpy(name.chars, text16, strnlen(text16, FixedName::kSize));
    return name;
}

bool sameName(const FixedName& a, const FixedName& b) { return std::memcmp(a.chars, b.chars, FixedName::kSize) == 0; }

// One step of a chain: the record's next key (and its text id); false without a record.
bool chainStep(IGuiFieldInterface* field, const FixedName& key, FixedName* next, FixedName* textId) {
    char text16[FixedName::kSize] = {};
    char next16[FixedName::kSize] = {};
    if (!field || !field->findTextRecord(key.chars, text16, next16)) return false;
    *next = nameOf(next16);
    if (textId) *textId = nameOf(text16);
    return true;
}

// Keys met on one walk; a key met twice is a cycle in the data.
class Visited {
public:
    // False (with one report) when the walk must stop here.
    bool enter(const FixedName& key, const char* walk) {
        const bool again = std::any_of(keys_.begin(), keys_.end(), [&](const FixedName& k) { return sameName(k, key); });
        // The size is tested before the key is added, so kMaxChainRecords keys pass and the next
        // one ends the walk.
        if (again || keys_.size() >= std::size_t(GuiDramaticText::kMaxChainRecords)) {
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "GuiDramaticText: %s stops at %.16s (%s)", walk, key.chars,
                             again ? "a cycle of text records" : "over 128 text records");
            return false;
        }
        keys_.push_back(key);
        return true;
    }

private:
    std::vector<FixedName> keys_;
};

}  // namespace

void GuiDramaticTextList::forget(GuiActionObject* line) {
    held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.line == line; }), held_.end());
}

// A line that is not held counts as one line high.
std::int32_t GuiDramaticTextList::lineCount(const GuiActionObject* line) const {
    for (const Held& h : held_)
        if (h.line == line) return h.lines;
    return 1;
}

// Takes over the text and keeps it in held_ until the line is forgotten. The line itself goes to
// the list's tree.
GuiPrimitiveText* GuiDramaticTextList::addLine(std::unique_ptr<char, void (*)(char*)> text) {
    const GuiFont& font = getGuiManager()->getFont(kSubtitleFontSlot);
    auto* line = new GuiPrimitiveText();
    line->textFlags |= GuiPrimitiveText::kDrawSwitch;
    line->setFont(&font);
    line->setColumns(kLineColumns, 2);
    const std::int32_t wrap = line->getWrapWidth() > 0 ? line->getWrapWidth() : std::int32_t(kAreaWidth);
    line->setText(text.get(), font, wrap, centred_ ? 64u : 2u);
    std::int32_t lines = 1;
    // Counts both forms of line break: "a@rb" gives 2 lines. Reading p[1] is fine at the last
    // character, where it is the terminator.
    for (const char* p = text.get(); *p; ++p) lines += *p == '\n' || (p[0] == '@' && p[1] == 'r') ? 1 : 0;
    // A line longer than the columns wraps again in the primitive.
    if (std::int32_t(line->lineCount()) > lines) lines = std::int32_t(line->lineCount());
    const std::int32_t width = GuiFont::textWidth(font, 0, text.get(), false, wrap);
    // Centres the text in the area: a width of 488 gives (1088 - 488) / 2 + 96 = 396, with the
    // middle at 640.
    const float x = float(std::int32_t(kAreaWidth) - width) * 0.5f + kAreaX;
    if (centred_) {
        // The passage shown before gives way to this one.
        if (GuiActionObject* previous = getFirstChild()) {
            previous->detach();
            forget(previous);
            delete previous;
        }
        // Three lines are 126 high, which gives y = (720 - 126) / 2 = 297.
        line->position = {x, (kScreenHeight - float(lines) * kLinePitch) * 0.5f, 0.0f, 1.0f};
        if (GuiAction* show = util::makeShowAction(1)) line->actions.pushFront(show);
        line->playAction(1);
    } else {
        line->startCharacterReveal(0.0f, GuiDramaticText::kRevealMs);
        line->position = {x, kBottomY, 0.0f, 1.0f};
    }
    appendChild(line);
    // Moving the owner does not move the characters, so pointers taken from text.get() above stay
    // valid.
    held_.push_back(Held{line, std::move(text), lines});
    line->update(0.0f);
    return line;
}

void GuiDramaticTextList::update(float ms) {
    if (!centred_) {
        for (GuiActionObject* child = getFirstChild(); child;) {
            // The sibling is fetched first because the child may be deleted below.
            GuiActionObject* next = child->getNextSibling();
            child->position.y -= kRisePerMs * ms;
            child->flags |= kObjectDirty;
            // A line goes once its lower end is more than 40 above the screen: a single line when
            // y falls below -82.
            if (child->position.y + float(lineCount(child)) * kLinePitch + 40.0f < 0.0f) {
                child->detach();
                forget(child);
                delete child;
            }
            child = next;
        }
    }
    GuiComponent::update(ms);
}

// Languages 0, 8 and 10 scroll everywhere. The others scroll too, except in zones 30 to 39, where
// the integer division gives 3 and the text is centred.
bool GuiDramaticText::isScrollMode() {
    const std::int32_t language = util::currentTextLanguage();
    if (language == 0 || language == 8 || language == 10) return true;
    return db::getCurrentZoneId() / 10 != 3;
}

GuiDramaticText::GuiDramaticText() : GuiDramaticText(!isScrollMode()) {}

GuiDramaticText::GuiDramaticText(bool centred) : GuiProduct("#dramatic"), centred_(centred) {
    setFlags(kFlagFocusable, false);
    // Closing fades the whole screen out over a second (60 frames).
    auto* root = new GuiFrame();
    static constexpr GuiKey kOutKeys[2] = {{0, 1.0f, 0}, {60, 0.0f, 0}};
    root->addAction(util::makeKeyAction(kOutAction, kAlphaTrack, kOutKeys, 2, 0));
    setRoot(root);
    list_ = new GuiDramaticTextList(centred);
    getRoot()->appendChild(list_);
    list_->setOwnerProduct(this);
}

GuiDramaticText::~GuiDramaticText() = default;

// When the queue is full the text is reported and dropped; being held by value, it is freed on
// return.
void GuiDramaticText::queue(Text text, int line) {
    if (queue_.size() >= kQueueSize) {
        reportDebugError(nullptr, "GuiAutoTalkLog", line, 0, "%s", kQueueFull);
        return;
    }
    queue_.push_back(std::move(text));
}

// The walk starts with from itself, so a repeated key counts as shown. With A leading to B and B
// to C, and A shown last, adding A, B or C again queues nothing. An empty from, a missing record
// or a cycle gives false.
bool GuiDramaticText::isInChain(IGuiFieldInterface* field, const FixedName& from, const FixedName& key) {
    Visited visited;
    for (FixedName inHand = from; !inHand.isEmpty();) {
        if (sameName(inHand, key)) return true;
        if (!visited.enter(inHand, "the shown chain")) return false;
        FixedName next{};
        if (!chainStep(field, inHand, &next, nullptr)) return false;
        inHand = next;
    }
    return false;
}

// Joins the chain's texts with "@r", leaving out empty ones: "One", "" and "Two" give "One@rTwo".
// A walk that breaks off keeps what it has gathered. The result comes from GuiMemoryAllocator and
// must be released with freeText; it is null when no record had text.
char* GuiDramaticText::joinChainText(IGuiFieldInterface* field, const FixedName& key) {
    std::string passage;
    bool any = false;
    Visited visited;
    for (FixedName inHand = key; !inHand.isEmpty();) {
        if (!visited.enter(inHand, "the passage")) break;
        FixedName next{};
        FixedName textId{};
        if (!chainStep(field, inHand, &next, &textId)) break;
        char id[FixedName::kSize + 1] = {};
        std::memcpy(id, textId.chars, FixedName::kSize);
        GuiString text;
        text.set(id, true);
        if (text.text() && *text.text()) {
            if (any) passage += "@r";
            passage += text.text();
            any = true;
        }
        inHand = next;
    }
    if (!any) return nullptr;
    auto* out = static_cast<char*>(GuiMemoryAllocator::allocate(passage.size() + 1));
    if (out) std::memcpy(out, passage.c_str(), passage.size() + 1);
    return out;
}

void GuiDramaticText::addText(const char* textId) {
    char id[FixedName::kSize + 1] = {};
    if (textId) std::memcpy(id, textId, strnlen(textId, FixedName::kSize));
    if (centred_) {
        // The key is the id without its "$", at most 14 characters.
        FixedName key{};
        if (id[0]) std::memcpy(key.chars, id + 1, std::min<std::size_t>(std::strlen(id + 1), 14));
        IGuiFieldInterface* field = fieldInterface();
        if (isInChain(field, lastKey_, key)) return;
        lastKey_ = key;
        if (char* passage = joinChainText(field, key)) queue(Text(passage, &freeText), 1443);
        return;
    }
    GuiString text;
    text.set(id, true);
    const char* p = text.text();
    if (!p || !*p) return;
    const std::int32_t language = util::currentTextLanguage();
    const GuiFont& font = getGuiManager()->getFont(kSubtitleFontSlot);
    const std::int32_t width = language == 0 ? 1044 : 1080;
    const std::int32_t spacing = language == 0 ? 1 : 2;
    TextRunState state;
    while (*p) {
        // Each line becomes a text of its own, so the colour and italics in force at its start are
        // saved before the layout call and handed to makeCarriedStateText.
        const TextRunState atStart = state;
        const LineLayout line = GuiFont::layoutText(font, false, p, width, spacing, state, language);
        // A queue that fills up midway keeps the lines already added and drops the rest of the
        // text.
        if (queue_.size() >= kQueueSize) {
            reportDebugError(nullptr, "GuiAutoTalkLog", 1464, 0, "%s", kQueueFull);
            return;
        }
        char* made = makeCarriedStateText(p, line.end, atStart.colourCode, atStart.italic != 0, language);
        if (made) queue_.push_back(Text(made, &freeText));
        // Stops at the end of the text, and also if the layout did not advance, which would
        // otherwise loop forever.
        if (!line.next || line.next <= p) break;
        p = line.next;
    }
}

void GuiDramaticText::update(float ms) {
    GuiProduct::update(ms * speed_);
    if (!queue_.empty()) {
        auto* newest = static_cast<GuiActionObject*>(list_->getLastChild());
        bool take = !newest;
        if (newest) {
            auto* text = util::asText(newest);
            const bool revealing = text && text->isRevealRunning();
            // The next entry waits until the newest has finished revealing and its lower end has
            // risen above 666, the y where scrolling lines start. A single line must therefore be
            // above 624, so the two do not overlap.
            take = !revealing && newest->position.y + float(list_->lineCount(newest)) * kLinePitch < kBottomY;
        }
        if (take) {
            list_->addLine(std::move(queue_.front()));
            // addLine has emptied this entry by taking its text, so it must leave the queue before
            // the next take.
            queue_.erase(queue_.begin());
        }
    }
    // An empty list would have taken a waiting entry just above, so here the queue is empty as
    // well.
    if (stateByte() == kActive && !list_->getFirstChild()) close(false);
}

}  // namespace vireo::gui
