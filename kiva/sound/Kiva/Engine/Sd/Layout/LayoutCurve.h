// A curve of at most eight (x, y) points with rising x, evaluated piecewise-linearly (mode 0)
// or as a uniform quadratic B-spline with linear end pieces (mode 1); any other mode, and an
// empty curve, evaluate to 0. The listener manager keeps one pair of them (EnvironmentCurves)
// that maps its environment parameter to high-cut and volume factors.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

struct CurvePoint {
    float x;
    float y;
};

class LayoutCurve {
public:
    static constexpr std::int32_t kMaxPoints = 8;

    // Copies the first min(count, 8) points; a negative count stores none.
    void SetPoints(const CurvePoint* points, std::int32_t count, std::uint8_t mode);
    void Clear() { count_ = 0; }

    // Piecewise-linear: the first y before the first point, the last y past the last one.
    float Evaluate(float x) const;
    float EvaluateSmooth(float x) const;
    // Evaluate for mode 0, EvaluateSmooth for mode 1, else 0.
    float EvaluateByMode(float x) const;

    std::int32_t GetCount() const { return count_; }
    std::uint8_t GetMode() const { return mode_; }
    const CurvePoint& GetPoint(std::int32_t i) const { return points_[i]; }

private:
    float Linear(std::int32_t a, std::int32_t b, float x) const;
    float Quadratic(std::int32_t a, std::int32_t b, std::int32_t c, float x) const;
    // The first point whose x is not below the argument; count_ when there is none.
    std::int32_t FirstAtOrAbove(float x) const;

    CurvePoint points_[kMaxPoints] = {};
    std::int32_t count_ = 0;
    std::uint8_t mode_ = 0;
};

// The listener environment's two curves: high cut first, volume second.
struct EnvironmentCurves {
    LayoutCurve highCut;
    LayoutCurve volume;

    float EvaluateHighCut(float x) const { return highCut.EvaluateByMode(x); }
    float EvaluateVolume(float x) const { return volume.EvaluateByMode(x); }
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
