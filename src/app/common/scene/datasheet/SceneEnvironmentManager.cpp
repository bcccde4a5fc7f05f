/*
 * Keeps the pair of table rows around the time of day and prepares each frame's sky values for the
 * renderer. initialise searches the table for the row in force, then calls advance, which shifts
 * it into previous_ and loads the next row into current_; each alarm repeats that shift. Every row
 * is read through rowOfSet_, so rows of another environmentSet are skipped. updateSky does not use
 * the two rows, only the clock, the main state and the public blend and override fields.
 */
#include <app/common/scene/datasheet/SceneEnvironmentManager.h>

#include <app/common/ds/Datasheet.h>
#include <Kiva/Engine/Dw/Renderer/CelestialSky.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/ScreenFilterManager.h>
#include <util/lib_gf/WorldTime.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::scene {

namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;
namespace {
constexpr std::uint32_t kRowSize = 28;
constexpr std::int64_t kMinusOneDay = -1080000000;
std::atomic<bool> gSaidSun{false};

float floatAt(const std::uint8_t* row, std::uint32_t at) {
    float f;
    std::uint32_t v = std::uint32_t(row[at]) | std::uint32_t(row[at + 1]) << 8 | std::uint32_t(row[at + 2]) << 16 |
                      std::uint32_t(row[at + 3]) << 24;
    std::memcpy(&f, &v, 4);
    return f;
}
}  // namespace

void SceneEnvironmentManager::clear() {
    for (std::int32_t& v : blendValues) v = 0;
}

// False when the row is missing, too short or of another set; *out is then untouched. The time is
// stored as hour and minute and becomes ticks of a world clock running 24 times real time: 6:30 is
// 23,400 s x 300,000 / 24 = 292,500,000.
bool SceneEnvironmentManager::rowOfSet_(std::int32_t row, Entry* out) const {
    const std::uint8_t* r = table_ != nullptr ? table_->getRecordById(row, true) : nullptr;
    if (r == nullptr || table_->body().recordSize() < kRowSize || std::int32_t(r[24]) != environmentSet) return false;
    out->time = (std::uint64_t(r[25]) * 3600 + std::uint64_t(r[26]) * 60) * 300000 / 24;
    out->a = Vector(floatAt(r, 0), floatAt(r, 4), floatAt(r, 8), 1.0f);
    out->b = Vector(floatAt(r, 12), floatAt(r, 16), floatAt(r, 20), 1.0f);
    return true;
}

void SceneEnvironmentManager::initialise(const ds::Datasheet* table, std::uint64_t now) {
    table_ = table;
    const std::uint64_t ofDay =
        (std::uint64_t(Gf::WorldTime::getHour(now)) * 3600 + Gf::WorldTime::getMinute(now) * 60 +
         Gf::WorldTime::getSecond(now)) * 300000 / 24;
    const std::int32_t count = table_ != nullptr ? table_->getCount(true) : 0;
    std::int64_t best = kMinusOneDay;
    std::int32_t found = -1;
    Entry entry;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!rowOfSet_(i, &entry)) continue;
        // Only differences of 0 or below count, and the largest of them is the closest row; the
        // strict comparison keeps the first of equal rows. best starts a whole day back so that a
        // match replaces it.
        const std::int64_t d = Gf::WorldTime::clockDifference(ofDay, entry.time);
        if (d > 0) continue;
        if (d > best) {
            best = d;
            found = i;
        }
    }
    // A table without a row of the set leaves the entries as they were.
    if (found >= 0) {
        currentIndex_ = found;
        // entry may have been overwritten by later rows, so the chosen one is read again. advance
        // then moves it into previous_.
        rowOfSet_(found, &current_);
    }
    advance();
    clear();
}

void SceneEnvironmentManager::advance() {
    previous_ = current_;
    const std::int32_t count = table_ != nullptr ? table_->getCount(true) : 0;
    if (currentIndex_ < 0 || count <= 0) return;
    Entry entry;
    // k stops before count, so the current row is not visited again: from row 3 of 4 the order is
    // 0, 1, 2. When the set has no other row, previous_ and current_ stay equal.
    for (std::int32_t k = 1; k < count; ++k) {
        const std::int32_t r = (currentIndex_ + k) % count;
        if (!rowOfSet_(r, &entry)) continue;
        current_ = entry;
        currentIndex_ = r;
        return;
    }
}

void SceneEnvironmentManager::updateSky(std::int32_t frameStep, std::uint64_t worldTime, bool clockRuns,
                                        std::int32_t mainState) {
    const bool held = mainState == 2 || mainState == 14 || mainState == 17 || mainState == 19;
    sky_.sunMoved = clockRuns && !held;
    if (sky_.sunMoved) {
        // The remainder is taken in integers first, so a large world time loses no precision.
        sky_.dayFraction = float(double(worldTime % Gf::WorldTime::kTicksPerDay) / double(Gf::WorldTime::kTicksPerDay));
        // One turn of the stars per 240 seconds of frame time.
        const double phase = double(sky_.starPhase) + double(frameStep) / 300000.0 / 240.0;
        sky_.starPhase = float(phase - std::floor(phase));
        // The sky dome and the sky filter read the day and the sun from the draw context.
        if (Renderer::DrawContext* context = Renderer::GetDrawContext()) {
            const Renderer::ScreenFilterManager* filters = Renderer::GetScreenFilterManager();
            const float blend = filters != nullptr ? filters->GetSkySunPathBlend() : Renderer::CelestialSphereFilter::kDefaultSunPathBlend;
            context->timeOfDay = sky_.dayFraction;
            context->skySolarDirection = Renderer::ComputeSunDirection(sky_.dayFraction, blend);
        }
        if (!gSaidSun.exchange(true))
            debugPrintf("[SceneEnvironmentManager] the sky colour and the light's sun are not built yet\n");
    }
    for (std::int32_t i = 0; i < 3; ++i) sky_.values[i] = blendValues[i];
    // The ambient level of a moving sun needs the renderer's range values (not built yet).
    sky_.ambient[0] = 1.0f;
    sky_.ambient[1] = colourOverride != 0 ? 0.0f : 1.0f;
    sky_.ambient[2] = colourOverride != 0 ? 0.0f : 1.0f;
    // The renderer's ambient table: the light of every drawn object outside the probes.
    if (Renderer::DrawManager* draw = Renderer::GetDrawManager()) draw->shManager.SetDefaultColour(sky_.ambient);
}

}  // namespace vireo::scene
