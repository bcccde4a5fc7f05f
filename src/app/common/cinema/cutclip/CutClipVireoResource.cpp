/*
 * Carries out the one numbered command that a clip record holds: loads and releases, script calls,
 * actor actions, a proxy's new names or group visibility. Enter starts the command, and for 1 to 3
 * and 9 the waiting state stays at 2 until an update finds the loaders idle or gets the script's
 * answer. Command 10 only leaves a bind mode and names on the proxy, so it must run before the
 * bind clip that reads them. The clip's value is the script result of commands 4 and 13, and 0 for
 * the others.
 */
#include <app/common/cinema/cutclip/CutClipVireoResource.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
constexpr const char* kSource = "CutClipVireoResource";
constexpr std::uint32_t kRoleEvent = 20;

// Null while there is no cinema controller, so callers test it before use.
CinemaServices* services() {
    CinemaController* cinema = controller();
    return cinema ? &cinema->services() : nullptr;
}

}  // namespace

// Takes at most 15 characters into a zeroed name, so a field without a terminator still ends in a
// zero.
FixedName VireoResourceClipData::Name(const std::uint8_t* record) {
    FixedName name{};
    std::memcpy(name.chars, record + kName, 15);
    return name;
}

// A leading minus means hide: "-12" gives group 12 with show false, and "07" gives group 7 with
// show true. An empty text, a lone minus, "3a" and "--3" are refused. On refusal group is
// unchanged, but show may already have been set.
bool VireoResourceClipData::ParseGroup(const char* text, std::int32_t& group, bool& show) {
    show = true;
    if (*text == '-') {
        show = false;
        ++text;
    }
    if (*text == '\0') return false;
    std::int32_t value = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
        value = value * 10 + (*text - '0');
        // Tested after each digit, so value stays small and a long run of digits cannot overflow
        // it.
        if (value >= kGroups) return false;
    }
    group = value;
    return true;
}

void VireoResourceClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::uint32_t command = Sched::ReadU32(record_ + Record::kCommand);
    const FixedName name = Record::Name(record_);
    CinemaServices* game = services();
    std::int32_t result = 0;
    switch (command) {
        case 1:
        case 2:
        case 3:
            if (game) {
                if (command == 1) game->requestCharaLoad(name);
                if (command == 2) game->requestFieldCharaLoad(name);
                if (command == 3) game->requestBgSetLoad(name);
            }
            // Set even without services; the first update then clears it, so the clip does not
            // wait for a load nobody was asked for.
            SetWaiting(2);
            break;
        case 4:
            if (game) game->callScriptMethod(name, &result);
            break;
        case 5:
            if (game) game->requestCharaRelease(name);
            break;
        case 6:
            if (game) game->requestLoaderCommand53(name);
            break;
        case 7:
        case 8: {
            // No cinema context plays actions of its own yet: the cinema API plays and stops them.
            const std::int32_t index = CutCharacterListener::resolveCinemaActor(parameter.GetActor(GetActorIndex()));
            if (index < 0) break;
            if (command == 7)
                api::PlayActorAction(index, name, nullptr);
            else
                api::SendActorCommand96(index, name, 0);
            break;
        }
        case 9:
            // The script is not called here; OnUpdate makes the first call.
            SetWaiting(2);
            break;
        case 10: {
            Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
            auto* proxy = isProxyActor(parameter, actor) ? dynamic_cast<VireoProxyActor*>(actor) : nullptr;
            if (!proxy) break;
            // The script may rename the character and spec the proxy binds.
            FixedName character{}, spec{};
            // The record's names are the starting values handed to the script. Without a readable
            // block both start empty.
            if (const std::uint8_t* block = proxy->nameBlock(2 * VireoProxyActor::kNameBytes)) {
                std::memcpy(spec.chars, block, VireoProxyActor::kNameBytes - 1);
                std::memcpy(character.chars, block + VireoProxyActor::kNameBytes, VireoProxyActor::kNameBytes - 1);
            }
            if (game && game->callScriptNamePair(name, &character, &spec)) {
                // Tells the bind clip to use the two names stored below instead of the record's.
                proxy->bindMode = VireoProxyActor::kBindByNamePair;
                proxy->characterName = character;
                proxy->specName = spec;
                break;
            }
            // The bind clip ends itself on this mode without borrowing a character.
            proxy->bindMode = VireoProxyActor::kBindNothing;
            if (proxy->GetId() != 0xFFFFFFFFu) {
                // No answer: the proxy is hidden, as the script-call command hides its actor.
                Plugins::ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
                if (characters) characters->SetVisible(this, actor, false);
            }
            break;
        }
        case 12: {
            std::int32_t group = 0;
            bool show = true;
            if (!Record::ParseGroup(name.c_str(), group, show)) {
                // The text comes from the schedule: anything but a group number is refused.
                reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                                 "VireoResourceClip: visibility group <%s> is not a group number 0-31", name.c_str());
                break;
            }
            // ParseGroup accepts "0" and "-0" as numbers, but group 0 cannot be switched, so it
            // stops here.
            if (group == 0) {
                debugPrintf("[can't value = 0 / TRIG_TYPE_VISIBLE_GROUP]\n");
                break;
            }
            // A proxy is reached through its cinema actor index, other actors through the scene
            // object bound to them. The break keeps a proxy without a cinema actor from falling
            // through to the second way.
            if (isProxyActor(parameter, parameter.GetActor(GetActorIndex()))) {
                const std::int32_t index = CutCharacterListener::resolveCinemaActor(parameter.GetActor(GetActorIndex()));
                if (index >= 0) api::SendActorCommand192Tagged(index, group, show ? 1 : 0);
                break;
            }
            const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
            if (object != -1) scene::api::PostCommand192Tagged(object, group, show ? 1 : 0);
            break;
        }
        case 13:
            // Makes the same call as command 4, but here a false return also hides the actor.
            if (game && !game->callScriptMethod(name, &result)) {
                // No answer: the schedule's character listener hides the actor.
                Plugins::ICutCharacterListener* characters = holder_ ? holder_->GetCharacterListener() : nullptr;
                Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
                if (characters && actor) characters->SetVisible(this, actor, false);
            }
            break;
        default:  // 11 is no command either
            debugPrintf("[vireo resource clip: unknown command]\n");
            break;
    }
    // Every case reaches this line, so commands without a script result set the value to 0. Only
    // the low 16 bits are kept: 65537 becomes 1 and -1 becomes 65535.
    SetValue(static_cast<std::uint16_t>(result));
}

void VireoResourceClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (GetWaiting() != 2) return;
    const std::uint32_t command = Sched::ReadU32(record_ + Record::kCommand);
    CinemaServices* game = services();
    if (command >= 1 && command <= 3) {
        // The question covers the loaders as a whole and names no request, so other loads in
        // progress can prolong the wait. Without services the wait ends at once.
        if (!game || game->loadersIdle()) SetWaiting(0);
    } else if (command == 9) {
        std::int32_t answer = 0;
        // Repeated on each update until the script call returns true, so the method may run many
        // times. Only that return value matters; the number in answer is not passed on, and the
        // clip's value stays as enter set it.
        if (!game || game->callScriptMethod(Record::Name(record_), &answer)) SetWaiting(0);
    }
}

}  // namespace vireo::cinema::cutclip
