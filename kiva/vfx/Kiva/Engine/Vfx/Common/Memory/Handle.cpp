/*
 * Keeps the addresses and observers of a block's chain in step when the block moves, and takes the
 * chain apart when its elements die. A move starts at the head, which shifts itself and then asks
 * each link to do the same. Destruction raises the flag and tells the observers, then unlinks and
 * deletes the derived links, then releases the observers. Lock counts live in the front element,
 * which links find by walking back.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

void LinkHandleElement::AddObserver(ILinkHandleObserver* observer) {
    if (IsBeingDestroyed() || !observer) return;
    observer->SetNextObserver(this, firstObserver_);
    firstObserver_ = observer;
}

// Once the flag is up the list is frozen: a call made from OnLinkHandleDestroying changes nothing,
// and ReleaseObservers_ unlinks the observer later.
void LinkHandleElement::RemoveObserver(ILinkHandleObserver* observer) {
    if (IsBeingDestroyed() || !observer) return;
    ILinkHandleObserver* previous = nullptr;
    for (ILinkHandleObserver* o = firstObserver_; o; previous = o, o = o->GetNextObserver(this)) {
        if (o != observer) continue;
        ILinkHandleObserver* next = o->GetNextObserver(this);
        if (previous) previous->SetNextObserver(this, next);
        else firstObserver_ = next;
        o->SetNextObserver(this, nullptr);
        return;
    }
}

ILinkHandle* LinkHandleElement::NewLink_(ILinkHandle* parent, void* address, std::uint32_t userWord) {
    void* block = Malloc(sizeof(LinkHandle), category_, 16, "Vfx::Common::Memory::LinkHandle", __FILE__, __LINE__);
    if (!block) Io::StopProgram("[LinkHandle] no memory for a link.");
    return new (block) LinkHandle(parent, category_, address, userWord);
}

// The address changes first, so an observer that calls GetAddress sees the new place. The next
// pointer is read before the call because an observer may remove itself during it.
void LinkHandleElement::Shift_(std::int32_t displacement) {
    address_ = static_cast<char*>(address_) + displacement;
    for (ILinkHandleObserver* o = firstObserver_; o;) {
        ILinkHandleObserver* next = o->GetNextObserver(this);
        o->OnLinkHandleMoved(this, displacement);
        o = next;
    }
}

void LinkHandleElement::BeginDestroy_() {
    flags_ |= kBeingDestroyed;
    for (ILinkHandleObserver* o = firstObserver_; o;) {
        ILinkHandleObserver* next = o->GetNextObserver(this);
        o->OnLinkHandleDestroying(this);
        o = next;
    }
}

void LinkHandleElement::ReleaseObservers_() {
    ILinkHandleObserver* o = firstObserver_;
    firstObserver_ = nullptr;
    while (o) {
        ILinkHandleObserver* next = o->GetNextObserver(this);
        o->SetNextObserver(this, nullptr);
        o->OnLinkHandleReleased(this);
        o = next;
    }
}

Handle::Handle(std::uint8_t category, void* address, std::uint32_t userWord)
    : LinkHandleElement(category, address, userWord) {}

Handle::~Handle() {
    BeginDestroy_();
    ILinkHandle* link = firstLink_;
    while (link && !link->IsIndependent()) {
        ILinkHandle* next = link->GetNext();
        // Cleared first, so the link's own destruction walks nothing.
        link->SetNext(nullptr);
        link->SetPrevious(nullptr);
        delete link;
        link = next;
    }
    // With no predecessor the survivor is what GetHandle finds, so it now holds the lock count for
    // the links behind it.
    if (link) link->SetPrevious(nullptr);
    firstLink_ = nullptr;
    ReleaseObservers_();
}

ILinkHandle* Handle::CreateLinkHandle(void* address, std::uint32_t userWord) {
    ILinkHandle* link = NewLink_(nullptr, address, userWord);
    ILinkHandle* last = this;
    while (last->GetNext()) last = last->GetNext();
    last->SetNext(link);
    link->SetPrevious(last);
    return link;
}

ILinkHandle* Handle::CreateDerivedLinkHandle(void* address, std::uint32_t userWord) {
    ILinkHandle* link = NewLink_(this, address, userWord);
    ILinkHandle* last = this;
    while (last->GetNext()) last = last->GetNext();
    last->SetNext(link);
    link->SetPrevious(last);
    return link;
}

void LinkHandleElement::CountLock_() {
    // Tested before the increment, so the count can reach 4096 and the next lock stops.
    if (lockCount_ >= kMaxLockCount) Io::StopProgram("lock handle error.");
    ++lockCount_;
}

void LinkHandleElement::CountUnlock_() {
    if (lockCount_ == 0) Io::StopProgram("unlock handle error.");
    --lockCount_;
}

void Handle::Lock() { CountLock_(); }

void Handle::Unlock() { CountUnlock_(); }

void Handle::Move(std::int32_t displacement) {
    Shift_(displacement);
    for (ILinkHandle* link = firstLink_; link; link = link->GetNext()) link->Move(displacement);
}

LinkHandle::LinkHandle(ILinkHandle* parent, std::uint8_t category, void* address, std::uint32_t userWord)
    : LinkHandleElement(category, address, userWord), parent_(parent) {}

// Only later links are searched, so a derived link must sit behind its base. In a chain H, A, B, C
// where B derives from A and C is independent, destroying A deletes B and joins H to C.
LinkHandle::~LinkHandle() {
    BeginDestroy_();
    ILinkHandle* base = GetBase();
    for (ILinkHandle* link = next_; link;) {
        ILinkHandle* next = link->GetNext();
        if (link->GetBase() == base) {
            ILinkHandle* previous = link->GetPrevious();
            // When previous is this link, SetNext updates next_, which the final unlinking below
            // reads.
            if (previous) previous->SetNext(next);
            if (next) next->SetPrevious(previous);
            link->SetNext(nullptr);
            link->SetPrevious(nullptr);
            delete link;
        }
        link = next;
    }
    if (previous_) previous_->SetNext(next_);
    if (next_) next_->SetPrevious(previous_);
    previous_ = next_ = nullptr;
    ReleaseObservers_();
}

// Pairs with the Malloc in NewLink_. The destructor is virtual, so a delete through an ILinkHandle
// pointer also ends here.
void LinkHandle::operator delete(void* block) { Free(block); }

ILinkHandle* LinkHandle::CreateLinkHandle(void* address, std::uint32_t userWord) {
    ILinkHandle* link = NewLink_(nullptr, address, userWord);
    link->SetNext(next_);
    link->SetPrevious(this);
    if (next_) next_->SetPrevious(link);
    next_ = link;
    return link;
}

ILinkHandle* LinkHandle::CreateDerivedLinkHandle(void* address, std::uint32_t userWord) {
    // Passing GetBase() keeps derivation one level deep: a link derived from a derived link gets
    // the same base, and dies with that base. Inserting right after this link keeps it behind the
    // base.
    ILinkHandle* link = NewLink_(GetBase(), address, userWord);
    link->SetNext(next_);
    link->SetPrevious(this);
    if (next_) next_->SetPrevious(link);
    next_ = link;
    return link;
}

void LinkHandle::Lock() {
    // The head is looked up on each call, so a Lock and its Unlock must find the same head for the
    // count to balance.
    ILinkHandle* head = GetHandle();
    if (head != this) head->Lock();
    else CountLock_();
}

void LinkHandle::Unlock() {
    ILinkHandle* head = GetHandle();
    if (head != this) head->Unlock();
    else CountUnlock_();
}

ILinkHandle* LinkHandle::GetHandle() {
    ILinkHandle* element = this;
    while (element->GetPrevious()) element = element->GetPrevious();
    return element;
}

void LinkHandle::Move(std::int32_t displacement) { Shift_(displacement); }

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
