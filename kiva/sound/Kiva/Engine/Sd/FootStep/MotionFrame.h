// The motion frames of the foot-sound analyser. Their bytes go to the tuning tool as they
// are, so every layout is fixed; the frame header's array pointers of the 32-bit layout
// stay zero here and the arrays are held beside the frames.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::FootStep {

// Four floats without the 16-byte alignment of Math::Vector: three 104-byte headers lead
// the block, so the arrays behind them sit on 8-byte boundaries.
struct FrameVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    FrameVector() = default;
    FrameVector(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    FrameVector(const Math::Vector& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
    operator Math::Vector() const { return Math::Vector(x, y, z, w); }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};
static_assert(sizeof(FrameVector) == 16);

struct MotionFrameHeader {
    FrameVector rootPosition;       // 0
    float rotation[3];               // 16; [1] is the facing yaw
    float unused28;                  // 28, never copied from the input
    FrameVector rootSpeed;          // 32: |vx|, |vy|, |vz|, total, km/h
    FrameVector rootSpeedChange;    // 48
    float heading;                   // 64
    float turn;                      // 68
    float horizontalSpeed;           // 72, km/h
    float timeStep;                  // 76, seconds
    float airborneTime;              // 80
    std::uint8_t flags;              // 84
    std::uint8_t reserved85[3];
    std::uint32_t arrayWords[3];     // 88: pointers in the 32-bit layout, zero here
    std::uint32_t reserved100;
};
static_assert(sizeof(MotionFrameHeader) == 104);
static_assert(offsetof(MotionFrameHeader, heading) == 64);
static_assert(offsetof(MotionFrameHeader, flags) == 84);
static_assert(offsetof(MotionFrameHeader, arrayWords) == 88);

inline constexpr std::uint8_t kFrameAirborne = 0x01;
inline constexpr std::uint8_t kFrameOnLadder = 0x02;
inline constexpr std::uint8_t kFrameArmSwing = 0x04;
inline constexpr std::uint8_t kFrameInputFlags = 0x07;

// One joint's four vectors: position, angles, speed, speed change.
struct JointBlock {
    FrameVector position;
    FrameVector angles;
    FrameVector speed;
    FrameVector speedChange;
};
static_assert(sizeof(JointBlock) == 64);

struct FootBlock {
    JointBlock joint[3];  // contact, second, third
};
static_assert(sizeof(FootBlock) == 192);

struct LimbBlock {
    JointBlock joint[2];  // first, second
};
static_assert(sizeof(LimbBlock) == 128);

// One frame and its arrays, which live in the analyser's single block.
struct MotionFrame {
    MotionFrameHeader* header = nullptr;
    FootBlock* feet = nullptr;
    LimbBlock* arms = nullptr;
    LimbBlock* wings = nullptr;
};

// Single-precision pi as the tool sees it.
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;

// x - 2pi trunc((x + pi sign(x)) / 2pi): into [-pi, pi].
float WrapAngle(float x);
// atan2(y, z), atan2(z, x), atan2(y, x), atan2(x, x).
Math::Vector AnglesOf(const Math::Vector& v);

// Feature addressing: source 0 the constant, 1 horizontal speed, 2 heading, 3 turn, 4 the
// header's vectors, 5-7 foot joints, 9-10 arm joints, 11-12 wing joints. Anything that
// addresses nothing reads 0.
struct FrameCounts {
    std::int32_t feet = 0;
    std::int32_t arms = 0;
    std::int32_t wings = 0;
};
float ReadFeature(const MotionFrame& frame, const FrameCounts& counts, int source, int index,
                  int vector, int component, float constant);
bool IsOnGround(const MotionFrame& frame, const FrameCounts& counts, int foot);

}  // namespace Varn::Kiva::Engine::Sd::FootStep
