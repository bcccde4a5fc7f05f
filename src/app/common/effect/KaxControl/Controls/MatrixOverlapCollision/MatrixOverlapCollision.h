// Places a unit by the bound actor's overlap collision: a generation record names one of the
// actor's overlap spheres and a start offset that grows over time; the matrix is composed
// onto that sphere's matrix in one of eleven placement modes (facing the camera, riding with
// it, keeping a screen size, aimed along a direction).
#pragma once
#include "../Common/ControlCommon.h"

#include "../../../IVireoVfxActor.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::MatrixOverlapCollision {

inline constexpr std::int32_t kMaxResults = 128;
inline constexpr std::uint8_t kNoRecord = 255;

// What a generation record (kind 0, second word 0) carries for this control.
struct OverlapRecord {
    Vector start{0, 0, 0, 0};
    float speed = 0.0f;
    float acceleration = 0.0f;
    std::int32_t resultIndex = 0;
};

struct OverlapState {
    Matrix44 output{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    bool hasRecord = false;  // the record's byte 4 is 255 until one arrives
    std::int32_t elapsed = 0;
    OverlapRecord record;
};

// Accepts kind 0 with second word 0 (false otherwise); the elapsed time is kept.
bool onGenerate(OverlapState& state, std::uint32_t kind, std::uint32_t secondWord, const OverlapRecord& record);

// The placement mode's engine composition (one table; modes past 10 compose as mode 0).
std::uint32_t placementOfMode(std::uint8_t mode);

// t = elapsed / 5,000 frames; g = t speed + t^2 acceleration / 2; value 0 + start + (g, g, g).
Vector translationAt(const OverlapState& state, const Vector* offset);

struct ComposeRequest {
    Matrix44 base;  // the overlap sphere's matrix
    Matrix44 view;  // the effect camera's view matrix
    Vector scale{1, 1, 1, 1};
    Vector angles{0, 0, 0, 0};  // rotation order 0
    Vector translation{0, 0, 0, 1};
    const Vector* target = nullptr;  // modes 7 and 8
    std::uint8_t mode = 0;
};
void composeMatrixByMode(Matrix44& out, const ComposeRequest& request);

// CalcAfter over the actor's current overlap results (null: no actor; the caller reads them
// under the context lock): nothing without a record; with results the output is composed at
// the record's result; no actor or no results report at level 3 and keep the matrix. False
// when nothing was composed.
bool calcAfter(OverlapState& state, const void* work, const OverlapShapeInfo* results, std::int32_t count,
               const Matrix44& view, const Vector* offset, const Vector* rotation, const Vector* scale,
               std::uint8_t mode);

}  // namespace vireo::effect::KaxControl::Controls::MatrixOverlapCollision
