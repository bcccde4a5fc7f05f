// One rail camera of the field camera: the camera rides an eye curve and looks at an aim
// curve, at the parameter where a guide curve comes nearest to the heroine, leaning a little
// towards her. Built from a "cam" blob of the zone's background data (RailCameraFormat.txt)
// or from up to 8 vertices. Owned by the field camera controller, used under its lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Gf {
class ICurve3D;
class CurveSpline;
}  // namespace Gf

namespace vireo::field {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kRailBlobHeaderSize = 80;
constexpr std::int32_t kRailBlobCurveCount = 5;

// Where a checked blob keeps its parts (offsets from the blob's start).
struct RailBlobCurve {
    std::uint32_t knots = 0, points = 0, weights = 0;  // offsets of the arrays' counts
    std::uint32_t knotCount = 0, pointCount = 0;
};
struct RailBlobLayout {
    bool bigEndian = false;
    std::uint32_t total = 0;
    std::uint32_t header = 0;
    RailBlobCurve curves[kRailBlobCurveCount];
};

// Checks the blob's bytes without changing them; false with the reason in *why.
bool checkRailCameraBlob(const std::uint8_t* blob, std::uint32_t size, RailBlobLayout* out, const char** why);
// Converts a checked big-endian blob to the host's order in place (state 'e').
void convertRailCameraBlob(std::uint8_t* blob, const RailBlobLayout& layout);

class FieldPlayerRailCamera {
public:
    FieldPlayerRailCamera();
    ~FieldPlayerRailCamera();
    FieldPlayerRailCamera(const FieldPlayerRailCamera&) = delete;
    FieldPlayerRailCamera& operator=(const FieldPlayerRailCamera&) = delete;

    // Checks, converts once and reads the blob; false (with one report naming the key) for a
    // blob that fails its checks, which stays untouched and leaves the rail unassigned.
    bool assignFromResource(std::uint8_t* blob, std::uint32_t size, const FixedName& key);
    // At least two points; up and fieldOfView may be null. False (unassigned) below two.
    bool assignFromVertices(const Vector* eye, const Vector* aim, const Vector* guide, const Vector* up,
                            const float* fieldOfView, std::int32_t count, float nearClip, float farClip);
    void unassign();
    bool isAssigned() const { return (flags & 1u) != 0; }
    // The rail camera for the heroine's position; true when the rail has a resource
    // field-of-view curve (only then is *fov set from it).
    bool follow(Matrix44* out, Vector* aim, const Vector& player, float* fov, float* nearClip, float* farClip) const;

    std::uint32_t flags = 0;
    float followingRate = 0.5f;
    float followingDistance = 10.0f;
    float yOffset = 0.0f;
    float nearClip = 0.1f;
    float farClip = 2000.0f;
    // The vertex rail's guide points and the table sampled over them (count x 32 + 1).
    std::vector<Vector> guidePoints;
    std::vector<Vector> guideTable;

private:
    std::unique_ptr<Gf::ICurve3D> eye_, aim_, up_, direction_, guide_, fovCurve_;
    std::unique_ptr<Gf::CurveSpline> fovSpline_;
    // The knots that the blob's curves borrow.
    std::vector<std::vector<float>> knots_;
};

}  // namespace vireo::field
