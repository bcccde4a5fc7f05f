// Doubles for the train code shared by its tests and benchmark: a movable block holding a
// writer-built path record, services that answer as a quiet scene would, and an even path.
#pragma once

#include <app/common/field/train/TrainPath.h>
#include <app/common/field/train/TrainServices.h>
#include <writers/TrainPathWriter.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace vireo::field::train::test {

// A movable block: its bytes move to a new buffer on move(), telling the listener the delta.
class PathBlock : public TrainPath::IHandle {
public:
    using HandleListenerElement = Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement;
    using IHandleListener = Varn::Kiva::Engine::Memory::Alternative::IHandleListener;

    // The block takes over the bytes but keeps only the pointer to the label, so the label text
    // must outlive it.
    explicit PathBlock(fixtures::Bytes bytes, const char* label = "test.train.path")
        : bytes_(std::move(bytes)), label_(label) {}
    void move() {
        // The record starts 64 bytes into the new buffer, so the new address is not simply the
        // start of an allocation. Its distance from the old one is taken before shifted_ changes,
        // because address() depends on that flag.
        fixtures::Bytes moved(bytes_.size() + 64, 0xCD);
        std::memcpy(moved.data() + 64, bytes_.data(), bytes_.size());
        const auto delta = std::int32_t(reinterpret_cast<std::intptr_t>(moved.data() + 64) -
                                        reinterpret_cast<std::intptr_t>(address()));
        // The old bytes are overwritten but not freed, so a pointer that wasn't adjusted by the
        // delta reads 0xCD filler instead of data that still looks right.
        std::fill(bytes_.begin(), bytes_.end(), 0xCD);
        storage_ = std::move(moved);
        shifted_ = true;
        // The listener is told last, when address() already gives the new place and the data is
        // there.
        if (listener_ != nullptr) listener_->OnHandleMoved(this, 0, delta);
    }
    void* GetAddress() override { return address(); }
    // bytes_ keeps its length after a move, so the size stays that of the record without the 64
    // leading bytes.
    std::uint32_t GetSize() override { return std::uint32_t(bytes_.size()); }
    std::uint32_t GetAlignment() override { return 16; }
    const char* GetLabel() override { return label_; }
    Varn::Kiva::Engine::Memory::Alternative::IBlock* GetBlock() override { return nullptr; }
    Varn::Kiva::Engine::Memory::Alternative::ISpace* GetSpace() override { return nullptr; }
    void* Lock() override { return address(); }
    void Unlock() override {}
    IHandle* CreateSubHandle(std::uint32_t, std::uint32_t, std::uint32_t, const char*) override { return nullptr; }
    void ReleaseSubHandle(IHandle*) override {}
    HandleListenerElement* AddListener(IHandleListener* l, std::uint32_t) override {
        // There is room for one listener, and a second call replaces the first. The returned
        // element is just a non-null token: it must not be read as a real element, and
        // RemoveListener ignores it.
        listener_ = l;
        return reinterpret_cast<HandleListenerElement*>(&listener_);
    }
    void RemoveListener(HandleListenerElement*) override { listener_ = nullptr; }
    // Lets a test see whether the path has registered itself and, later, removed itself again.
    IHandleListener* listener() const { return listener_; }

private:
    std::uint8_t* address() { return shifted_ ? storage_.data() + 64 : bytes_.data(); }
    fixtures::Bytes bytes_, storage_;
    const char* label_;
    bool shifted_ = false;
    IHandleListener* listener_ = nullptr;
};

// No sounds pending, no effects, every instance laid out; tests override what they record.
struct QuietTrainServices : TrainServices {
    void* actor = nullptr;  // every instance's actor when set
    std::int32_t requestSoundBank(bool) override { return 0; }
    // Requests count as finished at once, so code that waits for a sound bank goes on without a
    // delay.
    bool isRequestPending(std::int32_t) override { return false; }
    void stopResidentSounds() override {}
    std::int32_t playSound(const char*, const float*, void*) override { return 1; }
    void stopSound(std::int32_t) override {}
    void setSoundVolume(std::int32_t, float) override {}
    // Null unless a test sets actor, and then the same actor for every name, so instances can't be
    // told apart by it.
    void* findActor(const FixedName&) override { return actor; }
    bool hasLayoutInstance(const FixedName&) override { return true; }
    void playBgAnim(const FixedName&, const char*) override {}
    void setActorTransform(void*, const float*, const float*) override {}
    void resetActorHistory(void*) override {}
    void setActorVisible(void*, bool) override {}
    std::uint64_t actorModelStamp(void*) override { return 0; }
    Varn::Kiva::Engine::Math::Matrix44 actorWorldMatrix(void*) override {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }
    void cameraPosition(float out[3]) override { out[0] = out[1] = out[2] = 0.0f; }
    bool sceneFlag(std::int32_t) override { return false; }
    std::int32_t playerMainArea() override { return 1; }
    std::int32_t playLightEffect() override { return -1; }
    void setEffectMatrix(std::int32_t, const Varn::Kiva::Engine::Math::Matrix44&) override {}
    void destroyEffect(std::int32_t) override {}
    // Returning the fallback makes the calling code run on its own default values.
    float fieldGlobal(const char*, float fallback) override { return fallback; }
    // A fixed middle value keeps runs repeatable, and the clock below stands still for the same
    // reason.
    float randomFloat() override { return 0.5f; }
    std::int64_t microseconds() override { return 0; }
};

// count points spacing apart on x with straight tangents, the path ending at the last point.
inline fixtures::TrainPathDesc evenPath(const std::string& name, int count, float spacing, float easedStart) {
    fixtures::TrainPathDesc d;
    d.name = name;
    // There is one gap fewer than there are points: 5 points 10 apart lie at x = 0 to 40, and end
    // is 10 * 4 = 40. count should be at least 1, since 0 would give a negative end.
    d.end = spacing * float(count - 1), d.start = 0.0f, d.easedStart = easedStart;
    for (int i = 0; i < count; ++i) {
        fixtures::TrainPathPointDesc p;
        p.position = {spacing * float(i), 0, 0};
        // The last point carries the same length as the others, although the path already ends
        // there.
        p.length = spacing;
        // Both tangents equal the step from one point to the next, so direction and size match on
        // either side of each point.
        p.tangentIn = p.tangentOut = {spacing, 0, 0};
        d.points.push_back(p);
    }
    return d;
}

}  // namespace vireo::field::train::test
