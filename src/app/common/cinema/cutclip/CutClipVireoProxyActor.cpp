/*
 * Lends characters from the cinema actor pool to proxy actors and takes them back. The bind clip's
 * enter reads names and options from the proxy's record and borrows the character; its updates
 * then wait for the scene object and the engine actor before binding the proxy. The unbind clip
 * and the end of the schedule share one routine that releases the character and unbinds the proxy.
 * A filled boundName marks a loan from the moment the character is borrowed, so one that never
 * became ready can still be found and returned.
 */
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaListeners.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <atomic>
#include <cstring>

namespace vireo::cinema::cutclip {

// Two accepted marks of a binding extension, compared as 16 raw bytes. Either one makes the
// extension readable, but only the first also makes its scale count.
const std::uint8_t kExtensionTagA[16] = {0x26, 0x4E, 0x12, 0x1C, 0xCF, 0xB5, 0x43, 0xB8,
                                         0x9A, 0x54, 0xE9, 0x15, 0x9B, 0x72, 0x36, 0x68};
const std::uint8_t kExtensionTagB[16] = {0x17, 0x4C, 0x52, 0xC5, 0x8B, 0x97, 0xEF, 0xB7,
                                         0x37, 0xAB, 0xAB, 0xD4, 0xA6, 0x83, 0xB9, 0x59};

namespace {

constexpr const char* kSource = "CutClipVireoProxyActor";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::uint32_t kForgottenUnbind = 0x8014;
constexpr std::size_t kNameBlock = 32;       // spec and character names
constexpr std::size_t kExtensionBlock = 64;  // with the extension and its tag
// One flag for each notice. exchange returns the old value, so only the first caller sees false
// and prints.
std::atomic<bool> gEffectSaid{false};
std::atomic<bool> gWeaponSaid{false};
std::atomic<bool> gHandBackSaid{false};

// Stops at the first zero or at FixedName::kMaxLength, so a name without a terminator has a
// bounded read. The caller must already have checked that the record holds the field.
FixedName nameAt(const std::uint8_t* bytes) {
    return FixedName::fromText(reinterpret_cast<const char*>(bytes),
                               strnlen(reinterpret_cast<const char*>(bytes), FixedName::kMaxLength));
}

CinemaController* cinema() { return controller(); }

// The extension of a block read as kExtensionBlock bytes, or null without a known tag.
const std::uint8_t* extensionOf(const std::uint8_t* block, bool* tagA) {
    // Null means the record is too short for the full 64 bytes. tagA is left untouched then, so
    // the caller has to initialise it.
    if (!block) return nullptr;
    *tagA = std::memcmp(block + 48, kExtensionTagA, 16) == 0;
    const bool tagB = std::memcmp(block + 48, kExtensionTagB, 16) == 0;
    // The extension starts at 32 and its tag at 48, which leaves offsets 0-15 for the options.
    return (*tagA || tagB) ? block + 32 : nullptr;
}

// Translates option bytes into the pool's request bits; no extension gives 0. Bytes 0 and 6 set
// give 0x2 | 0x80 = 0x82. Bytes 3 and 4 are not pool flags: the bind clip's enter stores them on
// the proxy.
std::uint32_t poolFlags(const std::uint8_t* extension) {
    if (!extension) return 0;
    std::uint32_t flags = 0;
    if (extension[0]) flags |= 0x2;
    if (extension[1]) flags |= 0x4;
    if (extension[5]) flags |= 0x40;
    if (extension[6]) flags |= 0x80;
    // Read as signed, so values from 0x80 up are negative and do not set the flag. The bind clip
    // tests the byte in the same way.
    if (static_cast<std::int8_t>(extension[7]) > 0) flags |= 0x200;
    if (extension[8]) flags |= 0x8;
    if (extension[9]) flags |= 0x2000;
    return flags;
}

}  // namespace

// Bit 2 of the flag byte says that a name block exists. It starts at 36 with bit 0 clear, at 44
// with bit 0 alone and at 100 with bits 0 and 1. Flags 5 put it at 44, so a record of 80 bytes
// satisfies a request for 32 bytes (76) but not one for 64 (108).
const std::uint8_t* VireoProxyActor::nameBlock(std::size_t bytes) const {
    if (!record_) return nullptr;
    const std::uint8_t flags = record_[32];
    if (!(flags & 4)) return nullptr;
    const std::size_t offset = !(flags & 1) ? 36 : ((flags & 2) ? 100 : 44);
    const std::int16_t length = Sched::ReadS16(record_);
    // A negative length must be refused before the cast, which would turn it into a huge size that
    // passes the bounds test.
    if (length < 0 || offset + bytes > static_cast<std::size_t>(length)) return nullptr;
    return record_ + offset;
}

void VireoProxyActor::OnSchedule(Sched::Scheduler* scheduler) {
    // A character lent but never bound (its model never came) goes back the same way.
    if (!GetBoundActor() && boundName.isEmpty() && (!isEffectProxy() || !GetOwnVfxActor())) return;
    reportDebugError(nullptr, kSource, __LINE__, kForgottenUnbind,
                     "[ProxyActor] UnBindClipし忘れている。問題ないですか？ <%s-%s>\n", specName.c_str(),
                     characterName.c_str());
    // There is no clip here to supply a parameter, and the unbind routine needs one to reach the
    // scheduler's cinema context.
    Sched::ClipParameter parameter(scheduler);
    unbindProxyActor(parameter, this);
}

// Accepts plain engine proxies as well as the game's own. For a plain one game is null, so there
// is no lookup by name and the motion call is made.
void unbindProxyActor(Sched::ClipParameter& parameter, Sched::ProxyActor* proxy) {
    if (!proxy) return;
    auto* game = dynamic_cast<VireoProxyActor*>(proxy);
    if (proxy->GetFlag3()) {
        // The proxy's own effect actor: the effect layer that made it is not built, so there is
        // none to stop; the slot is cleared all the same.
        proxy->SetOwnVfxActor(nullptr);
        return;
    }
    CinemaController* controller = cinema();
    if (controller && (proxy->GetIActor() || (game && !game->boundName.isEmpty()))) {
        CinemaActorPool& pool = controller->actorPool();
        // The engine actor is the first key. The name is the fallback for a character that was
        // borrowed but whose engine actor never got bound.
        std::int32_t index = proxy->GetIActor() ? pool.findByKivaActor(proxy->GetIActor()) : -1;
        if (index < 0 && game && !game->boundName.isEmpty()) index = pool.findByName(game->boundName);
        if (index >= 0) {
            const std::int32_t object = pool.getSceneObject(index);
            if (object != -1) {
                if (!gHandBackSaid.exchange(true))
                    debugPrintf("[ProxyActor] the scene's hand-back calls (parts scale, wind, facial) are not built\n");
                if (!(game && game->keepMotion)) scene::api::PlayActorMotion(object, 0, -1, 1);
            }
            // A loan made through a context goes back through it, since the context keeps the list
            // of what it borrowed; the pool is used directly only without one.
            CinemaContext* context = cinemaContextOf(parameter.GetScheduler());
            if (context)
                context->releaseCharacter(index);
            else
                pool.release(index);
        }
    }
    // Cleared even when no pool entry was found, so the end of the schedule does not take this
    // proxy for an open loan.
    if (game) game->boundName = FixedName{};
    // Comes last because the lookup above starts from the engine actor the proxy still holds.
    if (proxy->GetBoundActor()) proxy->Unbind(proxy->GetBoundActor());
}

// Only reports and requests the end; it does not leave the caller, which must skip the lending
// itself. The force end also keeps OnUpdate from polling.
void VireoProxyActorBindClip::fail(const char* format, const FixedName& first, const FixedName& second) {
    reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, format, first.c_str(), second.c_str());
    SetForceEnd(true);
}

void VireoProxyActorBindClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);  // the engine's enter binds through the listener: not here
    // OnUpdate takes any index from 0 up as a loan waiting to be bound, so a value from an earlier
    // enter must not survive.
    cinemaActor_ = -1;
    words_[0] = words_[1] = 0;
    weaponPart_ = 0;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    auto* proxy = isProxyActor(parameter, actor) ? dynamic_cast<VireoProxyActor*>(actor) : nullptr;
    if (!proxy) {
        SetForceEnd(true);
        return;
    }
    if (proxy->isEffectProxy()) {
        if (!proxy->GetOwnVfxActor() && !gEffectSaid.exchange(true))
            debugPrintf("[ProxyActor] effect actors for proxies are not built: the effect proxy stays empty\n");
        return;
    }
    // Every name is read only where the record holds all of its 16 bytes.
    const std::uint8_t* block = proxy->nameBlock(kNameBlock);
    if (!block) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "[ProxyActor] 名前ブロックがレコードに収まっていない <%d>\n",
                         static_cast<int>(Sched::ReadS16(proxy->GetRecord())));
        SetForceEnd(true);
        return;
    }
    bool tagA = false;
    // Asked for separately with the larger size, so a record that holds just the two names still
    // binds, with default options.
    const std::uint8_t* extension = extensionOf(proxy->nameBlock(kExtensionBlock), &tagA);
    FixedName chara = nameAt(block + 16);
    FixedName spec = nameAt(block);
    if (proxy->bindMode == VireoProxyActor::kBindNothing) {
        SetForceEnd(true);
        return;
    }
    // The names stored on the proxy, as the resource clip's command 10 leaves them, take the place
    // of the record's.
    if (proxy->bindMode == VireoProxyActor::kBindByNamePair) {
        chara = proxy->characterName;
        spec = proxy->specName;
    }
    // The part number counts only when the schedule's own names are used; with a name pair the
    // same extension requests an ordinary character.
    const bool weapon = proxy->bindMode == VireoProxyActor::kBindBySchedule && extension &&
                        static_cast<std::int8_t>(extension[7]) > 0;
    bool failed = false;
    if (weapon) {
        weaponPart_ = static_cast<std::int8_t>(extension[7]);
        const db::DatabaseCharaHandle holder(chara);
        if (holder.isEmpty()) {
            fail("[ProxyActor] 武器をパチろうとしているのにキャラが生成されていません/DatabaseCharaHandle <%s-%s>\n", chara, spec);
        } else if (db::getCharaSceneObject(holder) == -1) {
            fail("[ProxyActor] 武器をパチろうとしているのにキャラが生成されていません/ObjectHandle <%s-%s>\n", chara, spec);
        } else {
            // The scene does not tell cinemas the model a character holds at a part yet: the
            // part reads as empty.
            if (!gWeaponSaid.exchange(true)) debugPrintf("[ProxyActor] held models are not offered to cinemas yet\n");
            fail("[ProxyActor] 武器をパチろうとしているのに武器をもっていません <%s-%s>\n", chara, spec);
        }
        failed = true;
    }
    CinemaController* controller = cinema();
    // A missing controller fails here too, which is why the lending code below can use it
    // unchecked.
    if (!failed && !(controller && controller->services().hasCharaSpec(spec))) {
        const CinemaContext* context = cinemaContextOfClip(this);
        debugPrintf("[ProxyActor] cutscene <%s> plays without its character <%s>: the data has no character spec <%s>\n",
                    context ? context->name.c_str() : "", chara.c_str(), spec.c_str());
        fail("[ProxyActor] Specが読み込めていない（spec名の後ろにスペースがあったりしませんか？） <%s-%s>\n", chara, spec);
        failed = true;
    }
    if (!failed) {
        std::uint32_t flags = poolFlags(extension);
        CinemaContext* context = cinemaContextOfClip(this);
        if (context && context->listener && context->listener->bindsWithRequestFlag()) flags |= 0x100;
        proxy->engineFlag = extension && extension[3] != 0;
        proxy->keepMotion = extension && extension[4] != 0;
        // The scale at offset 12 is read only under tag A; tag B or no extension means 1.0.
        listener_.setScale(extension && tagA ? Sched::ReadF32(extension + 12) : 1.0f);
        // The playing cinema keeps what it borrows (and gives back what its schedule forgot).
        if (context) {
            CinemaContext::CharacterRequest request;
            request.name = chara;
            request.spec = spec;
            request.flags = flags;
            cinemaActor_ = context->addCharacter(request);
        } else {
            cinemaActor_ = controller->actorPool().create(chara, spec, flags, 0);
        }
        if (cinemaActor_ >= 0) {
            chara_ = db::DatabaseCharaHandle(chara);
            // Recorded before any engine actor is bound, so the loan can be returned even if the
            // model never arrives.
            proxy->boundName = controller->actorPool().getName(cinemaActor_);
        }
    }
    // Stored after a failed attempt too, so later reports can name what was tried.
    proxy->specName = spec;
    proxy->characterName = chara;
    SetWaiting(2);
}

void VireoProxyActorBindClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    CinemaController* controller = cinema();
    if (IsForceEnd() || cinemaActor_ < 0 || chara_.isEmpty() || !controller) return;
    // Both this test and the engine actor test below simply return, leaving the waiting state at 2
    // so that a later update tries again.
    if (!db::isCharaSceneObjectCreated(chara_)) return;
    auto* proxy = dynamic_cast<VireoProxyActor*>(parameter.GetActor(GetActorIndex()));
    if (!proxy) return;
    CinemaActorPool& pool = controller->actorPool();
    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* engine = pool.getKivaActor(cinemaActor_);
    if (!engine) return;  // not ready: the scene object has no engine actor yet
    // A proxy that is already bound is reported, but the new bind still goes ahead.
    if (proxy->GetBoundActor())
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "[ProxyActor] 二度BindClipされています。どえりゃーヤバイ！！ <%s-%s>\n", proxy->boundName.c_str(),
                         proxy->specName.c_str());
    proxy->BindEngineActor(engine);
    Plugins::IClipListenerHolder* holder = GetListenerHolder();
    Plugins::ICutCharacterListener* characters = holder ? holder->GetCharacterListener() : nullptr;
    // Bytes 16-18 are read only for type versions above 1. Byte 16 says whether to set visibility,
    // byte 17 gives its value, and a non-zero byte 18 switches the model off.
    if (type_.Version() > 1 && characters) {
        if (record_[16] != 0 && pool.getSceneObject(cinemaActor_) != -1)
            characters->SetVisibleWithAttached(this, proxy, parameter.GetScheduler(), record_[17] != 0);
        if (record_[18] != 0) characters->SetModelActive(this, proxy, false);
    }
    SetWaiting(0);
}

void VireoProxyActorUnBindClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Sched::ProxyActor* proxy = nullptr;
    // Takes any engine proxy, whereas the bind clip insists on the game's class; the unbind
    // routine copes with both.
    if (auto* base = dynamic_cast<Sched::ActorBase*>(actor); base && isProxyActor(parameter, actor)) proxy = base->AsProxy();
    if (!proxy) {
        // A broken schedule: the clip names an actor that stands for nothing.
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "[ProxyActor] UnbindActorClip on a non-proxy actor <%d>\n",
                         static_cast<int>(GetActorIndex()));
        return;
    }
    unbindProxyActor(parameter, proxy);
}

}  // namespace vireo::cinema::cutclip
