/*
 * Turns the pose of one joint into eight lines of text. The window keeps only the actor and the
 * joint index; findJoint resolves them again in each update, before Read gathers the numbers and
 * Show formats them. Read is static and holds no window state, so SkeletonWindow uses it for its
 * own column. The headings, the values array and the Show calls in Update share one order and must
 * change together.
 */
#include <app/common/debug/window/JointWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <kiva/util/chervil/Layout.h>

#include <cstdio>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

}  // namespace

// Uses the actor and the joint's pose without testing them, so a caller must first have found the
// actor in the world and the index within the skeleton.
JointWindow::Values JointWindow::Read(EngineActor* actor, SG::Detail::Joint& joint) {
    const SG::JointPose& pose = *joint.GetPose();
    Values v;
    v.bindTranslation = pose.restTranslation;
    v.bindRotation = rotationDegrees(
        Math::Quaternion(pose.restRotation.x, pose.restRotation.y, pose.restRotation.z, pose.restRotation.w));
    v.bindScale = pose.restScale;
    // Only an override of exactly 1 selects the override translation; any other value shows the
    // pose's own.
    v.local = pose.override == 1 ? pose.overrideTranslation : pose.translation;
    Math::Quaternion local;
    v.localRotation = rotationDegrees(pose.getLocalRotation(local));
    // Each component is scaled from radians on its own, w included, and does not go through
    // rotationDegrees: 1.5708 shows as 90.
    v.pre = Math::Vector(pose.orientation.x * kDegreesPerRadian, pose.orientation.y * kDegreesPerRadian,
                         pose.orientation.z * kDegreesPerRadian, pose.orientation.w * kDegreesPerRadian);
    Math::Matrix44 world;
    // The actor is asked for the joint by name, so the matrix is fetched with the actor's own
    // index and not with the skeleton index the window holds.
    actor->GetJointWorldMatrix(world, actor->FindJoint(joint.GetName()));
    // The last row of the world matrix holds the translation.
    v.global = world.row[3];
    v.globalRotation = rotationDegrees(world);
    return v;
}

namespace {
void Show(Chervil::Text& text, const char* format, const Math::Vector& v) {
    char line[160];
    // All four components are passed each time; a format with only X, Y and Z leaves the surplus w
    // unused, which printf formatting allows.
    std::snprintf(line, sizeof line, format, double(v.x), double(v.y), double(v.z), double(v.w));
    text.SetText(line);
}
}  // namespace

// Heading i stands above values[i], so this order has to match the numbered Show calls in Update.
const char* const JointWindow::kHeadings[kValues] = {"BindTranslation",  "BindRotation",  "BindScaling",
                                                     "PreRotation",      "LocalTranslation", "LocalRotation",
                                                     "GlobalTranslation", "GlobalRotation"};

SG::Detail::Joint* JointWindow::findJoint(EngineActor* actor, std::int32_t index) {
    if (!isActorInWorld(actor)) return nullptr;
    SG::Skeleton* skeleton = actorSkeleton(actor);
    return skeleton && index >= 0 && index < skeleton->GetJointCount() ? skeleton->GetJoint(index) : nullptr;
}

JointWindow::JointWindow(EngineActor* actor, std::int32_t index) : actor(actor), index(index) {
    SG::Detail::Joint* joint = findJoint(actor, index);
    if (!joint) return;  // empty; the first update closes it
    SetLayout(Chervil::BoxLayout(1, 5));
    SetSize(256, 320);
    char title[160];
    std::snprintf(title, sizeof title, "%s%s%s", actor->GetName(), shiftJis("の"), joint->GetName());
    SetTitle(title);
    for (std::int32_t i = 0; i < kValues; ++i) {
        headings[i].SetText(kHeadings[i]);
        client.Add(&headings[i]);
        client.Add(&values[i]);
    }
}

void JointWindow::Update() {
    SG::Detail::Joint* joint = findJoint(actor, index);
    // Leaving here keeps Read from being reached with a null joint or an actor that is gone.
    if (!joint) {
        Close();
        return;
    }
    const Values v = Read(actor, *joint);
    Show(values[0], "X:%8.3f Y:%8.3f Z:%8.3f W:%8.3f", v.bindTranslation);
    Show(values[1], "X:%8.3f Y:%8.3f Z:%8.3f", v.bindRotation);
    // Scale gets five decimals, where three would hide small departures from 1: 1.0004 would read
    // 1.000.
    Show(values[2], "X:%8.5f Y:%8.5f Z:%8.5f W:%8.5f", v.bindScale);
    Show(values[3], "X:%8.3f Y:%8.3f Z:%8.3f", v.pre);
    Show(values[4], "X:%8.3f Y:%8.3f Z:%8.3f W:%8.3f", v.local);
    Show(values[5], "X:%8.3f Y:%8.3f Z:%8.3f", v.localRotation);
    Show(values[6], "X:%8.3f Y:%8.3f Z:%8.3f W:%8.3f", v.global);
    Show(values[7], "X:%8.3f Y:%8.3f Z:%8.3f", v.globalRotation);
    Window::Update();
}

}  // namespace vireo::debug
