// Component-wise closeness of the shared maths types, for the maths tests.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <gtest/gtest.h>

namespace mathtest {

// Four separate non-fatal checks, so one call can report up to four differing components. A NaN on
// either side fails, even against another NaN.
inline void expectNear(const Varn::Kiva::Engine::Math::Vector& a, const Varn::Kiva::Engine::Math::Vector& b,
                       float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

inline void expectNear(const Varn::Kiva::Engine::Math::Matrix44& a, const Varn::Kiva::Engine::Math::Matrix44& b,
                       float eps = 1e-5f) {
    // Goes row by row through the Vector overload; eps is an absolute bound on each element,
    // whatever its size.
    for (int i = 0; i < 4; ++i) expectNear(a[i], b[i], eps);
}

// Signs are compared as they stand, so q against -q fails here.
inline void expectNear(const Varn::Kiva::Engine::Math::Quaternion& a,
                       const Varn::Kiva::Engine::Math::Quaternion& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

}  // namespace mathtest
