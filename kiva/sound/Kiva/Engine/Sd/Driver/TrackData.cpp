/*
 * Walks a track's byte stream command by command without playing it. Each command is a 16-bit id
 * followed by operands whose length OperandSize works out, so the next command sits at position +
 * 2 + that size. ComputeLength adds up waits in one pass, while NextNoteSpan is called repeatedly
 * with the same NoteSpan, whose position and total carry the scan from note to note. Both must
 * call OperandSize before reading operands, because the Stream readers themselves check nothing.
 */
#include <Kiva/Engine/Sd/Driver/Bank.h>
#include <Kiva/Engine/Sd/Driver/TrackData.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Sd::Driver::TrackData {
namespace {

// Fixed operand bytes by id; -1 invalid, -2 BankRef, -3 Skip, -4 Option, -5 curve, -6 curve set.
constexpr std::int8_t kFixed[kLastCommand + 1] = {
    0, 8, 8, 4, 12, 4, 8, 0, 8, 8, 8, -1, 0, 8, 0, -2,   // 0-15
    0, 4, 8, 4, 8, 4, 8, 4, 8, 8, 8, 8, 8, 4, 8, 8,      // 16-31
    4, 8, 8, 8, 0, 8, 0, 8, 0, 0, 0, 16, -2, 0, 0, 2,    // 32-47
    4, 0, 8, 8, 0, 0, 0, 12, 12, -3, -4, 16, 4, -5, 4, -6,  // 48-63
};

// Curve records start with three 16-bit words; points must follow them.
constexpr std::int32_t kCurveHead = 6;

}  // namespace

Stream MakeStream(const std::uint8_t* data, const std::uint8_t* end) {
    Stream s;
    if (!data || !end || end <= data) return s;
    const std::ptrdiff_t n = end - data;
    s.data = data;
    // The cap keeps offsets inside the stream within 31 bits, so NextNoteSpan can hold them in a
    // signed position.
    s.size = n > 0x7FFFFFFF ? 0x7FFFFFFFu : std::uint32_t(n);
    return s;
}

// The points offset h counts from the record's own start. With at = 10, h = 6 and n = 2 the points
// begin at 16 and *next is 24. Outputs are written only on success, and at is passed by value, so
// next may point to the variable that supplied at.
bool ReadCurve(const Stream& s, std::uint32_t at, Curve* curve, std::uint32_t* next) {
    if (!s.Fits(at, kCurveHead)) return false;
    const std::int32_t h = s.I16(at + 2);
    const std::int32_t n = s.I16(at + 4);
    if (h < kCurveHead || n < 1 || !s.Fits(std::int64_t(at) + h, std::int64_t(n) * 4)) return false;
    if (curve) curve->points = s.data + at + std::uint32_t(h), curve->count = n;
    if (next) *next = at + std::uint32_t(h) + std::uint32_t(n) * 4;
    return true;
}

std::int32_t OperandSize(const Stream& s, std::uint32_t at, std::uint16_t id) {
    if (id > kLastCommand) return -1;
    // A negative table value selects a case below that replaces it; other values are the size
    // itself.
    std::int64_t size = kFixed[id];
    switch (kFixed[id]) {
        case -1:
            return -1;
        case -2:  // BankRef: a negative index -n is followed by n audio indexes
            if (!s.Fits(at, 4)) return -1;
            // The index is widened before negation, so -32768 gives 32768 entries. An index of -3
            // gives 4 + 2 * 3 = 10 bytes.
            size = 4 + (s.I16(at + 2) < 0 ? 2 * std::int64_t(-std::int32_t(s.I16(at + 2))) : 0);
            break;
        case -3:
            if (!s.Fits(at, 2)) return -1;
            size = 2 + 2 * std::int64_t(s.U16(at));
            break;
        case -4: {
            if (!s.Fits(at, 4)) return -1;
            const std::uint16_t kind = s.U16(at);
            // Only kinds above 1 use the second word as a count of 16-bit values: kind 2 with
            // count 3 takes 10 bytes.
            size = kind == 0 ? 4 : kind == 1 ? 6 : 4 + 2 * std::int64_t(s.U16(at + 2));
            break;
        }
        case -5: {
            std::uint32_t next = 0;
            if (!ReadCurve(s, at, nullptr, &next)) return -1;
            size = next - at;
            break;
        }
        case -6: {
            if (!s.Fits(at, kCurveHead)) return -1;
            const std::int32_t h = s.I16(at + 2);
            const std::int32_t m = s.I16(at + 4);
            if (h < kCurveHead || m < 0) return -1;
            std::uint32_t next = at + std::uint32_t(h);
            // Curves lie back to back, each starting where the previous one ended. A set of zero
            // curves is accepted and takes just h bytes.
            for (std::int32_t i = 0; i < m; ++i)
                if (!ReadCurve(s, next, nullptr, &next)) return -1;
            size = std::int64_t(next) - at;
            break;
        }
        default:
            break;
    }
    return s.Fits(at, size) ? std::int32_t(size) : -1;
}

// Interpolates linearly between points stored as 16-bit x, y pairs, where 65535 stands for 1.0.
// The binary search needs the points in ascending x.
float EvaluateCurve(const Curve& c, float x) {
    if (!c.points || c.count < 1) return 0.0f;
    // Written as a negated test so that NaN also becomes 0 and never reaches the integer
    // conversion.
    if (!(x > 0.0f)) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    const std::uint16_t key = std::uint16_t(x * 65535.0f);
    auto px = [&](std::int32_t i) {
        std::uint16_t v;
        std::memcpy(&v, c.points + 4 * i, 2);
        return std::int32_t(v);
    };
    auto py = [&](std::int32_t i) {
        std::uint16_t v;
        std::memcpy(&v, c.points + 4 * i + 2, 2);
        return std::int32_t(v);
    };
    std::int32_t lo = 0, hi = c.count;  // first point with x >= key
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (px(mid) < key) lo = mid + 1;
        else hi = mid;
    }
    std::int32_t i = lo;
    // Turns the search result into the left end of the segment: past the last point it stays on
    // the last, and between two points it steps back one. An exact hit keeps its own point.
    if (i >= c.count) i = c.count - 1;
    else if (key < px(i) && i > 0) --i;
    if (i == c.count - 1) return float(py(i)) / 65535.0f;
    const std::int32_t x0 = px(i), x1 = px(i + 1), y0 = py(i), y1 = py(i + 1);
    if (x1 == x0) return float(y0) / 65535.0f;  // no 0/0 between points of equal x
    const float y = float(y0) + float(std::int32_t(key) - x0) / float(x1 - x0) * float(y1 - y0);
    return y / 65535.0f;
}

std::uint32_t RandomTableSlot(std::uint32_t word, std::uint32_t n) {
    const std::int32_t w = std::int32_t(word);
    // Subtracting from 0u avoids signed overflow. For -5 the magnitude is 5, so a table of 3 gives
    // slot 2.
    const std::uint32_t magnitude = w < 0 ? 0u - word : word;
    return magnitude % n;
}

float ComputeLength(const Stream& s) {
    std::uint32_t pos = 0;
    std::uint64_t total = 0;
    for (;;) {
        if (!s.Fits(pos, 2)) return 0.0f;  // ran off the image without an end
        const std::uint16_t id = s.U16(pos);
        if (id == kEnd || id == kLoopEnd || id == kHalt || id == kKeyOffEnd) break;
        if (id == kSelectAudio || id == kRetrigger) return 0.0f;
        const std::int32_t size = OperandSize(s, pos + 2, id);
        if (size < 0) return 0.0f;
        // Waits are in milliseconds. Only kWait counts; random and per-loop waits are stepped
        // over, and a loop body is counted once because no jump is followed.
        if (id == kWait) total += s.U32(pos + 2);
        pos += 2 + std::uint32_t(size);
    }
    return float(double(total) * 0.001);
}

namespace {

// The format word of the audio entry index of bank, or -2 when it cannot be read.
std::int32_t EntryFormat(Bank* bank, std::int32_t index) {
    const std::uint8_t* entry = bank->GetAudioEntry(index);
    const std::uint8_t* end = bank->GetImageEnd();
    // The order check comes before the subtraction, and 16 bytes cover the format word at offset
    // 12.
    if (!entry || !end || entry > end || end - entry < 16) return -2;
    std::int32_t format;
    std::memcpy(&format, entry + 12, 4);
    return format;
}

}  // namespace

// The note state is local, but start, total and format stay in span, so a caller passes the same
// span again to get the following note. LoopEnd and Halt do not stop this scan, unlike
// ComputeLength.
bool NextNoteSpan(const Stream& s, NoteSpan& span, const ScanContext& context) {
    if (span.position < 0) return false;
    std::uint32_t pos = std::uint32_t(span.position);
    bool open = false, tie = false;
    for (;;) {
        // Stored before any check, so a failed scan leaves position at the command that stopped
        // it.
        span.position = std::int32_t(pos);
        if (!s.Fits(pos, 2)) return false;
        const std::uint16_t id = s.U16(pos);
        if (id > kLastCommand || id == kInvalid11 || (id >= kEnvelopeReset && id <= kOption)) {
            SdLog(2, "[SD][DRIVER] 存在しないコマンドに到達しました [ID:%u]", id);
            return false;
        }
        const std::int32_t size = OperandSize(s, pos + 2, id);
        if (size < 0) return false;
        const std::uint32_t at = pos + 2;
        const std::uint32_t next = at + std::uint32_t(size);
        switch (id) {
            case kWait:
                // Added as unsigned so that a large sum wraps instead of overflowing a signed
                // integer.
                span.total = std::int32_t(std::uint32_t(span.total) + s.U32(at));
                break;
            case kKeyOn:
                open = true, span.start = span.total, span.end = -1;
                break;
            case kNoteOn:
            case kNoteOnWith:
                // Position still points at this command, so the next call reads it again with no
                // note open and starts the new note there.
                if (open && !tie) {
                    span.end = span.total;
                    return true;  // the next scan starts at this note
                }
                // Inside a tie, NoteOnWith extends the open note and NoteOn restarts it. For
                // NoteOn, TieBegin, Wait 100, NoteOnWith, Wait 50, TieEnd the span is 0 to 150;
                // with a second NoteOn instead it is 100 to 150.
                if (!(open && tie && id == kNoteOnWith)) span.start = span.total;
                open = true, span.end = -1;
                break;
            case kKeyOff:
            case kNoteEnd:
                // Inside a tie a key-off is ignored; TieEnd closes the note.
                if (open && !tie) {
                    span.end = span.total;
                    span.position = std::int32_t(next);
                    return true;
                }
                break;
            case kTieBegin:
                tie = true;
                break;
            case kTieEnd:
                if (open) {
                    span.end = span.total;
                    span.position = std::int32_t(next);
                    return true;
                }
                tie = false;
                break;
            case kEnd:
                // A note still open at End is reported with end -1. Position stays on End, so the
                // next call finds nothing open and returns false.
                if (open) span.end = -1;
                return open;
            case kKeyOffEnd:
                if (open) span.end = span.total;
                return open;
            case kExternalAudio:
            case kSelectAudio: {
                const std::uint16_t number = s.U16(at);
                std::int32_t index = s.I16(at + 2);
                // OperandSize has already checked the table, which holds at least one entry when
                // the index is negative.
                if (index < 0) index = s.U16(at + 4);  // the first table entry
                Bank* bank = context.ownBank && context.ownBank->GetBankNumber() == number
                                 ? context.ownBank
                                 : (context.findBank ? context.findBank(number) : nullptr);
                const std::int32_t format = bank ? EntryFormat(bank, index) : -2;
                if (format == -2) {
                    SdLog(2, "[SD][DRIVER] 外部バンク取得失敗 [EXT-BANK: %u]", number);
                    return false;
                }
                // Stays in span for later notes until another audio reference replaces it.
                span.format = format;
                if (id == kExternalAudio) span.externalBank = number;
                break;
            }
            default:
                break;
        }
        pos = next;
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Driver::TrackData
