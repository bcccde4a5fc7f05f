/*
 * Turns a play request into a load request and a command that starts the sound once the load has
 * ended. Each request gets a ticket from the registrant, wraps it in a command and hands that to
 * playOrRequest_, which tries it once and otherwise queues it; update then ticks and polls the
 * queue. A command goes from pending to started, and stays queued after that only while a listener
 * waits for the end of the sound. The queue owns its commands, and lock_ guards the queue and its
 * count.
 */
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/SoundReport.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/lazy/LazyPlayer.h>

#include <plat/os/Process.h>

#include <cstdio>

namespace vireo::sound::lazy {

namespace {
constexpr std::int32_t kRequestValue = 20;
constexpr std::uint32_t kQueueBytes = sizeof(PlayCommand*) * LazyPlayer::kQueueCapacity;
}  // namespace

void* PlayCommand::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void PlayCommand::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

// A limit of 0 means none. hasLimit_ keeps that apart, since timeLimit_ also reads 0 once a real
// limit has run out.
PlayCommand::PlayCommand(thread::LoadTicket* ticket, driver::ISoundService* service, IListener* listener,
                         float timeLimit)
    : service_(service), ticket_(ticket), listener_(listener), timeLimit_(timeLimit), hasLimit_(timeLimit != 0.0f) {
    if (!ticket) plat::os::fatal("vireo::sound::lazy::PlayCommand: no ticket");
}

// name() reads through the ticket, so the reference is held until the command itself goes.
PlayCommand::~PlayCommand() { ticket_->release(); }

// Counts down and stops at 0: a limit of 1.0 ticked by 0.4 gives 0.6, 0.2 and then 0, not a
// negative rest.
void PlayCommand::tick(float seconds) { timeLimit_ = seconds > timeLimit_ ? 0.0f : timeLimit_ - seconds; }

void PlayCommand::tryPlay(IAsyncRegistrant* registrant, std::uint8_t createFlag) {
    // The limit is not looked at until the load has ended, so a late command expires only then,
    // and its listener hears of it at that point.
    if (!ticket_->isDone()) return;
    if (ticket_->isValid()) {
        if (timeLimit_ > 0.0f || !hasLimit_) {
            play(&handle_, kGeneralGroup, name(), createFlag);
            if (listener_) {
                const SoundHandle copy = handle_;
                listener_->onStarted(copy, name());
            }
        } else if (listener_) {
            listener_->onExpired(name());
            listener_ = nullptr;
        }
        // The load's reference goes now: the sound stays while others hold it or it plays.
        registrant->release(kGeneralGroup, name());
    }
    // Also reached when the load ended invalid: nothing is played or released then.
    pending_ = false;
}

bool PlayCommand::update(IAsyncRegistrant* registrant, std::uint8_t createFlag) {
    if (pending_) {
        tryPlay(registrant, createFlag);
        // Without a listener the command is done once the start was tried; with one it must stay
        // to report the end in a later update.
        return !pending_ && !listener_;
    }
    if (!listener_) return true;
    if (handle_.isValid()) return false;
    listener_->onFinished(name());
    listener_ = nullptr;
    return true;
}

// When the registrant takes the cancel, only pending_ is cleared here and listener_ stays set;
// playOrRequest_ relies on that to tell whether the listener was told.
void PlayCommand::cancel(IAsyncRegistrant* registrant) {
    if (!registrant->cancelRequest(ticket_)) {
        if (!ticket_->isDone())
            plat::os::fatal("vireo::sound::lazy::PlayCommand [%.16s]: cancel refused before the load ended",
                            name().chars);
        // Once pending_ is false tryPlay has already given the load's reference back, so a second
        // release would take one that belongs to somebody else.
        if (ticket_->isValid() && pending_) registrant->release(kGeneralGroup, name());
        if (listener_) {
            listener_->onCancelled(name());
            listener_ = nullptr;
        }
    }
    pending_ = false;
}

void PlayCommand::onLoadFailed(const FixedName& group, std::uint8_t createFlag) {
    SoundHandle dropped;
    service_->play2d(&dropped, group, kLoadFailSound, 0.0f, createFlag);
}

void Play2dCommand::play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) {
    service_->play2d(out, group, name, fadeIn_, createFlag);
}

void Play3dCommand::play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) {
    service_->play3d(out, group, name, position_, fadeIn_, createFlag, 0.0f, 0.0f);
}

BindPlayCommand::BindPlayCommand(thread::LoadTicket* ticket, driver::ISoundService* service, IListener* listener,
                                 float timeLimit, float fadeIn, const FixedName& owner, const char* joint)
    : PlayCommand(ticket, service, listener, timeLimit), fadeIn_(fadeIn), owner_(owner) {
    std::snprintf(joint_, sizeof joint_, "%s", joint ? joint : "");
}

void BindPlayCommand::play(SoundHandle* out, const FixedName& group, const FixedName& name, std::uint8_t createFlag) {
    SoundInterface* sound = SoundInterface::getInstance();
    if (!sound) {
        *out = SoundHandle();
        return;
    }
    // The create flag goes on as the bind argument; the bound play itself always creates.
    sound->playBoundToObject(out, group, name, owner_, FixedName::fromText(joint_), fadeIn_, createFlag, 0, 1);
}

void* LazyPlayer::operator new(std::size_t size) { return allocateSoundHeapBlock(size, "vireo::sound::lazy::LazyPlayer"); }
void LazyPlayer::operator delete(void* block, std::size_t size) { freeSoundHeapBlock(block, size); }

LazyPlayer::LazyPlayer(driver::ISoundService* service, IAsyncRegistrant* registrant)
    : service_(service), registrant_(registrant) {
    queue_ = static_cast<PlayCommand**>(allocateSoundHeapBlock(kQueueBytes, "vireo::sound::lazy::LazyPlayer queue"));
}

LazyPlayer::~LazyPlayer() {
    // The commands must be cancelled while the queue's memory still exists.
    clear();
    freeSoundHeapBlock(queue_, kQueueBytes);
}

bool LazyPlayer::requestPlay2d(const FixedName& name, IListener* listener, float fadeIn, bool limit,
                               std::uint8_t createFlag) {
    thread::LoadTicket* ticket = registrant_->request(kGeneralGroup, name, kRequestValue);
    if (!ticket) return false;
    return playOrRequest_(
        new Play2dCommand(ticket, service_, listener, limit ? kRequestLimitSeconds : 0.0f, fadeIn), createFlag);
}

bool LazyPlayer::requestPlay3d(const FixedName& name, const float position[4], float fadeIn, bool limit,
                               std::uint8_t createFlag) {
    thread::LoadTicket* ticket = registrant_->request(kGeneralGroup, name, kRequestValue);
    if (!ticket) return false;
    // No listener goes in, so the command ends with its start, and position is the one given at
    // request time, however late the load ends.
    return playOrRequest_(
        new Play3dCommand(ticket, service_, nullptr, limit ? kRequestLimitSeconds : 0.0f, fadeIn, position),
        createFlag);
}

bool LazyPlayer::requestBindPlay(const FixedName& name, const FixedName& owner, const char* joint,
                                 IListener* listener, float fadeIn, bool limit, std::uint8_t createFlag) {
    thread::LoadTicket* ticket = registrant_->request(kGeneralGroup, name, kRequestValue);
    if (!ticket) return false;
    return playOrRequest_(new BindPlayCommand(ticket, service_, listener, limit ? kRequestLimitSeconds : 0.0f, fadeIn,
                                              owner, joint),
                          createFlag);
}

bool LazyPlayer::playOrRequest_(PlayCommand* command, std::uint8_t createFlag) {
    // Tried before lock_ is taken. A command with a listener is queued even if it starts here, as
    // onFinished is still owed.
    if (command->update(registrant_, createFlag)) {
        delete command;
        return true;
    }
    if (!command->isAlive())
        plat::os::fatal("vireo::sound::lazy::LazyPlayer: command [%.16s] neither finished nor alive",
                        command->name().chars);
    plat::os::ScopedCriticalSection hold(lock_);
    if (count_ >= kQueueCapacity) {
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  no room for [%.16s] (%d/%d): the play is cancelled",
                           "vireo::sound::lazy::LazyPlayer::playOrRequest_", command->name().chars, count_,
                           kQueueCapacity);
        IListener* listener = command->listener();
        command->cancel(registrant_);
        // The registrant's own cancel tells nobody: the refused caller must hear it.
        if (command->listener() == listener && listener) {
            listener->onCancelled(command->name());
            command->detachListener();
        }
        delete command;
        return false;
    }
    queue_[count_++] = command;
    // 32 * 8 / 10 is 25 in integers, so the report comes from the 26th queued command on.
    if (count_ > kQueueCapacity * 8 / 10)
        VIREO_SOUND_REPORT(kRoleSoundProgrammer, "%s():  The remainder of the container's capacity is a little. (%d/%d)",
                           "vireo::sound::lazy::LazyPlayer::playOrRequest_", count_, kQueueCapacity);
    return false;
}

void LazyPlayer::update(std::uint32_t frameTicks, std::uint8_t createFlag) {
    // Plays and listener calls made by the commands run with lock_ held.
    plat::os::ScopedCriticalSection hold(lock_);
    const float seconds = float(frameTicks) / float(driver::kTicksPerSecond);
    // out never passes i, so survivors close the gaps in place and keep their order: of three
    // commands with the second finished, the third moves to slot 1 and count_ becomes 2.
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        PlayCommand* command = queue_[i];
        // Ticking first means a load that ends in the frame its limit runs out counts as expired.
        command->tick(seconds);
        if (command->update(registrant_, createFlag))
            delete command;
        else
            queue_[out++] = command;
    }
    count_ = out;
}

// Drops every queued command of that name, also ones kept only for their listener; the commands
// themselves send no stop to a sound already started.
bool LazyPlayer::cancel(const FixedName& name) {
    plat::os::ScopedCriticalSection hold(lock_);
    bool any = false;
    std::int32_t out = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        PlayCommand* command = queue_[i];
        if (command->matches(name)) {
            command->cancel(registrant_);
            delete command;
            any = true;
        } else {
            queue_[out++] = command;
        }
    }
    count_ = out;
    return any;
}

void LazyPlayer::clear() {
    plat::os::ScopedCriticalSection hold(lock_);
    for (std::int32_t i = 0; i < count_; ++i) {
        queue_[i]->cancel(registrant_);
        delete queue_[i];
    }
    count_ = 0;
}

std::int32_t LazyPlayer::queuedCount() {
    plat::os::ScopedCriticalSection hold(lock_);
    return count_;
}

}  // namespace vireo::sound::lazy
