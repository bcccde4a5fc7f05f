// The rotation makers, the product and the inverses against GLM (header-only, test-only) for a
// fixed list of inputs. GLM works with column vectors, so each of its matrices is the
// transpose of ours; its [column][row] storage makes that transpose a plain element copy.
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "MathTestSupport.h"

namespace {

using mathtest::expectNear;

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Quaternion;
using Varn::Kiva::Engine::Math::Vector;

Matrix44 fromGlm(const glm::mat4& g) {
    Matrix44 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = g[i][j];
    return m;
}

glm::mat4 toGlm(const Matrix44& m) {
    glm::mat4 g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) g[i][j] = m[i][j];
    return g;
}

struct Input {
    float angle;
    Vector axis;    // made unit below
    Vector euler;   // w deliberately not zero
    Vector scale;   // of the matrix that gets inverted
    Vector offset;  // its translation row
};

const Input kInputs[] = {
    {0.7f, Vector(1, 2, 2, 0), Vector(0.3f, -0.5f, 0.9f, 3), Vector(1, 1, 1, 0), Vector(0, 0, 0, 1)},
    {-2.1f, Vector(0, 0, 1, 0), Vector(2.5f, 0.4f, -2.9f, -1), Vector(2, 0.5f, 3, 0), Vector(4, -5, 6, 1)},
    {3.0f, Vector(-3, 1, 0.5f, 0), Vector(-1.2f, 1.5f, 0.1f, 7), Vector(0.25f, 4, 1, 0), Vector(-10, 0.5f, 2, 1)},
    {0.01f, Vector(0.2f, -0.9f, 0.4f, 0), Vector(0, 3.0f, -3.0f, 0), Vector(1, 1, 5, 0), Vector(1, 2, 3, 1)},
    {1.5707964f, Vector(1, 0, 0, 0), Vector(1.5707964f, 0.2f, -0.7f, 0), Vector(3, 3, 3, 0), Vector(0, 9, 0, 1)},
};

TEST(MathGlmOracle, RotationsProductsAndInversesAgreeWithGlm) {
    for (const Input& in : kInputs) {
        SCOPED_TRACE(testing::Message() << in.angle << " " << in.euler.x << " " << in.euler.y << " " << in.euler.z);
        Vector axis;
        in.axis.normalize3(axis);
        const glm::vec3 gAxis(axis.x, axis.y, axis.z);

        Matrix44 byAxis;
        Matrix44::makeRotationAxis(byAxis, in.angle, axis);
        expectNear(byAxis, fromGlm(glm::rotate(glm::mat4(1.0f), in.angle, gAxis)), 1e-5f);

        Matrix44 byZ;
        Matrix44::makeRotationZ(byZ, in.angle);
        expectNear(byZ, fromGlm(glm::rotate(glm::mat4(1.0f), in.angle, glm::vec3(0, 0, 1))), 1e-5f);

        // Turned about X first, then Y, then Z: Rz Ry Rx for column vectors.
        glm::mat4 gEuler = glm::rotate(glm::mat4(1.0f), in.euler.z, glm::vec3(0, 0, 1));
        gEuler = glm::rotate(gEuler, in.euler.y, glm::vec3(0, 1, 0));
        gEuler = glm::rotate(gEuler, in.euler.x, glm::vec3(1, 0, 0));
        Matrix44 byEuler;
        Matrix44::makeRotationEuler(byEuler, in.euler);
        expectNear(byEuler, fromGlm(gEuler), 1e-5f);

        const glm::quat gq = glm::angleAxis(in.angle, gAxis);
        const Quaternion q(gq.x, gq.y, gq.z, gq.w);
        Matrix44 byQuaternion;
        Matrix44::makeRotationQuaternion(byQuaternion, q);
        expectNear(byQuaternion, fromGlm(glm::mat4_cast(gq)), 1e-5f);

        Quaternion qe;
        Quaternion::fromEuler(qe, in.euler);
        const glm::quat gqe = glm::quat_cast(gEuler);
        const float sign = (qe.x * gqe.x + qe.y * gqe.y + qe.z * gqe.z + qe.w * gqe.w) < 0 ? -1.0f : 1.0f;
        expectNear(qe, Quaternion(sign * gqe.x, sign * gqe.y, sign * gqe.z, sign * gqe.w), 1e-5f);

        // A scaled, turned, moved matrix; its fourth column left as the affine (0, 0, 0, 1).
        Matrix44 m = byEuler;
        for (int i = 0; i < 3; ++i) m[i].x *= in.scale[i], m[i].y *= in.scale[i], m[i].z *= in.scale[i];
        m[3] = in.offset;
        Matrix44 product;
        m.multiply(product, byAxis);  // byAxis first, then m
        expectNear(product, fromGlm(toGlm(m) * toGlm(byAxis)), 1e-5f);

        Matrix44 affineInverse, generalInverse;
        m.inverseAffine(affineInverse);
        ASSERT_TRUE(m.inverseGeneral(generalInverse));
        const Matrix44 reference = fromGlm(glm::inverse(toGlm(m)));
        expectNear(affineInverse, reference, 1e-5f);
        expectNear(generalInverse, reference, 1e-5f);

        // A full matrix with a projective column.
        Matrix44 full = product;
        full[0].w = 0.1f, full[1].w = -0.2f, full[2].w = 0.3f, full[3].w = 2.0f;
        ASSERT_TRUE(full.inverseGeneral(generalInverse));
        expectNear(generalInverse, fromGlm(glm::inverse(toGlm(full))), 1e-5f);
    }
}

}  // namespace
