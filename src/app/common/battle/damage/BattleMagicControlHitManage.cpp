// The HitManage program: candidates, the schedule by management type, re-aiming and firing.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlHitManage.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/GlobalNew.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace vireo::battle {

namespace {

// Keeps a linked list of shots and fires those whose time has come. The first update loads the
// parameters, sets the clock to zero and fills the list, except under type 3, where onHit adds a
// shot per hit and the next update gives it a time. Each later update collects the candidates
// afresh, then walks the whole list, re-aims where needed and shoots. Fired shots are only marked
// inactive and stay linked, since later times build on earlier ones; the destructor frees them.
// State 2 stops the firing for good.
constexpr const char* kKind = "HitManage";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

float distance(const Vector& a, const Vector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

// Being noexcept, a null result here makes the new expression yield null without running the
// constructor, which is what append tests for.
void* BattleMagicControlHitManage::Shot::operator new(std::size_t size) noexcept {
    return allocateTagged(size, "Vireo.Local");
}
void BattleMagicControlHitManage::Shot::operator delete(void* block) noexcept { ::operator delete(block); }

IBattleMagicControl* BattleMagicControlHitManage::create() { return new BattleMagicControlHitManage(); }

BattleMagicControlHitManage::~BattleMagicControlHitManage() {
    for (Shot* s = first; s != nullptr;) {
        // The link must be read before the shot is deleted.
        Shot* next = s->next;
        delete s;
        s = next;
    }
}

void BattleMagicControlHitManage::collect(BattleDamageSourceControl* control) {
    std::int32_t handles[64];
    const std::int32_t n = control->battleCharaHandles(handles, 64);
    candidateCount_ = 0;
    // Candidates keep the order of the handle list, which types 1 and 7 step through; those beyond
    // kMaxCandidates are left out.
    for (std::int32_t i = 0; i < n && candidateCount_ < kMaxCandidates; ++i) {
        const std::int32_t c = handles[i];
        if (control->sourceMayHit(c) && control->isCharaLive(c) && !control->isCharaDead(c) && control->ownerMayTarget(c))
            candidates_[candidateCount_++] = c;
    }
}

std::int32_t BattleMagicControlHitManage::pick(BattleDamageSourceControl* control, std::int32_t object,
                                               bool farthest) const {
    Matrix44 m;
    magic::readPending(object, m);
    // Stays -1 when there is no living candidate.
    std::int32_t best = -1;
    float bestDistance = 0.0f;
    for (std::int32_t i = 0; i < candidateCount_; ++i) {
        const std::int32_t c = candidates_[i];
        if (control->isCharaDead(c)) continue;
        Vector aim;
        control->getAimPosition(aim, c);
        const float d = distance(aim, m.row[3]);
        // Equal distances keep the first.
        if (best == -1 || (farthest ? d > bestDistance : d < bestDistance)) best = c, bestDistance = d;
    }
    return best;
}

std::int32_t BattleMagicControlHitManage::highest(BattleDamageSourceControl* control, std::int32_t object) const {
    std::int32_t best = -1;
    float top = 0.0f;
    for (std::int32_t i = 0; i < candidateCount_; ++i) {
        const std::int32_t c = candidates_[i];
        // Only characters of kind 23 compete by height. Without one, the nearest candidate is
        // taken.
        if (control->isCharaDead(c) || control->charaKind(c) != 23) continue;
        Vector aim;
        control->getAimPosition(aim, c);
        if (best == -1 || aim.y > top) best = c, top = aim.y;
    }
    return best != -1 ? best : pick(control, object, false);
}

float BattleMagicControlHitManage::nextChained() {
    const float r = Gf::randomFloat() * randomInterval;
    // The first shot is recognised by the empty list, so each call must be followed by its append
    // before the next call.
    if (count == 0) return chain_ = r;
    chain_ += r + minInterval;
    // Past the window the chain starts over near zero, so times do not rise steadily along the
    // list. With a minimum of 0.2, no random part and a window of 0.5 the times run 0, 0.2, 0.4,
    // 0, 0.2.
    if (chain_ > timeWindow) chain_ = Gf::randomFloat() * randomInterval;
    return chain_;
}

bool BattleMagicControlHitManage::append(std::int32_t target, float time, bool atFront) {
    Shot* s = new Shot();
    if (s == nullptr) return false;
    s->target = target;
    s->time = time;
    if (atFront) {
        s->next = first;
        if (first != nullptr) first->previous = s;
        first = s;
        if (last == nullptr) last = s;
    } else {
        s->previous = last;
        if (last != nullptr) last->next = s;
        last = s;
        if (first == nullptr) first = s;
    }
    ++count;
    return true;
}

bool BattleMagicControlHitManage::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    clock = 0.0f;
    minInterval = float(p[2]) / 60.0f;
    randomInterval = float(p[3]) / 60.0f;
    timeWindow = float(p[4]) / 60.0f;
    shotCount = p[1];
    managementType = p[0];
    suffixLimit = p[5];
    hitDefeated = p[6];
    if (managementType < 0 || managementType > 7) magic::report(kKind, 19, "BattleMagicControlHitManage：不正な管理タイプ");
    collect(control);
    if (shotCount < 0 || candidateCount_ == 0) {
        state = 2;
        return false;
    }
    const bool everyCandidate = shotCount == 0;
    // A shot count of 0 stands for as many shots as there are candidates.
    if (everyCandidate) shotCount = candidateCount_;
    if (timeWindow <= 0.0f) {
        timeWindow = float(control->rowSustainFrames()) / 60.0f;
    } else {
        if (timeWindow < minInterval) minInterval = 0.0f;
        // Together with the line above this keeps a restarted chain inside the window, as its
        // first time can be no later than randomInterval.
        if (timeWindow < randomInterval) randomInterval = timeWindow;
    }
    const std::int32_t target = control->targetHandle();
    bool ok = true;
    switch (managementType) {
    case 0:
        // Each candidate gets one shot, the current target's at once. With a fixed count the
        // characters are drawn independently, so one may be drawn several times.
        if (everyCandidate) {
            for (std::int32_t i = 0; i < candidateCount_ && ok; ++i)
                ok = append(candidates_[i], candidates_[i] == target ? 0.0f : Gf::randomFloat() * timeWindow);
        } else {
            for (std::int32_t i = 0; i < shotCount && ok; ++i) {
                const std::int32_t c = candidates_[Gf::randomIndex(candidateCount_)];
                ok = append(c, Gf::randomFloat() * timeWindow);
            }
        }
        break;
    case 1: {
        std::int32_t start = 0;
        for (std::int32_t i = 0; i < candidateCount_; ++i)
            if (candidates_[i] == target) start = i;
        for (std::int32_t i = 0; i < shotCount && ok; ++i) {
            const float t = nextChained();
            // Goes round the candidates from the current target, or from the first if the target
            // is not among them: three candidates, start 2 and four shots give 2, 0, 1, 2.
            ok = append(candidates_[(start + i) % candidateCount_], t);
        }
        break;
    }
    case 7:
        for (std::int32_t i = 0; i < shotCount && ok; ++i) {
            // Time and character are drawn in separate statements. As arguments of one call their
            // order would be unspecified, and so would the use of the random sequence.
            const float t = nextChained();
            ok = append(candidates_[Gf::randomIndex(candidateCount_)], t);
        }
        break;
    case 2:
    case 4:
    case 5:
    case 6: {
        // All shots of these types share one character. Type 2 takes the target even if it is not
        // a candidate, as long as it is live.
        const std::int32_t c = managementType == 2   ? target
                               : managementType == 4 ? pick(control, object, false)
                               : managementType == 5 ? pick(control, object, true)
                                                     : highest(control, object);
        if (c == -1 || (managementType == 2 && !control->isCharaLive(c))) {
            ok = false;
            break;
        }
        for (std::int32_t i = 0; i < shotCount && ok; ++i) {
            const float t = nextChained();
            ok = append(c, t);
        }
        break;
    }
    default: break;  // type 3 waits for hits; an unknown type makes nothing
    }
    std::int32_t suffix = 0;
    for (Shot* s = first; s != nullptr; s = s->next) {
        s->suffix = suffix;
        // The suffix runs from 0 to the limit inclusive: a limit of 2 gives 0, 1, 2, 0. A limit of
        // 0 or less gives 0 throughout.
        suffix = suffix >= suffixLimit ? 0 : suffix + 1;
    }
    state = ok ? 1 : 2;
    return ok;
}

void BattleMagicControlHitManage::reaim(BattleDamageSourceControl* control, std::int32_t object, Shot* shot) {
    switch (managementType) {
    case 0:
        // The number of draws is bounded so the loop ends even if no candidate is alive; the shot
        // then keeps its character.
        for (int i = 0; i < kMaxCandidates; ++i) {
            const std::int32_t c = candidates_[Gf::randomIndex(candidateCount_)];
            if (!control->isCharaDead(c)) {
                shot->target = c;
                break;
            }
        }
        break;
    case 1:
    case 7: {
        // With -1 the search below begins at the first candidate, which covers a character that
        // has dropped out of the list.
        std::int32_t at = -1;
        for (std::int32_t i = 0; i < candidateCount_; ++i)
            if (candidates_[i] == shot->target) at = i;
        // Later unfired shots move along too, so the turn order is kept: if a shot at the second
        // of three candidates is re-aimed, it gets the third and the next ones the first and
        // second, if alive.
        for (Shot* s = shot; s != nullptr; s = s->next) {
            if (s->active == 0) continue;
            // At most one full round. The modulo needs a non-empty list, which update has checked.
            for (std::int32_t k = 0; k < candidateCount_; ++k) {
                at = (at + 1) % candidateCount_;
                if (!control->isCharaDead(candidates_[at])) break;
            }
            s->target = candidates_[at];
        }
        break;
    }
    case 4: shot->target = pick(control, object, false); break;
    case 5: shot->target = pick(control, object, true); break;
    case 6: shot->target = highest(control, object); break;
    default: break;
    }
}

std::int32_t BattleMagicControlHitManage::update(BattleDamageSourceControl* control, std::int32_t object,
                                                 std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource()) return 0;
    clock += float(stepMs) / 1000.0f;
    if (state == 2) return 0;
    if (state == 0) {
        initialise(control, object);
        return 0;
    }
    collect(control);
    // Shots still waiting are dropped, even if a candidate would turn up later.
    if (candidateCount_ == 0) {
        state = 2;
        return 0;
    }
    const FixedName label = control->sourceLabel();
    // The length is bounded because a label may fill its 16 characters without a terminator.
    const std::string name(label.chars, strnlen(label.chars, 16));
    for (Shot* s = first; s != nullptr; s = s->next) {
        if (s->active == 0) continue;
        if (s->scheduled == 0 && managementType == 3) {
            // The previous shot comes earlier in the walk, so its time is already set. The time
            // counts from the start of the clock, not from the hit, so a shot whose time has
            // passed fires in this same update.
            s->time = Gf::randomFloat() * randomInterval + (s->previous != nullptr ? minInterval + s->previous->time : 0.0f);
            // The life is the shot's time in 60ths of a second plus 2: a time of 0.5 gives 32.
            control->setSourceLife(2 + std::int32_t(s->time * 60.0f));
            s->scheduled = 1;
        }
        // Skips instead of leaving the loop, since a later shot in the list can be due earlier.
        if (s->time > clock) continue;
        const auto hittable = [&](std::int32_t c) {
            return control->isCharaLive(c) && (!control->isCharaDead(c) || hitDefeated != 0) && control->isCharaActive(c);
        };
        // Type 2 fires at its target without this test, and type 3 gives up the shot instead of
        // choosing someone else.
        if (managementType != 2 && !hittable(s->target)) {
            if (managementType == 3) {
                s->active = 0;
                continue;
            }
            reaim(control, object, s);
        }
        char text[40];
        std::snprintf(text, sizeof text, "%s_%d", name.c_str(), int(s->suffix));
        control->shootChild(FixedName::fromText(text, strnlen(text, 16)), s->target);
        s->active = 0;
    }
    return 0;
}

std::int32_t BattleMagicControlHitManage::onHit(BattleDamageSourceControl* control, std::int32_t chara) {
    // The type is 0 until the first update has loaded it, so earlier hits add nothing.
    if (managementType != 3 || control == nullptr) return 0;
    // A hit on the current target goes to the head of the list, where it has no predecessor to
    // wait for.
    const bool front = chara == control->targetHandle();
    if (!append(chara, 0.0f, front)) {
        state = 2;
        return 0;
    }
    Shot* s = front ? first : last;
    s->scheduled = 0;
    s->suffix = 0;
    return 0;
}

}  // namespace vireo::battle
