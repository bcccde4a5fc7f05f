/*
 * Lists an actor's joints once, when the window is built, and refills a column of values for the
 * selected line in each update. Every list item carries its joint index as its id; Update takes
 * that id from the selection, checks it against the skeleton of the moment and lets
 * JointWindow::Read gather the numbers. The list itself is not rebuilt later, which is why the id
 * is tested again before use.
 */
#include <app/common/debug/window/SkeletonWindow.h>

#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/debug/window/JointWindow.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/object/SceneObject.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <kiva/util/chervil/Layout.h>

#include <cstdio>
#include <cstring>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
// The name of the scene object the actor plays for (16 bytes at most), else the actor's own.
const char* BoundName(EngineActor* actor, char (&buffer)[17]) {
    // The result may point into buffer, so the buffer has to outlive the use of the name.
    if (!actor) return "";
    const auto* data = reinterpret_cast<const scene::ActorUserData*>(actor->GetUserData());
    const scene::SceneActorActionController* controller =
        data && data->player ? data->player->actionController() : nullptr;
    // A negative handle means no owner to look up, and the actor's own name is used.
    if (controller && controller->ownerHandle >= 0) {
        // A null result, the shared null object and an empty name all count as no scene object and
        // fall through to the actor's name.
        const scene::SceneObject* object = scene::SceneObjectHandle::resolve(controller->ownerHandle);
        if (object && object != scene::SceneObjectHandle::sharedNullObject() && object->name().chars[0] != '\0')
            return static_cast<const char*>(std::memcpy(buffer, object->name().chars, 16));
    }
    return actor->GetName();
}

void Show(Chervil::Text& text, const Math::Vector& v) {
    char line[160];
    std::snprintf(line, sizeof line, "%f %f %f %f", double(v.x), double(v.y), double(v.z), double(v.w));
    text.SetText(line);
}
}  // namespace

SkeletonWindow::SkeletonWindow(EngineActor* actor) : actor(actor) {
    // The zero fill matters: BoundName copies 16 bytes without adding an end, so a name that uses
    // all 16 is ended only by the untouched 17th byte.
    char title[160], name[17] = {};
    std::snprintf(title, sizeof title, "Skeleton [%s]", BoundName(actor, name));
    SetTitle(title);
    SetSize(320, 240);
    SetLayout(Chervil::BorderLayout(1));
    if (SG::Skeleton* skeleton = isActorInWorld(actor) ? actorSkeleton(actor) : nullptr) {
        for (std::int32_t i = 0; i < skeleton->GetJointCount(); ++i) {
            char line[160];
            // Joint 7 named "arm" reads "[007] arm"; the id passed below, not this text, is what
            // Update uses to find the joint.
            std::snprintf(line, sizeof line, "[%03d] %s", i, skeleton->GetJoint(i)->GetName());
            joints.AddItem(line, i);
        }
    }
    joints.AddActionListener(this);
    joints.region = Chervil::kCentre;
    client.Add(&joints);

    auto* panel = new Chervil::Panel();
    // Without the panel the window still shows the joint list, which was added before.
    if (!panel) return;
    panel->SetLayout(Chervil::BoxLayout(1, 1));
    bindHeading.SetText("bind");
    localHeading.SetText("local");
    preHeading.SetText("pre");
    globalHeading.SetText("global");
    // Reading order of the column: each heading comes before its values, whose indices must match
    // the Show calls in Update.
    Chervil::Text* order[] = {&bindHeading, &values[0], &values[1],   &values[2], &localHeading, &values[3],
                              &values[4],   &preHeading, &values[5], &globalHeading, &values[6], &values[7]};
    for (Chervil::Text* text : order) panel->AddChild(text);
    for (Chervil::Text& value : values) value.SetText("--");
    panel->region = Chervil::kEast;
    if (!client.AddOwned(panel)) delete panel;
}

void SkeletonWindow::Update() {
    // The base update comes first, so the selection read below is the one that stands after it.
    Window::Update();
    if (!isActorInWorld(actor)) {
        Close();
        return;
    }
    const std::int32_t selected = joints.list.GetSelectedIndex();
    const Chervil::Text* line = joints.list.GetItem(selected);
    // No line means nothing is selected, and the column goes back to dashes so that no earlier
    // joint's numbers remain.
    if (!line) {
        for (Chervil::Text& value : values) value.SetText("--");
        return;
    }
    SG::Skeleton* skeleton = actorSkeleton(actor);
    // The skeleton may be gone or smaller than when the list was built; the column then keeps its
    // last values.
    if (!skeleton || line->id < 0 || line->id >= skeleton->GetJointCount()) return;
    const JointWindow::Values v = JointWindow::Read(actor, *skeleton->GetJoint(line->id));
    // Show prints four components, so the rotation is given a w of 0 here.
    const Math::Vector bindRotation(v.bindRotation.x, v.bindRotation.y, v.bindRotation.z, 0.0f);
    Show(values[0], v.bindTranslation);
    Show(values[1], bindRotation);
    Show(values[2], v.bindScale);
    Show(values[3], v.local);
    Show(values[4], v.localRotation);
    Show(values[5], v.pre);
    Show(values[6], v.global);
    Show(values[7], v.globalRotation);
}

}  // namespace vireo::debug
