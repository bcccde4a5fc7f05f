/*
 * Keeps the placed sounds, obstructions and extension controllers of one layout page and runs the
 * calls made on them by object id. An object enters through RegisterObject, from a caller's
 * record, a tool message or a bank's sound block, or through CreateEmptyObject while layout text
 * is read; both clear the id, take a list node, build the kind and link it into the list for its
 * type. Update then steps the lists in two passes and drops sounds that have finished, while the
 * collect methods hand obstructions to the manager's frame. The lists, node pool and id counter
 * are shared state under lock_, which is entered again by nested calls on the same thread and so
 * has to be re-entrant. Each removal runs through RemoveNode, which gives the node back and
 * destroys the object.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Layout/LayoutText.h>
#include <Kiva/Engine/Sd/Layout/LinkBytes.h>
#include <Kiva/Engine/Sd/Layout/AmbientSound.h>
#include <Kiva/Engine/Sd/Layout/DirectionSound.h>
#include <Kiva/Engine/Sd/Layout/BoardObstruction.h>
#include <Kiva/Engine/Sd/Layout/BoxExtController.h>
#include <Kiva/Engine/Sd/Layout/BoxObstruction.h>
#include <Kiva/Engine/Sd/Layout/LineExtController.h>
#include <Kiva/Engine/Sd/Layout/LineSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineObstruction.h>
#include <Kiva/Engine/Sd/Layout/PolygonObstruction.h>
#include <Kiva/Engine/Sd/Layout/PointDirSound.h>
#include <Kiva/Engine/Sd/Layout/PolyLineSound.h>
#include <Kiva/Engine/Sd/Layout/PolygonSound.h>
#include <Kiva/Engine/Sd/Layout/SurfaceSound.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <Kiva/Engine/Sd/Layout/SoundPage.h>
#include <Kiva/Engine/Sd/Layout/ToolLink.h>
#include <Kiva/Engine/Sd/SdLog.h>

#include <cstddef>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

// Scoped hold on the page's critical section, released on each way out of a method. With take
// false it stores null and neither enters nor leaves, which lets one method serve callers with and
// without locking.
class SoundPage::Lock {
public:
    explicit Lock(plat::os::CriticalSection& lock, bool take = true) : lock_(take ? &lock : nullptr) {
        if (lock_) lock_->Enter();
    }
    ~Lock() {
        if (lock_) lock_->Leave();
    }
    // A copy would leave the section a second time for a single enter.
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    plat::os::CriticalSection* lock_;
};

namespace {

// The lists are told where the link sits inside a node, but what they hand out is the node's own
// address; NodeOf relies on that and casts without subtracting the offset.
constexpr std::size_t kLinkOffset = offsetof(SoundPageNode, link);

SoundPageNode* NodeOf(void* element) { return static_cast<SoundPageNode*>(element); }

}  // namespace

// The smallest record the kind can be built from. 0 doubles as the answer for a type that has no
// class here, and both creating methods refuse such a type before taking a node. A new kind needs
// a case here, in MakeObject and, unless it is a sound, in ListOf.
std::uint32_t SoundPage::RecordSizeOfType(std::uint8_t type) {
    switch (type) {
    case AmbientSound::kType: return AmbientSound::kRecordSize;
    case DirectionSound::kType: return DirectionSound::kRecordSize;
    case PointSound::kType: return PointSound::kRecordSize;
    case PointDirSound::kType: return PointDirSound::kRecordSize;
    case LineSound::kType: return LineSound::kRecordSize;
    case PolyLineSound::kType: return PolyLineSound::kRecordSize;
    case SurfaceSound::kType: return SurfaceSound::kRecordSize;
    case PolygonSound::kType: return PolygonSound::kRecordSize;
    case BoardObstruction::kType: return BoardObstruction::kRecordSize;
    case BoxObstruction::kType: return BoxObstruction::kRecordSize;
    case PolyLineObstruction::kType: return PolyLineObstruction::kRecordSize;
    case PolygonObstruction::kType: return PolygonObstruction::kRecordSize;
    case BoxExtController::kType: return BoxExtController::kRecordSize;
    case LineExtController::kType: return LineExtController::kRecordSize;
    default: return 0;
    }
}

SoundPage::SoundPage(const LayoutTuning* tuning, std::int32_t pageId, std::int32_t objects, std::int32_t obstructions)
    : tuning_(tuning), pageId_(pageId), maxObjects_(objects), maxObstructions_(obstructions) {
    // The lists need their link offset before anything walks them, and SendCreated at the end of
    // this constructor already does.
    sounds_.Init(kLinkOffset);
    obstructions_.Init(kLinkOffset);
    controllers_.Init(kLinkOffset);
    // One node pool serves all three lists, so the limit is on the sum: with 100 objects and 20
    // obstructions, 120 nodes can go to any mix of kinds, extension controllers included.
    nodes_.Create(kPageNodeSize, kPageNodeAlignment, objects + obstructions);
    // Page 0 alone gets preallocated object blocks, one for each of its objects. On other pages
    // this pool is not created, and MakeObject allocates every kind from the library's space.
    if (pageId == 0) objects_.Create(kPageObjectBlockSize, kPageObjectAlignment, objects);
    SendCreated();
}

// Every object must be destroyed while the pools still exist, because page 0's point sounds live
// inside objects_ and all nodes come from nodes_. Group -1 matches everything, and the fade of 0
// is set on the sounds before they go.
SoundPage::~SoundPage() { RemoveGroup(-1, 0); }

const LayoutTuning& SoundPage::Tuning() const {
    static const LayoutTuning kDefaults;
    // Without tuning, one shared default set is used, so callers can read through the reference
    // without a null check; they still have to check the pointers inside it, such as link and
    // frame.
    return tuning_ ? *tuning_ : kDefaults;
}

// Announces the page to the layout tool and then lets each object send itself. During construction
// the lists are empty, so only the page message goes out; a later call repeats everything the page
// holds. Does nothing without an active link.
void SoundPage::SendCreated() {
    IToolLink* link = Tuning().link;
    if (!link || !link->IsLinkActive()) return;
    // The numbers are written in the byte order the link reports, not in that of this machine.
    const bool little = link->IsLinkLittleEndian();
    std::uint8_t message[16];
    // The message is 16 bytes: 1 at offset 0, the length 16 at offset 2, the page id at offset 4,
    // and two zero words that fill the rest.
    LinkBytes::Put16(message, 1, little);
    LinkBytes::Put16(message + 2, 16, little);
    LinkBytes::Put32(message + 4, std::uint32_t(pageId_), little);
    LinkBytes::Put32(message + 8, 0, little);
    LinkBytes::Put32(message + 12, 0, little);
    link->SendLinkMessage(message, sizeof message);
    for (Driver::IntrusiveList* list : {&sounds_, &obstructions_, &controllers_})
        for (void* e = list->First(); e; e = list->Next(e)) NodeOf(e)->object->SendToTool();
}

// Decides whether an object's group is active: its bit must be set in the page's mask and clear in
// the tuning's mute mask. Group 5, for example, tests bit 0x20 in both.
bool SoundPage::TakesPart(const SoundObject* o) const {
    const std::uint32_t g = o->GetGroupNo();
    // The group number is a byte and can reach 255, while the masks hold 64 bits; shifting by 64
    // or more would be undefined, so such objects never take part.
    if (g >= 64) return false;
    const std::uint64_t bit = std::uint64_t(1) << g;
    return (enableMask_ & bit) && !(Tuning().groupMuteMask & bit);
}

// Linear search through the three lists in a fixed order, the first match winning. The list is
// reported as well, since removal needs it and the node does not record it. On a miss, list is
// left as it was. The caller holds the lock.
SoundPageNode* SoundPage::FindNode(std::int32_t id, Driver::IntrusiveList** list) {
    for (Driver::IntrusiveList* l : {&sounds_, &obstructions_, &controllers_}) {
        for (void* e = l->First(); e; e = l->Next(e)) {
            if (NodeOf(e)->object->GetObjectId() == id) {
                if (list) *list = l;
                return NodeOf(e);
            }
        }
    }
    return nullptr;
}

SoundObject* SoundPage::Find(std::int32_t id) {
    SoundPageNode* node = FindNode(id, nullptr);
    return node ? node->object : nullptr;
}

// Pool blocks must be destructed in place and handed back, while everything else was made with new
// and needs delete. The address decides, not the type, because point sounds come from either
// source depending on the page.
void SoundPage::DestroyObject(SoundObject* o) {
    if (objects_.Owns(o)) {
        o->~SoundObject();
        objects_.Return(o);
    } else {
        delete o;
    }
}

// Unlinks the node, returns it to the pool and destroys its object, in that order; the object
// pointer is saved first because the node's memory is no longer ours after Return. The result is
// the element that followed, which lets a loop go on without touching the removed node.
void* SoundPage::RemoveNode(Driver::IntrusiveList& list, SoundPageNode* node) {
    void* next = list.Remove(node);
    SoundObject* o = node->object;
    node->object = nullptr;
    nodes_.Return(node);
    DestroyObject(o);
    return next;
}

// Loops until no list holds the id, which keeps ids unique across sounds, obstructions and
// controllers together. Registering a box obstruction under the id of a sound therefore replaces
// the sound.
void SoundPage::RemoveById(std::int32_t id) {
    Driver::IntrusiveList* list = nullptr;
    while (SoundPageNode* node = FindNode(id, &list)) RemoveNode(*list, node);
}

// Types not named here fall through to the sounds, so a new obstruction or controller kind left
// out would be updated and removed as a sound.
Driver::IntrusiveList& SoundPage::ListOf(std::uint8_t type) {
    switch (type) {
    case BoardObstruction::kType:
    case BoxObstruction::kType:
    case PolyLineObstruction::kType:
    case PolygonObstruction::kType: return obstructions_;
    case BoxExtController::kType:
    case LineExtController::kType: return controllers_;
    default: return sounds_;
    }
}

// Builds the kind from a record, or with the kind's own defaults when record is null. Returns null
// for a type without a class and when page 0's block pool is used up; the caller then has to give
// back the node it took.
SoundObject* SoundPage::MakeObject(std::uint8_t type, const void* record, bool copy, std::int32_t id) {
    if (type != PointSound::kType) {
        // Page 0's blocks are sized for the point sounds the game places; the other kinds
        // come from the library's space on every page.
        switch (type) {
        case AmbientSound::kType:
            return record ? new (kLabelSoundLayout) AmbientSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) AmbientSound(tuning_, pageId_, id);
        case DirectionSound::kType:
            return record ? new (kLabelSoundLayout) DirectionSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) DirectionSound(tuning_, pageId_, id);
        case PointDirSound::kType:
            return record ? new (kLabelSoundLayout) PointDirSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) PointDirSound(tuning_, pageId_, id);
        case LineSound::kType:
            return record ? new (kLabelSoundLayout) LineSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) LineSound(tuning_, pageId_, id);
        case PolyLineSound::kType:
            return record ? new (kLabelSoundLayout) PolyLineSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) PolyLineSound(tuning_, pageId_, id);
        case SurfaceSound::kType:
            return record ? new (kLabelSoundLayout) SurfaceSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) SurfaceSound(tuning_, pageId_, id);
        case PolygonSound::kType:
            return record ? new (kLabelSoundLayout) PolygonSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) PolygonSound(tuning_, pageId_, id);
        case BoardObstruction::kType:
            return record ? new (kLabelSoundLayout) BoardObstruction(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) BoardObstruction(tuning_, pageId_, id);
        case BoxObstruction::kType:
            return record ? new (kLabelSoundLayout) BoxObstruction(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) BoxObstruction(tuning_, pageId_, id);
        case PolyLineObstruction::kType:
            return record ? new (kLabelSoundLayout) PolyLineObstruction(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) PolyLineObstruction(tuning_, pageId_, id);
        case PolygonObstruction::kType:
            return record ? new (kLabelSoundLayout) PolygonObstruction(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) PolygonObstruction(tuning_, pageId_, id);
        case BoxExtController::kType:
            return record ? new (kLabelSoundLayout) BoxExtController(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) BoxExtController(tuning_, pageId_, id);
        case LineExtController::kType:
            return record ? new (kLabelSoundLayout) LineExtController(const_cast<void*>(record), copy, tuning_, pageId_, id)
                          : new (kLabelSoundLayout) LineExtController(tuning_, pageId_, id);
        default: return nullptr;
        }
    }
    // A full pool means failure even if the library still has space, so page 0 never holds more
    // point sounds than the pool has blocks.
    if (pageId_ == 0) {
        void* block = objects_.Take();
        if (!block) return nullptr;
        return record ? new (block) PointSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                      : new (block) PointSound(tuning_, pageId_, id);
    }
    return record ? new (kLabelSoundLayout) PointSound(const_cast<void*>(record), copy, tuning_, pageId_, id)
                  : new (kLabelSoundLayout) PointSound(tuning_, pageId_, id);
}

// Checks a record and places an object for it, returning the id used or 0 on refusal. An id of -1
// asks for the next number of the page's counter. The three start values are passed on to the new
// object before it is linked. The order matters: the size is compared with the kind's own size
// only after the type is known to have one.
std::int32_t SoundPage::RegisterObject(const void* record, std::int32_t id, bool copy, std::int32_t startA,
                                       std::int32_t startB, std::int32_t startC) {
    Lock lock(lock_);
    if (!record) return 0;
    if (id == -1) id = nextId_++;
    // An object may use the caller's record in place only if it lies on a 16-byte boundary. A
    // record at 0x1008 leaves a remainder of 8 and is copied, whatever the caller asked for.
    if (reinterpret_cast<std::uintptr_t>(record) % 16 != 0) copy = true;
    // The old object goes first, so its node and pool block are free again and replacing works on
    // a full page. It also means that a record refused further down leaves the id empty.
    RemoveById(id);
    // Tool messages place records at any offset, so the header is read bytewise.
    SoundObjectHeader h{};
    // Copies the first three bytes only, the size and the type, because nothing more is needed to
    // judge the record. The rest of h stays zero and must not be read.
    std::memcpy(&h, record, offsetof(SoundObjectHeader, version));
    if (h.type == 0) {
        SdLog(1, "(サウンドアプリ層かLAYプログラマ) Type=NULLでSoundObjectの登録要求が行われました。異常な指示です。 (ObjectID[%d])", id);
        return 0;
    }
    if (h.type > kMaxType) {
        SdLog(1, "(サウンドアプリ層かLAYプログラマ) 不正なTypeでSoundObjectの登録要求が行われました。異常な指示です。 (ObjectType[%d])", h.type);
        return 0;
    }
    const std::uint32_t kindSize = RecordSizeOfType(h.type);
    if (kindSize == 0) {
        SdLog(1, "[sd][layout] placed objects of type %d are not in this build (ObjectID[%d])", h.type, id);
        return 0;
    }
    // The kind reads its whole record: a shorter one would be read past its end.
    if (h.size < kindSize) {
        SdLog(1, "(サウンドアプリ層かLAYプログラマ) 不正なSizeでSoundObjectの登録要求が行われました。異常な指示です。 (ObjectSize[%d])", h.size);
        return 0;
    }
    // The node is taken before the object is built, so a page without room fails before any
    // construction work; when the object then fails, the node has to go back.
    void* nodeMemory = nodes_.Take();
    if (!nodeMemory) {
        SdLog(1, "(サウンドドライバ層) 配置音の配列数が足りないのでSoundObjectが生成出来ません");
        return 0;
    }
    SoundObject* o = MakeObject(h.type, record, copy, id);
    if (!o) {
        SdLog(1, "(サウンドアプリ層) SoundのMallocメモリが足りないのでSoundObjectが生成出来ません (ObjectID[%d])", id);
        nodes_.Return(nodeMemory);
        return 0;
    }
    o->SetCreateArgs(startA, startB);
    o->SetCreateFlag(startC);
    SoundPageNode* node = new (nodeMemory) SoundPageNode;
    node->object = o;
    ListOf(o->Header().type).PushBack(node);
    return id;
}

// Creates an object with its kind's defaults, to be filled in afterwards; ReadPage uses it for
// each Type key. As in RegisterObject, -1 draws a fresh id and an object already under the id is
// removed before the type is checked.
SoundObject* SoundPage::CreateEmptyObject(std::int32_t type, std::int32_t id) {
    Lock lock(lock_);
    if (id == -1) id = nextId_++;
    RemoveById(id);
    // Must come before the narrowing to a byte below: 257 would otherwise turn into type 1.
    if (type < 1 || type > kMaxType) return nullptr;
    if (RecordSizeOfType(std::uint8_t(type)) == 0) {
        SdLog(1, "[sd][layout] placed objects of type %d are not in this build (ObjectID[%d])", type, id);
        return nullptr;
    }
    void* nodeMemory = nodes_.Take();
    if (!nodeMemory) {
        SdLog(1, "(サウンドドライバ層) 配置音の配列数が足りないのでSoundObjectが生成出来ません");
        return nullptr;
    }
    SoundObject* o = MakeObject(std::uint8_t(type), nullptr, true, id);
    if (!o) {
        SdLog(1, "(サウンドアプリ層) SoundのMallocメモリが足りないのでSoundObjectが生成出来ません (ObjectID[%d])", id);
        nodes_.Return(nodeMemory);
        return nullptr;
    }
    SoundPageNode* node = new (nodeMemory) SoundPageNode;
    node->object = o;
    ListOf(o->Header().type).PushBack(node);
    return o;
}

// Unpacks a tool message, a 16-byte head followed by the record, and places the object, replacing
// one with the same id. The fields are copied bytewise since the buffer need not be aligned.
bool SoundPage::RegisterFromTool(const std::uint8_t* message, std::uint32_t length) {
    // At least 48 bytes are needed, 16 of head and 32 of record header. This also keeps the
    // subtraction in the size check below from wrapping around.
    if (!message || length < SoundObject::kToolHeadSize + sizeof(SoundObjectHeader)) return false;
    std::uint16_t kind;
    std::int32_t id;
    std::memcpy(&kind, message, 2);
    std::memcpy(&id, message + 8, 4);
    if (kind != 3) return false;
    const std::uint8_t* record = message + SoundObject::kToolHeadSize;
    std::uint16_t size;
    std::memcpy(&size, record, 2);
    // The size the record claims must fit into what arrived. For a message of 100 bytes the record
    // may claim up to 84; RegisterObject then checks that the claim covers the kind.
    if (size > length - SoundObject::kToolHeadSize) return false;
    return RegisterObject(record, id, true, 0, 0, 1) != 0;
}

// Places a point sound from the parameter block that a bank keeps for one of its sounds. A sound
// without a block gets the defaults filled in first.
std::int32_t SoundPage::RegisterFromBank(std::uint32_t bank, std::int32_t soundNumber, std::int32_t id,
                                         std::int32_t startA, std::int32_t startB, std::int32_t startC) {
    alignas(16) PointSoundRecord r;
    PointSound::FillDefaults(r);
    Driver::BankController controller;
    Driver::GetBankController(controller, bank);
    // The block pointer is used only between LockData and UnlockData; the record is copied out
    // whole, so nothing points into the bank afterwards.
    controller.LockData();
    if (const std::uint8_t* block = controller.GetSoundParam(soundNumber)) std::memcpy(&r, block, sizeof r);
    controller.UnlockData();
    // These header fields are set after the copy because it overwrites the whole record, header
    // included. The object must start disabled and refer to this bank and sound, whatever the
    // block says.
    r.header.flags |= kStartDisabled;
    r.header.localId = std::uint16_t(soundNumber);
    r.header.bankId = bank;
    // Construction multiplies it by 0.3 again.
    r.interiorFac /= 0.3f;
    // r lives on this stack frame, so the object has to take a copy even though r is aligned.
    return RegisterObject(&r, id, true, startA, startB, startC);
}

void SoundPage::RemoveObject(std::int32_t id, std::int32_t fadeMs) {
    Lock lock(lock_);
    Driver::IntrusiveList* list = nullptr;
    SoundPageNode* node = FindNode(id, &list);
    if (!node) return;
    // The fade has to be stored before RemoveNode, which destroys the object. Obstructions and
    // controllers get none.
    if (list == &sounds_) node->object->SetRemovalFade(fadeMs);
    RemoveNode(*list, node);
}

// Sets no removal fade, so the object goes with whatever value it already holds. With lock false
// the caller must keep other threads off the lists itself.
void SoundPage::RemoveObjectNow(std::int32_t id, bool lock) {
    Lock guard(lock_, lock);
    Driver::IntrusiveList* list = nullptr;
    if (SoundPageNode* node = FindNode(id, &list)) RemoveNode(*list, node);
}

// Removes one group's objects from all three lists, or everything for group -1. The page's enable
// mask plays no part, so muted groups are removed too.
void SoundPage::RemoveGroup(std::int32_t group, std::int32_t fadeMs) {
    Lock lock(lock_);
    for (Driver::IntrusiveList* list : {&sounds_, &obstructions_, &controllers_}) {
        for (void* e = list->First(); e;) {
            SoundObject* o = NodeOf(e)->object;
            if (group != -1 && o->GetGroupNo() != group) {
                e = list->Next(e);
                continue;
            }
            if (list == &sounds_) o->SetRemovalFade(fadeMs);
            // The successor comes from the removal itself; asking the list for it afterwards would
            // read a node already returned to the pool.
            e = RemoveNode(*list, NodeOf(e));
        }
    }
}

void SoundPage::RemoveGroup(std::int32_t group, const TimeRecord* fade) {
    RemoveGroup(group, fade ? Driver::TicksToMilliseconds(*fade) : 0);
}

// Visits the sounds only. The successor is read before f runs, so f may remove the node it is
// given, but not the one after it. The caller holds the lock.
template <class F>
void SoundPage::ForEachSound(F f) {
    for (void* e = sounds_.First(); e;) {
        void* next = sounds_.Next(e);
        f(NodeOf(e), next);
        e = next;
    }
}

void SoundPage::RemoveObjectsOfBus(std::int32_t bus, std::int32_t fadeMs) {
    Lock lock(lock_);
    for (void* e = sounds_.First(); e;) {
        SoundObject* o = NodeOf(e)->object;
        // Bus 0 stands for all sounds. GetBus also gives 0 for a sound that cannot be resolved, so
        // such a sound is removed by bus 0 and by no other number.
        if (bus != 0 && o->GetBus() != bus) {
            e = sounds_.Next(e);
            continue;
        }
        o->SetRemovalFade(fadeMs);
        e = RemoveNode(sounds_, NodeOf(e));
    }
}

void SoundPage::RemoveObjectsOfBank(std::uint32_t bank, std::int32_t fadeMs) {
    Lock lock(lock_);
    for (void* e = sounds_.First(); e;) {
        SoundObject* o = NodeOf(e)->object;
        // Compares the bank id the object holds at this moment; unlike the bus test, nothing is
        // resolved here.
        if (o->GetBankId() != bank) {
            e = sounds_.Next(e);
            continue;
        }
        o->SetRemovalFade(fadeMs);
        e = RemoveNode(sounds_, NodeOf(e));
    }
}

void SoundPage::SetPauseOfBus(std::int32_t bus, bool pause, std::int32_t fadeMs) {
    Lock lock(lock_);
    ForEachSound([&](SoundPageNode* n, void*) {
        if (bus == 0 || n->object->GetBus() == bus) n->object->SetPauseState(pause, fadeMs);
    });
}

void SoundPage::SetPauseOfBank(std::uint32_t bank, bool pause, std::int32_t fadeMs) {
    Lock lock(lock_);
    ForEachSound([&](SoundPageNode* n, void*) {
        if (n->object->GetBankId() == bank) n->object->SetPauseState(pause, fadeMs);
    });
}

// Shifts the sounds alone; obstructions and extension controllers keep their places, as they do in
// TransformPosAll.
void SoundPage::AddPosAll(const Vector& offset, bool jump) {
    Lock lock(lock_);
    ForEachSound([&](SoundPageNode* n, void*) { n->object->AddPos(offset, jump); });
}

void SoundPage::TransformPosAll(const Matrix44& m) {
    Lock lock(lock_);
    ForEachSound([&](SoundPageNode* n, void*) { n->object->TransformPos(m); });
}

void SoundPage::SetPauseAll(bool pause, std::int32_t fadeMs) {
    Lock lock(lock_);
    ForEachSound([&](SoundPageNode* n, void*) { n->object->SetPauseState(pause, fadeMs); });
}

bool SoundPage::IsBankUnused(std::uint32_t bank) {
    Lock lock(lock_);
    bool unused = true;
    ForEachSound([&](SoundPageNode* n, void*) {
        if (n->object->GetBankId() == bank) unused = false;
    });
    return unused;
}

// Group -1 switches the page as a whole and leaves the group mask alone, so the groups return to
// their earlier settings when the page is enabled again. Groups 0 to 63 change one bit, group 3
// being 0x8, and other numbers are ignored.
void SoundPage::SetEnable(bool enable, std::int32_t group) {
    Lock lock(lock_);
    if (group == -1) {
        enabled_ = enable;
    } else if (group >= 0 && group < 64) {
        const std::uint64_t bit = std::uint64_t(1) << group;
        enableMask_ = enable ? (enableMask_ | bit) : (enableMask_ & ~bit);
    }
}

// ---- Per-object operations

SoundObject* SoundPage::FindObject(std::int32_t id) {
    // The lock covers the search and ends with the call, so a caller that keeps the pointer must
    // make sure the object is not removed meanwhile.
    Lock lock(lock_);
    return Find(id);
}

bool SoundPage::HasObject(std::int32_t id) { return FindObject(id) != nullptr; }

// Opens a per-object method: takes the lock, looks up the parameter named id and returns the given
// value if there is no such object. It declares lock and o in the method's own scope, so the lock
// lasts until the return and the macro fits once per scope. Void methods pass nothing, which
// leaves a plain return.
#define WITH_OBJECT(missing)         \
    Lock lock(lock_);                \
    SoundObject* o = Find(id);       \
    if (!o) return missing;

void SoundPage::SetObjectEnable(std::int32_t id, bool on) {
    WITH_OBJECT()
    o->SetEnable(on);
}
bool SoundPage::IsObjectEnabled(std::int32_t id) {
    WITH_OBJECT(false)
    return o->IsEnable();
}
std::int32_t SoundPage::PlayObject(std::int32_t id, std::int32_t fadeMs, float volume, float startVolume) {
    WITH_OBJECT(kNoObjectResult)
    return o->Play(fadeMs, volume, startVolume);
}
std::int32_t SoundPage::SetSeekPass(std::int32_t id, std::int32_t pass) {
    WITH_OBJECT(kNoObjectResult)
    return o->SetSeekPass(pass);
}
void SoundPage::SetStartValue(std::int32_t id, std::int32_t value) {
    WITH_OBJECT()
    o->SetStartValue(value);
}
void SoundPage::SetObjectVolume(std::int32_t id, float volume, std::int32_t fadeMs) {
    WITH_OBJECT()
    o->SetVolume(volume, fadeMs);
}
void SoundPage::SetObjectPitch(std::int32_t id, float pitch, std::int32_t fadeMs) {
    WITH_OBJECT()
    o->SetPitch(pitch, fadeMs);
}
void SoundPage::SetObjectPos(std::int32_t id, const Vector& position) {
    WITH_OBJECT()
    o->SetPos(position);
}
void SoundPage::MoveObjectPos(std::int32_t id, const Vector& position) {
    WITH_OBJECT()
    o->MovePos(position);
}
void SoundPage::GetObjectPos(std::int32_t id, Vector& out) {
    // Set before the lookup, so a missing object reads as the origin with w = 1 instead of leaving
    // out untouched.
    out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    WITH_OBJECT()
    o->GetPos(out);
}
void SoundPage::PauseObject(std::int32_t id, std::int32_t fadeMs) {
    WITH_OBJECT()
    o->SetPauseState(true, fadeMs);
}
void SoundPage::ResumeObject(std::int32_t id, std::int32_t fadeMs) {
    WITH_OBJECT()
    o->SetPauseState(false, fadeMs);
}
bool SoundPage::IsObjectPlaying(std::int32_t id) {
    WITH_OBJECT(false)
    return o->IsPlaying();
}
void SoundPage::SetObjectFullVolume(std::int32_t id, bool on) {
    WITH_OBJECT()
    o->SetFullVolume(on);
}
void SoundPage::SetObjectForced(std::int32_t id, bool on) {
    WITH_OBJECT()
    o->SetForced(on);
}
void SoundPage::SetObjectEveryFrame(std::int32_t id, bool on) {
    WITH_OBJECT()
    o->SetEveryFrame(on);
}
void SoundPage::SetObjectFilter(std::int32_t id, float filter) {
    WITH_OBJECT()
    o->SetUserFilter(filter);
}
std::int32_t SoundPage::GetObjectPlayPosition(std::int32_t id) {
    WITH_OBJECT(-1)
    return o->GetPlayPosition();
}
bool SoundPage::ObjectHasKeepFlag(std::int32_t id) {
    WITH_OBJECT(false)
    return o->HasKeepFlagResolved();
}
void SoundPage::KeyOffObject(std::int32_t id) {
    WITH_OBJECT()
    o->SetKeyOff();
}
std::int32_t SoundPage::GetObjectBus(std::int32_t id) {
    WITH_OBJECT(0)
    return o->GetBus();
}
void SoundPage::SetObjectSend(std::int32_t id, float level, std::int32_t target) {
    WITH_OBJECT()
    o->SetSendVolume(level, target);
}
void SoundPage::SetObjectSendType(std::int32_t id, std::uint8_t type) {
    WITH_OBJECT()
    o->SetSendType(type);
}
void SoundPage::TouchObject(std::int32_t id, std::int32_t value) {
    (void)value;
    WITH_OBJECT()
    (void)o;
}
// Reads the four range values of a kind that has them; a null pointer skips that value. On false,
// for a missing object or a kind without ranges, the outputs keep their old contents.
bool SoundPage::GetObjectRange(std::int32_t id, float* maxRange, float* minRange, float* interior, float* doppler) {
    WITH_OBJECT(false)
    float values[4];
    // The casts are unchecked, so the type in the header must name the object's real class.
    // Surface and polygon sounds share AreaSound and are reached through it.
    switch (o->Header().type) {
    case PointSound::kType: static_cast<PointSound*>(o)->GetRange(values[0], values[1], values[2], values[3]); break;
    case PointDirSound::kType:
        static_cast<PointDirSound*>(o)->GetRange(values[0], values[1], values[2], values[3]);
        break;
    case LineExtController::kType:
        static_cast<LineExtController*>(o)->GetRange(values[0], values[1], values[2], values[3]);
        break;
    case LineSound::kType: static_cast<LineSound*>(o)->GetRange(values[0], values[1], values[2], values[3]); break;
    case PolyLineSound::kType:
        static_cast<PolyLineSound*>(o)->GetRange(values[0], values[1], values[2], values[3]);
        break;
    case SurfaceSound::kType:
    case PolygonSound::kType:
        static_cast<AreaSound*>(o)->GetRange(values[0], values[1], values[2], values[3]);
        break;
    default: return false;  // the kind has no ranges
    }
    if (maxRange) *maxRange = values[0];
    if (minRange) *minRange = values[1];
    if (interior) *interior = values[2];
    if (doppler) *doppler = values[3];
    return true;
}
// Kinds without a settable range are passed over silently. The list of kinds has to match
// GetObjectRange, or a range could be read but not changed.
void SoundPage::SetObjectRange(std::int32_t id, float maxRange, float minRange) {
    WITH_OBJECT()
    if (o->Header().type == PointSound::kType) static_cast<PointSound*>(o)->SetRange(maxRange, minRange);
    else if (o->Header().type == PointDirSound::kType) static_cast<PointDirSound*>(o)->SetRange(maxRange, minRange);
    else if (o->Header().type == LineSound::kType) static_cast<LineSound*>(o)->SetRange(maxRange, minRange);
    else if (o->Header().type == LineExtController::kType)
        static_cast<LineExtController*>(o)->SetRange(maxRange, minRange);
    else if (o->Header().type == PolyLineSound::kType) static_cast<PolyLineSound*>(o)->SetRange(maxRange, minRange);
    else if (o->Header().type == SurfaceSound::kType || o->Header().type == PolygonSound::kType)
        static_cast<AreaSound*>(o)->SetRange(maxRange, minRange);
}
float SoundPage::GetObjectSoundLength(std::int32_t id) {
    WITH_OBJECT(0.0f)
    return o->GetSoundLength();
}
std::uint32_t SoundPage::GetObjectBank(std::int32_t id) {
    WITH_OBJECT(0)
    return o->GetBankId();
}
void SoundPage::AddObjectCallback(std::int32_t id, Driver::ISoundCallback* callback) {
    WITH_OBJECT()
    o->AddCallback(callback);
}
std::int32_t SoundPage::GetObjectPriority(std::int32_t id) {
    WITH_OBJECT(0)
    return o->GetPriority();
}
// Pause is tested first, so a paused object reports paused whether or not its sound counts as
// playing. A missing object reads as stopped.
std::uint8_t SoundPage::GetObjectStatus(std::int32_t id) {
    WITH_OBJECT(kStatusStopped)
    if (o->IsPaused()) return kStatusPaused;
    return o->IsPlaying() ? kStatusPlaying : kStatusStopped;
}
std::int32_t SoundPage::GetObjectSoundCategory(std::int32_t id) {
    WITH_OBJECT(0)
    return o->GetSoundCategory();
}

#undef WITH_OBJECT

// ---- The manager's side

bool SoundPage::Update(std::int32_t elapsedMs, std::int32_t pass) {
    if (!enabled_) return false;
    Lock lock(lock_);
    // Pass 0 updates the controllers and then the obstructions, and any other pass the sounds. The
    // return values of pass 0 are ignored: these objects stay until they are removed explicitly,
    // and they are updated even when their group is muted.
    if (pass == 0) {
        for (Driver::IntrusiveList* list : {&controllers_, &obstructions_})
            for (void* e = list->First(); e; e = list->Next(e)) NodeOf(e)->object->UpdateFrame(elapsedMs);
        return true;
    }
    for (void* e = sounds_.First(); e;) {
        SoundObject* o = NodeOf(e)->object;
        // A sound is dropped when its update returns false and it lacks the keep flag. The tests
        // run in this order on purpose: a sound in a muted group is not updated at all, so it
        // cannot be dropped here either. The flag is read after the update, which may have changed
        // it.
        if (TakesPart(o) && !o->UpdateFrame(elapsedMs) && !o->HasKeepFlag()) {
            e = RemoveNode(sounds_, NodeOf(e));
            continue;
        }
        e = sounds_.Next(e);
    }
    return true;
}

// Offers the manager's frame each enabled obstruction of an active group that overlaps the box.
// Without a frame there is nowhere to put candidates, so the walk is skipped.
void SoundPage::CollectObstructions(const Vector& min, const Vector& max) {
    if (!enabled_ || !Tuning().frame) return;
    Lock lock(lock_);
    for (void* e = obstructions_.First(); e; e = obstructions_.Next(e)) {
        SoundObject* o = NodeOf(e)->object;
        if (TakesPart(o) && o->IsEnable() && o->OverlapsBox(min, max)) Tuning().frame->PushObstructionCandidate(o);
    }
}

void SoundPage::CollectInsideObstructions(const Vector& point) {
    if (!enabled_ || !Tuning().frame) return;
    Lock lock(lock_);
    // Only box obstructions (type 9) answer the inside pass.
    for (void* e = obstructions_.First(); e; e = obstructions_.Next(e)) {
        SoundObject* o = NodeOf(e)->object;
        // The point is passed as both corners, an empty box that overlaps only what contains it.
        if (o->Header().type == 9 && TakesPart(o) && o->OverlapsBox(point, point))
            Tuning().frame->PushObstructionCandidate(o);
    }
}

// Treats the three lists as one sequence of sounds, obstructions and controllers. With 5 sounds
// and 2 obstructions, index 6 becomes 1 and picks the second obstruction, while index 7 becomes 0
// and picks the first controller. An index outside the sequence gives -1.
std::int32_t SoundPage::GetObjectData(std::int32_t index, void* buffer, std::int32_t size) {
    Lock lock(lock_);
    if (index < 0) return -1;
    for (Driver::IntrusiveList* list : {&sounds_, &obstructions_, &controllers_}) {
        if (index < list->Count()) return NodeOf(list->At(index))->object->CopyDataOut(buffer, size);
        index -= list->Count();
    }
    return -1;
}

// Controllers are not counted. The peaks are raised from the counts at the moment of the call, so
// a short rise between two calls does not show in them.
void SoundPage::GetStatistics(std::int32_t& sounds, std::int32_t& peakSounds, std::int32_t& obstructions,
                              std::int32_t& peakObstructions) {
    Lock lock(lock_);
    sounds = sounds_.Count();
    obstructions = obstructions_.Count();
    if (sounds > peakSounds_) peakSounds_ = sounds;
    if (obstructions > peakObstructions_) peakObstructions_ = obstructions;
    peakSounds = peakSounds_;
    peakObstructions = peakObstructions_;
}

void SoundPage::DrawDebug(plat::window::Window window, plat::window::DrawContext dc) {
    if (!enabled_) return;
    Lock lock(lock_);
    for (Driver::IntrusiveList* list : {&sounds_, &obstructions_, &controllers_})
        for (void* e = list->First(); e; e = list->Next(e))
            if (TakesPart(NodeOf(e)->object)) NodeOf(e)->object->DrawDebug(window, dc);
}

// Writes the page as text that ReadPage can take back, the objects in list order. The first object
// that fails ends the output, without the closing line.
bool SoundPage::WriteText(std::FILE* file) {
    std::fprintf(file, "[StartOfSoundPage]\n");
    std::fprintf(file, "PageID = %d\n", pageId_);
    std::fprintf(file, "SoundPageVersion = %d\n", 0);
    std::fprintf(file, "\n");
    Lock lock(lock_);
    for (Driver::IntrusiveList* list : {&sounds_, &obstructions_, &controllers_})
        for (void* e = list->First(); e; e = list->Next(e))
            if (!NodeOf(e)->object->WriteText(file)) return false;
    std::fprintf(file, "[EndOfSoundPage]\n\n");
    return true;
}

bool SoundPage::ReadText(std::FILE* file) {
    if (!file) return false;
    // Held for the whole read, so no update sees a half-read object; CreateEmptyObject enters the
    // same section again from inside.
    Lock lock(lock_);
    return LayoutText::ReadPage(*this, file);
}

}  // namespace Varn::Kiva::Engine::Sd::Layout

namespace Varn::Kiva::Engine::Sd::Layout::LayoutText {

// Reads one page's objects line by line. ObjectID is remembered until Type creates the object, so
// it must come first; the keys after that go to the object until its end line. True at the page's
// end line or the end of the file, false on a value that cannot be read or an object that cannot
// be created.
bool ReadPage(SoundPage& page, std::FILE* file) {
    char buffer[kLineBufferSize];
    SoundObject* current = nullptr;
    int id = 0;
    for (;;) {
        char* token = nullptr;
        const Line line = NextLine(file, buffer, token);
        if (line == Line::kEnd) return true;
        if (line == Line::kSkip) continue;
        if (!token) return false;
        if (std::strcmp(token, "EndOfSoundPage") == 0) return true;
        if (std::strcmp(token, "EndOfSoundObject") == 0) {
            if (current) {
                // Bounds and sound information depend on the values read, so they are worked out
                // once the object's block is complete, and the tool is told last.
                current->UpdateBounds();
                current->ResolveSoundInfo();
                current->SendToTool();
            }
            current = nullptr;
        } else if (std::strcmp(token, "SoundPageVersion") == 0) {
            int version = 0;
            // The number must be present but does not change how the page is read.
            if (!NextInt(version)) return false;
        } else if (std::strcmp(token, "ObjectID") == 0) {
            if (!NextInt(id)) return false;
        } else if (std::strcmp(token, "Type") == 0) {
            int type = 0;
            if (!NextInt(type)) return false;
            // Any object already under this id is replaced, so two blocks with the same ObjectID
            // leave only the later one. Keys seen while no object is open, such as PageID, match
            // no branch and are ignored.
            current = page.CreateEmptyObject(type, id);
            if (!current) return false;
        } else if (current && !current->ReadTextKey(token)) {
            return false;
        }
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout::LayoutText
