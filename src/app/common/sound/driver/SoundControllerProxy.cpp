/*
 * Carries a sound handle's calls to the driver and counts the holders of the proxy in between.
 * SoundControllerProxy stores a sound id and looks the controller up afresh for each call, so it
 * holds no driver object between calls. SoundHandle owns one reference on its proxy from
 * construction to destruction and puts the shared null proxy in place of a null pointer, which is
 * why its methods use proxy_ unchecked.
 */
#include <Kiva/Engine/Sd/SoundSystem.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/driver/SoundControllerProxy.h>
#include <plat/os/Process.h>

#include <cstring>

namespace vireo::sound::driver {

namespace Sd = Varn::Kiva::Engine::Sd;

// With 8-byte pointers the vtable pointer, count_, the counter and the id come to 24 bytes, so
// there is little room for new fields.
static_assert(sizeof(SoundControllerProxy) <= 32, "the pool's smallest class");

namespace {

Sd::Driver::SoundController controllerOf(std::int32_t id) {
    Sd::Driver::SoundController controller;
    Sd::SoundSystem::GetSoundController(controller, id);
    return controller;
}

}  // namespace

void ISoundControllerProxy::release() {
    // fetch_sub returns the count before the drop, so 1 marks the last reference and just one
    // thread sees it. The acquire-release order makes the other holders' earlier writes visible
    // before the delete. The virtual destructor selects the derived class's operator delete, which
    // takes a SoundControllerProxy back to the pool.
    if (count_->fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

NullSoundControllerProxy* NullSoundControllerProxy::shared() {
    // Lives as long as the process; its count only keeps the books.
    static NullSoundControllerProxy* proxy = [] {
        auto* made = new NullSoundControllerProxy;
        // This reference is never released, so handles that come and go in balance cannot bring
        // the count to 0 and delete the shared object.
        made->addRef();
        return made;
    }();
    return proxy;
}

void* SoundControllerProxy::operator new(std::size_t size) { return allocateSoundPoolObject(size); }
void SoundControllerProxy::operator delete(void* block, std::size_t size) { freeSoundPoolObject(block, size); }

SoundControllerProxy* createSoundControllerProxy(std::int32_t soundId) {
    auto* proxy = new SoundControllerProxy(soundId);
    // A new proxy counts 0; this makes it 1 on the caller's behalf, who must hand that reference
    // to a handle or release it.
    proxy->addRef();
    return proxy;
}

void SoundControllerProxy::setPos(const float position[4]) { controllerOf(soundId_).SetPosition(position); }
void SoundControllerProxy::movePos(const float position[4]) { controllerOf(soundId_).MovePosition(position); }
void SoundControllerProxy::getPos(float out[4]) { controllerOf(soundId_).GetPosition(out); }
void SoundControllerProxy::setVolume(float volume, float fadeSeconds) {
    // The conversion truncates to whole ticks: 0.25 seconds gives 75,000. The result must fit 32
    // bits, which limits a fade to about 14,316 seconds.
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    controllerOf(soundId_).SetVolumeTicks(volume, &ticks);
}
void SoundControllerProxy::pause(float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    controllerOf(soundId_).PauseTicks(&ticks);
}
void SoundControllerProxy::resume(float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    controllerOf(soundId_).ResumeTicks(&ticks);
}
void SoundControllerProxy::stop(float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    controllerOf(soundId_).StopTicks(&ticks);
}
// The driver's send moves an unplaced sound's control value (a placed object's send level).
void SoundControllerProxy::setControlValue(float value) { controllerOf(soundId_).SetSend(value, 0); }
void SoundControllerProxy::setPitch(float pitch, float fadeSeconds) {
    const std::uint32_t ticks = secondsToTicks(fadeSeconds);
    controllerOf(soundId_).SetPitchTicks(pitch, &ticks);
}
float SoundControllerProxy::getPlayTime() { return controllerOf(soundId_).GetSoundLength(); }
void SoundControllerProxy::getBankId(std::uint32_t* out) { *out = controllerOf(soundId_).GetBankId(); }
// The driver answers the sound's chosen track-list entry there, -1 before a choice.
std::int32_t SoundControllerProxy::getSoundIndex() { return controllerOf(soundId_).GetPlayPosition(); }
bool SoundControllerProxy::isPlaying() { return controllerOf(soundId_).IsPlaying(); }
bool SoundControllerProxy::isValid() { return controllerOf(soundId_).IsValid(); }
// The placed object's forced (0x800) and every-frame (0x4000) bits; driver sounds have neither.
void SoundControllerProxy::setLayoutFlagA(bool on) { controllerOf(soundId_).SetFreeze(on); }
void SoundControllerProxy::setLayoutFlagB(bool on) { controllerOf(soundId_).SetEveryFrame(on); }

}  // namespace vireo::sound::driver

namespace vireo::sound {

SoundHandle::SoundHandle() : proxy_(driver::NullSoundControllerProxy::shared()) { proxy_->addRef(); }

// A non-null proxy's count is not raised: one fresh from createSoundControllerProxy arrives with 1
// and stays at 1, so the caller must not release it afterwards.
SoundHandle::SoundHandle(driver::ISoundControllerProxy* proxy, const FixedName& name)
    : proxy_(proxy), started_(true) {
    // The destructor releases whatever proxy_ holds, so the substitute needs a reference of its
    // own. started_ stays true here, so isStarted() alone does not prove there is a sound;
    // isValid() does.
    if (!proxy_) {
        proxy_ = driver::NullSoundControllerProxy::shared();
        proxy_->addRef();
    }
    // A name that fills all 16 bytes leaves name_ without a terminating zero, so readers must stop
    // at kNameSize.
    std::memcpy(name_, name.chars, kNameSize);
}

SoundHandle::SoundHandle(driver::ISoundControllerProxy* proxy, bool started, const char* name)
    : proxy_(proxy ? proxy : driver::NullSoundControllerProxy::shared()), started_(started) {
    // The caller keeps its own reference, so a proxy that came in with 1 now counts 2.
    proxy_->addRef();
    // The 16 name bytes as they stand; a shorter text is zero padded.
    if (name) std::memcpy(name_, name, strnlen(name, kNameSize));
}

SoundHandle::SoundHandle(const SoundHandle& other) : proxy_(other.proxy_), started_(other.started_) {
    proxy_->addRef();
    std::memcpy(name_, other.name_, kNameSize);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other) {
    // Besides saving work, this keeps memcpy from being given the same buffer as source and
    // destination.
    if (this == &other) return *this;
    // The new reference is taken before the old one is dropped, so a proxy both handles share goes
    // from 2 to 3 and back to 2. The release must come before proxy_ is overwritten, or the old
    // pointer is lost.
    other.proxy_->addRef();
    proxy_->release();
    proxy_ = other.proxy_;
    started_ = other.started_;
    std::memcpy(name_, other.name_, kNameSize);
    return *this;
}

SoundHandle::~SoundHandle() { proxy_->release(); }

// The assignment drops the old proxy's reference, perhaps the last, and clears started_ and the
// name along with it.
void SoundHandle::reset() { *this = SoundHandle(); }

void SoundHandle::stop(float fadeSeconds) const {
    if (isValid()) proxy_->stop(fadeSeconds);
}

void SoundHandle::setPosition(const float position[4]) const {
    if (isValid()) proxy_->setPos(position);
}

void SoundHandle::updatePosition(const float position[4]) const {
    if (!isValid()) return;
    // getPos reports no success, so the array starts at the origin in case nothing is written to
    // it.
    float now[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    proxy_->getPos(now);
    const float dx = position[0] - now[0], dy = position[1] - now[1], dz = position[2] - now[2];
    // Squares are compared to spare the root. A move of (60, 80, 0) gives 3600 + 6400 = 10000 and
    // jumps; (60, 79, 0) gives 9841 and glides.
    if (dx * dx + dy * dy + dz * dz >= 10000.0f)
        proxy_->setPos(position);
    else
        proxy_->movePos(position);
}

void SoundHandle::setVolume(float volume, float fadeSeconds) const {
    if (isValid()) proxy_->setVolume(volume, fadeSeconds);
}

void SoundHandle::pause(float fadeSeconds) const {
    if (isValid()) proxy_->pause(fadeSeconds);
}

void SoundHandle::silencePitch() const {
    if (isValid()) proxy_->setPitch(0.0f, 0.0f);
}

// Sets 1.0 whatever the pitch was before silencePitch(), which saves no earlier value.
void SoundHandle::restorePitch() const {
    if (isValid()) proxy_->setPitch(1.0f, 0.0f);
}

std::uint32_t SoundHandle::getBankId() const {
    std::uint32_t id = 0;
    // No validity check is needed: the null proxy writes 0.
    proxy_->getBankId(&id);
    return id;
}

bool SoundHandle::isFromBank(std::uint32_t bankId) const {
    // 0 stands for no bank, so it matches no handle, not even one whose own bank id reads 0.
    if (bankId == 0 || !isValid()) return false;
    return getBankId() == bankId;
}

}  // namespace vireo::sound
