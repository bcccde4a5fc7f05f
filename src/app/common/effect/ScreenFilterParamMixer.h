// Where the game's wishes for the renderer's thirteen screen filter records meet: five
// sources by priority (0 highest, then the GUI, effect controls, cutscenes, the scene and the
// field), the screen environment's blend of four groups, and the renderer's defaults, which
// are complete from construction so every kind always has a record. Once a frame update picks
// each kind's record from the first candidate that has one and hands the renderer only what
// changed; kind 7 (depth of field) is always handed, composed with the camera's focus.
//
// The setters take no lock: each source calls them on the thread that runs its own update;
// update runs on the frame thread after the effect manager's.
#pragma once
#include <cstdint>

namespace vireo::effect {

constexpr std::int32_t kScreenFilterKinds = 13;
constexpr std::uint32_t kScreenFilterAllKinds = 0x1fff;

// One source's records, one per kind. Owning sets copy each record into a block of their
// own (freed when the kind is cleared); reference sets keep the caller's pointer, which must
// stay valid while set. Every setter marks its kind changed, even with the same record.
class ScreenFilterParamSet {
public:
    explicit ScreenFilterParamSet(std::uint32_t referenceMode = 0) : referenceMode_(referenceMode) {}
    ~ScreenFilterParamSet() { clearAll(); }
    ScreenFilterParamSet(const ScreenFilterParamSet&) = delete;
    ScreenFilterParamSet& operator=(const ScreenFilterParamSet&) = delete;

    // null clears the kind. A block that cannot be had leaves the kind null.
    void setKind(std::int32_t kind, const void* record);
    // Every kind from a full group (17,188 bytes in kind order); null clears all.
    void setAll(const void* group);
    void clearAll();

    const void* get(std::int32_t kind) const { return records_[kind]; }
    // Owning sets only: the set's own block, null when the kind is clear.
    std::uint8_t* block(std::int32_t kind) const { return referenceMode_ ? nullptr : blocks_[kind]; }
    std::uint32_t presenceMask() const;
    bool isComplete() const { return presenceMask() == kScreenFilterAllKinds; }
    std::uint32_t changedMask = 0;

private:
    std::uint32_t referenceMode_;
    const void* records_[kScreenFilterKinds] = {};
    std::uint8_t* blocks_[kScreenFilterKinds] = {};
};

class ScreenFilterMixer {
public:
    static constexpr std::int32_t kSourceCount = 5;
    enum Source : std::int32_t { kSourceTop = 0, kSourceGui = 1, kSourceEffects = 2, kSourceCutscene = 3, kSourceScene = 4 };

    // Where changed records go; the renderer's setter by default.
    using RecordSetter = void (*)(std::int32_t kind, const void* record);

    // Fills the defaults from the renderer's default group.
    ScreenFilterMixer();
    ScreenFilterMixer(const ScreenFilterMixer&) = delete;
    ScreenFilterMixer& operator=(const ScreenFilterMixer&) = delete;

    // The one mixer: create publishes it (a second creation stops the program), destroy
    // deletes it; null while there is none.
    static ScreenFilterMixer* create();
    static void destroy();

    ScreenFilterParamSet& source(std::int32_t index) { return sources_[index]; }
    ScreenFilterParamSet& defaults() { return defaults_; }
    const ScreenFilterParamSet& output() const { return blend_[kO]; }

    // The screen environment's four groups and weights; blended at the next update. Any null
    // group clears the blender.
    void blendSources(const void* a, const void* b, const void* c, const void* d, float wAB, float wCD, float wO);
    void setSingleSource(const void* group) { blendSources(group, group, group, group, 1.0f, 1.0f, 1.0f); }
    bool isBlendPending() const { return pending_; }

    // Written by the scene every frame: positions (x, y, z, w) and the vertical view angle.
    void setCamera(const float position[4], const float focus[4], float viewAngle);
    // Set and cleared by the zone and field code; the mixer does not read it.
    std::uint8_t zoneFlag = 0;

    void update(float step = 0.0f);
    void setRecordSetter(RecordSetter setter) { setter_ = setter; }

private:
    enum { kA, kB, kC, kD, kAB, kCD, kO, kBlendSets };
    void blendStep();

    ScreenFilterParamSet applied_{1};
    ScreenFilterParamSet sources_[kSourceCount];
    ScreenFilterParamSet blend_[kBlendSets];
    float weights_[3] = {};
    bool pending_ = false;
    ScreenFilterParamSet defaults_;
    float camera_[4] = {};
    float focus_[4] = {};
    float viewAngle_ = 0.0f;
    RecordSetter setter_;
};

ScreenFilterMixer* getScreenFilterMixer();

}  // namespace vireo::effect
