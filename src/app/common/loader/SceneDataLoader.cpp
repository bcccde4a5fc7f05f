/*
 * Loads one scene into a set of members and takes the same set down again, with bit 0 of flags_
 * deciding which of the two may run. loadScene reads the files by id, then passes one stack record
 * to four delegates that walk the same package in turn, and the package block is unlocked and
 * freed after the last one returns. What has to outlive the package, such as the scene sheets, is
 * copied and noted for unloadScene. The unload delegates receive the loader itself instead of a
 * record. File-wide hooks tell the neighbours about each change.
 */
#include <app/common/loader/SceneDataLoader.h>

#include <iterator>

#include <cstdio>
#include <cstring>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/ds/Xkq.h>
#include <app/common/io/FileController.h>
#include <app/common/loader/ActionLoader.h>
#include <app/common/loader/DatasheetLoader.h>
#include <app/common/loader/LoaderRecordPools.h>
#include <app/common/loader/PackedResource.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_gf/FileIdProbe.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::loader {

namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace SGR = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Lay = Varn::Kiva::Engine::Lay::Calyra::Resource;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

// Indexed by SceneSheetSlot, so the rows must stay in the enum's order: correctSheetRecords takes
// sheets_[kSheetPmList] to be the sheet named in the seventh row. Rows with a field table get its
// length from std::size, so the count follows the table.
const SceneSheetKind kSceneSheetKinds[kSceneSheetSlots] = {
    {"sc_faobjlist", 0xaafd9685u, 256, nullptr, 0},
    {"sc_npcinterest", 0x7eee4446u, 172, nullptr, 0},
    {"sc_mapblock", 0xbcc9edceu, 8, nullptr, 0},
    {"sc_vfxobjlist", ds::schema::kVfxObjListSchemaId, ds::schema::kVfxObjListRecordSize,
     ds::schema::kVfxObjListFields, std::uint32_t(std::size(ds::schema::kVfxObjListFields))},
    {"sc_blockattri", 0xaf3ca198u, 28, ds::schema::kSceneBlockAttriFields,
     std::uint32_t(std::size(ds::schema::kSceneBlockAttriFields))},
    {"sc_soundobjlist", 0x3b4e498bu, 236, ds::schema::kSoundObjListFields,
     std::uint32_t(std::size(ds::schema::kSoundObjListFields))},
    {"sc_pmlist", 0x35de3ccau, 16, nullptr, 0},
    {"sc_intmarkinfo", 0xc9988923u, 60, nullptr, 0},
};

namespace {

constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kFileKindScene = 6;
// Equal to kFileKindScene in value but used apart from it: this one travels in Params::kind and in
// the argument of phyUnloadOnMain, the other goes into file ids.
constexpr std::uint32_t kKindScenePack = 6;

// Replaced as a whole by setSceneDataServices. Each hook is tested for null before its call, so
// loading works with none of them set.
SceneDataServices gServices;

// Shared by the waited delegates; lives on the loader thread's stack.
struct DelegateRecord {
    FixedName name;
    SceneDataLoader* loader;
    std::uint8_t* data;
    std::uint32_t size;
    std::uint8_t* pack;
    std::uint32_t kind;
};

// A null suffix gives the id of the scene's main sheet; "ai", "x-phb", "Anim" and "talk" give the
// ids of its other files.
std::uint64_t sceneFileId(std::int32_t scene, const char* suffix) {
    return FileIdProbe::makeFileId(kFileKindScene, makeSceneName(scene), std::uint32_t(scene), suffix);
}

// The comparison stops at the name's terminator, so a name shorter than the prefix does not match.
// "s00012" accepts any name that begins with these six characters, not just the exact one.
bool startsWith(const FixedName& name, const char* prefix) {
    return std::strncmp(name.chars, prefix, std::strlen(prefix)) == 0;
}

// The size is tested first, so memcmp does not read past an entry shorter than the magic. The
// magic's terminator is not part of the comparison.
bool dataStartsWith(const std::uint8_t* data, std::uint32_t size, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// Each entry with its name, data and type letters; false when the package cannot give it.
struct PackEntry {
    FixedName name;
    // Points into the package itself and is valid only while the package block stays locked and
    // allocated.
    const std::uint8_t* data;
    std::uint32_t size;
    // Four letters from the package plus a terminator, so the field can be compared as a C string.
    char letters[5];
};
// The package must have been relocated before. On false, data and letters are not set, and callers
// skip the entry.
bool packEntry(const std::uint8_t* package, std::uint32_t packageSize, std::uint32_t index, PackEntry* out) {
    std::uint32_t offset = 0;
    if (!ds::XkqPackage::entryAt(package, packageSize, index, &out->name, &offset, &out->size)) return false;
    out->data = package + offset;
    std::memset(out->letters, 0, sizeof out->letters);
    // The type letters sit 24 bytes into the entry's own table row; for index 2 that is the header
    // size plus two entry sizes plus 24. The fifth byte keeps the zero from the memset.
    std::memcpy(out->letters, package + ds::kXkqHeaderSize + index * ds::kXkqEntrySize + 24, 4);
    return true;
}

// Copies the exact bit pattern, so no decimal literal is rounded, and memcpy needs no alignment of
// the record.
void writeFloatBits(std::uint8_t* record, std::uint32_t at, std::uint32_t bits) { std::memcpy(record + at, &bits, 4); }

}  // namespace

// Completes the nested type declared in the class, so the static delegates can turn their plain
// word argument back into the record's fields.
struct SceneDataLoader::Params : DelegateRecord {};

void setSceneDataServices(const SceneDataServices& services) { gServices = services; }

// Pads to five digits: scene 12 becomes "s00012". snprintf returns the length the text would have
// had, so it is capped at the 15 characters the buffer can hold beside its terminator.
FixedName makeSceneName(std::int32_t scene) {
    char text[16];
    const int n = std::snprintf(text, sizeof text, "s%05d", scene);
    return FixedName::fromText(text, std::size_t(n > 15 ? 15 : n));
}

// The frequency is read once, on the first call. Multiplying before dividing keeps the part below
// a second: at 10,000,000 ticks per second, 25 ticks give 2 microseconds. A zero frequency yields
// 0 instead of a division by zero.
std::uint64_t SceneDataLoader::getMicroseconds() {
    static const std::uint64_t frequency = plat::os::performanceFrequency();
    return frequency ? plat::os::performanceCounter() * 1000000ull / frequency : 0;
}

SceneDataLoader::SceneDataLoader(BgAnimLoader* bgAnim, DatasheetLoader* sheets) : bgAnim_(bgAnim), sheetLoader_(sheets) {
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
    clearSceneSheets();
}

SceneDataLoader::~SceneDataLoader() {
    // Must come before the mutex is destroyed, since unloadScene locks it to reset the scene id.
    unloadScene(-1);
    ThreadUtil::MutexEx::destroy(&lock_);
}

std::int32_t SceneDataLoader::getSceneId() {
    ThreadUtil::MutexEx::lock(lock());
    const std::int32_t id = sceneId_;
    ThreadUtil::MutexEx::unlock(lock());
    return id;
}

// Takes over the memory: unloadScene frees it after the sheet has been removed from the manager.
// The 33rd sheet of a scene ends the process instead of writing past the arrays.
void SceneDataLoader::addSceneSheet(const FixedName& name, void* memory) {
    if (sheetCount_ >= kSceneSheetCapacity) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Scene] more than %d scene sheets <%s>",
                         kSceneSheetCapacity, name.c_str());
        plat::os::fatal("scene sheet table full");
    }
    sheetNames_[sheetCount_] = name;
    sheetMemory_[sheetCount_] = memory;
    ++sheetCount_;
}

// Forgets the entries without freeing them, so the memory must be released before this runs, as
// unloadScene does.
void SceneDataLoader::clearSceneSheets() {
    for (std::int32_t i = 0; i < kSceneSheetCapacity; ++i) {
        sheetNames_[i] = FixedName{};
        sheetMemory_[i] = nullptr;
    }
    sheetCount_ = 0;
    for (ds::Datasheet*& sheet : sheets_) sheet = nullptr;
}

// The number is 1 to 4 and is not checked. The mask works as a modulo because the bucket count,
// 64, is a power of two; insertion has to use the same mask. Different names can share a bucket,
// hence the full comparison of kind and name.
PackedResourceData* SceneDataLoader::findRecord(std::int32_t number, std::int32_t kind, const FixedName& name) {
    for (Gf::GfListNode* n = tables_[number - 1][FixedName::hash(name) & (kSceneTableBuckets - 1)].head; n;
         n = n->next) {
        // The cast goes through the hashed base because the list links belong to a base of the
        // record; the list itself knows only plain nodes.
        auto* r = static_cast<PackedResourceData*>(static_cast<Gf::GfHashedNodeBase<PackedResourceData>*>(n));
        if (r->kind() == kind && r->name() == name) return r;
    }
    return nullptr;
}

std::int32_t SceneDataLoader::loadScene(std::int16_t scene) {
    // A loaded scene is not replaced; the caller has to unload it first.
    if (flags_ & 1) return -1;
    const FixedName name = makeSceneName(scene);

    // The main sheet, or scene 0's when the scene has none.
    if (sheetLoader_) {
        const ds::DatasheetSchema schema{kSceneSheetSchema, kSceneSheetRecordSize, nullptr, nullptr, 0};
        // Only a missing file leads to scene 0's sheet; other failures are not retried. The
        // substitute is registered under this scene's own name, so unloadScene finds it by
        // makeSceneName(scene) either way.
        if (sheetLoader_->loadSheetById(name, FixedName{}, sceneFileId(scene, nullptr), schema) == kSheetFileMissing)
            sheetLoader_->loadSheetById(name, FixedName{}, sceneFileId(0, nullptr), schema);
    }

    // AI data in the volatile space.
    {
        AiDataAllocator allocator;
        allocator.setMode(0);
        allocator.setSpaces(gServices.volatileSpace, nullptr);
        std::int32_t size = 0;
        // Kept past this block in aiData_ until unloadScene frees it.
        aiData_ = io::FileController::loadById(sceneFileId(scene, "ai"), &size, &allocator, 0, -1);
        if (aiData_ && gServices.setAiData) gServices.setAiData(aiData_);
    }

    // The scene pack, built on the main thread call by call.
    {
        LoaderFileMemoryAllocatorResource allocator(Alt::GetResourceSeparateHeap(), "Vireo.Resource.Lay");
        std::int32_t size = 0;
        auto* pack =
            static_cast<std::uint8_t*>(io::FileController::loadById(sceneFileId(scene, "x-phb"), &size, &allocator, 0, -1));
        // The pack sits in a movable block, and the handle is what frees it later; the raw pointer
        // alone would not be enough.
        MovableHandle* block = pack ? allocator.takeHandle() : nullptr;
        if (pack && block) {
            // Has to succeed before any entry is read. When it fails, the four delegates are
            // skipped, the block is still freed below and the rest of the scene loads without the
            // pack's contents.
            if (ds::XkqPackage::relocate(pack, std::uint32_t(size))) {
                // May live on this stack because each call below waits for its delegate to finish;
                // a call that returned early would leave the delegate with a dead record.
                Params params;
                params.name = name;
                params.loader = this;
                params.data = pack;
                params.size = std::uint32_t(size);
                params.pack = pack;
                params.kind = kKindScenePack;
                const auto word = reinterpret_cast<std::uintptr_t>(&params);
                callOnMainThread(&sceneLoadOnMain, word, 0);
                callOnMainThread(&phyLoadOnMain, word, 0);
                callOnMainThread(&navimapLoadOnMain, word, 0);
                callOnMainThread(&sceneSheetLoadOnMain, word, 0);
            } else {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Scene] <%s> scene pack is no package",
                                 name.c_str());
            }
            // Comes after the last delegate, since all four read the pack through its raw address,
            // which holds only while the block is locked.
            block->Unlock();
            freeMovableHandle(block);
        }
    }

    // A null hook counts as "components off", so the message needs a hook that is set and returns
    // false.
    if (!sceneNode_ && gServices.debugComponentsOff && !gServices.debugComponentsOff()) {
        // A debug build says so and goes on without the node: nobody would ever bring it.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "_scene_nodeがない！？");
    }
    if (gServices.sceneChanged) gServices.sceneChanged(scene);
    vleafInstance_ = nullptr;
    vleafInstanceNode_ = nullptr;

    loadAnimTable(name, scene);
    // Must be set before loadTalkSheet, which takes the file id from this member and not from an
    // argument.
    talkFileId_ = sceneFileId(scene, "talk");
    loadTalkSheet();

    ThreadUtil::MutexEx::lock(lock());
    // Published near the end, so getSceneId still answers -1 while the steps and hooks above run.
    sceneId_ = scene;
    ThreadUtil::MutexEx::unlock(lock());
    flags_ |= 1;
    return 0;
}

// A missing file is an ordinary case, a map that plays no BG animation. The loader then gets a
// null table, so that the table of an earlier scene does not stay in use.
void SceneDataLoader::loadAnimTable(const FixedName& name, std::int32_t scene) {
    LabelledFileMemoryAllocator allocator("Vireo.Scene");
    std::int32_t size = 0;
    void* data = io::FileController::loadById(sceneFileId(scene, "Anim"), &size, &allocator, 0, -1);
    if (!data) {
        debugPrintf("ＢＧアニメテーブルはありません(ＢＧアニメ再生しないマップです) <%s>\n", name.c_str());
        if (bgAnim_) bgAnim_->setAnimTable(nullptr, 0);
        return;
    }
    if (bgAnim_) bgAnim_->setAnimTable(data, std::uint32_t(size));
    // The file buffer lives only until setAnimTable has returned.
    allocator.release(data);
}

// Borrows the field descriptors of the resident "r_talk" schema; when that is not found, the
// schema goes out with null descriptors and a count of 0. Result -2 ends the process, while other
// results still reach the talkSheetLoaded hook.
void SceneDataLoader::loadTalkSheet() {
    if (!sheetLoader_) return;
    const ds::ResidentSchema* talk = ds::findResidentSchema("r_talk");
    const ds::DatasheetSchema schema{kTalkSheetSchema, kTalkSheetRecordSize, talk ? talk->descriptors : nullptr,
                                     nullptr, talk ? talk->descriptorCount : 0};
    const std::int32_t result =
        sheetLoader_->loadSheetById(FixedName::fromText("s_talk"), FixedName::fromText("r_talk"), talkFileId_, schema);
    if (result == -2) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Scene] talk sheet without descriptors");
        plat::os::fatal("talk sheet load failed (-2)");
    }
    if (gServices.talkSheetLoaded) gServices.talkSheetLoaded();
}

// The number chooses only the main sheet to remove and the GUI resource to unload. Everything else
// belongs to the loaded scene and goes whatever number is passed.
void SceneDataLoader::unloadScene(std::int32_t scene) {
    if (!(flags_ & 1)) return;
    // Resolved before sceneId_ is reset, because the sheet name and the GUI call below need the
    // real number.
    if (scene == -1) scene = sceneId_;
    if (sheetLoader_) {
        sheetLoader_->unload(FixedName::fromText("s_talk"));
        sheetLoader_->unload(FixedName::fromText("s_party_ip"));
        // Nobody keeps the dropped talk sheet.
        if (gServices.talkSheetLoaded) gServices.talkSheetLoaded();
    }
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    callOnMainThread(&vleafUnloadOnMain, self, 0);
    if (bgAnim_) bgAnim_->setAnimTable(nullptr, 0);
    callOnMainThread(&phyUnloadOnMain, self, kKindScenePack);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    for (std::int32_t i = 0; i < sheetCount_; ++i) {
        // The sheet leaves the manager before its memory is freed, since it was registered on that
        // very block; the other order would leave the manager with a sheet over freed memory.
        if (manager && !sheetNames_[i].isEmpty()) manager->removeSheet(sheetNames_[i]);
        ::operator delete(sheetMemory_[i]);
    }
    // Also nulls the sheets_ pointers, which referred to the sheets just removed.
    clearSceneSheets();
    callOnMainThread(&sceneUnloadOnMain, self, 0);
    if (aiData_) {
        ::operator delete(aiData_);
        aiData_ = nullptr;
        if (gServices.setAiData) gServices.setAiData(nullptr);
    }
    if (manager) manager->removeSheet(makeSceneName(scene));
    if (gServices.unloadSceneGui) gServices.unloadSceneGui(scene);
    for (ResourceNode*& node : effectNodes_) node = nullptr;
    flags_ &= ~1u;
    ThreadUtil::MutexEx::lock(lock());
    sceneId_ = -1;
    ThreadUtil::MutexEx::unlock(lock());
}

// --- Delegates (main thread) ---

std::uintptr_t SceneDataLoader::sceneLoadOnMain(std::uintptr_t word, std::uintptr_t, std::uintptr_t) {
    auto* p = reinterpret_cast<Params*>(word);
    const std::uint64_t start = getMicroseconds();
    SceneDataLoader* loader = p->loader;
    // Static, because the factory calls take the type code by address.
    static constexpr std::uint32_t kTypeLyb = Lay::GetLayoutResourceTypeCode();
    // A factory set from the build services takes precedence over the engine's own. With no
    // factory for layouts, create does nothing and the scene stays without a node.
    const PackBuildServices build = getPackBuildServices();
    SGR::ResourceFactorySet* factories = build.factories ? build.factories : SGR::GetResourceFactorySet();
    SGR::IResourceNodeFactory* factory = factories ? factories->GetFactory(&kTypeLyb) : nullptr;
    ResourceNode* node = nullptr;
    // Builds the first layout node and leaves it in node, or leaves node null when the factory
    // yields nothing. A node of another type is fatal, which is why the AddData call further down
    // can use the downcast result unchecked.
    auto create = [&](const std::uint8_t* data, std::uint32_t size, const char* entryName) {
        if (!factory) return;
        SG::ReferencePtr<ResourceNode> holder;
        factory->CreateNodeFromMemory(holder, &kTypeLyb, entryName, data, size, 0);
        node = holder.Get();
        if (!node) return;
        if (!SG::DownCast<Lay::LayResourceNode>(node)) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Scene] <%s> is no layout node", entryName);
            plat::os::fatal("scene layout node of the wrong type");
        }
        // The holder gives up its reference when the lambda ends; without this extra one the node
        // could be destroyed there while node still points to it.
        node->AddRef();  // carried past the holder
    };
    if (p->kind == kKindScenePack) {
        const std::uint32_t count = ds::XkqPackage::entryCount(p->pack, p->size);
        for (std::uint32_t i = 0; i < count; ++i) {
            PackEntry e;
            if (!packEntry(p->pack, p->size, i, &e)) continue;
            // An entry needs both the scene's name as prefix and the layout magic. The first match
            // creates the node, later ones are added to it as data; if creation fails, the next
            // match tries again.
            if (!startsWith(e.name, p->name.c_str()) || !dataStartsWith(e.data, e.size, "VRKTlyb")) continue;
            if (!node)
                create(e.data, e.size, e.name.c_str());
            else
                static_cast<Lay::LayResourceNode*>(SG::DownCast<Lay::LayResourceNode>(node))->AddData(e.data, e.size);
        }
    } else {
        create(p->data, p->size, p->name.c_str());
    }
    if (node) {
        // Names of up to 15 characters are used whole, so "s00012" keeps all six. A name of 16
        // characters or more is taken from its second character on.
        const std::size_t length = strnlen(p->name.chars, 16);
        node->SetResourceId(SGR::NameKey(p->name.chars + (length > 15 ? length - 15 : 0)));
        loader->sceneNode_ = node;
    }
    debugPrintf("delegateFuncSceneLoad took %d[us]\n", int(getMicroseconds() - start));
    return 0;
}

std::uintptr_t SceneDataLoader::phyLoadOnMain(std::uintptr_t word, std::uintptr_t, std::uintptr_t) {
    auto* p = reinterpret_cast<Params*>(word);
    const std::uint64_t start = getMicroseconds();
    SceneDataLoader* loader = p->loader;
    if (p->kind == kKindScenePack) {
        const std::uint32_t count = ds::XkqPackage::entryCount(p->pack, p->size);
        for (std::uint32_t i = 0; i < count; ++i) {
            PackEntry e;
            if (!packEntry(p->pack, p->size, i, &e)) continue;
            const char* letters = nullptr;
            // "a_loc" entries are accepted by name alone, "b_loc" entries must carry their magic
            // as well. Anything else leaves letters null and is skipped.
            if (startsWith(e.name, "a_loc"))
                letters = "fab";
            else if (startsWith(e.name, "b_loc") && dataStartsWith(e.data, e.size, "VRKTPHB"))
                letters = "phb";
            if (!letters) continue;
            PackedResourceData* record =
                buildPackedResourceData(e.data, e.size, e.name, letters, FixedName{}, nullptr, nullptr, nullptr, 1);
            // From here the table owns the record, until phyUnloadOnMain destroys it. The bucket
            // is chosen as in findRecord, or lookups would miss it.
            if (record) loader->tables_[0][record->getHash() & (kSceneTableBuckets - 1)].pushBack(record);
        }
    }
    debugPrintf("delegateFuncPhyLoad took %d[us]\n", int(getMicroseconds() - start));
    return 0;
}

std::uintptr_t SceneDataLoader::navimapLoadOnMain(std::uintptr_t word, std::uintptr_t, std::uintptr_t) {
    auto* p = reinterpret_cast<Params*>(word);
    if (p->kind != kKindScenePack || !gServices.readNavimap) return 0;
    const std::uint32_t count = ds::XkqPackage::entryCount(p->pack, p->size);
    for (std::uint32_t i = 0; i < count; ++i) {
        PackEntry e;
        if (!packEntry(p->pack, p->size, i, &e)) continue;
        // Needs the exact name, unlike the prefix tests of the other delegates. The reader
        // receives a pointer into the pack, which is freed once loading has finished.
        if (e.name == FixedName::fromText("navimap") && dataStartsWith(e.data, e.size, "GENP"))
            gServices.readNavimap(e.data, e.size);
    }
    return 0;
}

std::uintptr_t SceneDataLoader::sceneSheetLoadOnMain(std::uintptr_t word, std::uintptr_t, std::uintptr_t) {
    auto* p = reinterpret_cast<Params*>(word);
    if (p->kind != kKindScenePack) return 0;
    SceneDataLoader* loader = p->loader;
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const std::uint32_t count = ds::XkqPackage::entryCount(p->pack, p->size);
    for (std::uint32_t i = 0; i < count && manager; ++i) {
        PackEntry e;
        if (!packEntry(p->pack, p->size, i, &e)) continue;
        // Comparing four characters includes the terminator after "kvq", so an entry with a fourth
        // letter does not pass.
        if (std::strncmp(e.letters, "kvq", 4) != 0 || !dataStartsWith(e.data, e.size, "XKQ")) continue;
        // The position of the name in kSceneSheetKinds is also the slot in sheets_. A sheet with a
        // name outside that table is ignored.
        std::int32_t slot = -1;
        for (std::int32_t k = 0; k < kSceneSheetSlots && slot < 0; ++k)
            if (e.name == FixedName::fromText(kSceneSheetKinds[k].name)) slot = k;
        if (slot < 0) continue;
        AiDataAllocator allocator;  // a block of the volatile space
        allocator.setMode(0);
        allocator.setSpaces(gServices.volatileSpace, nullptr);
        // The sheet must outlive the pack, whose block is freed at the end of the load, so it gets
        // memory of its own. If none is available, this sheet is left out and the others go on.
        auto* copy = static_cast<std::uint8_t*>(allocator.allocate(e.size));
        if (!copy) continue;
        std::memcpy(copy, e.data, e.size);
        const SceneSheetKind& kind = kSceneSheetKinds[slot];
        const ds::DatasheetSchema schema{kind.schema, kind.recordSize, kind.fields, nullptr, kind.fieldCount};
        // A refused sheet never reaches addSceneSheet, so unloadScene would not know its copy; it
        // is freed right here.
        if (manager->addSheet(e.name, FixedName{}, copy, e.size, schema, true) != 0) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "[Scene] sheet <%s> refused",
                             e.name.c_str());
            ::operator delete(copy);
            continue;
        }
        loader->addSceneSheet(e.name, copy);
        loader->sheets_[slot] = manager->find(e.name);
    }
    // Runs after the loop because it works through sheets_. Slots the pack did not fill are null
    // and are passed over.
    loader->correctSheetRecords();
    return 0;
}

// Three records of shipped sheets carry wrong positions; each is put right when present.
// The floats are the records' 32-bit words in field order (word 1: the second float).
void SceneDataLoader::correctSheetRecords() {
    // The byte count is the end of the last word to be written: 8 for a write at offset 4, 16 for
    // four words. A sheet with shorter records is left alone, so no write reaches into the next
    // record.
    auto record = [](ds::Datasheet* sheet, const char* row, std::uint32_t bytes) -> std::uint8_t* {
        if (!sheet) return nullptr;
        const std::uint8_t* r = sheet->findRecord(FixedName::fromText(row), false);
        if (!r || sheet->schema().recordSize < bytes) return nullptr;
        return const_cast<std::uint8_t*>(r);  // the loader's own copy
    };
    // As floats, the two patterns for this sheet are 34.25 and about 35.045; only the second float
    // of each record changes.
    if (std::uint8_t* r = record(sheets_[kSheetIntMarkInfo], "pm_intF01_0547", 8)) writeFloatBits(r, 4, 0x42090000u);
    if (std::uint8_t* r = record(sheets_[kSheetIntMarkInfo], "pm_intF01_0817", 8)) writeFloatBits(r, 4, 0x420c2e14u);
    // Replaces all four floats: about -990.94, 79.863, 2045.44 and exactly 150.0.
    if (std::uint8_t* r = record(sheets_[kSheetPmList], "pm_fldF02_0113", 16)) {
        writeFloatBits(r, 0, 0xc477bc29u);
        writeFloatBits(r, 4, 0x429fb9dbu);
        writeFloatBits(r, 8, 0x44ffae14u);
        writeFloatBits(r, 12, 0x43160000u);
    }
}

std::uintptr_t SceneDataLoader::sceneUnloadOnMain(std::uintptr_t self, std::uintptr_t, std::uintptr_t) {
    auto* loader = reinterpret_cast<SceneDataLoader*>(self);
    const std::uint64_t start = getMicroseconds();
    if (loader->sceneNode_) {
        unloadResourceNode(loader->sceneNode_);
        // Cleared so that a scene without a layout node does not appear to have the old one.
        loader->sceneNode_ = nullptr;
    }
    debugPrintf("delegateFuncSceneUnLoad took %d[us]\n", int(getMicroseconds() - start));
    return 0;
}

std::uintptr_t SceneDataLoader::vleafUnloadOnMain(std::uintptr_t self, std::uintptr_t, std::uintptr_t) {
    auto* loader = reinterpret_cast<SceneDataLoader*>(self);
    const std::uint64_t start = getMicroseconds();
    // The GUI's clean-up comes before the node is released, and it runs even when there is no
    // instance node.
    if (gServices.sceneCleanup) gServices.sceneCleanup();
    if (loader->vleafInstanceNode_) unloadResourceNode(loader->vleafInstanceNode_);
    loader->vleafInstanceNode_ = nullptr;
    loader->vleafInstance_ = nullptr;
    debugPrintf("delegateFuncVLeafInstanceUnLoad took %d[us]\n", int(getMicroseconds() - start));
    return 0;
}

std::uintptr_t SceneDataLoader::phyUnloadOnMain(std::uintptr_t self, std::uintptr_t kind, std::uintptr_t) {
    auto* loader = reinterpret_cast<SceneDataLoader*>(self);
    const std::uint64_t start = getMicroseconds();
    if (kind == kKindScenePack) {
        // Two passes: first all nodes are unloaded while the records still exist, then the records
        // go. Clearing the node pointer keeps destroy() from meeting a node that is already
        // unloaded.
        for (Gf::GfList& bucket : loader->tables_[0])
            for (Gf::GfListNode* n = bucket.head; n; n = n->next) {
                auto* r = static_cast<PackedResourceData*>(static_cast<Gf::GfHashedNodeBase<PackedResourceData>*>(n));
                if (r->node()) {
                    unloadResourceNode(r->node());
                    r->setNode(nullptr);
                }
            }
        for (Gf::GfList& bucket : loader->tables_[0])
            while (bucket.head) {
                auto* r = static_cast<PackedResourceData*>(
                    static_cast<Gf::GfHashedNodeBase<PackedResourceData>*>(bucket.head));
                // The links are part of the record, so it has to leave the list before it is
                // destroyed. Removing it also moves the head on, which ends the loop.
                bucket.remove(r);
                r->destroy();
            }
    }
    debugPrintf("delegateFuncPhyUnLoad took %d[us]\n", int(getMicroseconds() - start));
    return 0;
}

// A set bit in keep spares a group: with keep = 1 the characters, action packs, battle pack and
// lip sync stay, while environment and background go; with keep = 2 it is the reverse. The scene
// is unloaded in either case, and the sound sweep follows it.
void SceneDataLoader::_unloadAllOfNonResidentResources(std::uint32_t keep) {
    debugPrintf("[Loader] _unloadAllOfNonResidentResources called.\n");
    if (sweep_) {
        sweep_->unloadLocationTitle();
        sweep_->unloadCutscenes();
        if (!(keep & 1)) {
            sweep_->unloadCharacters();
            sweep_->unloadActionPacks();
            sweep_->unloadBattleChrPack();
            sweep_->unloadLipSync();
        }
        sweep_->unloadBattleData();
        if (!(keep & 2)) {
            sweep_->clearSceneEnvironment();
            sweep_->unloadBackground();
        }
    }
    unloadScene(-1);
    if (sweep_) sweep_->soundSweep((keep & 1) != 0);
}

}  // namespace vireo::loader
