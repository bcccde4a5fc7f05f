/*
 * Evaluates key tracks at a time in milliseconds and builds the actions that hold them. A track is
 * just a block pointer and an offset, and each read decodes the block's little-endian words again.
 * evaluateKeyTrack wraps the time of a looping track and then uses the same interpolation as the
 * plain key arrays of interpolateKeys. GuiAction::create copies the track handles and derives the
 * kind bits and the end time from them.
 */
#include <app/common/gui/component/GuiAction.h>

#include <app/common/ds/DsBytes.h>

#include <cmath>
#include <cstring>
#include <new>

namespace vireo::gui {
namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// One interpolation for arrays and in-block tracks: keyAt(i) gives key i.
template <class KeyAt>
float interpolate(const KeyAt& keyAt, std::uint32_t count, float ms, float defaultValue) {
    // A single key does not make a constant track: its value is ignored and the default is
    // returned.
    if (count < 2) return defaultValue;
    float c = ms / kGuiFrameMs;
    GuiKey first = keyAt(0);
    if (float(first.frame) > c) return first.value;
    GuiKey last = keyAt(count - 1);
    if (c >= float(last.frame)) return last.value;
    GuiKey k0 = first;
    GuiKey k1 = keyAt(1);
    // With keys in frame order this ends at k0.frame <= c < k1.frame, as the returns above have
    // handled both ends. Of two keys on one frame the later becomes k0, so f1 - f0 is never 0
    // below.
    for (std::uint32_t i = 1; i + 1 < count && !(c < float(k1.frame)); ++i) {
        k0 = k1;
        k1 = keyAt(i + 1);
    }
    float f0 = float(k0.frame);
    float f1 = float(k1.frame);
    float d = c - f0;
    switch (k0.interpolation) {
    case 0:
        // From 0 at frame 0 to 1 at frame 10, a time of 83.33 ms is frame 5 and gives 0.5.
        return k0.value + (k1.value - k0.value) / (f1 - f0) * d;
    case 2: {
        // u runs from 0 to 1 across the segment and r is u - 1. The tangents are values per frame,
        // so 45 degrees with scale 1 means one unit per frame. With flat tangents, u = 0.5 gives
        // exactly the midpoint.
        float u = d / (f1 - f0);
        float r = u - 1.0f;
        float m0 = float(std::tan(k0.outSlope * kDegreesToRadians)) * k0.outScale;
        float m1 = float(std::tan(k1.inSlope * kDegreesToRadians)) * k1.inScale;
        return k0.value + (m1 * u + m0 * r) * r * d + (2.0f * r - 1.0f) * u * u * (k0.value - k1.value);
    }
    case 3:
        // k1 only bounds the segment here; its value plays no part. From value 0, velocity 2 and
        // acceleration 1 give 8 + 8 = 16 after 4 frames.
        return k0.value + k0.inSlope * d + 0.5f * k0.outSlope * d * d;
    default:
        return k0.value;
    }
}

}  // namespace

std::uint32_t GuiKeyTrack::keyType() const { return ds::readLe32(block_ + offset_); }
std::uint32_t GuiKeyTrack::flags() const { return ds::readLe32(block_ + offset_ + 4); }
std::uint32_t GuiKeyTrack::keyCount() const { return ds::readLe32(block_ + offset_ + 8); }

GuiKey GuiKeyTrack::key(std::uint32_t index) const {
    // Key offsets count from the start of the block, not from the track record. The index must be
    // below keyCount.
    const std::uint8_t* k = block_ + ds::readLe32(block_ + offset_ + 16 + std::size_t(index) * 4);
    GuiKey out;
    out.frame = std::int32_t(ds::readLe32(k));
    out.value = ds::readLeF32(k + 4);
    out.interpolation = ds::readLe32(k + 8);
    out.inSlope = ds::readLeF32(k + 16);
    out.outSlope = ds::readLeF32(k + 20);
    out.inScale = ds::readLeF32(k + 24);
    out.outScale = ds::readLeF32(k + 28);
    return out;
}

float keyTypeDefault(std::uint32_t keyType) {
    switch (keyType) {
    case 3: case 4: case 5: case 9: case 10: case 11: case 14:
        return 1.0f;
    default:
        return 0.0f;
    }
}

float interpolateKeys(const GuiKey* keys, std::uint32_t count, float ms, float defaultValue) {
    if (keys == nullptr) return defaultValue;
    return interpolate([keys](std::uint32_t i) { return keys[i]; }, count, ms, defaultValue);
}

float evaluateKeyTrack(const GuiKeyTrack* track, float ms) {
    if (track == nullptr) return 0.0f;
    std::uint32_t count = track->keyCount();
    if ((track->flags() & 1u) != 0 && count > 0) {
        float firstFrame = float(track->key(0).frame);
        float lastFrame = float(track->key(count - 1).frame);
        // A range of no length is left unwrapped, since fmod by 0 gives NaN.
        if (lastFrame > firstFrame) {
            float span = (lastFrame - firstFrame) * kGuiFrameMs;
            float t = std::fmod(ms - firstFrame * kGuiFrameMs, span);
            // fmod keeps the sign of its first argument, so a time before the first key is lifted
            // by one span. With keys from frame 10 to 30, frame 35 becomes 15 and frame 5 becomes
            // 25.
            if (t < 0.0f) t += span;
            ms = t + firstFrame * kGuiFrameMs;
        }
    }
    return interpolate([track](std::uint32_t i) { return track->key(i); }, count, ms,
                       keyTypeDefault(track->keyType()));
}

GuiAction* GuiAction::create(std::uint32_t id, const GuiKeyTrack* tracks, std::uint32_t trackCount,
                             std::uint32_t playFlags) {
    GuiAction* action = new GuiAction();
    if (action == nullptr) return nullptr;
    if (trackCount > 0) {
        void* memory = allocate(sizeof(GuiKeyTrack) * trackCount);
        if (memory == nullptr) {
            delete action;
            return nullptr;
        }
        action->tracks = static_cast<GuiKeyTrack*>(memory);
        // The memory is raw, so each handle is constructed in place; the key bytes themselves stay
        // in the block.
        for (std::uint32_t i = 0; i < trackCount; ++i) new (&action->tracks[i]) GuiKeyTrack(tracks[i]);
        action->trackCount = trackCount;
    }
    action->id = id;
    action->playFlags = playFlags;
    // The largest last-key frame, starting at -600.
    float largest = -600.0f;
    for (std::uint32_t i = 0; i < trackCount; ++i) {
        const GuiKeyTrack& track = action->tracks[i];
        std::uint32_t type = track.keyType();
        // One bit per group of key types: 0-2, 3-5, 6-8, 9-12 and 13-14. Larger types set no bit.
        if (type <= 2)
            action->trackKinds |= 1;
        else if (type <= 5)
            action->trackKinds |= 2;
        else if (type <= 8)
            action->trackKinds |= 4;
        else if (type <= 12)
            action->trackKinds |= 8;
        else if (type <= 14)
            action->trackKinds |= 16;
        std::uint32_t count = track.keyCount();
        if (count > 0) {
            float lastFrame = float(track.key(count - 1).frame);
            if (lastFrame > largest) largest = lastFrame;
        }
    }
    // Tracks ending at frames 30 and 45 give 750 ms; an action without keys ends at about -10000
    // ms.
    action->endTime = kGuiFrameMs * largest;
    return action;
}

GuiAction::~GuiAction() { free(tracks); }

}  // namespace vireo::gui
