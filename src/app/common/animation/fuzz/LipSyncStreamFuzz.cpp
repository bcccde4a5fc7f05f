// Fuzz entry: arbitrary bytes as a lip-sync resource. The stream reader walks them directly,
// then an enhance controller with a face streams them as a line over a few frames (mouth
// shapes, gestures, the following-shape scan), the resource being exactly the input's size.
#include <app/common/animation/EnhanceAnimationController.h>
#include <app/common/animation/LipSyncStream.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

namespace An = ::vireo::animation;

class Face final : public An::FacialSkeleton {
public:
    std::int32_t findJoint(const char* name) const override {
        // Two joints resolve, the jaw as 0 and the right eye as 1; other names give -1.
        return std::strcmp(name, "C_jaw") == 0 ? 0 : std::strcmp(name, "R_eye") == 0 ? 1 : -1;
    }
    bool readPose(std::int32_t, An::FacialPose& out) const override {
        // The pose is reset on each read and writePose discards its input, so nothing accumulates
        // in the face between frames.
        out = An::FacialPose{};
        return true;
    }
    void writePose(std::int32_t, const An::FacialPose&) override {}
    void addRotationAngles(std::int32_t, float, float) override {}
};

class Actor final : public An::EnhanceActor {
public:
    explicit Actor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    // A prefix test over seven characters: "w_kaiwa01" is found, "w_kaiw" is not.
    bool findMotion(const FixedName& name) const override { return std::strncmp(name.chars, "w_kaiwa", 7) == 0; }
    bool hasLayerContainer() const override { return false; }
    bool hasMotionResource(const FixedName&) const override { return false; }
    // Agrees with hasLayerContainer answering false: this actor offers no partial layers, and
    // releaseLayer has nothing to free.
    An::PartialLayer* createLayer(const FixedName&) override { return nullptr; }
    void releaseLayer(An::PartialLayer*) override {}
    float currentActionPhase() const override { return -1.0f; }
    bool partialMotionLocked() const override { return false; }
    std::int32_t motionStateValue() const override { return 0; }
    std::int32_t currentMotionId() const override { return 0; }
    bool eventLocked() const override { return false; }
    bool ridesOrCarries() const override { return false; }
    bool hasRider() const override { return false; }
    std::uint32_t motionFlagWord() const override { return 0; }
    std::int32_t charaKind() const override { return 0; }
    FixedName postureMotion() const override { return FixedName{}; }
    void postCommand145(std::int32_t, std::int32_t) override {}
    void postEnhanceMotion(const FixedName&, std::uint32_t) override {}
    // The name is ignored, so whichever line the controller asks for gets the input bytes. The
    // visitor receives a pointer into the caller's vector, not a copy.
    bool visitLipSync(const FixedName&, An::LipSyncVisitor& visitor) override {
        visitor.visit(bytes_.data(), std::uint32_t(bytes_.size()));
        return true;
    }
    An::FacialSkeleton* facialSkeleton() override { return &face_; }

private:
    // A reference, so the vector passed to the constructor must outlive the actor.
    const std::vector<std::uint8_t>& bytes_;
    Face face_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Keeps the input within 65535 bytes, so the casts of its size to 32 bits below cannot lose
    // anything.
    if (size > 0xFFFFu) return 0;
    // An exact-size copy: any read past the resource is out of bounds.
    const std::vector<std::uint8_t> bytes(data, data + size);

    An::LipSyncStream stream;
    stream.start(bytes.data(), std::uint32_t(bytes.size()), 0);
    An::LipSyncRecord record;
    // The largest 32-bit time is passed so that lateness does not hold a record back. The guard
    // bounds the walk at 70000 records even if nextDue keeps answering true.
    for (int guard = 0; guard < 70000 && stream.nextDue(0x7FFFFFFF, record); ++guard) {
        (void)stream.nextMouthShape(record);
        // Visits the second entry of each pair: a count of 3 reads indices 1, 3 and 5, so events
        // must hold at least 2 * count entries.
        for (std::uint32_t i = 0; i < record.count; ++i) (void)record.events[2 * i + 1];
    }

    Actor actor(bytes);
    An::EnhanceAnimationController controller(&actor);
    // The last argument is 0 or 1 by the parity of the input's length, so both values get covered.
    controller.setLipSync(FixedName::fromText("fuzz"), true, std::int32_t(size % 2));
    // Stops early once the controller's line name becomes empty, otherwise after 60 frames.
    for (int frame = 0; frame < 60 && !controller.lineName().isEmpty(); ++frame) {
        // The argument grows by 40 per frame, 33, 73, 113 and so on up to 2393, so small and large
        // steps are both tried.
        controller.update(33 + frame * 40);
        controller.updateFacial(10000);
        controller.applyFacial(10000);
    }
    return 0;
}
