// libFuzzer entry over the convex queries: two shapes of any kind (the seven primitives or
// a hull of up to 16 vertices) with sizes and frames from the input, NaN, infinities and
// zeros included, through GjkIntersect, GjkContact and the hull-versus-primitive queries.
// Every query has to return.
#include <cstddef>
#include <cstdint>
#include <new>

#include <Kiva/Engine/Kinet/Collision/Convex/Gjk.h>

#include "ChainFuzzInput.h"

namespace {

namespace C = Varn::Kiva::Engine::Kinet::Collision::Convex;
using chainfuzz::Input;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// A hull over a ring of neighbours, as the resource builder lays them out.
struct Hull {
    Vector vertices[16];
    std::uint32_t starts[17];
    std::uint32_t neighbours[16 * 3];
    C::ConvexProxy proxy;

    void Read(Input& in, bool climb) {
        const int n = in.Byte() % 17;
        for (int i = 0; i < n; ++i) vertices[i] = in.Vec(1.0f);
        std::uint32_t k = 0;
        for (int i = 0; i < n; ++i) {
            starts[i] = k;
            neighbours[k++] = std::uint32_t((i + n - 1) % n);
            neighbours[k++] = std::uint32_t((i + 1) % n);
            neighbours[k++] = 0xFFFFFFFFu;
        }
        starts[n] = k;
        proxy.Setup(vertices, n, climb ? starts : nullptr, climb ? neighbours : nullptr, nullptr, nullptr, 0);
    }
};

// Raw rows, or a rotation by three angles with a position.
Matrix44 ReadFrame(Input& in) {
    if (in.Byte() & 1) return in.Matrix();
    Matrix44 m;
    m.makeRotationEuler(in.Float(), in.Float(), in.Float());
    m[3] = in.Vec(1.0f);
    return m;
}

// One shape in place: kinds 0-6 the primitives, 7 the hull.
struct Shape {
    alignas(16) unsigned char bytes[sizeof(C::PlaneGjkObject) + 64];
    C::GjkObject* object = nullptr;
    Hull hull;

    void Read(Input& in) {
        const int kind = in.Byte() % 8;
        const Matrix44 m = ReadFrame(in);
        const Vector p(in.Float(), in.Float(), in.Float(), in.Float());
        switch (kind) {
        case 0: object = ::new (bytes) C::SphereGjkObject(m, p); break;
        case 1: object = ::new (bytes) C::CapsuleGjkObject(m, p); break;
        case 2: object = ::new (bytes) C::CylinderGjkObject(m, p); break;
        case 3: object = ::new (bytes) C::BoxGjkObject(m, p); break;
        case 4: object = ::new (bytes) C::EllipseGjkObject(m, p); break;
        case 5: object = ::new (bytes) C::HemiSphereGjkObject(m, p); break;
        case 6: object = ::new (bytes) C::PlaneGjkObject(m, p); break;
        default:
            hull.Read(in, (in.Byte() & 1) != 0);
            hull.proxy.frame = m;
            object = &hull.proxy;
            break;
        }
    }
    ~Shape() {
        if (object && object != &hull.proxy) object->~GjkObject();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    Shape a, b;
    a.Read(in);
    b.Read(in);
    C::GjkIntersect(*a.object, *b.object);
    C::GjkResult result;
    C::GjkContact(*a.object, *b.object, result);

    Hull hull;
    hull.Read(in, (in.Byte() & 1) != 0);
    hull.proxy.frame = ReadFrame(in);
    const Matrix44 m = ReadFrame(in);
    const Vector p = in.Vec(0.0f), q = in.Vec(1.0f), r = in.Vec(1.0f);
    const float radius = in.Float();
    C::ConvexBoxContact(hull.proxy, m, p);
    C::ConvexSphereContact(hull.proxy, q, radius);
    C::ConvexPlaneContact(hull.proxy, m, p);
    C::ConvexEllipsoidContact(hull.proxy, m, p);
    C::ConvexCapsuleContact(hull.proxy, q, r, radius);
    C::ConvexCylinderContact(hull.proxy, q, r, radius);
    if (b.object == &b.hull.proxy) C::ConvexConvexContact(hull.proxy, b.hull.proxy);
    return 0;
}
