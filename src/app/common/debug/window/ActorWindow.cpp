/*
 * Shows one engine actor and lets it be edited live. The constructor builds the rows of buttons,
 * selectors and numeric controls; Update copies the actor's transform and drawing state into them,
 * and OnAction writes an edited control back. A selector lists resources or sounds under numeric
 * ids, and ActorSelector::OnAction passes the chosen id to the selector's Chosen. The actor is not
 * owned and may leave the world at any time, so Update and both OnAction methods ask
 * isActorInWorld before they use it. Angles are degrees in the controls and radians in the actor.
 */
#include <app/common/debug/window/ActorWindow.h>

#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SoundController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Sd/Driver/Controller.h>
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/debug/window/BgAnimeWindow.h>
#include <app/common/debug/window/ElementIDListWindow.h>
#include <app/common/debug/window/FatAdjusterWindow.h>
#include <app/common/debug/window/SkeletonWindow.h>
#include <app/common/debug/window/VisibleListWindow.h>
#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Layout.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>

namespace vireo::debug::dw {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace Math = ::Varn::Kiva::Engine::Math;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;
namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace DwR = ::Varn::Kiva::Engine::Dw::Renderer;
namespace Sd = ::Varn::Kiva::Engine::Sd;

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;
// The motion controller's root mode while its motion does not move the root.
constexpr std::int32_t kRootModeOff = 2;
// Packs a bank and a sound into one entry id: bank 2, sound 5 is 2 * 65536 + 5 = 131077, and
// division and remainder give both back. Sounds from 65536 on are not listed, since their ids
// would run into the next bank.
constexpr std::int32_t kSoundsPerBank = 65536;

// Null when the actor, its model or the controller is missing, so callers need only one test.
SO::MotionController* MotionOf(EngineActor* actor) {
    SO::ModelObject* model = actor ? actor->GetModelObject() : nullptr;
    return model ? model->GetMotionController() : nullptr;
}

DwR::DrawableObject* DrawingOf(EngineActor* actor) {
    SO::ModelObject* model = actor ? actor->GetModelObject() : nullptr;
    return model ? model->GetDrawable() : nullptr;
}

// Opens a new window on the desktop; nothing opens without memory.
void Open(Chervil::Window* window) {
    if (window && !Chervil::AddWindow(window)) delete window;
}

// A container that refuses the child leaves it with the caller, so it is deleted here. This is for
// heap children only; controls that are members of the window go in through plain AddChild.
void AddTo(Chervil::Container& to, Chervil::Component* child) {
    if (child && !to.AddOwned(child)) delete child;
}

void AddOwnedChild(Chervil::Panel& to, Chervil::Component* child) {
    if (child && !to.AddChildOwned(child)) delete child;
}

// Stops every clip of the actor's schedule controller, then starts the clip of the resource.
void StartClip(EngineActor* actor, SGR::ResourceNode* resource) {
    // The actor must not be null; the callers are Chosen methods, reached after the world check.
    // The controller and the resource are tested before anything stops, so a choice without a
    // resource leaves the running clips alone.
    SO::Controllers::ScheduleController* clips = actor->GetScheduleController();
    if (!clips || !resource) return;
    // Stopped, not removed: the actor's action player keeps the clips it started.
    clips->SetStateAll(2);
    if (auto* clip = clips->CreateSchedule(resource)) clip->SetState(1);
}
}  // namespace

// ---- Selectors ----

ActorSelector::ActorSelector(EngineActor* actor) : actor(actor) {
    popup.SetSize(150, 250);
    popupBox.SetSize(146, 246);
    list.SetSize(146, 246);
}

void ActorSelector::OnAction(Chervil::Component* source, std::int32_t value) {
    // Read before the base handler runs, because that handler may close the list and change open.
    const bool choice = source == &list && open;
    ComboBox::OnAction(source, value);
    if (!choice) return;
    const Chervil::Text* entry = list.GetItem(list.GetSelectedIndex());
    // A choice handled earlier in this toolkit update may come after the actor left the world.
    if (!isActorInWorld(actor)) return;
    // Without a selected entry the id is -1, which every Chosen turns down: resource ids start at
    // 1 and sound ids at 0.
    Chosen(entry ? entry->id : -1);
}

void ActorSelector::ListResources(std::uint32_t type) {
    if (!actor) return;
    const std::int32_t count = actor->GetResourceCount(type);
    if (count <= 0) return;
    resources_.assign(std::size_t(count), nullptr);
    // The second call may return fewer resources than were counted, or fail with a negative
    // number, so the array is cut to what arrived: 5 counted and 3 returned leaves 3 rows.
    const std::int32_t got = actor->GetResources(resources_.data(), count, type, 0);
    resources_.resize(std::size_t(got > 0 ? got : 0));
    for (std::size_t i = 0; i < resources_.size(); ++i) {
        char name[17] = {};
        // Names are cut to 16 characters. A null resource still gets a row with an empty name, so
        // that ids and array positions stay in step.
        std::snprintf(name, sizeof name, "%s", resources_[i] ? resources_[i]->GetName() : "");
        list.AddItem(name, std::int32_t(i) + 1);
    }
}

// Undoes the id made in ListResources: 1 is the first resource, and 0, -1 or a number past the end
// gives null.
SGR::ResourceNode* ActorSelector::Resource(std::int32_t value) const {
    return value >= 1 && std::size_t(value) <= resources_.size() ? resources_[std::size_t(value) - 1] : nullptr;
}

ActorWindow::AnimationSelector::AnimationSelector(EngineActor* actor) : ActorSelector(actor) {
    ListResources(::Varn::Kiva::Engine::Dw::Animation::kTypeMotion);
}

void ActorWindow::AnimationSelector::Chosen(std::int32_t value) {
    SGR::ResourceNode* resource = Resource(value);
    SO::MotionController* motion = MotionOf(actor);
    // Tested before the layers stop, so an unusable choice does not interrupt the motion that is
    // playing. If the load then fails with a negative layer, the actor is left with its layers
    // stopped.
    if (!resource || !motion) return;
    motion->StopAllLayers();
    const std::int32_t layer = motion->LoadMotion(resource);
    if (layer >= 0) motion->PlayLayer(layer, 0);
}

ActorWindow::MccSelector::MccSelector(EngineActor* actor) : ActorSelector(actor) {
    ListResources(SGR::MakeTypeCode("mcb"));
}

// Both clip selectors go through StartClip, which stops the actor's whole schedule controller, so
// a choice in one also ends a clip started from the other.
void ActorWindow::MccSelector::Chosen(std::int32_t value) { StartClip(actor, Resource(value)); }

ActorWindow::AccSelector::AccSelector(EngineActor* actor) : ActorSelector(actor) {
    ListResources(SGR::MakeTypeCode("acb"));
}

void ActorWindow::AccSelector::Chosen(std::int32_t value) { StartClip(actor, Resource(value)); }

ActorWindow::SoundSelector::SoundSelector(EngineActor* actor) : ActorSelector(actor) {
    SO::ModelObject* model = actor ? actor->GetModelObject() : nullptr;
    if (!model) return;
    SO::Controllers::SoundController* banks = model->GetSoundController();
    // Opening the window may therefore give the model a sound controller it did not have.
    if (!banks) banks = model->CreateSoundController();
    if (!banks) return;
    for (std::int32_t i = 0; i < banks->GetSoundResourceCount(); ++i) {
        const std::int32_t count = Sd::Driver::BankController{banks->GetSoundBank(i)}.GetSoundCount();
        for (std::int32_t j = 0; j < count && j < kSoundsPerBank; ++j) {
            char text[32];
            std::snprintf(text, sizeof text, "%02d/%02d", i, j);
            // Bank 1, sound 7 is shown as "01/07" and gets the id 65543.
            list.AddItem(text, i * kSoundsPerBank + j);
        }
    }
}

ActorWindow::SoundSelector::~SoundSelector() {
    // playing is the handle of the last sound started here, 0 for none; a sound started from the
    // list does not outlive its selector.
    if (playing != 0) Sd::Driver::SoundController{playing}.Stop(0);
}

void ActorWindow::SoundSelector::Chosen(std::int32_t value) {
    if (value < 0) return;
    if (playing != 0) Sd::Driver::SoundController{playing}.Stop(0);
    // Cleared before the lookups below, so that an early return does not leave the stopped sound's
    // handle to be stopped again.
    playing = 0;
    SO::ModelObject* model = actor->GetModelObject();
    SO::Controllers::SoundController* banks = model ? model->GetSoundController() : nullptr;
    const std::int32_t bank = value / kSoundsPerBank;
    // The bank count is asked again because the list was filled when the window opened and the
    // model's banks may have changed since.
    if (!banks || bank >= banks->GetSoundResourceCount()) return;
    static const float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    playing = Sd::SoundSystem::PlaySoundForId(banks->GetSoundBank(bank), value % kSoundsPerBank, 1.0f, kOrigin);
}

// ---- The window ----

float ActorWindow::WrapAngle(float angle) {
    // Half a turn is added away from zero, so that truncation counts the whole turns to take off.
    // For 270 degrees, 450 / 360 truncates to 1 and the result is -90; -90 gives -270 / 360, no
    // turn, and stays. Exactly 180 comes out as -180.
    const float shifted = angle < 0.0f ? angle - kPi : angle + kPi;
    const float turns = std::trunc(shifted / kTwoPi);
    return angle - turns * kTwoPi;
}

// The actor may be null here: the title is then empty and the controls take default values.
ActorWindow::ActorWindow(EngineActor* actor) : actor(actor) {
    animations = new AnimationSelector(actor);
    mccClips = new MccSelector(actor);
    accClips = new AccSelector(actor);
    sounds = new SoundSelector(actor);

    SetSize(160, 96);
    SetTitle(actor ? actor->GetName() : "");
    SetLayout(Chervil::BoxLayout(1, 1));
    lines[0] = new Chervil::Text("LastDrawTick:0");
    AddTo(client, lines[0]);

    SO::ModelObject* model = actor ? actor->GetModelObject() : nullptr;
    SO::MotionController* motion = MotionOf(actor);
    DwR::DrawableObject* drawing = DrawingOf(actor);

    play.SetText("Play");
    play.SetTicked(motion && motion->GetSpeed() > 0.0f);
    play.AddActionListener(this);
    if (auto* row = new Chervil::Panel()) {
        row->SetLayout(Chervil::FlowLayout(5));
        // The row does not own the play box or the buttons, which are members of this window; the
        // row itself is a heap object that AddTo hands over.
        row->AddChild(&play);
        Chervil::Button* buttons[] = {&visibleList, &elementIds, &skeleton, &fatAdjuster};
        for (Chervil::Button* button : buttons) {
            button->AddActionListener(this);
            row->AddChild(button);
        }
        if (actor && actor->GetKind() == 2) {
            bgAnime.AddActionListener(this);
            row->AddChild(&bgAnime);
        }
        AddTo(client, row);
    }
    // The selectors stand in one row under the buttons.
    if (auto* row = new Chervil::Panel()) {
        row->SetLayout(Chervil::FlowLayout(5));
        Chervil::ComboBox* selectors[] = {animations, mccClips, accClips, sounds};
        for (Chervil::ComboBox* selector : selectors)
            if (selector) row->AddChild(selector);
        AddTo(client, row);
    }

    Math::Vector position(0, 0, 0, 1), rotation(0, 0, 0, 0);
    if (actor) actor->GetPosition(position), actor->GetRotation(rotation);
    const float positions[3] = {position.x, position.y, position.z};
    const float rotations[3] = {rotation.x, rotation.y, rotation.z};
    static const char* const kLabels[6] = {"PosX", "PosY", "PosZ", "RotX", "RotY", "RotZ"};
    if (auto* panel = new Chervil::Panel()) {
        panel->SetLayout(Chervil::BoxLayout(1, 1));
        // The listener is added after the caller has set the range and value, so the starting
        // values cannot come back through OnAction as edits.
        auto addRow = [&](const char* label, Chervil::NumericFloatUpDown& control) {
            control.AddActionListener(this);
            auto* row = new Chervil::Panel();
            if (!row) return;
            row->SetLayout(Chervil::BoxLayout(0, 1));
            AddOwnedChild(*row, new Chervil::Text(label));
            row->AddChild(&control);
            AddOwnedChild(*panel, row);
        };
        for (int i = 0; i < 6; ++i) {
            Chervil::NumericFloatUpDown& control = transform[i];
            if (i < 3) {
                control.minimum = -1000.0f;
                control.maximum = 1000.0f;
                control.smallStep = 0.1f;
                control.largeStep = 10.0f;
                control.SetValue(positions[i]);
            } else {
                control.minimum = -180.0f;
                control.maximum = 180.0f;
                // Wrapping first keeps the angle within the control's -180 to 180: a stored 270
                // degrees starts as -90 instead of falling outside.
                control.SetValue(WrapAngle(rotations[i - 3]) * 180.0f / kPi);
            }
            addRow(kLabels[i], control);
        }
        for (Chervil::NumericFloatUpDown* control : {&transparency, &shadowTransparency}) {
            control->minimum = 0.0f;
            control->maximum = 1.0f;
            control->smallStep = 0.01f;
            control->largeStep = 0.1f;
        }
        // Both transparencies are read only here. Update does not refresh them, so an alpha
        // changed elsewhere does not show in an open window.
        transparency.SetValue(model ? model->GetAlpha() : 1.0f);
        shadowTransparency.SetValue(model ? model->GetShadowAlpha() : 1.0f);
        addRow("Transparency", transparency);
        addRow("ShadowTransparency", shadowTransparency);
        for (int i = 1; i < 5; ++i) {
            lines[i] = new Chervil::Text("");
            AddOwnedChild(*panel, lines[i]);
        }
        // Decided once, at construction: an actor that gains its drawable later does not get these
        // two boxes in this window.
        if (drawing) {
            rootMove.SetText("RootMove");
            rootMove.SetTicked(motion && motion->GetRootMode() != kRootModeOff);
            rootMove.AddActionListener(this);
            panel->AddChild(&rootMove);
            vertexCompress.SetText("SPUVertexCompressEnabled");
            vertexCompress.SetTicked((drawing->compression & 0x10) != 0);
            vertexCompress.AddActionListener(this);
            panel->AddChild(&vertexCompress);
        }
        AddTo(client, panel);
    }
    if (auto* panel = new Chervil::Panel()) {
        panel->SetLayout(Chervil::BoxLayout(1, 5));
        // An engine actor has no draw-environment holder here: the box stays clear.
        applyDrawEnv.SetText("Apply Attribute DrawEnv");
        applyDrawEnv.AddActionListener(this);
        panel->AddChild(&applyDrawEnv);
        AddTo(client, panel);
    }
    if (auto* panel = new Chervil::Panel()) {
        panel->SetLayout(Chervil::BoxLayout(0, 1));
        ikTarget.AddActionListener(this);
        panel->AddChild(&ikTarget);
        AddTo(client, panel);
    }
}

// The row holds the selectors without owning them, so they are deleted here, while the base window
// and its rows still exist. Deleting sounds also stops the sound it started.
ActorWindow::~ActorWindow() {
    // Each selector leaves its row as it goes.
    delete animations;
    delete mccClips;
    delete accClips;
    delete sounds;
}

void ActorWindow::Update() {
    // Nothing below may run for an actor that has gone, since its pointer is used without another
    // test.
    if (!isActorInWorld(actor)) {
        Close();
        return;
    }
    Math::Vector position(0, 0, 0, 1), rotation(0, 0, 0, 0), scale(1, 1, 1, 0);
    actor->GetPosition(position);
    actor->GetRotation(rotation);
    actor->GetScale(scale);
    const float values[6] = {position.x,
                             position.y,
                             position.z,
                             WrapAngle(rotation.x) * 180.0f / kPi,
                             WrapAngle(rotation.y) * 180.0f / kPi,
                             WrapAngle(rotation.z) * 180.0f / kPi};
    for (int i = 0; i < 6; ++i) {
        Chervil::NumericFloatUpDown& control = transform[i];
        // The value is limited before it is compared, so a position of 1500 is set once as 1000
        // and then matches, instead of being set again at every update. A NaN shows as the
        // minimum.
        const float v = std::fmin(std::fmax(values[i], control.minimum), control.maximum);
        if (v != control.GetValue()) control.SetValue(v);
    }

    DwR::DrawableObject* drawing = DrawingOf(actor);
    char text[128];
    std::snprintf(text, sizeof text, "LastDrawTick:%d", drawing ? int(drawing->GetLastDrawTick() / 1000u) : 0);
    lines[0]->SetText(text);
    const char* type = !drawing ? "??" : drawing->GetSkeleton() ? "Ch" : "Bg";
    std::snprintf(text, sizeof text, "ModelType:%s DrawEnv:0x%08x", type,
                  drawing ? unsigned(drawing->drawValue & 0xFFFFFFFFu) : 0u);
    lines[1]->SetText(text);
    // The node is the low 32 bits of the drawable's address, enough to tell nodes apart by eye but
    // not a full pointer. Layer and vector always read -1.
    std::snprintf(text, sizeof text, "node:0x%08x layer:%d vector:%d state:0x%08x",
                  unsigned(reinterpret_cast<std::uintptr_t>(drawing) & 0xFFFFFFFFu), -1, -1,
                  drawing ? unsigned(drawing->flags) : 0u);
    lines[2]->SetText(text);
    const Math::Vector local = drawing ? drawing->matrix[3] : Math::Vector(0, 0, 0, 1);
    std::snprintf(text, sizeof text, "LocalTrans %0.2f, %0.2f, %0.2f", double(local.x), double(local.y),
                  double(local.z));
    lines[3]->SetText(text);
    // The base update comes last, so it works with the values and texts just set.
    Window::Update();
}

void ActorWindow::OnAction(Chervil::Component* source, std::int32_t) {
    // A press handled earlier in this toolkit update may come after the actor left the world.
    if (!isActorInWorld(actor)) return;
    SO::ModelObject* model = actor->GetModelObject();
    SO::MotionController* motion = MotionOf(actor);
    DwR::DrawableObject* drawing = DrawingOf(actor);
    if (source == &play) {
        if (!motion) return;
        const float speed = play.IsTicked() ? 1.0f : 0.0f;
        // Unticking sets the speed of the playing layers to 0 and so holds them in place without
        // stopping them. Ticking gives each of them speed 1, whatever speed it had before.
        for (std::int32_t i = 0; i < motion->GetPlayingCount(); ++i)
            if (auto* layer = motion->GetLayerController(motion->GetPlayingLayer(i))) layer->SetSpeed(speed);
    } else if (source == &visibleList) {
        Open(new VisibleListWindow(actor));
    } else if (source == &elementIds) {
        Open(new ElementIDListWindow(actor));
    } else if (source == &skeleton) {
        Open(new SkeletonWindow(actor));
    } else if (source == &fatAdjuster) {
        Open(new FatAdjusterWindow(actor));
    } else if (source == &bgAnime) {
        Open(new BgAnimeWindow(actor));
    } else if (source == &transparency) {
        if (model && drawing) model->SetAlpha(transparency.GetValue());
    } else if (source == &shadowTransparency) {
        if (model && drawing) model->SetShadowAlpha(shadowTransparency.GetValue());
    } else if (source == &rootMove) {
        if (!motion) return;
        // Ticking changes the mode only when it is off, so a motion already in another root mode,
        // say 1, keeps it instead of being reset to 0.
        if (!rootMove.IsTicked())
            motion->SetRootMode(kRootModeOff);
        else if (motion->GetRootMode() == kRootModeOff)
            motion->SetRootMode(0);
    } else if (source == &vertexCompress) {
        if (drawing)
            drawing->compression = std::uint8_t(vertexCompress.IsTicked() ? drawing->compression | 0x10
                                                                          : drawing->compression & ~0x10);
    } else {
        for (int i = 0; i < 6; ++i) {
            if (source != &transform[i]) continue;
            Math::Vector v(0, 0, 0, 1);
            if (i < 3) {
                // The current position is read back and one axis replaced. Taking all three from
                // the controls would pull an actor standing beyond 1000 on another axis back to
                // the limit.
                actor->GetPosition(v);
                (&v.x)[i] = transform[i].GetValue();
                actor->SetPosition(v);
            } else {
                v = Math::Vector(0, 0, 0, 0);
                // Controls 3 to 5 map to x, y and z, so i = 4 replaces only y, turned from degrees
                // to radians: 90 becomes about 1.5708. The other two angles keep the actor's own
                // unwrapped values.
                actor->GetRotation(v);
                (&v.x)[i - 3] = transform[i].GetValue() * kPi / 180.0f;
                actor->SetRotation(v);
            }
            return;
        }
    }
    // "Apply Attribute DrawEnv" has no holder to tell; "IK Target" does nothing.
}

}  // namespace vireo::debug::dw
