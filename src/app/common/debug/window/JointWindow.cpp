#include <app/common/debug/window/JointWindow.h>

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

struct JointValues {
    Math::Vector bindTranslation, bindRotation, bindScale, local, localRotation, pre, global, globalRotation;
};

JointValues Read(EngineActor* actor, SG::Detail::Joint& joint) {
    const SG::JointPose& pose = *joint.GetPose();
    JointValues v;
    v.bindTranslation = pose.restTranslation;
    v.bindRotation = rotationDegrees(
        Math::Quaternion(pose.restRotation.x, pose.restRotation.y, pose.restRotation.z, pose.restRotation.w));
    v.bindScale = pose.restScale;
    v.local = pose.override == 1 ? pose.overrideTranslation : pose.translation;
    Math::Quaternion local;
    v.localRotation = rotationDegrees(pose.getLocalRotation(local));
    v.pre = Math::Vector(pose.orientation.x * kDegreesPerRadian, pose.orientation.y * kDegreesPerRadian,
                         pose.orientation.z * kDegreesPerRadian, pose.orientation.w * kDegreesPerRadian);
    Math::Matrix44 world;
    actor->GetJointWorldMatrix(world, actor->FindJoint(joint.GetName()));
    v.global = world.row[3];
    v.globalRotation = rotationDegrees(world);
    return v;
}

void Show(Chervil::Text& text, const char* format, const Math::Vector& v) {
    char line[160];
    std::snprintf(line, sizeof line, format, double(v.x), double(v.y), double(v.z), double(v.w));
    text.SetText(line);
}
}  // namespace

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
    std::snprintf(title, sizeof title, "%sの%s", actor->GetName(), joint->GetName());
    SetTitle(title);
    for (std::int32_t i = 0; i < kValues; ++i) {
        headings[i].SetText(kHeadings[i]);
        client.Add(&headings[i]);
        client.Add(&values[i]);
    }
}

void JointWindow::Update() {
    SG::Detail::Joint* joint = findJoint(actor, index);
    if (!joint) {
        Close();
        return;
    }
    const JointValues v = Read(actor, *joint);
    Show(values[0], "X:%8.3f Y:%8.3f Z:%8.3f W:%8.3f", v.bindTranslation);
    Show(values[1], "X:%8.3f Y:%8.3f Z:%8.3f", v.bindRotation);
    Show(values[2], "X:%8.5f Y:%8.5f Z:%8.5f W:%8.5f", v.bindScale);
    Show(values[3], "X:%8.3f Y:%8.3f Z:%8.3f", v.pre);
    Show(values[4], "X:%8.3f Y:%8.3f Z:%8.3f W:%8.3f", v.local);
    Show(values[5], "X:%8.3f Y:%8.3f Z:%8.3f", v.localRotation);
    Show(values[6], "X:%8.3f Y:%8.3f Z:%8.3f W:%8.3f", v.global);
    Show(values[7], "X:%8.3f Y:%8.3f Z:%8.3f", v.globalRotation);
    Window::Update();
}

SkeletonWindow::SkeletonWindow(EngineActor* actor) : actor(actor) {
    char title[160];
    std::snprintf(title, sizeof title, "Skeleton [%s]", actor ? actor->GetName() : "");
    SetTitle(title);
    SetSize(320, 240);
    SetLayout(Chervil::BorderLayout(1));
    if (SG::Skeleton* skeleton = isActorInWorld(actor) ? actorSkeleton(actor) : nullptr) {
        for (std::int32_t i = 0; i < skeleton->GetJointCount(); ++i) {
            char line[160];
            std::snprintf(line, sizeof line, "[%03d] %s", i, skeleton->GetJoint(i)->GetName());
            joints.AddItem(line, i);
        }
    }
    joints.AddActionListener(this);
    joints.region = Chervil::kCentre;
    client.Add(&joints);

    auto* panel = new Chervil::Panel();
    if (!panel) return;
    panel->SetLayout(Chervil::BoxLayout(1, 1));
    bindHeading.SetText("bind");
    localHeading.SetText("local");
    preHeading.SetText("pre");
    globalHeading.SetText("global");
    Chervil::Text* order[] = {&bindHeading, &values[0], &values[1],   &values[2], &localHeading, &values[3],
                              &values[4],   &preHeading, &values[5], &globalHeading, &values[6], &values[7]};
    for (Chervil::Text* text : order) panel->AddChild(text);
    for (Chervil::Text& value : values) value.SetText("--");
    panel->region = Chervil::kEast;
    if (!client.AddOwned(panel)) delete panel;
}

void SkeletonWindow::Update() {
    Window::Update();
    if (!isActorInWorld(actor)) {
        Close();
        return;
    }
    const std::int32_t selected = joints.list.GetSelectedIndex();
    const Chervil::Text* line = joints.list.GetItem(selected);
    if (!line) {
        for (Chervil::Text& value : values) value.SetText("--");
        return;
    }
    SG::Skeleton* skeleton = actorSkeleton(actor);
    if (!skeleton || line->id < 0 || line->id >= skeleton->GetJointCount()) return;
    const JointValues v = Read(actor, *skeleton->GetJoint(line->id));
    const char* format = "%f %f %f %f";
    const Math::Vector bindRotation(v.bindRotation.x, v.bindRotation.y, v.bindRotation.z, 0.0f);
    Show(values[0], format, v.bindTranslation);
    Show(values[1], format, bindRotation);
    Show(values[2], format, v.bindScale);
    Show(values[3], format, v.local);
    Show(values[4], format, v.localRotation);
    Show(values[5], format, v.pre);
    Show(values[6], format, v.global);
    Show(values[7], format, v.globalRotation);
}

}  // namespace vireo::debug
