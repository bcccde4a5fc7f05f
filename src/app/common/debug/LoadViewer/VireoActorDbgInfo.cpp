/*
 * Picks one actor out of the world on each update and formats its state into fixed text lines,
 * which the draw pass later places and colours. update gathers the candidates into parallel arrays
 * of names and pointers, choose settles which of them the selection means, and fill writes that
 * actor's lines. Selection and text stay in the page between calls, so a step asked for through
 * the shell takes effect at the next update, and draw works from the stored text. The open page is
 * reached through gPage, which the constructor sets and the destructor clears.
 */
#include <app/common/debug/LoadViewer/VireoActorDbgInfo.h>

#include <app/common/debug/LoadViewer/ActorViewers.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/object/SceneObjects.h>
#include <Kiva/Engine/Common/ISceneObject/IScheduleController.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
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

VireoActorDbgInfo* gPage = nullptr;
bool (*gCandidateRule)(SO::Actor&) = nullptr;

// Size of the two arrays in update; once this many candidates are gathered, the rest of the
// container is not looked at.
constexpr std::int32_t kMaxCandidates = 1024;

// Offset and colour of one text line; hidden keeps draw from printing it, whatever the line holds.
struct LinePlace {
    std::int32_t x, y;
    std::uint8_t r, g, b;
    bool hidden;
};
constexpr LinePlace kHidden{0, 0, 0, 0, 0, true};

// Where each line stands (added to the page position plus 5) and its colour.
constexpr LinePlace place(std::int32_t line) {
    constexpr LinePlace kFixed[15] = {
        kHidden,
        {0, 0, 255, 10, 10, false},
        {10, 18, 224, 255, 10, false},
        {10, 30, 225, 225, 225, false},
        {10, 42, 224, 255, 10, false},
        {10, 54, 225, 225, 225, false},
        {10, 66, 224, 255, 10, false},
        {-5, 78, 225, 225, 225, false},
        {10, 90, 224, 255, 10, false},
        {-5, 102, 225, 225, 225, false},
        {10, 120, 255, 10, 255, false},
        {10, 132, 225, 225, 225, false},
        {430, 120, 255, 10, 255, false},
        {430, 132, 225, 225, 225, false},
        {10, 150, 10, 255, 255, false},
    };
    if (line < 15) return kFixed[line];
    if (line <= 37) return line % 2 == 1 ? LinePlace{10, 162 + 6 * (line - 15), 225, 225, 225, false} : kHidden;
    if (line == 38) return {10, 312, 224, 255, 10, false};
    if (line == 39) return {10, 324, 225, 225, 225, false};
    if (line <= 45) return {22, 336 + 12 * (line - 40), 225, 225, 225, false};
    // Below the last physics line, so thirteen or more physics resources never run into it.
    return {22, 408, 225, 225, 225, false};
}

const char* mark(bool yes) { return yes ? kMarkYes : kMarkNo; }

// True for a SceneKivaActor whose link has a handle other than -1 and which has an owning scene
// actor. A failed cast gives null, so actors of other classes end as false.
bool sceneBound(SO::Actor& actor) {
    auto* scene = dynamic_cast<scene::SceneKivaActor*>(&actor);
    const scene::SceneObjectLink* link = scene != nullptr ? scene->sceneLink() : nullptr;
    return link != nullptr && link->handle != -1 && scene::SceneKivaActor::getOwnerSceneActor(&actor) != nullptr;
}

// The prefix test comes first, so an actor whose name starts with "lbg" is refused even under a
// replaced rule. That rule stands in for both the motion controller test and the scene test; an
// actor without a name goes on to them.
bool candidate(SO::Actor& actor) {
    const char* name = actor.GetName();
    if (name != nullptr && std::strncmp(name, "lbg", 3) == 0) return false;
    if (gCandidateRule != nullptr) return gCandidateRule(actor);
    return actor.GetMotionController() != nullptr && sceneBound(actor);
}

// The name the selection follows: the bound scene object's, else the actor's own.
FixedName followedName(SO::Actor& actor) {
    if (scene::SceneActor* owner = scene::SceneKivaActor::getOwnerSceneActor(&actor)) return owner->name();
    return FixedName::fromText(actor.GetName() != nullptr ? actor.GetName() : "");
}

// A name as a C string for %s, copied into a zeroed buffer. A temporary can be passed straight to
// snprintf, since it lives until the end of the full call expression.
struct Text16 {
    char text[FixedName::kSize] = {};
    explicit Text16(const FixedName& name) { std::memcpy(text, name.chars, FixedName::kMaxLength); }
};

}  // namespace

VireoActorDbgInfo::VireoActorDbgInfo() {
    // claimInstance is handed a copy of gPage, so gPage itself changes only with the assignment
    // after the call.
    void* slot = gPage;
    claimInstance(slot, this, "VireoActorDbgInfo");
    gPage = this;
}

VireoActorDbgInfo::~VireoActorDbgInfo() {
    // The row is null when no update has made it yet; delete accepts that.
    delete header_;
    void* slot = gPage;
    releaseInstance(slot, this, "VireoActorDbgInfo");
    gPage = nullptr;
}

VireoActorDbgInfo* VireoActorDbgInfo::instance() { return gPage; }

// Fits the selection to this update's names and returns the index to show. The remembered name
// outranks the index, because actors that come and go shift the indices. With no candidates the
// whole selection is reset, a pending step included.
std::int32_t VireoActorDbgInfo::choose(Selection& s, const FixedName* names, std::int32_t count) {
    if (count <= 0) {
        s = Selection{};
        return -1;
    }
    // The index can be -1 after an earlier miss, or past the end of a list that has shrunk; the
    // clamp makes it valid for the lookup that follows.
    s.index = std::clamp(s.index, 0, count - 1);
    if (!s.name.isEmpty() && !(names[s.index] == s.name)) {
        const FixedName* end = names + count;
        const FixedName* found = std::find(names, end, s.name);
        if (found != end) {
            // The followed name has moved in the list: if it stood at 2 and is now at 4, the index
            // becomes 4.
            s.index = std::int32_t(found - names);
        } else if (s.step != 0) {
            // The followed name is gone and a step was asked for, so the selection starts over at
            // the first candidate.
            s.index = 0;
        } else {
            // The name is gone and no step is pending: nothing is selected, but the name is kept,
            // so the actor is picked up again once it is back in the list.
            s.index = -1;
            s.count = count;
            return -1;
        }
    } else {
        // Step 0 keeps the place. Adding count before the second % lifts a negative remainder:
        // index 0, step -1 and count 5 give -1, then 4, the last candidate; index 4 with step 1
        // wraps to 0.
        s.index = ((s.index + s.step) % count + count) % count;
    }
    s.name = names[s.index];
    s.count = count;
    // A step is used once; left standing, it would move the selection on every update.
    s.step = 0;
    return s.index;
}

void VireoActorDbgInfo::talkKindName(std::int32_t kind, char (&out)[16]) {
    static constexpr const char* kKinds[62] = {
        "DIRECT",        "NONE",         "DEFAULT",        "TALK",           "CHAT",          "CONTACT",
        "YOROKOBI",      "WARAI",        "IKARI",          "HITEI",          "KANASI",        "ODOROKU",
        "KANGAE",        "UNADUKI",      "AKIRE",          "POSITIVE",       "NEGATIVE",      "NEGATIVE2",
        "CHEER",         "SLEEP",        "EAT",            "HUNGRY",         "SHOP",          "MORTIFYING",
        "CHANCY",        "YOROKOBI_TALK", "WARAI_TALK",    "IKARI_TALK",     "HITEI_TALK",    "KANASI_TALK",
        "ODOROKI_TALK",  "KANGAE_TALK",  "UNADUKI_TALK",   "AKIRE_TALK",     "POSITIVE_TALK", "NEGATIVE_TALK",
        "NEGATIVE2_TALK", "CHEER_TALK",  "SLEEP_TALK",     "EAT_TALK",       "HUNGRY_TALK",   "SHOP_TALK",
        "MORTIFYING_TALK", "CHANCY_TALK", "QUEST_TALK",    "KYOROKYORO",     "HELLO",         "BAYBAY",
        "PORTAL",        "SEND",         "RECEIVE",        "HARAU",          "TAHNK",         "OJIGI",
        "KIRERU",        "ROLL",         "FANDARE",        "SIT_DEFAULT",    "SIT_EAT",       "SIT_READ",
        "SIT_PRAY",      "AUTO_TALK",
    };
    // The bounds check guards the table; a kind outside it is printed as eight hex digits, so 62
    // gives "0000003e" and -1 gives "ffffffff". The longest name, "MORTIFYING_TALK", has 15
    // characters and just fills out with its terminator.
    if (kind >= 0 && kind < 62)
        std::snprintf(out, sizeof out, "%s", kKinds[kind]);
    else
        std::snprintf(out, sizeof out, "%08x", unsigned(kind));
}

void VireoActorDbgInfo::moveStateName(std::int32_t state, char (&out)[48]) {
    const char* name = nullptr;
    // Only the low byte picks the name, so 258 (0x102) reads as 2, PATHFIND_POSITION_GROUND. A
    // state without a name is printed whole: 260 has the low byte 4 and comes out as "260".
    switch (state & 0xFF) {
        case 0: name = "NA"; break;
        case 2: name = "PATHFIND_POSITION_GROUND"; break;
        case 3: name = "PATHFIND_TARGET_GROUND"; break;
        case 5: name = "MOVE_TO_POS"; break;
        case 6: name = "MOVE_TO_TARGET"; break;
        case 7: name = "MOVE_DIR_JUMP"; break;
        case 17: name = "MOTION_SET"; break;
        case 18: name = "MOVESTOP"; break;
        case 127: name = "FORCE_STOP"; break;
        case 128: name = "IDLE_JUMP"; break;
        case 146: name = "MOVESTOP_JUMP"; break;
        default: break;
    }
    // Names are padded to 40 characters, which fits the 48 bytes of out; a plain number is not
    // padded.
    if (name != nullptr)
        std::snprintf(out, sizeof out, "%-40s", name);
    else
        std::snprintf(out, sizeof out, "%d", state);
}

void VireoActorDbgInfo::writeMotionLayers(const MotionLayer* layers, std::int32_t count) {
    for (std::int32_t line = 15; line <= 37; ++line) lines_[line][0] = '\0';
    static constexpr const char* kStates[] = {"Ready", "Run  ", "Stop ", "Quit "};
    const std::int32_t shown = std::min(count, kMotionLines);
    for (std::int32_t k = 0; k < shown; ++k) {
        const MotionLayer& l = layers[count - 1 - k];
        // One byte more than the layer's name, which may fill all 16 characters with no
        // terminator.
        char name[17] = {};
        std::memcpy(name, l.name, 16);
        char lead[24];
        // Only the first line carries the count, and it is the full number of layers, not the
        // number shown.
        if (k == 0)
            std::snprintf(lead, sizeof lead, "  (%2d)     ", int(count));
        else
            std::snprintf(lead, sizeof lead, "           ");
        // Times are divided by 10000 for display, so 300000 ticks print as 30.00. Loops stop at 99
        // to stay in their two-digit column, and a state outside 0 to 3 reads "None ".
        std::snprintf(lines_[15 + 2 * k], kLineSize, "%s%-16s %s %7.2f %5.0f  %2d     %s   %4.1f   %s %s", lead, name,
                      l.action ? "acc" : "mcc", double(l.frame / 10000.0f), double(l.length / 10000.0f),
                      int(std::min(l.loops, 99)), mark(l.repeat), double(l.speed),
                      l.state >= 0 && l.state < 4 ? kStates[l.state] : "None ", "");
    }
}

void VireoActorDbgInfo::writeHeaders() {
    std::snprintf(lines_[0], kLineSize, "%s", "ActorCount   Name        ");
    std::snprintf(lines_[2], kLineSize, "%s",
                  "ActorName    isLodedModel   charSpecId     modelResId       skeletonResId   StearingType TerritoryId  "
                  "AiState         HiMoveType");
    std::snprintf(lines_[4], kLineSize, "%s",
                  "Model Motion  Sch Mig Visi Root PS-c PS-r DS-c DS-r  noMove JumpIdNum JumpId0 JumpId1 JumpId2 JumpId3  "
                  "Mode  AiMode   Laddering  Enhance");
    std::snprintf(lines_[6], kLineSize, "%s",
                  "PosX      PosY      PosZ     t-PosX    t-PosY    t-PosZ      RotY           Mode  E-Wind  F-Wind  4m  "
                  "8m 15m 25m 60m 90m Dm Dw  Type Sexual");
    std::snprintf(lines_[8], kLineSize, "%s",
                  "AiType   AiSus   AiPri   AiCount   AiStatus   AiAction   Override   AiIgn1   AiIgn2   myGroup    onGroup "
                  "  DisGroup EnaGSub  PartyGroup PartyGSub");
    std::snprintf(lines_[10], kLineSize, "%s", "Motion       FSMState       FSMLog1       FSMLog2       FSMLog3");
    std::snprintf(lines_[12], kLineSize, "%s", "FSMLog4       FSMLog5       FSMLog6       FSMLog7       FSMLog8       ");
    std::snprintf(lines_[14], kLineSize, "%s",
                  "MotionNum      Motion1     type   Frame  Leng Loop  Repeat Speed Status Layer");
    std::snprintf(lines_[38], kLineSize, "%s", "PhysicsResourceNum");
    lines_[40][0] = '\0';
}

// Needs the selection as choose has just left it, since the first line prints its name, place and
// count; index 0 of 5 shows as "[1/5]". The handle is used only for the uid text.
void VireoActorDbgInfo::fill(SO::Actor& actor, std::int32_t handle) {
    scene::SceneActor* owner = scene::SceneKivaActor::getOwnerSceneActor(&actor);
    const Text16 followed(selection_.name);
    char uid[24];
    std::snprintf(uid, sizeof uid, "[uid:%d]", int(handle));
    std::snprintf(lines_[1], kLineSize, "[%d/%d]  %-16s %s", int(selection_.index + 1), int(selection_.count),
                  followed.text, uid);

    // Model, drawable, schedules and motion may each be null; every later use tests for that and
    // falls back to a "no" mark, a zero or an empty name.
    SO::ModelObject* model = actor.GetModelObject();
    ::Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable = model != nullptr ? model->GetDrawable() : nullptr;
    SO::Controllers::ScheduleController* schedules = actor.GetScheduleController();
    ISO::IMotionController* motion = actor.GetMotionController();
    const char* actorName = actor.GetName() != nullptr ? actor.GetName() : "";

    // Line 3: identity.
    if (owner != nullptr) {
        // The user data is read as ActorUserData only when the actor has a scene object, and it
        // may still be null; the names taken from it are then default ones.
        const auto* data = reinterpret_cast<const scene::ActorUserData*>(actor.GetUserData());
        char state[48];
        moveStateName(owner->hiMoveKind(), state);
        char tail[256];
        // The model resource id, steering type and territory have no owner in this build.
        std::snprintf(tail, sizeof tail, " %s         %-16s%-16s%-16s  %d           %d          %-13s   %s",
                      mark(drawable != nullptr), Text16(data != nullptr ? data->charaSpec : FixedName{}).text,
                      Text16(FixedName{}).text,
                      Text16(data != nullptr ? data->skeletonResource : FixedName{}).text, -1, -1, "OFF", state);
        // The actor name is padded to at least 16 characters and cut after 19, which limits how
        // far a long name can push the columns after it.
        std::snprintf(lines_[3], kLineSize, "%-16.19s %s", actorName, tail);
    } else {
        std::snprintf(lines_[3], kLineSize, "%-16.19s ", actorName);
    }

    // Line 5: model and motion flags.
    const std::uint32_t flags = drawable != nullptr ? drawable->flags : 0;
    // This is the model's own motion controller, not the actor's one in motion. The Root column is
    // marked yes when it exists and its root order 0 is null.
    SO::MotionController* modelMotion = model != nullptr ? model->GetMotionController() : nullptr;
    std::snprintf(lines_[5], kLineSize,
                  "  %s    %s    %2d  %2d   %s   %s    %s   %s   %s   %s   %s         %d    %6d  %6d  %6d  %6d  "
                  "%-4s/%-4s %s %s %s %.2f/%.2f",
                  mark(drawable != nullptr), mark(motion != nullptr && schedules != nullptr),
                  schedules != nullptr ? schedules->GetScheduleCount() : 0, motion != nullptr ? motion->GetPlayingCount() : 0,
                  mark(actor.IsVisible()), mark(modelMotion != nullptr && modelMotion->GetRootOrder(0) == nullptr),
                  kMarkNo, kMarkNo, mark((flags & 0x10u) != 0), mark((flags & 0x20u) != 0), kMarkNo, 0, 65535, 65535,
                  65535, 65535, "--", "--", "--", owner != nullptr ? (owner->ladderEnabled ? "enable" : "disable") : "--",
                  "--", -1.0, -1.0);

    // Line 7: position, rotation, wind and ranges.
    const ActorPlacement place(actor, owner);
    // The mark is yes when the bit is clear: distanceFlags 0x05 gives no for bits 0 and 2 and yes
    // for the others. Without a scene object each range reads no.
    auto range = [&](std::int32_t bit) { return mark(owner != nullptr && (owner->distanceFlags >> bit & 1u) == 0); };
    std::snprintf(lines_[7], kLineSize,
                  "%8.3f  %8.3f  %8.3f  %8.3f  %8.3f  %8.3f  %8.2f/%8.2f %s  %.2f   %.2f    %s %s  %s  %s  %s  %s  %s  "
                  "%s   %3s  %s",
                  double(place.at.x), double(place.at.y), double(place.at.z), double(place.trans.x),
                  double(place.trans.y), double(place.trans.z), double(place.rotY), double(place.boundRotY), owner != nullptr ? "NA" : "None", 0.0, 0.0, range(0), range(1),
                  range(2), range(3), range(4), range(5), range(6), kMarkNo, "---", "--");

    // Line 9: no AI record is reachable from the page.
    std::snprintf(lines_[9], kLineSize,
                  "    ----     ----    ----    -----    ------    -------    ------    -----    -----    -----    %7x   "
                  "%7x   %7x   %7x",
                  0u, 0u, 0u, 0u);

    // Lines 11 and 13: the motion and the states.
    char motionName[17] = {};
    // Takes the schedule with the highest index, the end from which the motion layer lines also
    // start.
    if (schedules != nullptr && schedules->GetScheduleCount() > 0)
        if (ISO::IScheduleObject* last = schedules->GetSchedule(schedules->GetScheduleCount() - 1)) {
            char raw[16] = {};
            last->GetScheduleName(raw);
            // Copies 15 characters into a zeroed array, so the text ends properly even if the
            // schedule name fills all 16 bytes of raw.
            std::memcpy(motionName, raw, 15);
        }
    std::int32_t log[9];
    std::fill(std::begin(log), std::end(log), -1);
    if (owner != nullptr) {
        log[0] = owner->getRootState();
        log[1] = owner->getPreviousState();
    }
    std::snprintf(lines_[11], kLineSize, " %-16s %s%s%s%s", motionName, stateName(log[0]), stateName(log[1]),
                  stateName(log[2]), stateName(log[3]));
    std::snprintf(lines_[13], kLineSize, "   %s%s%s%s%s", stateName(log[4]), stateName(log[5]), stateName(log[6]),
                  stateName(log[7]), stateName(log[8]));

    // Lines 15 to 37: the schedules as motion layers.
    MotionLayer layers[64];
    // Counts the layers really stored, which can be fewer than the schedules: null entries are
    // skipped and the array ends at 64.
    std::int32_t layerCount = 0;
    const std::int32_t scheduleCount = schedules != nullptr ? schedules->GetScheduleCount() : 0;
    for (std::int32_t i = 0; i < scheduleCount && layerCount < 64; ++i) {
        ISO::IScheduleObject* s = schedules->GetSchedule(i);
        if (s == nullptr) continue;
        MotionLayer& l = layers[layerCount++];
        // The array is not initialised, so the name is zeroed first; bytes that GetScheduleName
        // leaves alone are then zero, not stack contents.
        std::memset(l.name, 0, sizeof l.name);
        s->GetScheduleName(l.name);
        l.action = s->GetScheduleKind() == 2;
        // Both start at 0, so a call that writes nothing shows 0 instead of an undefined value.
        std::int32_t now = 0, length = 0;
        s->GetCurrentTime(&now);
        s->GetLength(&length);
        l.frame = float(now);
        l.length = float(length);
        l.loops = s->GetPlays();
        l.repeat = s->IsLoop();
        l.speed = s->GetSpeed();
        l.state = std::int32_t(s->GetState());
    }
    writeMotionLayers(layers, layerCount);

    // Lines 39 to 46: the physics instance is not reachable from the page, so its lines stay
    // empty; the ground, foot, expression and kinematics parts have no owner either.
    for (std::int32_t line = 39; line <= 46; ++line) lines_[line][0] = '\0';
    std::snprintf(lines_[46], kLineSize, "%s",
                  owner != nullptr ? "Ground --  Foot --  Exp -- Kine --" : "Face --  Ground --  Foot --  Exp -- Kine --");
}

void VireoActorDbgInfo::update() {
    Component::update();
    // A null row also means that the headings are still to be written.
    if (header_ == nullptr) {
        // Written again on every update while the row cannot be had.
        writeHeaders();
        header_ = new (viewerSpace(), Mem::MakeTag("Vireo.Debug.LoadViewer")) Row();
    }
    // The manager's layout, which follows the updates, meets this size; drawFrame sets a larger
    // height for the panel afterwards, and the next update puts this one back.
    setSize(1211, 18);
    // Without a world or container the actor count is 0, so choose resets the selection and the
    // update ends there.
    ISO::IWorld* world = viewerWorld();
    ISO::IActorContainer* container = world != nullptr ? world->GetActorContainer() : nullptr;
    const std::int32_t actors = container != nullptr ? container->GetActorCount() : 0;
    // Static, so that the 1024 entries stay off the stack. Both arrays are refilled from the start
    // on each update, and entries from count on are left over from earlier ones.
    static FixedName names[kMaxCandidates];
    static SO::Actor* found[kMaxCandidates];
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < actors && count < kMaxCandidates; ++i) {
        auto* actor = dynamic_cast<SO::Actor*>(container->GetActor(i));
        if (actor == nullptr || !candidate(*actor)) continue;
        // Name and pointer go in at the same position, and count moves on only after both, so the
        // index from choose fits found as well.
        names[count] = followedName(*actor);
        found[count++] = actor;
    }
    const std::int32_t index = choose(selection_, names, count);
    if (index < 0) return;  // the lines keep what they held
    SO::Actor& actor = *found[index];
    scene::SceneActor* owner = scene::SceneKivaActor::getOwnerSceneActor(&actor);
    fill(actor, owner != nullptr ? owner->handle() : -1);
}

void VireoActorDbgInfo::drawFrame() {
    // Set before Pane::drawFrame runs, because update left the page at 1211 by 18.
    setSize(910, 384);
    Pane::drawFrame();
}

void VireoActorDbgInfo::draw() {
    const auto x = std::int32_t(getX()) + 5, y = std::int32_t(getY()) + 5;
    for (std::int32_t line = 1; line < kLines; ++line) {
        const LinePlace at = place(line);
        if (at.hidden || lines_[line][0] == '\0') continue;
        printText(lines_[line], x + at.x, y + at.y, colorBytes(at.r / 255.0f, at.g / 255.0f, at.b / 255.0f, 1.0f));
    }
}

// Returns false only for a word other than "next" or "prev". A closed page still gives true, as
// the message has then been written. Steps add up until the next update, so two "next" in a row
// move by two.
bool stepActorInfo(const terminal::ShellString& direction, terminal::IOutputStream& output) {
    const std::int32_t step = direction == "next" ? 1 : direction == "prev" ? -1 : 0;
    if (step == 0) return false;
    if (VireoActorDbgInfo* page = VireoActorDbgInfo::instance())
        page->requestStep(step);
    else
        output.write("viewer: VireoActorDbgInfo is not open");
    return true;
}

namespace testing {
void setActorCandidateRule(bool (*rule)(SO::Actor& actor)) { gCandidateRule = rule; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
