/*
 * Builds the sound services, publishes them through one root pointer and takes them down again.
 * The constructor only makes and wires the services; initialize then installs the shared managers
 * that may look the root up, and the pointer is published after that. Teardown runs shutdown while
 * the services still exist, then deletes them in reverse. Creation, replacement and the
 * asynchronous update share a recursive lock, while ordinary lookups read the atomic pointer
 * alone.
 */
#include <app/common/sound/SoundModule.h>

#include <Kiva/Engine/Sd/SoundSystem.h>
#include <util/lib_sys/AppGameFrame.h>
#include <app/common/sound/AsyncRegistrant.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/BusManager.h>
#include <app/common/sound/GfSerializerStream.h>
#include <app/common/sound/Listener.h>
#include <app/common/sound/MemoryBank.h>
#include <app/common/sound/PrismaResourceDictionary.h>
#include <app/common/sound/PrismaResourceTranslator.h>
#include <app/common/sound/Resource.h>
#include <app/common/sound/ResourceLoader.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SnapshotProcessor.h>
#include <app/common/sound/SoundInterface.h>
#include <app/common/sound/StateSound.h>
#include <app/common/sound/StreamReader.h>
#include <app/common/sound/caption/CaptionStorage.h>
#include <app/common/sound/cut/CutResourceManager.h>
#include <app/common/sound/driver/BankService.h>
#include <app/common/sound/driver/BusProxy.h>
#include <app/common/sound/driver/SoundService.h>
#include <app/common/sound/java/SessionRecord.h>
#include <app/common/sound/layout/LayoutController.h>
#include <app/common/sound/layout/LayoutProxy.h>
#include <app/common/sound/lazy/LazyPlayer.h>
#include <plat/os/Process.h>
#include <plat/os/Sync.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <utility>

namespace vireo::sound {

namespace {

// The root lock exists before any root: constant-initialised.
plat::os::CriticalSection gRootLock;
std::atomic<SoundModule*> gRoot{nullptr};
// The root being initialised, seen only by the thread that holds the root lock (recursive):
// what initialize makes may ask for the root; other threads wait for the whole of it.
SoundModule* gBuilding = nullptr;
std::atomic<AppGameFrame*> gLoaderFrame{nullptr};
std::atomic<std::int32_t> gWallaCount{0};

std::mutex gHostLock;
SoundRootHost gHost;

// Copies the table under the mutex, so hooks are called with the mutex free and one caller works
// from one consistent set.
SoundRootHost host() {
    std::lock_guard<std::mutex> g(gHostLock);
    return gHost;
}

std::uint32_t modeFlags() {
    const SoundRootHost h = host();
    return h.modeFlags ? h.modeFlags() : 0u;
}

// The loader's sound commands while the application installed none: every request is
// refused (0) with one log line, nothing is queued.
class AbsentLoadQueue final : public ISoundLoadQueue {
public:
    std::uint32_t requestSoundBank(const FixedName&, const FixedName&, std::int32_t, bool, bool) override {
        return refuse();
    }
    std::uint32_t requestSoundBankPair(const FixedName&, const FixedName&, const FixedName&) override {
        return refuse();
    }
    bool cancel(std::uint32_t) override { return false; }
    bool isValidId(std::uint32_t) override { return false; }

private:
    std::uint32_t refuse() {
        // exchange gives back the previous value, so even when several threads are refused at once
        // a single one of them prints.
        if (!logged_.exchange(true)) debugPrintf("[Sound] no asynchronous loader: sound loads are refused\n");
        return 0;
    }
    std::atomic<bool> logged_{false};
};
AbsentLoadQueue gAbsentQueue;

const char kOwner[] = "vireo::sound::SoundModule";

// Objects without an allocator of their own: the sound heap, or the sound object pool for
// those that fit its largest block.
constexpr std::size_t kPoolLargest = 160;
// The free call is given sizeof(T) again, so an object must be destroyed through the same T it was
// made with, not through a base type.
template <class T, class... A>
T* makeInSoundHeap(A&&... args) {
    return new (allocateSoundHeapBlock(sizeof(T), kOwner)) T(std::forward<A>(args)...);
}
template <class T>
void destroyInSoundHeap(T*& object) {
    if (!object) return;
    object->~T();
    freeSoundHeapBlock(object, sizeof(T));
    object = nullptr;
}
// The choice is made at compile time from the size: a 160-byte type goes to the pool, a 161-byte
// type to the heap.
template <class T, class... A>
T* makeInSoundPool(A&&... args) {
    if constexpr (sizeof(T) <= kPoolLargest)
        return new (allocateSoundPoolObject(sizeof(T))) T(std::forward<A>(args)...);
    else
        return makeInSoundHeap<T>(std::forward<A>(args)...);
}
template <class T>
void destroyInSoundPool(T*& object) {
    // Must stay the same test as in makeInSoundPool, or a block would be given back to the
    // allocator it did not come from.
    if constexpr (sizeof(T) <= kPoolLargest) {
        if (!object) return;
        object->~T();
        freeSoundPoolObject(object, sizeof(T));
        object = nullptr;
    } else {
        destroyInSoundHeap(object);
    }
}

}  // namespace

void setSoundRootHost(const SoundRootHost& h) {
    std::lock_guard<std::mutex> g(gHostLock);
    gHost = h;
}

// The flags are asked for at each call, so the answer can change while a root lives; the root's
// constructor reads them once and keeps to that. A flag word of 0x240 makes both this and the
// single-stream query true.
bool isMissingSoundSilent() { return (modeFlags() & kModeSilentMissing) != 0; }
bool isSingleStreamMode() { return (modeFlags() & kModeSingleStream) != 0; }

void setWallaCount(const std::int32_t& count) {
    gWallaCount.store(count);
    // A count of 6 gives 0.4, 20 is held at 1 and a negative count gives 0. The stored count
    // itself is not clamped.
    const float level = std::clamp(float(count) / 15.0f, 0.0f, 1.0f);
    Varn::Kiva::Engine::Sd::SoundSystem::SetWallaLevel(level);
}

std::int32_t getWallaCount() { return gWallaCount.load(); }

AppGameFrame* getSoundLoaderFrame() { return gLoaderFrame.load(); }

SoundModule* SoundModule::getInstance() {
    // The acquire load pairs with the release store made after initialize, so a root seen here is
    // fully set up and no lock is needed.
    if (SoundModule* root = gRoot.load(std::memory_order_acquire)) return root;
    gRootLock.Enter();
    // Looked up again under the lock: another thread may have finished the root while this one
    // waited.
    SoundModule* root = gRoot.load(std::memory_order_acquire);
    if (!root && gBuilding) root = gBuilding;
    if (!root) {
        root = new SoundModule;
        // Set only once the constructor has returned, so service constructors must not call
        // getInstance: the recursive lock would let this thread in and it would start a second
        // root.
        gBuilding = root;
        root->initialize();
        gBuilding = nullptr;
        gRoot.store(root, std::memory_order_release);
    }
    gRootLock.Leave();
    return root;
}

SoundModule* SoundModule::peekInstance() { return gRoot.load(std::memory_order_acquire); }

void SoundModule::setInstance(SoundModule* next) {
    gRootLock.Enter();
    if (SoundModule* current = gRoot.load(std::memory_order_acquire)) {
        // Installing the current root again changes nothing; going on would delete it and then
        // initialise the deleted object.
        if (current == next) {
            gRootLock.Leave();
            return;
        }
        // Shutdown still reaches the root (the interface's stops, the loader frame's release).
        current->shutdown();
        // Cleared before the delete, so that peekInstance stops handing out the root before its
        // services go.
        gRoot.store(nullptr, std::memory_order_release);
        delete current;
    }
    if (next) {
        // Until the store below, a getInstance call from inside initialize finds no published root
        // and is answered with this one.
        gBuilding = next;
        next->initialize();
        gBuilding = nullptr;
        gRoot.store(next, std::memory_order_release);
    }
    gRootLock.Leave();
}

// The order follows the constructor arguments: each service receives pointers to ones made above
// it. A new service must come after all it is given, and its delete must take the mirrored place
// in the destructor.
SoundModule::SoundModule() {
    const SoundRootHost h = host();
    loadQueue_ = h.loadQueue ? h.loadQueue : &gAbsentQueue;
    resourceLoader_ = new ResourceLoader;
    // Decided once for the life of the root; a later change of the mode flag does not swap the
    // bank service.
    if (isSingleStreamMode())
        bankService_ = new driver::DummyStreamBankService;
    else
        bankService_ = new driver::BankService;
    resourceStorage_ = new ResourceStorage(bankService_);
    soundService_ = new driver::SoundService(resourceStorage_, isMissingSoundSilent());
    asyncRegistrant_ = new AsyncRegistrant(resourceStorage_, loadQueue_);
    lazyPlayer_ = new lazy::LazyPlayer(soundService_, asyncRegistrant_);
    listener_ = new Listener(driver::createListenerProxy());
    // Stays null without a placed world; the controller is still made, so getLayoutController has
    // an object to return.
    layout::ILayoutProxy* layoutProxy = nullptr;
    if (h.placedWorld)
        layoutProxy = new layout::LayoutProxy(h.placedWorld);
    else
        debugPrintf("[Sound] no placed-sound world: placed sounds are not loaded or played\n");
    layoutController_ = makeInSoundHeap<layout::LayoutController>(layoutProxy, resourceStorage_, loadQueue_, listener_);
    cutResourceManager_ = makeInSoundPool<cut::CutResourceManager>(asyncRegistrant_, loadQueue_, kCutReleaseTicks);
    sessionRecord_ = new java::SessionRecord;
    captionStorage_ = new caption::CaptionStorage(resourceLoader_);
    snapshotProcessor_ = new SnapshotProcessor(layoutController_);
}

SoundModule::~SoundModule() {
    // The globals are cleared only if they point at this root's own objects, so deleting a root
    // that was never initialised leaves another root's controllers installed.
    if (layout::getLayoutController() == layoutController_) layout::setLayoutController(nullptr);
    if (cut::getCutResourceManager() == cutResourceManager_) cut::setCutResourceManager(nullptr);
    delete snapshotProcessor_;
    delete captionStorage_;
    delete sessionRecord_;
    destroyInSoundPool(cutResourceManager_);
    destroyInSoundHeap(layoutController_);
    delete listener_;
    delete lazyPlayer_;
    delete asyncRegistrant_;
    delete soundService_;
    delete resourceStorage_;
    delete bankService_;
    delete resourceLoader_;
    // Last: the bank service's stream buffers go back to it above; a bank destroyed first
    // would have them make a second one.
    MemoryBank::setInstance(nullptr);
}

// Runs with the root lock held and gBuilding set, as the managers made here may ask for the root.
void SoundModule::initialize() {
    BgmManager* bgm = BgmManager::getInstance();
    bgm->setLazyPlayer(lazyPlayer_);
    bgm->setSoundService(soundService_);
    BusManager::getInstance();
    PrismaResourceTranslator* translator = PrismaResourceTranslator::getInstance();
    // The dictionary is built on the translator, which therefore has to exist first.
    PrismaResourceDictionary::setInstance(new PrismaResourceDictionary(translator));
    layout::setLayoutController(layoutController_);
    cut::setCutResourceManager(cutResourceManager_);

    auto* sound = new SoundInterface(resourceStorage_, soundService_, lazyPlayer_);
    // Installed before onInitialize, so code reached from there already finds the interface.
    SoundInterface::setInstance(sound);
    sound->onInitialize();

    // The host is read afresh: the frame hook used is the one installed now, which for a root
    // passed to setInstance may differ from the one present at its construction.
    const SoundRootHost h = host();
    AppGameFrame* frame = h.createLoaderFrame ? h.createLoaderFrame(resourceStorage_, resourceLoader_) : nullptr;
    if (!frame) debugPrintf("[Sound] no loader sound frame: the \"resident\" group is not loaded\n");
    gLoaderFrame.store(frame);
    if (frame) frame->onInitialize();

    loadResidentStream();
}

// Players and managers stop first, then the storage is emptied, and the interface goes last. The
// root is still published throughout, so code called from here can reach its services.
void SoundModule::shutdown() {
    lazyPlayer_->clear();

    BgmManager::setInstance(nullptr);
    BusManager::setInstance(nullptr);
    PrismaResourceDictionary::setInstance(nullptr);
    PrismaResourceTranslator::setInstance(nullptr);

    SoundInterface* sound = SoundInterface::getInstance();
    if (sound) sound->stopAllImmediately();

    if (AppGameFrame* frame = gLoaderFrame.load()) {
        frame->onTerminate();
        delete frame;
        gLoaderFrame.store(nullptr);
    }

    // Captions hold sound blocks too: they go back while the memory bank still exists.
    captionStorage_->releaseAll();
    resourceStorage_->releaseAll();
    // Released groups may not be collectable at once. Each failed pass yields and updates the
    // sound service so that stopping sounds can progress; without that update the wait might not
    // end. updateAsync on other threads cannot collect meanwhile, since setInstance holds the root
    // lock.
    while (!resourceStorage_->collectReleased()) {
        plat::os::yieldThread();
        soundService_->update();
    }

    releaseResidentStream();

    if (sound) {
        sound->onTerminate();
        SoundInterface::setInstance(nullptr);
        delete sound;
    }
}

// These getters make and initialise the root when there is none; code that must not do so goes
// through peekInstance.
layout::LayoutController* SoundModule::getLayoutController() { return getInstance()->layoutController_; }
cut::CutResourceManager* SoundModule::getCutResourceManager() { return getInstance()->cutResourceManager_; }
java::SessionRecord* SoundModule::getSessionRecord() { return getInstance()->sessionRecord_; }
caption::CaptionStorage* SoundModule::getCaptionStorage() { return getInstance()->captionStorage_; }
ResourceStorage* SoundModule::getResourceStorage() { return getInstance()->resourceStorage_; }
driver::ISoundService* SoundModule::getSoundService() { return getInstance()->soundService_; }
SnapshotProcessor* SoundModule::getSnapshotProcessor() { return getInstance()->snapshotProcessor_; }
lazy::LazyPlayer* SoundModule::getLazyPlayer() { return getInstance()->lazyPlayer_; }
ResourceLoader* SoundModule::getResourceLoader() { return getInstance()->resourceLoader_; }
driver::IBankService* SoundModule::getBankService() { return getInstance()->bankService_; }

Listener* SoundModule::getListener() {
    Listener* listener = getInstance()->listener_;
    if (!listener) plat::os::fatal("vireo::sound::SoundModule::getListener: no listener");
    return listener;
}

StateSound* SoundModule::createStateSound() {
    SoundModule* root = getInstance();
    return new StateSound(root->soundService_, root->lazyPlayer_, root->resourceStorage_);
}

void SoundModule::updateAsync() {
    // Another thread may hold the lock for a whole initialize or shutdown, so a failed try skips
    // this pass and leaves the work to a later call.
    if (!gRootLock.TryEnter()) return;
    // Null when no root exists or when this same thread is still initialising one; nothing is made
    // here.
    if (SoundModule* root = gRoot.load(std::memory_order_acquire)) {
        root->asyncRegistrant_->update();
        root->resourceStorage_->collectReleased();
    }
    gRootLock.Leave();
}

void SoundModule::resetSounds() { reset_(false); }

void SoundModule::resetSoundsKeepingGeneral() { reset_(true); }

// Sounds are stopped before their groups are released. Unlike shutdown, this does not wait for the
// collection: the groups are left for later collectReleased calls, such as those in updateAsync.
void SoundModule::reset_(bool keepGeneral) {
    SoundModule* root = getInstance();
    root->lazyPlayer_->clear();
    BgmManager* bgm = BgmManager::getInstance();
    bgm->stopCurrent(kResetFade);
    bgm->clear();
    root->captionStorage_->releaseAll();
    root->sessionRecord_->stopAll(kResetFade);
    if (SoundInterface* sound = SoundInterface::getInstance()) {
        if (keepGeneral)
            sound->stopAllExceptKept(kResetFade);
        else
            sound->stopAll(kResetFade);
    }
    // Again: what the stopped sounds told the music manager while they went goes too.
    bgm->clear();
    root->resourceStorage_->releaseAllExceptResident();
    // The general group needs a release of its own; skipping it keeps the data under the sounds
    // that stopAllExceptKept left playing.
    if (!keepGeneral) root->resourceStorage_->releaseGroup(kGeneralGroup);
}

bool SoundModule::writeSnapshot(IDataStream& stream) {
    // The namespace must be spelled out: inside the class the plain name finds this member, which
    // hides the free function.
    return sound::writeSnapshot(stream, getInstance()->layoutController_);
}

namespace testing {
plat::os::CriticalSection& soundRootLock() { return gRootLock; }
}  // namespace testing

}  // namespace vireo::sound
