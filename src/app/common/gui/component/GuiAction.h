// Actions: named key-track animations of GUI objects. A key track is read in place from its
// GUI resource block (see GuiResourceFormat.txt); the provider checks every track and key
// before it makes a GuiAction, so evaluation reads only checked bytes. The block must outlive
// every action made from it.
#pragma once
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <util/lib_gf/GfList.h>

#include <cstdint>

namespace vireo::gui {

// A frame of the resource's 60-per-second clock, in milliseconds.
constexpr float kGuiFrameMs = 16.666666f;
constexpr std::uint32_t kGuiKeyTypeCount = 15;

struct GuiKey {
    std::int32_t frame = 0;
    float value = 0.0f;
    std::uint32_t interpolation = 0;  // 0 linear, 2 Hermite, 3 accelerated, else step
    float inSlope = 0.0f;             // Hermite: degrees; accelerated: velocity per frame
    float outSlope = 0.0f;            // Hermite: degrees; accelerated: acceleration
    float inScale = 0.0f;
    float outScale = 0.0f;
};

// A track record inside a block: {u32 key type, u32 flags, u32 key count, 4 bytes, key offsets}.
class GuiKeyTrack {
public:
    GuiKeyTrack() = default;
    GuiKeyTrack(const std::uint8_t* block, std::uint32_t offset) : block_(block), offset_(offset) {}
    std::uint32_t keyType() const;
    std::uint32_t flags() const;
    std::uint32_t keyCount() const;
    GuiKey key(std::uint32_t index) const;

private:
    const std::uint8_t* block_ = nullptr;
    std::uint32_t offset_ = 0;
};

// The value of a key type when a track has fewer than two keys (alpha 12 gives 0).
float keyTypeDefault(std::uint32_t keyType);
// keys in frame order; fewer than 2 keys give defaultValue.
float interpolateKeys(const GuiKey* keys, std::uint32_t count, float ms, float defaultValue);
// Null gives 0; flags bit 0 wraps the time inside the key range first.
float evaluateKeyTrack(const GuiKeyTrack* track, float ms);

// An action definition, owned by the object whose action list holds it; its track array is
// its own (GUI heap), the tracks' bytes the block's.
class GuiAction : public Gf::GfListNode, public GuiObject {
public:
    // Null when the GUI heap cannot hold it. End time comes from the keys.
    static GuiAction* create(std::uint32_t id, const GuiKeyTrack* tracks, std::uint32_t trackCount,
                             std::uint32_t playFlags);
    // Definitions over the built-in key tables (60 frames a second, play flags 0): fades of
    // 10 and 30 frames, slides of 256 pixels from the left with a fade, a list's scale-open
    // and its fade-close; quick fades of 6 frames.
    static GuiAction* createDefaultIn(std::uint32_t id);
    static GuiAction* createDefaultOut(std::uint32_t id);
    static GuiAction* createSlowFadeIn(std::uint32_t id);
    static GuiAction* createSlowFadeOut(std::uint32_t id);
    static GuiAction* createSlideIn(std::uint32_t id);
    static GuiAction* createSlideOut(std::uint32_t id);
    static GuiAction* createListOpen(std::uint32_t id);
    static GuiAction* createListClose(std::uint32_t id);
    static GuiAction* createQuickFadeIn(std::uint32_t id);
    static GuiAction* createQuickFadeOut(std::uint32_t id);
    // Alpha 0 for 30 frames, then a fade in over 30 more.
    static GuiAction* createDelayedFadeIn(std::uint32_t id);
    ~GuiAction();
    GuiAction(const GuiAction&) = delete;
    GuiAction& operator=(const GuiAction&) = delete;

    std::uint32_t id = 0;
    float endTime = 0.0f;
    std::uint32_t playFlags = 0;
    std::uint32_t trackKinds = 0;
    GuiKeyTrack* tracks = nullptr;
    std::uint32_t trackCount = 0;

private:
    GuiAction() = default;
};

}  // namespace vireo::gui
