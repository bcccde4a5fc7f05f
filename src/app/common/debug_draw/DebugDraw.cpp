/*
 * Debug output takes one of two routes. Queued texts and lines go into per-frame lists that
 * drawPrintedText swaps out and draws, together with the screen messages and the timed messages;
 * immediate calls go through drawing(), which checks the debug switch, opens the right batch and
 * hands back the render utility. The text-list lock guards the lists, the print position and the
 * timed messages, while gLock guards the draw groups, the kept shapes and text boxes and the
 * viewport override. Neither lock is held while the utility or the text manager draws. The
 * position timers and the overlap queue have locks of their own and end in the immediate calls.
 */
#include "DebugDraw.h"

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <app/common/debug_draw/ShiftJisText.h>
#include <plat/os/Clock.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/TaskProfiler.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vireo::debug {
namespace {

// The name is stored in the record itself, with one byte more than the longest allowed name for
// the terminator.
struct DrawGroup {
    char name[kDrawGroupNameLength + 1];
    DrawGroupCallback callback;
};

// Guards the group table, the kept shapes and text boxes and the viewport override.
// registerDrawGroup calls findDrawGroup while inside it, so the section has to let its owner enter
// again.
plat::os::CriticalSection gLock;

// The debug lock: the screen texts, the printed lines and the timed messages. Taken strictly
// (a second take on one thread stops the program), never around another lock's work.
struct TextListLock {
    ThreadUtil::MutexEx record;
    TextListLock() { ThreadUtil::MutexEx::create(&record); }
};
// The lock is a function static, so it is created on first use and is ready even for a call made
// during static initialisation.
ThreadUtil::MutexEx& textListLock() {
    static TextListLock lock;
    return lock.record;
}
constexpr const char* kTextListLockOwner = "debug lock";
// Holds the debug lock for a scope. Because the take is strict, code inside such a scope must not
// call a function that opens another one; callers here end the scope first and then draw or print.
class TextListHold {
public:
    TextListHold() { ThreadUtil::MutexEx::lockStrict(&textListLock(), kTextListLockOwner); }
    ~TextListHold() { ThreadUtil::MutexEx::unlockStrict(&textListLock(), kTextListLockOwner); }
    TextListHold(const TextListHold&) = delete;
    TextListHold& operator=(const TextListHold&) = delete;
};

DrawGroup gGroups[kDrawGroupCount];
std::uint32_t gGroupCount = 0;
constexpr std::size_t kKeptTexts = 256;  // lines past this are dropped until taken

// Guarded by the text-list lock: the texts kept for inspection, the frame's list, the print
// position and whether this frame's overflow was said.
std::vector<std::string>& texts() {
    static std::vector<std::string> kept;
    return kept;
}
std::vector<DebugTextEntry>& screenList() {
    static std::vector<DebugTextEntry> list;
    return list;
}
std::vector<DebugDraw::ScreenLine>& lineList() {
    static std::vector<DebugDraw::ScreenLine> list;
    return list;
}
// Where the next printed line goes. It moves down with printLine and returns to the top through
// resetPrintLine; drawing the frame leaves it alone.
std::int32_t gPrintY = DebugDraw::kPrintTop;
bool gOverflowSaid = false;

bool collecting() { return (debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch) != 0; }

// The length a text keeps: 231 bytes at most, cut before a pair that would lose its second byte.
std::size_t keptLength(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length <= kScreenTextLength) return length;
    // The walk starts at the first byte because a second byte can have the same value as a first
    // one, so looking back from the cut would be ambiguous. With 230 single bytes and then a pair,
    // the pair would end at 232, so 230 bytes are kept.
    std::size_t end = 0;
    while (end < kScreenTextLength) {
        const std::size_t step = DebugDraw::isDoubleByteCode(static_cast<unsigned char>(text[end])) ? 2 : 1;
        if (end + step > kScreenTextLength) break;
        end += step;
    }
    return end;
}

// Stores one text in two lists: texts() fills until a test takes it, screenList() until the frame
// is drawn. Positions lose their fraction (12.9 becomes 12), and a null text is stored as an empty
// one.
void keep(const char* text, float x, float y, std::uint32_t colour) {
    if (text == nullptr) text = "";
    DebugTextEntry entry;
    entry.x = std::int32_t(x);
    entry.y = std::int32_t(y);
    entry.colour = colour;
    const std::size_t length = keptLength(text);
    std::memcpy(entry.text, text, length);
    entry.text[length] = '\0';
    // The overflow is noted under the lock and printed after it is released, once until the
    // frame's list is next taken.
    bool sayOverflow = false;
    {
        TextListHold hold;
        if (texts().size() < kKeptTexts) texts().emplace_back(entry.text, length);
        if (screenList().size() < DebugDraw::kFrameTextLimit) {
            screenList().push_back(entry);
        } else if (!gOverflowSaid) {
            gOverflowSaid = true;
            sayOverflow = true;
        }
    }
    if (sayOverflow)
        debugPrintf("[DebugDraw] %zu screen texts this frame: the rest are dropped\n", DebugDraw::kFrameTextLimit);
}

// The four floats 0..1 as 0xAARRGGBB.
std::uint32_t argbOf(float r, float g, float b, float a) {
    auto byte = [](float v) {
        // Written so that a value that is not a number fails the first comparison and becomes 0.
        // The half added below rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, or 0x80.
        const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        return std::uint32_t(c * 255.0f + 0.5f);
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Guarded by gLock. Shapes gather here until takeDrawnShapes empties the list; past kKeptTexts new
// ones are not recorded, though they are still drawn.
std::vector<testing::DrawnShape>& keptShapes() {
    static std::vector<testing::DrawnShape> kept;
    return kept;
}

void keepShape(bool rectangle, float x0, float y0, float x1, float y1, const float colour[4]) {
    testing::DrawnShape shape{rectangle, x0, y0, x1, y1, {colour[0], colour[1], colour[2], colour[3]}};
    gLock.Enter();
    if (keptShapes().size() < kKeptTexts) keptShapes().push_back(shape);
    gLock.Leave();
}

}  // namespace

// Refuses a null, empty or overlong name, a full table and a name that already has a callback. The
// search and the insertion share one stay in gLock, so two threads cannot both add the same name.
bool registerDrawGroup(const char* name, DrawGroupCallback callback) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kDrawGroupNameLength) return false;
    gLock.Enter();
    bool added = false;
    if (gGroupCount < kDrawGroupCount && findDrawGroup(name) == nullptr) {
        DrawGroup& group = gGroups[gGroupCount++];
        // Fits because the length was checked against kDrawGroupNameLength on entry.
        std::strcpy(group.name, name);
        group.callback = callback;
        added = true;
    }
    gLock.Leave();
    return added;
}

// Hands out the callback itself, so the caller runs it after gLock has been left.
DrawGroupCallback findDrawGroup(const char* name) {
    if (name == nullptr) return nullptr;
    gLock.Enter();
    DrawGroupCallback found = nullptr;
    for (std::uint32_t i = 0; i < gGroupCount && i < kDrawGroupCount; ++i)
        if (std::strcmp(gGroups[i].name, name) == 0) found = gGroups[i].callback;
    gLock.Leave();
    return found;
}

// Queues the text whatever the debug switch says; the drawScreenText overloads queue it just while
// the switch is on.
void DebugDraw::addScreenText(float x, float y, const char* text, std::uint32_t colour) { keep(text, x, y, colour); }

void DebugDraw::drawScreenText(float x, float y, const char* text, std::uint32_t colour) {
    if (collecting()) keep(text, x, y, colour);
}

void DebugDraw::drawScreenText(float x, float y, const char* text, const float colour[4]) {
    drawScreenText(x, y, text, argbOf(colour[0], colour[1], colour[2], colour[3]));
}

void DebugDraw::drawScreenText(float x, float y, const char* text, float r, float g, float b, float a) {
    drawScreenText(x, y, text, argbOf(r, g, b, a));
}

void DebugDraw::drawText(float x, float y, std::uint32_t colour, const char* text) {
    drawScreenText(x, y, text, colour);
}

// Returns a copy and leaves the list as it was, so looking at the texts does not stop them from
// being drawn.
std::vector<DebugTextEntry> DebugDraw::screenTexts() {
    TextListHold hold;
    return screenList();
}

void DebugDraw::addScreenLine(float x0, float y0, float x1, float y1, const float colour[4]) {
    if (!collecting()) return;
    ScreenLine line{x0, y0, x1, y1, {colour[0], colour[1], colour[2], colour[3]}};
    TextListHold hold;
    // Lines past the frame's limit are dropped without a message, unlike texts.
    if (lineList().size() < kFrameLineLimit) lineList().push_back(line);
}

std::vector<DebugDraw::ScreenLine> DebugDraw::screenLines() {
    TextListHold hold;
    return lineList();
}

// Expands the markup into one buffer and describes the result as pieces, each an offset, a length
// and a position. "@_" splits, "@s" with a number gives that many spaces, "@t" fills to the next
// multiple of 8, and "@" before another character gives that character, so "@@" is one "@".
// "AB@_C@s3D" becomes "ABC   D" with pieces of 2 and 5 characters. Returns the number of pieces, 0
// for a null or overlong text.
std::int32_t DebugDraw::layoutText(const char* text, float x0, float y0, float x1, float y1, std::int32_t alignment,
                                   char expanded[kExpandedBytes], LaidOutPiece pieces[kMaxPieces]) {
    // Ends the buffer before the early return, so the caller finds a valid empty string even when
    // there are no pieces.
    expanded[0] = '\0';
    if (text == nullptr || std::strlen(text) >= kLayoutLimit) return 0;
    // Expand the markup; split marks end pieces. The copy stops at the buffer's end (the text is
    // cut there), and a lone "@" or lead byte at the very end is dropped.
    constexpr std::size_t kRoom = kExpandedBytes - 1;
    std::size_t out = 0;
    std::int32_t count = 1, marks = 0;
    pieces[0] = LaidOutPiece{0.0f, 0.0f, 0, 0};
    // Reports a full buffer as false, which also ends the space-filling loops below.
    auto put = [&](char c) {
        if (out >= kRoom) return false;
        expanded[out++] = c;
        return true;
    };
    for (std::size_t i = 0; text[i] != '\0' && out < kRoom;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Tested before the "@" because the second byte of a pair can be 0x40, the code of "@";
        // taking both bytes together keeps it from being read as markup.
        if (isDoubleByteCode(byte)) {
            // A pair is copied whole or not at all, so the buffer cannot end in half a character.
            if (text[i + 1] == '\0' || out + 2 > kRoom) break;
            put(text[i]);
            put(text[i + 1]);
            i += 2;
            continue;
        }
        if (byte != '@') {
            put(text[i++]);
            continue;
        }
        const char kind = text[i + 1];
        if (kind == '\0') break;
        i += 2;
        if (kind == '_') {
            ++marks;
            // Once the pieces have run out a mark is still counted, but the text after it stays in
            // the last piece.
            if (count < kMaxPieces) {
                pieces[count - 1].length = std::uint32_t(out) - pieces[count - 1].offset;
                pieces[count++] = LaidOutPiece{0.0f, 0.0f, std::uint32_t(out), 0};
            }
        } else if (kind == 's') {
            std::size_t spaces = 0;
            while (text[i] >= '0' && text[i] <= '9') {
                // Digits past the buffer's size are consumed without being added, so a very long
                // number cannot overflow and does not show up as text. "@s" without digits adds no
                // spaces.
                if (spaces < kRoom) spaces = spaces * 10 + std::size_t(text[i] - '0');
                ++i;
            }
            for (std::size_t k = 0; k < spaces && put(' '); ++k) {
            }
        } else if (kind == 't') {
            // With 3 characters out and one mark the column is 5, so three spaces lead to column
            // 8. A column already on a multiple of 8 moves on by a full 8.
            const std::size_t column = out + 2 * std::size_t(marks);  // a kept split mark is two columns
            std::size_t next = (column / 8 + 1) * 8;
            for (std::size_t c = column; c < next && put(' '); ++c) {
            }
        } else {
            put(kind);
        }
    }
    expanded[out] = '\0';
    pieces[count - 1].length = std::uint32_t(out) - pieces[count - 1].offset;
    // With an alignment outside 0 to 8 the box is ignored, and any pieces made above are merged
    // back into one.
    if (alignment < 0 || alignment > 8) {
        // Placed at the origin as one text (the marks leave nothing in the copy).
        pieces[0] = LaidOutPiece{0.0f, 0.0f, 0, std::uint32_t(out)};
        return 1;
    }
    // Alignments count along the rows of a 3 by 3 grid: 5 is row 1, column 2, the middle of the
    // right edge. A character is taken as 6 wide and 12 high, so row 1 of a box from 0 to 720
    // starts at 354.
    const std::int32_t row = alignment / 3, column = alignment % 3;
    const float y = row == 0 ? y0 : row == 1 ? (y0 + y1 - 12.0f) / 2.0f : y1 - 12.0f;
    // Columns of the text with its marks, as the gap counts them (each mark two).
    const float characters = float(out + 2 * std::size_t(marks));
    if (marks == 0) {
        // Ten characters are 60 wide, so centred between 0 and 1280 they start at 610. Text wider
        // than its box sticks out on both sides when centred.
        const float width = characters * 6.0f;
        pieces[0].x = column == 0 ? x0 : column == 1 ? (x0 + x1 - width) / 2.0f : x1 - width;
        pieces[0].y = y;
        return 1;
    }
    // Shares the width left over by the characters among the marks, so the column is not used
    // here. For "AB@_C@s3D" in a box 120 wide, 9 columns are counted, the gap is 120 - (54 - 12) =
    // 78, and the second piece starts at 12 + 78 = 90 and ends at 120.
    const float gap = (x1 - x0 - (characters * 6.0f - float(marks) * 12.0f)) / float(marks);
    float x = x0;
    for (std::int32_t p = 0; p < count; ++p) {
        pieces[p].x = x;
        pieces[p].y = y;
        x += float(pieces[p].length) * 6.0f + gap;
    }
    return count;
}

// Lays the text out in the box and queues each piece for the frame; drawTextNow is the form that
// draws at once.
void DebugDraw::drawText(const Vector& topLeft, const Vector& bottomRight, std::int32_t alignment, const char* text,
                         std::uint32_t colour) {
    char expanded[kExpandedBytes];
    LaidOutPiece pieces[kMaxPieces];
    const std::int32_t n = layoutText(text, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, alignment, expanded, pieces);
    for (std::int32_t p = 0; p < n; ++p) {
        // Pieces lie next to each other in the buffer without terminators, so each is copied
        // before it is passed on as a C string.
        const std::string piece(expanded + pieces[p].offset, pieces[p].length);
        drawScreenText(pieces[p].x, pieces[p].y, piece.c_str(), colour);
    }
}

// Reads and advances the position in one hold, so two threads printing at once get different
// lines. The position moves even while the debug switch is off and nothing is queued.
void DebugDraw::printLine(const char* text, std::int32_t colour) {
    std::int32_t y;
    {
        TextListHold hold;
        y = gPrintY;
        gPrintY += kPrintLineHeight;
    }
    // Called after the hold has ended because queueing the text takes the same strict lock.
    drawScreenText(float(kPrintLeft), float(y), text, colour == -1 ? 0xFFFFFFFFu : std::uint32_t(colour));
}

// Prints at the current position without moving it. After a printLine that is already the
// following line, so this text shares its line with the next printLine, not with the one before.
void DebugDraw::printSameLine(const char* text, std::int32_t colour) {
    std::int32_t y;
    {
        TextListHold hold;
        y = gPrintY;
    }
    drawScreenText(float(kPrintLeft), float(y), text, colour == -1 ? 0xFFFFFFFFu : std::uint32_t(colour));
}

// Has to be called for each new page of printed lines, since drawPrintedText does not rewind the
// position.
void DebugDraw::resetPrintLine() {
    TextListHold hold;
    gPrintY = kPrintTop;
}

std::int32_t DebugDraw::printPosition() {
    TextListHold hold;
    return gPrintY;
}

// Ends the frame's queued output: lines first, then the heading, the queued texts, the timed
// messages and the screen messages, so later ones lie on top. What was queued is gone afterwards
// even when there is no utility or text manager to draw it.
void DebugDraw::drawPrintedText(const char* heading) {
    namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
    namespace Text = RI::Util::DebugText;
    std::vector<DebugTextEntry> drawn;
    std::vector<ScreenLine> lines;
    {
        TextListHold hold;
        // Swapping takes the whole list in one short hold and leaves an empty one for texts queued
        // while this frame is being drawn.
        drawn.swap(screenList());
        lines.swap(lineList());
        gOverflowSaid = false;
    }
    if (RI::Util::Utility* u = RI::Util::Utility::Get(); u != nullptr && !lines.empty()) {
        // A scene is opened here if none is running, and just that one is ended again; a caller's
        // own scene stays open.
        const bool inScene = RI::InScene();
        if (!inScene) {
            RI::SetBackBufferAsTarget();
            RI::BeginScene();
        }
        selectLayerMode(1);
        for (const ScreenLine& l : lines) u->DrawLine2D(l.x0, l.y0, l.x1, l.y1, l.colour);
        // Mode 0 closes the line batch, which must happen before the scene ends and before the
        // text manager starts.
        selectLayerMode(0);
        if (!inScene) RI::EndScene();
    }
    Text::DebugTextManager* manager = Text::DebugTextManager::Get();
    // The on-screen messages the reports listed, while they last and the reports are on.
    struct Shown {
        std::string text;
        float x, y;
        std::uint32_t colour;  // red in the low byte
    };
    std::vector<Shown> shown;
    if (manager && (debugOptionWord(kDebugReportsWord) & kDebugReportsSwitch)) {
        const std::int32_t rows = screenMessageRowCount();
        for (std::int32_t row = 0; row < rows; ++row) {
            ScreenMessage m;
            char text[kScreenTextLength + 1];
            // A row can disappear between the count and this call, in which case it is skipped.
            if (!getScreenMessage(row, &m, text, sizeof text)) continue;
            // Reports put a code page 932 role name before a message written in UTF-8; the
            // font draws code page 932.
            shown.push_back({shiftJisCopy(text), float(m.x), float(m.y), m.colour});
        }
    }
    // Expired messages are freed every frame, drawn or not.
    const std::vector<TimedMessageView> timed = timedMessages();
    // A heading alone is enough to draw; without one and with all the lists empty no scene is
    // opened.
    if (!manager || (!heading && drawn.empty() && shown.empty() && timed.empty())) return;
    // The text manager takes red in the low byte.
    auto bytes = [](std::uint32_t argb) {
        // Swaps red and blue and leaves green and alpha in place: 0xFF112233 becomes 0xFF332211.
        return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16) | (argb & 0xFF000000u);
    };
    const bool inScene = RI::InScene();
    if (!inScene) {
        RI::SetBackBufferAsTarget();
        RI::BeginScene();
    }
    manager->Begin();
    // The heading stands on the line above the first printed one.
    if (heading) manager->Print(heading, float(kPrintLeft), float(kPrintTop - kPrintLineHeight), 0xFFFFFFFFu);
    for (const DebugTextEntry& t : drawn) manager->Print(t.text, float(t.x), float(t.y), bytes(t.colour));
    for (const TimedMessageView& m : timed) manager->Print(m.text.c_str(), m.x, m.y, bytes(m.colour));
    // Copies of the texts (a row may be freed meanwhile); their colours have red in the low byte.
    for (const Shown& m : shown) manager->Print(m.text.c_str(), m.x, m.y, m.colour);
    manager->End();
    if (!inScene) RI::EndScene();
}

// Guarded by gLock. Filled by the box form of drawText2D and emptied by takeDrawnTextBoxes.
std::vector<testing::DrawnText>& keptTextBoxes() {
    static std::vector<testing::DrawnText> kept;
    return kept;
}
bool gViewportOverridden = false;
float gViewportOverride[4] = {0.0f, 0.0f, 0.0f, 0.0f};

namespace testing {
// Resetting the count is enough: lookups stop at it, and later registrations write over the old
// entries.
void resetDrawGroups() {
    gLock.Enter();
    gGroupCount = 0;
    gLock.Leave();
}
std::vector<DrawnShape> takeDrawnShapes() {
    gLock.Enter();
    std::vector<DrawnShape> taken;
    taken.swap(keptShapes());
    gLock.Leave();
    return taken;
}
std::vector<DrawnText> takeDrawnTextBoxes() {
    gLock.Enter();
    std::vector<DrawnText> taken;
    taken.swap(keptTextBoxes());
    gLock.Leave();
    return taken;
}
// A null rect switches the override off and sets the stored values to zero.
void setViewportOverride(const float* rect) {
    gLock.Enter();
    gViewportOverridden = rect != nullptr;
    for (int i = 0; i < 4; ++i) gViewportOverride[i] = rect != nullptr ? rect[i] : 0.0f;
    gLock.Leave();
}
// Takes the kept texts and also empties the frame's texts and lines, so none of them reach the
// next drawPrintedText.
std::vector<std::string> takeDrawnTexts() {
    TextListHold hold;
    std::vector<std::string> taken;
    taken.swap(texts());
    screenList().clear();
    lineList().clear();
    gOverflowSaid = false;
    return taken;
}
}  // namespace testing

namespace {

namespace Util = Varn::Kiva::Engine::Dw::RenderInterface::Util;

// Which batch is open on the utility: 1 for primitives, 2 for text, 0 for none. selectLayerMode is
// the one place that changes it, which keeps each begin paired with its end.
std::uint32_t gLayerMode = 0;

// The utility, once the debug-drawing switch is on and the mode is selected; else null.
Util::Utility* drawing(std::uint32_t mode) {
    // Checked first so that nothing is opened while the switch is off. The batch opened below
    // stays open after the caller has drawn, and is closed by the next change of mode.
    if (!(debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch)) return nullptr;
    DebugDraw::selectLayerMode(mode);
    return Util::Utility::Get();
}

}  // namespace

// Closes the open batch before it opens the other one: going from 1 to 2 ends the primitives and
// then begins the text. A mode other than 1 or 2, or a missing utility, leaves no batch recorded
// as open.
void DebugDraw::selectLayerMode(std::uint32_t mode) {
    Util::Utility* u = Util::Utility::Get();
    // The same mode again: the open batch stays open (ending it would flush it early).
    if (u && mode == gLayerMode && (mode == 1 || mode == 2)) return;
    if (u) {
        if (gLayerMode == 1) u->EndPrimitives();
        if (gLayerMode == 2) u->EndText();
    }
    gLayerMode = u && (mode == 1 || mode == 2) ? mode : 0;
    if (gLayerMode == 1) u->BeginPrimitives();
    if (gLayerMode == 2) u->BeginText();
}

std::uint32_t DebugDraw::layerMode() { return gLayerMode; }

// Accepts a single first byte or a complete two-byte code. Below 0x100 it tells whether another
// byte follows: 0x83 is true, 0x41 is false.
bool DebugDraw::isDoubleByteCode(std::uint32_t code) {
    if (code < 0x100) return (code >= 0x81 && code <= 0x9F) || (code >= 0xE0 && code <= 0xEF);
    return (code >= 0x8140 && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEFFC);
}

namespace {
std::atomic<std::uint32_t> gDebugSetting{0};
}  // namespace
std::uint32_t DebugDraw::getDebugSetting() { return gDebugSetting.load(); }

// Returns false when the application, its effects manager or the world does not exist yet.
bool DebugDraw::setEffectsRunning(bool running) {
    namespace Fw = Varn::Kiva::Engine::Fw::Framework;
    Fw::Framework* app = Fw::GetApplication();
    auto* effects = app != nullptr ? app->GetVfxManager() : nullptr;
    auto* world = effects != nullptr ? effects->GetKivaWorld() : nullptr;
    if (world == nullptr) {
        static std::atomic<bool> said{false};
        // The exchange lets one caller through, so repeated calls without a world print a single
        // message.
        if (!said.exchange(true)) debugPrintf("[Debug] no effects world to run or stop\n");
        return false;
    }
    // The flag means stopped, hence the inversion.
    world->SetFlag(world->kFlagStopped, !running);
    return true;
}
void DebugDraw::setDebugSetting(std::uint32_t word) { gDebugSetting.store(word); }

void DebugDraw::drawText2D(float x, float y, const char* text, const float colour[4]) {
    if (Util::Utility* u = drawing(2)) u->DrawText(x, y, text, colour, 0x0A);
}

void DebugDraw::drawText2D(const Vector& a, const Vector& b, std::int32_t alignment, const char* text,
                           const float colour[4]) {
    // Returns before anything is recorded, so the kept lists show what would be drawn with the
    // switch on.
    if (text == nullptr || !(debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch)) return;
    const std::int32_t column = alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
    const std::int32_t row = alignment >= 0 && alignment <= 8 ? alignment / 3 : 0;
    // The width is taken from the raw text, markup included. This position is recorded for any
    // text but used for drawing just when there is no "@".
    const float width = 6.0f * float(std::strlen(text)), height = 12.0f;
    const float x = column == 0 ? a.x : column == 1 ? (a.x + b.x - width) / 2.0f : b.x - width;
    const float y = row == 0 ? a.y : row == 1 ? (a.y + b.y - height) / 2.0f : b.y - height;
    // gLock is left before the text-list lock is taken, so the two are not nested. Both records
    // are made before the utility is asked for, so they exist even when it is null.
    gLock.Enter();
    if (keptTextBoxes().size() < kKeptTexts) {
        testing::DrawnText kept{text, a.x, a.y, b.x, b.y, alignment, {colour[0], colour[1], colour[2], colour[3]}, x, y};
        keptTextBoxes().push_back(std::move(kept));
    }
    gLock.Leave();
    {
        TextListHold hold;
        if (texts().size() < kKeptTexts) texts().push_back(text);
    }
    Util::Utility* u = drawing(2);
    if (u == nullptr) return;
    if (std::strchr(text, '@') == nullptr) {
        u->DrawText(x, y, text, colour, 0x0A);
        return;
    }
    // Marked-up labels ("name@_value@s5") are laid out as drawText lays them out.
    char expanded[kExpandedBytes];
    LaidOutPiece pieces[kMaxPieces];
    const std::int32_t n = layoutText(text, a.x, a.y, b.x, b.y, alignment, expanded, pieces);
    for (std::int32_t p = 0; p < n; ++p) {
        const std::string piece(expanded + pieces[p].offset, pieces[p].length);
        u->DrawText(pieces[p].x, pieces[p].y, piece.c_str(), colour, 0x0A);
    }
}

void DebugDraw::getViewport(float out[4]) {
    gLock.Enter();
    const bool overridden = gViewportOverridden;
    // The override is copied out under the lock, so a caller cannot get half of an old rectangle
    // and half of a new one. Without an override the values are replaced below by the full screen.
    for (int i = 0; i < 4; ++i) out[i] = gViewportOverride[i];
    gLock.Leave();
    if (overridden) return;
    out[0] = out[1] = 0.0f;
    out[2] = float(getScreenWidth());
    out[3] = float(getScreenHeight());
}

std::int32_t getScreenWidth() {
    const auto* c = Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    // The fallback while the framework has no configuration; getScreenHeight does the same with
    // 720.
    return c != nullptr ? std::int32_t(c->screenWidth) : 1280;
}

std::int32_t getScreenHeight() {
    const auto* c = Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    return c != nullptr ? std::int32_t(c->screenHeight) : 720;
}

void DebugDraw::drawRectangle(float x0, float y0, float x1, float y1, const float colour[4], std::int32_t filled) {
    // The shape is recorded before drawing and does not depend on the utility, so a run without a
    // renderer can still inspect it.
    if (debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch) keepShape(true, x0, y0, x1, y1, colour);
    if (Util::Utility* u = drawing(1)) u->DrawRectangle(x0, y0, x1, y1, colour, filled);
}

void DebugDraw::drawLine2D(float x0, float y0, float x1, float y1, const float colour[4]) {
    if (debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch) keepShape(false, x0, y0, x1, y1, colour);
    if (Util::Utility* u = drawing(1)) u->DrawLine2D(x0, y0, x1, y1, colour);
}

void DebugDraw::drawSphere(const Matrix44& matrix, float radius, const float colour[4], bool wire) {
    // Takes just the position from the matrix: its rotation and scale do not change the sphere.
    if (Util::Utility* u = drawing(1)) u->DrawSphere(matrix.row[3], radius, colour, !wire);
}

void DebugDraw::drawMarkerAt(const Vector& position, float radius, const float colour[4], bool wire) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(position.x, position.y, position.z, 1.0f);
    drawSphere(m, radius, colour, wire);
}

// The axis is used as given, so it should have length 1. With centre 0, axis (0, 1, 0) and length
// 10 the ends lie at y -5 and 5; an axis twice as long would put them at -10 and 10.
void DebugDraw::drawCylinder(const Vector& centre, const Vector& axis, float length, float radius,
                             const float colour[4], bool wire) {
    Util::Utility* u = drawing(1);
    if (!u) return;
    const float h = length / 2.0f;
    const Vector p0(centre.x - axis.x * h, centre.y - axis.y * h, centre.z - axis.z * h, 1.0f);
    const Vector p1(centre.x + axis.x * h, centre.y + axis.y * h, centre.z + axis.z * h, 1.0f);
    u->DrawCylinder(p0, p1, radius, colour, !wire);
}

// The extent is half the size on each axis: (1, 2, 3) gives a box of 2 by 4 by 6 around the
// matrix's origin, turned and moved by the matrix.
void DebugDraw::drawBox(const Matrix44& matrix, const Vector& extent, const float colour[4], bool wire) {
    if (Util::Utility* u = drawing(1))
        u->DrawBox(Vector(-extent.x, -extent.y, -extent.z, 1.0f), Vector(extent.x, extent.y, extent.z, 1.0f), &matrix,
                   colour, !wire);
}

// Draws rows 0, 1 and 2 in red, green and blue from the position in row 3. The rows are not
// normalised, so a scaled matrix shows longer or shorter axes.
void DebugDraw::drawAxes(const Matrix44& matrix, float length) {
    Util::Utility* u = drawing(1);
    if (!u) return;
    static const float kColours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const Vector& origin = matrix.row[3];
    for (int i = 0; i < 3; ++i) {
        const Vector& r = matrix.row[i];
        u->DrawLine(origin, Vector(origin.x + r.x * length, origin.y + r.y * length, origin.z + r.z * length, 1.0f),
                    kColours[i]);
    }
}

void DebugDraw::drawLine(const Vector& p0, const Vector& p1, const float colour[4]) {
    if (Util::Utility* u = drawing(1)) u->DrawLine(p0, p1, colour);
}

// Replaces the rectangle's first two values with an anchor on a 3 by 3 grid plus an offset, but
// adds to the last two, which the caller must have set. Type 5 with width 200 and height 100 gives
// x = 2 * 200 / 2 = 200 and y = 1 * 100 / 2 = 50. A type above 8 anchors at 0, 0.
void DebugDraw::anchorRect(float rect[4], std::uint32_t type, float width, float height, float dx, float dy,
                           float dz, float dw) {
    float x = 0.0f, y = 0.0f;
    if (type <= 8) {
        x = float(type % 3) * width / 2.0f;
        y = float(type / 3) * height / 2.0f;
    }
    rect[0] = x + dx;
    rect[1] = y + dy;
    rect[2] += dz;
    rect[3] += dw;
}

void* DebugDraw::addTimedPosition(float, const Vector&, const float*, float, std::uint32_t) { return nullptr; }

DebugDraw::DrawPositionTimer::DrawPositionTimer() = default;
DebugDraw::DrawPositionTimer::~DrawPositionTimer() = default;

// Takes the first free slot, or returns null when the switch is off or all slots are in use. The
// pointer leads into the timer's own table: once the time is up, draw clears the slot and a later
// add may reuse it.
DebugDraw::PositionTimer* DebugDraw::DrawPositionTimer::add(std::uint32_t durationMs, const Vector& from,
                                                            const Vector& to, const char* name, const char* text) {
    if (!(debugOptionWord(kDebugDrawWord) & kDebugDrawSwitch)) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    for (PositionTimer& t : timers_) {
        if (t.used) continue;
        // Starting from a fresh record gives the fields not set below, such as the colour, their
        // defaults again.
        t = PositionTimer{};
        t.used = true;
        t.startMs = plat::os::milliseconds();
        t.durationMs = durationMs;
        t.position = from;
        t.target = to;
        // snprintf cuts a long name to the array and terminates it.
        std::snprintf(t.name, sizeof t.name, "%s", name != nullptr ? name : "");
        std::snprintf(t.text, sizeof t.text, "%s", text != nullptr ? text : "");
        return &t;
    }
    return nullptr;
}

std::int32_t DebugDraw::DrawPositionTimer::draw() {
    std::lock_guard<std::mutex> hold(lock_);
    const std::uint32_t now = plat::os::milliseconds();
    std::int32_t shown = 0;
    for (PositionTimer& t : timers_) {
        if (!t.used) continue;
        // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0
        // to 0x10 is 32 ms. A duration of 0 ends at the first draw without being shown.
        if (now - t.startMs >= t.durationMs) {
            t = PositionTimer{};
            continue;
        }
        ++shown;
        DebugDraw::drawLine(t.position, t.target, t.colour);
        DebugDraw::drawMarkerAt(t.position, kMarkerRadius, t.colour, true);
    }
    return shown;
}

// A timer whose time is up is still counted until draw has cleared it.
std::int32_t DebugDraw::DrawPositionTimer::usedCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::int32_t n = 0;
    for (const PositionTimer& t : timers_) n += t.used ? 1 : 0;
    return n;
}

void DebugDraw::DrawPositionTimer::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    for (PositionTimer& t : timers_) t = PositionTimer{};
}

DebugDraw::DrawPositionTimer& DebugDraw::drawPositionTimer() {
    static DrawPositionTimer timers;
    return timers;
}

DebugDraw::PositionTimer* DebugDraw::addDebugPositionTimer(std::uint32_t durationMs, const Vector& from,
                                                           const Vector& to, const char* name, const char* text) {
    return drawPositionTimer().add(durationMs, from, to, name, text);
}

std::uint32_t DebugDraw::toColor32(const float colour[4]) { return Varn::Kiva::Engine::Math::toColorBytes(colour); }

// The queue has two separate tables: add fills added_, while drawOverlap fills slots_, which
// drawQueued draws and empties.
DebugOverlapQueue& DebugOverlapQueue::instance() {
    static DebugOverlapQueue queue;
    return queue;
}

void DebugOverlapQueue::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    // Clearing the mark is enough, since add writes the whole record when it reuses the place.
    // Overlaps waiting in slots_ are not touched.
    for (Added& a : added_) a.used = false;
}

// False when all places are taken; the new record is then dropped and the older ones stay.
bool DebugOverlapQueue::add(const DebugDraw::Vector& from, const DebugDraw::Vector& to, float radius, std::uint64_t first,
                            std::uint64_t second, std::int32_t kind) {
    std::lock_guard<std::mutex> hold(lock_);
    for (Added& a : added_) {
        if (a.used) continue;
        a.used = true;
        a.record = DebugOverlapRecord{from, to, radius, first, second, kind};
        return true;
    }
    return false;
}

// Queues the overlap for the next drawQueued. The lock's scope ends before the warning below, so
// writing to the engine log does not hold up other threads.
bool DebugOverlapQueue::drawOverlap(const DebugOverlapRecord& record) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (Slot& slot : slots_) {
            if (slot.queued) continue;
            slot.queued = true;
            slot.record = record;
            return true;
        }
    }
    // "The overlap debug-draw queue is over its capacity", as the engine log has it.
    Varn::Kiva::Engine::EngineLog(
        "[warning]\x83\x49\x81\x5b\x83\x6f\x81\x5b\x83\x89\x83\x62\x83\x76\x83\x66\x83\x6f\x83\x62\x83\x4f"
        "\x95\x60\x89\xe6\x97\x70\x83\x4c\x83\x85\x81\x5b\x82\xcc\x97\x65\x97\xca\x82\xf0\x92\xb4\x82\xa6"
        "\x82\xdc\x82\xb5\x82\xbd[DebugOverlapDraw::DrawOverlap()]\n\n",
        3);
    return false;
}

std::int32_t DebugOverlapQueue::drawQueued() {
    // As large as the slot table, so taking each slot at most once cannot overrun it.
    DebugOverlapRecord taken[kSlots];
    std::int32_t n = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (Slot& slot : slots_)
            if (slot.queued) {
                // Slots are copied and freed under the lock and drawn after it, so other threads
                // can queue new overlaps during the drawing.
                taken[n++] = slot.record;
                slot = Slot{};
            }
    }
    static const float kColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    for (std::int32_t i = 0; i < n; ++i) {
        DebugDraw::drawLine(taken[i].from, taken[i].to, kColour);
        DebugDraw::drawMarkerAt(taken[i].to, taken[i].radius, kColour, true);
    }
    return n;
}

std::int32_t DebugOverlapQueue::queuedCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::int32_t n = 0;
    for (const Slot& slot : slots_) n += slot.queued ? 1 : 0;
    return n;
}

std::int32_t DebugOverlapQueue::addedCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::int32_t n = 0;
    for (const Added& a : added_) n += a.used ? 1 : 0;
    return n;
}

namespace {
// Set from outside and used up by the next recording step, one attempt for each time it is set.
std::atomic<bool> gRecorderTrigger{false};
}  // namespace

void ViewerSampleRecorder::setTrigger(bool on) { gRecorderTrigger.store(on); }
bool ViewerSampleRecorder::trigger() { return gRecorderTrigger.load(); }

// Finds the start times of the two frames before the current one and passes them on. Without a
// profiler or its first thread set both stay 0, which the other overload reads as a rate of 0.
void ViewerSampleRecorder::step() {
    namespace Common = Varn::Kiva::Engine::Common;
    std::uint64_t start1 = 0, start2 = 0;
    if (const Common::TaskProfiler* profiler = Common::GetTaskProfiler())
        if (const Common::ProfileBufferSet* main = profiler->GetThreadSet(0)) {
            const auto back = [&](std::int32_t k) {
                // The mask wraps the index backwards and needs a buffer count that is a power of
                // two: with four buffers, current 0 and k 1, -1 & 3 is 3.
                return main->buffers[(main->current - k) & (Common::ProfileBufferSet::kBufferCount - 1)].frameStart;
            };
            start1 = back(1);
            start2 = back(2);
        }
    step(start1, start2, debugSettingValue(kThresholdSetting), DebugDraw::Vector());
}

void ViewerSampleRecorder::step(std::uint64_t frameStart1, std::uint64_t frameStart2, std::int32_t threshold,
                                const DebugDraw::Vector& sample) {
    // The exchange uses up the trigger even if a check below rejects the sample.
    if (!gRecorderTrigger.exchange(false)) return;
    const std::uint64_t span = frameStart1 - frameStart2;
    const double rate = frameStart1 == frameStart2 ? 0.0 : 1000000.0 / double(span);
    // Records just while the rate is below the threshold: a span of 16,667 gives about 60, which a
    // threshold of 60 turns away. A threshold of 0 switches the check off.
    if (threshold != 0 && std::llround(rate) >= threshold) return;
    const float dx = sample.x - anchor.x, dy = sample.y - anchor.y, dz = sample.z - anchor.z;
    // The anchor is the first sample of a run. A sample farther from it than kRestartDistance
    // throws the run away and starts a new one with itself.
    if (reset || std::sqrt(dx * dx + dy * dy + dz * dz) > kRestartDistance) {
        anchor = sample;
        reset = false;
        count = 1;
        samples[0] = sample;
        return;
    }
    if (count >= kSamples) return;
    // A sample is kept when its direction from the origin differs by more than this angle from the
    // direction of each sample already kept.
    const float limit = kAngleConstant / 3.0f;
    const float len = std::sqrt(sample.x * sample.x + sample.y * sample.y + sample.z * sample.z);
    for (std::int32_t i = 0; i < count; ++i) {
        const DebugDraw::Vector& h = samples[i];
        const float hl = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
        const float c = (sample.x * h.x + sample.y * h.y + sample.z * h.z) / (len * hl);
        // Rounding can push the cosine of two nearly equal directions just past 1, where acos
        // gives no number; the clamp prevents that.
        if (std::acos(std::clamp(c, -1.0f, 1.0f)) <= limit) return;
    }
    samples[count++] = sample;
}

void DebugDraw::resetRenderState() { Varn::Kiva::Engine::Dw::RenderInterface::ResetDebugPassState(); }

void DebugDraw::setAlphaTest(std::int32_t index, float reference) {
    // The engine's comparison indices 0-7 are the device's comparisons 1-8.
    if (index < 0 || index > 7) return;
    Varn::Kiva::Engine::Dw::RenderInterface::SetAlphaFunction(std::uint32_t(index), reference);
}

bool DebugDraw::isDebugPassMode4() { return Varn::Kiva::Engine::Dw::RenderInterface::GetDebugPassMode() == 4; }

namespace {
// 0xAARRGGBB as four floats 0..1.
void floatsOf(std::uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFFu) / 255.0f;
    out[1] = float((argb >> 8) & 0xFFu) / 255.0f;
    out[2] = float(argb & 0xFFu) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}
}  // namespace

void DebugDraw::drawText3d(float x, float y, const char* text, std::uint32_t colour) {
    float c[4];
    floatsOf(colour, c);
    drawText3d(x, y, text, c);
}

// Draws at once in the text batch, at the given x and y without any projection, and keeps no
// record. A null text is ignored.
void DebugDraw::drawText3d(float x, float y, const char* text, const float colour[4]) {
    if (text == nullptr) return;
    if (Util::Utility* u = drawing(2)) u->DrawText(x, y, text, colour, 0x0A);
}

void DebugDraw::drawQuad(const float corners[8], std::uint32_t colour, std::int32_t mode) {
    float c[4];
    floatsOf(colour, c);
    // A nonzero mode fills the quad; 0 draws its outline.
    if (Util::Utility* u = drawing(1)) u->DrawQuad2D(corners, c, mode != 0);
}

void DebugDraw::drawQuadOutline(const float corners[8], std::uint32_t colour, float lineWidth) {
    float c[4];
    floatsOf(colour, c);
    Util::Utility* u = drawing(1);
    if (!u) return;
    // Put as a negation so that a width that is not a number also takes the thin outline.
    if (!(lineWidth > 1.0f)) {
        u->DrawQuad2D(corners, c, false);
        return;
    }
    // A wide outline: each edge a filled band of the line width about it.
    const float half = lineWidth / 2.0f;
    for (int i = 0; i < 4; ++i) {
        const float x0 = corners[i * 2], y0 = corners[i * 2 + 1];
        // The remainder joins the last corner back to the first, closing the outline.
        const float x1 = corners[((i + 1) % 4) * 2], y1 = corners[((i + 1) % 4) * 2 + 1];
        const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
        // Two equal corners have no direction, and the division below would be by zero.
        if (length <= 0.0f) continue;
        // The edge turned by a quarter and scaled to half the width. For (0, 0) to (10, 0) with
        // width 4 it is (0, 2), so the band runs from y 2 to y -2.
        const float nx = -dy / length * half, ny = dx / length * half;
        // The corners go round the band, out along one side and back along the other, so that the
        // quad does not cross itself.
        const float band[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
        u->DrawQuad2D(band, c, true);
    }
}

void DebugDraw::drawTextNow(const Vector& topLeft, const Vector& bottomRight, std::int32_t alignment, const char* text,
                            std::uint32_t colour) {
    float c[4];
    floatsOf(colour, c);
    drawTextNow(topLeft, bottomRight, alignment, text, c);
}

void DebugDraw::drawTextNow(const Vector& topLeft, const Vector& bottomRight, std::int32_t alignment, const char* text,
                            const float colour[4]) {
    if (!collecting()) return;
    char expanded[kExpandedBytes];
    LaidOutPiece pieces[kMaxPieces];
    const std::int32_t n = layoutText(text, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y, alignment, expanded, pieces);
    for (std::int32_t p = 0; p < n; ++p) {
        const std::string piece(expanded + pieces[p].offset, pieces[p].length);
        // Asking for the utility for each piece costs no flush, since the text batch is already
        // open after the first.
        if (Util::Utility* u = drawing(2)) u->DrawText(pieces[p].x, pieces[p].y, piece.c_str(), colour, 0x0A);
    }
}

// ---- Timed messages ----

namespace {

// Under the debug lock.
DebugDraw::TimedMessage* gFirstMessage = nullptr;
// Both ends are null while the list is empty; adding and unlinking keep them in step.
DebugDraw::TimedMessage* gLastMessage = nullptr;

// A message without a neighbour on one side is at that end of the list, so the list's own pointer
// is changed instead.
void unlinkNoLock(DebugDraw::TimedMessage* m) {
    (m->previous ? m->previous->next : gFirstMessage) = m->next;
    (m->next ? m->next->previous : gLastMessage) = m->previous;
    m->next = m->previous = nullptr;
}

// Unlinks before freeing because the neighbours are found through the message itself. The caller
// must not touch the message afterwards.
void releaseNoLock(DebugDraw::TimedMessage* m) {
    unlinkNoLock(m);
    freeDebugHeap(m->text);
    freeDebugHeap(m);
}

// Compares addresses without reading through the given pointer, so it can be asked about a message
// that has already been freed.
bool listedNoLock(const DebugDraw::TimedMessage* m) {
    for (const DebugDraw::TimedMessage* at = gFirstMessage; at; at = at->next)
        if (at == m) return true;
    return false;
}

}  // namespace

// Appends a message that the list owns: it is freed when its time is up, through freeTimedMessage
// or by a clear. Returns null when there is no memory for it. If just the text cannot be copied,
// the message is still listed but timedMessages does not show it.
DebugDraw::TimedMessage* DebugDraw::addTimedMessage(const Vector& position, std::uint32_t colour, const char* text,
                                                    std::uint32_t durationMs, std::int32_t value) {
    TextListHold hold;
    auto* m = static_cast<TimedMessage*>(allocateDebugHeap(std::int32_t(sizeof(TimedMessage))));
    if (m == nullptr) return nullptr;
    const std::uint32_t now = plat::os::milliseconds();
    *m = TimedMessage{nullptr, gLastMessage, {position.x, position.y, position.z, position.w}, nullptr,
                      now, now + durationMs, colour, value, 0};
    if (text != nullptr) {
        const std::size_t length = std::strlen(text);
        if (auto* copy = static_cast<char*>(allocateDebugHeap(std::int32_t(length + 1)))) {
            std::memcpy(copy, text, length + 1);
            m->text = copy;
        }
    }
    (gLastMessage ? gLastMessage->next : gFirstMessage) = m;
    gLastMessage = m;
    return m;
}

DebugDraw::TimedMessage* DebugDraw::addCentredMessage(const char* text, std::uint32_t durationMs, std::int32_t value) {
    const float characters = text != nullptr ? float(std::strlen(text)) : 0.0f;
    const Vector centre(float(getScreenWidth()) / 2.0f - 3.0f * characters, float(getScreenHeight()) / 2.0f - 6.0f,
                        0.0f, 0.0f);
    return addTimedMessage(centre, 0xFFFFFFFFu, text, durationMs, value);
}

void DebugDraw::freeTimedMessage(TimedMessage* message) {
    if (message == nullptr) return;
    // One hold covers both the search and the release, so the message cannot expire between them.
    TextListHold hold;
    // A message already freed (its time was up) is not freed twice.
    if (listedNoLock(message)) releaseNoLock(message);
}

void DebugDraw::showMessage(const char* text, std::uint32_t durationMs, std::uint32_t colour, bool quiet) {
    // The list keeps its own lock; its print and the warning-file queue run outside it.
    static const int kQuiet = 0;
    addScreenMessage(text, colour, durationMs, quiet ? &kQuiet : nullptr);
}

// Frees the messages whose time is up and returns the others that have a text, oldest first.
// drawPrintedText relies on this call to keep the list from growing.
std::vector<TimedMessageView> timedMessages() {
    std::vector<TimedMessageView> out;
    TextListHold hold;
    const std::uint32_t now = plat::os::milliseconds();
    for (DebugDraw::TimedMessage* m = gFirstMessage; m;) {
        // Read before the message may be freed below.
        DebugDraw::TimedMessage* next = m->next;
        // The signed difference works across a wrap of the counter: at 100 with an end of 600 it
        // is -500 and the message stays. Durations must stay below 2^31 ms, or the message counts
        // as expired at once.
        if (std::int32_t(now - m->endMs) >= 0)
            releaseNoLock(m);
        else if (m->text != nullptr)
            out.push_back({m->text, m->position[0], m->position[1], m->colour});
        m = next;
    }
    return out;
}

// ---- Small services ----

void setZero(Varn::Kiva::Engine::Math::Vector& vector) { vector = Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f); }
// The record must have at least 20 writable bytes.
void zeroRecord20(void* record) { std::memset(record, 0, 20); }
std::int32_t* storeInt(std::int32_t* where, std::int32_t value) {
    *where = value;
    // Returning the address lets the store be used inside a larger expression.
    return where;
}

namespace testing {
void clearTimedMessages() {
    // One hold for the whole loop; each release moves the first pointer on, so the loop ends with
    // an empty list.
    TextListHold hold;
    while (gFirstMessage) releaseNoLock(gFirstMessage);
}
// Exercises the strict take: the second hold on the same thread is the case that stops the
// program.
void takeDebugLockTwice() {
    TextListHold first;
    TextListHold second;
}
}  // namespace testing

}  // namespace vireo::debug
