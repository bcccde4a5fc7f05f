/*
 * Turns one binary record into a running effect, sound or motion and takes it down again when the
 * clip ends. OnEnter resolves the actor and slot, then either hands over to enterMotionEffect or
 * fills the resource, sound and slot fields and calls play(), which OnUpdate calls again whenever
 * a random wait runs out. The effect and cinema actor ids carry what was started to OnExit and the
 * destructor, with -1 meaning there is nothing to end. Game lookups go through one shared world
 * pointer, so it has to be set before a clip enters.
 */
#include <app/common/cinema/cutclip/VireoActionEffectClip.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/sound/SoundInterface.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstdio>
#include <cstring>

namespace vireo::cinema::clip {

namespace {

// Borrowed, not owned: nothing here deletes it, so it must outlive the clips that use it or be set
// back to null first.
ActionEffectWorld* gWorld = nullptr;

// A text of the record from `offset` up to the repeat bounds, at most 15 characters.
FixedName text(const std::uint8_t* record, std::size_t offset) {
    // Zeroed characters keep the result terminated however few bytes are copied. With the bounds
    // at byte 40, offset 24 leaves 16 bytes of room and copies 15, while offset 26 copies 14.
    FixedName name{};
    const std::size_t room = SVireoActionEffectClip::kLowerBound - offset;
    std::memcpy(name.chars, record + offset, room < 15 ? room : 15);
    return name;
}

// "%s..." composed only when it fits 15 characters; empty otherwise.
template <class... A>
FixedName compose(const char* format, A... args) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, format, args...);
    FixedName name{};
    // An overlong name comes back empty instead of cut, since a cut name could match another
    // definition. "sword01" and "hit" give "sword01_hit", 11 characters, which fits.
    if (n < 0 || n > 15) return name;
    std::memcpy(name.chars, line, static_cast<std::size_t>(n));
    return name;
}

bool contains(const FixedName& name, const char* part) { return std::strstr(name.c_str(), part) != nullptr; }

}  // namespace

void setActionEffectWorld(ActionEffectWorld* world) { gWorld = world; }

// The first text byte picks the form: '@' takes the rest literally, '#' skips a tag letter as
// well, and anything else is a suffix to the item name. "#hslash" adds 0x10 to the flags and
// yields "slash". Flags are only ORed in, so the caller must initialise them.
FixedName SVireoActionEffectClip::EffectName(const std::uint8_t* record, const FixedName& item, std::uint32_t* flags) {
    const char prefix = static_cast<char>(record[kPrefix]);
    if (prefix == '@') return text(record, kPrefix + 1);
    if (prefix == '#') {
        switch (record[kTag]) {
            case 'h': *flags |= 0x10; break;
            case 's': *flags |= 0x8; break;
            case 'b': *flags |= 0x18; break;
            default: break;
        }
        return text(record, kPrefix + 2);
    }
    return compose("%s_%s", item.c_str(), text(record, kText).c_str());
}

// The 0.5 lets draws just under 1 reach the full difference of the bounds. With bounds 10 and 40
// the width is 30.5, so a draw of 0.5 gives 15.25, cut to 15 frames or 150150 ticks, and a draw of
// 0.99 gives 30 frames.
std::int64_t SVireoActionEffectClip::RepeatWait(const std::uint8_t* record, float draw) {
    const float width = static_cast<float>(Sched::ReadU16(record + kUpperBound)) -
                        static_cast<float>(Sched::ReadU16(record + kLowerBound)) + 0.5f;
    const std::int64_t frames = static_cast<std::int64_t>(draw * width);
    // An upper bound below the lower one makes the product negative; it counts as no wait.
    return (frames > 0 ? frames : 0) * kTicksPerFrame;
}

std::int32_t SVireoActionEffectClip::MotionBit(const FixedName& motion) {
    // The length test comes first so that a short name is never judged by its padding. "abcde3"
    // gives 3.
    if (std::strlen(motion.c_str()) < 6) return -1;
    const char c = motion.chars[5];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

std::int32_t VireoActionEffectClip::GetEndTime() const { return cutclip::spanEndTime(record_); }

VireoActionEffectClip::~VireoActionEffectClip() {
    // An effect that OnExit kept still has its id here, so it lasts no longer than the clip
    // object.
    if (effect_ != -1) effect::finishEffect(effect_);
    if (sound_.isPlaying()) sound_.stop(0.0f);
    sound_.reset();
}

void VireoActionEffectClip::drawWait() { remaining_ = Record::RepeatWait(record_, Gf::randomFloat()); }

// Used for the first start and for each repeat, so it reads only fields that OnEnter has settled.
// Effect and sound are independent: an empty name skips that half.
void VireoActionEffectClip::play() {
    if (resource_.chars[0] != '\0') {
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = resource_;
        info.bindHandle = object_;
        info.slot = slot_;
        info.flags = flags_;
        info.leafId = resourceIndex_;
        effect_ = effect::playEffect(info);
        // ownName_ is set only when the resource was found without a definition. The effect is
        // then relabelled with the requested name and its leaf index cleared to -1, which needs a
        // live effect id.
        if (effect_ != -1 && ownName_.chars[0] != '\0') {
            effect::setEffectResourceName(effect_, ownName_);
            effect::setEffectLeafIndex(effect_, -1);
        }
    }
    if (soundName_.chars[0] != '\0') {
        static const FixedName kBodyCenter = FixedName::fromText("body_center");
        sound::playGeneralBoundToActorPart(&sound_, soundName_, static_cast<std::uint32_t>(object_), slot_, kBodyCenter,
                                           0.0f, player_ ? 0 : 1);
    }
}

std::int32_t SVireoActionEffectClip::MotionStopMode(std::int32_t cinemaActor, bool cutShort) {
    namespace capi = ::vireo::cinema::api;
    // The actor's flags are read only for a cut-short end; a normal end gives 1 at once.
    const bool held = cutShort && capi::TestActorValue(cinemaActor, 7) &&
                      (capi::TestActorValue(cinemaActor, 8) || capi::TestActorValue(cinemaActor, 9));
    return held ? 5 : 1;
}

// Finds the motion in two steps: the definition's sound yields a motion name whose digit selects a
// mask bit, then numbered variants of the effect name are searched for one that has this bit. A
// failed step returns with cinemaActor_ still -1, so OnExit has no motion to stop.
void VireoActionEffectClip::enterMotionEffect(Sched::ClipParameter& parameter, ActionEffectWorld& world) {
    FixedName name = text(record_, Record::kText);
    if (name.chars[0] == '@') name = text(record_, Record::kText + 1);
    ActionEffectDefinition definition;
    if (!world.findEffectDefinition(name, &definition) || definition.sound.chars[0] == '\0') return;
    const FixedName soundMotion = world.soundMotionName(definition.sound);
    // A motion name without a digit in its sixth place selects no bit of a slot mask.
    const std::int32_t bit = Record::MotionBit(soundMotion);
    if (bit < 0) return;
    FixedName motion{};
    // The first match wins, because a filled motion ends the loop. For bit 2 a variant needs mask
    // 0x4, and its sound field serves as the motion name. Names over 12 characters leave no room
    // for "fm0" and compose to empty.
    for (std::int32_t i = 0; i < 5 && motion.chars[0] == '\0'; ++i) {
        const FixedName candidate = compose("%sfm%d", name.c_str(), i);
        ActionEffectDefinition d;
        if (candidate.chars[0] == '\0' || !world.findEffectDefinition(candidate, &d)) continue;
        if ((d.slotMask >> bit) & 1u && d.sound.chars[0] != '\0') motion = d.sound;
    }
    if (motion.chars[0] == '\0') return;
    const std::int32_t index = CutCharacterListener::resolveCinemaActor(parameter.GetActor(GetActorIndex()));
    if (index < 0 || !world.playCinemaMotion(index, motion, Record::kMotionPlayFlags)) return;
    cinemaActor_ = index;
    motion_ = motion;
}

void VireoActionEffectClip::OnEnter(Sched::ClipParameter& parameter) {
    const std::uint8_t revision = type_.Version();
    ClipBase::OnEnter(parameter);
    object_ = cutclip::boundSceneActor(parameter, GetActorIndex());
    if (object_ == -1 || !gWorld) return;
    ActionEffectWorld& world = *gWorld;
    // The byte is signed: 0xFF reads as -1 and plays nothing, 0 to 3 are slots, and anything above
    // 3 selects the motion mode.
    std::int32_t slot = static_cast<std::int8_t>(record_[Record::kSlot]);
    if (slot > 3) {
        enterMotionEffect(parameter, world);
        return;
    }
    if (slot < 0) return;
    player_ = world.isPlayerCharacter(object_);
    if (effect::getEffectManagerMode() != 0 && player_) {
        const std::int32_t value = world.styleValue(object_);
        const std::int32_t battle = world.battleStyleIndex(), database = db::getCurrentStyleIndex();
        // A style value of 10 or more replaces the slot outright. Otherwise the database's current
        // style owns the first ten slots and the other styles follow in order: with database style
        // 2 and battle style 0, slot 1 becomes 1 + 10 * (0 + 1) = 11; with battle style 1 it
        // becomes 21.
        if (value >= 10)
            slot = value;
        else if (battle != database)  // ten slots a style
            slot += 10 * (battle + (battle < database ? 1 : 0));
    }
    // The adjusted slot must be one the actor has.
    FixedName item{};
    if (!world.heldItemName(object_, slot, &item)) return;
    // An empty hand of a character whose weapon is its model "w" names the character itself.
    FixedName model{};
    if (item.chars[0] == '\0' && world.weaponModel(object_, &model) && std::strcmp(model.c_str(), "w") == 0) {
        item = world.dataSheetName(object_);
        slot = 0;
    }
    if (item.chars[0] == '\0') return;
    slot_ = slot;
    const FixedName name = Record::EffectName(record_, item, &flags_);
    if (name.chars[0] == '\0') return;  // "%s_%s" longer than a name holds
    if (contains(name, "bndvfx")) flags_ |= Record::kBoundFlags;
    if (contains(name, "kiseki") || contains(name, "win")) followVisibility_ = false;
    ActionEffectDefinition definition;
    // A definition supplies both resource and sound. The fallback supplies a resource and its leaf
    // index, so such an effect plays without sound.
    if (world.findEffectDefinition(name, &definition)) {
        resource_ = definition.resource;
        soundName_ = definition.sound;
    } else {
        std::int32_t index = -1;
        if (!world.findEffectResource(name, &resource_, &index) || index == -1) return;
        resourceIndex_ = index;
        ownName_ = name;
    }
    // Records before revision 2 do not repeat, and an upper bound of 0 means a single play.
    if (revision >= 2 && Sched::ReadU16(record_ + Record::kUpperBound) != 0) {
        repeat_ = true;
        drawWait();
    }
    // Seeds the difference taken in OnUpdate, so time before this entry is not charged to the
    // first wait.
    lastElapsed_ = GetElapsed();
    play();
    if (revision >= 1 && record_[Record::kResident]) SetWaiting(2);
}

void VireoActionEffectClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    const std::int64_t elapsed = GetElapsed();
    if (repeat_) {
        remaining_ -= elapsed - lastElapsed_;
        // One update plays at most once, and time overrun is dropped because drawWait replaces the
        // remainder.
        if (remaining_ < 1) {
            play();
            drawWait();
        }
    }
    lastElapsed_ = elapsed;
    if (object_ != -1 && effect_ != -1 && followVisibility_ && gWorld)
        effect::setEffectActive(effect_, gWorld->isModelVisible(object_) ? 1 : 0, 0, 1);
}

void VireoActionEffectClip::OnExit(Sched::ClipParameter& parameter) {
    const std::uint8_t revision = type_.Version();
    ClipBase::OnExit(parameter);
    if (cutclip::endOption(parameter)) {
        // Cut short: nothing outlives the cutscene, kept or not.
        if (effect_ != -1) effect::destroyEffect(effect_);
        effect_ = -1;
        sound_.stop(0.0f);
    } else {
        if (sound_.isPlaying()) sound_.stop(0.06666667f);
        // A kept effect leaves effect_ set, which passes it on to the destructor.
        if (!(revision >= 1 && record_[Record::kKeep]) && effect_ != -1) {
            const Sched::Scheduler* scheduler = parameter.GetScheduler();
            if (scheduler && scheduler->GetStatus() == Sched::kPaused)
                effect::finishEffect(effect_);
            else
                effect::fadeOutEffect(effect_, 500.0f);
            effect_ = -1;
        }
    }
    // Runs on both kinds of end, since the motion mode uses neither effect_ nor the keep option.
    if (cinemaActor_ != -1 && gWorld)
        gWorld->stopCinemaMotion(cinemaActor_, motion_, Record::MotionStopMode(cinemaActor_, cutclip::endOption(parameter)));
    cinemaActor_ = -1;
    motion_ = FixedName{};
}

}  // namespace vireo::cinema::clip
