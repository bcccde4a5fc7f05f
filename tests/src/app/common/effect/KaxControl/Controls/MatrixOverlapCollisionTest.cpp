// Placing a unit on the bound actor's overlap spheres: no record keeps the identity, the
// start offset grows with speed and acceleration, the placement modes, and missing actors or
// results.
#include <app/common/effect/KaxControl/Controls/MatrixOverlapCollision/MatrixOverlapCollision.h>

#include <gtest/gtest.h>

namespace {

using namespace vireo::effect::KaxControl::Controls;
namespace OC = vireo::effect::KaxControl::Controls::MatrixOverlapCollision;
using vireo::effect::OverlapShapeInfo;

// Row 3 holds the translation, so the same helper serves as a sphere's world matrix and, with the
// position negated, as the view matrix of an unturned camera.
Matrix44 at(float x, float y, float z) { return Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }
const Matrix44 kIdentity = at(0, 0, 0);

// Compares exactly, without a tolerance: the matrix is expected to be untouched, not recomputed to
// something close to identity.
void expectIdentity(const Matrix44& m) {
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m.row[r].x, r == 0 ? 1.0f : 0.0f);
        EXPECT_EQ(m.row[r].y, r == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(m.row[r].z, r == 2 ? 1.0f : 0.0f);
        EXPECT_EQ(m.row[r].w, r == 3 ? 1.0f : 0.0f);
    }
}

TEST(OverlapCollision, WithoutARecordTheMatrixStaysIdentity) {
    OC::OverlapState state;
    OverlapShapeInfo shapes[1];
    shapes[0].matrix = at(5, 5, 5);
    // A usable sphere at (5, 5, 5) is passed on purpose, so the missing record is the reason for
    // the false return, and a wrongly applied sphere would show up in row 3.
    EXPECT_FALSE(OC::calcAfter(state, nullptr, shapes, 1, kIdentity, nullptr, nullptr, nullptr, 0));
    expectIdentity(state.output);
    EXPECT_FALSE(OC::onGenerate(state, 1, 0, OC::OverlapRecord{}));  // other kinds are not ours
    // The two numbers are checked separately: either one being non-zero refuses the record and
    // leaves hasRecord unset.
    EXPECT_FALSE(OC::onGenerate(state, 0, 7, OC::OverlapRecord{}));
    EXPECT_FALSE(state.hasRecord);
}

TEST(OverlapCollision, StartOffsetGrowsAndRidesOnTheSphere) {
    OC::OverlapState state;
    OC::OverlapRecord record;
    record.start = Vector(1, 0, 0, 0);
    record.speed = 0.5f;
    record.acceleration = 2.0f;
    record.resultIndex = 1;
    ASSERT_TRUE(OC::onGenerate(state, 0, 0, record));
    // Speed gives 0.5 * 2 = 1 and acceleration adds 4. The resulting 5 is added to x, y and z
    // alike, on top of start plus offset: (1 + 0 + 5, 0 + 10 + 5, 0 + 0 + 5).
    state.elapsed = 10000;  // two frames: g = 1 + 4
    const Vector offset(0, 10, 0, 0);
    const Vector t = OC::translationAt(state, &offset);
    EXPECT_FLOAT_EQ(t.x, 6.0f);
    EXPECT_FLOAT_EQ(t.y, 15.0f);
    EXPECT_FLOAT_EQ(t.z, 5.0f);
    OverlapShapeInfo shapes[2];
    // The spheres lie on different axes so that the result shows which one was used: index 0 would
    // give x = 106 and z = 5.
    shapes[0].matrix = at(100, 0, 0);
    shapes[1].matrix = at(0, 0, 200);
    ASSERT_TRUE(OC::calcAfter(state, nullptr, shapes, 2, kIdentity, &offset, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(state.output.row[3].x, 6.0f);
    EXPECT_FLOAT_EQ(state.output.row[3].z, 205.0f);  // on the record's sphere
}

TEST(OverlapCollision, MissingActorResultsOrIndexKeepTheMatrix) {
    OC::OverlapState state;
    OC::OverlapRecord record;
    record.resultIndex = 2;
    // The record is accepted whatever its index, because the index is only compared with the
    // result count in calcAfter. Having a record also means the failures below come from the actor
    // or the results.
    ASSERT_TRUE(OC::onGenerate(state, 0, 0, record));
    OverlapShapeInfo shapes[2];
    EXPECT_FALSE(OC::calcAfter(state, nullptr, nullptr, 0, kIdentity, nullptr, nullptr, nullptr, 0));  // no actor
    EXPECT_FALSE(OC::calcAfter(state, nullptr, shapes, 0, kIdentity, nullptr, nullptr, nullptr, 0));   // no results
    // Index 2 equals the count of 2, the first value out of range.
    EXPECT_FALSE(OC::calcAfter(state, nullptr, shapes, 2, kIdentity, nullptr, nullptr, nullptr, 0));   // past them
    expectIdentity(state.output);
}

TEST(OverlapCollision, PlacementModesAndTheCamera) {
    // Modes 9 and 200 share the placement of mode 0.
    EXPECT_EQ(OC::placementOfMode(0), OC::placementOfMode(9));
    EXPECT_EQ(OC::placementOfMode(0), OC::placementOfMode(200));
    EXPECT_NE(OC::placementOfMode(1), OC::placementOfMode(0));
    // Mode 5 rides with the camera: the camera at (0, 0, 10) carries the offset with it.
    OC::ComposeRequest request;
    request.base = kIdentity;
    // A view matrix maps world to camera, so a camera at z = 10 has -10 here.
    request.view = at(0, 0, -10);
    request.translation = Vector(1, 0, 0, 1);
    request.mode = 5;
    Matrix44 out;
    OC::composeMatrixByMode(out, request);
    // The translation has z = 0, so the whole 10 comes from the camera.
    EXPECT_FLOAT_EQ(out.row[3].z, 10.0f);
    request.mode = 0;
    request.scale = Vector(2, 2, 2, 1);
    OC::composeMatrixByMode(out, request);
    EXPECT_FLOAT_EQ(out.row[0].x, 2.0f);
    // The scale of 2 reaches the axes but not the translation, which would otherwise read 2.
    EXPECT_FLOAT_EQ(out.row[3].x, 1.0f);
}

}  // namespace
