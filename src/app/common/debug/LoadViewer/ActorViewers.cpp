/*
 * Shows developers the live actors in four text panels: a paged table of actors, memory sums by
 * actor kind, the states of actors with running schedules, and one NPC's schedule grid. The two
 * lists build their rows in update and only print them in draw, while the other two gather their
 * data in draw itself. Actors come from viewerWorld(), which a test can replace. The mission panel
 * also owns a task that draws a marker at the NPC's position; draw hands it the position through
 * an atomic flag, and the destructor unlinks the task before the object goes.
 */
#include <app/common/debug/LoadViewer/ActorViewers.h>

#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/debug/menu/DebugMenuPageLevel.h>
#include <app/common/debug_terminal/Shell.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/field/ai/SchDebugString.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/Framework.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;

namespace vireo::debug::LoadViewer {
namespace {

// One slot per viewer class, claimed in its constructor and released in its destructor.
void* gActorList = nullptr;
void* gActorSize = nullptr;
void* gCharFsmList = nullptr;
void* gMissionLoadViewer = nullptr;
// Set by tests only and not owned: it has to be cleared before that world is destroyed.
ISO::IWorld* gWorldOverride = nullptr;

// The table below must stay sorted by code, because stateName searches it by halves. Codes are
// signed, so -1 comes first. Gaps are allowed: 0x25 to 0x29 have no row and read as blanks.
struct StateName {
    std::int32_t code;
    const char* name;
};
// In code order; names shorter than 14 columns are padded to 14.
constexpr StateName kStateNames[] = {
    {-1, "NA            "},
    {0x0, "IDLE          "},
    {0x1, "MOVE_START    "},
    {0x2, "MOVE          "},
    {0x3, "MOVE_END      "},
    {0x4, "JUMP_START    "},
    {0x5, "JUMP          "},
    {0x6, "JUMP_END      "},
    {0x7, "JUMP2_START   "},
    {0x8, "JUMP2         "},
    {0x9, "FALL_START    "},
    {0xA, "TURN          "},
    {0xB, "MOVE_TURN     "},
    {0xC, "RESERVE_0C    "},
    {0xD, "STATE_AGG     "},
    {0xE, "APPEAR        "},
    {0xF, "RESERVE_0f    "},
    {0x10, "RESERVE_10    "},
    {0x11, "RESERVE_11    "},
    {0x12, "RESERVE_12    "},
    {0x13, "RESERVE_13    "},
    {0x14, "RESERVE_14    "},
    {0x15, "RESERVE_15    "},
    {0x16, "RESERVE_16    "},
    {0x17, "RESERVE_17    "},
    {0x18, "RESERVE_18    "},
    {0x19, "RESERVE_19    "},
    {0x1A, "RESERVE_1a    "},
    {0x1B, "RESERVE_1b    "},
    {0x1C, "RESERVE_1c    "},
    {0x1D, "RESERVE_1d    "},
    {0x1E, "RESERVE_1e    "},
    {0x1F, "RESERVE_1f    "},
    {0x20, "JUMP_OVER     "},
    {0x21, "LADDER_START  "},
    {0x22, "LADDER_IDLE   "},
    {0x23, "LADDER_MOVE   "},
    {0x24, "LADDER_END    "},
    {0x2A, "DODGE         "},
    {0x2B, "ATT2STOP      "},
    {0x2C, "SLIDE_S_START "},
    {0x2D, "SLIDE_S_LOOP  "},
    {0x2E, "SLIDE_S_STOP  "},
    {0x2F, "SLIDE_S_END   "},
    {0x100, "BACK_STEP     "},
    {0x101, "AVOID_L       "},
    {0x102, "AVOID_R       "},
    {0x103, "JP_ATTACK_ST  "},
    {0x104, "JP_ATTACK_UP  "},
    {0x105, "JP_ATTACK_DN  "},
    {0x106, "JP_ATTACK_ED  "},
    {0x107, "JP_ATTACK     "},
    {0x108, "GUARD_IN      "},
    {0x109, "GUARD         "},
    {0x10A, "GUARD_OUT     "},
    {0x10B, "SHOCK_GUARD   "},
    {0x10C, "RESIST        "},
    {0x10D, "ROLE_CHANGE\t  "},
    {0x200, "DAMAGE        "},
    {0x210, "HARD_DAMAGE   "},
    {0x220, "SLAM          "},
    {0x221, "SLAM_DOWN     "},
    {0x230, "BLAST         "},
    {0x231, "BLAST_DOWN    "},
    {0x240, "DEAD          "},
    {0x241, "RETIRE        "},
    {0x250, "BREAK         "},
    {0x300, "ABILITY       "},
    {0x301, "DIRECT_ACTION "},
    {0x302, "DIRECT_ACTION_REF "},
    {0x303, "FIELD_ACTION "},
    {0x8000, "AUT_JP_START  "},
    {0x8001, "AUT_JP        "},
    {0x8002, "AUT_JP_END    "},
    {0x8003, "GET_TRE_START "},
    {0x8004, "GET_TRE       "},
    {0x8005, "GET_TRE_END   "},
    {0x800F, "FIELD_DAMAGE  "},
    {0x8010, "CHAIR_START   "},
    {0x8011, "CHAIR         "},
    {0x8012, "CHAIR_END     "},
    {0x8013, "LAND_START    "},
    {0x8014, "LAND          "},
    {0x8015, "LAND_END      "},
    {0x8016, "INTREST_START "},
    {0x8017, "INTREST       "},
    {0x8018, "INTREST_END   "},
    {0x8019, "LEAN_WALL_STAR"},
    {0x801A, "LEAN_WALL     "},
    {0x801B, "LEAN_WALL_END "},
    {0x801C, "NERVOUS_START "},
    {0x801D, "NERVOUS       "},
    {0x801E, "NERVOUS_END   "},
    {0x8022, "STUMBLED_START"},
    {0x8023, "STUMBLED      "},
    {0x8024, "STUMBLED_END  "},
    {0x8025, "COME_ON_START "},
    {0x8026, "COME_ON       "},
    {0x8027, "COME_ON_END   "},
    {0x802F, "DOOR          "},
    {0x8030, "COMMON_START  "},
    {0x8031, "COMMON        "},
    {0x8032, "COMMON_END    "},
    {0x8033, "COMMON_PRE_END    "},
    {0x8034, "CHAIR_PRE_END     "},
    {0x9000, "GIMMIC_A     "},
    {0x9001, "GIMMIC_B_TO_A"},
    {0x9002, "GIMMIC_C_TO_A"},
    {0x9003, "GIMMIC_D_TO_A"},
    {0x9004, "GIMMIC_B     "},
    {0x9005, "GIMMIC_A_TO_B"},
    {0x9006, "GIMMIC_C_TO_B"},
    {0x9007, "GIMMIC_D_TO_B"},
    {0x9008, "GIMMIC_C     "},
    {0x9009, "GIMMIC_A_TO_C"},
    {0x900A, "GIMMIC_B_TO_C"},
    {0x900B, "GIMMIC_D_TO_C"},
    {0x900C, "GIMMIC_D     "},
    {0x900D, "GIMMIC_A_TO_D"},
    {0x900E, "GIMMIC_B_TO_D"},
    {0x9010, "GIMMIC_C_TO_D"},
    {0x10000, "SLEEP         "},
    {0x10001, "CAUTION       "},
    {0x10002, "DISCOVER      "},
    {0x10003, "ENCOUNT       "},
    {0x10004, "FLY           "},
    {0x1FFFF, "RES_TATE_END  "},
    {0x20000, "EMO_TALK      "},
    {0x20001, "EMO_SURPRISE  "},
    {0x20002, "EMO_ANGER     "},
    {0x20003, "EMO_YES       "},
    {0x20004, "EMO_NO        "},
    {0x20005, "EMO_SAD       "},
    {0x20006, "EMO_POWER     "},
    {0x20007, "EMO_LAUGH     "},
    {0x20008, "EMO_CAUTION   "},
    {0x20009, "EMO_UNIQUE    "},
    {0x2000A, "EMO_HEY       "},
    {0x2000B, "EMO_INVITE    "},
    {0x2000C, "EMO_POINT     "},
    {0x2000D, "EMO_FEAR      "},
    {0x2000E, "EMO_VERYFEAR  "},
    {0x20010, "EMO_NO_F      "},
    {0x20011, "EMO_SAD_F     "},
    {0x20100, "EMO_WALK_TALK "},
    {0x20103, "EMO_WALK_YES  "},
    {0x20104, "EMO_WALK_NO   "},
    {0x20200, "EMO_RUN_TALK  "},
    {0x20203, "EMO_RUN_YES   "},
    {0x20204, "EMO_RUN_NO    "},
    {0xFFFFFFF, "SYS_END       "},
    {0x10000000, "ON_EVENT      "},
    {0x10000001, "ON_AC         "},
    {0x40000000, "USER_TOP      "},
};

// As wide as a padded name, so an unknown code keeps the later columns in line.
constexpr const char* kBlankState = "              ";
constexpr float kPi = 3.1415927f;

// Null without a world; the viewers treat that as having no actors.
ISO::IActorContainer* actors() {
    ISO::IWorld* world = viewerWorld();
    return world != nullptr ? world->GetActorContainer() : nullptr;
}

const char* mark(bool yes) { return yes ? kMarkYes : kMarkNo; }

// Writes one table row. Any controller, model or drawable may be missing, and its columns then
// fall back to the "no" mark or zero. Names are cut to 19 characters in a 20-column field. The
// size is in KiB rounded up: 1,025 bytes read as 2.
void formatActor(char* out, std::size_t size, SO::Actor& actor) {
    const ActorName name(actor);
    SO::ModelObject* model = actor.GetModelObject();
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = model != nullptr ? model->GetDrawable() : nullptr;
    SO::Controllers::ScheduleController* schedules = actor.GetScheduleController();
    ISO::IMotionController* motion = actor.GetMotionController();
    // Not the same controller as motion above: the actor's own gives the playing count, the
    // model's gives the Root column, which is marked when root order 0 is null.
    SO::MotionController* modelMotion = model != nullptr ? model->GetMotionController() : nullptr;
    // Takes the owner that ActorName has already found, so it is looked up once per row.
    const ActorPlacement place(actor, name.owner);
    // Bits 0x10 and 0x20 fill the DS-c and DS-r columns; without a drawable both read "no".
    const std::uint32_t flags = drawable != nullptr ? drawable->flags : 0;
    // The scene binding keeps no mode of its own in this build: every row reads "None".
    std::snprintf(out, size,
                  "  %-20.19s %s    %s    %2d  %2d   %s   %s   %s   %s   %8.2f  %8.2f  %8.2f  %8.2f  %8.2f  %8.2f  "
                  "%8.2f/%8.2f  %s 0x%08x %4d(%d)",
                  name.text, mark(drawable != nullptr), mark(motion != nullptr && schedules != nullptr),
                  schedules != nullptr ? schedules->GetScheduleCount() : 0, motion != nullptr ? motion->GetPlayingCount() : 0,
                  mark(actor.IsVisible()), mark(modelMotion != nullptr && modelMotion->GetRootOrder(0) == nullptr),
                  mark((flags & 0x10u) != 0), mark((flags & 0x20u) != 0), double(place.at.x), double(place.at.y),
                  double(place.at.z), double(place.trans.x), double(place.trans.y), double(place.trans.z),
                  double(place.rotY), double(place.boundRotY), "None  ",
                  unsigned(drawable != nullptr ? std::uint32_t(drawable->drawValue) : 0u),
                  int((actor.GetMemorySize() + 1023) / 1024), int(model != nullptr ? model->GetFixedBlockUse() : 0));
}

}  // namespace

// Prefers the name of the scene actor that owns this engine actor and falls back to the engine
// name, or to empty text when that is null. The owner stays available to callers and may be null.
ActorName::ActorName(SO::Actor& actor) {
    owner = scene::SceneKivaActor::getOwnerSceneActor(&actor);
    // The copy below adds no terminator: a name that fills kMaxLength relies on a zero already
    // standing after it in text.
    if (owner != nullptr)
        std::memcpy(text, owner->name().chars, FixedName::kMaxLength);
    else
        std::snprintf(text, sizeof text, "%s", actor.GetName() != nullptr ? actor.GetName() : "");
}

ActorPlacement::ActorPlacement(SO::Actor& actor, const scene::SceneActor* owner) {
    actor.GetPosition(at);
    // Without a joint of exactly this name trans is not written here and keeps its initial value.
    const std::int32_t joint = actor.FindJointExact("trans");
    if (joint >= 0) {
        ::Varn::Kiva::Engine::Math::Matrix44 m;
        actor.GetJointMatrix(m, joint);
        // The fourth row of the joint's matrix holds its translation.
        trans = m[3];
    }
    const SO::ModelObject* model = actor.GetModelObject();
    // Radians to degrees: 1.5707964 reads as 90. The model's own angle and the owning scene
    // actor's angle are kept apart so that the row can show them side by side; a missing source
    // reads 0.
    rotY = model != nullptr ? model->GetRotation().y * 180.0f / kPi : 0.0f;
    boundRotY = owner != nullptr ? owner->eulerY() * 180.0f / kPi : 0.0f;
}

// Derives a colour from the name's hash, so a name keeps its colour as rows move. A null name
// gives 0, the value ActorList also uses for a missing actor.
std::uint32_t rowColor(const char* name) {
    if (name == nullptr) return 0;
    const std::uint32_t h = terminal::hashDebugName(name);
    // The top 12 bits of the hash choose the hue. For a hash of 0x07800001 they are 120, so the
    // hue is a third and the sector 2; the low bits give v = 0.75, and the result is the green
    // (0.375, 0.75, 0.375).
    const float hue = float((h >> 20) % 360) / 360.0f;
    const float s = 0.5f;
    // The two lowest bits choose between the brightnesses 0.875, 0.75, 0.625 and 0.5, which stay
    // apart from the hue's bits.
    const float v = 0.875f - 0.125f * float(h & 3);
    const float scaled = 6.0f * hue;
    // The hue is at most 359/360, so the sector runs from 0 to 5; 5 is handled by the default
    // case.
    const auto sector = std::int32_t(scaled);
    const float f = scaled - float(sector);
    const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
    float r = v, g = v, b = v;
    switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    return colorBytes(r, g, b, 1.0f);
}

const char* stateName(std::int32_t code) {
    const StateName* end = std::end(kStateNames);
    const StateName* it =
        std::lower_bound(std::begin(kStateNames), end, code, [](const StateName& e, std::int32_t c) { return e.code < c; });
    // The search gives the first entry not below the code, which may be a different one: 0x25
    // lands on 0x2A. Only an exact match counts, and a code past the last entry ends at end.
    return it != end && it->code == code ? it->name : kBlankState;
}

// The test world goes first, then the application's; null before there is an application.
ISO::IWorld* viewerWorld() {
    if (gWorldOverride != nullptr) return gWorldOverride;
    auto* application = ::Varn::Kiva::Engine::Fw::Framework::GetApplication();
    return application != nullptr ? application->GetWorld() : nullptr;
}

// ---- ActorList ----

ActorList::ActorList() { claimInstance(gActorList, this, "ActorList"); }

ActorList::~ActorList() {
    // Rows and header belong to this object and are freed before the instance slot is given up.
    clearRows();
    delete header_;
    releaseInstance(gActorList, this, "ActorList");
}

// Resizing to zero is how the rows are freed, which the destructor relies on.
void ActorList::clearRows() { resizeRows(rows_, rowCount_, 0); }

// Rebuilds the text of the shown page from the live actors on each update; no actor pointer is
// kept between updates.
void ActorList::update() {
    Component::update();
    ISO::IActorContainer* container = actors();
    // A null container counts as no actors, so no rows are made and the loop below does not touch
    // the container.
    const std::int32_t count = container != nullptr ? container->GetActorCount() : 0;
    // A page past the last actor shows no rows.
    visible_ = std::clamp(count - page * kRowsPerPage, 0, kRowsPerPage);
    resizeRows(rows_, rowCount_, visible_);
    for (std::int32_t i = 0; i < rowCount_; ++i) {
        Row& row = *rows_[i];
        // An empty slot or an actor of another class still takes a row, reading "actor_null", so
        // row i keeps matching actor index page * kRowsPerPage + i.
        auto* actor = dynamic_cast<SO::Actor*>(container->GetActor(page * kRowsPerPage + i));
        if (actor == nullptr) {
            std::snprintf(row.text, sizeof row.text, "%s", "actor_null");
            row.color = 0;
            continue;
        }
        formatActor(row.text, sizeof row.text, *actor);
        // Coloured by the name the row prints, which is the owner's name where there is one.
        row.color = rowColor(ActorName(*actor).text);
    }
    // The header is made once and kept. If no row could be made, the next update tries again, and
    // draw skips it until then.
    if (header_ == nullptr && (header_ = newRow<Row>()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s",
                      "  Name               Model Motion  Sch Mig Visi Root DS-c DS-r      PosX      PosY      PosZ    "
                      "t-PosX    t-PosY    t-PosZ      RotY           Mode   DrawEnv    Size(%)");
    // 12 for each row and 16 for the header line with its margins: 10 rows give a height of 136.
    setSize(1140, std::uint32_t(12 * rowCount_ + 16));
}

void ActorList::drawFrame() {
    Pane::drawFrame();
    drawSwatches(rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY()));
}

// The header stands at y + 2 and the first row one 12-unit line lower. highlighted is an index
// into the whole actor list, not a row of this page, so the mark disappears when another page is
// shown.
void ActorList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    if (header_ != nullptr) printText(header_->text, x + 2, y + 2, colors::kLightGrey);
    for (std::int32_t i = 0; i < rowCount_; ++i)
        printText(rows_[i]->text, x + 2, y + 14 + 12 * i,
                  page * kRowsPerPage + i == highlighted ? kHighlight : colors::kLightGrey);
}

// ---- ActorSize ----

ActorSize::ActorSize() { claimInstance(gActorSize, this, "ActorSize"); }
ActorSize::~ActorSize() { releaseInstance(gActorSize, this, "ActorSize"); }

void ActorSize::update() {
    Component::update();
    // A fixed size, since the kinds do not change: the ten lines need 12 * 10 + 16 = 136.
    setSize(118, 136);
}

void ActorSize::draw() {
    static constexpr const char* kKindNames[kKinds] = {"Null",  "Chr",   "BgObj", "BgPlate", "Effect",
                                                       "Sound", "Light", "User0", "User1",   "User2"};
    // Summed afresh on each draw, in 64 bits so that many large actors do not overflow the total.
    std::int64_t sums[kKinds] = {};
    if (ISO::IActorContainer* container = actors()) {
        const std::int32_t count = container->GetActorCount();
        for (std::int32_t i = 0; i < count; ++i) {
            ISO::IActor* actor = container->GetActor(i);
            if (actor == nullptr) continue;
            const std::int32_t kind = actor->GetKind();
            // Kinds outside the table are not summed.
            if (kind >= 0 && kind < kKinds) sums[kind] += actor->GetMemorySize();
        }
    }
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    char line[64];
    for (std::int32_t k = 0; k < kKinds; ++k) {
        // The total is clamped to the range of %d before printing: 3,000,000,000 reads as
        // 2147483647.
        std::snprintf(line, sizeof line, "%-8s %10d", kKindNames[k],
                      int(std::clamp<std::int64_t>(sums[k], INT32_MIN, INT32_MAX)));
        printText(line, x + 2, y + 2 + 12 * k, colors::kLightGrey);
    }
}

// ---- CharFsmList ----

CharFsmList::CharFsmList() { claimInstance(gCharFsmList, this, "CharFsmList"); }

CharFsmList::~CharFsmList() {
    clearRows();
    delete header_;
    releaseInstance(gCharFsmList, this, "CharFsmList");
}

void CharFsmList::clearRows() { resizeRows(rows_, rowCount_, 0); }

// Lists an actor that has at least one schedule and whose name does not begin with "lbg". "lbg01"
// is left out; an actor with a null name stays in. The comparison is case-sensitive.
bool CharFsmList::listed(const char* name, std::int32_t schedulers) {
    return schedulers > 0 && !(name != nullptr && std::strncmp(name, "lbg", 3) == 0);
}

// Goes over the actors twice, first to count the rows and then to fill them. Both passes have to
// use the same listed() test, or rows would be left unfilled or actors missed.
void CharFsmList::update() {
    Component::update();
    ISO::IActorContainer* container = actors();
    const std::int32_t count = container != nullptr ? container->GetActorCount() : 0;
    // A missing schedule controller counts as 0, which listed() refuses, so the rows below may use
    // the controller without a null check.
    auto schedulersOf = [](SO::Actor& actor) {
        SO::Controllers::ScheduleController* schedules = actor.GetScheduleController();
        return schedules != nullptr ? schedules->GetScheduleCount() : 0;
    };
    counted_ = 0;
    // Counting stops at kMaxRows, so listed actors beyond that number are not shown.
    for (std::int32_t i = 0; i < count && counted_ < kMaxRows; ++i) {
        auto* actor = dynamic_cast<SO::Actor*>(container->GetActor(i));
        if (actor != nullptr && listed(actor->GetName(), schedulersOf(*actor))) ++counted_;
    }
    resizeRows(rows_, rowCount_, counted_);
    std::int32_t r = 0;
    // Bounded by the rows that really exist, not by counted_, so the fill cannot run past the
    // array.
    for (std::int32_t i = 0; i < count && r < rowCount_; ++i) {
        auto* actor = dynamic_cast<SO::Actor*>(container->GetActor(i));
        if (actor == nullptr || !listed(actor->GetName(), schedulersOf(*actor))) continue;
        Row& row = *rows_[r++];
        const ActorName name(*actor);
        SO::ModelObject* model = actor->GetModelObject();
        const bool drawn = model != nullptr && model->GetDrawable() != nullptr;
        SO::Controllers::ScheduleController* schedules = actor->GetScheduleController();
        char motion[16] = {};
        // The last schedule in the controller names the motion. listed() has made sure the count
        // is at least 1, so the index cannot be -1; a null schedule leaves the name empty.
        if (ISO::IScheduleObject* last = schedules->GetSchedule(schedules->GetScheduleCount() - 1))
            last->GetScheduleName(motion);
        char motionText[17] = {};
        // Takes 15 of the 16 bytes into a zeroed buffer, so a name that fills all 16 still ends.
        std::memcpy(motionText, motion, 15);
        // 20 characters per state leave room for the longest table name, which has 18. A longer
        // one could let at pass the buffer's size, because snprintf returns the length it wanted
        // to write.
        char states[kStates * 20 + 1] = {};
        std::size_t at = 0;
        if (name.owner != nullptr) {
            // The scene actor keeps its current and its previous state; earlier ones read "NA".
            std::int32_t log[kStates];
            // -1 is the table's "NA" code, so each place that is not set below prints as "NA".
            std::fill(std::begin(log), std::end(log), -1);
            log[0] = name.owner->getRootState();
            log[1] = name.owner->getPreviousState();
            for (std::int32_t s = 0; s < kStates; ++s)
                at += std::size_t(std::snprintf(states + at, sizeof states - at, "%s", stateName(log[s])));
            std::snprintf(row.text, sizeof row.text, "  %-20.19s %s %-16s(%d) %s", name.text, mark(drawn), motionText,
                          int(log[0]), states);
        } else {
            // Without an owning scene actor there is no state to read: all the places read "NA"
            // and the row has no state code in brackets.
            for (std::int32_t s = 0; s < kStates; ++s)
                at += std::size_t(std::snprintf(states + at, sizeof states - at, "%s", stateName(-1)));
            std::snprintf(row.text, sizeof row.text, "  %-20.19s %s %-16s %s", name.text, mark(drawn), motionText,
                          states);
        }
        // Uses the engine name and not the printed one, so an actor whose owner has another name
        // can have a different colour here than in ActorList.
        row.color = rowColor(actor->GetName());
    }
    if (header_ == nullptr && (header_ = newRow<Row>()) != nullptr)
        std::snprintf(header_->text, sizeof header_->text, "%s",
                      "  Name               Model Motion       FSMState       FSMLog1       FSMLog2       FSMLog3       "
                      "FSMLog4       FSMLog5       FSMLog6       FSMLog7       FSMLog8       ");
    setSize(1211, std::uint32_t(12 * rowCount_ + 16));
}

void CharFsmList::drawFrame() {
    Pane::drawFrame();
    drawSwatches(rows_, rowCount_, std::int32_t(getX()), std::int32_t(getY()));
}

void CharFsmList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    if (header_ != nullptr) printText(header_->text, x + 2, y + 2, colors::kLightCyan);
    for (std::int32_t i = 0; i < rowCount_; ++i) printText(rows_[i]->text, x + 2, y + 14 + 12 * i, colors::kLightCyan);
}

// ---- MissionLoadViewer ----

namespace {

::Varn::Kiva::Engine::Common::TaskTable* taskTable() {
    // Null while there is no scheduler; the mission viewer then works without its marker task.
    auto* scheduler = ::Varn::Kiva::Engine::Common::GetTaskScheduler();
    return scheduler != nullptr ? scheduler->GetTable() : nullptr;
}

// A 16-byte name as text.
struct Name16 {
    // Zeroed first and filled with at most kMaxLength bytes, so the text ends even when the name
    // has full length.
    char text[FixedName::kSize] = {};
    Name16() = default;
    explicit Name16(const FixedName& name) { std::memcpy(text, name.chars, FixedName::kMaxLength); }
};

// Two bytes each, because drawSchedule copies exactly two per half hour. They are indexed by
// schedule entry, so kEntries must not grow past four without more marks.
constexpr const char* kEntryMarks[4] = {"\x81\x9b", "\x81\x7e", "\x81\xa2", "\x81\xa0"};  // ○ × △ □

}  // namespace

MissionLoadViewer::MissionLoadViewer() {
    claimInstance(gMissionLoadViewer, this, "MissionLoadViewer");
    // The task keeps this object's address, so the viewer must not be moved or copied while the
    // task is linked.
    task_.Set<&MissionLoadViewer::drawMarker>(this, kTaskRow, ::Varn::Kiva::Engine::Common::kMainThreadSlot,
                                              "DRAW_DEBUG_LOADVIEWER_VIREO");
    if (auto* table = taskTable()) table->AddTask(&task_);
}

MissionLoadViewer::~MissionLoadViewer() {
    // The drawer may be running in its row: unlink under the table's lock.
    if (auto* table = taskTable()) {
        // Unlinking has to be finished before the members go, since drawMarker reads marker_ and
        // the request flag through the task's pointer.
        table->Lock();
        task_.Unlink();
        table->Unlock();
    } else {
        task_.Unlink();
    }
    releaseInstance(gMissionLoadViewer, this, "MissionLoadViewer");
}

void MissionLoadViewer::update() {
    Component::update();
    setSize(704, 184);
}

// Prints the schedule's text lines, then one 24-hour ruler for each set with a mark per half hour,
// the current one in orange-red.
void MissionLoadViewer::drawSchedule(const field::ai::SchDebugString& schedule, std::int32_t x, std::int32_t y,
                                     std::int32_t hour, std::int32_t minute) {
    printText("  Ai              Arg            Suspend", x, y, kOrangeRed);
    // The loop below includes its end, so the limit is the last valid line. A count of 0 still
    // prints one line, and a count of 3 prints four.
    const std::int32_t legend = std::clamp(schedule.count, 0, field::ai::SchDebugString::kLines - 1);
    for (std::int32_t i = 0; i <= legend; ++i) printText(schedule.lines[i], x, y + 12 * (i + 1), colors::kLightGrey);
    // Mode 2 has two sets of times and gets a ruler for each; other modes use the first set alone.
    const std::int32_t sets = schedule.mode == 2 ? 2 : 1;
    for (std::int32_t set = 0; set < sets; ++set) {
        // Placed straight after the text: with a count of 3 the last line is at y + 48 and the
        // first ruler at y + 60. A second set follows 24 lower, the height of the hours and their
        // marks.
        const std::int32_t rulerY = y + 12 * (schedule.count + 2) + 24 * set;
        printText("  0   1   2   3   4   5   6   7   8   9   10  11  12  13  14  15  16  17  18  19  20  21  22  23", x,
                  rulerY, kOrangeRed);
        // Two layers of equal length for the same place: each half hour goes into one of them and
        // leaves spaces in the other, which gives two colours on one line. The size is 2 leading
        // spaces, 48 marks of 2 bytes and the terminator.
        char grey[2 + 48 * 2 + 1], now[2 + 48 * 2 + 1];
        std::memset(grey, ' ', sizeof grey - 1);
        std::memset(now, ' ', sizeof now - 1);
        grey[sizeof grey - 1] = now[sizeof now - 1] = '\0';
        bool current = false;
        for (std::int32_t u = 0; u < 48; ++u) {
            // Half hour 17 starts at 8:30.
            const std::int32_t h = u / 2, m = u % 2 != 0 ? 30 : 0;
            const char* mark = nullptr;
            if (schedule.mode == 1) {
                // In mode 1 the last entry that covers the time wins, so the search runs to the
                // end. In the other modes the first one wins and the loop breaks.
                std::int32_t last = -1;
                for (std::int32_t e = 0; e < field::ai::SchDebugString::kEntries; ++e) {
                    const auto& p = schedule.sets[set][e];
                    if (field::ai::isTimeInRange(h, m, p.startHour, p.startMinute, p.endHour, p.endMinute)) last = e;
                }
                // The winning entry's value decides, or the schedule's own when no entry covers
                // the time. Nonzero gives kMarkNo.
                const bool off = last >= 0 ? schedule.entryAvailable[last] != 0 : schedule.available != 0;
                mark = off ? kMarkNo : kMarkYes;
            } else {
                // Stands when no entry covers this half hour.
                mark = kMarkEnabled;
                for (std::int32_t e = 0; e < field::ai::SchDebugString::kEntries; ++e) {
                    const auto& p = schedule.sets[set][e];
                    if (field::ai::isTimeInRange(h, m, p.startHour, p.startMinute, p.endHour, p.endMinute)) {
                        mark = kEntryMarks[e];
                        break;
                    }
                }
            }
            // The span from this half hour's start to the next one's, both ends included.
            const std::int32_t nextU = (u + 1) % 48;
            // The last half hour runs from 23:30 to 0:00, so its end is less than its start. With
            // both ends included two marks can be current: at exactly 8:30 both the one from 8:00
            // and the one from 8:30.
            const bool isNow = field::ai::isTimeInRange(hour, minute, h, m, nextU / 2, nextU % 2 != 0 ? 30 : 0);
            // Exactly two bytes without a terminator; the last half hour fills bytes 96 and 97,
            // just before the closing zero.
            std::memcpy((isNow ? now : grey) + 2 + 2 * u, mark, 2);
            current = current || isNow;
        }
        printText(grey, x, rulerY + 12, colors::kLightGrey);
        if (current) printText(now, x, rulerY + 12, kOrangeRed);
    }
}

// Collects what is known about the NPC at npcIndex, prints it above the schedule grid and asks the
// marker task for a marker at its position. Without a data sheet the record's columns stay empty
// and no marker is requested.
void MissionLoadViewer::draw() {
    // Past the table nothing is drawn and no marker is asked for.
    if (npcIndex < 0 || npcIndex >= kNpcCount) return;
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    const scene::DatasheetElementNpcDef* record = sheet != nullptr ? &sheet->npcs().npcs[npcIndex] : nullptr;
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    // Becomes the first active mission NPC whose entry index has npcIndex in its low 12 bits:
    // 0x3005 and 0x0005 both match 5. It stays null when none does, and the Spec column is then
    // empty.
    const field::ai::MissionNpc* mission = nullptr;
    if (objects != nullptr)
        for (const field::ai::MissionNpc* n = objects->missionNpcs().activeNpcs().head; n != nullptr; n = n->next)
            if (n->entry != nullptr && std::int32_t(n->entry->index & 0xFFF) == npcIndex) {
                mission = n;
                break;
            }

    char name[24];
    // Index 0 reads "en_npc_1001".
    std::snprintf(name, sizeof name, "en_npc_%04d", int(npcIndex + 1001));
    Name16 schedule, ai, spec;
    if (record != nullptr) {
        // The record holds the schedule as a pointer to row data, so its name is found by
        // searching the sheet for that data; a result of 0 means found. Otherwise the column stays
        // empty.
        FixedName scheduleName{};
        if (record->scheduleSheet != nullptr && record->scheduleRow != nullptr &&
            record->scheduleSheet->body().findRowNameByData(&scheduleName, record->scheduleRow) == 0)
            schedule = Name16(scheduleName);
        ai = Name16(record->aiName);
    }
    if (mission != nullptr) spec = Name16(mission->specName);
    // The in-game name, the schedule object, the AI object and the mission's argument,
    // interest, script and cinema have no owner in this build: their columns stay empty.
    char values[3][160];
    std::snprintf(values[0], sizeof values[0], "  %-15s %-15s %-15s %-15d", name, "", spec.text, int(npcIndex));
    // The last column shows kMarkNo when bit 0x40000 of the record's state is set, and kMarkYes
    // when it is clear or there is no record.
    std::snprintf(values[1], sizeof values[1], "  %-15s %-15s %-15s %-15s", schedule.text, "", "",
                  record != nullptr && (record->state & 0x40000u) != 0 ? kMarkNo : kMarkYes);
    std::snprintf(values[2], sizeof values[2], "  %-15s %-15d %-15s %-15s %-15s", ai.text, 0, "", "", "");
    static constexpr const char* kHeaders[3] = {
        "  Name            InGame          Spec            Index",
        "  Sch             Check           Arg             Suspend",
        "  Ai              AiType   Interest       Script          Cinema",
    };
    // Each heading has its values 12 below it and each pair takes 24, so the last values stand at
    // y + 62, above the grid at y + 86.
    for (std::int32_t k = 0; k < 3; ++k) {
        printText(kHeaders[k], x + 2, y + 2 + 24 * k, colors::kGreenYellow);
        printText(values[k], x + 2, y + 14 + 24 * k, colors::kLightGrey);
    }

    field::ai::SchDebugString grid;
    field::ai::fillScheduleDebugString(grid, nullptr);  // no NPC schedule objects in this build
    // The field's world time, not the real clock, decides which half hour is highlighted.
    const Gf::WorldTime now = field::FieldWorldTimerManager::instance().currentTime();
    drawSchedule(grid, x + 2, y + 86, std::int32_t(Gf::WorldTime::getHour(now)),
                 std::int32_t(Gf::WorldTime::getMinute(now)));

    // The drawer may run on another thread: the position is written only once the drawer has
    // let go of the last request (its release clear), and before the flag (release set).
    if (record != nullptr && requested_.load(std::memory_order_acquire) == 0) {
        // While an earlier request is still waiting this position is skipped; the next draw tries
        // again with the record's position at that time.
        marker_ = {record->position[0], record->position[1], record->position[2], 1.0f};
        requested_.store(1, std::memory_order_release);
    }
    DebugMenu::DebugMenuPageLevel::getInstance()->drawMissionStatus(x + 352, y + 74);
}

void MissionLoadViewer::drawMarker() {
    // This acquire pairs with the release in draw, so a set flag means marker_ is completely
    // written. One request draws one marker: it has to be renewed by draw to stay on the screen.
    if (requested_.load(std::memory_order_acquire) == 0) return;
    const ::Varn::Kiva::Engine::Math::Vector at = marker_;
    namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
    // Without the drawing utility the request is still counted and cleared; otherwise the flag
    // would stay set and draw could not hand over a new position.
    if (Util::Utility* utility = Util::Utility::Get()) {
        Util::Utility::SetDepthTestLessEqual();
        const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
        utility->DrawMarker(at, red);
    }
    lastMarker = at;
    markersDrawn.fetch_add(1, std::memory_order_relaxed);
    // Cleared last: from this store on, draw may write marker_ again.
    requested_.store(0, std::memory_order_release);
}

namespace testing {
// Null goes back to the application's world.
void setWorld(ISO::IWorld* world) { gWorldOverride = world; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
