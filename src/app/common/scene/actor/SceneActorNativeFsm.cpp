// The native machines' state tables and their locomotion handlers. A handler never changes
// state itself: it reads and writes the actor's context and posts scene commands (state
// requests, events, motions), which run later in the scene's command executor.
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorNativeFsmLocal.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneSingletons.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {

using namespace detail;

namespace native {

namespace {

// Maps state numbers to handler functions, and each handler turns an event code into state
// requests. locomotion() holds the shared rows. The player-like table tries its own rows, then
// these, then climbHandler(), while the enemy table sends shared states on to registry machine 0.
// Progress between events lives in the context's registers, so a count made on one event decides
// what a later one does. Most requests that follow a difference between K and M copy K into M
// first, so the same difference does not trigger a second request.
constexpr char kReportFile[] = "SceneActorNativeFsm";
constexpr std::uint32_t kRolePlanner = 21;

// Converts milliseconds to whole 30 Hz frames, rounding toward zero: 66 ms gives 1 and 67 ms gives
// 2. The 64-bit product keeps long times from overflowing before the division.
std::int32_t frames30(std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(ms) * 30 / 1000);
}

// Accepts an event and does nothing. It differs from a null row: a table that returns it has found
// a handler, so the lookup stops there.
std::int32_t empty(ActorFsmContext&, std::int32_t, std::int32_t) {
    return 0;
}

// ---- Turn checks ----

bool quickTurnCheck(Ops& o) {
    // Written as a negated comparison so that an angle that is not a number also means no quick
    // turn.
    if (!o.player() || !(std::fabs(o.turnDegrees()) > 120.0f)) return false;
    // The stick magnitude is the field player controller's; without the field it reads 0.
    const SceneActorFieldHooks& field = sceneActorFieldHooks();
    const float stick = field.playerStickMagnitude ? field.playerStickMagnitude() : 0.0f;
    // With the stick reading 0 for a missing hook, this test fails and quick turns are off. The
    // motion is checked before state 11 is requested, because that state's handler is empty and
    // could not recover from a missing one.
    if (!(stick > 0.7f) || !o.available("z_hanten2_l")) return false;
    o.request(11);
    o.actorStep(2);
    return true;
}

// Requests state 3 when the turn exceeds the limit, normally 90 degrees or 30 with bit 10 of the
// object flags. The limit itself does not count: exactly 90 keeps moving. The return value tells
// the caller to copy K into M.
bool turnCheck(Ops& o) {
    if (o.waiting()) return false;
    float limit = o.a && (o.a->objectFlagWord2 & (1u << 10)) != 0 ? 30.0f : 90.0f;
    if (o.battle() && o.M() == 2) limit = 360.0f;
    if (std::fabs(o.turnDegrees()) <= limit) return false;
    o.request(3);
    o.actorStep(2);
    return true;
}

// Returns whether the actor is more than 30 degrees off, even when it requests nothing. moveEnd()
// passes false to use it as a plain test that blocks a restart, and true to start the turn as
// well.
bool turnIfOffCourse(Ops& o, bool withRequest) {
    if (!(std::fabs(o.turnDegrees()) > 30.0f)) return false;
    if (withRequest) o.request(10);
    return true;
}

}  // namespace

}  // namespace native

// The native handlers' stumble check (also state step 3's).
bool nativeStumbleCheck(ActorFsmContext& context) {
    using native::Ops;
    Ops o(context);
    if (!o.flag31()) return false;
    // The sign is dropped, so -32 counts as much as 32, while 31 is not enough.
    const std::int32_t n = std::abs(o.c.getIntB(4));
    if (n >= 32 && (o.player() || o.partyMember())) {
        // Cleared before the request so that one build-up causes one stumble. For other actors the
        // register is left untouched.
        o.c.setIntB(4, 0);
        o.request(52);
        return true;
    }
    return false;
}

namespace native {

// ---- IDLE ----

static bool turnIsRecent(const Ops& o, std::int32_t limitMs) {
    // Stops a battle idle that has just come from TURN (state 10) from asking for another turn
    // within the limit. Outside battle it is false, so small corrections are not delayed there.
    return o.battle() && o.c.previousState() == 10 && o.timeInState() < limitMs;
}

// Waits in place until movement or a turn has been asked for long enough. Float A2 is the shared
// counter: 0x10200 adds 1, 0x10201 clears it unless it lies above 0 and up to 1, and 0x10202 lifts
// it to 2 when the actor already faces close enough. After that lift the next 0x10200 brings 3,
// which satisfies both movement thresholds below.
std::int32_t idle(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 2: {
            // Tested first, so the special idle wins over the stance and expression work of the
            // same event.
            if (o.cond(1)) {
                o.request(kStateIdleSpecial);
                return 0;
            }
            if (o.stance() == 1) {
                const bool weak = o.cond(2);
                // Script bit 2 remembers which motion was played last, so a motion starts only
                // when the condition changes and not on each event 2.
                if (o.a && weak != o.a->testScriptBit(2)) {
                    o.playPlain(weak ? "weak1_0" : "weak1_2", false);
                    o.a->setScriptBit(2, weak);
                }
            }
            if (o.flag31() && (o.player() || o.partyMember()) && o.stance() != 1 && !o.cond(3)) {
                const std::int32_t e = c.getIntA(1);
                SceneObjectMoveControl* move = o.move();
                const bool flag21 = move && (move->flagWord() & (1u << 21)) != 0;
                if ((e == 2 || e == 5) && !flag21) o.expression(20, 0);
            }
            return 0;
        }
        case 0x10200: {
            c.addIntA(2, 1);
            c.setFloatA(2, c.getFloatA(2) + 1.0f);
            const std::int32_t e = c.getIntA(1);
            // While cond(5) holds, the idle motions 4 to 6 keep the actor from moving. Motion 5
            // first starts its closing motion, and setting A1 to 6 makes that happen once; later
            // events just wait.
            if (e >= 4 && e <= 6 && o.cond(5) && o.K() != 0) {
                if (e == 5) {
                    o.playPlain("z_idle5_2", true);
                    c.setIntA(1, 6);
                }
                return 0;
            }
            if (c.getFloatA(2) < 2.0f) return 0;
            // Stance 1 skips the list of allowed idle motions and the longer wait for K 1, so it
            // leaves on a count of 2.
            if (o.stance() == 1) {
                o.M() = o.K();
                c.setIntB(7, 1);
                if (!o.flag31() && !o.player()) {
                    o.request(1);
                    return 0;
                }
                o.request(2);
                return 0;
            }
            // Idle motion 6 becomes allowed only after cond(5) has ended, which completes the wait
            // begun above. Motion 10 may be interrupted only while riding.
            const bool allowed = (e >= 0 && e <= 5) || e == 7 || e == 8 || e == 12 || (e == 6 && !o.cond(5)) ||
                                 (e == 10 && o.riding());
            // K 1 needs one more count than the other kinds: starting from 0, it leaves on the
            // third 0x10200 and the others on the second.
            if ((o.K() == 1 && c.getFloatA(2) < 3.0f) || !allowed) return 0;
            o.M() = o.K();
            c.setIntB(7, 1);
            o.request(o.player() ? 2 : 1);
            return 0;
        }
        case 0x10201:
        case 0x10202: {
            const float t = o.turnDegrees();
            const bool recent = turnIsRecent(o, 500);
            if (event == 0x10201) {
                // A count above 0 and up to 1 means movement was asked for just once, so a brief
                // push turns the actor on the spot if it is more than 5 degrees off. The count is
                // kept in that case; any other value starts again from 0.
                const float f = c.getFloatA(2);
                if (f > 0.0f && f <= 1.0f) {
                    if (std::fabs(t) > 5.0f && !recent) o.request(10);
                } else {
                    c.setFloatA(2, 0.0f);
                }
                return 0;
            }
            if (o.flag31() && o.held("z_wep_in")) return 0;
            const std::int32_t e = c.getIntA(1);
            if (e >= 4 && e <= 6 && o.cond(5) && std::fabs(t) > 5.0f) {
                if (e == 5) {
                    o.playPlain("z_idle5_2", true);
                    c.setIntA(1, 6);
                }
                return 0;
            }
            // Without a direction quadrant, a turn of more than 5 degrees is enough. With one,
            // small differences are left to movement, and the limit rises from 30 to 360 degrees
            // in battle with M 2.
            if (c.current().directionQuadrant == -1) {
                if (!(std::fabs(t) > 5.0f && !recent)) return 0;
            } else {
                const float limit = o.battle() && o.M() == 2 ? 360.0f : 30.0f;
                if (std::fabs(t) <= limit || recent) {
                    if (c.getFloatA(2) < 2.0f) c.setFloatA(2, 2.0f);
                    return 0;
                }
                // A turn with a quadrant also needs at least one counted 0x10200. Integer B7 then
                // gets 2, where the paths into movement give it 1.
                if (!(c.getFloatA(2) >= 1.0f)) return 0;
                c.setIntB(7, 2);
            }
            o.M() = o.K();
            o.request(10);
            return 0;
        }
        default:
            return 0;
    }
}

namespace {

// Uses the same counter as idle(), but without the weak, expression and closing motions. It enters
// movement through state 1 in every case, and its turn limit with a quadrant stays 30 degrees even
// in battle.
std::int32_t enemyIdle(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 2:
            if (o.cond(1)) o.request(kStateIdleSpecial);
            return 0;
        case 0x10200:
            c.addIntA(2, 1);
            c.setFloatA(2, c.getFloatA(2) + 1.0f);
            if (c.getFloatA(2) < 2.0f) return 0;
            // K 1 waits for a count of 3 here too, unless the stance is 1.
            if (o.stance() != 1 && o.K() == 1 && c.getFloatA(2) < 3.0f) return 0;
            o.M() = o.K();
            c.setIntB(7, 1);
            o.request(1);
            return 0;
        case 0x10201:
        case 0x10202: {
            const float t = o.turnDegrees();
            const bool recent = turnIsRecent(o, 500);
            if (event == 0x10201) {
                const float f = c.getFloatA(2);
                if (f > 0.0f && f <= 1.0f) {
                    if (std::fabs(t) > 5.0f && !recent) o.request(10);
                } else {
                    c.setFloatA(2, 0.0f);
                }
                return 0;
            }
            if (c.current().directionQuadrant == -1) {
                if (!(std::fabs(t) > 5.0f && !recent)) return 0;
            } else {
                if (std::fabs(t) <= 30.0f || recent) {
                    if (c.getFloatA(2) < 2.0f) c.setFloatA(2, 2.0f);
                    return 0;
                }
                if (!(c.getFloatA(2) >= 1.0f)) return 0;
                c.setIntB(7, 2);
            }
            o.M() = o.K();
            o.request(10);
            return 0;
        }
        default:
            return 0;
    }
}

// ---- MOVE_START, MOVE, MOVE_END ----

std::int32_t moveStart(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    if (event != 2) return 0;
    Ops o(context);
    // The new kind must have lasted at least two 30 Hz frames, so 66 ms still waits and 67 ms
    // passes. A K of 0 is left to other events.
    if (o.M() == o.K() || frames30(o.c.current().moveKindTime) <= 1 || o.K() == 0) return 0;
    // With no direction quadrant the start ends in state 3 and M keeps its value; with one, M
    // takes K and movement goes on in state 2.
    std::int32_t target = 3;
    if (o.c.current().directionQuadrant != -1) {
        o.M() = o.K();
        target = 2;
    }
    o.request(target);
    return 0;
}

// Chooses by 1, 2 or 3, and gives the fourth name for anything else, including 0 and -1. The
// callers' names do not follow the number: 2 selects the walk4 motions.
const char* pick(std::int32_t n, const char* one, const char* two, const char* three, const char* other) {
    return n == 1 ? one : n == 2 ? two : n == 3 ? three : other;
}

// Reacts to a new direction while walking (M 1), except for the player outside battle. A stop
// motion is preferred when the walk style has one; otherwise the state is entered again if a start
// motion for the new direction exists. If neither motion is available, the walk simply continues.
void moveDirectionChanged(Ops& o) {
    ActorFsmContext& c = o.c;
    if (SceneObjectMoveControl* move = o.move()) move->resetMoveState();
    c.setIntA(2, 0);
    if (!(o.M() == 1 && (!o.player() || o.battle()))) return;
    const std::int32_t quadrant = c.current().directionQuadrant;
    const std::int32_t octant = c.current().directionOctant;
    // A1 and A6 hold the quadrant and octant to compare with, and -1 counts as unchanged. With A1
    // at 1, a new quadrant of 3 goes on even if the octant is the same.
    if ((c.getIntA(1) == quadrant || quadrant == -1) && (c.getIntA(6) == octant || octant == -1)) return;
    const std::int32_t style = c.walkStyle;
    const char* stop = nullptr;
    if (o.stance() == 0) stop = pick(style, "z_walk2_2l", "z_walk4_2l", "z_walk3_2l", "z_walk1_2l");
    if (o.stance() == 1 && !o.battle()) stop = pick(style, "walk2_2l", "walk4_2l", "walk3_2l", "walk1_2l");
    if (stop && o.available(stop)) {
        o.request(3);
        // The 2 tells moveHandler() that a stop is already requested, so a following 0x10201 does
        // not request state 3 again.
        c.setIntA(2, 2);
        return;
    }
    const char* start = nullptr;
    if (o.stance() == 0) {
        start = pick(quadrant, "z_walk2_1", "z_walk4_1", "z_walk3_1", "z_walk1_1");
    } else if (o.stance() == 1 && o.player()) {
        static const char* const kByOctant[] = {"walk1_1", "walk8_1", "walk2_1", "walk7_1", "walk4_1",
                                                "walk6_1", "walk3_1", "walk5_1"};
        // Index 0 is never read from the table: octant 0, -1 and anything above 7 take walk1_1,
        // which also keeps the index in bounds.
        start = octant >= 1 && octant <= 7 ? kByOctant[octant] : "walk1_1";
    } else if (o.stance() == 1) {
        if (quadrant == 1 || quadrant == 3) {
            start = quadrant == 1 ? "walk2_1" : "walk3_1";
            // Sideways walks may be missing for an actor, so the forward or backward half picks a
            // substitute.
            if (!o.available(start)) start = c.current().directionHalf == 1 ? "walk4_1" : "walk1_1";
        } else {
            start = quadrant == 2 ? "walk4_1" : "walk1_1";
        }
    }
    if (start && o.available(start)) {
        o.M() = o.K();
        o.request(o.a ? o.a->getRootState() : -1);
    }
}

// Keeps movement going and restarts it when the kind changes. Integer A2 tracks the direction
// change: 0 is none, 1 postponed while waiting, 2 stop requested, 3 restart or end already
// requested. A 0x10400 is ignored at 3, and a 0x10201 at 2.
std::int32_t moveHandler(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    const bool waiting = o.waiting();
    switch (event) {
        case 2: {
            if (o.M() == 2 || o.M() == 3) {
                // Float B6 adds up the time spent with M 2 or 3. From 15 on, integer B6 allows a
                // quick turn, here and in moveEnd(); any other M clears both.
                c.setFloatB(6, c.getFloatB(6) + o.step());
                if (c.getFloatB(6) >= 15.0f) c.setIntB(6, 1);
            } else {
                c.setFloatB(6, 0.0f);
                c.setIntB(6, 0);
            }
            // The time must exceed this limit, so the player needs four frames to change to K 1
            // (134 ms, since 133 ms still rounds down to 3). The other cases need two.
            const std::int32_t limit = o.flag31() && o.player() && o.K() == 1 ? 3 : 1;
            bool pending = o.K() != o.M() && o.K() != 0 && frames30(c.current().moveKindTime) > limit;
            if (!o.flag31() || (o.a && (o.a->actorFlags & (1u << 27)) != 0)) {
                // When the speed tracking below does not apply, a slow state left over from it is
                // ended with one restart, and both registers are cleared.
                if (c.getIntB(5) > 0) pending = true;
                c.setIntA(5, 0);
                c.setIntB(5, 0);
            } else if (!waiting && (o.M() == 2 || o.M() == 3)) {
                // Float B5 is compared with the step in seconds times the part speed: a step of 1
                // at speed 6 gives 0.2. Without an actor the speed counts as 1.
                const float threshold = o.step() / 30.0f * (o.a ? o.a->getPartSpeed() : 1.0f);
                if (c.getIntB(5) == 0) {
                    // Five checks in a row must fall below the threshold before B5 becomes 1 and
                    // movement restarts; a single check at or above it sets the count back to 0.
                    c.setIntA(5, c.getFloatB(5) < threshold ? c.getIntA(5) + 1 : 0);
                    if (c.getIntA(5) > 4) {
                        c.setIntA(5, 0);
                        c.setIntB(5, 1);
                        pending = true;
                    }
                } else if (c.getIntB(5) == 1 && c.getFloatB(5) >= threshold) {
                    // Leaving the slow state takes just one check at or above the threshold,
                    // unlike the five needed to enter it.
                    c.setIntA(5, 0);
                    c.setIntB(5, 0);
                    pending = true;
                }
            }
            // Repeats the postponed direction change until it can be handled. The event runs
            // later, so if the restart below sets A2 to 3, it is ignored, because the restart
            // already takes up the new direction.
            if (c.getIntA(2) == 1) o.event(0x10400, 0);
            if (!waiting && pending) {
                o.M() = o.K();
                o.request(o.a ? o.a->getRootState() : c.currentState());
                c.setIntA(2, 3);
            }
            return 0;
        }
        case 3:
            if (o.player()) {
                for (const char* name : {"w_run4_0", "w_run4_2"})
                    if (o.held(name)) o.release(name);
            }
            return 0;
        case 0x10201:
            if (waiting || c.getIntA(2) == 2) return 0;
            c.setIntA(2, 3);
            o.request(3);
            return 0;
        case 0x10202:
            if (waiting || o.battle()) return 0;
            // The quick turn is tried first and needs the run time gathered in B6; the ordinary
            // turn is tried only when it declines. M takes K only if one of them made a request.
            if (((o.M() == 2 || o.M() == 3) && c.getIntB(6) == 1 && quickTurnCheck(o)) || turnCheck(o)) o.M() = o.K();
            return 0;
        case 0x10400:
            if (c.getIntA(2) == 3) return 0;
            if (waiting) {
                // Bit 23 is set on the first postponement only; the repeats from event 2 find A2
                // at 1 and leave it alone.
                if (c.getIntA(2) == 0)
                    if (SceneObjectMoveControl* move = o.move()) move->setFlagBit(23, true);
                c.setIntA(2, 1);
                return 0;
            }
            moveDirectionChanged(o);
            return 0;
        default:
            return 0;
    }
}

bool isFastKind(std::int32_t k) {
    return k == 2 || k == 3 || k == 4;
}

// Decides how soon movement may resume or turn while it is stopping. Float A0 counts the time in
// this state, and float B6 still holds the run time that moveHandler() gathered: from 90 on, the
// stop has to last longer.
std::int32_t moveEnd(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    if (event == 2) {
        c.setFloatA(0, c.getFloatA(0) + o.step());
        if (o.M() == 1 && (o.K() == 2 || o.K() == 3)) {
            o.M() = o.K();
            // A walk that becomes a run during the stop skips most of the wait. The tests are
            // strict, so after a long run 15 itself is not enough, and the next step carries it
            // over.
            c.setFloatA(0, 15.0f);
        }
        return 0;
    }
    if (event != 0x10200 && event != 0x10202) return 0;
    // The main part's movement check is the action player's; until it answers, it passes.
    const bool ignored = (!o.a || o.battle()) && !o.player();
    if (ignored) return 0;
    const float f0 = c.getFloatA(0);
    const float b6 = c.getFloatB(6);
    if (event == 0x10200) {
        if (isFastKind(o.K())) {
            // With B6 at 90 and A0 at 10 the stop goes on, while with B6 at 30 an A0 of 7 resumes.
            // An actor that is more than 30 degrees off does not resume; the 0x10202 branch turns
            // it instead.
            const bool proceed = (b6 >= 90.0f && f0 > 15.0f) || (b6 < 90.0f && f0 > 6.0f);
            if (!proceed || turnIfOffCourse(o, false)) return 0;
            o.M() = o.K();
            o.request(2);
            return 0;
        }
        if (o.battle()) {
            o.M() = o.K();
            o.request(2);
            return 0;
        }
    } else {
        // The quick turn is open only early in the stop, before A0 reaches 7, and only after a run
        // long enough to set integer B6.
        if (f0 < 7.0f && c.getIntB(6) == 1 && (o.M() == 2 || o.M() == 3 || o.K() == 4) && quickTurnCheck(o)) {
            o.M() = o.K();
            return 0;
        }
        if (isFastKind(o.K())) {
            if (b6 >= 90.0f && f0 > 15.0f) {
                if (turnIfOffCourse(o, true)) o.M() = o.K();
                return 0;
            }
            if (b6 >= 90.0f) return 0;
        } else if (o.battle()) {
            return 0;
        }
    }
    // Reached by slow kinds outside battle and, on 0x10202, by fast kinds after a run shorter than
    // 90.
    if (f0 > 6.0f && turnIfOffCourse(o, true)) o.M() = o.K();
    return 0;
}

// ---- Jumps, TURN and the small states ----

std::int32_t jumpStart(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    if (event == 2) o.c.setFloatA(0, o.c.getFloatA(0) + o.step());
    // The jump cannot go on to step 4 until more than 2 units of time have been added by event 2.
    if (event == 0x10200 && o.c.getFloatA(0) > 2.0f) o.actorStep(4);
    return 0;
}

std::int32_t jumpEnd(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    std::int32_t target = -1;
    switch (event) {
        case 2:
            // The extra 0.01 makes three events give 3.03, which passes the strict test against 3
            // below; three steps of exactly 1 would not.
            c.setFloatA(0, c.getFloatA(0) + 1.01f);
            c.setFloatB(7, 0.0f);
            return 0;
        case 0x10200:
            // A nonzero A0 holds the landing until A7 is nonzero, for running on as well as for
            // turning.
            if (c.getIntA(0) != 0 && c.getIntA(7) == 0) return 0;
            if (std::fabs(o.directionDegrees()) <= 50.0f) target = 2;
            break;
        case 0x10202:
            if (!(c.getFloatA(0) > 3.0f)) return 0;
            if (c.getIntA(0) != 0 && c.getIntA(7) == 0) return 0;
            if (std::fabs(o.turnDegrees()) > 50.0f) target = 10;
            break;
        default:
            return 0;
    }
    if (target < 0) return 0;
    o.M() = o.K();
    o.request(target);
    // Restarts the count at 1, so another turn needs two more of event 2: 1 + 2.02 gives 3.02.
    c.setFloatA(0, 1.0f);
    return 0;
}

float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Turns toward the direction in vector A0 and decides when that is done or must begin again.
// Integer A3 holds the side the target was on, A4 becomes 1 on arrival, and an A2 of 1 goes
// straight to idle instead.
std::int32_t turn(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    ActorFsmContext& c = o.c;
    switch (event) {
        case 2: {
            c.setFloatA(0, c.getFloatA(0) + o.step());
            if (!(o.a && o.a->actionController && o.a->actionController->testMainPartFlag(29))) return 0;
            const Vector f = o.forward();
            const Vector d = c.getVectorA(0);
            const float side = d.z * f.x - d.x * f.z;
            // Arrival also counts when the target has changed sides. With unit vectors, 0.999 is a
            // window of about 2.6 degrees, and one large step could jump across it without this
            // test.
            const bool passed = (side > 0.0f ? 0 : 1) != c.getIntA(3);
            if (dot3(f, d) >= 0.999f || passed) {
                if (c.getIntA(2) == 1)
                    o.request(0);
                else
                    c.setIntA(4, 1);
            }
            return 0;
        }
        case 0x10200:
            if (o.battle()) {
                o.M() = o.K();
                o.request(2);
                return 0;
            }
            [[fallthrough]];
        case 0x10201:
            if (c.getIntA(4) == 1) o.actorStep(1);
            return 0;
        case 0x10202: {
            if (o.a && (o.a->objectFlagWord2 & (1u << 11)) != 0) return 0;
            if (o.M() == 1 && isFastKind(o.K())) {
                o.M() = o.K();
                o.request(10);
                return 0;
            }
            if ((!o.player() || o.battle()) && c.getFloatA(0) <= 10.0f) return 0;
            const float cosine = dot3(c.getVectorA(0), o.forward());
            const SceneActorFieldHooks& field = sceneActorFieldHooks();
            const bool keepTurning = o.player() && !o.battle() && c.getIntA(5) != 0 && field.playerTurnTest &&
                                     field.playerTurnTest();
            // A target within about 53 degrees (cosine 0.6) needs no new turn unless the field
            // player's test asks for one. Otherwise the stumble check comes first, and its request
            // replaces the turn.
            if ((cosine > 0.6f && !keepTurning) || nativeStumbleCheck(c)) return 0;
            if (o.K() == 2 || o.K() == 3) o.M() = o.K();
            o.request(10);
            return 0;
        }
        case 0x10203: {
            if (!o.player() || c.getIntA(4) == 1 || o.battle() || c.getIntA(5) != 0) return 0;
            const Vector f = o.forward();
            const Vector d = c.getVectorA(0);
            float cosine = dot3(f, d);
            // Rounding can push the product slightly past 1, where acos gives no number. A product
            // that is not a number passes through the clamp unchanged and is caught below.
            cosine = cosine < -1.0f ? -1.0f : cosine > 1.0f ? 1.0f : cosine;
            float angle = std::acos(cosine);
            // A0 comes from scripts through the scene API: a direction that is not a number
            // ends the event without a turn instead of stopping the program.
            if (std::isnan(angle)) {
                reportDebugError(nullptr, kReportFile, __LINE__, kRolePlanner,
                                 "TURN: the direction of register A0 is not a number; no turn (actor %d)", o.h);
                return 0;
            }
            // The vertical component of forward x A0.
            if (f.z * d.x - f.x * d.z >= 0.0f) angle = -angle;
            // The sector comes from the signed angle, so the sign must be set first. Facing +z
            // with the target at +x gives minus a quarter turn.
            c.setTurnAngle(angle);
            c.setTurnSector(ActorFsmContext::turnSectorOf(angle), false);
            logAbsentOnce("the motion controller's blend flags");
            if (o.a && o.a->actionController) o.a->actionController->setPartsTurnAngle(angle);
            o.request(10);
            return 0;
        }
        default:
            return 0;
    }
}

std::int32_t timedIdle(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    if (event == 0x10200 && o.c.getFloatB(7) > 35.0f) o.request(0);
    return 0;
}

std::int32_t returnToIdle(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    if (event == 0x10200 && o.c.getIntA(1) != 0) o.request(0);
    return 0;
}

// Waits for a nonzero A1, then lets idle() handle 0x10200, so its counting of two or three events
// still applies. The turn events are not passed on.
std::int32_t guardedIdle(ActorFsmContext& context, std::int32_t event, std::int32_t value) {
    Ops o(context);
    if (event == 2 && o.c.getIntA(1) != 0 && o.stance() != 1) o.request(0);
    if (event == 0x10200 && o.c.getIntA(1) != 0) return idle(context, event, value);
    return 0;
}

// Leaves for Next on the first 0x10200, with no wait. In the table below, Next is always the row's
// own state plus one.
template <std::int32_t Next>
std::int32_t landing(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    if (event == 0x10200) Ops(context).request(Next);
    return 0;
}

std::int32_t timer(ActorFsmContext& context, std::int32_t event, std::int32_t) {
    Ops o(context);
    if (event == 2) o.c.setFloatA(0, o.c.getFloatA(0) + o.step());
    return 0;
}

// The locomotion rows the enemy machines share with the player-like one.
Handler locomotion(std::int32_t state) {
    // A null result means that the state has no shared row, which lets the player-like table go on
    // to the climbing handlers.
    switch (state) {
        case 0: return idle;
        case 1: return moveStart;
        case 2: return moveHandler;
        case 3: return moveEnd;
        case 4: case 0x8000: return jumpStart;
        case 6: case 0x8002: return jumpEnd;
        case 10: return turn;
        case 11: return empty;
        case 0x8011: return landing<0x8012>;
        case 0x8014: return landing<0x8015>;
        case 0x8017: return landing<0x8018>;
        case 0x801A: return landing<0x801B>;
        case 0x801D: return landing<0x801E>;
        case 0x8023: return landing<0x8024>;
        case 0x8026: return landing<0x8027>;
        case 0x802F: return timer;
        default: return nullptr;
    }
}

}  // namespace

}  // namespace native

using native::Handler;

// Its own rows come first and would override a shared one. A state that climbHandler() does not
// know either yields null.
Handler PcDefaultNativeFsm::handlerFor(std::int32_t state) const {
    switch (state) {
        case 13: return native::timedIdle;
        case 42: case 0x301: return native::returnToIdle;
        case 0x303: return native::guardedIdle;
        case 0x8025: case 0x8027: return native::empty;
        default: break;
    }
    if (Handler h = native::locomotion(state)) return h;
    return native::climbHandler(state);
}

Handler EmDefaultNativeFsm::handlerFor(std::int32_t state) const {
    if (state == 0) return native::enemyIdle;
    if (state == 13 || state == 0x301) return native::empty;
    // The player-like machine's handler for the same state.
    if (Handler h = native::locomotion(state)) {
        // Asking machine 0 lets its own rows take precedence over the shared ones; the handler
        // found here serves only when that machine is not registered. States without a shared row,
        // such as the ladder's, stay null for enemies.
        INativeFsm* pc = NativeFsmRegistry::machine(0);
        return pc ? pc->handlerFor(state) : h;
    }
    return nullptr;
}

Handler TreasureDefaultNativeFsm::handlerFor(std::int32_t state) const {
    return state == 0 ? native::empty : nullptr;
}

}  // namespace vireo::scene
