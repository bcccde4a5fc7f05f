// One engine actor of the world (titled with its name): its drawing state in four text lines,
// its position, rotation and transparency on up-downs, its motion's speed, root move and
// vertex compression, the buttons that open its visible list, element ids, skeleton, fat
// adjuster and (for a background actor) background animations, and four selectors in a row
// that play its motions, its two kinds of clips and its model's sounds. The window does not
// own the actor: it closes itself in the first update that finds the actor gone, and every
// action first checks that the actor is still in the world.
#pragma once
#include <app/common/debug/window/DebugWindowWorld.h>
#include <kiva/util/chervil/Controls.h>
#include <kiva/util/chervil/NumericUpDown.h>
#include <kiva/util/chervil/TextList.h>
#include <kiva/util/chervil/Window.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}

namespace vireo::debug::dw {

// A combo box of the actor's resources of one type (their names; entry value = place + 1, so
// no entry is below 1), or of its model's sounds.
class ActorSelector : public ::Varn::Kiva::Util::Chervil::ComboBox {
public:
    explicit ActorSelector(EngineActor* actor);
    // The toolkit's handling first; for a choice then Chosen with the chosen entry's value
    // (-1 for none).
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;
    virtual void Chosen(std::int32_t value) = 0;

    EngineActor* actor;  // not owned

protected:
    // Lists the actor's resources of the type.
    void ListResources(std::uint32_t type);
    ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* Resource(std::int32_t value) const;
    std::vector<::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode*> resources_;  // not owned
};

class ActorWindow : public ::Varn::Kiva::Util::Chervil::Window, public ::Varn::Kiva::Util::Chervil::ActionEvent {
public:
    // The model's motions: the chosen one plays alone on its motion controller.
    class AnimationSelector final : public ActorSelector {
    public:
        explicit AnimationSelector(EngineActor* actor);
        void Chosen(std::int32_t value) override;
    };
    // Motion-controller clips: every clip of the actor's schedule controller stops, the
    // chosen one starts.
    class MccSelector final : public ActorSelector {
    public:
        explicit MccSelector(EngineActor* actor);
        void Chosen(std::int32_t value) override;
    };
    // Action-controller clips, as the motion-controller clips.
    class AccSelector final : public ActorSelector {
    public:
        explicit AccSelector(EngineActor* actor);
        void Chosen(std::int32_t value) override;
    };
    // "<bank>/<sound>" for each sound of each bank of the model's sound controller (value
    // bank x 65536 + sound): the sound it started last stops, the chosen one plays at volume
    // 1. Its last sound stops when it is destroyed.
    class SoundSelector final : public ActorSelector {
    public:
        explicit SoundSelector(EngineActor* actor);
        ~SoundSelector() override;
        void Chosen(std::int32_t value) override;
        std::int32_t playing = 0;  // the driver's id of the sound it started last, 0 none
    };

    explicit ActorWindow(EngineActor* actor);
    ~ActorWindow() override;
    void Update() override;
    void OnAction(::Varn::Kiva::Util::Chervil::Component* source, std::int32_t value) override;

    // An angle in radians into -pi..pi.
    static float WrapAngle(float angle);

    EngineActor* actor;  // not owned
    AnimationSelector* animations = nullptr;  // owned; null without memory
    MccSelector* mccClips = nullptr;
    AccSelector* accClips = nullptr;
    SoundSelector* sounds = nullptr;

    ::Varn::Kiva::Util::Chervil::CheckBox play;
    ::Varn::Kiva::Util::Chervil::Button visibleList{"Visible List"};
    ::Varn::Kiva::Util::Chervil::Button elementIds{"ElementID"};
    ::Varn::Kiva::Util::Chervil::Button skeleton{"Skeleton"};
    ::Varn::Kiva::Util::Chervil::Button fatAdjuster{"FatAdjuster"};
    ::Varn::Kiva::Util::Chervil::Button bgAnime{"BgAnime"};
    ::Varn::Kiva::Util::Chervil::Button ikTarget{"IK Target"};
    // PosX, PosY, PosZ, RotX, RotY, RotZ (degrees).
    ::Varn::Kiva::Util::Chervil::NumericFloatUpDown transform[6];
    ::Varn::Kiva::Util::Chervil::NumericFloatUpDown transparency;
    ::Varn::Kiva::Util::Chervil::NumericFloatUpDown shadowTransparency;
    ::Varn::Kiva::Util::Chervil::CheckBox rootMove;
    ::Varn::Kiva::Util::Chervil::CheckBox vertexCompress;
    ::Varn::Kiva::Util::Chervil::CheckBox applyDrawEnv;
    // "LastDrawTick:", then the model type, the drawing node and its local translation; the
    // fifth stays empty.
    ::Varn::Kiva::Util::Chervil::Text* lines[5] = {};  // owned by the client area
};

}  // namespace vireo::debug::dw
