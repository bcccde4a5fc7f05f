/*
 * Drives one scene actor from pad input and panel commands, by scene API calls on its object
 * handle. The constructor makes the actor and gathers its motion names into a sorted list whose
 * first entry becomes the current motion. Panel choices arrive through command, and play sends
 * either the chosen trigger or the current motion, noting motions in a short queue. update runs
 * once a frame: a pending turn item becomes a few frames of turning that take over from the stick,
 * otherwise the pads decide movement, speed and look-at partner.
 */
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/io/Hid.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/ChrLoader.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerChara.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/GlobalNew.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace vireo::motionviewer {

namespace {

namespace pad = io::pad;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

constexpr const char* kMotionsLabel = "Vireo.MotionViewer.Motions";

// Kind 0 entries go out as command 145, kind 1 entries as an actor mode with its value. The panel
// builds its trigger rows from this table and sends back the index, so a reordering carries over
// to both.
const MotionViewerTrigger kTriggers[MotionViewerChara::kTriggerCount] = {
    {"f_suwaru", 0, 0x90016, 0},        {"f_jibeta", 0, 0x90018, 0},      {"f_motare", 0, 0x9001C, 0},
    {"f_koke", 0, 0x9001E, 0},          {"f_koi", 0, 0x9001F, 0},         {"f_bibiri", 0, 0x9001D, 0},
    {"f_yubisasi", 0, 0x9001A, 0},      {"f_tukareta", 0, 0x90022, 0},    {"f_tukareta2", 0, 0x90023, 0},
    {"---f_end---", 0, 0x90021, 0},     {"f_damage", 0, 0x10305, 0},      {"f_caution_on ", 1, 3, 1},
    {"f_caution_off", 1, 3, 0},         {"f_near_death_on ", 1, 2, 1},    {"f_near_death_off", 1, 2, 0},
    {"f_dead_on ", 1, 1, 1},            {"f_dead_off", 1, 1, 0},
};

// Null without the input system; held and the stick reads treat a null pad as idle, so play works
// without one.
const io::PadState* padOf(int index) {
    const io::Hid* hid = io::getHid();
    return hid ? hid->pads[index] : nullptr;
}

bool held(const io::PadState* p, std::uint32_t bits) { return p && (p->buttons & bits) != 0; }

// The zone does not tell whether a field is running: the viewer takes it as not.
bool fieldRunning() {
    static bool said = false;
    if (!said) debugPrintf("MotionViewerChara: no field-running query; taken as none\n");
    said = true;
    return false;
}

// Orders by the high half of the sort key and breaks ties with the low half. Equal names compare
// false both ways, as std::sort requires.
bool sortsBefore(const FixedName& a, const FixedName& b) {
    const FixedName::SortKey x = FixedName::toSortKey(a), y = FixedName::toSortKey(b);
    return x.high != y.high ? x.high < y.high : x.low < y.low;
}

// The spec row's ground offset: the signed 24 bits above the sixth bit of its thirteenth word
// (the bits after the sixth-bit attach element id); 0 without the row.
std::int32_t groundOffsetOf(const FixedName& spec) {
    const std::uint8_t* row = scene::SceneDataSheet::findCharaSpecRow(spec);
    if (!row) return 0;
    // The left shift drops the top two bits, and the signed right shift drops the six low ones
    // while spreading the sign: a word of 0x40 gives 1, 0x3FFFFFC0 gives -1. The cast has to come
    // before the right shift, or negative offsets would turn into large positive ones.
    return static_cast<std::int32_t>(ds::readRecordWord(row, 12) << 2) >> 8;
}

}  // namespace

const MotionViewerTrigger& MotionViewerChara::trigger(std::int32_t index) {
    // An index outside the table is pulled to the nearest end: -1 gives the first trigger, 17 the
    // last.
    return kTriggers[std::clamp(index, 0, kTriggerCount - 1)];
}

// A failed actor leaves object at -1, but the motion names are loaded all the same, so the list
// does not depend on the actor.
MotionViewerChara::MotionViewerChara(const FixedName& spec, std::int32_t slotIndex, bool resident)
    : slot(slotIndex), specId(spec) {
    object = scene::Scene::getInstance() ? scene::api::CreateActorBySpec(FixedName{}, 0, spec, nullptr) : -1;
    if (object == -1) {
        debugPrintf("MotionViewerChara: no actor for spec <%.16s>\n", spec.chars);
    } else {
        scene::api::SetObjectPosition(object, Vector(0.0f, 0.0f, 0.0f, 1.0f), 0);
        scene::api::PostCommand133(object, 3);
        scene::api::SetObjectFlag(object, (debugOptionWord(1) & (1u << 9)) ? 10 : 9);
        scene::api::SetObjectGroundOffset(object, float(groundOffsetOf(spec)));
        scene::api::PostCommand143(object, 0, 1);
        scene::api::PostCommand141(object, 1);
        scene::api::PlayActorMotion(object, 0, -1, 0);
        scene::api::PostCommand49(object, 2);
        // Command 133 went out with 3 above and ends at 1 here, unless bit 14 of debug option word
        // 2 keeps the 3.
        scene::api::PostCommand133(object, (debugOptionWord(2) & (1u << 14)) ? 3 : 1);
        scene::api::SetObjectRole(object, 0);
    }
    loadMotionNames();
    if (resident) flags |= kFlagResident;
}

void MotionViewerChara::loadMotionNames() {
    loader::ChrLoader* chr = loader::ChrLoader::installed();
    loader::ActionLoader* actions = chr ? chr->actionLoader() : nullptr;
    if (!actions) {
        debugPrintf("MotionViewerChara: no action loader to list the motions of <%.16s>\n", specId.chars);
        return;
    }
    // Kind 2 first, then kind 1, each into a list of its own.
    constexpr std::int32_t kList = loader::kActionNameListCapacity;
    // One block holds both lists, the second starting kList names in, so each collect call fills
    // its own half and a single delete frees them.
    auto* names = static_cast<FixedName*>(allocateTagged(sizeof(FixedName) * 2 * kList, kMotionsLabel));
    std::uint32_t second = 0, first = 0;
    const std::int32_t offeredSecond = actions->collectActionResourceNames(specId, 2, &second, names);
    const std::int32_t offeredFirst = actions->collectActionResourceNames(specId, 1, &first, names + kList);
    // Sums what each call offered beyond what it stored: 50 offered with 40 stored adds 10.
    const std::int32_t notGiven = (offeredSecond - std::int32_t(second)) + (offeredFirst - std::int32_t(first));
    setMotions(names, second, names + kList, first, notGiven);
    ::operator delete(names);
}

MotionViewerChara::~MotionViewerChara() {
    if (object != -1) scene::api::DeleteObject(object);
    ::operator delete(motions);
}

// Rebuilds the list from scratch. The old array is freed before the new names are read, so neither
// argument may point into motions.
void MotionViewerChara::setMotions(const FixedName* first, std::size_t firstCount, const FixedName* second,
                                   std::size_t secondCount, std::int32_t notGiven) {
    ::operator delete(motions);
    motions = static_cast<FixedName*>(allocateTagged(sizeof(FixedName) * kMaxMotions, kMotionsLabel));
    motionCount = 0;
    std::int32_t leftOut = notGiven > 0 ? notGiven : 0;
    auto gather = [&](const FixedName* names, std::size_t count) {
        for (std::size_t i = 0; names && i < count; ++i) {
            // A repeat is skipped before the capacity test, so duplicates do not count as left
            // out.
            if (std::find(motions, motions + motionCount, names[i]) != motions + motionCount) continue;
            // A full list does not end the loop, because the remaining names still have to be
            // counted for the message.
            if (motionCount == kMaxMotions) {
                ++leftOut;
                continue;
            }
            motions[motionCount++] = names[i];
        }
    };
    gather(first, firstCount);
    gather(second, secondCount);
    if (leftOut > 0) debugPrintf("モーションが多すぎて再生リストから%d個あふれました！\n", leftOut);
    // Sorting comes after the cut, so which names survive an overflow depends on the order they
    // were offered in, the first list ahead of the second.
    std::sort(motions, motions + motionCount, sortsBefore);
    currentMotion = motionCount > 0 ? motions[0] : FixedName{};
}

void MotionViewerChara::command(std::int32_t cmd, std::int32_t a, std::int32_t b, std::int32_t c,
                                std::int32_t lastTurnItem) {
    switch (cmd) {
    case 0:
        // Toggled first so that the command carries the new state; attachWeapon and sendIdle read
        // the same flag later.
        flags ^= kFlagArmed;
        scene::api::PostCommand143(object, (flags & kFlagArmed) ? 1 : 0, 1);
        break;
    case 1:
        // Commands 1 and 2 set and clear one flag, and command 141 goes out only on a real change,
        // so repeating either has no effect.
        if (!(flags & kFlagBit2)) {
            flags |= kFlagBit2;
            scene::api::PostCommand141(object, 2);
        }
        break;
    case 2:
        if (flags & kFlagBit2) {
            flags &= ~kFlagBit2;
            scene::api::PostCommand141(object, 1);
        }
        break;
    case 3:
        scene::api::ResetActorAction(object);
        scene::api::PostCommand145(object, 66054, 1);
        break;
    case 4: play(); break;
    case 5:
        // The position's three words carry floats.
        place(Vector(std::bit_cast<float>(a), std::bit_cast<float>(b), std::bit_cast<float>(c), 1.0f));
        break;
    case 6: scene::api::SetActorModelFlag(object, fieldRunning()); break;
    case 7: scene::api::ResetActorActionController(object); break;
    // Only stored here; the next update hands it to startTurn.
    case 8: turnItem = lastTurnItem; break;
    default: break;
    }
}

void MotionViewerChara::place(const Vector& position) {
    scene::api::SetObjectPosition(object, position, 1);
    scene::api::SetActorModelFlag(object, fieldRunning());
}

void MotionViewerChara::play() {
    // With an index outside the table this falls through to the current motion, even when
    // useTrigger is 1.
    if (useTrigger == 1 && triggerIndex >= 0 && triggerIndex < kTriggerCount) {
        const MotionViewerTrigger& t = kTriggers[triggerIndex];
        if (t.kind == 0) scene::api::PostCommand145(object, t.first, t.second);
        else scene::api::SetActorMode(object, t.first, t.second);
        // Triggers return before the queue is reached, so pad 1 cannot replay them.
        return;
    }
    if (currentMotion.isEmpty()) return;
    const io::PadState* p0 = padOf(0);
    animation::MotionPlayParam param;
    // With no button held the flags come to 0x800 | 0x100 | 0x41C = 0xD1C, and R1 makes that
    // 0xD9C. R2 leaves out 0x100, and the centre-left button narrows 0x41C to 0x4.
    param.flags = 0x800;
    if (!held(p0, pad::kRightButton2)) param.flags |= 0x100;
    if (held(p0, pad::kRightButton1)) param.flags |= 0x80;
    param.flags |= held(p0, pad::kCenterButtonLeft) ? 0x4u : 0x41Cu;
    if (currentMotion.chars[0] == 'k' && currentMotion.chars[1] == '_') param.flags |= 0x6000;
    scene::api::PostCommand94(object, currentMotion, param);
    // The flags are stored with the name so that a replay repeats the same playback. Once four
    // entries are held, further motions still play but are not recorded until pad 1 clears the
    // queue.
    if (queueCount < kQueueSize) queue[queueCount++] = QueueEntry{currentMotion, param};
}

void MotionViewerChara::update(std::int32_t dt, bool noSpeedKeys, const MotionViewer* viewer) {
    const float seconds = static_cast<float>(dt) / 1000.0f;
    const io::PadState* p0 = padOf(0);
    const float lx = p0 ? p0->leftStick.x : 0.0f, ly = p0 ? p0->leftStick.y : 0.0f;
    const float m = std::sqrt(lx * lx + ly * ly);
    Vector stick(-lx, 0.0f, ly, 0.0f);
    // A centred stick has no length to divide by.
    if (m > 0.0f) stick.normalize3Fast(stick);

    const io::PadState* p1 = debug::DebugDraw::getDebugSetting() == 0 ? padOf(1) : nullptr;
    if (p1) {
        // Cancel reacts to the held state and is tested first, so nothing is replayed while it is
        // down; the other two react to a fresh press.
        if (p1->buttons & io::cancelButtonMask) {
            queueCount = 0;
        } else if (p1->pressed & pad::kLeftButtonDown) {
            scene::api::PostCommand202(object, -1);
        } else if ((p1->pressed & io::confirmButtonMask) && queueCount > 0) {
            // The running motion stops before the queue is sent in recorded order. The entries
            // stay, so the same series can be replayed again.
            scene::api::StopActorMotionWithParam(object);
            for (std::int32_t i = 0; i < queueCount; ++i)
                scene::api::PlayActorMotionWithParam(object, queue[i].name, queue[i].param, 0);
            scene::api::PostCommand201(object);
        }
        showQueue();
    }
    const bool r1 = held(p0, pad::kRightButton1), r2 = held(p0, pad::kRightButton2);
    if (r1) scene::api::SetObjectFastTurn(object, true);

    if (turnItem >= 0 && turnItem < kNoTurn) startTurn(r1, r2, held(p0, pad::kCenterButtonLeft));
    // While frames remain the turn owns the actor: the return below skips the stick, the speed
    // keys and the partner choice.
    if (turnFrames > 0) {
        --turnFrames;
        if (turnMode == 0) {
            scene::api::StopObjectMove(object);
        } else {
            scene::api::SetObjectMoveDirection(object, turnTarget);
            scene::api::PostCommand141(object, turnMode);
        }
        scene::api::TurnObjectToDirection(object, turnTarget, 1.0f);
        return;
    }

    bool moving = false;
    Vector direction(0.0f, 0.0f, 0.0f, 0.0f);
    // Below 0.3 the actor still gets command 141, but moving stays false and the direction stays
    // zero, so a slight push causes no travel.
    if (m == 0.0f) {
        scene::api::PostCommand141(object, 0);
    } else if (m < 0.3f) {
        scene::api::PostCommand141(object, 1);
    } else {
        Matrix44 camera;
        camera.setIdentity();
        if (scene::Scene::getInstance()) scene::api::GetCameraMatrix(&camera);
        // Taking the stick through the camera matrix makes the same push follow the view as the
        // camera orbits. The result is normalised again, so push strength counts only in the
        // thresholds.
        camera.transformDirection(direction, stick);
        direction.w = 0.0f;
        direction.normalize3Fast(direction);
        // The value 2 needs the stick at 0.98 or more with R2 up; a push of 0.6, or a full one
        // with R2 held, sends 1.
        scene::api::PostCommand141(object, (m < 0.98f || r2) ? 1 : 2);
        moving = true;
    }
    // With R2 held the actor moves along the direction without turning to it. A resting stick also
    // takes the else branch, which passes on the zero direction.
    if (moving && !r2) {
        scene::api::TurnObjectMode7(object, 1.0f);
        scene::api::SetObjectMoveDirection(object, direction);
    } else {
        scene::api::StopObjectTurn(object);
        if (!(r1 && r2)) {
            scene::api::SetObjectMoveDirection(object, direction);
        } else {
            // Both shoulder buttons move the actor by hand.
            Matrix44 placed;
            placed.setIdentity();
            scene::api::GetObjectMatrix(object, &placed);
            if (moving) {
                // The direction has length 1, so the actor covers one unit a second: a 16 ms frame
                // moves it 0.016.
                placed[3].x += direction.x * seconds;
                placed[3].y += direction.y * seconds;
                placed[3].z += direction.z * seconds;
            }
            Matrix44 spin;
            spin.makeRotationEuler(0.0f, (p0 ? p0->rightStick.x : 0.0f) * seconds, 0.0f);
            // Only the three axis rows are rotated, by up to one radian a second. Row 3 is the
            // position, and leaving it out makes the actor spin where it stands.
            for (int row = 0; row < 3; ++row) {
                Vector turned;
                spin.transformDirection(turned, placed[row]);
                turned.w = placed[row].w;
                placed[row] = turned;
            }
            scene::api::SetObjectMatrix(object, placed, 1);
        }
    }

    if (!p0) return;
    if (!noSpeedKeys) {
        // Key repeats count, so holding the key keeps changing the speed by 0.05; the floor below
        // keeps it from reaching zero.
        if (p0->repeated & pad::kLeftButtonUp) speed += 0.05f;
        if (p0->repeated & pad::kLeftButtonDown) speed -= 0.05f;
        speed = std::max(speed, kMinSpeed);
        // The command's first word carries the speed as a float.
        scene::api::SetActorLookValue(object, std::bit_cast<std::int32_t>(speed), 0);
    }
    const std::uint32_t pick = p0->repeated & (pad::kLeftButtonLeft | pad::kLeftButtonRight);
    if (viewer && r1 && pick) {
        std::int32_t next = viewer->orderCharasOnScreen(slot, partner, (pick & pad::kLeftButtonRight) != 0);
        // Getting the character's own slot back, or an empty slot, means no partner and releases
        // the present look-at.
        if (next == slot) next = -1;
        const MotionViewerChara* other = next >= 0 ? viewer->charas[next] : nullptr;
        setPartner(other ? next : -1, other ? other->object : -1);
    }
}

// The old look-at has to end before partner is overwritten, since that field is the record that
// one is running. A slot given with object -1 is remembered without starting a look-at.
void MotionViewerChara::setPartner(std::int32_t partnerSlot, std::int32_t partnerObject) {
    if (partner != -1) scene::api::StopActorLookAt(object, 3);
    partner = partnerSlot;
    if (partner != -1 && partnerObject != -1)
        scene::api::StartActorLookAt(object, 3, 2, 1.0f, partnerObject, FixedName::fromText("head"),
                                     FixedName::fromText("k_kubi"));
}

// Fixes the mode, direction and length of a turn from the buttons held at this moment; later
// button changes do not alter it.
void MotionViewerChara::startTurn(bool r1, bool r2, bool slow) {
    turnMode = r1 ? 1 : r2 ? 2 : 0;
    Matrix44 placed;
    placed.setIdentity();
    scene::api::GetObjectMatrix(object, &placed);
    // The actor's forward axis, without its position.
    Vector forward;
    placed.transformDirection(forward, Vector(0.0f, 0.0f, 1.0f, 0.0f));
    forward.w = 0.0f;
    forward.normalize3Fast(forward);
    // Item 0 is -180 degrees, 18 is straight ahead and 27 is 90.
    const float degrees = static_cast<float>(turnItem * 10 - 180);
    Matrix44 turn;
    turn.makeRotationEuler(0.0f, degrees * 3.1415927f / 180.0f, 0.0f);
    turn.transformDirection(turnTarget, forward);
    turnTarget.w = 0.0f;
    // The longer turns need the slow button together with mode 1 or 2; a turn in mode 0 takes
    // three frames either way.
    turnFrames = !slow ? 3 : turnMode == 1 ? 60 : turnMode == 2 ? 30 : 3;
    // Marks the item as used; otherwise the next update would start the same turn again.
    turnItem = kNoTurn;
}

void MotionViewerChara::showQueue() const {
    if (queueCount == 0) return;
    constexpr std::uint32_t kGrey = 0xFFE5E5E5;  // 0.9 of each channel
    char line[48];
    for (std::int32_t i = 0; i < queueCount; ++i) {
        std::snprintf(line, sizeof line, "%d : %.16s", i, queue[i].name.chars);
        debug::DebugDraw::drawText(200.0f, 120.0f + 20.0f * static_cast<float>(i), kGrey, line);
    }
    debug::DebugDraw::drawText(200.0f, 120.0f + 20.0f * static_cast<float>(queueCount), kGrey,
                               "2Pの○で実行 / 2Pの×でクリア");
}

// Both attach methods end here, so after a prop change the actor takes the idle that fits its
// armed flag.
void MotionViewerChara::sendIdle() {
    scene::api::PostCommand95(object, 0, FixedName::fromText((flags & kFlagArmed) ? "idle1" : "z_idle1"),
                              animation::MotionPlayParam{});
}

// Weapon slots 0 to 3 use prop slots 1 to 4, which leaves 5 to the extensions. The old prop is
// detached before the new one goes on.
void MotionViewerChara::attachWeapon(std::int32_t weaponSlot, const FixedName& model) {
    scene::api::DetachActorProp(object, weaponSlot + 1);
    scene::api::AttachActorProp(object, weaponSlot + 1, model, 0);
    scene::api::PostCommand20(object, (flags & kFlagArmed) ? 1 : 2, 0);
    sendIdle();
}

// Extensions share prop slot 5, so attaching one replaces the last even when the extension slot
// differs. The slot only moves the attach point: 0 uses 189, 9 uses 198.
void MotionViewerChara::attachExtension(std::int32_t exteSlot, const FixedName& model) {
    scene::api::DetachActorProp(object, 5);
    scene::api::AttachActorProp(object, 5, model, exteSlot + 189);
    sendIdle();
}

}  // namespace vireo::motionviewer
