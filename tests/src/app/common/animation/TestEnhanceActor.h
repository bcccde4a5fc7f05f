// A test actor part for the enhance controllers: motion layers over a fixture action pack
// (names, track counts, lengths and markers), and the actor's state values set by the test.
#pragma once
#include <app/common/animation/EnhanceActor.h>
#include <app/common/animation/FacialController.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vireo::animation::test {

// The track count sizes a layer's weight and enable tables, and markers maps a marker id to the
// length that markerLength reports.
struct FixtureMotion {
    std::int32_t tracks = 3;
    float length = 60.0f;  // frames
    std::map<std::int32_t, std::uint8_t> markers;
};

inline FixedName N(const char* t) { return FixedName::fromText(t); }

// Setters just store into public fields for the test to read. Nothing moves by itself: the frame
// changes when the actor's advance or the test changes it.
class TestLayer final : public PartialLayer {
public:
    // Each track starts enabled with weight 1, so a differing value afterwards was written by the
    // controller. The motion is copied, and later changes to the pack do not reach this layer.
    TestLayer(const FixedName& n, const FixtureMotion& m) : name(n), motion(m), weights(std::size_t(m.tracks), 1.0f),
                                                             enabled(std::size_t(m.tracks), true) {}
    void setPriority(std::uint8_t p) override { priority = p; }
    void setPlayOption(std::int32_t v) override { playOption = v; }
    void setSecondOption(std::int32_t v) override { secondOption = v; }
    void setBlendMode(std::uint32_t c) override { blend = c; }
    std::uint32_t blendMode() const override { return blend; }
    std::int32_t trackCount() const override { return motion.tracks; }
    // The track tables are accessed with at(), so a controller that addresses a track outside the
    // count gets an exception instead of silently writing elsewhere.
    void setTrackEnabled(std::int32_t t, bool on) override { enabled.at(std::size_t(t)) = on; }
    void setTrackWeight(std::int32_t t, float w) override { weights.at(std::size_t(t)) = w; }
    float trackWeight(std::int32_t t) const override { return weights.at(std::size_t(t)); }
    void startInStep(float p) override {
        phase = p;
        started = true;
    }
    float currentFrame() const override { return frame; }
    float endFrame() const override { return motion.length; }
    // Only option 0 means a single run. The initial -1 therefore counts as looping until a
    // controller sets the option.
    bool isLooping() const override { return playOption != 0; }
    std::int32_t state() const override { return layerState; }
    // Stopping only changes the state. The actor keeps the layer, and advance passes over it, so
    // its frame stays where it was.
    void stop() override { layerState = kEnded; }
    void setWeight(float w) override { weight = w; }
    // An unknown marker returns false and leaves length untouched.
    bool markerLength(std::int32_t id, std::uint8_t& length) const override {
        const auto it = motion.markers.find(id);
        if (it == motion.markers.end()) return false;
        length = it->second;
        return true;
    }
    // A test can set resourceName to make a layer report another motion than the one it was
    // created for.
    FixedName motionName() const override { return resourceName.isEmpty() ? name : resourceName; }

    FixedName name{}, resourceName{};
    FixtureMotion motion;
    std::vector<float> weights;
    std::vector<bool> enabled;
    std::uint8_t priority = 0;
    std::int32_t playOption = -1, secondOption = -1;
    std::uint32_t blend = 0;
    // The phase begins at -2 because the actor's own default phase is -1: a layer started with
    // that default can still be told from one never started.
    float phase = -2.0f, frame = 0.0f, weight = 1.0f;
    bool started = false;
    std::int32_t layerState = kPlaying;
};

// The test sets the state values that the controllers query, and the requests they make are kept
// in lists and counters. Motions come from pack, which has to be filled before a layer can be
// created.
class TestEnhanceActor : public EnhanceActor {
public:
    // Adding a name again replaces its entry, but layers already created keep their copy.
    void addMotion(const char* n, FixtureMotion m = {}) { pack[n] = m; }
    // The index is the order of creation. Released layers keep their place, and an index past the
    // end gives null.
    TestLayer* layer(std::size_t i) { return i < layers.size() ? layers[i].get() : nullptr; }
    // Every live layer moves on by the frames.
    void advance(float frames) {
        // The frame is not limited to the motion's length: a 60-frame layer advanced twice by 50
        // stands at 100 and is still playing. Reaching the end is left to the test or controller.
        for (auto& l : layers)
            if (l->layerState == PartialLayer::kPlaying) l->frame += frames;
    }

    bool findMotion(const FixedName& n) const override { return pack.count(n.c_str()) != 0; }
    EnhanceRecord charaSpecRecord() const override { return record(spec); }
    EnhanceRecord enhanceWeightRecord() const override { return record(weights); }
    EnhanceRecord availabilityRecord() const override { return record(availability); }
    bool isPlayer() const override { return player; }
    // An empty vector stands for a missing record. Otherwise the record is built from the vector's
    // own data pointer, which setBit may move when it grows the vector, so records should be
    // fetched after the bits are set.
    static EnhanceRecord record(const std::vector<std::uint8_t>& r) {
        return r.empty() ? EnhanceRecord{} : EnhanceRecord{r.data(), std::uint32_t(r.size())};
    }
    // The vector grows with zeros just far enough to hold the 32-bit word, and bits already set
    // are kept. On an empty vector, offset 4 and bit 3 give eight bytes whose second word is 8.
    // The bit must be 0 to 31.
    void setBit(std::vector<std::uint8_t>& r, std::uint32_t wordOffset, std::int32_t bit) {
        if (r.size() < wordOffset + 4) r.resize(wordOffset + 4, 0);
        std::uint32_t w;
        // Copying through memcpy allows a word offset that is not aligned to four bytes.
        std::memcpy(&w, r.data() + wordOffset, 4);
        w |= 1u << bit;
        std::memcpy(r.data() + wordOffset, &w, 4);
    }

    std::int32_t idlePosture(std::int32_t& count) const override {
        count = postureCount;
        return idle;
    }
    bool isPlayingAction(const FixedName& n) const override { return playingAction == n.c_str(); }
    std::int32_t weatherCode() const override { return weather; }
    std::int32_t worldHour() const override { return hour; }
    std::int32_t environmentIndex() const override { return environment; }
    void postCommand145(std::int32_t value, std::int32_t flag) override { posted145.push_back({value, flag}); }
    void postEnhanceMotion(const FixedName& n, std::uint32_t options) override {
        posted250.push_back({n.c_str(), options});
    }
    void resetPostureBlend() override { ++postureResets; }
    void markEnhancementPlaying() override { ++enhancementMarks; }
    // The visitor is called before this returns, with the stored bytes themselves. For an unknown
    // name it is not called at all.
    bool visitLipSync(const FixedName& n, LipSyncVisitor& v) override {
        const auto it = lipSync.find(n.c_str());
        if (it == lipSync.end()) return false;
        v.visit(it->second.data(), std::uint32_t(it->second.size()));
        return true;
    }
    FacialSkeleton* facialSkeleton() override { return face; }

    bool hasLayerContainer() const override { return container; }
    bool hasMotionResource(const FixedName& n) const override { return pack.count(n.c_str()) != 0; }
    PartialLayer* createLayer(const FixedName& n) override {
        // Checked before the pack, so a test can have creation fail even for a motion that exists.
        if (failCreate) return nullptr;
        // Asking for a motion outside the pack throws from at(), which exposes a controller that
        // skipped the resource check. The layers are held by unique_ptr so that pointers already
        // handed out stay valid when the vector grows.
        layers.push_back(std::make_unique<TestLayer>(n, pack.at(n.c_str())));
        return layers.back().get();
    }
    // The release is only noted; the layer lives as long as the actor, so a test can still inspect
    // it afterwards.
    void releaseLayer(PartialLayer* l) override { released.push_back(l); }
    float currentActionPhase() const override { return phase; }
    bool partialMotionLocked() const override { return locked; }
    std::int32_t motionStateValue() const override { return stateValue; }
    std::int32_t currentMotionId() const override { return motionId; }
    bool eventLocked() const override { return eventLock; }
    bool ridesOrCarries() const override { return riding; }
    bool hasRider() const override { return rider; }
    std::uint32_t motionFlagWord() const override { return motionFlags; }
    std::int32_t charaKind() const override { return kind; }
    FixedName postureMotion() const override { return FixedName::fromText(posture.c_str()); }
    FacialAnimation* requestFacialAnimation() override { return facial; }
    bool facialTrackActive() const override { return facialTrack; }
    // The output is written even when no clip plays, so the return value has to be checked first.
    bool facialClipPlaying(FixedName& motion) const override {
        motion = N(clip.c_str());
        return !clip.empty();
    }

    std::map<std::string, FixtureMotion> pack;
    std::vector<std::unique_ptr<TestLayer>> layers;
    std::vector<PartialLayer*> released;
    bool container = true, failCreate = false, locked = false, eventLock = false, riding = false, rider = false;
    std::int32_t stateValue = 0, motionId = 0, kind = 0;
    std::uint32_t motionFlags = 0;
    float phase = -1.0f;
    std::string posture, clip;
    FacialAnimation* facial = nullptr;
    bool facialTrack = false, player = false;
    std::vector<std::uint8_t> spec, weights, availability;
    std::int32_t idle = -1, postureCount = 0, weather = 1, hour = 12, environment = 0;
    std::string playingAction;
    std::vector<std::pair<std::int32_t, std::int32_t>> posted145;
    std::vector<std::pair<std::string, std::uint32_t>> posted250;
    std::int32_t postureResets = 0, enhancementMarks = 0;
    std::map<std::string, std::vector<std::uint8_t>> lipSync;
    FacialSkeleton* face = nullptr;
};

// A face of the named joints; each joint's pose starts at the origin.
class TestFaceSkeleton final : public FacialSkeleton {
public:
    // The tables take their size from names_, since the parameter has been moved from by then.
    // This relies on names_ being declared before poses and angles.
    explicit TestFaceSkeleton(std::vector<std::string> names) : names_(std::move(names)), poses(names_.size()),
                                                                angles(names_.size()) {}
    std::int32_t findJoint(const char* name) const override {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return std::int32_t(i);
        return -1;
    }
    bool readPose(std::int32_t j, FacialPose& out) const override {
        out = poses.at(std::size_t(j));
        return true;
    }
    void writePose(std::int32_t j, const FacialPose& p) override { poses.at(std::size_t(j)) = p; }
    // The angles add up over calls: two calls with 0.1 leave 0.2, so a test sees the sum and not
    // the last value.
    void addRotationAngles(std::int32_t j, float second, float third) override {
        angles.at(std::size_t(j)).first += second;
        angles.at(std::size_t(j)).second += third;
    }
    std::vector<std::string> names_;
    std::vector<FacialPose> poses;
    std::vector<std::pair<float, float>> angles;
};

// Curve sets for the named joints: translation x follows the frame.
class TestFaceAnimation final : public FacialAnimation {
public:
    explicit TestFaceAnimation(std::vector<std::string> joints) : joints_(std::move(joints)) {}
    const void* findCurveSet(std::uint32_t hash, std::int16_t& mask) const override;
    // Only translation x is written; the rest of the pose keeps what the caller put in. The curve
    // set is ignored, so joints sampled at the same frame get the same x.
    void sample(const void*, float frame, FacialPose& pose) const override { pose.translation.x = frame; }
    std::vector<std::string> joints_;
};


inline const void* TestFaceAnimation::findCurveSet(std::uint32_t hash, std::int16_t& mask) const {
    // The loop variable has to be a reference, because the address returned is that of the element
    // in joints_. It serves as the curve set's identity and holds while that list is unchanged.
    // The hash comes from FacialController itself, so both sides agree on it.
    for (const std::string& j : joints_)
        if (FacialController::curveSetHash(j.c_str()) == hash) {
            mask = 1;
            return &j;
        }
    // The mask is left untouched when no joint has the hash.
    return nullptr;
}

}  // namespace vireo::animation::test
