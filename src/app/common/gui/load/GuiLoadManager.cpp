/*
 * Takes load requests through their whole life and asks a services object for the actual loading.
 * Request methods append to one of several lists; update moves the head of a served list through
 * queued, loading, loaded, unloading and finished, then frees it. A loaded head holds back the
 * requests behind it until it is released. Loader commands return a task handle, which isDone
 * polls. Beside the lists stand costume reference counts, a ring of face slots and a stepwise
 * model release, whose model name holds back the matching character's release. procOnUninitBoot
 * releases the requests and waits a limited time for them.
 */
#include <app/common/gui/load/GuiLoadManager.h>

#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::gui {

namespace {

// The load type is the index, so the names must stand in the order of the type constants. With
// fewer names than kLoadTypeCount the last entries would be null pointers, which would reach the
// "%s" of the log lines.
const char* const kTypeNames[kLoadTypeCount] = {
    "TYPE_FREE_MEMORY",        "TYPE_MISSION",           "TYPE_STATUS",
    "TYPE_STORY_BG",           "TYPE_TXTRES",            "TYPE_SHOP",
    "TYPE_AUTO_CLIP",          "TYPE_TUTORIAL",          "TYPE_AUTO_CLIP_BG",
    "TYPE_OBSIDIA_COMMON",     "TYPE_OBSIDIA_MEMBER",    "TYPE_ANNALIS_COMMON",
    "TYPE_ANNALIS_AREA",       "TYPE_RESTORE_CHARA",     "TYPE_CHARA",
    "TYPE_REPLACE_CHARA",      "TYPE_PACK",              "TYPE_REPLACE_CHARA_WATE",
    "TYPE_REPLACE_CHARA_EXEC", "TYPE_FACEBOOK_ICON",     "TYPE_CLEAR_CHARA",
    "TYPE_REFRESH_CHARASET",   "TYPE_REFRESH_CHARASET_WAIT", "TYPE_RELOAD_CHARASET",
    "TYPE_WORLD_MAP",          "TYPE_WORLD_MAP_IMPL",    "TYPE_CALC_COS_REF",
    "TYPE_ALLOC_CHARA_POP_MEMORY", "TYPE_DEALLOC_CHARA_POP_MEMORY",
};

// Menu loader commands.
constexpr std::int32_t kCmdRestorePackMemory = 18;
constexpr std::int32_t kCmdFreePackMemory = 19;
constexpr std::int32_t kCmdGroup = 51;
// Character loader commands.
constexpr std::int32_t kCmdChrLoad = 11;
constexpr std::int32_t kCmdChrRelease = 52;

const char kCostumeModel[] = "p_hy_xxxx";

GuiLoadManager* gInstance = nullptr;

}  // namespace

// Tests the range before indexing, so a log line can pass a raw type: -1 or kLoadTypeCount gives
// "?".
const char* guiLoadTypeName(std::int32_t type) {
    return type >= 0 && type < kLoadTypeCount ? kTypeNames[type] : "?";
}

// ---- absent services ----

std::uint32_t GuiLoadServices::menuCommand(const GuiLoadCommand&) {
    // charaCommand and faceCommand end here too, so the flag limits the message to one per
    // services object. The result 0 means that there is no task, which isDone takes as finished,
    // so requests still run through their states.
    if (!toldNoLoader_) {
        toldNoLoader_ = true;
        log("[GUI] no asynchronous loaders for the load manager: its loads finish at once and load nothing\n");
    }
    return 0;
}

std::uint32_t GuiLoadServices::charaCommand(const GuiLoadCommand& command) { return menuCommand(command); }

std::uint32_t GuiLoadServices::faceCommand(std::int32_t, bool) {
    GuiLoadCommand none;
    return menuCommand(none);
}

// The manager reads false as "this task has ended", so nothing waits on these default services.
bool GuiLoadServices::isTaskKnown(std::uint32_t) { return false; }
// False tells releaseFaceSlot that no load was withdrawn, so it goes on to send the release
// command.
bool GuiLoadServices::cancelTask(std::uint32_t) { return false; }
void GuiLoadServices::destroyGuiTextures(const char*) {}
void GuiLoadServices::setResourceLoaderShutdown() {}

void GuiLoadServices::styleNames(std::int32_t, FixedName out[4]) {
    for (int i = 0; i < 4; ++i) FixedName::clear(out[i]);
}

// The text is passed as an argument and not as the format, so a percent sign in a resource name is
// printed as it stands.
void GuiLoadServices::log(const char* text) { debugPrintf("%s", text); }

void GuiLoadServices::notice(const char* text) {
    Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(3, "%s", text);
}

void GuiLoadServices::stop(const char* text) { plat::os::fatal("%s", text); }

std::uint64_t GuiLoadServices::nowMs() { return plat::os::microseconds() / 1000; }

void GuiLoadServices::yield() { plat::os::sleepMilliseconds(1); }

// ---- the manager ----

GuiLoadManager::GuiLoadManager(GuiLoadServices* services) : services_(services) {
    // ownServices_ is set when the caller passes null, and the destructor deletes that object
    // alone. Services passed in stay the caller's and must outlive the manager.
    if (!services_) services_ = ownServices_ = new GuiLoadServices;
}

// While a manager exists, a further call returns it and ignores the services argument.
GuiLoadManager* GuiLoadManager::createInstance(GuiLoadServices* services) {
    if (!gInstance) gInstance = new GuiLoadManager(services);
    return gInstance;
}

GuiLoadManager* GuiLoadManager::instance() { return gInstance; }

void GuiLoadManager::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

// Frees the requests still listed without sending unload commands, so pointers that callers still
// hold become invalid here.
GuiLoadManager::~GuiLoadManager() {
    for (List& list : lists_) {
        while (list.first) unlinkAndFree(list.first);
    }
    delete ownServices_;
}

// vsnprintf cuts a line at 255 characters and still ends it with a zero.
void GuiLoadManager::logf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    services_->log(text);
}

// Adds at the tail, so requests of one list are served in the order they were made. The list
// index, which must be valid, is kept in the request because unlinkAndFree finds the list through
// it. The manager owns the request; callers just borrow the pointer.
GuiLoadRequest* GuiLoadManager::append(std::int32_t listIndex, std::int32_t type) {
    auto* request = new GuiLoadRequest;
    request->type = type;
    request->list = listIndex;
    List& list = lists_[listIndex];
    request->previous = list.last;
    if (list.last) {
        list.last->next = request;
    } else {
        list.first = request;
    }
    list.last = request;
    ++list.count;
    return request;
}

// A null previous marks the head and a null next the tail, so removing the sole request sets both
// ends to null. Taking b out of a, b, c links a with c and lowers the count from 3 to 2.
void GuiLoadManager::unlinkAndFree(GuiLoadRequest* request) {
    List& list = lists_[request->list];
    if (request->previous) {
        request->previous->next = request->next;
    } else {
        list.first = request->next;
    }
    if (request->next) {
        request->next->previous = request->previous;
    } else {
        list.last = request->previous;
    }
    --list.count;
    delete request;
}

GuiLoadRequest* GuiLoadManager::addRequest(std::int32_t list, std::int32_t type) { return append(list, type); }

// Its start sends the free command for the pack memory and its release the restore command.
// Between the two, the later requests of list A wait behind it.
GuiLoadRequest* GuiLoadManager::requestFreeMemory() { return append(kListA, kLoadFreeMemory); }

GuiLoadRequest* GuiLoadManager::requestText(const FixedName& name) {
    GuiLoadRequest* r = append(kListD, kLoadText);
    r->name = name;
    return r;
}

// Kind 3 goes to list B, which update serves as deferred, so its load and unload leave the pack
// memory alone.
GuiLoadRequest* GuiLoadManager::requestShop(std::int32_t kind) {
    GuiLoadRequest* r = append(kind == 3 ? kListB : kListA, kLoadShop);
    r->argument = kind;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestAutoClip(std::int32_t number, bool deferred) {
    GuiLoadRequest* r = append(deferred ? kListB : kListA, kLoadAutoClip);
    r->argument = number;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestTutorial(std::int32_t number, bool deferred) {
    GuiLoadRequest* r = append(deferred ? kListB : kListA, kLoadTutorial);
    r->argument = number;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestCharacter(const FixedName& name) {
    GuiLoadRequest* r = append(kListH, kLoadChara);
    r->name = name;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestCharacterAlt(const FixedName& name) {
    GuiLoadRequest* r = append(kListI, kLoadChara);
    r->name = name;
    return r;
}

// Layer 0 goes to list J, other values to list K. Both are served as deferred, and both stand
// still while a charaset reload is in list H.
GuiLoadRequest* GuiLoadManager::requestCharacterLayer(std::int32_t layer, const FixedName& name) {
    GuiLoadRequest* r = append(layer == 0 ? kListJ : kListK, kLoadChara);
    r->name = name;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestPack(std::int32_t number, bool deferred) {
    GuiLoadRequest* r = append(deferred ? kListB : kListA, kLoadPack);
    r->argument = number;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestIcon(std::int32_t number, bool deferred) {
    GuiLoadRequest* r = append(deferred ? kListB : kListA, kLoadIcon);
    r->argument = number;
    // Numbers from kResidentIconFirst on start out as loaded, so the request passes by startLoad
    // and waits for its release.
    if (number >= kResidentIconFirst) r->state = kLoadLoaded;
    return r;
}

// Starts as loaded and already released, so serveList goes straight to startUnload, where the work
// of this type is done. The -1 in argument2 selects the whole population there in place of one
// style slot.
GuiLoadRequest* GuiLoadManager::requestClearChara() {
    GuiLoadRequest* r = append(kListH, kLoadClearChara);
    r->name = FixedName::fromText("instance");
    r->argument2 = -1;
    r->state = kLoadLoaded;
    r->release = 1;
    return r;
}

// The range test protects the record lookup; the slot itself is passed on unchecked. startUnload
// treats -1 like requestClearChara, while other values outside the range end without unloading
// anything.
GuiLoadRequest* GuiLoadManager::requestClearStyle(std::int32_t slot) {
    GuiLoadRequest* r = append(kListH, kLoadClearChara);
    if (slot >= 0 && slot < kStyleSlotCount) r->name = styleRecord_[slot][3];
    r->argument2 = slot;
    r->state = kLoadLoaded;
    r->release = 1;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestReloadCharaset() {
    GuiLoadRequest* r = append(kListH, kLoadReloadCharaset);
    r->state = kLoadLoaded;
    r->release = 1;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestSnsPicture(std::int32_t number, bool wait) {
    // The social-network pictures are the "fb%03d" icon packages; the waiting queue is the
    // deferred list.
    return requestIcon(number, wait);
}

GuiLoadRequest* GuiLoadManager::requestWorldMap() { return append(kListC, kLoadWorldMap); }

GuiLoadRequest* GuiLoadManager::requestCostumeRefs() {
    GuiLoadRequest* r = append(kListH, kLoadCalcCosRef);
    r->name = FixedName::fromText("costumref");
    r->argument2 = 0;
    r->state = kLoadLoaded;
    r->release = 1;
    return r;
}

// argument2 chooses the job in startUnload: 0 rebuilds the costume table, 1 loads the model and 2
// releases it. It can still be changed after the append, because a request is not looked at until
// update serves its list.
GuiLoadRequest* GuiLoadManager::requestCostumeModel(bool load) {
    GuiLoadRequest* r = requestCostumeRefs();
    r->argument2 = load ? 1 : 2;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestAllocCharaPopMemory() {
    GuiLoadRequest* r = append(kListA, kLoadAllocCharaPopMemory);
    // serveList sets the release mark itself once the load is done. The caller need not release
    // the request, and must not keep its pointer, since an update may free it.
    r->autoRelease = 1;
    return r;
}

GuiLoadRequest* GuiLoadManager::requestDeallocCharaPopMemory() {
    GuiLoadRequest* r = append(kListA, kLoadDeallocCharaPopMemory);
    r->autoRelease = 1;
    return r;
}

// A held request is freed at once; in other states it is marked, and serveList frees it after the
// unload. One still queued is dropped without loading. The caller must not use the pointer
// afterwards. Null is ignored.
void GuiLoadManager::releaseRequest(GuiLoadRequest* request) {
    if (!request) return;
    if (request->state == kLoadHeld) {
        unlinkAndFree(request);
    } else {
        request->release = 1;
    }
}

void GuiLoadManager::releasePackOrIcon(GuiLoadRequest* request) {
    // The request lives in list B when it was deferred, else in list A.
    for (std::int32_t list : {kListB, kListA}) {
        // The given pointer is compared and not read until it is found, so a request that is in
        // neither list is left alone.
        for (GuiLoadRequest* r = lists_[list].first; r; r = r->next) {
            if (r == request) {
                releaseRequest(r);
                return;
            }
        }
    }
}

// ---- queries ----

bool GuiLoadManager::isIdle() const {
    // Lists D, E, F and G are not counted, so the manager can be idle while a text is still
    // loading.
    for (std::int32_t list : {kListA, kListB, kListC, kListH, kListI, kListJ, kListK}) {
        if (lists_[list].count != 0) return false;
    }
    return true;
}

bool GuiLoadManager::hasReloadCharaset() const {
    for (GuiLoadRequest* r = lists_[kListH].first; r; r = r->next) {
        if (r->type == kLoadReloadCharaset) return true;
    }
    return false;
}

bool GuiLoadManager::hasPendingCharacterWork() const {
    for (GuiLoadRequest* r = lists_[kListH].first; r; r = r->next) {
        // A queued request that is already released will not load, so it does not count as
        // pending. Loaded and unloading requests do not count either.
        if (r->state == kLoadLoading || (r->state == kLoadQueued && !r->release)) return true;
    }
    return false;
}

// This is more than a question: isDone sends the load command of a kLoadWorldMap head that is in
// its loading state. An empty list counts as idle.
bool GuiLoadManager::isWorldMapIdle() {
    GuiLoadRequest* first = lists_[kListC].first;
    return !first || isDone(first);
}

// ---- loader commands ----

std::uint32_t GuiLoadManager::menu(std::int32_t number, const char* name, std::int32_t value, std::int32_t subKind,
                                   std::int32_t load) {
    GuiLoadCommand c;
    c.number = number;
    c.subKind = subKind;
    if (name) c.name = FixedName::fromText(name);
    c.value = value;
    c.load = load;
    return services_->menuCommand(c);
}

std::uint32_t GuiLoadManager::menuNamed(std::int32_t number, const FixedName& name) {
    GuiLoadCommand c;
    c.number = number;
    c.name = name;
    return services_->menuCommand(c);
}

std::uint32_t GuiLoadManager::group(std::int32_t subKind, std::int32_t value, bool load) {
    return menu(kCmdGroup, nullptr, value, subKind, load ? 1 : 0);
}

// Deferred lists leave the pack memory alone both here and in restorePackMemory. The two tests on
// deferred must stay alike, or a free would lack its restore.
void GuiLoadManager::freePackMemory(bool deferred) {
    if (!deferred) menu(kCmdFreePackMemory, nullptr, 0);
}

void GuiLoadManager::restorePackMemory(bool deferred) {
    if (!deferred && !shutdown_) menu(kCmdRestorePackMemory, nullptr, 0);
}

void GuiLoadManager::destroyTexturesAtShutdown(const char* packageName) {
    if (shutdown_) services_->destroyGuiTextures(packageName);
}

// Keeps in r->task the handle that isDone will poll. Types without a command leave the task as it
// was.
void GuiLoadManager::startLoad(GuiLoadRequest* r, bool deferred) {
    logf("[GUI]startLoad(%s,%s,%s)\n", guiLoadTypeName(r->type), r->name.c_str(), r->secondName.c_str());
    switch (r->type) {
    case kLoadFreeMemory:
    case kLoadDeallocCharaPopMemory:
    case kLoadAllocCharaPopMemory:
        if (!deferred) r->task = menu(kCmdFreePackMemory, nullptr, 0);
        break;
    case kLoadMission: r->task = menuNamed(24, r->name); break;
    case kLoadStatus:
        freePackMemory(deferred);
        r->task = menuNamed(33, r->name);
        break;
    case kLoadStoryBg: r->task = menu(37, nullptr, r->argument); break;
    case kLoadText: r->task = menuNamed(39, r->name); break;
    case kLoadShop:
        // Kind 1 loads without freeing the pack memory. startUnload makes the same test before it
        // restores, so the two must change together.
        if (r->argument != 1) freePackMemory(deferred);
        r->task = group(1, r->argument, true);
        break;
    case kLoadAutoClip: r->task = group(2, r->argument, true); break;
    case kLoadTutorial: r->task = group(3, r->argument, true); break;
    case kLoadAutoClipBg: r->task = group(4, r->argument, true); break;
    case kLoadObsidiaCommon:
        freePackMemory(deferred);
        r->task = menu(29, nullptr, -1);
        break;
    case kLoadObsidiaMember: r->task = menu(29, nullptr, r->argument); break;
    case kLoadAnnalisCommon:
        menu(39, "review", 0);
        r->task = menu(27, "h_tt_COMMON_a", 0);
        break;
    case kLoadAnnalisArea: r->task = menuNamed(27, r->name); break;
    case kLoadChara: {
        GuiLoadCommand c;
        c.number = kCmdChrLoad;
        // The name is mapped here and again for the release, while r->name keeps the requested
        // form, which startUnload compares with modelName_.
        c.name = services_->mapCharaSpec(r->name);
        c.value = 0;
        c.load = 2;  // the fill
        r->task = services_->charaCommand(c);
        break;
    }
    case kLoadPack: r->task = group(6, r->argument, true); break;
    case kLoadIcon:
        if (r->argument < kResidentIconFirst) r->task = group(7, r->argument, true);
        break;
    default: break;  // 13, 15, 20-26: nothing to load
    }
}

// False means "not yet": serveList leaves the state alone and a later update asks again. A test
// that returns false must therefore stand before the commands of its case, or they would be sent
// again on each try.
bool GuiLoadManager::startUnload(GuiLoadRequest* r, bool deferred) {
    switch (r->type) {
    case kLoadFreeMemory:
    case kLoadDeallocCharaPopMemory:
    case kLoadAllocCharaPopMemory:
        // The world map still loads into the pack memory: retry once it is done.
        if (!isWorldMapIdle()) return false;
        // The handle is kept here, unlike in restorePackMemory, so the request does not finish
        // before the restore task has ended.
        if (!deferred && !shutdown_) r->task = menu(kCmdRestorePackMemory, nullptr, 0);
        break;
    case kLoadMission: destroyTexturesAtShutdown("mission"); break;
    case kLoadStatus:
        r->task = menuNamed(34, r->name);
        // With status requests a and b in a row, a's unload leaves the memory freed for b. b's
        // unload, with no status request behind it, restores it.
        if (!r->next || r->next->type != kLoadStatus) restorePackMemory(deferred);
        break;
    case kLoadStoryBg:
        destroyTexturesAtShutdown("review");
        r->task = menu(38, nullptr, r->argument);
        break;
    case kLoadText: r->task = menuNamed(40, r->name); break;
    case kLoadShop:
        r->task = group(1, r->argument, false);
        if ((!r->next || r->next->type != kLoadShop) && r->argument != 1) restorePackMemory(deferred);
        destroyTexturesAtShutdown("shopmenu");
        break;
    case kLoadAutoClip:
        r->task = group(2, r->argument, false);
        destroyTexturesAtShutdown("autoclipmenu");
        break;
    case kLoadTutorial:
        r->task = group(3, r->argument, false);
        destroyTexturesAtShutdown("tutorial");
        break;
    case kLoadAutoClipBg:
        r->task = group(4, r->argument, false);
        destroyTexturesAtShutdown("autoclipbg");
        break;
    case kLoadObsidiaCommon:
        r->task = menu(32, nullptr, -1);
        restorePackMemory(deferred);
        destroyTexturesAtShutdown("bonsai");
        break;
    case kLoadObsidiaMember: r->task = menu(32, nullptr, r->argument); break;
    case kLoadAnnalisCommon:
        menu(40, "review", 0);
        r->task = menu(28, "h_tt_COMMON_a", 0);
        break;
    case kLoadAnnalisArea: r->task = menuNamed(28, r->name); break;
    case kLoadRestoreChara:
        // The loads below count the costumes afresh, so old counts must go first. Otherwise a
        // costume used by two slots could stand at 4 and would not be unloaded when both slots are
        // cleared.
        for (CostumeRef& c : costumes_) c = CostumeRef{};
        for (std::int32_t slot = 0; slot < kStyleSlotCount; ++slot) {
            r->argument2 = slot;
            startLoadUnloadStyle(r, true);
        }
        break;
    case kLoadChara: {
        // The model viewer still shows this character: its release waits for the model's.
        if (!modelName_.isEmpty() && r->name == modelName_) return false;
        // No release command is sent for this second name. The task is still that of the finished
        // load, so the unloading state ends at once.
        if (std::strcmp(r->secondName.c_str(), "#skip") == 0) break;
        GuiLoadCommand c;
        c.number = kCmdChrRelease;
        c.name = services_->mapCharaSpec(r->name);
        c.value = 2;
        r->task = services_->charaCommand(c);
        break;
    }
    case kLoadPack:
        r->task = group(6, r->argument, false);
        destroyTexturesAtShutdown("pack");
        break;
    case kLoadIcon: {
        r->task = group(7, r->argument, false);
        char package[16];
        // Number 7 gives "fb007". Three digits are the minimum width; the longest 32-bit value has
        // 11 characters, which makes 14 bytes with the prefix and the ending zero.
        std::snprintf(package, sizeof package, "fb%03d", r->argument);
        destroyTexturesAtShutdown(package);
        break;
    }
    case kLoadClearChara:
        if (r->argument2 == -1) {
            services_->clearCharacterPopulation();
            r->task = services_->loadCharaSpec(FixedName::fromText("wait"));
        } else {
            startLoadUnloadStyle(r, false);
        }
        break;
    case kLoadReloadCharaset: services_->forcePendingRefresh(); break;
    // Both types need this case, since isDone changes the first into the second during the load.
    // The resources are those of shop kind 2.
    case kLoadWorldMap:
    case kLoadWorldMapImpl:
        r->task = group(1, 2, false);
        destroyTexturesAtShutdown("shopmenu");
        break;
    case kLoadCalcCosRef:
        if (r->argument2 == 0) {
            rebuildCostumeTable();
        } else {
            GuiLoadCommand c;
            c.name = FixedName::fromText(kCostumeModel);
            c.value = 0;
            if (r->argument2 == 1) {
                c.number = kCmdChrLoad;
                c.load = 1;  // the fill
            } else {
                c.number = kCmdChrRelease;
                c.value = 1;
            }
            r->task = services_->charaCommand(c);
        }
        break;
    default: break;  // 15, 21, 22: nothing to unload
    }
    return true;
}

// Polls a request and also drives loads of several steps. The type serves as the step counter: a
// pending replacement goes from kLoadReplaceChara to its wait type and then to its exec type, and
// each poll resumes there. With none pending, one call goes straight to the exec step.
bool GuiLoadManager::isDone(GuiLoadRequest* r) {
    if (r->state == kLoadLoading) {
        if (r->type == kLoadReplaceChara) {
            if (services_->isReplacementPending()) {
                services_->startRefresh();
                r->type = kLoadReplaceCharaWait;
                return false;
            }
            r->type = kLoadReplaceCharaExec;
        }
        if (r->type == kLoadReplaceCharaWait) {
            if (services_->isRefreshBusy()) return false;
            r->type = kLoadReplaceCharaExec;
        }
        if (r->type == kLoadReplaceCharaExec) {
            // When this fails the type stays at the exec step, so the next poll tries again
            // without starting another refresh.
            if (!services_->applyReplacement(r->name, r->secondName)) return false;
            clearReplaceState();
        }
        if (r->type == kLoadWorldMap) {
            // startLoad sends nothing for the world map; its command goes out here on the first
            // poll. Changing the type keeps later polls from sending it again.
            r->task = group(1, 2, true);
            r->type = kLoadWorldMapImpl;
        }
    } else if (r->state == kLoadUnloading) {
        if (r->type == kLoadRefreshCharaset) {
            // The refresh waits until updateModelRelease has cleared the model's name.
            if (!modelName_.isEmpty()) return false;
            if (services_->isReplacementPending()) {
                services_->startRefresh();
                r->type = kLoadRefreshCharasetWait;
                return false;
            }
            clearReplaceState();
        } else if (r->type == kLoadRefreshCharasetWait || r->type == kLoadReloadCharaset) {
            if (services_->isRefreshBusy()) return false;
            clearReplaceState();
        }
    }
    return r->task == 0 || !services_->isTaskKnown(r->task);
}

// Works on the head until it has to wait. After a state change, continue looks at the same head
// again, so one call can carry a request through several states, free it and go on to the next.
// For example, a queued request that was released becomes finished and is freed in the same call.
void GuiLoadManager::serveList(std::int32_t listIndex, bool deferred) {
    List& list = lists_[listIndex];
    while (GuiLoadRequest* r = list.first) {
        switch (r->state) {
        case kLoadQueued:
            if (r->release) {
                r->state = kLoadFinished;
            } else {
                startLoad(r, deferred);
                r->state = kLoadLoading;
            }
            continue;
        case kLoadLoading:
            if (!isDone(r)) return;
            logf("[GUI]loaded(%s,%s,%s,%d)\n", guiLoadTypeName(r->type), r->name.c_str(), r->secondName.c_str(),
                 r->argument);
            r->state = kLoadLoaded;
            continue;
        case kLoadLoaded:
            // The mark is set after the load and not at the request, because a queued request with
            // release set would skip its loading.
            if (r->autoRelease) r->release = 1;
            [[fallthrough]];
        case kLoadHeld:
            if (!r->release || !startUnload(r, deferred)) return;
            r->state = kLoadUnloading;
            continue;
        case kLoadUnloading:
            if (!isDone(r)) return;
            r->state = kLoadFinished;
            continue;
        default:
            logf("[GUI]unloaded(%s,%s,%s,%d)\n", guiLoadTypeName(r->type), r->name.c_str(), r->secondName.c_str(),
                 r->argument);
            unlinkAndFree(r);
            continue;
        }
    }
}

// ---- style slots and costume references ----

void GuiLoadManager::startLoadUnloadStyle(GuiLoadRequest* r, bool load) {
    std::int32_t slot = r->argument2;
    if (slot < 0 || slot >= kStyleSlotCount) return;
    FixedName names[4];
    // Loading asks the services for the slot's present names. Unloading uses the names that
    // rebuildCostumeTable recorded, so what goes is what was recorded, even if the style has
    // changed since.
    if (load) {
        services_->styleNames(slot, names);
    } else {
        for (int i = 0; i < 4; ++i) names[i] = styleRecord_[slot][i];
    }
    for (int i = 0; i < 4; ++i) {
        if (names[i].isEmpty()) continue;
        char text[160];
        std::snprintf(text, sizeof text,
                      "_startLoadUnLoadStyle: bIsLoad: %d slot: %d unloadResourceByCharaSpec( %s )", load ? 1 : 0,
                      slot, names[i].c_str());
        services_->notice(text);
        // The fourth name is the costume, which several slots may share, so it is reference
        // counted. The other three are unloaded without a count.
        bool costume = i == 3;
        if (load) {
            if (costume) addCostumeRef(names[i]);
            r->task = services_->loadCharaSpec(names[i]);
        } else {
            if (!costume || releaseCostumeRef(names[i])) r->task = services_->unloadCharaSpec(names[i]);
            FixedName::clear(styleRecord_[slot][i]);
        }
    }
}

void GuiLoadManager::addCostumeRef(const FixedName& name) {
    // The whole table is searched for the name before a free entry is taken. Joining the two
    // passes could give one costume two entries and split its count.
    for (CostumeRef& c : costumes_) {
        if (c.count > 0 && c.name == name) {
            ++c.count;
            return;
        }
    }
    for (CostumeRef& c : costumes_) {
        if (c.count == 0) {
            c.name = name;
            c.count = 1;
            return;
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "CostumeRefが４つきたよ: %s", name.c_str());
    services_->log(text);
    services_->stop(text);
}

// True tells the caller to unload. For a costume used by two slots, the first release lowers 2 to
// 1 and returns false; the second empties the entry and returns true.
bool GuiLoadManager::releaseCostumeRef(const FixedName& name) {
    for (CostumeRef& c : costumes_) {
        if (c.count > 0 && c.name == name) {
            if (--c.count > 0) return false;
            c = CostumeRef{};
            return true;
        }
    }
    char text[96];
    std::snprintf(text, sizeof text, "CostumeRefがない: %s", name.c_str());
    services_->log(text);
    services_->stop(text);
    return false;
}

std::int32_t GuiLoadManager::costumeRefCount(const FixedName& name) const {
    for (const CostumeRef& c : costumes_) {
        if (c.count > 0 && c.name == name) return c.count;
    }
    return 0;
}

// Counts the costumes again from zero and fills styleRecord_, from which later slot clears take
// their names. It sends no load or unload commands.
void GuiLoadManager::rebuildCostumeTable() {
    for (CostumeRef& c : costumes_) c = CostumeRef{};
    for (std::int32_t slot = 0; slot < kStyleSlotCount; ++slot) {
        FixedName names[4];
        services_->styleNames(slot, names);
        if (!names[3].isEmpty()) addCostumeRef(names[3]);
        for (int i = 0; i < 4; ++i) styleRecord_[slot][i] = names[i];
    }
}

void GuiLoadManager::clearReplaceState() { std::memset(replaceState_, 0, sizeof replaceState_); }

// ---- face ring ----

void GuiLoadManager::releaseFaceSlot(FaceSlot& slot) {
    if (slot.faceId == -1) return;
    // A load that could still be cancelled needs no release command; one that has ended, or cannot
    // be cancelled, does. The slot keeps its faceId, which both callers then overwrite.
    if (slot.task == 0 || !services_->cancelTask(slot.task)) services_->faceCommand(slot.faceId, false);
    slot.task = 0;
}

// A face already in the ring gains a user without a new load, even if its count had fallen to 0.
// Otherwise the first unused slot from nextFace_ on is emptied and taken. With all slots in use
// the result is 0. The id -1 empties one unused slot and loads nothing.
std::int32_t GuiLoadManager::requestFace(std::int32_t faceId) {
    if (faceId != -1) {
        for (FaceSlot& slot : faces_) {
            if (slot.faceId == faceId) {
                ++slot.count;
                return 1;
            }
        }
    }
    for (std::int32_t i = 0; i < kFaceSlotCount; ++i) {
        std::int32_t index = (nextFace_ + i) % kFaceSlotCount;
        FaceSlot& slot = faces_[index];
        if (slot.count != 0) continue;
        releaseFaceSlot(slot);
        slot.faceId = faceId;
        if (faceId != -1) {
            slot.task = services_->faceCommand(faceId, true);
            slot.count = 1;
        }
        // The next search starts behind this slot, wrapping from the last index to 0, so a face
        // nobody uses stays until the ring comes round to it.
        nextFace_ = (index + 1) % kFaceSlotCount;
        return 1;
    }
    return 0;
}

// Lowers the count, not below 0, but leaves the face loaded for a later request. It goes when its
// slot is reused or releaseUnusedFaces runs.
bool GuiLoadManager::releaseFace(std::int32_t faceId) {
    for (FaceSlot& slot : faces_) {
        if (slot.faceId == faceId && faceId != -1) {
            if (slot.count > 0) --slot.count;
            return true;
        }
    }
    return false;
}

bool GuiLoadManager::isFaceLoaded(std::int32_t faceId) {
    for (FaceSlot& slot : faces_) {
        if (slot.faceId == faceId && faceId != -1) return slot.task == 0 || !services_->isTaskKnown(slot.task);
    }
    return false;
}

void GuiLoadManager::releaseUnusedFaces() {
    for (FaceSlot& slot : faces_) {
        if (slot.count != 0) continue;
        releaseFaceSlot(slot);
        slot.faceId = -1;
    }
}

// ---- model viewer ----

void GuiLoadManager::releaseModelObject() {
    if (modelObject_ != -1) services_->deleteObject(modelObject_);
    modelObject_ = -1;
}

// The old object is deleted before its handle is overwritten. From here on the name blocks the
// release of the character with the same name.
void GuiLoadManager::setModelObject(std::int32_t handle, const FixedName& name) {
    releaseModelObject();
    modelObject_ = handle;
    modelName_ = name;
}

void GuiLoadManager::startModelRelease() { modelReleaseState_ = 1; }

void GuiLoadManager::markerRan(void* self) { static_cast<GuiLoadManager*>(self)->markerPending_ = false; }

// Takes one step per call, so a release needs at least four updates: the model is ready, a marker
// is posted, the object is deleted once that marker has run, and the name is cleared after a
// second one. The name goes last because it holds back the character's release.
void GuiLoadManager::updateModelRelease() {
    switch (modelReleaseState_) {
    case 1:
        if (modelObject_ == -1 || services_->isModelReady(modelObject_)) modelReleaseState_ = 2;
        break;
    case 2:
        // A marker still under way is waited for instead of posting another. Both would clear the
        // same flag, so the earlier one could end the wait too soon.
        if (!markerPending_) {
            markerPending_ = true;
            services_->postMainMarker(&GuiLoadManager::markerRan, this);
        }
        modelReleaseState_ = 3;
        break;
    case 3:
        if (markerPending_) break;
        releaseModelObject();
        markerPending_ = true;
        services_->postMainMarker(&GuiLoadManager::markerRan, this);
        modelReleaseState_ = 4;
        break;
    case 4:
        if (markerPending_) break;
        FixedName::clear(modelName_);
        modelWord_ = 0;
        modelReleaseState_ = 0;
        break;
    default: break;
    }
}

// ---- frame and shutdown ----

void GuiLoadManager::update() {
    // Runs before list H, so a model name cleared here lets the waiting character release go ahead
    // in the same update.
    updateModelRelease();
    serveList(kListH, false);
    if (!hasReloadCharaset()) {
        serveList(kListI, false);
        serveList(kListJ, true);
        serveList(kListK, true);
    }
    serveList(kListB, true);
    // List C comes before list A, so a world map request at its head has sent its load command
    // before a request in A asks isWorldMapIdle.
    serveList(kListC, true);
    serveList(kListA, false);
    serveList(kListD, false);
    serveList(kListF, true);
    serveList(kListG, true);
    serveList(kListE, false);
    for (FaceSlot& slot : faces_) {
        // Once the handle is dropped, isFaceLoaded answers without asking the services, and
        // releaseFaceSlot sends its command without first trying to cancel.
        if (slot.task != 0 && !services_->isTaskKnown(slot.task)) slot.task = 0;
    }
}

// Counts the lists that update serves as not deferred. Requests left in the others do not delay
// shutdown; the destructor frees them.
bool GuiLoadManager::drained() const {
    for (std::int32_t list : {kListA, kListD, kListE, kListH, kListI}) {
        if (lists_[list].count != 0) return false;
    }
    return true;
}

void GuiLoadManager::procOnUninitBoot() {
    services_->log("[GUI]GuiLoadManager::procOnUninitBoot()\n");
    // Must be set before the updates below: it turns on the texture destruction and stops the
    // commands that restore the pack memory.
    shutdown_ = true;
    services_->setResourceLoaderShutdown();
    for (List& list : lists_) {
        for (GuiLoadRequest* r = list.first; r; r = r->next) r->release = 1;
    }
    // Shutdown runs on the main thread, so the model release's main-queue markers would
    // never run while we wait here: end the sequence at once.
    releaseModelObject();
    FixedName::clear(modelName_);
    modelWord_ = 0;
    modelReleaseState_ = 0;
    markerPending_ = false;

    std::uint64_t start = services_->nowMs();
    // At least one update runs before the time is tested, and there is no sleep if that one
    // empties the lists.
    while (true) {
        update();
        if (drained()) return;
        if (services_->nowMs() - start >= kUninitWaitMs) break;
        services_->yield();
    }
    // After the time limit the rest is logged and freed without waiting for its tasks.
    for (std::int32_t list : {kListA, kListD, kListE, kListH, kListI}) {
        while (GuiLoadRequest* r = lists_[list].first) {
            logf("[GUI]GuiLoadManager::procOnUninitBoot: left unfinished (%s,%s)\n", guiLoadTypeName(r->type),
                 r->name.c_str());
            unlinkAndFree(r);
        }
    }
}

}  // namespace vireo::gui
