/*
 * Builds, drives and tears down cutscenes as items that pair a scheduler with the object handed to
 * the caller. CreateObject puts an item in items_, Update steps it, ReleaseObject moves it to
 * released_, and FlushReleasedObjects destroys it through ReleaseItem, the teardown that Finalize
 * shares. The object's destructor reports back through OnObjectDestroyed, so each teardown step
 * has to keep the item's two pointers truthful. Initialize comes before the first CreateObject if
 * schedulers are to receive a parameter and an inquiry.
 */
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ClipListenerHolderContainer.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;

namespace {

std::atomic<CutScenePlayer*> gPlayer{nullptr};
// Kept outside the player, so a maker can be installed before the instance exists and survives
// DestroyInstance.
std::atomic<CutScenePlayer::ReferenceResourceMaker> gMaker{nullptr};
::Varn::Kiva::Engine::SaidOnce gNoMaker;

void LogName(const char* name) {
    char line[1024];
    std::snprintf(line, sizeof line, "%s\n", name);
    EngineLog(line, 2);
}

// Deletes old unless it is the same object, then answers the new one.
template <class T>
T* Replace(T* old, T* made) {
    if (old != made) delete old;
    return made;
}

// Holds the lock for one scope, early returns included. Copying is deleted because a second copy
// would leave the section twice for one enter.
class Guard {
public:
    explicit Guard(plat::os::CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~Guard() { lock_.Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    plat::os::CriticalSection& lock_;
};

}  // namespace

void CutScenePlayerListener::OnCreateOfCutSceneObject(CutSceneObject*, std::uint32_t) {
    LogName("OnCreateOfCutSceneObject");
}

void CutScenePlayerListener::OnReleaseOfCutSceneObject(std::uint32_t) {
    LogName("OnReleaseOfCutSceneObject");
}

void CutScenePlayer::SetReferenceResourceMaker(ReferenceResourceMaker maker) {
    gMaker.store(maker);
}

CutScenePlayer* CutScenePlayer::GetInstance() {
    CutScenePlayer* player = gPlayer.load();
    if (!player) {
        player = new CutScenePlayer();
        gPlayer.store(player);
    }
    return player;
}

CutScenePlayer* CutScenePlayer::PeekInstance() {
    return gPlayer.load();
}

void CutScenePlayer::DestroyInstance() {
    // The pointer is cleared before the delete, so PeekInstance already answers null while the
    // destructor runs.
    CutScenePlayer* player = gPlayer.exchange(nullptr);
    delete player;
}

CutScenePlayer::CutScenePlayer() : actors_(new ActorFactory()), clips_(new ClipFactory()) {}

// Frees the shared machinery but touches neither item list; Finalize is what releases the
// cutscenes and has to run first.
CutScenePlayer::~CutScenePlayer() {
    delete holders_;
    delete parameter_;
    delete preview_;
    delete clips_;
    delete actors_;
}

// May be called again: speed and pause go back to their defaults, while the items, the listener
// and the clip listener holders stay as they are.
bool CutScenePlayer::Initialize(IWorld* world, IInquiryPackResource* inquiry) {
    if (!world || !inquiry) plat::os::fatal("[CutScenePlayer] Initialize needs a world and a pack inquiry");
    paused_ = false;
    speed_ = 1.0f;
    parameter_ = Replace(parameter_, new SchedulerParameter(world, inquiry));
    actors_ = Replace(actors_, new ActorFactory());
    clips_ = Replace(clips_, new ClipFactory());
    preview_ = Replace(preview_, new PreviewParameter());
    items_.reserve(32);
    return true;
}

void CutScenePlayer::SetClipListenerHolders(ClipListenerHolderContainer* holders) {
    holders_ = Replace(holders_, holders);
}

CutSceneObject* CutScenePlayer::CreateObject(S::CutSceneResourceNode* node, std::uint32_t userKey,
                                             std::int32_t buildArgument, IReferenceResource* bundle) {
    Guard guard(lock_);
    if (!bundle) {
        ReferenceResourceMaker maker = gMaker.load();
        if (maker) {
            // The maker can run before any Initialize and then gets a null graph.
            bundle = maker(parameter_ ? parameter_->graph : nullptr);
        } else {
            gNoMaker.Log("[CutScenePlayer] no reference-resource maker installed: cutscenes get no bundle\n",
                         2);
        }
    }
    // The bundle belongs to this call by now, whether given or just made, so this early return has
    // to delete it.
    if (!node) {
        delete bundle;
        return nullptr;
    }
    auto* factory = new S::SchedulerFactory(node, *actors_, *clips_);
    factory->SetClipListenerHolders(holders_);
    factory->SetSchedulerParameter(parameter_);
    if (parameter_) factory->SetPackInquiry(parameter_->inquiry);
    // The factory deletes a bundle no scheduler took.
    if (bundle) factory->SetOwnedReferenceResource(bundle);
    Scheduler* scheduler = factory->Create(buildArgument);
    delete factory;
    if (!scheduler) return nullptr;

    auto* object = new CutSceneObject(scheduler);
    auto* item = object ? new CutSceneItemObject(scheduler, object, userKey) : nullptr;
    // Nothing has reached items_ yet and an item frees neither pointer, so both are deleted by
    // hand here.
    if (!item) {
        delete object;
        delete scheduler;
        return nullptr;
    }
    // OnObjectDestroyed compares this owner with the dying object before it clears the link.
    scheduler->SetOwner(object);
    object->SetScheduleName(node->GetName());
    items_.push_back(item);
    // Called after the item is listed, so the listener may already release the object. The pointer
    // returned below stays valid even then, because deletion waits for a flush.
    if (listener_) listener_->OnCreateOfCutSceneObject(object, userKey);
    return object;
}

void CutScenePlayer::Update(const std::uint32_t* delta) {
    if (paused_ || !delta || *delta == 0) return;
    // Turns ticks into frames, scaled by the player's speed. With *delta at half of
    // GetTicksPerFrame and speed_ 2, frames is 1.0; an object speed of 0.5 then gives a step of
    // 0.5.
    const float frames =
        speed_ * static_cast<float>(static_cast<double>(*delta) / static_cast<double>(S::GetTicksPerFrame()));
    Guard guard(lock_);
    const bool loop = preview_ && preview_->IsPreviewLoop();
    // Indexed, with the size read again on each pass, because Execute may lead to CreateObject: a
    // push_back can move the vector's storage, which would invalidate iterators. A cutscene added
    // this way is stepped in the same pass.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        CutSceneItemObject* item = items_[i];
        // An object its holder deleted directly is no longer driven.
        if (!item->object || !item->scheduler) continue;
        Scheduler* scheduler = item->scheduler;
        // A requested stop runs at a fixed step of 128 that ignores both speeds, so it goes on
        // even at speed 0. The early return above still holds it back while the player is paused.
        const float step =
            scheduler->GetStopRequest() != S::kNoStop ? 128.0f : frames * item->object->GetSpeed();
        scheduler->SetSpeed(step);
        scheduler->Execute();
        // Still valid if Execute released this object, since ReleaseObject only moves the item and
        // leaves the scheduler alive until the flush.
        if (loop && scheduler->GetStatus() == S::kEnded) {
            scheduler->SetStatus(S::kPlaying);
            scheduler->ApplyStatus();
        }
    }
}

void CutScenePlayer::ReleaseObject(CutSceneObject* object) {
    if (!object) return;
    Guard guard(lock_);
    auto it = std::find_if(items_.begin(), items_.end(),
                           [object](const CutSceneItemObject* item) { return item->object == object; });
    if (it == items_.end()) return;
    CutSceneItemObject* item = *it;
    // Detached at once, though the object stays allocated until the flush. A second release of the
    // same object finds nothing in items_ and does nothing.
    object->Bind(nullptr);
    items_.erase(it);
    released_.push_back(item);
}

// Ends the scheduler first, then detaches the object, deletes the scheduler, and only then
// notifies and deletes the object. Either pointer may be null: an object its holder deleted leaves
// an item with just a scheduler. The player's listener is told last in both cases and gets only
// the key, as the object is gone.
void CutScenePlayer::ReleaseItem(CutSceneItemObject* item) {
    Scheduler* scheduler = item->scheduler;
    CutSceneObject* object = item->object;
    if (scheduler) {
        scheduler->SetStatus(S::kEnded);
        scheduler->ApplyStatus();
    }
    if (object) object->Bind(nullptr);
    delete scheduler;
    item->scheduler = nullptr;
    if (object) {
        object->NotifyRelease();
        // Cleared first so that its destructor finds no item holding it.
        item->object = nullptr;
        delete object;
    }
    if (listener_) listener_->OnReleaseOfCutSceneObject(item->userKey);
}

void CutScenePlayer::FlushReleasedObjects() {
    Guard guard(lock_);
    // Items released by listeners during this flush wait for the next one.
    std::vector<CutSceneItemObject*> flushing;
    // The swap also keeps the loop valid, since a ReleaseObject call during it appends to
    // released_ and not to the vector being walked.
    flushing.swap(released_);
    for (CutSceneItemObject* item : flushing) {
        ReleaseItem(item);
        delete item;
    }
}

void CutScenePlayer::Finalize() {
    // Has to come before ReleaseItem, whose ApplyStatus would otherwise reach the listeners. The
    // player's own listener is still told of each item.
    auto silence = [](CutSceneItemObject* item) {
        if (item->object) item->object->StopNestedListeners();
    };
    for (std::vector<CutSceneItemObject*>* list : {&released_, &items_}) {
        for (CutSceneItemObject*& item : *list) {
            if (!item) continue;
            silence(item);
            ReleaseItem(item);
            delete item;
            item = nullptr;
        }
        list->clear();
    }
    // Deleted after the items because the schedulers were built with these pointers. The factories
    // and preview settings remain.
    delete parameter_;
    parameter_ = nullptr;
    delete holders_;
    holders_ = nullptr;
}

// Handles an object deleted by its holder. Deletions made by ReleaseItem match nothing here, as
// the item's pointer is already null. The item stays in items_ with its undriven scheduler, so
// GetObjectCount still counts it and GetObjectAt gives null for it.
void CutScenePlayer::OnObjectDestroyed(CutSceneObject* object) {
    if (!object) return;
    Guard guard(lock_);
    for (CutSceneItemObject* item : items_) {
        if (item->object != object) continue;
        object->StopNestedListeners();
        item->object = nullptr;
        if (item->scheduler && item->scheduler->GetOwner() == object) item->scheduler->SetOwner(nullptr);
        char line[1024];
        // The message asks the caller to destroy the object through ReleaseObject.
        std::snprintf(line, sizeof line,
                      "[ERROR]CutScenePlayer::ReleaseObject()を利用してICutSceneObjectを破棄してください\n");
        EngineLog(line, 2);
        return;
    }
}

}  // namespace Varn::Kiva::Engine::Cut::CutScenePlayer
