/*
 * Plays a looping sound for each placed character near the listener and counts how many nodes need
 * each kind's bank. A character acquires a node, passes its position to updateNode and releases
 * the node when done; the node then moves from active_ to fading_, where update lets it fade and
 * drops it. A use is given back at that drop, not at the release, so the bank outlives the fade.
 * update also clears finished bank requests, which updateNode waits for before it starts a sound.
 */
#include "FieldNpcSeManager.h"

#include "FieldApiFrame.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::field {
namespace {

constexpr float kTicksPerSecond = 300000.0f;
FieldNpcSeSound* gSound = nullptr;

FieldNpcSeSound* sound() {
    if (!gSound) api::sayAbsentOnce("the placed characters' sounds");
    return gSound;
}

}  // namespace

void setFieldNpcSeSound(FieldNpcSeSound* s) { gSound = s; }

FieldNpcSeManager::FieldNpcSeManager() { init(); }

FieldNpcSeManager::~FieldNpcSeManager() { clear(); }

void FieldNpcSeManager::resolveRows() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    const ds::Datasheet* sheet = hooks.residentSheet ? hooks.residentSheet(kResidentSheet) : nullptr;
    for (std::int32_t k = 0; k < kKindCount; ++k) {
        Kind& kind = kinds_[k];
        kind.hasRow = false;
        char key[16];
        std::snprintf(key, sizeof key, "fld_npc_se%02d", k);
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet ? sheet->body().findRow(FixedName::fromText(key), &size) : nullptr;
        // A usable row holds a float range at byte 0 and a text offset in bytes 8 to 11, so
        // anything under 12 bytes counts as no row.
        if (!row || size < 12) continue;
        std::uint32_t nameOffset = 0;
        std::memcpy(&kind.range, row, sizeof kind.range);
        std::memcpy(&nameOffset, row + 8, sizeof nameOffset);
        const char* name = sheet->text(nameOffset);
        kind.name = FixedName::fromText(name ? name : "");
        kind.hasRow = true;
    }
    for (Node& node : active_) {
        if (!kinds_[node.kind].hasRow) continue;
        node.range = kinds_[node.kind].range;
        node.name = kinds_[node.kind].name;
    }
}

// Forgets nodes, use counts and requests without stopping a sound or unloading a bank, so a
// manager already in use needs clear first.
void FieldNpcSeManager::init() {
    active_.clear();
    fading_.clear();
    for (Kind& kind : kinds_) kind = Kind{};
    banksSuspended_ = 0;
    lastPaused_ = 0;
    resolveRows();
}

void FieldNpcSeManager::loadBank(std::int32_t k) {
    if (FieldNpcSeSound* s = sound()) kinds_[k].request = s->requestBank(kinds_[k].name, 1);
}

void FieldNpcSeManager::unloadBank(std::int32_t k) {
    if (FieldNpcSeSound* s = sound()) s->requestBank(kinds_[k].name, 0);
}

// A count of -1 means the kind is unused; the first use asks for its bank and sets 1. A node taken
// back from fading still holds its use, so it adds none: with one node the count stays 1 through
// release and return, and falls only when update drops the node.
void FieldNpcSeManager::countUse(std::int32_t k, bool tookBack) {
    Kind& kind = kinds_[k];
    if (kind.uses == -1) {
        if (!banksSuspended_ && kind.hasRow) loadBank(k);
        kind.uses = 1;
    } else if (!tookBack) {
        ++kind.uses;
    }
}

FieldNpcSeManager::Node* FieldNpcSeManager::acquire(std::int32_t k, const void* owner) {
    // The kind comes from placement data.
    if (k < 0 || k >= kKindCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "resident.xlsに配置キャラSEの情報追加してなくないですか？（%d）", k);
        return nullptr;
    }
    const Kind& kind = kinds_[k];
    Node* result = nullptr;
    bool tookBack = false;
    if (!kind.hasRow) {
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "resident.xlsに配置キャラSEの情報追加してなくないですか？（%d）", k);
    } else {
        // The owner is matched by address and kind. Splicing a std::list keeps the element in
        // place, so the owner gets the same node back with its sound still playing, and the volume
        // rises again from where the fade had brought it.
        for (auto it = fading_.begin(); it != fading_.end(); ++it) {
            if (it->owner != owner || it->kind != k) continue;
            it->fading = 0;
            if (FieldNpcSeSound* s = sound(); s && it->sound) s->setVolume(it->sound, 1.0f, kReturnSeconds);
            active_.splice(active_.begin(), fading_, it);
            result = &active_.front();
            tookBack = true;
            break;
        }
        if (!result) {
            Node node;
            node.kind = k;
            node.range = kind.range;
            node.name = kind.name;
            node.owner = owner;
            active_.push_front(node);
            result = &active_.front();
        }
    }
    countUse(k, tookBack);
    return result;
}

// A node that is not in active_, such as one already released, is left alone. Without a valid
// sound there is nothing to fade, and the next update drops the node.
void FieldNpcSeManager::release(Node* node) {
    if (!node) return;
    for (auto it = active_.begin(); it != active_.end(); ++it) {
        if (&*it != node) continue;
        FieldNpcSeSound* s = sound();
        if (s && node->sound && s->isValid(node->sound)) {
            s->setVolume(node->sound, 0.0f, kFadeSeconds);
            node->fadeLeft = kFadeSeconds;
            node->fading = 1;
        }
        fading_.splice(fading_.end(), active_, it);
        return;
    }
}

void FieldNpcSeManager::updateNode(Node* node, const float p[3]) {
    FieldNpcSeSound* s = sound();
    if (!node || !s) return;
    float listener[3] = {};
    if (!s->listenerPosition(listener)) return;
    const float dx = p[0] - listener[0], dy = p[1] - listener[1], dz = p[2] - listener[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (node->sound && s->isValid(node->sound)) {
        // At exactly the range a playing sound goes on and a silent node stays silent, since
        // stopping needs range < d and starting needs d < range.
        if (node->range < d) {
            s->stop(node->sound, 0.0f);
            node->sound = 0;
        } else {
            s->moveTo(node->sound, p);
        }
        return;
    }
    node->sound = 0;
    if (node->fading || !(d < node->range)) return;
    // A nonzero request means the kind's bank is still loading; the start is tried again at the
    // next call.
    if (banksSuspended_ || kinds_[node->kind].request != 0) return;
    // The program's random source, in [0, 1) (24 bits, so the float never rounds up to 1).
    const float start = float(Gf::randomUint() >> 8) * (1.0f / 16777216.0f) * 1000.0f;
    node->sound = s->play3d(node->name, p, start, node->range);
}

void FieldNpcSeManager::update(std::int64_t frameTicks) {
    FieldNpcSeSound* s = sound();
    // With no sound service the request is cleared too, so a kind does not wait for an answer that
    // cannot come.
    for (Kind& kind : kinds_)
        if (kind.request != 0 && (!s || !s->isRequestPending(kind.request))) kind.request = 0;

    // At 300000 ticks a second, the 2 second fade lasts 600000 ticks; a negative frame time counts
    // as 0.
    const float seconds = float(frameTicks > 0 ? frameTicks : 0) / kTicksPerSecond;
    for (auto it = fading_.begin(); it != fading_.end();) {
        it->fadeLeft -= seconds;
        const bool valid = s && it->sound && s->isValid(it->sound);
        if (valid && it->fadeLeft > 0.0f) {
            ++it;
            continue;
        }
        if (valid) s->stop(it->sound, 0.0f);
        Kind& kind = kinds_[it->kind];
        if (kind.uses <= 0) {
            // A fading node should still hold a use. If the count is already gone, this is
            // reported and the count is left as it is, so it cannot run below -1.
            reportDebugError(nullptr, __FILE__, __LINE__, 0, "配置キャラSEの参照リファレンスおかしいです（%.16s）。", it->name.chars);
        } else if (--kind.uses == 0) {
            unloadBank(it->kind);
            kind.uses = -1;
        }
        it = fading_.erase(it);
    }

    const std::uint8_t paused = s && s->guiPaused() ? 1 : 0;
    // Pause and resume are sent on a change of the GUI state, not on each update.
    if (paused != lastPaused_) {
        lastPaused_ = paused;
        for (Node& node : active_) {
            if (!node.sound) continue;
            if (paused)
                s->pause(node.sound);
            else
                s->resume(node.sound);
        }
    }
}

void FieldNpcSeManager::clear() {
    // Reads gSound directly, so clearing or destroying a manager without a sound service does not
    // report the absence.
    FieldNpcSeSound* s = gSound;
    for (std::list<Node>* list : {&active_, &fading_})
        for (Node& node : *list)
            if (s && node.sound) s->stop(node.sound, 0.0f);
    active_.clear();
    fading_.clear();
    for (std::int32_t k = 0; k < kKindCount; ++k) {
        if (kinds_[k].uses != -1 && s) s->requestBank(kinds_[k].name, 0);
        kinds_[k].uses = -1;
        kinds_[k].request = 0;
    }
}

void FieldNpcSeManager::suspendBanks() {
    banksSuspended_ = 1;
    for (std::int32_t k = 0; k < kKindCount; ++k) {
        if (kinds_[k].uses == -1) continue;
        unloadBank(k);
        if (kinds_[k].uses == 0) kinds_[k].uses = -1;
    }
}

// Kinds first used during the suspension were counted without a load, so every kind in use is
// asked for here.
void FieldNpcSeManager::resumeBanks() {
    banksSuspended_ = 0;
    for (std::int32_t k = 0; k < kKindCount; ++k)
        if (kinds_[k].uses != -1) loadBank(k);
}

// The active nodes stay, without sounds, while the use counts are dropped. reacquireBanks later
// counts those nodes again, which asks for each kind's bank at its first node unless banks are
// suspended.
void FieldNpcSeManager::stopAllSounds() {
    FieldNpcSeSound* s = sound();
    for (Node& node : active_) {
        if (s && node.sound) s->stop(node.sound, 0.0f);
        node.sound = 0;
    }
    for (std::int32_t k = 0; k < kKindCount; ++k) {
        if (kinds_[k].uses == -1) continue;
        unloadBank(k);
        kinds_[k].uses = -1;
    }
}

void FieldNpcSeManager::reacquireBanks() {
    for (const Node& node : active_) countUse(node.kind, false);
}

bool FieldNpcSeManager::isActive(const Node* node) const {
    for (const Node& n : active_)
        if (&n == node) return true;
    return false;
}

}  // namespace vireo::field
