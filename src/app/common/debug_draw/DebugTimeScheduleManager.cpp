/*
 * Lays the selected schedule out as five text lines whose columns line up. drawScheduleTable needs
 * the schedule, its state and a printer; it prints the headings and names, then an hour scale
 * above the time line. formatTimeLine splits the 48 marks between two strings of equal width,
 * which are printed at the same spot in two colours so that the current cell stands out. The cell
 * to single out comes from currentCell, and cellOf makes every mark exactly two columns wide.
 */
#include <app/common/debug_draw/DebugTimeScheduleManager.h>

#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/DebugText.h>

#include <cstdio>
#include <cstring>

namespace vireo::DebugMenu {
namespace {

using Gf::WorldTime;
namespace Text = ::Varn::Kiva::Engine::Dw::RenderInterface::Util::DebugText;

constexpr float kHeaderColour[4] = {0.678f, 1.0f, 0.184f, 1.0f};  // yellow-green
constexpr float kNamesColour[4] = {0.878f, 0.878f, 0.878f, 1.0f};  // light grey
constexpr float kScaleColour[4] = {0.529f, 0.808f, 0.980f, 1.0f};  // light blue
constexpr float kCellColour[4] = {0.878f, 0.502f, 0.878f, 1.0f};   // orchid
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr const char* kYes = "\x81\x9B";  // ○
constexpr const char* kNo = "\x81\x7E";   // ×

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// The first 15 characters of a 16-byte name.
void name16(const char* text, char out[16]) {
    std::snprintf(out, 16, "%s", orEmpty(text));
}

// The two columns of a mark: a Shift_JIS pair, or up to two single bytes padded with spaces.
void cellOf(const char* mark, char out[2]) {
    // The blanks go in first, so each early return leaves a blank cell and a one-byte mark such as
    // "A" becomes "A ".
    out[0] = out[1] = ' ';
    if (mark == nullptr || mark[0] == '\0') return;
    const auto lead = static_cast<unsigned char>(mark[0]);
    // These are the Shift_JIS lead-byte ranges. Half-width katakana (0xA1 to 0xDF) lie between
    // them and count as single bytes.
    const bool pair = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
    if (pair && mark[1] == '\0') return;  // a lead byte alone is no character
    out[0] = mark[0];
    if (mark[1] != '\0') out[1] = mark[1];
}

std::uint32_t bytesOf(const float c[4]) { return ::Varn::Kiva::Engine::Math::toColorBytes(c); }

}  // namespace

std::int32_t DebugTimeScheduleManager::currentCell(WorldTime now) {
    // The cell whose start lies at most 30 minutes behind now on the clock.
    for (std::int32_t cell = 0; cell < kCells; ++cell) {
        // The range is half open, so neighbouring cells never both match: 13:45 is 15 minutes past
        // the start of cell 27 (13:30), while 14:00 is a full 30 minutes past it and belongs to
        // cell 28.
        const std::int64_t ahead = WorldTime::clockDifference(WorldTime(cell * kCellTicks), now);
        if (ahead >= 0 && ahead < kCellTicks) return cell;
    }
    return 0;
}

void DebugTimeScheduleManager::formatTimeLine(const IDebugTimeSchedule& schedule, WorldTime now,
                                              char normal[kTextBytes], char highlight[kTextBytes]) {
    // Midnight of the day now falls in, so the marks are asked for that day and not for day 0.
    const std::int64_t dayStart = now.ticks - WorldTime::timeOfDay(now);
    const std::int32_t current = currentCell(now);
    // Indent and cells take 2 + 96 = 98 bytes; the terminator goes to index 98, within kTextBytes.
    std::memset(normal, ' ', 2 + 2 * kCells);
    std::memset(highlight, ' ', 2 + 2 * kCells);
    for (std::int32_t cell = 0; cell < kCells; ++cell) {
        char mark[2];
        cellOf(schedule.markAt(WorldTime(dayStart + cell * kCellTicks)), mark);
        char* into = cell == current ? highlight : normal;
        // Exactly two bytes are copied because mark has no terminator. Cell 27 fills columns 56
        // and 57.
        std::memcpy(into + 2 + 2 * cell, mark, 2);
    }
    normal[2 + 2 * kCells] = '\0';
    highlight[2 + 2 * kCells] = '\0';
}

void DebugTimeScheduleManager::drawScheduleTable(std::int32_t x, std::int32_t y) const {
    const IDebugTimeSchedule* schedule = getSchedule(selected_);
    const IDebugTimeScheduleState* state = getState(selected_);
    Text::DebugTextManager* printer = Text::DebugTextManager::Get();
    if (schedule == nullptr || state == nullptr || printer == nullptr) return;
    const float left = float(x + 2);
    auto line = [&](std::int32_t row) { return float(y + row * kLineHeight); };

    printer->Print("  IdName            ScheduleName    OldScheduleName ChangeDay Change6Hour", left, line(0),
                   bytesOf(kHeaderColour));

    char id[16], current[16], old[16], text[kTextBytes];
    name16(schedule->idName(), id);
    name16(schedule->scheduleName(), current);
    name16(schedule->oldScheduleName(), old);
    const char* day = state->query(IDebugTimeScheduleState::kChangeDay) ? kYes : kNo;
    const char* sixHour = state->query(IDebugTimeScheduleState::kChangeSixHour) ? kYes : kNo;
    std::snprintf(text, sizeof text, "  %-16s  %-16s %-16s  %s          %s", id, current, old, day, sixHour);
    printer->Print(text, left, line(1), bytesOf(kNamesColour));

    printer->Print("  TimeLine", left, line(2), bytesOf(kWhite));

    std::int32_t n = std::snprintf(text, sizeof text, "  ");
    // An hour is padded to four columns, the width of its two cells: hour 13 starts at column 2 +
    // 4 * 13 = 54, just where cell 26 starts on the line below. The last hour needs no padding.
    for (std::int32_t hour = 0; hour < 24; ++hour)
        n += std::snprintf(text + n, sizeof text - std::size_t(n), hour < 23 ? "%-4d" : "%d", hour);
    printer->Print(text, left, line(3), bytesOf(kScaleColour));

    char normal[kTextBytes], highlight[kTextBytes];
    formatTimeLine(*schedule, scheduleClock(), normal, highlight);
    float mix[4];
    state->colour(mix);
    // The state's colour scales the base colour channel by channel, while the current cell takes
    // the state's colour alone. With the default white, the cells are orchid and the current mark
    // is white.
    const float cells[4] = {kCellColour[0] * mix[0], kCellColour[1] * mix[1], kCellColour[2] * mix[2],
                            kCellColour[3] * mix[3]};
    printer->Print(normal, left, line(4), bytesOf(cells));
    printer->Print(highlight, left, line(4), bytesOf(mix));
}

}  // namespace vireo::DebugMenu
