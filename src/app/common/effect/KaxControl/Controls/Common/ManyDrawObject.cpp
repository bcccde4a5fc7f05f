#include "ManyDrawObject.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cstring>

namespace vireo::effect::KaxControl::Controls {

namespace {

// No model or vertex animation can be resolved yet: every set-up fails.
class AbsentOps final : public ManyDrawObjectOps {
public:
    bool check(const void*, const std::uint8_t*) override { return false; }
    bool setup(const void*, const std::uint8_t*, ObjectInstance& instance) override {
        std::memset(instance.bytes, 0, sizeof instance.bytes);
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("effect many-draw objects: no object operations installed\n");
        return false;
    }
    void release(const void*, const std::uint8_t*, ObjectInstance&) override {}
    void start(const std::uint8_t*, const ObjectInstance&, ObjectAnimationState& state) override {
        std::memset(&state, 0, sizeof state);
    }
    bool update(const void*, const std::uint8_t*, ObjectInstance&, ObjectAnimationState&, std::int32_t,
                std::int32_t) override {
        return false;
    }
    void bounds(const std::uint8_t*, float, ControlBounds& out) override { initBounds(out); }
    void prepare(const void*, const std::uint8_t*, const ObjectInstance&) override {}
    void draw(const ObjectDrawRecord&) override {}
    void scatter(const void*, const std::uint8_t*, std::uint8_t, Vector& offset, Vector& velocity) override {
        offset = Vector(0, 0, 0, 0);
        velocity = Vector(0, 0, 0, 0);
    }
    void startMotion(const std::uint8_t*, Vector&, std::uint8_t state[60]) override { std::memset(state, 0, 60); }
    void updateMotion(const void*, const std::uint8_t*, Vector&, Vector&, std::uint8_t[60], std::int32_t) override {}
};

AbsentOps gAbsent;
std::atomic<ManyDrawObjectOps*> gOps{nullptr};

}  // namespace

float ObjectInstance::scale() const {
    float s;
    std::memcpy(&s, bytes + 96, 4);
    return s;
}

void setManyDrawObjectOps(ManyDrawObjectOps* ops) { gOps.store(ops); }

ManyDrawObjectOps& manyDrawObjectOps() {
    ManyDrawObjectOps* ops = gOps.load();
    return ops ? *ops : gAbsent;
}

}  // namespace vireo::effect::KaxControl::Controls
