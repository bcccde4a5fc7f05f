/*
 * Supplies the field's block streaming with rows from the data sheets, light sets from the loaders
 * and probe data for the renderer's SH store. Services are reached through the functions in
 * FieldStreamSources at the time of a call, and a missing one gives an empty answer or no action.
 * findLightSet hands out a node as an opaque pointer, which the reference, listener and probe
 * calls take back. While a set is registered, a Listener tells it when the node's block moves. The
 * lock holder and the listener table are the state kept between calls.
 */
#include <app/common/GameMain/field/GameFieldStreamServices.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/SHManager.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/SceneObjectResourceNodes.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/loader/BgLoader.h>
#include <app/common/loader/BgMapSet.h>
#include <app/common/loader/BlockScenePack.h>
#include <app/common/loader/PackedResource.h>
#include <app/common/loader/SceneDataLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo {
namespace {

namespace Ctl = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Rnd = ::Varn::Kiva::Engine::Dw::Renderer;

constexpr std::int32_t kLightSetTable = 4;
constexpr std::int32_t kKindBsb = 14;
// Keeps the low five bits of a block row's first word, an index from 0 to 31.
constexpr std::uint32_t kScheduleIndexMask = 0x1Fu;

// Copied byte by byte because a record is a plain byte pointer, with no promise of alignment for a
// 32-bit read.
std::uint32_t word0(const std::uint8_t* record) {
    std::uint32_t w;
    std::memcpy(&w, record, 4);
    return w;
}

// A row's string columns live in the sheet that holds the row: the table or a sub-sheet.
const ds::Datasheet* holderOf(const ds::Datasheet* sheet, const std::uint8_t* record) {
    // findRecord may answer with a row from a sub-sheet, and reading its strings through the outer
    // table would use the wrong sheet.
    if (sheet->contains(record)) return sheet;
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i)
        if (const ds::Datasheet* sub = sheet->subSheet(i); sub && sub->contains(record)) return sub;
    return nullptr;
}

// The cast is right only for pointers made from this same node type, as findLightSet returns them.
Ctl::LightProbResourceNode* lightNode(void* node) { return static_cast<Ctl::LightProbResourceNode*>(node); }

// Removal and moves find a block by this key, so it has to agree with the handle and data that
// probeAdd gave to the store.
const void* probeOwner(void* node) {
    // The store keys data by the block that owns it: the node's handle, else its own bytes.
    Ctl::LightProbResourceNode* n = lightNode(node);
    if (n == nullptr) return nullptr;
    return n->GetHandle() != nullptr ? static_cast<const void*>(n->GetHandle()) : n->GetData();
}

// The flag belongs to the calling place, so each place has its own single message. The text goes
// through a format of its own, so a percent sign in it would print as it is.
void sayOnce(bool* said, const char* text) {
    if (*said) return;
    *said = true;
    debugPrintf("%s", text);
}

}  // namespace

// One set's ear on its node's block: the set is told of each move.
struct GameFieldStreamServices::Listener : Alt::IHandleListener {
    void OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t delta) override {
        // A move of 0 changes no address, and a slot without a set has nobody to tell.
        if (set != nullptr && delta != 0) set->onHandleMoved(delta);
    }
    field::StreamResourceSet* set = nullptr;
    Ctl::LightProbResourceNode* node = nullptr;
    // Not null while the slot is in use; registering, cancelling, counting and the destructor all
    // go by this field.
    Alt::HandleListenerElement* element = nullptr;
};

// The entries are functions rather than pointers, so services built early still find a loader,
// sheet or draw manager that appears later, and see when it is gone.
FieldStreamSources gameFieldStreamSources() {
    FieldStreamSources s;
    s.mapSetSheet = []() -> const ds::Datasheet* {
        ds::DatasheetManager* manager = ds::DatasheetManager::instance();
        return manager != nullptr ? manager->find(FixedName::fromText("r_mapset")) : nullptr;
    };
    s.blockTable = [] { return scene::getCurrentSheetTable(GameFieldStreamServices::kBlockTableIndex); };
    s.scheduleTable = [] { return scene::getCurrentSheetTable(GameFieldStreamServices::kScheduleTableIndex); };
    s.bgLoader = &loader::getBgLoader;
    s.loaders = []() -> loader::AsyncLoaderManager* {
        AppGame* game = getAppGame();
        return game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
    };
    s.sceneLoader = &loader::blockPackSceneLoader;
    s.probes = []() -> Rnd::SHManager* {
        Rnd::DrawManager* draw = Rnd::GetDrawManager();
        return draw != nullptr ? &draw->shManager : nullptr;
    };
    return s;
}

// The slots are allocated once and never moved, because nodes hold pointers to them while they are
// registered.
GameFieldStreamServices::GameFieldStreamServices(const FieldStreamSources& sources)
    : sources_(sources), listeners_(new Listener[kListeners]) {}

GameFieldStreamServices::~GameFieldStreamServices() {
    // Listeners are taken off their nodes before the array is freed, or a later move would call
    // into freed memory. The nodes still listened to must be alive at this point.
    for (std::int32_t i = 0; i < kListeners; ++i)
        if (listeners_[i].element != nullptr) listeners_[i].node->RemoveHandleListener(listeners_[i].element);
    delete[] listeners_;
}

bool GameFieldStreamServices::mapSetColumns(const FixedName& mapSet, std::int32_t columns[kMapSetColumns]) {
    const ds::Datasheet* sheet = sources_.mapSetSheet ? sources_.mapSetSheet() : nullptr;
    const std::uint8_t* record = sheet != nullptr ? sheet->findRecord(mapSet, true) : nullptr;
    // An unknown map set answers false and leaves the columns untouched.
    if (record == nullptr) return false;
    const loader::MapSetRow row = loader::mapSetRowFromBytes(record, loader::kMapSetRowSize);
    for (std::int32_t i = 0; i < kMapSetColumns; ++i) columns[i] = loader::getMapSetBlock(row, i, mapSet);
    return true;
}

bool GameFieldStreamServices::mapBlockSchedule(const FixedName& key, FixedName* schedule) {
    const ds::Datasheet* table = sources_.blockTable ? sources_.blockTable() : nullptr;
    const std::uint8_t* record = table != nullptr ? table->findRecord(key, true) : nullptr;
    const ds::Datasheet* holder = record != nullptr ? holderOf(table, record) : nullptr;
    if (holder == nullptr) return false;
    // The row stores an index and not the name itself: a first word of 0x27 gives 0x27 & 0x1F = 7,
    // so string 7 of array 0 is read. The name is then cut to 15 characters.
    const char* text = holder->getArrayString(0, std::int32_t(word0(record) & kScheduleIndexMask));
    *schedule = FixedName::fromText(text, strnlen(text, 15));
    return true;
}

// Finds the first named row whose first word has bit 0 set. With first words 0, 2 and 3, the first
// two rows are passed over and the third is taken.
FixedName GameFieldStreamServices::defaultScheduleName() {
    const ds::Datasheet* table = sources_.scheduleTable ? sources_.scheduleTable() : nullptr;
    if (table == nullptr) return FixedName{};
    // The table's own rows, then its sub-sheets' in order.
    const ds::Datasheet* sheets[1 + ds::Datasheet::kMaxSubSheets] = {table};
    for (std::int32_t i = 0; i < ds::Datasheet::kMaxSubSheets; ++i) sheets[1 + i] = table->subSheet(i);
    for (const ds::Datasheet* sheet : sheets) {
        // A record shorter than 4 bytes could not hold the word that is read below.
        if (sheet == nullptr || sheet->schema().recordSize < 4) continue;
        for (std::int32_t id = 0; id < sheet->getCount(false); ++id) {
            const std::uint8_t* record = sheet->getRecordById(id, false);
            FixedName name{};
            // getRowNameById answers 0 on success; a marked row whose name cannot be read is
            // skipped and the search goes on.
            if (record != nullptr && (word0(record) & 1u) != 0 && sheet->getRowNameById(&name, id, false) == 0)
                return name;
        }
    }
    // An empty name tells the caller that there is no default schedule.
    return FixedName{};
}

// The answer points into the sheet's own memory, so it is good only for as long as the sheet stays
// loaded. The word count comes from the sheet that holds the row and is rounded down: a record of
// 30 bytes gives 7 words.
const std::uint32_t* GameFieldStreamServices::scheduleRecord(const FixedName& schedule, std::int32_t* wordCount) {
    *wordCount = 0;
    const ds::Datasheet* table = sources_.scheduleTable ? sources_.scheduleTable() : nullptr;
    const std::uint8_t* record = table != nullptr ? table->findRecord(schedule, true) : nullptr;
    const ds::Datasheet* holder = record != nullptr ? holderOf(table, record) : nullptr;
    if (holder == nullptr) return nullptr;
    *wordCount = std::int32_t(holder->schema().recordSize / 4);
    return reinterpret_cast<const std::uint32_t*>(record);
}

void GameFieldStreamServices::loadedLightSets(std::int32_t location, std::int32_t block, std::int32_t* first,
                                              std::int32_t* second) {
    *first = *second = -1;
    loader::BgLoader* bg = sources_.bgLoader ? sources_.bgLoader() : nullptr;
    // The loader answers for its current location only. For another location both values stay -1,
    // since the same block number there would mean a different block.
    if (bg == nullptr || bg->getCurrentLocation() != location) return;
    bg->getExtLayouts(block, first, second);
}

// Answers the loader's request id, or 0 when nothing was requested. The numbers are passed on as
// unsigned, so a light set of -1 arrives as 0xFFFFFFFF.
std::uint64_t GameFieldStreamServices::requestLightSets(std::int32_t block, std::int32_t lightSet0,
                                                        std::int32_t lightSet1) {
    loader::AsyncLoaderManager* loaders = sources_.loaders ? sources_.loaders() : nullptr;
    loader::AsyncLoader* bg = loaders != nullptr ? loaders->loader(kBgLoaderIndex) : nullptr;
    if (bg == nullptr) {
        static bool said = false;
        sayOnce(&said, "Stream : no background loader; light sets are not requested\n");
        return 0;
    }
    return bg->requestBgBlocks(std::uint32_t(block), std::uint32_t(lightSet0), std::uint32_t(lightSet1));
}

bool GameFieldStreamServices::requestPending(std::uint64_t id) {
    // The id server knows 32-bit ids only. Without the range test 0x100000005 would be cut to 5
    // and could match somebody else's request.
    return id <= 0xFFFFFFFFu && main::ScriptTaskIdServer::isValidId(std::uint32_t(id));
}

void GameFieldStreamServices::lockResources() {
    // The loader is remembered so that unlockResources releases the very mutex taken here, even if
    // the source answers differently by then. There is room for one loader, so each lock needs its
    // unlock before the next lock.
    locked_ = sources_.sceneLoader ? sources_.sceneLoader() : nullptr;
    if (locked_ != nullptr) ThreadUtil::MutexEx::lock(locked_->tablesLock());
}

void GameFieldStreamServices::unlockResources() {
    if (locked_ != nullptr) ThreadUtil::MutexEx::unlock(locked_->tablesLock());
    // Cleared so that a second unlock does nothing and findLightSet asks the source again.
    locked_ = nullptr;
}

// Looks a light set up by name, cut to 15 characters, and gives its node, bytes and size. No
// reference is taken here; a caller that keeps the node uses addReference. On failure the answer
// is null, with null data and size 0.
void* GameFieldStreamServices::findLightSet(const char* name, const std::uint8_t** data, std::int64_t* size) {
    *data = nullptr;
    *size = 0;
    // While the resources are locked, the search stays with the loader whose tables are locked.
    loader::SceneDataLoader* scenes = locked_ != nullptr ? locked_ : (sources_.sceneLoader ? sources_.sceneLoader() : nullptr);
    if (scenes == nullptr) return nullptr;
    const FixedName key = FixedName::fromText(name, strnlen(name, 15));
    loader::PackedResourceData* record = scenes->findRecord(kLightSetTable, kKindBsb, key);
    // A record whose node is of another type gives null here and counts as not found.
    auto* node = record != nullptr ? dynamic_cast<Ctl::LightProbResourceNode*>(record->node()) : nullptr;
    if (node == nullptr) return nullptr;
    *data = static_cast<const std::uint8_t*>(node->GetData());
    *size = node->GetDataSize();
    return node;
}

void GameFieldStreamServices::addReference(void* node) {
    if (node != nullptr) lightNode(node)->AddRef();
}

void GameFieldStreamServices::dropReference(void* node) {
    if (node != nullptr) lightNode(node)->Release();
}

// Registers the set in the first free slot and answers the slot's index plus 1, so that 0 can mean
// no registration: slot 3 is known as 4.
std::uint32_t GameFieldStreamServices::registerHandleListener(void* node, field::StreamResourceSet* set) {
    if (node == nullptr || lightNode(node)->GetHandle() == nullptr) return 0;  // a copy that never moves
    for (std::int32_t i = 0; i < kListeners; ++i) {
        Listener& l = listeners_[i];
        if (l.element != nullptr) continue;
        l.element = lightNode(node)->AddHandleListener(&l);
        // The element is still null here, so the slot stays free for the next caller.
        if (l.element == nullptr) return 0;
        // Filled in only after the node has accepted the listener; until then OnHandleMoved finds
        // no set and does nothing.
        l.set = set;
        l.node = lightNode(node);
        return std::uint32_t(i + 1);
    }
    reportDebugError(nullptr, __FILE__, __LINE__, 23, "Stream : all %d light-set listeners are in use", kListeners);
    return 0;
}

void GameFieldStreamServices::cancelHandleListener(void* node, std::uint32_t registration) {
    if (registration == 0 || registration > std::uint32_t(kListeners)) return;
    Listener& l = listeners_[registration - 1];
    // The node is compared as well, so an old registration number cannot cancel a slot that has
    // since gone to another node.
    if (l.element == nullptr || l.node != node) return;
    l.node->RemoveHandleListener(l.element);
    // Clearing the element is what makes the slot free again.
    l = Listener{};
}

void GameFieldStreamServices::probeAdd(std::int32_t block, void* node, const std::uint8_t* data, std::int64_t size) {
    Rnd::SHManager* probes = sources_.probes ? sources_.probes() : nullptr;
    // Sizes from 1 to 0x7FFFFFFF are accepted; anything else is dropped before it is narrowed to
    // 32 bits.
    if (probes == nullptr || node == nullptr || size <= 0 || size > 0x7FFFFFFF) return;
    probes->AddData(block, lightNode(node)->GetHandle(), data, std::uint32_t(size));
}

void GameFieldStreamServices::probeRemove(void* node) {
    Rnd::SHManager* probes = sources_.probes ? sources_.probes() : nullptr;
    // The key is read from the node itself, so the node must still have the handle or data it was
    // added with.
    if (probes != nullptr && node != nullptr) probes->RemoveData(probeOwner(node));
}

void GameFieldStreamServices::probeMoved(void* node, std::ptrdiff_t move) {
    Rnd::SHManager* probes = sources_.probes ? sources_.probes() : nullptr;
    if (probes == nullptr || node == nullptr) return;
    const void* owner = probeOwner(node);
    // Coefficient sets are moved for the owner in every case; the rest of the method decides only
    // about the positions.
    probes->MoveCoefficientSets(owner, std::int32_t(move));
    // The store follows the positions of a positions-only block itself; the positions of a
    // block that came with its coefficients are moved here, once.
    Alt::IHandle* handle = lightNode(node)->GetHandle();
    // owns tells that the store has a block of this node, and followed that at least one such
    // block already listens to the handle.
    bool owns = false, followed = false;
    for (std::size_t i = 0; i < probes->GetBlockCount(); ++i) {
        const Rnd::SHManager::Block* b = probes->FindBlock(probes->GetBlockId(i));
        if (b == nullptr || b->owner != owner) continue;
        owns = true;
        followed = followed || b->listenedHandle == handle;
    }
    // Without the followed test the positions would move twice: a move of 64 bytes would shift
    // them by 128.
    if (handle != nullptr && owns && !followed) probes->OnHandleMoved(handle, 0, std::int32_t(move));
}

void GameFieldStreamServices::probeWeight(std::int32_t block, float weight) {
    if (Rnd::SHManager* probes = sources_.probes ? sources_.probes() : nullptr) probes->SetBlockWeight(block, weight);
}

void* GameFieldStreamServices::loadBlendTarget(const char*, const char*) {
    // No loader keeps "brt" resources yet.
    static bool said = false;
    sayOnce(&said, "Stream : blend-weight objects are not built yet; blocks blend without one\n");
    return nullptr;
}

// Counts the slots in use by the same field that registerHandleListener tests for a free one.
std::int32_t GameFieldStreamServices::listenerCount() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < kListeners; ++i) n += listeners_[i].element != nullptr ? 1 : 0;
    return n;
}

void installGameFieldStreamServices(bool install) {
    // Never destroyed: a field made later may still point at it, and at the process's end
    // nodes it listens to may already be gone.
    static GameFieldStreamServices* services = new GameFieldStreamServices(gameFieldStreamSources());
    // Passing false only takes the pointer away from the stream manager; the object and its
    // registered listeners stay, and a later install gives the same one back.
    field::FieldStreamManager::setInstalledServices(install ? services : nullptr);
}

}  // namespace vireo
