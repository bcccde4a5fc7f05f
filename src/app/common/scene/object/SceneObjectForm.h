// The simple solids that stand for scene objects in hit tests, pushing apart, range checks
// and debug drawing: point, sphere, box, cylinder (flat ends, along the matrix's row 1) and
// ray (a cylinder of radius 0.01 between the points +size and -size of the object's frame).
// Objects store only a form kind (0-4); one shared, stateless instance per kind does the
// geometry with the object's matrix M (row 3 the centre) and size s (half extents) passed in.
// Any thread may use them; nothing allocates.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

enum SceneObjectFormKind : std::int32_t {
    kFormPoint = 0,
    kFormSphere = 1,
    kFormBox = 2,
    kFormCylinder = 3,
    kFormRay = 4,
};
constexpr std::int32_t kFormKindCount = 5;

class SceneObjectForm {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    virtual ~SceneObjectForm() = default;
    // True when the segment p0-p1 hits the form; hit and normal then hold the contact.
    virtual bool raycast(Vector& hit, Vector& normal, const Vector& p0, const Vector& p1, const Matrix44& m,
                         const Vector& s) const = 0;
    virtual bool contains(const Vector& p, const Matrix44& m, const Vector& s) const = 0;
    // out: the nearest position at which a body of half extents `extent` centred there lies
    // inside the form. Callers ignore the result.
    virtual bool confine(Vector& out, const Vector& p, const Vector& extent, const Matrix44& m,
                         const Vector& s) const = 0;
    // out: the surface point nearest p; true when p is inside (the point form: always false).
    virtual bool closestPoint(Vector& out, const Vector& p, const Matrix44& m, const Vector& s) const = 0;
    virtual void drawDebug(const Matrix44& m, const Vector& s, std::uint32_t colour) const = 0;
    // True when this form (A) and the other (B, of kindB) touch: point A on A's surface with
    // normal A toward B, point B and normal B likewise (all w 1). On no contact the outputs are
    // left undefined.
    virtual bool overlap(Vector& pointA, Vector& normalA, Vector& pointB, Vector& normalB, const Matrix44& ma,
                         const Vector& sa, std::int32_t kindB, const Matrix44& mb,
                         const Vector& sb) const = 0;
};

class SceneObjectFormPoint;
class SceneObjectFormSphere;
class SceneObjectFormBox;
class SceneObjectFormCylinder;
class SceneObjectFormRay;

// The shared instance of a form kind; kinds outside 0-4 are a programming error (no test).
const SceneObjectForm& formForKind(std::int32_t kind);

}  // namespace vireo::scene
