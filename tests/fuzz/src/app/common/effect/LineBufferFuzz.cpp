// libFuzzer entry over the line buffer and the line draw that reads it. Handles, points,
// timings and line lists come from scripts and effect data, so all of them are taken from the
// bytes: the first two bytes size the buffer, the next one the line list filled through the
// draw's fill, and the rest is a program of buffer operations. The buffer sits in its own
// block with a guard after it; no operation may write outside it, hold more lines than the
// buffer has room for, give a line a third point or write past the vertex capacity.
#include <app/common/effect/KaxControl/Controls/DrawLine/DrawLine.h>
#include <app/common/effect/KaxControl/Controls/Graphics.h>
#include <util/lib_sys/DebugLog.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;

constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int b = 0; b < 4; ++b) w |= std::uint32_t(byte()) << (8 * b);
        return w;
    }
    float real() {
        const std::uint32_t w = word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
    Vector vector() {
        const float x = real(), y = real(), z = real(), w = real();
        return Vector(x, y, z, w);
    }
    // A handle mostly near the buffer's range, sometimes any 32-bit value.
    std::int32_t handle(std::uint16_t maxLines) {
        const std::uint8_t b = byte();
        if (b == 0xFF) return static_cast<std::int32_t>(word());
        return static_cast<std::int32_t>(b % (maxLines + 4)) - 2;
    }
};

[[noreturn]] void fault() { std::abort(); }

void checkBuffer(Graphics& lines, std::uint16_t maxLines) {
    std::int32_t walked = 0;
    for (std::int32_t h = lines.FirstLine(); h >= 0; h = lines.NextLine(h)) {
        if (++walked > maxLines || h >= maxLines) fault();
        const GraphicsLine* line = lines.Line(h);
        if (!line || line->pointCount > 2 || !(line->flags & Graphics::kInUse)) fault();
    }
    if (walked != lines.LineCount()) fault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        vireo::initDebugLog();
        return true;
    }();
    (void)ready;
    if (size < 3) return 0;
    Reader in{data, size};
    const std::uint16_t maxLines = static_cast<std::uint16_t>(1 + (in.byte() | (in.byte() & 1) << 8));
    const std::size_t bytes = Graphics::CalcBufferSize(maxLines);
    std::vector<std::uint8_t> memory(bytes + kGuard, kGuardByte);
    GraphicsConfig config;
    config.maxLines = maxLines;
    Graphics* lines = Graphics::Initialize(config, memory.data());
    if (!lines) fault();

    // A line list as effect data would hold it: a colour and points per entry.
    const std::uint8_t entryCount = in.byte() % 9;
    std::vector<std::vector<Vector>> points(entryCount);
    std::vector<DrawLine::LineEntry> entries(entryCount);
    for (std::uint8_t e = 0; e < entryCount; ++e) {
        entries[e].colour = in.vector();
        const std::uint8_t count = in.byte() % 12;
        for (std::uint8_t k = 0; k < count; ++k) points[e].push_back(in.vector());
        entries[e].points = points[e].empty() ? nullptr : points[e].data();
        // The count may claim fewer points than the list holds, never more.
        entries[e].pointCount = count == 0 ? static_cast<std::int32_t>(in.byte()) - 128 : 1 + in.byte() % count;
    }
    const std::int32_t made = DrawLine::fillLines(*lines, entries.data(), entryCount);
    if (made < 0 || made > maxLines) fault();
    checkBuffer(*lines, maxLines);

    DrawLine::LineTiming timing;
    DrawLine::BandColours colours{Vector(1, 1, 1, 1), Vector(1, 0, 0, 1), Vector(0, 1, 0, 1), Vector(0, 0, 1, 1)};
    const Matrix44 view{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}}};
    static DrawLine::LineVertex vertices[DrawLine::kVertexCapacity];
    static std::uint16_t indices[DrawLine::kIndexCapacity + 1];
    for (int op = 0; op < 256 && !in.done(); ++op) {
        switch (in.byte() % 9) {
        case 0: {
            std::int32_t h = -7;
            if (lines->CreateLine(&h) != (h >= 0)) fault();
            break;
        }
        case 1: {
            const std::int32_t h = in.handle(maxLines);
            const Vector v = in.vector();
            const float p[4] = {v.x, v.y, v.z, v.w};
            lines->AddLinePoint(h, p);
            break;
        }
        case 2:
            lines->DeleteLine(in.handle(maxLines));
            break;
        case 3: {
            const std::int32_t h = in.handle(maxLines);
            GraphicsLineTiming t;
            t.growthMode = in.byte() % 3;
            t.growthValue = in.real();
            t.growthDelay = static_cast<std::int32_t>(in.word() % 600001) - 100000;
            t.fadeTime = static_cast<std::int32_t>(in.word() % 600001) - 100000;
            // Marking a line fading is what its owner does when it lets it go.
            if (GraphicsLine* line = lines->Line(h); line && (in.byte() & 1)) line->flags |= Graphics::kFading;
            lines->UpdateLine(h, t, static_cast<std::int32_t>(in.word() % 300001));
            break;
        }
        case 4: {
            timing.uvByDistance = in.byte() & 1;
            timing.growMode = in.byte() % 3;
            timing.growTime = static_cast<std::int32_t>(in.word() % 600001) - 100000;
            timing.growSpeed = in.real();
            timing.subdivision = in.real();
            timing.growDelay = static_cast<std::int32_t>(in.word() % 600001) - 100000;
            timing.fadeTime = static_cast<std::int32_t>(in.word() % 600001) - 100000;
            break;
        }
        case 5: {
            ControlBounds bound;
            DrawLine::calcLines(*lines, timing, static_cast<std::int32_t>(in.word() % 300001), bound);
            break;
        }
        case 6: {
            const std::uint32_t capacity = in.word() % (DrawLine::kVertexCapacity + 1);
            const std::uint32_t n = DrawLine::writeLineVertices(*lines, timing, colours, in.real(), view, vertices,
                                                                capacity);
            if (n > capacity || n % 8 != 0) fault();
            break;
        }
        case 7: {
            const std::uint32_t capacity = in.word() % (DrawLine::kIndexCapacity + 1);
            indices[capacity] = 0xBEEF;
            const std::uint32_t n = DrawLine::writeIndexPattern(indices, capacity);
            if (n > capacity || n % 24 != 0 || indices[capacity] != 0xBEEF) fault();
            for (std::uint32_t i = 0; i < n; ++i)
                if (indices[i] >= DrawLine::kVertexCapacity) fault();
            break;
        }
        default:
            if (in.byte() % 8 == 0) lines->DeleteAllLines();
            break;
        }
        checkBuffer(*lines, maxLines);
    }
    lines->DeleteAllLines();
    if (lines->LineCount() != 0 || lines->FirstLine() != -1) fault();
    for (std::size_t i = bytes; i < memory.size(); ++i)
        if (memory[i] != kGuardByte) fault();
    return 0;
}
