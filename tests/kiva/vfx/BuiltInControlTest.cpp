// The engine's built-in control modules: the table, matrix composition, value, leaf and
// matrix controls, and the control services. Works of controls that need no unit are laid
// out in the test; those that read their effect live in units of a small unit tree.
#include "LogCapture.h"
#include "UnitTreeFixture.h"

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>
#include <Kiva/Engine/Vfx/IVfxObject/IActor.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ControlWorks.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/MatrixComposition.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vfxtest;
namespace C = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Walks the engine table in entry order and compares full names, prefix included, so callers pass
// the part after the prefix, such as "LeafLife". A name with no match gives null. Nearly all
// callers use the result at once without a check, so a misspelt name crashes the test instead of
// failing an expectation.
Control::ControlModule* ModuleNamed(const std::string& shortName) {
    for (std::uint32_t i = 0; i < C::kEngineModuleCount; ++i)
        if (std::string(C::GetEngineControlModule(i)->name) == C::kModulePrefix + shortName)
            return C::GetEngineControlModule(i);
    return nullptr;
}

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// Compares all sixteen elements with an absolute tolerance and goes on after a mismatch, so one
// failure shows every differing element with its row and column.
void ExpectNear(const Matrix44& a, const Matrix44& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(a.row[i][k], b.row[i][k], tolerance) << "row " << i << " column " << k;
}

// False as soon as one element is NaN or infinite. The tests assert it before they look at single
// elements, so a degenerate basis is reported as such and not as a wrong number.
bool Finite(const Matrix44& m) {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            if (!std::isfinite(m.row[i][k])) return false;
    return true;
}

// ---- the table ----

TEST(EngineControlTable, HoldsTheFiftyEightModulesInOrderWithNumbersBasesAndIds) {
    // The index is one past the last entry, 57, and has to answer null rather than read beyond the
    // table.
    ASSERT_EQ(C::GetEngineControlModule(58), nullptr);
    // A sample of the table, not the whole of it. In these rows CoordWorld goes with coordinate 0,
    // CoordLocal with 2 and CoordPureWorld with 3; rows without such a suffix hold 255. The kind
    // column holds 255 except for the three matrix modules MatrixRoot, MatrixLinkEx and
    // MatrixSolo2.
    const struct {
        std::uint32_t entry;
        const char* name;
        std::uint32_t number;
        const char* base;
        std::uint32_t coordinate, kind;
    } rows[] = {
        {0, "Base", 944, nullptr, 255, 255},
        {6, "AbstractColorRGBA", 785, "AbstractColorRGB", 255, 255},
        {11, "ColorRGBALeaf", 1010, "AbstractLeafColorRGBA", 255, 255},
        {15, "LeafLife", 903, "AbstractLeafLife", 255, 255},
        {27, "Position3DWorld:CoordWorld", 78, "AbstractPosition3D", 0, 255},
        {28, "Position3D:CoordPureWorld", 674, "AbstractPosition3D", 3, 255},
        {33, "Position3DGenerated:GendNormal:CoordLocal", 714, "AbstractPosition3D", 2, 255},
        {37, "Angle3D:CoordLocal", 1, "AbstractAngle3D", 2, 255},
        {47, "Scale3DGenerated:GendNormal:CoordWorld", 45, "AbstractScale3D", 0, 255},
        {52, "ColorRGBAPureWorld:CoordPureWorld", 627, "AbstractColorRGBA", 3, 255},
        {53, "MatrixRoot:MatrixRoot", 721, "AbstractMatrix3D", 255, 2},
        {55, "MatrixLinkEx:MatrixLinkEx", 354, "AbstractMatrix3D", 255, 1},
        {57, "MatrixSolo2:MatrixSolo2", 960, "AbstractMatrix3D", 255, 5},
    };
    for (const auto& row : rows) {
        const Control::ControlModule* m = C::GetEngineControlModule(row.entry);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(m->name), C::kModulePrefix + std::string(row.name));
        EXPECT_EQ(m->moduleNumber, row.number);
        // The null base has its own branch because a std::string cannot be built from a null
        // pointer. Entry 0 is the sampled module that derives from nothing.
        if (row.base)
            EXPECT_EQ(std::string(m->baseName), C::kModulePrefix + std::string(row.base));
        else
            EXPECT_EQ(m->baseName, nullptr);
        EXPECT_EQ(m->coordinateId, row.coordinate);
        EXPECT_EQ(m->kind, row.kind);
    }
}

TEST(EngineControlTable, EveryBaseNameIsAnEarlierModuleAndWorksHoldTheirLinks) {
    for (std::uint32_t i = 0; i < C::kEngineModuleCount; ++i) {
        const Control::ControlModule* m = C::GetEngineControlModule(i);
        SCOPED_TRACE(m->name);
        // Work blocks come in multiples of 16 bytes. Both the static links and the parameter table
        // lie inside the block at 8 bytes per entry, so raising a count without raising workSize
        // breaks the next two checks.
        EXPECT_EQ(m->workSize % 16, 0u);
        EXPECT_LE(m->staticLinkOffset + 8 * m->staticLinkCount, m->workSize);
        EXPECT_LE(m->parameterTableOffset + 8 * m->parameterCount, m->workSize);
        if (!m->baseName) continue;
        bool found = false;
        // Searches the entries before i, so a module that names itself or a later entry as its
        // base fails. Moving an entry up in the table can therefore break this even when all names
        // stay right.
        for (std::uint32_t k = 0; k < i && !found; ++k) found = !std::strcmp(C::GetEngineControlModule(k)->name, m->baseName);
        EXPECT_TRUE(found);
    }
}

// ---- composition ----

TEST(MatrixComposition, BuildTrsKeepsScalesAwayFromZeroButBuildsNoneForOne) {
    // A scale component closer to zero than 0.01 is moved out to 0.01 with its sign kept: -0.001
    // becomes -0.01, and plain 0 becomes +0.01. Larger values pass unchanged, negative ones such
    // as -3 included.
    const struct {
        Vector scale, expected;
    } cases[] = {
        {{0, 0, 0, 1}, {0.01f, 0.01f, 0.01f, 1}},
        {{-0.001f, 1, 1, 1}, {-0.01f, 1, 1, 1}},
        {{2, -3, 0.5f, 1}, {2, -3, 0.5f, 1}},
        {{1, 1, 1, 1}, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        // The scale is the one field set here; the rest stay at the record's defaults, so the
        // diagonal of the built matrix shows the scale by itself.
        C::TrsRecord t;
        t.scale = c.scale;
        Matrix44 out;
        C::BuildTrs(out, t);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out.row[i][i], c.expected[i]);
    }
}

TEST(MatrixComposition, MakeRotationOrdersApplyTheFirstNamedAxisFirst) {
    // Three different non-zero angles, so two axis orders that were swapped by mistake would give
    // clearly different matrices.
    const Vector angles(0.3f, -0.7f, 1.1f, 0);
    Matrix44 x, y, z;
    x.makeRotationX(angles.x), y.makeRotationY(angles.y), z.makeRotationZ(angles.z);
    // b.multiply(o, a) writes the product a x b. Points are row vectors with the translation in
    // row 3, so a acts first and b second. The helper restores the reading order for the table
    // below.
    auto mul = [](const Matrix44& a, const Matrix44& b) {
        Matrix44 o;
        b.multiply(o, a);
        return o;
    };
    // The index is the order number: 0 is XYZ, 1 XZY, 2 YXZ, 3 YZX, 4 ZXY and 5 ZYX, each read as
    // first to last applied.
    const Matrix44 expected[6] = {mul(mul(x, y), z), mul(mul(x, z), y), mul(mul(y, x), z),
                                  mul(mul(y, z), x), mul(mul(z, x), y), mul(mul(z, y), x)};
    for (std::uint32_t order = 0; order < 6; ++order) {
        Matrix44 out;
        C::MakeRotation(out, order, angles);
        SCOPED_TRACE(order);
        ExpectNear(out, expected[order]);
    }
    Matrix44 euler;
    euler.makeRotationEuler(angles.x, angles.y, angles.z);
    Matrix44 order0;
    C::MakeRotation(order0, 0, angles);
    ExpectNear(order0, euler);
    Matrix44 out;
    // The first number past the six orders gives no rotation at all, not a fallback to order 0.
    C::MakeRotation(out, 6, angles);
    ExpectNear(out, Identity());
    // The Euler extraction undoes order 0.
    Vector back;
    // The middle angle, -0.7, lies within a quarter turn of zero, so the extraction can return the
    // very angles that went in. Beyond that range another triple may describe the same rotation
    // and comparing angles would fail.
    C::EulerFromMatrix(back, order0);
    EXPECT_NEAR(back.x, angles.x, 1e-5f);
    EXPECT_NEAR(back.y, angles.y, 1e-5f);
    EXPECT_NEAR(back.z, angles.z, 1e-5f);
    EXPECT_EQ(back.w, 0.0f);
}

TEST(MatrixComposition, PlacementTypesWithoutDirectionOrMotionPlaceAsTypeZero) {
    // The base record is shared by all the types tried below. With parent x 5 and position x 1,
    // type 0 lands at 6: the record's scale of 2 acts on the unit's axes and not on its own
    // position.
    C::CompositionRecord r;
    r.parent.setIdentity();
    r.parent.row[3] = Vector(5, 0, 0, 1);
    r.view.setIdentity();
    r.scale.makeScaling(Vector(2, 2, 2, 1));
    C::MakeRotation(r.rotation, 0, Vector(0, 0.5f, 0, 0));
    r.position = Vector(1, 2, 3, 1);
    r.hasPosition = true;
    Matrix44 type0;
    C::Compose(type0, r);
    EXPECT_FLOAT_EQ(type0.row[3].x, 6);
    const Vector zero(0, 0, 0, 0);
    for (std::uint32_t type : {7u, 8u, 10u}) {
        // Each type works on a copy, so settings of one round do not leak into the next. The
        // pointers refer to zero and to the original r, both of which outlive the Compose call.
        C::CompositionRecord t = r;
        t.type = type;
        // A zero vector has no direction to normalise. Types 7 and 8 must notice this and leave
        // the rotation as type 0 has it, or the matrix fills with NaN.
        t.direction = &zero;
        t.previousPosition = type == 10 ? &r.position : nullptr;  // no motion
        Matrix44 out;
        C::Compose(out, t);
        SCOPED_TRACE(type);
        ExpectNear(out, type0);
    }
}

TEST(MatrixComposition, TypeEightTurnsUpOntoTheDirectionAndOppositeUpIsAHalfTurn) {
    C::CompositionRecord r;
    r.parent.setIdentity();
    r.view.setIdentity();
    r.scale.setIdentity();
    r.rotation.setIdentity();
    r.position = Vector(0, 0, 0, 1);
    r.type = 8;
    // The up vector has length 3 on purpose: the result below is exactly the identity, so the
    // direction's length does not reach the matrix as a scale.
    const Vector up(0, 3, 0, 0), down(0, -1, 0, 0), side(1, 0, 0, 0);
    Matrix44 out;
    r.direction = &up;
    C::Compose(out, r);
    ExpectNear(out, Identity());
    // Straight down is opposite to the unit's Y axis. The cross product of the two is zero and
    // names no turning axis, so the code needs a case of its own here; the finite check comes
    // first for that reason.
    r.direction = &down;
    C::Compose(out, r);
    ASSERT_TRUE(Finite(out));
    EXPECT_NEAR(out.row[1].y, -1, 1e-6f);
    r.direction = &side;
    C::Compose(out, r);
    EXPECT_NEAR(out.row[1].x, 1, 1e-6f) << "the unit's Y axis along the direction";
    // Type 10 moving straight down: the same half turn, no NaN.
    const Vector previous(0, 1, 0, 1);
    r.type = 10;
    r.previousPosition = &previous;
    C::Compose(out, r);
    ASSERT_TRUE(Finite(out));
    EXPECT_NEAR(out.row[1].y, -1, 1e-6f);
}

TEST(MatrixComposition, CameraFacingTypesFollowTheCameraAndKeepTheParentScale) {
    C::CompositionRecord r;
    r.parent.makeScaling(Vector(3, 3, 3, 1));
    r.parent.row[3] = Vector(0, 0, -10, 1);
    Matrix44 camera;
    camera.makeRotationY(0.4f);
    camera.row[3] = Vector(1, 2, 3, 1);
    // The record wants the view, which takes world space to camera space, so the rigid camera
    // placement is inverted into it. The expectations below use the camera matrix itself.
    camera.inverseRigid(r.view);
    r.scale.setIdentity();
    r.rotation.setIdentity();
    r.position = Vector(0, 0, 0, 1);
    r.hasPosition = true;
    r.type = 1;
    Matrix44 out;
    C::Compose(out, r);
    // The position is the parent's origin, so the translation is the parent's own (0, 0, -10).
    // Facing the camera changes the axes and leaves the place where the parent put it.
    EXPECT_NEAR(out.row[3].z, -10, 1e-5f);
    // The axes are the camera's rows times 3, the parent's uniform scale. A version that took the
    // camera's rotation alone would come out a third of the size.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.row[i][k], 3 * camera.row[i][k], 1e-5f);
    EXPECT_TRUE(C::IsCameraDependent(1) && C::IsCameraDependent(5) && C::IsCameraDependent(11));
    EXPECT_FALSE(C::IsCameraDependent(6) || C::IsCameraDependent(9) || C::IsCameraDependent(0));
    // Type 11: the position is given in camera space.
    r.type = 11;
    r.position = Vector(0, 0, -1, 1);
    C::Compose(out, r);
    Vector expected;
    // The expected point goes through the camera matrix only, so the parent's offset of -10 and
    // its scale of 3 play no part for type 11.
    camera.transformPoint(expected, r.position);
    EXPECT_NEAR(out.row[3].x, expected.x, 1e-5f);
    EXPECT_NEAR(out.row[3].z, expected.z, 1e-5f);
    // A type number with no case of its own gives the identity, with parent, position and scale
    // all left out.
    r.type = 99;
    C::Compose(out, r);
    ExpectNear(out, Identity());
}

TEST(MatrixComposition, ChannelCodesSelectMeansMinimaAndMaxima) {
    const Vector v(2, 4, 9, 0);
    // The low three bits pick the channels: 1 is x, 2 is y, 4 is z. Adding 16 takes their mean, 32
    // their minimum, 48 their maximum. For (2, 4, 9), 21 is 16 + 5, the mean of x and z, 5.5; 38
    // is 32 + 6, the smaller of y and z, 4. Code 0 gives the neutral factor 1, and so does 7,
    // which names three channels without a way to combine them.
    const struct {
        std::uint32_t code;
        float expected;
    } cases[] = {{0, 1},  {1, 2},  {2, 4},  {4, 9},  {19, 3}, {21, 5.5f}, {22, 6.5f}, {23, 5},
                 {35, 2}, {37, 2}, {38, 4}, {39, 2}, {51, 4}, {53, 9},    {54, 9},    {55, 9}, {7, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(C::SelectChannel(v, c.code), c.expected) << c.code;
    // The lower limit passed in is -10, yet -5 comes back as 0, so zero is a floor beneath
    // whatever range the caller gives.
    EXPECT_FLOAT_EQ(C::ClampedChannel(Vector(-5, 0, 0, 0), 1, -10, 10), 0) << "never below 0";
    EXPECT_FLOAT_EQ(C::ClampedChannel(v, 4, 0, 5), 5);
    Matrix44 m = Identity();
    // The second argument is a mask of rows and the fourth a channel code. Code 0 yields the
    // factor 1, so even a mask of all three rows changes nothing.
    C::ScaleRows(m, 7, v, 0, 0, 100);
    ExpectNear(m, Identity());
    // Mask 5 is rows 0 and 2, and code 1 reads x, which is 2. Row 1 is outside the mask and keeps
    // its 1.
    C::ScaleRows(m, 5, v, 1, 0, 100);
    EXPECT_FLOAT_EQ(m.row[0].x, 2);
    EXPECT_FLOAT_EQ(m.row[1].y, 1);
    EXPECT_FLOAT_EQ(m.row[2].z, 2);
    Vector out;
    // The same mask and code scheme applied to a vector: mask 2 touches y alone and code 2
    // multiplies it by v.y, giving 4.
    C::ScaleVector(out, Vector(1, 1, 1, 1), v, 2, 2, 0, 100);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 4);
}

// ---- value controls over works of their own ----

template <class W>
W* Work(void* storage) {
    // Zeroing makes every input pointer null and every counter zero before a control sees the
    // block. The returned pointer is a view of the caller's storage, so a second call on the same
    // storage wipes the work handed out before.
    std::memset(storage, 0, sizeof(W));
    return static_cast<W*>(storage);
}

TEST(ValueControls, CalcResultsOfThePlainAndGeneratedForms) {
    alignas(16) unsigned char storage[256];
    const Vector input(1, 2, 3, 7), offset(1, 1, 1, 0), degrees(90, 0, 0, 0);
    // Position3D: input plus offset, w kept.
    Control::ControlModule* position = ModuleNamed("Position3D:CoordRoot");
    auto* w = Work<C::ValueWork>(storage);
    position->handlers.construct(w);
    w->input = &input, w->offset = &offset;
    position->handlers.calc(w, 5000);
    EXPECT_EQ(w->value.x, 2);
    EXPECT_EQ(w->value.y, 3);
    EXPECT_EQ(w->value.z, 4);
    // The 1 comes from neither operand: the input's w is 7 and the offset's is 0, and the storage
    // started at zero. The calc must add three components only.
    EXPECT_EQ(w->value.w, 1);
    // Angle3D: the offset in degrees.
    Control::ControlModule* angle = ModuleNamed("Angle3D:CoordRoot");
    w = Work<C::ValueWork>(storage);
    angle->handlers.construct(w);
    w->input = &input, w->offset = &degrees;
    angle->handlers.calc(w, 0);
    // The input angle is already in radians and the offset alone is converted: 1 + 90 degrees is
    // about 2.5708.
    EXPECT_FLOAT_EQ(w->value.x, 1 + 90 * (3.1415927410125732f / 180));
    // Generated: speed (1, 0, 0), acceleration (0, 2, 0) after 10,000 ticks (t = 2).
    C::GenerationRecord record;
    // The start position is zero, so what the calc adds to the input is speed and acceleration
    // only. At t = 2 those give 1 x 2 = 2 on x and half of 2 x 2 squared = 4 on y, before any
    // scale.
    record.position = Vector(0, 0, 0, 0);
    record.speed = Vector(1, 0, 0, 0);
    record.acceleration = Vector(0, 2, 0, 0);
    record.speedScale = 3;
    record.accelerationScale = 3;
    for (const char* name : {"Position3DGenerated:GendNormal:CoordRoot", "Angle3DGenerated:GendNormal:CoordRoot",
                             "Scale3DGenerated:GendNormal:CoordLocal"}) {
        Control::ControlModule* m = ModuleNamed(name);
        auto* g = Work<C::GeneratedWork>(storage);
        m->handlers.construct(g);
        g->input = &input, g->offset = &degrees;
        // Speed and acceleration reach the control through this message and not through a field of
        // the work, so it has to come before the first calc.
        m->handlers.message(g, C::kMessageGeneration, &record);
        // The 10,000 ticks are split unevenly on purpose. The total must match the closed formula,
        // and a step that merely added speed times step length would drift from 4 on y.
        m->handlers.calc(g, 4000);
        m->handlers.calc(g, 6000);
        // The two scales of 3 in the record count for the position form only. Position gives x = 1
        // + 6 + 90 = 97 and y = 2 + 12 = 14; angle and scale give 93 and 6.
        const float scale = std::string(name).find("Position") != std::string::npos ? 3.0f : 1.0f;
        SCOPED_TRACE(name);
        EXPECT_FLOAT_EQ(g->value.x, 1 + 2 * scale + 90) << "offset added unconverted";
        EXPECT_FLOAT_EQ(g->value.y, 2 + 4 * scale);
        EXPECT_FLOAT_EQ(g->value.z, 3);
    }
}

TEST(ValueControls, TurbulenceWrapsItsPhaseForEveryFrequency) {
    Control::ControlModule* m = ModuleNamed("TurbulenceExpression");
    alignas(16) unsigned char storage[256];
    auto* w = Work<C::TurbulenceWork>(storage);
    m->handlers.construct(w);
    // Over the 300,000 ticks below each frequency counts as that many cycles, so the phases before
    // wrapping are 0.5, 3.25 and 1e9. At 1e9 neighbouring floats are 64 apart, so a wrap that took
    // off one cycle at a time would never make progress.
    const Vector frequency(0.5f, 3.25f, 1e9f, 0), amplitude(2, 1, 1, 1);
    w->frequency = &frequency, w->amplitude = &amplitude;
    const auto started = std::chrono::steady_clock::now();
    m->handlers.calc(w, 300000);
    // The phase is kept in cycles from 0 up to but not including 1, and the sine below turns it
    // into radians. Half a cycle is inside the range and stays as it is.
    EXPECT_FLOAT_EQ(w->phase.x, 0.5f);
    EXPECT_NEAR(w->phase.y, 0.25f, 1e-6f) << "several cycles in one step";
    EXPECT_GE(w->phase.z, 0.0f);
    EXPECT_LT(w->phase.z, 1.0f);
    EXPECT_NEAR(w->output.x, std::sin(0.5f * 2 * 3.1415927f) * 2, 1e-5f);
    // Infinity has no fractional part; taking one would give NaN, which would then stay in the
    // phase for good. It is reset to 0 instead, and WrapPhase does the same for NaN.
    w->phase.w = std::numeric_limits<float>::infinity();
    m->handlers.calc(w, 1);
    EXPECT_EQ(w->phase.w, 0.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(C::WrapPhase(std::nanf("")), 0.0f);
    // A negative phase wraps upwards, so -0.25 becomes 0.75 and the result never falls below 0.
    EXPECT_EQ(C::WrapPhase(-0.25f), 0.75f);
}

TEST(ValueControls, DebugPrintsNameTheCoordinateAndShowDegrees) {
    LogCapture capture;
    alignas(16) unsigned char storage[256];
    auto* w = Work<C::ValueWork>(storage);
    // The value is stored in radians, and the quarter turn must be printed as 90.000000. The work
    // is filled by hand, with neither construct nor calc run first.
    w->value = Vector(3.1415927f / 2, 0, 0, 0);
    ModuleNamed("Angle3D:CoordRoot")->handlers.debugPrint(w, Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance());
    EXPECT_TRUE(capture.Contains(") 90.000000, 0.000000, 0.000000"));
    // A work of no control has no coordinate: the last form.
    ModuleNamed("Position3D:CoordRoot")->handlers.debugPrint(w, Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance());
    EXPECT_TRUE(capture.Contains("position3d coordinate id = ..."));
}

TEST(ValueControls, EveryDebugPrintWritesItsLines) {
    const struct {
        const char* module;
        std::vector<const char*> lines;
    } cases[] = {
        {"Position3DWorld:CoordWorld", {"trans(x", "root (x"}},
        {"Position3DGenerated:GendNormal:CoordRoot", {"position(x"}},
        {"Angle3DWorld:CoordWorld", {"angle-deg(x", "root-deg (x"}},
        {"Angle3DGenerated:GendNormal:CoordLocal", {"angle(x", "gened angle(x", "gened speed(x", "gened accel(x"}},
        {"Scale3D:CoordLocal", {"scale(x"}},
        {"Scale3DWorld:CoordWorld", {"scale(x", "root (x"}},
        {"Scale3DGenerated:GendNormal:CoordRoot", {"Scale(x", "gened Scale(x", "gened speed(x", "gened accel(x"}},
        {"ColorRGBARoot:CoordRoot", {"color(x"}},
        {"ColorRGBAWorld:CoordWorld", {"color(x", "root (x"}},
        {"ColorRGBALeaf", {"color(x", "world(x", "leaf (x"}},
        {"MatrixLeaf", {"mat(x", "               0.000, 0.000, 0.000, 0.000"}},
        {"ActorBind", {"mat(x", "\t\t\t   0.000, 0.000, 0.000, 0.000"}},
        {"MatrixRoot:MatrixRoot", {"pos(x", "), root(x", "mat(x"}},
        {"MatrixLink:MatrixLink", {"), link(x"}},
        {"MatrixSolo:MatrixSolo", {"), scl(x00000000) "}},
    };
    // One block serves all the modules, so its size has to cover the largest work in the table
    // above.
    alignas(16) unsigned char storage[512] = {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        Control::ControlModule* m = ModuleNamed(c.module);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(m->handlers.debugPrint, nullptr);
        // With a zeroed work every input pointer is null and no unit stands behind the control.
        // Each print must still write all its lines, which is why the matrix rows expected above
        // are zeros.
        std::memset(storage, 0, sizeof storage);
        LogCapture capture;
        m->handlers.debugPrint(storage, Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance());
        for (const char* line : c.lines) EXPECT_TRUE(capture.Contains(line)) << line;
    }
}

// ---- controls in units ----

class UnitControls : public ::testing::Test {
protected:
    // The fixture's call record is shared between tests, so it is cleared before each one.
    void SetUp() override { calls = Calls{}; }
    // A root unit holding one control of module m whose first data word is word.
    Unit::UnitNode* RootWith(Control::ControlModule* m, std::uint32_t word = 0) {
        // Every call replaces the tree. A test that calls this in a loop frees the former root
        // with UnitTree::Free first, as the node was made from the old tree's data.
        tree = std::make_unique<UnitTree>();
        const std::uint32_t c = tree->AddControl(m);
        SetWord(c, word);
        tree->AddUnit({.controls = {static_cast<std::uint16_t>(c)}, .end = 100000});
        tree->AddInstance({});
        // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns a pointer.
        EXPECT_TRUE(tree->Build());
        return tree->Root();
    }
    void SetWord(std::uint32_t control, std::uint32_t word) {
        // Stores the word in the builder's data, then patches the control's record with the place
        // of the data and a 1 in the field after it. The writes go through the builder, so they
        // have to be made before Build.
        const std::uint32_t at = tree->builder.Bytes(&word, 4);
        tree->builder.Put<std::uint32_t>(tree->controlRecords[control].offset, at);
        tree->builder.Put<std::uint32_t>(tree->controlRecords[control].offset + 4, 1);
    }
    std::unique_ptr<UnitTree> tree;
};

TEST_F(UnitControls, LeafLifeOverTime) {
    Control::ControlModule* m = ModuleNamed("LeafLife");
    // The columns first and second are the start time and the length of the fade. Halfway is 1 -
    // 75000 / 150000 = 0.5. Mode 3 with a length of 0 is alive at 1000 and gone at 1001, so it
    // must not divide by the length; mode 4 with 0 uses a default of 150000.
    const struct {
        const char* name;
        std::uint8_t type;
        std::int32_t first, second, now;
        float life;
    } cases[] = {
        {"mode 3, no fade, just after the start", 3, 1000, 0, 1001, 0},
        {"mode 3 at the start", 3, 1000, 0, 1000, 1},
        {"mode 2 at the start", 2, 1000, 0, 1000, 1},
        {"mode 2 after the start", 2, 1000, 0, 1001, 0},
        {"mode 4 at the start", 4, 1000, 0, 1000, 1},
        {"mode 4 halfway through the default fade", 4, 1000, 0, 1000 + 75000, 0.5f},
        {"mode 3 halfway", 3, 1000, 150000, 1000 + 75000, 0.5f},
        {"mode 3 after the fade", 3, 1000, 150000, 1000 + 150000, 0},
        {"type 0 past the data length (none here) with no units left", 0, 0, 0, 50, 0},
        {"mode 2 before the start", 2, 1000, 0, 999, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Unit::UnitNode* root = RootWith(m);
        auto* w = static_cast<C::LeafLifeWork*>(root->GetControlNode(0)->GetWork());
        C::LeafLifeSetup setup{c.first, c.second, c.type};
        m->handlers.leafConstruct(w, &setup);
        // The control reads the effect's clock, and the step passed to calc is 0 in every case, so
        // the life depends on the time now and not on the steps taken to get there.
        tree->effect.elapsedTime = c.now;
        m->handlers.calc(w, 0);
        EXPECT_FLOAT_EQ(w->life, c.life);
        UnitTree::Free(root);
    }
}

TEST_F(UnitControls, LeafLifeWaitingModesFireOnceAndCommandsSetTheMode) {
    Control::ControlModule* m = ModuleNamed("LeafLife");
    Unit::UnitNode* root = RootWith(m);
    auto* w = static_cast<C::LeafLifeWork*>(root->GetControlNode(0)->GetWork());
    C::LeafLifeSetup setup{2000, 0, 7};
    m->handlers.leafConstruct(w, &setup);
    // The time is before the start of 2000 and nothing has asked for the finish, so mode 7 keeps
    // waiting.
    tree->effect.elapsedTime = 500;
    m->handlers.calc(w, 0);
    EXPECT_EQ(w->mode, 7);
    tree->effect.updateFlags |= 1;  // a finish request
    m->handlers.calc(w, 0);
    EXPECT_EQ(w->mode, 3);
    // The fade starts at the moment of the request, 500, and not at the 2000 given in the setup.
    // Turning into mode 3 and setting the latch bit are what keep it from firing again.
    EXPECT_EQ(w->start, 500);
    EXPECT_FALSE(tree->effect.TestUpdateFlags(1)) << "mode 7 clears the request";
    EXPECT_EQ(w->latched & 1, 1);
    // Command 1 with 5 changes nothing; with 4 it re-arms mode 7.
    Control::ControlCommand command;
    command.command = 1, command.words[0] = 5;
    m->handlers.byKax(w, &command);
    EXPECT_EQ(w->mode, 3);
    command.command = 1, command.words[0] = 4;
    m->handlers.byKax(w, &command);
    // Re-arming also clears the latch bit, so the control can wait for another finish request.
    EXPECT_EQ(w->mode, 7);
    EXPECT_EQ(w->latched & 1, 0);
    // Command 0 is a query that answers in place: words[0] still holds the 4 sent before and comes
    // back as 1.
    command.command = 0;
    m->handlers.byKax(w, &command);
    EXPECT_EQ(command.words[0], 1u);
    UnitTree::Free(root);
}

TEST_F(UnitControls, LeafLifeModeFiveStartsTheFinishAtItsStartAndLivesOn) {
    Control::ControlModule* m = ModuleNamed("LeafLife");
    Unit::UnitNode* root = RootWith(m);
    auto* w = static_cast<C::LeafLifeWork*>(root->GetControlNode(0)->GetWork());
    C::LeafLifeSetup setup{1000, 0, 5};
    m->handlers.leafConstruct(w, &setup);
    // One tick before the start nothing happens. At the start itself the control raises the finish
    // request, which is the opposite of mode 7: that mode waits for the request and clears it.
    tree->effect.elapsedTime = 999;
    m->handlers.calc(w, 0);
    EXPECT_FALSE(tree->effect.TestUpdateFlags(1));
    EXPECT_EQ(w->life, 1.0f);
    tree->effect.elapsedTime = 1000;
    m->handlers.calc(w, 0);
    EXPECT_TRUE(tree->effect.TestUpdateFlags(1)) << "the effect's finish started";
    // Mode 1 takes over once the request is raised, so a later calc does not raise it again, and
    // the latch bit records that it has fired.
    EXPECT_EQ(w->mode, 1);
    EXPECT_EQ(w->latched & 1, 1);
    UnitTree::Free(root);
}

TEST_F(UnitControls, MergeSrtPrintsEachVectorWithItsInputsCoordinate) {
    tree = std::make_unique<UnitTree>();
    const std::uint32_t a = tree->AddControl(ModuleNamed("Position3D:CoordLocal"));
    const std::uint32_t b = tree->AddControl(ModuleNamed("MergeSrt"));
    tree->AddUnit({.controls = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)}, .end = 1000});
    tree->AddInstance({});
    ASSERT_TRUE(tree->Build());
    Unit::UnitNode* root = tree->Root();
    auto* position = static_cast<C::ValueWork*>(root->GetControlNode(0)->GetWork());
    auto* merge = static_cast<C::MergeSrtWork*>(root->GetControlNode(1)->GetWork());
    position->value = Vector(4, 5, 6, 1);
    // The input points into the work of the Position3D:CoordLocal control, and the print below
    // names that control's coordinate, "local". The other inputs are not set; the rotation prints
    // as "unknown" for that reason.
    merge->inputs[0] = &position->value;
    Control::ControlModule* m = ModuleNamed("MergeSrt");
    m->handlers.construct(merge);
    m->handlers.calc(merge, 0);
    EXPECT_EQ(merge->translation.z, 6);
    EXPECT_EQ(merge->translation.w, 1) << "w kept";
    LogCapture capture;
    m->handlers.debugPrint(merge, Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance());
    EXPECT_TRUE(capture.Contains("trans[local](x"));
    EXPECT_TRUE(capture.Contains("rot[unknown](x")) << "no input";
    // Cleared first, so a null member means the control supplied nothing for it. The position that
    // comes back leads to the input's value, whose x is 4.
    C::Components components{};
    m->handlers.components(merge, &components);
    ASSERT_NE(components.position, nullptr);
    EXPECT_EQ(components.position->x, 4);
    UnitTree::Free(root);
}

TEST_F(UnitControls, LeafLifeTypeEightWarnsAndEnds) {
    Control::ControlModule* m = ModuleNamed("LeafLife");
    Unit::UnitNode* root = RootWith(m);
    auto* w = static_cast<C::LeafLifeWork*>(root->GetControlNode(0)->GetWork());
    LogCapture capture;
    // Type 8 has no case in the control. It is reported in the log and the life becomes 0, so the
    // leaf ends instead of living on without a limit.
    C::LeafLifeSetup setup{0, 0, 8};
    m->handlers.leafConstruct(w, &setup);
    m->handlers.calc(w, 0);
    EXPECT_TRUE(capture.Contains("[vfx] LeafLife life type error !!!"));
    EXPECT_EQ(w->life, 0.0f);
    UnitTree::Free(root);
}

TEST_F(UnitControls, LeafLifeUnknownCommandStops) {
    Control::ControlModule* m = ModuleNamed("LeafLife");
    // The block runs in a child process that the unknown command brings down. The unit is built
    // inside it and never freed, since the process ends there.
    EXPECT_DEATH(
        {
            Unit::UnitNode* root = RootWith(m);
            Control::ControlCommand command;
            command.command = 9;
            m->handlers.byKax(root->GetControlNode(0)->GetWork(), &command);
        },
        "\\[LeafLife\\] non interface");
}

// An actor whose answers the tests set directly. It accepts listeners without keeping them,
// reports fading for flag kind 2 alone, has a fixed alpha of 0.25, and gives the same element
// matrix for every index. World and element are separate so a test can tell which of the two a
// control used.
class FadingActor : public Varn::Kiva::Engine::Vfx::IVfxObject::IActor {
public:
    bool AddListener(Varn::Kiva::Engine::Vfx::IVfxObject::IActorListener*) override { return true; }
    bool RemoveListener(Varn::Kiva::Engine::Vfx::IVfxObject::IActorListener*) override { return true; }
    bool QueryFlag(std::uint32_t kind, void*) override { return kind == 2 && fading; }
    float GetAlpha() override { return 0.25f; }
    const Matrix44* GetWorldMatrix() const override { return &world; }
    Matrix44* CopyElementMatrix(Matrix44* destination, std::int32_t) override {
        *destination = element;
        return destination;
    }
    bool fading = false;
    Matrix44 world = Identity(), element = Identity();
};

TEST_F(UnitControls, ColorLeafMultipliesTheActorsAlphaOnlyWhileItFades) {
    Control::ControlModule* m = ModuleNamed("ColorRGBALeaf");
    Unit::UnitNode* root = RootWith(m);
    FadingActor actor;
    // The effect is given the address of a local object, which is why the test takes the actor out
    // again before it returns.
    ASSERT_TRUE(tree->effect.SetActorByIndex(0, &actor));
    auto* w = static_cast<C::ColorLeafWork*>(root->GetControlNode(0)->GetWork());
    const float life = 0.5f;
    w->alpha = &life;
    const float leaf[4] = {1, 0.5f, 0.25f, 0.8f};
    m->handlers.leafConstruct(w, leaf);
    // 0.8 from the leaf times 0.5 from the input. The actor's 0.25 must not show yet, although the
    // actor is already bound.
    EXPECT_FLOAT_EQ(w->colour.w, 0.4f) << "not fading: the input alpha only";
    actor.fading = true;
    const Vector game(0.5f, 1, 1, 1);
    Control::ControlCommand command;
    // Commands carry pointers as integers in their words, so the vector has to stay alive while
    // the command runs.
    command.command = 0, command.words[0] = reinterpret_cast<std::uintptr_t>(&game);
    m->handlers.byKax(w, &command);
    EXPECT_FLOAT_EQ(w->colour.x, 0.5f);
    // All four factors now count: 0.8 x 0.5 x 1 x 0.25 = 0.1. No calc runs in between, so the
    // command itself works the colour out again and picks up the fading flag.
    EXPECT_FLOAT_EQ(w->colour.w, 0.1f);
    // Command 4 answers with the address of the colour inside the work, not with a copy, so the
    // pointer lasts no longer than the unit.
    command.command = 4;
    m->handlers.byKax(w, &command);
    EXPECT_EQ(command.words[0], reinterpret_cast<std::uintptr_t>(&w->colour));
    tree->effect.SetActorByIndex(0, nullptr);
    UnitTree::Free(root);
}

TEST_F(UnitControls, MatrixLeafComposesPreTransformLocalAndParent) {
    Control::ControlModule* m = ModuleNamed("MatrixLeaf");
    Unit::UnitNode* root = RootWith(m);
    auto* w = static_cast<C::MatrixLeafWork*>(root->GetControlNode(0)->GetWork());
    // Three groups of four floats: translation (1, 0, 0), rotation zero and scale 2. The
    // translation stays 1 in the result, so the scale does not act on it.
    const float setup[12] = {1, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 0};
    m->handlers.leafConstruct(w, setup);
    EXPECT_FLOAT_EQ(w->result.row[0].x, 2);
    EXPECT_FLOAT_EQ(w->result.row[3].x, 1);
    Matrix44 parent = Identity();
    parent.row[3] = Vector(0, 10, 0, 1);
    Control::ControlCommand command;
    // The second word chooses when the new matrix takes effect: 1 recomputes the result inside the
    // command, 0 leaves it to a later pass.
    command.command = 0, command.words[0] = reinterpret_cast<std::uintptr_t>(&parent), command.words[1] = 1;
    m->handlers.byKax(w, &command);
    EXPECT_FLOAT_EQ(w->result.row[3].y, 10) << "immediate: applied at once";
    Matrix44 pre = Identity();
    pre.row[3] = Vector(0, 0, 1, 1);
    command.command = 2, command.words[0] = reinterpret_cast<std::uintptr_t>(&pre), command.words[1] = 0;
    m->handlers.byKax(w, &command);
    EXPECT_FLOAT_EQ(w->result.row[3].z, 0) << "deferred to the root-once pass";
    // A deferred command leaves its mark on the node as this flag. Without it the root-once pass
    // would have no reason to visit the control.
    EXPECT_TRUE(root->GetControlNode(0)->GetFlags() & Control::ControlNode::kRootOnceRequested);
    root->RunRootOncePass();
    // The order is pre-transform, local, parent: z 1 is doubled by the local scale to 2, and the
    // parent's y 10 is added after that.
    EXPECT_FLOAT_EQ(w->result.row[3].z, 2) << "the pre-transform is scaled by the local matrix";
    UnitTree::Free(root);
}

TEST_F(UnitControls, ActorBindFollowsTheActorUntilItsLimitAndTakesModesAboveSeventeenAsTheActor) {
    Control::ControlModule* m = ModuleNamed("ActorBind");
    Unit::UnitNode* root = RootWith(m);
    FadingActor actor;
    actor.world.row[3] = Vector(5, 6, 7, 1);
    actor.element.row[3] = Vector(1, 2, 3, 1);
    ASSERT_TRUE(tree->effect.SetActorByIndex(0, &actor));
    auto* w = static_cast<C::ActorBindWork*>(root->GetControlNode(0)->GetWork());
    C::ActorBindSetup setup{};
    setup.scale[0] = setup.scale[1] = setup.scale[2] = 1;
    // A limit of 0 still binds at time 0, the moment of the construct; at any later time the
    // control stops following the actor.
    setup.limitTime = 0;
    setup.translationMode = 16;
    // Mode 200 is above the highest known mode, 17. It is treated as the actor's own frame and
    // reported once, while construct and calc both pass through that code.
    setup.rotationMode = 200;
    setup.flags = 1;
    LogCapture capture;
    m->handlers.leafConstruct(w, &setup);
    // Translation mode 16 takes the element's place, (1, 2, 3), and not the actor's world place at
    // x 5.
    EXPECT_FLOAT_EQ(w->result.row[3].x, 1);
    EXPECT_FLOAT_EQ(w->result.row[3].y, 0) << "flag bit 0 drops the height";
    m->handlers.calc(w, 0);
    int reports = 0;
    for (const LoggedLine& line : LogCapture::Lines()) reports += line.text.find("bind mode 200") != std::string::npos;
    EXPECT_EQ(reports, 1) << "one report per control";
    // Past the limit the bound matrix stays but a new pre-transform still applies.
    tree->effect.elapsedTime = 10;
    // The element moves after the limit. If the control still followed it, x would be 9 in the
    // check below.
    actor.element.row[3] = Vector(9, 9, 9, 1);
    Matrix44 pre = Identity();
    pre.makeScaling(Vector(2, 2, 2, 1));
    Control::ControlCommand command;
    command.command = 2, command.words[0] = reinterpret_cast<std::uintptr_t>(&pre), command.words[1] = 1;
    m->handlers.byKax(w, &command);
    // The pre-transform acts before the bound matrix, so it doubles the axes and leaves the bound
    // place at x 1.
    EXPECT_FLOAT_EQ(w->result.row[3].x, 1);
    EXPECT_FLOAT_EQ(w->result.row[0].x, 2);
    tree->effect.SetActorByIndex(0, nullptr);
    UnitTree::Free(root);
}

// A bridge actor of the scene: its joint answers come from the model it follows, which moves
// between updates; the effect reads them by copy through the element queries.
struct MovingJointActor : Varn::Kiva::Engine::KivaVfx::Kax::KivaActor {
    MovingJointActor() : KivaActor("mover") {}
    // Gives the same index whatever the joint's name, so the 4 seen later in elementIndex can only
    // come from this query.
    std::int32_t GetJointIndex(const char*) override { return 4; }
    // Fills the caller's matrix and puts the joint number into y, so the bound result shows which
    // joint was asked for as well as where it is.
    Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t joint) override {
        out = Identity();
        out.row[3] = Vector(x, float(joint), 0, 1);
        return out;
    }
    float x = 1;
};

TEST_F(UnitControls, AnEffectBoundToABridgeActorFollowsTheJointItCopiesEveryUpdate) {
    Control::ControlModule* m = ModuleNamed("ActorBind");
    Unit::UnitNode* root = RootWith(m);
    MovingJointActor actor;
    ASSERT_TRUE(tree->effect.SetActorByIndex(0, &actor));
    auto* w = static_cast<C::ActorBindWork*>(root->GetControlNode(0)->GetWork());
    C::ActorBindSetup setup{};
    setup.scale[0] = setup.scale[1] = setup.scale[2] = 1;
    setup.limitTime = -1;  // no limit
    setup.translationMode = 16;
    // The joint's index is looked up here and kept in the work. The calcs below ask for the matrix
    // by that index, which is why it is checked before the actor moves.
    m->handlers.leafConstruct(w, &setup);
    EXPECT_EQ(w->elementIndex, 4) << "the joint slot names the element";
    EXPECT_FLOAT_EQ(w->result.row[3].x, 1);
    EXPECT_FLOAT_EQ(w->result.row[3].y, 4);
    // Nothing is sent to the control when the joint moves, so each calc has to fetch the matrix
    // again; a copy kept from the construct would stay at 1.
    for (float x : {2.0f, -3.5f}) {
        actor.x = x;
        m->handlers.calc(w, 0);
        EXPECT_FLOAT_EQ(w->result.row[3].x, x);
    }
    tree->effect.SetActorByIndex(0, nullptr);
    UnitTree::Free(root);
}

TEST_F(UnitControls, ACameraTypeMatrixRootInAChildUnitFailsTheUnitWithoutStopping) {
    Control::ControlModule* m = ModuleNamed("MatrixRoot:MatrixRoot");
    // Two of the camera-dependent types. For such a type the MatrixRoot cannot be set up in a
    // child unit.
    for (std::uint32_t type : {5u, 11u}) {
        tree = std::make_unique<UnitTree>();
        const std::uint32_t c = tree->AddControl(m);
        SetWord(c, type);
        // The root unit holds a key and no control, so it builds without trouble. The failing
        // control sits in the second unit, which comes into being when the keys are generated.
        tree->AddUnit({.keys = {{0, 1}}, .end = 1000});
        tree->AddUnit({.controls = {static_cast<std::uint16_t>(c)}, .end = 1000, .flags = 1});
        tree->AddInstance({});
        tree->AddInstance({.unit = 1});
        ASSERT_TRUE(tree->Build());
        Unit::UnitNode* root = tree->Root();
        LogCapture capture;
        // The failure comes back as an error code with its message in the log, and no half-built
        // child stays under the root. The services tested at the end of the file stop the process
        // with the same message.
        EXPECT_EQ(root->GenerateKeys(true), Unit::kUnitErrorControl) << type;
        EXPECT_TRUE(capture.Contains("no on construct.")) << type;
        EXPECT_TRUE(root->GetChildren().IsEmpty());
        UnitTree::Free(root);
    }
}

TEST_F(UnitControls, MatrixRootPlacesUnderTheEffectAndTypeTenStartsWithoutMotion) {
    Control::ControlModule* m = ModuleNamed("MatrixRoot:MatrixRoot");
    Unit::UnitNode* root = RootWith(m, 10);
    void* work = root->GetControlNode(0)->GetWork();
    auto* w = static_cast<C::MatrixRootWork*>(work);
    ASSERT_TRUE(m->handlers.construct(work));
    const Vector position(0, 3, 0, 1);
    w->sources[0] = &position;
    m->handlers.calc(work, 0);
    ASSERT_TRUE(Finite(w->result));
    // The effect stands at the identity, so the result's place is the source position itself.
    EXPECT_FLOAT_EQ(w->result.row[3].y, 3);
    EXPECT_FLOAT_EQ(w->result.row[1].y, 1) << "first calc: no previous position";
    const Vector moved(1, 3, 0, 1);
    w->sources[0] = &moved;
    m->handlers.calc(work, 0);
    // The second calc compares with the position of the first: (1, 3, 0) minus (0, 3, 0) is a
    // motion along x, and the unit's Y axis turns onto it. Two calcs are therefore needed before
    // type 10 turns anything.
    EXPECT_NEAR(w->result.row[1].x, 1, 1e-6f) << "Y along the motion";
    UnitTree::Free(root);
}

// An effect whose result matrix and colour the test sets.
class PlacedEffect : public Kax::BaseUpdatableEffect {
public:
    // The result matrix starts as the identity, so an effect the test does not move adds nothing
    // to its units.
    PlacedEffect() : BaseUpdatableEffect(nullptr) { result.setIdentity(); }
    Matrix44 GetResultMatrix() const override { return result; }
    Vector GetResultColor() const override { return colour; }
    Matrix44 result;
    Vector colour{1, 1, 1, 1};
};

// Builds units under an effect whose matrix and colour the test changes at will. A control that
// reads its effect can then be checked for when it reads, at construct, at calc or on a move
// event.
class WorldControls : public UnitControls {
protected:
    // The root unit of the tree's first instance, under the placed effect.
    Unit::UnitNode* Under(Control::ControlModule* m) {
        tree = std::make_unique<UnitTree>();
        const std::uint32_t c = tree->AddControl(m);
        tree->AddUnit({.controls = {static_cast<std::uint16_t>(c)}, .end = 100000});
        tree->AddInstance({});
        // An EXPECT for the same reason as in RootWith: the function returns a pointer.
        EXPECT_TRUE(tree->Build());
        // The unit's data come from the tree's first instance while its effect is the placed one,
        // so the tree has to live as long as the unit.
        return Unit::UnitNode::CreateUnitNode_Static(&placed, nullptr, &tree->effect.instances[0], 0);
    }
    PlacedEffect placed;
};

TEST_F(WorldControls, PositionWorldCapturesAtItsFirstCalcAndFollowsMoves) {
    Control::ControlModule* m = ModuleNamed("Position3DWorld:CoordWorld");
    Unit::UnitNode* unit = Under(m);
    auto* w = static_cast<C::WorldValueWork*>(unit->GetControlNode(0)->GetWork());
    m->handlers.construct(w);
    const Vector input(1, 0, 0, 0);
    w->input = &input;
    placed.result.row[3] = Vector(5, 0, 0, 1);  // set after construction, before the first calc
    m->handlers.calc(w, 0);
    // 1 from the input plus 5 from the effect. A control that had captured at construct would have
    // found the identity and given 1.
    EXPECT_FLOAT_EQ(w->value.x, 6);
    Matrix44 moved = placed.result;
    moved.row[3] = Vector(5, 7, 0, 1);
    // The event carries the old and the new matrix, while placed.result itself stays as it was.
    // The 7 seen below can therefore come from the event alone and not from reading the effect
    // again.
    Kax::Control::BroadcastMoveEvent(unit, placed.result, moved);
    m->handlers.calc(w, 0);
    EXPECT_FLOAT_EQ(w->value.x, 6);
    EXPECT_FLOAT_EQ(w->value.y, 7) << "the root followed event 3";
    UnitTree::Free(unit);
}

TEST_F(WorldControls, AngleWorldRootAfterATurnIsTheAnglesOfTheChangeTimesItsRotation) {
    Control::ControlModule* m = ModuleNamed("Angle3DWorld:CoordWorld");
    Unit::UnitNode* unit = Under(m);
    auto* w = static_cast<C::WorldValueWork*>(unit->GetControlNode(0)->GetWork());
    m->handlers.construct(w);
    placed.result.makeRotationX(0.3f);
    m->handlers.calc(w, 0);
    EXPECT_NEAR(w->root.x, 0.3f, 1e-6f);
    // A 90-degree turn about y: the root becomes the angles of D x R, D = old^-1 x new.
    Matrix44 turned, turn, d, inverse;
    turn.makeRotationY(1.5707964f);
    // Writes R x turn: the effect's old rotation first, the turn after it.
    turn.multiply(turned, placed.result);
    placed.result.inverseRigid(inverse);
    // Gives old^-1 x new, which here works out as the turn itself. The inverse can be the rigid
    // one because the old matrix is a pure rotation.
    turned.multiply(d, inverse);
    Kax::Control::BroadcastMoveEvent(unit, placed.result, turned);
    Matrix44 r, expected;
    C::MakeRotation(r, 0, Vector(0.3f, 0, 0, 0));
    // The product is D x R, the turn before the old rotation. That differs from the effect's new
    // matrix, R x turn, so a control that just read the new angles would fail here.
    r.multiply(expected, d);
    // Matrices are compared and not angles, since different angle triples can describe one
    // rotation. The tolerance is wider than the default because the values pass through an
    // extraction and back.
    Matrix44 rebuilt;
    C::MakeRotation(rebuilt, 0, w->root);
    ExpectNear(rebuilt, expected, 1e-4f);
    UnitTree::Free(unit);
}

TEST_F(WorldControls, ScaleWorldAndColourRootMultiplyWhatTheEffectGives) {
    Control::ControlModule* scale = ModuleNamed("Scale3DWorld:CoordWorld");
    Unit::UnitNode* unit = Under(scale);
    auto* w = static_cast<C::WorldValueWork*>(unit->GetControlNode(0)->GetWork());
    scale->handlers.construct(w);
    // Set after the construct, as in the position test: the control takes the effect's scale at
    // its first calc. The products are 0.5 x 2 = 1, 2 x 3 = 6 and 1 x 4 = 4.
    placed.result.makeScaling(Vector(2, 3, 4, 1));
    const Vector input(0.5f, 2, 1, 1);
    w->input = &input;
    scale->handlers.calc(w, 0);
    EXPECT_FLOAT_EQ(w->value.x, 1);
    EXPECT_FLOAT_EQ(w->value.y, 6);
    EXPECT_FLOAT_EQ(w->value.z, 4);
    // Freed before Under is called again, because that call replaces the tree the unit was made
    // from.
    UnitTree::Free(unit);
    Control::ControlModule* colour = ModuleNamed("ColorRGBARoot:CoordRoot");
    unit = Under(colour);
    auto* c = static_cast<C::ValueWork*>(unit->GetControlNode(0)->GetWork());
    // The effect's colour multiplies the input channel by channel, alpha included: y is 0.5 x 0.5
    // = 0.25 and alpha is 1 x 0.25.
    placed.colour = Vector(0.5f, 0.5f, 1, 0.25f);
    const Vector rgba(1, 0.5f, 1, 1);
    c->input = &rgba;
    colour->handlers.calc(c, 0);
    EXPECT_FLOAT_EQ(c->value.x, 0.5f);
    EXPECT_FLOAT_EQ(c->value.y, 0.25f);
    EXPECT_FLOAT_EQ(c->value.w, 0.25f);
    UnitTree::Free(unit);
}

TEST_F(WorldControls, ActorBindAxisBasesAreOrthonormal) {
    Control::ControlModule* m = ModuleNamed("ActorBind");
    Unit::UnitNode* unit = Under(m);
    FadingActor actor;
    actor.world.makeRotationY(0.7f);
    // Scales the actor's axes in place by 2. The scale is uniform, so it lengthens the bound axes
    // without tilting them against each other.
    Matrix44::scaleAxes(actor.world, actor.world, Vector(2, 2, 2, 1));
    actor.world.row[3] = Vector(3, 0, 1, 1);
    actor.element.makeRotationEuler(0.2f, 0.4f, -0.9f);
    actor.element.row[3] = Vector(4, 5, 6, 1);
    ASSERT_TRUE(placed.SetActorByIndex(0, &actor));
    auto* w = static_cast<C::ActorBindWork*>(unit->GetControlNode(0)->GetWork());
    // Runs through all the rotation modes below 16, the ones that build a basis from an axis. The
    // same work is constructed again for each mode, so a construct must not depend on what the
    // last one left.
    for (std::uint8_t mode = 0; mode < 16; ++mode) {
        C::ActorBindSetup setup{};
        setup.scale[0] = setup.scale[1] = setup.scale[2] = 1;
        setup.limitTime = -1;
        setup.rotationMode = mode;
        setup.translationMode = 17;
        m->handlers.leafConstruct(w, &setup);
        // The rotation frame is B x W: divide out W's uniform scale of 2.
        SCOPED_TRACE(int(mode));
        for (int i = 0; i < 3; ++i) {
            const Vector& r = w->result.row[i];
            // Squared length, so the scale of 2 shows as 4. Together with the zero dot products
            // this fails for a mode that forgets to normalise an axis or to make it perpendicular.
            EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 4, 1e-3f);
            for (int k = i + 1; k < 3; ++k) {
                const Vector& q = w->result.row[k];
                EXPECT_NEAR(r.x * q.x + r.y * q.y + r.z * q.z, 0, 1e-3f);
            }
        }
    }
    placed.SetActorByIndex(0, nullptr);
    UnitTree::Free(unit);
}

// An axis along up leaves the cross products no X: it is +X, turned by which way Z points,
// and the basis stays orthonormal.
TEST_F(WorldControls, ActorBindAxisAlongUpTakesXByTheSignOfZ) {
    Control::ControlModule* m = ModuleNamed("ActorBind");
    Unit::UnitNode* unit = Under(m);
    FadingActor actor;
    actor.world.setIdentity();
    ASSERT_TRUE(placed.SetActorByIndex(0, &actor));
    auto* w = static_cast<C::ActorBindWork*>(unit->GetControlNode(0)->GetWork());
    const struct {
        float rowY;  // the element's row 0 is (0, rowY, 0)
        float x;     // the basis' X
    } cases[] = {{1, 1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rowY);
        // Rows 0 and 1 are turned together, so the element stays a proper rotation: for rowY 1 row
        // 1 is (-1, 0, 0), and the cross product of the two is still row 2, (0, 0, 1).
        actor.element.setIdentity();
        actor.element.row[0] = Vector(0, c.rowY, 0, 0);
        actor.element.row[1] = Vector(-c.rowY, 0, 0, 0);
        C::ActorBindSetup setup{};
        setup.scale[0] = setup.scale[1] = setup.scale[2] = 1;
        setup.limitTime = -1;
        setup.rotationMode = 0;  // row 0 with its x dropped: Z = (0, +-1, 0)
        setup.translationMode = 17;
        m->handlers.leafConstruct(w, &setup);
        ASSERT_TRUE(Finite(w->result));
        // Z points up in the first case and gives X = +1; it points down in the second and gives
        // -1. The world matrix is the identity here, so the rows have length 1 and can be compared
        // directly.
        EXPECT_NEAR(w->result.row[0].x, c.x, 1e-6f);
        EXPECT_NEAR(w->result.row[2].y, c.rowY, 1e-6f);
        for (int i = 0; i < 3; ++i) {
            const Vector& r = w->result.row[i];
            EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z, 1, 1e-5f) << i;
            for (int k = i + 1; k < 3; ++k) {
                const Vector& q = w->result.row[k];
                EXPECT_NEAR(r.x * q.x + r.y * q.y + r.z * q.z, 0, 1e-5f) << i << k;
            }
        }
    }
    placed.SetActorByIndex(0, nullptr);
    UnitTree::Free(unit);
}

TEST(EngineControlTable, AHostTableInstalledAfterItResolvesItsBasesAndTheRootIsRebuilt) {
    Kax::Manager effects(nullptr);
    effects.CreateDefaultContext();
    Kax::Context* context = effects.GetDefaultContext();
    // The engine's table goes in first because the host's module names one of its modules as base.
    context->SetControlModuleTable(C::GetEngineControlModuleTable());
    Control::ControlModule game[1];
    game[0].name = "vireo/effect/KaxControl/Controls/Glow";
    game[0].baseName = "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBA";
    // The work begins with the common header, so the module's own 16 bytes are added to the header
    // size and do not replace it.
    game[0].workSize = Data::kWorkHeaderSize + 16;
    Control::ControlModuleTable host;
    host.modules = game;
    host.moduleCount = 1;
    context->SetControlModuleTable(host);
    // The root effect is made anew once the second table is in, and the check at the end confirms
    // that one exists afterwards.
    context->RecreateRootEffect();
    // 58 engine modules and the one from the host.
    EXPECT_EQ(context->GetControlModuleCount(), 59u);
    // The base is resolved from its full name, and the pointer is written into the host's own
    // array entry.
    EXPECT_EQ(game[0].base, ModuleNamed("ColorRGBA"));
    EXPECT_NE(context->GetRootEffect(), nullptr);
}

TEST_F(UnitControls, OnlyCameraDependentTypesAreRecomputedByTheSecondPass) {
    Control::ControlModule* m = ModuleNamed("MatrixSolo:MatrixSolo");
    const struct {
        std::uint32_t type;
        bool recomputed;
    } cases[] = {{1, true}, {5, true}, {11, true}, {0, false}, {6, false}, {9, false}};
    for (const auto& c : cases) {
        Unit::UnitNode* root = RootWith(m, c.type);
        void* work = root->GetControlNode(0)->GetWork();
        auto* w = static_cast<C::MatrixSoloWork*>(work);
        // Not const, since the test moves it between the two passes. The work holds its address,
        // so the second pass would see the new place if it composed again.
        Vector position(0, 0, -5, 1);
        w->sources[0] = &position;
        m->handlers.calc(work, 0);
        const float before = w->result.row[3].x;
        position.x = 3;
        // The second pass composes again for types 1, 5 and 11, the ones whose result hangs on the
        // camera. For the others x must stay as the calc left it, although the source now says 3.
        m->handlers.secondPass(work);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(w->result.row[3].x != before, c.recomputed);
        UnitTree::Free(root);
    }
}

// ---- services ----

TEST(ControlServices, DecideHintsNamesAndChance) {
    LogCapture capture;
    // The low bits of 0x4003 hold stage 3. 0x8003 has the same low bits but not the 0x4000 bit
    // that marks a texture code, so it is logged and answered with stage 0.
    EXPECT_EQ(S::DecodeTextureStage_Static(0x4003), 3u);
    EXPECT_EQ(S::DecodeTextureStage_Static(0x8003), 0u);
    EXPECT_TRUE(capture.Contains("[ShaderParameterHint] non texture code"));
    const std::int16_t hints[2] = {7, 9};
    // 0x10 selects entry 1, which is 9. 0x20 would be entry 2 of a table of two, so it is logged
    // and the first entry, 7, is given. An empty table has no first entry to fall back on and
    // gives -1.
    EXPECT_EQ(S::ResolveShaderHint(hints, 2, 0x10), 9);
    EXPECT_EQ(S::ResolveShaderHint(hints, 2, 0x20), 7);
    EXPECT_TRUE(capture.Contains("[ShaderParameterHint] abnormal code(x0020), count(2)"));
    EXPECT_EQ(S::ResolveShaderHint(nullptr, 0, 0), -1);
    EXPECT_STREQ(S::GetEffectName_Static(nullptr), "unknown");
    EXPECT_STREQ(S::GetModuleName_Static(nullptr), "...");
    // Sixteen bytes, zero after the first letter. The lookups below get no control to search from
    // and answer null instead of stopping the process.
    const std::uint8_t name[16] = {'m'};
    EXPECT_EQ(S::GetModel_Static(nullptr, name), nullptr);
    EXPECT_EQ(S::GetTexture_Static(nullptr, name), nullptr);
    EXPECT_EQ(S::CreateVertexBuffer_Static(nullptr, 64, 0, 0, 0), nullptr);
    // The rate is global to the process, so it is saved and put back; otherwise later tests would
    // run with a rate of 1.
    const float saved = S::GetEffectRate_Static();
    S::SetEffectRate_Static(1);
    // At rate 1 every draw has to pass. A comparison that left out the upper end would fail only
    // now and then, hence the hundred draws.
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(S::RandomPass_Static());
    S::SetEffectRate_Static(saved);
    Matrix44 result = S::GetResultMatrix_Static(nullptr);
    ExpectNear(result, Identity());
}

// Unlike the lookups above, these services need a control that already belongs to a unit, and a
// null one stops the process. Googletest runs suites whose names end in DeathTest before the
// others.
TEST(ControlServicesDeathTest, ConstructDependentServicesStopBeforeTheConstruct) {
    EXPECT_DEATH(S::CheckUnit_Static(nullptr), "no on construct.");
    const std::uint32_t reference[4] = {0, 0, 0, 0x766D646Cu};
    EXPECT_DEATH(S::RequestModel_Static(nullptr, reference), "no on construct.");
}

}  // namespace
