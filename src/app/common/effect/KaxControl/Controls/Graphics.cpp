/*
 * Keeps two-point lines in a fixed pool that sits behind a header in the caller's memory, and
 * steps them from growing to grown and through fading to deletion. Initialize comes first, on a
 * block of CalcBufferSize bytes; CreateLine then hands out the handles the other calls take. No
 * method here raises the fading flag: UpdateLine only reacts to it, and a caller can set it on the
 * entry Line returns.
 */
#include "Graphics.h"

#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {
// Rounded up to a multiple of 16, so the pool keeps the 16-byte alignment of the caller's block; a
// 17-byte header would take 32.
constexpr std::size_t kHeaderSize = (sizeof(Graphics) + 15) / 16 * 16;

void resetLine(GraphicsLine& line) {
    std::memset(&line, 0, sizeof line);
    for (float& c : line.colour) c = 1.0f;
}
}  // namespace

std::size_t Graphics::CalcBufferSize(std::uint16_t maxLines) {
    if (maxLines == 0) return 0;
    return kHeaderSize + ItemPool::requiredSize(sizeof(GraphicsLine), maxLines);
}

Graphics* Graphics::Initialize(const GraphicsConfig& config, void* memory) {
    if (!memory || config.maxLines == 0 || config.maxLines > ItemPool::kMaxCapacity) {
        debugPrintf("Graphics::CalcBufferSize()分の確保したバッファを設定してください\n");
        return nullptr;
    }
    auto* g = static_cast<Graphics*>(memory);
    g->config_ = config;
    g->reserved_ = 0;
    g->pool_ = ItemPool::init(sizeof(GraphicsLine), config.maxLines, static_cast<std::uint8_t*>(memory) + kHeaderSize);
    if (!g->pool_) return nullptr;
    for (std::int32_t i = 0; i < config.maxLines; ++i) resetLine(*static_cast<GraphicsLine*>(g->pool_->item(i)));
    return g;
}

bool Graphics::CreateLine(std::int32_t* handle) {
    const std::int32_t index = pool_->allocate();
    if (handle) *handle = index;
    if (index < 0) {
        debugPrintf("ラインが作成出来ませんでした。（空きがない？）\n");
        return false;
    }
    GraphicsLine& line = *static_cast<GraphicsLine*>(pool_->item(index));
    // A reused entry still holds the previous line's points, count and time.
    resetLine(line);
    line.flags = kInUse | kGrowing;
    return true;
}

void Graphics::DeleteLine(std::int32_t handle) {
    if (!pool_->inUse(handle)) {
        debugPrintf("ラインが削除出来ませんでした。（ハンドルが不正？）\n");
        return;
    }
    // Cleared so that a pointer kept from Line shows the line as no longer in use.
    static_cast<GraphicsLine*>(pool_->item(handle))->flags = 0;
    pool_->free(handle);
}

void Graphics::DeleteAllLines() {
    // Starts again from the first line each time, because the deleted entry's link is no longer
    // good to follow.
    for (std::int32_t h = FirstLine(); h >= 0; h = FirstLine()) DeleteLine(h);
}

GraphicsLine* Graphics::Line(std::int32_t handle) {
    return pool_->inUse(handle) ? static_cast<GraphicsLine*>(pool_->item(handle)) : nullptr;
}

bool Graphics::AddLinePoint(std::int32_t handle, const float point[4]) {
    GraphicsLine* line = Line(handle);
    if (!line) {
        debugPrintf("ラインが取得出来ませんでした。（ハンドルが不正？）\n");
        return false;
    }
    if (!(line->flags & kInUse)) return false;
    if (line->pointCount >= 2) {
        // A third point has nowhere to go: refused rather than written past the entry.
        debugPrintf("登録ポイントのバッファがオーバーしました。\n");
        return false;
    }
    std::memcpy(line->pointCount == 0 ? line->point0 : line->point1, point, sizeof(float) * 4);
    ++line->pointCount;
    return true;
}

float Graphics::LineLength(const GraphicsLine& line) {
    // Length 0 also means that a line without both points finishes growing by length as soon as
    // its delay has passed, for a growth value of 0 or more.
    if (line.pointCount < 2) return 0.0f;
    const float dx = line.point1[0] - line.point0[0];
    const float dy = line.point1[1] - line.point0[1];
    const float dz = line.point1[2] - line.point0[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Graphics::UpdateLine(std::int32_t handle, const GraphicsLineTiming& timing, std::int32_t step) {
    GraphicsLine* line = Line(handle);
    if (!line) {
        debugPrintf("ラインが取得出来ませんでした。（ハンドルが不正？）\n");
        return;
    }
    // One clock per line: a line both growing and fading counts the step once.
    if (line->flags & (kGrowing | kFading)) line->time += step;
    if (line->flags & kGrowing) {
        if (line->time > timing.growthDelay) {
            // Growth is measured from the end of the delay, so a delayed line starts short.
            const float grown = static_cast<float>(line->time - timing.growthDelay);
            const bool done = timing.growthMode == 0
                                  ? grown > timing.growthValue
                                  : grown / kTicksPerFrame * timing.growthValue >= LineLength(*line);
            if (done) line->flags = static_cast<std::uint8_t>((line->flags & ~kGrowing) | kGrown);
        }
    }
    // Kept last, since the entry may be gone afterwards. A line that is still growing is deleted
    // too if it is fading and its time is up.
    if ((line->flags & kFading) && line->time >= timing.fadeTime) DeleteLine(handle);
}

}  // namespace vireo::effect::KaxControl::Controls
