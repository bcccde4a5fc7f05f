/*
 * Holds wind as channels of a strength curve and a direction, and builds such sets from motion
 * data. CreateWindPowerSet sorts a target's curves into channels by name, and
 * CreateWindPowerSetsFromMotion does so for each target of a container. Advance moves the looping
 * time at which GetStrength then evaluates the curves, so it has to run first in an update.
 */
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cmath>
#include <string_view>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace {
constexpr Memory::AllocTag kSetTag = Memory::MakeTag("Kiva.Dw.Renderer.MemoryObject");
constexpr Memory::AllocTag kStorageTag = Memory::MakeTag("Kiva.Engine.Allocator");
const Math::Vector kDefaultDirection(0.0f, 0.0f, 1.0f, 0.0f);

// The index of the first of three letters found in text from position from, or -1.
int FirstOf(std::string_view text, std::size_t from, const char (&letters)[4]) {
    if (from >= text.size()) return -1;
    const std::string_view tail = text.substr(from);
    // The order of letters decides, not their place in the text: "BR" searched for "RGB" gives 0.
    for (int i = 0; i < 3; ++i) {
        if (tail.find(letters[i]) != std::string_view::npos) return i;
    }
    return -1;
}
}  // namespace

void* AllocateEngineStorage(std::size_t bytes) {
    void* data = MemorySpace()->Allocate(bytes, kStorageTag);
    // Falls back to the global space when the engine's own gives nothing; FreeEngineStorage needs
    // only the pointer either way.
    return data ? data : Memory::GetGlobalSpace()->Allocate(bytes, kStorageTag);
}

void FreeEngineStorage(void* data) { Memory::FreeBlock(data); }

WindPowerSet::WindPowerSet(std::intptr_t kind, float loopPeriod)
    : kind_(kind), loopPeriod_(loopPeriod), curves_(kChannelCount, nullptr), directions_(kChannelCount, kDefaultDirection) {}

// Keeps only the pointer, so the curve must outlive its use by GetStrength. A channel out of range
// is ignored.
void WindPowerSet::SetCurve(int channel, const Animation::ICurve* curve) {
    if (channel >= 0 && channel < kChannelCount) curves_[channel] = curve;
}

float WindPowerSet::GetStrength(int channel) const {
    // A channel without a curve counts as still air.
    if (channel < 0 || channel >= kChannelCount || !curves_[channel]) return 0.0f;
    return curves_[channel]->Evaluate(time_);
}

void WindPowerSet::SetDirection(int channel, const Math::Vector& direction) {
    if (channel >= 0 && channel < kChannelCount) directions_[channel] = direction;
}

Math::Vector WindPowerSet::GetDirection(int channel) const {
    return channel >= 0 && channel < kChannelCount ? directions_[channel] : kDefaultDirection;
}

void WindPowerSet::Advance(double elapsedTicks) {
    // A period of 0 has no remainder; wind of such a motion stays at its first frame.
    if (!(loopPeriod_ > 0.0f)) {
        time_ = 0.0f;
        return;
    }
    // Ticks become frames and wrap at the period: with a period of 60, frame 50 plus 15 frames
    // gives 5.
    const double sum = double(time_) + elapsedTicks / kTicksPerSecond * kFramesPerSecond;
    time_ = float(std::fmod(sum, double(loopPeriod_)));
}

MultiCurvePowerSet* CreateWindPowerSet(const char* name, float endFrame, const Animation::ChannelSet* channels) {
    // The kind is the address of the name, not its text.
    auto* set = new (kSetTag) MultiCurvePowerSet(reinterpret_cast<std::intptr_t>(name), endFrame);
    if (!set) return nullptr;
    const Animation::ICurve* strengths[3] = {nullptr, nullptr, nullptr};
    Math::Vector directions[3];
    for (std::uint16_t i = 0; channels && i < channels->count; ++i) {
        const Animation::ICurve* curve = channels->curves[i];
        // A string_view must not be built from null, so an unnamed curve gets an empty name and
        // matches neither branch.
        const std::string_view curveName = curve->GetName() ? curve->GetName() : "";
        const float value = curve->Evaluate(0.0f);
        if (curveName.find("wavingPower") != std::string_view::npos) {
            // 11 is the length of "wavingPower", so the channel letter is sought behind it. A
            // later curve for the same channel replaces the earlier one.
            const int channel = FirstOf(curveName, 11, "RGB");
            if (channel >= 0) strengths[channel] = curve;
        } else if (curveName.find("wavingDir") != std::string_view::npos) {
            // In "wavingDirGY" the search from 9 finds G, channel 1, and from 10 finds Y, axis 1.
            // The component is fixed at its frame 0 value.
            const int channel = FirstOf(curveName, 9, "RGB");
            const int axis = FirstOf(curveName, 10, "XYZ");
            if (channel >= 0 && axis >= 0) directions[channel][axis] = value;
        }
    }
    for (int c = 0; c < 3; ++c) {
        set->SetCurve(c, strengths[c]);
        Math::Vector d(directions[c].x, directions[c].y, directions[c].z, 0.0f);
        // A zero vector cannot be normalised and is stored as it is, replacing the +z default.
        if (d.x * d.x + d.y * d.y + d.z * d.z > 0.0f) d.normalize3Fast(d);
        set->SetDirection(c, d);
    }
    return set;
}

void CreateWindPowerSetsFromMotion(WindPowerSetList& out,
                                   const Animation::MotionCurveContainer& container) {
    out.clear();
    for (std::uint32_t t = 0; t < container.GetTrackCount(); ++t) {
        for (std::uint32_t k = 0; k < container.GetTargetCount(t); ++k) {
            // Entries run track by track and share the container's end frame as loop period. One
            // can be null when its set could not be allocated.
            out.push_back(CreateWindPowerSet(container.GetTargetName(t, std::uint16_t(k)), container.GetEndFrame(),
                                             container.GetCurve(t, k)));
        }
    }
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
