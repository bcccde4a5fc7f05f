// Four threads, as the effects engine's update threads run units side by side, drive these
// controls at once over the services they share (the installed ground ray cast, the trigger
// sound services, the slots' per-thread generators). Bounded by a fixed amount of work.
#include <app/common/effect/KaxControl/Controls/ColorRGBABlink/ColorRGBABlink.h>
#include <app/common/effect/KaxControl/Controls/Position3DBound/Position3DBound.h>
#include <app/common/effect/KaxControl/Controls/TriggerSound/TriggerSound.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>
#include <app/common/effect/KaxControl/Controls/WeaponLocus/WeaponLocus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace B = vireo::effect::KaxControl::Controls::Position3DBound;
namespace BL = vireo::effect::KaxControl::Controls::ColorRGBABlink;
namespace T = vireo::effect::KaxControl::Controls::TriggerSound;
namespace WL = vireo::effect::KaxControl::Controls::WeaponLocus;

// Atomic, because all four threads count their casts here.
std::atomic<int> gCasts{0};
// Flat ground at height -1 that is always hit, so each unit has something to fall onto.
GroundCast groundRay(const Vector&, float& height) {
    ++gCasts;
    height = -1.0f;
    return GroundCast::kHit;
}

// One object serves all the threads, so the count is changed under the lock. The name lookup needs
// none, as it writes only to the caller's buffer.
class Sounds final : public T::TriggerSoundServices {
public:
    std::mutex lock;
    int plays = 0;
    void soundName(std::uint8_t, char* out, std::uint32_t size) override { std::snprintf(out, size, "se"); }
    void play3d(const char*, const Vector&) override {
        std::lock_guard<std::mutex> hold(lock);
        ++plays;
    }
};

// Each thread makes its own host, so the generator inside is never shared. The ground query goes
// through the shared helper and so reaches the ray installed by the test.
class Host final : public BoundHost {
public:
    EffectRandom rng{11};
    bool castGround(const Vector& position, float& height) override { return groundHeight(position, 0.0f, height); }
    void endUnit() override {}
    void generateChild(const std::uint8_t*, const Vector&) override {}
    EffectRandom& random() override { return rng; }
    const void* work() const override { return nullptr; }
};

TEST(ControlThreads, FourUnitsAtOnce) {
    gCasts = 0;
    Sounds sounds;
    // Both services are installed before a thread starts and removed after the last has ended, so
    // no unit sees them change. `sounds` is local to the test and must not stay installed beyond
    // it.
    setWorldDownRay(&groundRay);
    T::setTriggerSoundServices(&sounds);
    constexpr int kThreads = 4, kFrames = 500;
    std::vector<std::thread> threads;
    std::atomic<int> bounced{0};
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            Host host;
            // The settings are built as raw bytes and read the way effect data is. Bytes not
            // written below stay zero, and memcpy places the floats without needing an aligned
            // address.
            std::uint8_t bytes[kBoundSettingsSize] = {};
            const float gravity = -0.1f, restitution = 0.8f, stop = -1.0f;
            std::memcpy(bytes + 36, &gravity, 4);
            std::memcpy(bytes + 44, &restitution, 4);
            std::memcpy(bytes + 76, &stop, 4);
            bytes[80] = 2;  // ray cast every frame
            BoundSettings settings{};
            readBoundSettings(bytes, sizeof bytes, settings);
            B::BoundWork bound{};
            // The later calls are not handed this state, only `bound`, which was given its
            // address; it must therefore live as long as the work does.
            BoundState state{};
            B::construct(bound, kBoundSimple, settings, &state, host.rng);

            BL::BlinkWork blink{};
            BL::constructSlot(&blink);  // no data behind the work: a neutral colour

            // Kept across the frames, this byte is what stops the sound from playing again on each
            // one.
            std::uint8_t played = 0;
            T::construct(played, 2);
            const Matrix44 unit{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {float(t), 0, 0, 1}}};
            T::TriggerInput sound;
            sound.state = T::kStatePlay;
            sound.unit = &unit;

            std::vector<WL::WeaponPoint> points(2, WL::WeaponPoint{{0, 0, 0}, 0.5f, {}, {}, {}, 0});
            points[1].offset[1] = 1.0f;
            WL::TrailSettings trail;
            trail.points = 2;
            trail.samples = 32;
            trail.lifetime = 100000.0f;
            // The division rounds down, so one more element covers a remainder. The ring works in
            // this memory, so the block must outlive it.
            std::vector<Vector> block(WL::TrailRing::bytesFor(2, 32) / sizeof(Vector) + 1);
            WL::TrailRing ring;
            // A failed assertion here leaves only this thread's function; the other threads carry
            // on and are still joined.
            ASSERT_TRUE(ring.init(block.data(), trail, points.data()));

            for (int frame = 0; frame < kFrames; ++frame) {
                B::calc(bound, host, kBoundSimple, 1, settings, unit, 5000);
                BL::calcSlot(&blink, 5000);
                BL::secondPassSlot(&blink);
                T::calc(played, sound, &sounds);
                const Matrix44 weapon{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {float(frame), 0, 0, 1}}};
                ring.step(weapon, 5000);
            }
            // A unit may still be bouncing or already have come to rest when the frames run out;
            // either shows that it was moved.
            if (state.velocity[1] != 0.0f || (state.flags & kBoundStopped)) ++bounced;
            EXPECT_EQ(blink.output.x, 1.0f);
            // After 500 steps the ring is long full, and its live count stays at one more than the
            // 32 samples asked for.
            EXPECT_EQ(ring.live(), 33);
        });
    }
    // The plain counter in `sounds` can be read without the lock only once all threads have ended.
    for (std::thread& thread : threads) thread.join();
    setWorldDownRay(nullptr);
    T::setTriggerSoundServices(nullptr);
    EXPECT_EQ(sounds.plays, kThreads);  // once per construction, per unit
    EXPECT_EQ(bounced.load(), kThreads);
    // Four units over 500 frames make at least 2000 casts; a lower bound, since a unit may cast
    // more than once in a frame.
    EXPECT_GE(gCasts.load(), kThreads * kFrames);
}

}  // namespace
