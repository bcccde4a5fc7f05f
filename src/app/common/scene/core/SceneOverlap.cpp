// The per-frame overlap resolution of actors: gathers up to 64 of them, tests the collision
// spheres of every eligible pair and bends the movements of the frame so that characters
// keep out of one another. Nothing is moved here and nothing is allocated: the work table
// lives on the stack.
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>

#include <atomic>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace vireo::scene {

using namespace detail;
using Varn::Kiva::Engine::Math::Vector;

namespace {

// Loaded once per resolveActorOverlaps call and tested for null there, so a source can be
// exchanged while the scene runs; null means no push.
std::atomic<ShutterPushSource> gShutterPush{nullptr};

constexpr float kStep = 0.05f;
constexpr float kImmovablePressure = 0.1f;
// Added to both radii, so radii of 0.3 and 0.4 react at a distance below 0.9, not 0.7.
constexpr float kSphereMargin = 0.1f;
constexpr float kLevelHeight = 2.0f;
constexpr float kMinimumPush = 0.0035f;
// Compared with a squared length: 0.0001 stands for a slide of 0.01, the same length as
// kSlideLength.
constexpr float kTinySlide = 0.0001f;
constexpr float kSlideLength = 0.01f;
constexpr float kNearestStart = 10.0f;
constexpr std::int32_t kRoleNpc = 2;
constexpr std::int32_t kRoleOther = 3;

// The reciprocal square root estimate refined by one Newton step.
float inverseSqrt(float x) {
#if defined(__SSE__)
    // The argument must be positive. At zero the estimate is infinite and the Newton step below
    // turns it into NaN, which is why the callers test for zero first.
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#else
    float r = 1.0f / std::sqrt(x);
#endif
    // For x = 4 and an estimate of 0.49 the correction is 0.245 * (1 - 0.9604), giving about
    // 0.4997.
    return r + 0.5f * r * (1.0f - x * r * r);
}

float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector scaled(const Vector& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
Vector plus(const Vector& a, const Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}
bool isZero3(const Vector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
float length3(const Vector& v) {
    const float l2 = dot3(v, v);
    return l2 > 0.0f ? l2 * inverseSqrt(l2) : 0.0f;
}
// The same direction at the length (the zero vector stays).
Vector withLength(const Vector& v, float length) {
    const float l2 = dot3(v, v);
    if (!(l2 > 0.0f)) return v;
    const float k = length * inverseSqrt(l2);
    return {v.x * k, v.y * k, v.z * k, v.w};
}

// One gathered actor. A fixed one still pushes others but is not given a new movement; an
// immovable one enters a pair with a small pressure toward the other instead of its own movement.
// The two differ for a posing player, who is immovable yet can be pushed. The last member is the
// smallest gap found so far by measureProximity.
struct OverlapRecord {
    SceneActor* actor;
    bool fixed;
    bool immovable;
    float nearest;
};

bool nameIs(const FixedName& name, const char* text) {
    return name == FixedName::fromText(text);
}

// Character kind 4-6 or 32768-32770, the posture bit or move-control type 4.
bool holdsPose(const SceneActor& a) {
    const std::int32_t k = a.getCharaKind();
    return (k >= 4 && k <= 6) || (k >= 32768 && k <= 32770) || (a.postureBits & 0x4u) || a.moveControlType == 4;
}

// The move control's movement (none: (0, 0, 0, 1)), turned into the moving direction.
Vector requestedOf(const SceneActor& a) {
    Vector m = a.hasMoveControl ? a.requestedMovement : Vector{0.0f, 0.0f, 0.0f, 1.0f};
    // The length of the request is kept and its direction replaced, which needs a moveDirection of
    // unit length: a request of (3, 0, 4) with direction (1, 0, 0) becomes (5, 0, 0). If either is
    // zero the request passes unchanged.
    if (!isZero3(m) && !isZero3(a.moveDirection)) {
        const float l = length3(m);
        m = {a.moveDirection.x * l, a.moveDirection.y * l, a.moveDirection.z * l, m.w};
    }
    return m;
}

Vector facingOf(const SceneActor& a) {
    return a.forward;
}

// Group -1 meets negative groups only, the other negative groups meet every group, and the rest
// meet their own number or a negative one other than -1. So 2 meets 2 and -2, but neither 3 nor
// -1.
bool groupsInteract(std::int32_t a, std::int32_t b) {
    if (a == -1) return b < 0;
    if (b == -1) return a < 0;
    return a < 0 || b < 0 || a == b;
}

}  // namespace

void setShutterPushSource(ShutterPushSource source) {
    gShutterPush.store(source);
}

// Works in two passes: the first gives each visited actor its frame movement and fills the table,
// the second tests the pairs. A later pair reads movements already bent by earlier ones, so the
// list order influences the result. During a move pause everything keeps its last state.
void Scene::resolveActorOverlaps() {
    if (flags_.load() & kFlagMovePause) return;
    OverlapRecord table[kOverlapRecords];
    std::int32_t count = 0;

    SceneActor* player = findActor(-2);
    bool playerPushed = false;
    if (player) {
        Vector push{};
        float scale = 1.0f;
        // A player moved by the source is skipped by the gathering below. Otherwise gather or
        // leaveOut would overwrite this movement and clear the pushed mark again. It is then
        // absent from the table, so no pair bends its movement.
        if (ShutterPushSource source = gShutterPush.load(); source && source(player->handle(), &push, &scale)) {
            player->setFrameMovement({push.x * scale, push.y * scale, push.z * scale, 1.0f});
            player->mainFlags |= SceneActor::kMainPushed;
            playerPushed = true;
        }
    }
    const bool playerStill = (flags_.load() & kFlagPlayerStill) != 0;
    const Vector playerAt = player ? player->getWorldPosition() : Vector{};

    // Has no bounds check of its own: the loop condition keeps count below kOverlapRecords, and
    // each actor is gathered at most once. The pushed mark of the last frame is cleared here so
    // that only this frame's pairs set it.
    auto gather = [&](SceneActor* a, bool fixed, bool immovable, const Vector& movement) {
        a->setFrameMovement(movement);
        a->mainFlags &= ~SceneActor::kMainPushed;
        table[count++] = OverlapRecord{a, fixed, immovable, kNearestStart};
    };
    auto leaveOut = [](SceneActor* a) {
        a->setFrameMovement({0.0f, 0.0f, 0.0f, 0.0f});
        a->mainFlags &= ~SceneActor::kMainPushed;
        a->setContactCounter(0);
    };

    for (SceneObject* o = typeLists_[kSceneObjectActor].first; o && count < kOverlapRecords; o = o->listNext()) {
        SceneActor* a = o->asActor();
        if (!a || (a->statusByte & SceneActor::kStatusLeftAlone) || (a == player && playerPushed)) continue;
        a->contactHandle = -1;
        // Compared with count after the branches, this tells whether any of them gathered the
        // actor.
        const std::int32_t before = count;
        const bool eligible = (a->mainFlags & SceneActor::kMainCollision) &&
                              !(a->secondFlags & SceneActor::kSecondExcluded) && a->ridingTarget == -1 &&
                              !(a->fourthFlags & SceneActor::kFourthExcluded) && !(a->disableBits() & 0x100u);
        if (eligible && a == player && !playerStill) {
            Vector m = requestedOf(*a);
            bool immovable = false;
            // A posing player without a movement request is immovable but not fixed: it presses on
            // others in pushPair and may still receive a new movement.
            if (!(dot3(m, m) > 0.0f) && holdsPose(*a)) {
                immovable = true;
                m = scaled(facingOf(*a), 0.1f);
            }
            gather(a, false, immovable, m);
        } else if (eligible && a != player && a->role() == kRoleNpc) {
            // The kind, and for 32816-32819 also the state name, decides three things: hip places
            // the proxy at the hip node, seated permits the command to the actor when the player
            // is close, and immovable stops its own movement. In the range 32816-32819 kThirdStay
            // is not consulted; a state not named here leaves the actor movable.
            const std::int32_t kind = a->getCharaKind();
            bool hip = false, seated = false, immovable = false;
            if (kind == 769) {
                immovable = true;
            } else if (kind >= 32784 && kind <= 32789) {
                hip = seated = immovable = true;
            } else if (kind >= 32816 && kind <= 32819) {
                const FixedName& state = a->stateName1;
                if (nameIs(state, "z_door1") || nameIs(state, "z_door2")) {
                    hip = immovable = true;
                } else if (nameIs(state, "z_suwaru3") || nameIs(state, "z_suwaru2") || nameIs(state, "z_phone1") ||
                           nameIs(state, "z_yamai1")) {
                    hip = seated = immovable = true;
                }
            } else {
                immovable = (a->thirdFlags & SceneActor::kThirdStay) != 0;
            }
            const bool fixed =
                !(a->mainFlags & SceneActor::kMainMovable) || (a->secondFlags & SceneActor::kSecondFixed) != 0;
            // A fixed actor keeps its hip placement but no longer posts the command below.
            if (fixed) seated = false;
            if (immovable) {
                gather(a, true, true, {0.0f, 0.0f, 0.0f, 0.0f});
            } else {
                Vector m = requestedOf(*a);
                if (a->movementFlags & SceneActor::kMoveOverride) m = a->overrideMovement;
                // Passing fixed twice makes a fixed actor press on others with the constant
                // pressure, whatever movement it asked for.
                gather(a, fixed, fixed, m);
            }
            if (hip && a->proxyActive) {
                if (a->hipIndex == -1 && a->hasHipNode) a->hipIndex = 0;
                if (a->hipIndex != -1) {  // else: no placement this frame, tried again next frame
                    const Vector h = a->hipPosition;
                    // The offset is horizontal: the height stays zero, so the proxy follows the
                    // hip sideways only.
                    a->proxyOffset = {h.x - a->proxyBodyPosition.x, 0.0f, h.z - a->proxyBodyPosition.z, 0.0f};
                    // The player must be within 0.5 horizontally (0.25 is the square) and less
                    // than 1.6 in height. Offsets of 0.3 and 0.3 give 0.18 and pass; 0.4 and 0.4
                    // give 0.32 and do not.
                    const float dx = h.x - playerAt.x, dz = h.z - playerAt.z;
                    if (seated && player && std::fabs(h.y - playerAt.y) < 1.6f && dx * dx + dz * dz < 0.25f)
                        api::PostCommand145(a->handle(), 589857, 0);
                }
            } else if (!hip && a->hipIndex != -1) {
                // Clearing the index makes the next hip state look for the node again, and the
                // zero offset takes the proxy back from the hip.
                a->proxyOffset = {0.0f, 0.0f, 0.0f, 0.0f};
                a->hipIndex = -1;
            }
        } else if (eligible && a != player && a->role() == kRoleOther && a->collisionGroup != -1 &&
                   (a->mainFlags & SceneActor::kMainMovable)) {
            // This role takes the request as it is, without the moving direction or the override.
            gather(a, false, false, a->hasMoveControl ? a->requestedMovement : Vector{0.0f, 0.0f, 0.0f, 1.0f});
        }
        if (count == before) {
            leaveOut(a);
        } else {
            // The counter falls by one per frame here, while each carried-out push adds two up to
            // 10. Steady contact with one actor therefore runs 2, 3, 4 and so on, and pushes grow
            // stronger the longer it lasts.
            const std::int32_t c = a->contactCounter();
            a->setContactCounter(c > 0 ? c - 1 : 0);
        }
        a->thirdFlags &= ~SceneActor::kThirdCleared;
    }

    auto specialContact = [this](SceneActor* target) {
        const Vector zero{0.0f, 0.0f, 0.0f, 0.0f}, unitW{0.0f, 0.0f, 0.0f, 1.0f};
        post(0, false, 266, SceneValue16::ofInt(target->handle()), SceneValue16::ofFloat(0.0f),
             SceneValue16::ofVector(zero), SceneValue16::ofVector(zero));
        post(0, false, 267, SceneValue16::ofInt(target->handle()), SceneValue16::ofFloat(0.0f),
             SceneValue16::ofVector(unitW), SceneValue16::ofVector(unitW));
        ++target->reactionResets;
    };

    // Push of one overlapping sphere pair (A's sphere minus B's is d, of length dist): true
    // when carried out.
    auto pushPair = [&](OverlapRecord& ra, OverlapRecord& rb, float dist) {
        SceneActor& A = *ra.actor;
        SceneActor& B = *rb.actor;
        // No movement longer than this enters the pair, and close to the other centre the limit
        // shrinks with the distance.
        const float s = dist < kStep ? dist : kStep;
        // The push direction comes from the first sphere of each actor, whichever spheres
        // overlapped, and includes their height difference. If these two coincide there is no
        // direction and the pair is not pushed.
        const Vector between{A.spherePositions[0].x - B.spherePositions[0].x,
                             A.spherePositions[0].y - B.spherePositions[0].y,
                             A.spherePositions[0].z - B.spherePositions[0].z, 0.0f};
        if (isZero3(between)) return false;
        const Vector n = withLength(between, 1.0f);
        // The direction n points from B to A, so an immovable A presses along -n and an immovable
        // B along +n, each toward the other. The pressure exceeds kStep, so the limit below cuts
        // it to s.
        Vector mA = ra.immovable ? scaled(n, -kImmovablePressure) : A.getFrameMovement();
        Vector mB = rb.immovable ? scaled(n, kImmovablePressure) : B.getFrameMovement();
        if (isZero3(mA) && isZero3(mB)) return false;
        if (length3(mA) > s) mA = withLength(mA, s);
        if (length3(mB) > s) mB = withLength(mB, s);
        // A negative pA means that A approaches B; a positive pB means that B approaches A.
        const float pA = dot3(n, mA), pB = dot3(n, mB);
        // Nothing to do when neither approaches, such as pA = 0.02 with pB = -0.01. Two movements
        // with no part along n pass on and are handled by slide.
        if (pA >= 0.0f && pB <= 0.0f && !(pA == 0.0f && pB == 0.0f)) return false;
        // Removes the part along n and scales the rest by the cosine between movement and n. A
        // movement of 0.05 at 45 degrees leaves a sideways part of 0.0354 and ends at 0.025.
        auto slide = [&n](Vector& m, float p) {
            Vector t{m.x - n.x * p, m.y - n.y * p, m.z - n.z * p, m.w};
            if (isZero3(t)) {
                m = {0.0f, 0.0f, 0.0f, m.w};
                return;
            }
            // A nearly head-on movement would leave almost no sideways part; the raised length
            // lets the actor work its way round the other.
            if (dot3(t, t) <= kTinySlide) t = withLength(t, kSlideLength);
            const float cosine = std::fabs(dot3(n, withLength(m, 1.0f)));
            m = {t.x * cosine, t.y * cosine, t.z * cosine, m.w};
        };
        slide(mA, pA);
        slide(mB, pB);
        // Counts the contact and returns its weight: 0.2 for a first touch, 1.0 once the counter
        // has reached 10.
        auto weigh = [](SceneActor& a) {
            const std::int32_t c = a.contactCounter() + 2 < 10 ? a.contactCounter() + 2 : 10;
            a.setContactCounter(c);
            return static_cast<float>(c) / 10.0f;
        };
        const float wA = weigh(A), wB = weigh(B);
        // A approaches while B stands or retreats, so B is driven away from A. With pA = -0.04, pB
        // = 0 and a weight of 0.2, f is -0.008; anything weaker than 0.0035 is raised to that, so
        // B keeps giving way even when it retreats faster than A follows.
        if (pA < 0.0f && pB <= 0.0f) {
            float f = (pA - pB) * wB;
            if (f > -kMinimumPush) f = -kMinimumPush;
            mB = plus(mB, scaled(n, f));
        } else if (pA >= 0.0f && pB > 0.0f) {
            float f = (pB - pA) * wA;
            if (f < kMinimumPush) f = kMinimumPush;
            mA = plus(mA, scaled(n, f));
        } else if (pA < 0.0f && pB > 0.0f) {
            // When both approach, the faster one wins: pA = -0.04 and pB = 0.02 give -0.01, which
            // drives both along -n, so B yields. Equal speeds cancel out and leave the slides.
            const float h = (pA + pB) / 2.0f;
            mA = plus(mA, scaled(n, h * wA));
            mB = plus(mB, scaled(n, h * wB));
        }
        if (A.hasContactReaction && !ra.fixed && !rb.fixed) A.contactReactionTarget = B.handle();
        if (A.role() == kRoleNpc && !ra.fixed && &B == player) noteTouchedObject(A.handle());
        if (B.role() == kRoleNpc && !rb.fixed && &A == player) noteTouchedObject(B.handle());
        auto write = [](SceneActor& a, bool fixed, const Vector& m) {
            // The actor keeps its movement here, yet the pair still counts as carried out and the
            // contact weight has already risen.
            if (fixed || a.isCharaKind33To36()) return;
            a.setFrameMovement(m);
            a.mainFlags |= SceneActor::kMainPushed;
            // Stops at 253 or 254, so the eight-bit counter does not wrap.
            if (a.pushCounter + 2 < 255) a.pushCounter = static_cast<std::uint8_t>(a.pushCounter + 2);
        };
        write(A, ra.fixed, mA);
        write(B, rb.fixed, mB);
        return true;
    };

    for (std::int32_t i = 0; i < count; ++i) {
        for (std::int32_t j = i + 1; j < count; ++j) {
            OverlapRecord& ra = table[i];
            OverlapRecord& rb = table[j];
            SceneActor* A = ra.actor;
            SceneActor* B = rb.actor;
            if (!groupsInteract(A->collisionGroup, B->collisionGroup)) continue;
            // Neither could be given a new movement. The test stands before the proximity measure,
            // so two fixed actors do not measure each other either.
            if (ra.fixed && rb.fixed) continue;
            if (A->moveControlType == 0 && B->moveControlType == 0 && A->getCharaKind() == 0 && B->getCharaKind() == 0)
                continue;
            // Measured in both directions because each looks along its own facing, and before the
            // sphere test because it does not depend on an overlap.
            if (A->role() != kRoleOther && B->role() != kRoleOther) {
                measureProximity(*A, *B, &ra.nearest);
                measureProximity(*B, *A, &rb.nearest);
            }
            const bool bothSpecial = A->isCharaKind33To36() && B->isCharaKind33To36();
            // The target is the one that is not the player. Between two others of these kinds it
            // stays null and the ordinary push runs, though pushPair then writes no movement.
            SceneActor* specialTarget = bothSpecial ? (A == player ? B : (B == player ? A : nullptr)) : nullptr;
            bool done = false;
            for (std::int32_t sa = 0; sa < A->sphereCount() && !done; ++sa) {
                for (std::int32_t sb = 0; sb < B->sphereCount(); ++sb) {
                    // All spheres of an actor take the height of its first one, so the test is in
                    // effect made on the ground plane.
                    const Vector ca{A->spherePositions[sa].x, A->spherePositions[0].y, A->spherePositions[sa].z, 0.0f};
                    const Vector cb{B->spherePositions[sb].x, B->spherePositions[0].y, B->spherePositions[sb].z, 0.0f};
                    Vector d{ca.x - cb.x, ca.y - cb.y, ca.z - cb.z, 0.0f};
                    // Height differences below 2.0 are dropped; a larger one counts in full and
                    // normally exceeds the reach.
                    if (std::fabs(d.y) < kLevelHeight) d.y = 0.0f;
                    const float d2 = dot3(d, d);
                    const float reach = A->sphereRadii[sa] + kSphereMargin + B->sphereRadii[sb] + kSphereMargin;
                    // Coincident centres offer no direction to push along, but a special contact
                    // needs none.
                    if (d2 == 0.0f) {
                        if (specialTarget) specialContact(specialTarget);
                        continue;
                    }
                    if (!(d2 < reach * reach)) continue;
                    // The sphere loops go on after a special contact, so one pair of actors can
                    // report several in a frame.
                    if (specialTarget) {
                        specialContact(specialTarget);
                        continue;
                    }
                    // The first push carried out ends the search for this pair of actors, so a
                    // pair is pushed once per frame at most. A refusal lets the next spheres try.
                    if (pushPair(ra, rb, d2 * inverseSqrt(d2))) {
                        done = true;
                        break;
                    }
                }
            }
        }
    }
}

}  // namespace vireo::scene
