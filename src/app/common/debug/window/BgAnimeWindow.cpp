/*
 * Lists and plays the background animations of the layout instance found under the actor's name.
 * The constructor builds the controls, then looks up the instance, its drawable and its base
 * object; a missing link leaves the list empty or the player null, and the window still opens.
 * ListAnimations fills the text list and the index-to-node pairs together, and PlaySelected goes
 * from the selected line's id through those pairs to the node it plays. The handle in playing
 * links the rest: OnAction stops it, and Update keeps its loop flag and the button label current
 * and drops it when the motion ends.
 */
#include <app/common/debug/window/BgAnimeWindow.h>
#include <app/common/debug_draw/ShiftJisText.h>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/chervil/Layout.h>

#include <cstdio>

namespace vireo::debug {

namespace Chervil = ::Varn::Kiva::Util::Chervil;
namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace Display = ::Varn::Kiva::Engine::Lay::Calyra::Display;
namespace SGR = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource;

namespace {
// The base object types that carry background animations.
bool Animated(std::int32_t type) { return type == 1 || type == 2 || type == 14; }
// The motion's option value its play hands along.
constexpr std::uint8_t kPlayOption = 64;
}  // namespace

// Zero bytes are left out rather than ending the text: 0x41420043 gives "ABC". The rest of the
// five bytes is filled with zeros, so the text is terminated even when all four bytes are used.
void BgAnimeWindow::CodeText(std::uint32_t code, char out[5]) {
    std::int32_t n = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char c = char((code >> shift) & 0xFFu); c != 0) out[n++] = c;
    while (n < 5) out[n++] = 0;
}

BgAnimeWindow::BgAnimeWindow(EngineActor* actor) : actor(actor) {
    const char* name = actor ? actor->GetName() : "";
    SetTitle(name);
    SetLayout(Chervil::BorderLayout(1));
    SetSize(300, 200);
    play.SetLabel(shiftJis("＞"));
    loop.SetText("loop");
    if (auto* controls = new Chervil::Panel()) {
        controls->SetLayout(Chervil::BoxLayout(0, 1));
        for (Chervil::Button* button : {&first, &previous, &play, &next, &last}) {
            button->AddActionListener(this);
            // The buttons are members of the window, so the panel takes them as plain children;
            // only the panel itself is handed over as owned, and deleted here if refused.
            controls->AddChild(button);
        }
        loop.AddActionListener(this);
        controls->AddChild(&loop);
        controls->region = Chervil::kNorth;
        if (!client.AddOwned(controls)) delete controls;
    }
    animations.region = Chervil::kCentre;
    client.Add(&animations);
    animations.AddActionListener(this);

    scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    scene::Layout::VireoLayoutInstanceObject* placed = sheet ? sheet->findLayoutInstance(name) : nullptr;
    instance = placed ? placed->getLayoutInstance() : nullptr;
    if (!instance) return;
    auto* property = dynamic_cast<Lay::IBGModelInstanceObjectProperty*>(instance->GetProperty());
    player = property ? property->GetDrawable() : nullptr;
    Lay::ILayoutBaseObject* object = instance->GetBaseObject();
    // The player is already set at this point; a base object of another type only leaves the list
    // empty.
    if (!object || !Animated(object->GetType())) return;
    auto* base = dynamic_cast<Lay::IBGModelBaseObject*>(object);
    loader::BgAnimLoader* loader = bgAnimLoader();
    if (!base || !loader) return;
    // The callback gets its context as void*, so the pointer passed must be exactly an
    // IBGModelBaseObject*, the type the lambda casts back to.
    ListAnimations(*loader, name,
                   [](void* b, std::int32_t index) { return static_cast<Lay::IBGModelBaseObject*>(b)->GetPartNode(index); },
                   base);
}

void BgAnimeWindow::ListAnimations(loader::BgAnimLoader& loader, const char* instanceName,
                                   SGR::ResourceNode* (*nodeOf)(void*, std::int32_t), void* context) {
    // The loader's table is written on the main thread too: no lock is needed here.
    std::uint32_t cursor = 0;
    // The step past the found entry sits in the loop header so that it also runs on continue;
    // otherwise a skipped animation would be found again without end. A negative index ends the
    // search.
    for (std::int32_t index; (index = loader.findAnimValueFrom(instanceName, &cursor)) >= 0; ++cursor) {
        // The loader may list an animation the base object does not hold: skipped.
        SGR::ResourceNode* node = nodeOf(context, index);
        const char* animationName = node ? loader.findAnimName(instanceName, index) : nullptr;
        if (!animationName) continue;
        char code[5];
        CodeText(node->GetResourceType(), code);
        char text[256];
        std::snprintf(text, sizeof text, "%s (%s)", animationName, code);
        // The line's id is the base object's index, not its row: if indices 0, 2 and 5 are found
        // and 2 is skipped, rows 0 and 1 carry ids 0 and 5. Stopping before the pair is stored
        // keeps nodes free of unlisted entries.
        if (!animations.AddItem(text, index)) break;
        nodes.emplace_back(index, node);
    }
}

void BgAnimeWindow::Update() {
    if (!isActorInWorld(actor)) {
        Close();
        return;
    }
    // The drawable is asked about the handle before it is used again; once the motion has ended
    // the handle is forgotten, so a later press starts a motion instead of stopping an old one.
    if (playing && player && player->IsMotionPlaying(playing)) {
        play.SetLabel(shiftJis("□"));
        // Sent in every update while playing, so a change of the "loop" box takes effect in the
        // middle of a motion.
        player->SetMotionLayerFlag(playing, loop.IsTicked() ? 1u : 0u);
    } else {
        play.SetLabel(shiftJis("＞"));
        playing = nullptr;
    }
    Window::Update();
}

void BgAnimeWindow::OnAction(Chervil::Component* source, std::int32_t) {
    // A press handled earlier in this toolkit update may come after the actor left the world.
    if (!isActorInWorld(actor)) return;
    if (source == &play) {
        if (playing) {
            if (player) player->StopMotion(playing);
            // Only the handle is cleared here; the label goes back in the next Update.
            playing = nullptr;
            return;
        }
        PlaySelected();
    } else if (source == &animations && Chervil::IsLeftDoubleClick()) {
        PlaySelected();
    }
}

void BgAnimeWindow::PlaySelected() {
    const Chervil::Text* line = animations.list.GetItem(animations.list.GetSelectedIndex());
    if (!line || line->id < 0 || !player) return;
    SGR::ResourceNode* animation = nullptr;
    // The search runs to the end, so if an index was listed twice the last pair counts.
    for (const auto& [index, node] : nodes)
        if (index == line->id) animation = node;
    if (!animation) return;
    // This ends every motion on the drawable, including ones this window did not start, before the
    // chosen one begins.
    player->StopAllMotions();
    Display::MotionUtils::LayoutMotionParameters parameters;
    parameters.drawable = player;
    parameters.resource = animation;
    parameters.optionFlag = 1;
    parameters.option = kPlayOption;
    playing = Display::MotionUtils::PlayMotion(parameters, nullptr);
    // The loop flag is set at once rather than left to the next Update. A null handle means
    // nothing started, and the button keeps its play sign.
    if (playing) player->SetMotionLayerFlag(playing, loop.IsTicked() ? 1u : 0u);
}

}  // namespace vireo::debug
