/*
 * Turns schedule clips into requests to the pack and character listeners that holder_ provides. A
 * load is requested on entry and, once accepted, marks the clip as waiting; each update then polls
 * the listener until it reports ready. An unload is sent from an update instead, once per entry,
 * and is not followed up. Model creation and deletion are single calls on entry. Without a holder
 * or the matching listener no request goes out.
 */
#include <Kiva/Engine/Cut/Plugins/LoadClips.h>

#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutPackListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {


// A 16-byte name field as text; a full field has no terminator of its own.
struct Name {
    char text[17] = {};
    explicit Name(const std::uint8_t* field) { std::memcpy(text, field, 16); }
};

// Chooses the record's form: when set, two 16-byte names at 20 and 36 are used; otherwise the u16
// at 16 is a pack id to be resolved to a name.
bool Direct(const std::uint8_t* record) { return (record[18] & LoadClipRecord::kDirect) != 0; }

Sched::ResourceReference::ResourceNode* NodeOf(Sched::ResourceReference* reference) {
    return reference ? reference->GetResourceNode() : nullptr;
}

// The data pack's name, or false (logged) when the id names no pack.
bool PackName(Sched::ResourceReference* reference, std::uint16_t id, std::string& out) {
    char name[256];
    if (!reference || !reference->GetDataPackName(id, name, sizeof name)) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR][LoadClip] 不正なPackIDです(=%d)", id);
        return false;
    }
    // Written on success only, so a failed lookup leaves the caller's string as it was.
    out = name;
    return true;
}

}  // namespace

void RegistLoadClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("LoadClip", &Sched::CreateClip<LoadClip>);
    clips.Regist("UnloadClip", &Sched::CreateClip<UnloadClip>);
    clips.Regist("CreateModelClip", &Sched::CreateClip<CreateModelClip>);
    clips.Regist("DeleteModelClip", &Sched::CreateClip<DeleteModelClip>);
}

void LoadClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Both members are reset so that entering the clip again does not inherit a finished state or
    // an old pack name.
    done_ = false;
    requested_.clear();
    const Name first(record_ + 20), second(record_ + 36);
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[TRY][LoadClip] LoadResources Request Success in Direct(%s - %s)", first.text, second.text);
    ICutPackListener* packs = holder_ ? holder_->GetPackListener() : nullptr;
    if (!packs) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    if (Direct(record_)) {
        // Kept in a member because OnUpdate polls with the same name in later calls, when the
        // local Name objects are gone.
        requested_ = second.text;
        if (packs->QueryPack0(this, actor, reference, first.text, requested_.c_str(), NodeOf(reference))) {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[OK][LoadClip] LoadResources Request Success in Direct(%s - %s)", first.text, requested_.c_str());
            // Set only after the listener accepts the request; OnUpdate puts it back to 0 when the
            // load is ready.
            SetWaiting(2);
        } else {
            ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR][LoadClip] 不正なLoadPackのリクエストに失敗(%s - %s)", first.text, requested_.c_str());
        }
        return;
    }
    if (!PackName(reference, Sched::ReadU16(record_ + 16), requested_)) {
        done_ = true;  // nothing was asked for: nothing to wait for
        return;
    }
    if (packs->QueryPack0Short(this, actor, reference, requested_.c_str(), NodeOf(reference))) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[OK][LoadClip] LoadResources Request Success(%s - %s)", first.text, requested_.c_str());
        SetWaiting(2);
    } else {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR][LoadClip] 不正なLoadPackのリクエストに失敗(%s)", requested_.c_str());
    }
}

// Polls once per update until done_ is set. A refused request leaves done_ false, so it is polled
// as well, though the clip is not marked as waiting.
void LoadClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (done_) return;
    ICutPackListener* packs = holder_ ? holder_->GetPackListener() : nullptr;
    if (!packs) {
        // Losing the listener ends the wait, but done_ stays false, so polling resumes if a
        // listener is there on a later update.
        SetWaiting(0);
        return;
    }
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    // The query must take the same form as the request made on entry. The temporary Name lives
    // until the end of this full expression, so its text pointer is valid only during the call.
    const bool ready =
        Direct(record_)
            ? packs->QueryPack2(this, actor, reference, Name(record_ + 20).text, requested_.c_str(), NodeOf(reference))
            : packs->QueryPack2Short(this, actor, reference, requested_.c_str(), NodeOf(reference));
    if (ready) {
        SetWaiting(0);
        done_ = true;
    }
}

void UnloadClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    done_ = false;
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[UnloadClip] enter");
}

// Sends the request at the first update that has both a listener and a usable pack name; until
// then done_ stays false and each update tries again.
void UnloadClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (done_) return;
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[UnloadClip] idle");
    ICutPackListener* packs = holder_ ? holder_->GetPackListener() : nullptr;
    if (!packs) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    if (Direct(record_)) {
        packs->QueryPack1(this, actor, reference, Name(record_ + 20).text, Name(record_ + 36).text, NodeOf(reference));
    } else {
        // A local string is enough here, unlike in LoadClip, because no later update asks about
        // this pack.
        std::string name;
        if (!PackName(reference, Sched::ReadU16(record_ + 16), name)) return;  // tried again next update
        packs->QueryPack1Short(this, actor, reference, name.c_str(), NodeOf(reference));
    }
    // Set whatever the listener did with the request, so one entry sends it at most once.
    done_ = true;
}

void CreateModelClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // The clip neither waits for the model nor keeps any state about it; the listener gets the
    // clip itself and the actor it runs on.
    if (ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr)
        characters->CreateModel(this, parameter.GetActor(GetActorIndex()));
}

void DeleteModelClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Like creation, this is a single call on entry with no wait, so nothing here tells when the
    // model is gone.
    if (ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr)
        characters->DeleteModel(this, parameter.GetActor(GetActorIndex()));
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
