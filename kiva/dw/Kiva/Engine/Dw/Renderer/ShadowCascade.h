// The sun's two shadow cascades: the slices of the view frustum they serve, the light view
// and the fits that turn a slice into a shadow matrix. Row vectors throughout (p x M); view
// space is right-handed (the camera looks along -z); every projection ends with depth 0..1.
#pragma once
#include <Kiva/Engine/Common/Math/Aabb.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;

// Eight points. Slice order: 0-3 near plane, 4-7 far plane, each plane (-x, +y), (-x, -y),
// (+x, -y), (+x, +y). Cube order: the clip corners (-1, -1, 0), (1, -1, 0), (-1, 1, 0),
// (1, 1, 0), then the same at depth 1.
struct FrustumCorners {
    Math::Vector p[8];

    // View-space corners of the slice near..far (distances in front of the camera).
    static FrustumCorners MakeViewSlice(const Math::Matrix44& projection, float nearZ, float farZ);
    // The cube-order clip corners through the general inverse of m, divided by w.
    static FrustumCorners MakeFromInverseViewProjection(const Math::Matrix44& m);
    void TransformProject(const Math::Matrix44& m);  // in place, divided by w, w = 1
    FrustumCorners Transform(const Math::Matrix44& m) const;
    FrustumCorners TransformProjectTo(const Math::Matrix44& m) const;
    Math::Vector Centroid() const;
    Math::Vector FarFaceCentre() const;
    Math::Vector FarTopEdgeCentre() const;
    Math::Vector Min() const;
    Math::Vector Max() const;
    Math::Aabb Bounds() const;
    // Maps the points' box onto -1..1 on x, y and z.
    Math::Matrix44 MakeUnitCubeFit() const;
};

struct ShadowCascadeRequest {
    std::uint32_t fitMethod = 1;  // 1 trapezoid, 2 view-aligned, 3 stable, 4 light-space perspective
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    float depthRange = 1000.0f;
    Math::Vector cameraPosition;
    Math::Vector lightTravel;  // the negated light vector
    std::uint32_t mapSize = 0;  // 0: the cascade has no map texture
    float focusFraction = 0.2f;
    Math::Matrix44 view;
    Math::Matrix44 projection;
};

class ShadowCascadeSet {
public:
    // Fills the set from the draw context and sets its cascade count to 2.
    void Compute();

    Math::Vector lightVector;
    Math::Matrix44 matrices[2]{};
    FrustumCorners corners[2]{};
    ShadowCascadeRequest requests[2]{};  // as handed to the fits (ranges widened)
};

// Fit mode of the draw context to fit method; an unknown mode (it comes from game data)
// gives the trapezoid fit with a report.
std::uint32_t ShadowFitMethodOf(std::int32_t mode);

Math::Matrix44 FitShadowCascade(const ShadowCascadeRequest& request);
Math::Matrix44 MakeShadowLightView(const Math::Vector& cameraPosition, const Math::Vector& lightTravel);
FrustumCorners MakeWorldSliceCorners(const Math::Matrix44& view, const Math::Matrix44& projection, float nearZ,
                                     float farZ);
Math::Matrix44 FitViewAligned(const Math::Matrix44& view, const Math::Matrix44& projection,
                              const Math::Matrix44& lightView, float nearZ, float farZ, float depthRange);
// Snap size 0 (no map texture): no texel snapping.
Math::Matrix44 FitStableSphere(const Math::Matrix44& view, const Math::Matrix44& projection,
                               const Math::Matrix44& lightView, float nearZ, float farZ, float depthRange,
                               std::int32_t snapSize);
Math::Matrix44 FitLightSpacePerspective(const Math::Matrix44& view, const Math::Matrix44& projection,
                                        const Math::Vector& lightTravel, float nearZ, float farZ,
                                        float depthRange);
// The trapezoidal warp of the slice seen from the light (or the camera-aligned fallback box
// when the light's vanishing point is on screen). trapezoidUsed, when given, receives false
// for the fallback. Snap size 0 (no map texture): no border scale.
Math::Matrix44 FitTrapezoid(const Math::Matrix44& lightView, const Math::Matrix44& view,
                            const Math::Matrix44& projection, float nearZ, float farZ, float focusFraction,
                            float depthRange, std::int32_t snapSize, bool* trapezoidUsed = nullptr);
Math::Matrix44 ComputeTrapezoidMatrix(const Math::Matrix44& lightView, const Math::Matrix44& view,
                                      const Math::Matrix44& projection, float nearZ, float farZ,
                                      float focusFraction, float depthRange, std::int32_t snapSize,
                                      bool* trapezoidUsed);

struct TrapezoidSlice {
    FrustumCorners corners;  // world space, slice order
    Math::Vector focus;      // on the camera axis, a fraction (at most 0.49) into the slice
};
TrapezoidSlice MakeTrapezoidSlice(const Math::Matrix44& projection, const Math::Matrix44& view, float focusFraction,
                                  float nearZ, float farZ);
// True when the direction's vanishing point is strictly inside the screen square, or the
// direction is parallel to the image plane.
bool IsVanishingPointOnScreen(const Math::Matrix44& projection, const Math::Vector& direction);
// The world-to-light-basis matrix (rows of its inverse: X, Y, the light-view z axis); the
// basis comes from world x when that axis is within 45 degrees of vertical.
Math::Matrix44 MakeTrapezoidLightBasis(const Math::Matrix44& lightView);
Math::Matrix44 MakeTrapezoidToSquare(const Math::Matrix44& lightBasis, const FrustumCorners& corners,
                                     const Math::Vector& focus);
Math::Matrix44 MakeTrapezoidFallback(const Math::Matrix44& lightBasis, const FrustumCorners& corners);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
