// The GUI manager's start-up and shutdown: what the GUI keeps resident for the whole run.
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/ds/Xkq.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/text/GuiString.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/util/GuiCodePage.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>

#include <cstdio>
#include <cstring>

namespace vireo::gui {
namespace {

using Printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer;

// Where package data comes from. Both find and release are tested before they are called, so
// running with no source installed means that no package is found, not a call through null.
GuiPackageSource gSource;

// The position in this list is the provider slot, and the slot constants below depend on it: 12 is
// gr_finger01, 19 is gr_btlparts01 and 24 is gr_cursor001. Inserting or reordering entries shifts
// them, so those constants must change too.
constexpr const char* kResidentEntries[GuiManager::kResidentResourceCount] = {
    "gr103",          "gr104",          "gr_navimap",     "gr200",          "gr201",          "gr203",
    "gr301",          "gr302",          "gr303",          "gr304",          "gr_naviicon",    "gr_btltgtcsr",
    "gr_finger01",    "gr_pause",       "gr_panel",       "gr_controller",  "gr_result",      "gr_now_loading",
    "gr_btlpanel01",  "gr_btlparts01",  "gr_gameover",    "gr_tre_open",    "gr_btlfont05",   "gr_btlfont06",
    "gr_cursor001",   "gr_btl_msg",     "gr_mainmenu",    "gr_augur",       "gr_sublocation", "gr_tutorial",
    "gr_mission3",    "gr_mission2",    "gr_mission4",    "gr_shop_top",    "gr_augur_c",     "gr_xobx_loading",
    "gr_gameover_sp", "gr_load360",     "gr_ax_parts",    "gr_act_lock",    "gr_live",        "gr_bmission",
    "gr_live_trg",    "gr_cinematic",   "gr_autosave",    "gr_brast_clock", "gr_fragment_ac", "gr_fragment_tg",
    "gr_timecount",   "gr_seiza",       "gr_btl_bar01",   "gr_memchg",
};

constexpr std::int32_t kHelpWindowSlot = 19;
constexpr std::int32_t kCursorSlot = 24;
constexpr std::int32_t kFingerSlot = 12;

struct NamedFadeRow {
    const char* name;
    std::int32_t layer, flag;
};
constexpr NamedFadeRow kNamedFades[] = {
    {"3DAfterFade", 0, 1},  {"Prog3DAfterFade", 0, 0}, {"MenuAfterFade", 1, 1},
    {"TextAfterFade", 2, 1}, {"SystemFade", 2, 0},      {"SkipFade", 2, 0},
    {"LiveSkipFade", 2, 0}, {"ErrorMsgFade", 2, 0},    {"TutorialFade", 3, 1},
};

constexpr std::uint32_t kDebugBattleMenuBit = 0x20000;  // second debug option word
constexpr std::uint32_t kLocalTestBit = 0x8000000;      // first debug option word

// Widened to unsigned long long so the value matches the %08llx format in the load messages
// whatever the pointer size.
unsigned long long addressOf(const void* p) {
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p));
}

// The package's data, relocated; null when the source has no such package.
std::uint8_t* preparePackage(const char* name, std::uint32_t* size) {
    *size = 0;
    std::uint8_t* data = gSource.find ? gSource.find(FixedName::fromText(name), -1, size) : nullptr;
    // Entries are looked up only in relocated data, so a refused package is reported as null. The
    // size may already be filled in by then; callers must test the pointer, not the size.
    if (data && !ds::XkqPackage::relocate(data, *size)) return nullptr;  // refused, with its report
    return data;
}

// The first value of a configuration key as text; null when the key is absent.
const char* configValue(const char* key) {
    std::uintptr_t value = 0;
    // The value is read through the integer list as one pointer-sized number and then taken as the
    // address of the text. A zero is treated like an absent key.
    if (io::getExeConfig().getIntList(key, &value, 1) < 1 || value == 0) return nullptr;
    return reinterpret_cast<const char*>(value);
}

// Only the exact lower-case word counts: "Yes", "1" and a null pointer all give false.
bool isYes(const char* value) {
    return value && std::strcmp(value, "yes") == 0;
}

// A text id's main string for the database, bounded to size; false for an id no table has.
bool lookUpGuiText(const char* id, char* out, std::int32_t size) {
    // The GuiString is local, so its text is copied out before returning. A text longer than size
    // - 1 bytes is cut and still returns true; on false the output buffer is not touched.
    GuiString text;
    text.set(id);
    if (!text.isResolved() || !text.text()) return false;
    std::snprintf(out, std::size_t(size), "%s", text.text());
    return true;
}

using Hold = GuiManagerHold;

}  // namespace

// Keeps a copy of the source. It has to be installed before initialize, which looks for its
// packages at once and does not try again later.
void setGuiPackageSource(const GuiPackageSource& source) {
    gSource = source;
}

const char* GuiManager::residentResourceName(std::int32_t slot) {
    return slot >= 0 && slot < kResidentResourceCount ? kResidentEntries[slot] : "";
}

// Finds one entry inside a package. The size is zeroed first and set only on success, so a caller
// that ignores a null result sees 0. The index is handed to the source as it is: resident entries
// use -1, title entries 0.
std::uint8_t* GuiManager::findResourceData(const char* package, const char* entry, std::uint32_t* size,
                                           std::int32_t index) {
    if (size) *size = 0;
    if (!gSource.find || !package || !entry) return nullptr;
    std::uint32_t packageSize = 0;
    std::uint8_t* data = gSource.find(FixedName::fromText(package), index, &packageSize);
    // A package loaded on request is relocated by its first reader (again: nothing to do).
    if (!data || !ds::XkqPackage::relocate(data, packageSize)) return nullptr;
    std::uint32_t entrySize = 0;
    const std::uint8_t* found = ds::XkqPackage::findEntryByText(data, packageSize, entry, &entrySize);
    if (!found) return nullptr;
    if (size) *size = entrySize;
    // The entry lies in the loader's writable block; providers map it in place.
    return const_cast<std::uint8_t*>(found);
}

// The order matters: packages are relocated before fonts and providers read them, and providers
// exist before the screens built on them. A second call returns early until terminate clears
// initialized_.
void GuiManager::initialize() {
    Hold hold(this);
    if (initialized_) return;
    initialized_ = 1;
    renderContext_.createBuffers();
    renderContext_.resetState();
    if (!productIdsExist()) createProductIds();

    std::uint32_t systemSize = 0, fontSize = 0, fontxSize = 0;
    std::uint8_t* system = preparePackage("system", &systemSize);
    std::uint8_t* font = preparePackage("font", &fontSize);
    preparePackage("fontx", &fontxSize);
    // A missing package is reported but does not end the start-up: the later steps test system and
    // font themselves. The result for fontx is not checked, as it only adds extensions to fonts.
    // With both missing, the message names only "system".
    if (!system || !font)
        reportDebugError(nullptr, __FILE__, __LINE__, 0, "[GUI] the GUI start-up is missing the package %s",
                         !system ? "system" : "font");

    // Index 0 stands in while the region settings are not ready; the same index then selects the
    // code page tables and the font metrics.
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    if (font) util::loadCodePageTables(language, font, fontSize);
    loadFonts(language);
    loadResidentResources();
    // The resident screens are built on the resident resources: without the package there
    // are none to build them on.
    if (system) {
        createResidentScreens();
        // The full-screen filters' screens come with them (a start-up without the package,
        // as tools make, has neither).
        createFilterScreens();
    } else {
        debugPrintf("[GUI] no resident screens without the package \"system\"\n");
    }
    readConfigurationSwitches();

    GuiFadeFilter& fades = GuiFadeFilter::instance();
    // Emptied first, so a start-up after a shutdown does not add the named fades a second time.
    fades.clear();
    for (const NamedFadeRow& row : kNamedFades) fades.addNamedFade(row.name, row.layer, row.flag);

    // The database's names take their texts and icon codes from here.
    db::setTextLookup(&lookUpGuiText);
    // The cast spells out the wanted signature, which is what selects one function if
    // makeIconGlyph is overloaded.
    db::setGlyphBuilder(static_cast<void (*)(char*, std::int32_t)>(&util::makeIconGlyph));
    textureFactory_ = registerGuiTextureFactory();
    // The first pad's input lock (its wait-for-release byte), kept for the message services.
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    // Both saved entries start from the same pad value, or from 0 when there is no HID object or
    // no first pad.
    savedInputLocks_[0] = savedInputLocks_[1] = pad ? std::uint32_t(pad->waitForRelease) : 0;

    // The manager must not exist yet. terminate makes the opposite check, so the two calls have to
    // come in pairs.
    if (GuiDestPointManager::instance()) plat::os::fatal("[GUI] a second destination-point manager");
    GuiDestPointManager::createInstance();
    filter::GuiSnapManager::createInstance();
    // With the filter screens: a start-up without the package "system" (tools) has neither.
    if (system)
        if (filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance()) snaps->createProduct();
    saveScreenBridge_.attach();
}

// Can be called more than once: slots already filled are skipped, and an entry that failed earlier
// is tried again. Missing textures are only logged and do not keep the providers from being made.
void GuiManager::loadTitleResources() {
    std::uint32_t size = 0;
    if (!preparePackage(kTitlePackage, &size)) {
        debugPrintf("[GUI] title resources asked for without the package \"%s\": the title screens have no parts\n",
                    kTitlePackage);
        return;
    }
    // The package's textures were registered when it arrived; those still waiting are made.
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    if (textures) textures->update();
    for (const char* name : {"varnlogo", "titler", "title"})
        if (!textures || !textures->getTexture(name))
            debugPrintf("[GUI] the title package has no texture \"%s\"\n", name);
    const struct {
        std::int32_t slot;
        const char* name;
    } kTitleResources[] = {{kTitleResourceSlot, "gr102"}, {kTitlePartsSlot, "gr_title_parts"}};
    Printer* printer = Printer::GetInstance();
    for (const auto& r : kTitleResources) {
        // A provider made by an earlier request stays: screens may still hold it.
        if (providers_[r.slot]) continue;
        std::uint32_t entrySize = 0;
        std::uint8_t* data = findResourceData(kTitlePackage, r.name, &entrySize, 0);
        if (!data) {
            printer->Print(0, "gui resource load error!: %s", r.name);
            continue;
        }
        // The provider is given a pointer into the package's own block, so the package has to
        // outlive it; terminate deletes providers before it releases packages.
        providers_[r.slot] = new GuiResourceProvider(data, entrySize, 0, r.name);
        printer->Print(3, "gui resource load id: %s 0x%08llx", r.name, addressOf(providers_[r.slot]));
    }
}

// Fills fonts_[1] to fonts_[5] and leaves fonts_[0] alone. Each font is reset before filling, so a
// sheet or metrics item that is not found leaves that part at its default, with nothing kept from
// an earlier load.
void GuiManager::loadFonts(std::int32_t language) {
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    auto texture = [&](const char* name) { return textures ? textures->getTexture(name) : nullptr; };
    auto metrics = [&](GuiFont& f, const char* item) {
        std::uint32_t size = 0;
        if (const std::uint8_t* data = findResourceData("font", item, &size))
            GuiFont::attachMetrics(f, data, size, false, language);
    };
    auto extension = [&](GuiFont& f, const char* item) {
        std::uint32_t size = 0;
        if (const std::uint8_t* data = findResourceData("fontx", item, &size)) GuiFont::attachExtension(f, data, size);
    };
    struct Row {
        const char *sheet, *metrics, *extensionSheet, *extension;
    };
    static constexpr Row kRows[3] = {
        {"wfnt18", "wfnt18t", "wfnt18x", "wfnt18tx"},
        {"wfnt16", "wfnt16t", "wfnt16x", "wfnt16tx"},
        {"wfnt28", "wfnt28t", "wfnt28x", "wfnt28tx"},
    };
    for (int i = 0; i < 3; ++i) {
        // Rows are shifted by one: row 0, the wfnt18 set, becomes fonts_[1], the only one given
        // the button texture here.
        GuiFont& f = fonts_[i + 1];
        f = GuiFont{};
        f.mainTexture = texture(kRows[i].sheet);
        if (i == 0) f.buttonTexture = texture("button_set01");
        metrics(f, kRows[i].metrics);
        f.extensionTexture = texture(kRows[i].extensionSheet);
        extension(f, kRows[i].extension);
        // Done after the metrics and extension are attached, so the zero in fonts_[2] is what
        // remains whatever those steps left in flags.
        if (i == 1) f.flags = 0;
    }
    fonts_[4] = GuiFont{};
    // Shares the wfnt28 sheet with fonts_[3] but takes the wfnt14t metrics and no extension.
    // fonts_[5] below gets a sheet alone.
    fonts_[4].mainTexture = texture("wfnt28");
    metrics(fonts_[4], "wfnt14t");
    fonts_[5] = GuiFont{};
    fonts_[5].mainTexture = texture("btltex01");
}

void GuiManager::loadResidentResources() {
    Printer* printer = Printer::GetInstance();
    for (std::int32_t slot = 0; slot < kResidentResourceCount; ++slot) {
        // The old provider goes and the slot is cleared before the lookup, so a failed entry
        // leaves null and not a dangling pointer. Screens still holding an old provider would be
        // left with freed memory, so this must run before they are built.
        delete providers_[slot];
        providers_[slot] = nullptr;
        std::uint32_t size = 0;
        std::uint8_t* data = findResourceData("system", kResidentEntries[slot], &size, -1);
        if (!data) {
            printer->Print(0, "gui resource load error!: %s", kResidentEntries[slot]);
            continue;
        }
        providers_[slot] = new GuiResourceProvider(data, size, 0, kResidentEntries[slot]);
        printer->Print(3, "gui resource load id: %s 0x%08llx", kResidentEntries[slot], addressOf(providers_[slot]));
    }
}

// Expects loadResidentResources to have run, since the help window and the finger cursor take
// their providers from its slots. The debug overlay, key guide and cursor are made only when not
// already there.
void GuiManager::createResidentScreens() {
    if (!GuiDebugProduct::instance()) {
        debugOverlay_ = new GuiDebugProduct();
        addProduct(debugOverlay_);
    }
    if (keyGuideId_ == -1) {
        auto* guide = new GuiKeyGuide();
        guide->setFlags(GuiProduct::kFlagPersistent, true);
        guide->initialize();
        keyGuideId_ = guide->getId();
        addProduct(guide);
    }
    auto* help = new GuiHelpWindow(providers_[kHelpWindowSlot]);
    helpWindow_ = help;
    help->setFlags(GuiProduct::kFlagPersistent, true);
    help->initialize();
    addProduct(help);
    if (fingerCursorId_ == -1) {
        // Prefers slot 24, gr_cursor001, and falls back to slot 12, gr_finger01, when the first
        // entry did not load.
        auto* cursor = new GuiFingerCursor(providers_[kCursorSlot] ? providers_[kCursorSlot] : providers_[kFingerSlot]);
        cursor->setFlags(GuiProduct::kFlagPersistent, true);
        fingerCursorId_ = cursor->getId();
        addProduct(cursor);
    }
}

// An absent key leaves its setting as it was, while a present key with a value other than "yes"
// turns the switch off. gui_local_test differs: it can only turn things on.
void GuiManager::readConfigurationSwitches() {
    if (const char* v = configValue("debug_battle_menu")) setDebugOptionBits(1, kDebugBattleMenuBit, isYes(v));
    // The key is worded the other way round: "yes" for disable_cinema_message passes false to
    // setCinemaMessageShown.
    if (const char* v = configValue("disable_cinema_message")) setCinemaMessageShown(!isYes(v));
    if (const char* v = configValue("show_cinema_actor")) setShowCinemaActor(isYes(v));
    if (const char* v = configValue("cinema_message_layout")) {
        // Only "middle" (1) and "down" (2) are recognised; another word keeps the current layout.
        if (std::strcmp(v, "middle") == 0) setCinemaMessageLayout(1);
        if (std::strcmp(v, "down") == 0) setCinemaMessageLayout(2);
    }
    if (const char* v = configValue("gui_capture_hide")) captureHide_ = isYes(v) ? 1 : 0;
    if (isYes(configValue("gui_local_test"))) {
        setDebugOptionBits(0, kLocalTestBit, true);
        localTest_ = 1;
    }
    if (const char* v = configValue("menu_full_open")) menuFullOpen_ = isYes(v) ? 1 : 0;
}

// The value is a static of GuiCinemaMessage, shared by the whole class and not tied to one message
// screen. The two setters after this one work the same way.
void GuiManager::setCinemaMessageLayout(std::int32_t layout) {
    Hold hold(this);
    GuiCinemaMessage::layout = layout;
}

void GuiManager::setCinemaMessageShown(bool shown) {
    Hold hold(this);
    GuiCinemaMessage::messagesShown = shown;
}

bool GuiManager::isCinemaMessageShown() {
    Hold hold(this);
    return GuiCinemaMessage::messagesShown;
}

void GuiManager::setShowCinemaActor(bool show) {
    Hold hold(this);
    GuiCinemaMessage::showActor = show;
}

// Undoes initialize, users before what they use: screens, then load requests, managers and
// filters, then product ids, providers, fonts and finally packages. Moving a release above its
// users would leave them pointing at freed data.
void GuiManager::terminate() {
    Hold hold(this);
    initialized_ = 0;
    saveScreenBridge_.detach();
    // Screens go first, those waiting for their add too (they hold ids, and go before the
    // pool does): their destructors hand back the load requests they hold, which the load
    // manager's drain below frees.
    destroyEveryScreen();
    clearPending();
    if (GuiLoadManager* loads = GuiLoadManager::instance()) loads->procOnUninitBoot();
    // Reached without a preceding initialize, this stops the program, because only initialize
    // creates the manager here.
    if (!GuiDestPointManager::instance()) plat::os::fatal("[GUI] no destination-point manager at shutdown");
    GuiDestPointManager::destroyInstance();
    filter::GuiSnapManager::destroyInstance();
    unregisterGuiTextureFactory();
    textureFactory_ = false;
    blurRenderer_.release();
    shineFilter_.release();
    // The database keeps pointers to functions of the GUI, so they are cleared before the product
    // ids and text packages go away.
    db::setTextLookup(nullptr);
    db::setGlyphBuilder(nullptr);
    debugTexts_.clear();
    resetState();
    destroyProductIds();
    // Bound by reference so that each slot itself becomes null, the title slots included. Deleting
    // has to come before releasePackages, because providers read the package blocks in place.
    for (GuiResourceProvider*& provider : providers_) {
        delete provider;
        provider = nullptr;
    }
    // Fonts hold texture and metrics pointers from the packages, so they are emptied before those
    // packages are released.
    for (GuiFont& f : fonts_) f = GuiFont{};
    releasePackages();
    renderContext_.destroyBuffers();
}

// Releases in the reverse of the order initialize prepared them. For each name the textures go
// before the data is handed back, and they are destroyed even when the source has no release
// function.
void GuiManager::releasePackages() {
    for (const char* name : {"fontx", "font", "system"}) {
        api::destroyGuiTextures(name);
        if (gSource.release) gSource.release(FixedName::fromText(name));
    }
}

}  // namespace vireo::gui
