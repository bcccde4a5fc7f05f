// The page of one actor's debug information: which candidate of how many is shown, its
// identity, model and motion flags, position, AI, state machine, motion layers and physics,
// on a fixed panel of text lines. The selection follows one actor by its scene object's name
// from frame to frame; the shell's "viewer actor next|prev" steps it. Main thread, in the
// viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/debug_terminal/Shell.h>
#include <Kiva/Engine/Common/FixedName.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {
class Actor;
}

namespace vireo::debug::LoadViewer {

class VireoActorDbgInfo : public Pane {
public:
    static constexpr std::int32_t kLines = 47;
    static constexpr std::int32_t kLineSize = 512;
    static constexpr std::int32_t kMotionLines = 12;
    static constexpr std::int32_t kPhysicsLines = 8;

    // The selection between updates: the remembered name (empty: none), the index (-1: none
    // selected), the candidate count and the step the next update moves by.
    struct Selection {
        FixedName name{};
        std::int32_t index = 0;
        std::int32_t count = 0;
        std::int32_t step = 0;
    };
    // One motion layer as its line shows it.
    struct MotionLayer {
        char name[16];
        bool action;  // "acc", else "mcc"
        float frame, length;  // ticks
        std::int32_t loops;
        bool repeat;
        float speed;
        std::int32_t state;
    };

    VireoActorDbgInfo();
    ~VireoActorDbgInfo() override;
    static VireoActorDbgInfo* instance();  // null while the page is closed
    void update() override;
    void drawFrame() override;
    void draw() override;

    // Moves the selection by step candidates at the next update.
    void requestStep(std::int32_t step) { selection_.step += step; }
    const Selection& selection() const { return selection_; }
    const char* line(std::int32_t i) const { return i >= 0 && i < kLines ? lines_[i] : nullptr; }

    // The candidate chosen among names (count of them) for the selection, which is updated;
    // -1 when none is selected.
    static std::int32_t choose(Selection& selection, const FixedName* names, std::int32_t count);
    // Texts of the page's tables.
    static void talkKindName(std::int32_t kind, char (&out)[16]);
    static void moveStateName(std::int32_t state, char (&out)[48]);
    // Writes the layers' lines (the last layer first, at most twelve) into lines 15, 17, ...
    // 37 and empties the rest of them.
    void writeMotionLayers(const MotionLayer* layers, std::int32_t count);

private:
    struct Row : ::Varn::Kiva::Engine::Memory::Object {
        std::uint32_t words[3] = {};
    };
    void writeHeaders();
    void fill(::Varn::Kiva::Engine::Fw::SceneObject::Actor& actor, std::int32_t handle);
    char lines_[kLines][kLineSize] = {};
    Row* header_ = nullptr;
    Selection selection_;
};

// The shell's "viewer actor next|prev": steps the actor page when it is open.
bool stepActorInfo(const terminal::ShellString& direction, terminal::IOutputStream& output);

namespace testing {
// Which actors are candidates instead of the scene-bound ones (null: the scene's rule again).
void setActorCandidateRule(bool (*rule)(::Varn::Kiva::Engine::Fw::SceneObject::Actor& actor));
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
