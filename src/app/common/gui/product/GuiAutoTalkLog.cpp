/*
 * Wraps talk texts into stored lines and runs the log's show and hide cycle. addText() reopens a
 * closed log, localises and wraps the text, and returns an id that stays active until endText()
 * ends it or newer texts push it out. Ending a text stamps its lines with the time, by which
 * purgeEndedLines() later drops them. update() counts down while the log is open and then closes
 * it. Ids still active when a log is destroyed move to a static list shared by all logs, where
 * endOldText() finds them.
 */
#include <app/common/gui/GuiFieldInterface.h>
#include <app/common/gui/GuiFont.h>
#include <app/common/gui/GuiInterface.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiMemoryAllocator.h>
#include <app/common/gui/GuiProductIds.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiAutoTalkLog.h>
#include <app/common/gui/util/GuiSpeakerTable.h>
#include <app/common/gui/util/GuiStoryText.h>
#include <app/common/gui/util/GuiTextConvert.h>

#include <algorithm>
#include <cstring>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {
namespace {

constexpr std::int32_t kSystemFontSlot = 1;
constexpr std::int32_t kLineSpacing = 2;
constexpr float kHideAfterLastEndMs = 5000.0f;
constexpr float kHideWhileActiveMs = 15000.0f;

void notice(const char* format, const char* text, std::int32_t id) {
    if (auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()) printer->Print(3, format, text, id);
}

void noticeId(const char* format, std::int32_t id) {
    if (auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()) printer->Print(3, format, id);
}

std::uint8_t colourLead(std::int32_t language) {
    switch (language) {
    case 8: return 0xAC;
    case 9: return 0xAE;
    case 10: return 0xFE;
    default: return 0xF9;
    }
}

std::uint8_t colourBase(std::int32_t language) { return language == 8 || language == 9 ? 0xA1 : 0x40; }

// The field's running time; 0 while the field has not registered its interface.
std::uint32_t runningTimeMs() {
    GuiInterface* frame = getGuiInterface();
    return frame && frame->fieldInterfaceB ? frame->fieldInterfaceB->runningTimeMs() : 0;
}

}  // namespace

// Static because these ids belong to logs that no longer exist; a later log must still be able to
// release them.
std::vector<std::int32_t> GuiAutoTalkLog::endedIds_;
// At 0 the countdown in update() stands still and the log does not hide itself.
std::int32_t GuiAutoTalkLog::autoHide = 1;
// While nonzero, addText() answers -1 and open() returns without showing anything.
std::int32_t GuiAutoTalkLog::lockWord = 0;

// The buffer comes from GuiMemoryAllocator in makeCarriedStateText(), so it must go back there and
// not to delete.
void TalkLogLine::HeapFree::operator()(char* text) const { GuiMemoryAllocator::free(text); }

// Copies one wrapped line and puts the colour and the 0x02 state in force at its start before it,
// so the line can stand alone. Colour 3 gives the bytes F9 43 by default and AC A4 for language 8;
// colour 0 adds none. Ten bytes of text with both prefixes take 14 with the terminator. On a
// failed allocation the result is null, and addText() still stores the line without text.
char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02,
                           std::int32_t language) {
    const std::size_t n = start && end > start ? std::size_t(end - start) : 0;
    auto* out = static_cast<char*>(GuiMemoryAllocator::allocate(n + 1 + (colourIndex ? 2 : 0) + (state02 ? 1 : 0)));
    if (!out) return nullptr;
    char* p = out;
    if (colourIndex) {
        *p++ = char(colourLead(language));
        *p++ = char(std::uint8_t(colourIndex + colourBase(language)));
    }
    if (state02) *p++ = '\x02';
    if (n) std::memcpy(p, start, n);
    p[n] = '\0';
    return out;
}

char* makeCarriedStateText(const char* start, const char* end, std::uint8_t colourIndex, bool state02) {
    return makeCarriedStateText(start, end, colourIndex, state02, util::currentTextLanguage());
}

GuiAutoTalkLog::GuiAutoTalkLog() : GuiProduct("#AutoTalkLog") {
    debugPrintf("[GUI] GuiAutoTalkLog(%p)\n", static_cast<void*>(this));
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

GuiAutoTalkLog::~GuiAutoTalkLog() {
    debugPrintf("[GUI] ~GuiAutoTalkLog(%p)\n", static_cast<void*>(this));
    // Active texts outlive their log in the queue until a script ends them.
    for (std::int32_t id : activeIds_) {
        // When the list is full the oldest id is released to make room, and endOldText() no longer
        // finds that entry.
        if (endedIds_.size() >= kMaxEndedIds) {
            noticeId("remove leak: id: %d", endedIds_.front());
            releaseProductId(endedIds_.front());
            endedIds_.erase(endedIds_.begin());
        }
        endedIds_.push_back(id);
    }
    getGuiManager()->releaseAutoTalkLog(this);
}

// The object name decides first; only a negative answer falls back to the text id, which is why
// addText() passes the text as it was before localisation.
std::int32_t GuiAutoTalkLog::speakerIndex(const FixedName& speaker, const char* text) const {
    const std::int32_t byName = util::speakerIndexForObjectName(speaker.chars);
    if (byName >= 0) return byName;
    return util::speakerIndexForTextId(text);
}

std::int32_t GuiAutoTalkLog::addText(const FixedName& speaker, const char* text, const FixedName& work) {
    (void)work;
    if (lockWord) {
        debugPrintf("[GUI] ignore talk %s\n", text ? text : "");
        return -1;
    }
    // open() refuses a closed log unless hiddenByRequest_ is set, and gives up on one whose lines
    // were all purged unless reopen_ is set. Both are needed because the new lines are not stored
    // yet.
    if (stateByte() == kClosing || stateByte() == kClosed) {
        hiddenByRequest_ = true;
        reopen_ = true;
        open(false, false);
    }
    const std::int32_t speakerAt = speakerIndex(speaker, text);
    lastSpeaker_ = speakerAt;

    const std::int32_t id = allocateProductId();
    GuiString localised;
    localised.set(text ? text : "", true);
    const char* p = localised.text();
    // An empty text adds no lines but still takes an id and a place among the active ones, so it
    // has to be ended too.
    if (p && *p) {
        const GuiFont& font = getGuiManager()->getFont(kSystemFontSlot);
        const std::int32_t language = util::currentTextLanguage();
        TextRunState state;
        while (*p) {
            // Copied before layoutText() advances the state: the line's prefix needs the state at
            // its start, not at its end.
            const TextRunState atStart = state;
            const LineLayout line = GuiFont::layoutText(font, false, p, kLineWidth, kLineSpacing, state, language);
            TalkLogLine entry;
            entry.text.reset(makeCarriedStateText(p, line.end, atStart.colourCode, atStart.italic != 0, language));
            entry.speaker = speakerAt != -1;
            entry.colourIndex = atStart.colourCode;
            entry.textId = id;
            lines_.push_back(std::move(entry));
            // layoutText keeps at least one character on a line; a stuck cursor still ends.
            if (!line.next || line.next <= p) break;
            p = line.next;
        }
    }
    // Zero means no countdown is running; update() starts a fresh one once the log is active.
    hideTimer_ = 0.0f;
    // The oldest text is ended to make room. Its lines are stamped while the id is still at the
    // front of the list.
    if (activeIds_.size() >= kMaxActiveIds) {
        stamp(activeIds_.front());
        releaseProductId(activeIds_.front());
        activeIds_.erase(activeIds_.begin());
    }
    activeIds_.push_back(id);
    notice("addText: %s id: %d", text ? text : "", id);
    return id;
}

void GuiAutoTalkLog::stamp(std::int32_t id) {
    // Ended lines carry -1, so without this check a call with -1 would stamp them all again with a
    // newer time.
    if (id == -1) return;
    // 0 marks an active line: a text ended before the field's clock runs is stamped 1.
    const std::uint32_t now = std::max<std::uint32_t>(runningTimeMs(), 1);
    for (TalkLogLine& line : lines_) {
        // A wrapped text has several lines under one id, so the search goes on after a match.
        // Setting -1 keeps a later text that gets the same id from touching them.
        if (line.textId != id) continue;
        line.textId = -1;
        line.endStamp = now;
    }
}

bool GuiAutoTalkLog::endText(std::int32_t id) {
    auto it = std::find(activeIds_.begin(), activeIds_.end(), id);
    if (it == activeIds_.end()) return false;
    noticeId("endText: id: %d", id);
    releaseProductId(id);
    activeIds_.erase(it);
    // Only a running countdown is reset here; at zero, update() picks the length itself and finds
    // no active ids.
    if (activeIds_.empty() && stateByte() != kClosing && stateByte() != kClosed && hideTimer_ != 0.0f)
        hideTimer_ = kHideAfterLastEndMs;
    stamp(id);
    return true;
}

bool GuiAutoTalkLog::endOldText(std::int32_t id) {
    auto it = std::find(endedIds_.begin(), endedIds_.end(), id);
    if (it == endedIds_.end()) return false;
    noticeId("endOldText: id: %d", id);
    releaseProductId(id);
    endedIds_.erase(it);
    return true;
}

// Removes only the unbroken run of old ended lines at the front. An active or recently ended line
// stops it, and older ended lines behind that one stay.
void GuiAutoTalkLog::purgeEndedLines() {
    const std::uint32_t now = runningTimeMs();
    auto it = lines_.begin();
    while (it != lines_.end() && it->endStamp != 0 && now - it->endStamp >= kEndedLineMs) ++it;
    lines_.erase(lines_.begin(), it);
}

void GuiAutoTalkLog::open(bool immediate, bool takeInput) {
    if (lockWord) {
        debugPrintf("[GUI] ignore talk show\n");
        return;
    }
    if (stateByte() == kClosed && !lines_.empty()) {
        purgeEndedLines();
        if (!reopen_ && lines_.empty()) {
            debugPrintf("[GUI] ignore empty talk show\n");
            return;
        }
    }
    // close() sets hiddenByRequest_ on a showing log, while update() clears it after its own
    // close. A log hidden by its countdown therefore stays hidden here until addText() raises the
    // flag.
    if (stateByte() != kOpening && stateByte() != kActive) {
        if (!hiddenByRequest_) return;
        GuiProduct::open(immediate, takeInput);
    } else if (stateByte() == kOpening) {
        GuiProduct::open(immediate, takeInput);
    }
    hiddenByRequest_ = false;
    reopen_ = false;
}

void GuiAutoTalkLog::close(bool immediate) {
    // The state is read before the base class closes the screen; closing a log that is not showing
    // leaves the flag as it was.
    if (stateByte() == kOpening || stateByte() == kActive) hiddenByRequest_ = true;
    GuiProduct::close(immediate);
}

void GuiAutoTalkLog::update(float timeStep) {
    // The rows are not drawn yet: a text counts as shown once the log is open.
    if (stateByte() == kActive && hideTimer_ == 0.0f && !lines_.empty())
        hideTimer_ = activeIds_.empty() ? kHideAfterLastEndMs : kHideWhileActiveMs;
    // A log hidden by request keeps its remaining time. With steps of 16 ms, 15000 ms run out on
    // the 938th.
    if (autoHide && !hiddenByRequest_ && hideTimer_ != 0.0f) {
        hideTimer_ -= timeStep;
        if (hideTimer_ <= 0.0f) {
            // Set to exactly zero, since a negative rest would count as a running countdown.
            hideTimer_ = 0.0f;
            getGuiManager()->releaseAutoTalkLog(this);
            setFlags(kFlagAutoDestroy, true);
            // close() may set hiddenByRequest_, so the flag is cleared after it and not before.
            close(false);
            hiddenByRequest_ = false;
        }
    }
    GuiProduct::update(timeStep);
}

}  // namespace vireo::gui
