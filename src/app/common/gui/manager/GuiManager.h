// The GUI manager: the one owner of the live screens (GuiProduct) with the queue of deferred
// requests (add, destroy, focus, menu texture set, draw attach, title resources) that its
// per-frame update carries out in arrival order, the input focus, the input gate and masks,
// the render context and the text table behind the "$" text ids. Services of screens that
// do not exist yet (windows by name, message windows, sounds, texture lookup) answer
// "absent" (no window, -1, false) with one log line. The published manager is never null:
// an uninitialised one answers until the game's is set, and its update does nothing.
// Locking: lock/unlock take the manager's lock, recursive for its holder; every public
// operation that reads or changes the screen list, the queue or the tracked ids takes it,
// except the queueing operations, which screen constructors and destructors and the update
// call with the lock already held (a caller on another thread takes it around them).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/manager/GuiSaveScreenBridge.h>
#include <app/common/gui/manager/GuiSavedWindows.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurRenderer.h>
#include <app/common/gui/filter/GuiCrossFadeProduct.h>
#include <app/common/gui/filter/GuiEncountProduct.h>
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/filter/GuiShineFilter.h>
#include <util/lib_gf/GfList.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class DagNode;
}

namespace vireo::zone {
class IZoneJumpListener;
}

namespace vireo::gui {

struct GuiLoadRequest;
class AugurCommandListener;
class GuiAutoTalkLog;
class GuiFingerCursor;
class GuiNaviMap;
class GuiActionObject;
class GuiBattleHpQvtWindow;
struct DamagePopInfo;
class IGuiProductDeleteListener;
struct CinematicCommandPlacement;
class GuiSaveLoadScreen;
class GuiMessageWindow;

// The sound layer as the menu sounds use it: the "resident" group and the growth menu's own
// set, two-dimensional plays whose handles go at once, and the battle and pause states that
// choose a sound. The default plays through the sound interface; the growth menu's set and
// the battle are absent there (nothing plays in that set; never in battle).
class GuiSoundPort {
public:
    virtual ~GuiSoundPort() = default;
    virtual void play(bool secondSet, const FixedName& name);
    virtual void stop(bool secondSet, const FixedName& name, float fadeSeconds);
    // The battle is suspended or the application paused.
    virtual bool isHeld() { return false; }
    virtual bool battleAcceptsCommands() { return false; }
    virtual std::int32_t battleStep() { return -1; }
    // The debug switch that silences the low-HP warning.
    virtual bool isLowHpWarningSilenced() { return false; }
};
// null: back to the default. The port must outlive its setting.
void setGuiSoundPort(GuiSoundPort* port);
namespace util {
// A screen effect of the resource name at the matrix in the effect kind; its handle, -1 while
// the debug switch that silences the low-HP warning keeps screen effects off (or when the
// effects refuse it).
std::int32_t playScreenEffect(const char* name, const Varn::Kiva::Engine::Math::Matrix44& matrix, std::int32_t kind);
}  // namespace util

class GuiManager {
public:
    enum Answer : std::int32_t { kNoAnswer = -1, kYes = 0, kNo = 1 };
    enum InputState : std::uint8_t { kTextEntryActive = 4 };

    // Request kinds of the pending queue.
    enum RequestKind : std::int32_t {
        kRequestAdd = 0,
        kRequestDestroy = 1,
        kRequestFocus = 2,
        kRequestMenuTextureSet = 3,
        kRequestAttach = 4,
        kRequestTitleResources = 5,
    };
    static constexpr std::int32_t kProviderCount = 67;
    static constexpr std::int32_t kDamagePopKeep = 16;
    static constexpr std::int32_t kMissionIconCount = 96;
    static constexpr std::int32_t kPauseMenu = 0;
    static constexpr std::int32_t kSystemPause = 1;
    // The draw layer of the screens shown with the pause (its menu, choice, restart windows and
    // the save flow's screens): above the pause's blurred background on layer 3.
    static constexpr std::uint32_t kPauseScreensLayer = 2;

    GuiManager();
    // Stops the program while its lock is held; deletes every screen still live or queued.
    virtual ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // The window's id, or -1 when no window of that name is open.
    virtual std::int32_t findWindow(const char* name);
    virtual void closeWindow(std::int32_t id);
    // Opens the named message window with a text ("$id", or "$id|$yes|$no" for a question),
    // centred across the screen at height y (kMessageY unless the asker keeps lines of its own
    // there); defaultNo presets the answer to no. The window's id, or -1.
    static constexpr std::int32_t kMessageY = 400;
    virtual std::int32_t openMessage(const char* windowName, const char* text, bool defaultNo, std::int32_t y);
    // Opens the named notice window with a text id, centred across the screen at height y: it
    // takes the pad and closes with decide or cancel, or by itself after seconds (0: never).
    // The window's id, or -1.
    virtual std::int32_t openNotice(const char* windowName, const char* text, std::int32_t y, float seconds);
    // kYes or kNo once answered, kNoAnswer while open (or for an unknown id).
    virtual std::int32_t getAnswer(std::int32_t id);
    // 3 error or cancel, 4 confirm, 5 cursor move, 74 delete: playSE of that type.
    virtual void playSound(std::int32_t number);
    // The text cursor's own sound: playCursorSE of the cursor type 5.
    virtual void playCursorSound();
    virtual void recomputeInputFocus();
    virtual std::uint8_t getInputState();
    // Sets or clears bits of the input-state byte (kTextEntryActive: a text entry is open).
    virtual void setInputState(std::uint8_t bits, bool on);
    // Width in pixels of the text (the game's multibyte text) in the GUI's text font, at
    // most kMaxTextWidth; 0 without a GUI.
    virtual std::int32_t measureTextWidth(const char* text);
    static constexpr std::int32_t kMaxTextWidth = 1280;
    // GuiTextureManager: true when a texture of that name is loaded.
    virtual bool hasTexture(const char* name);
    // Notifications of the settings files: the confirm button's side changed (the button
    // glyphs are set again, option 25) or the keyboard's language did (applyKeyGlyphs).
    virtual void onButtonLayoutChanged();
    virtual void onKeyGlyphsChanged();
    // The default font draws its button glyphs from the named texture (an unknown name keeps
    // the current one) and every screen refreshes its fonts (forwardToRoot(1)).
    void refreshButtonGlyphs(const char* textureName);
    // The input hub's GUI client calls it in frames with pad input: processInput.
    virtual void handleInput();
    // The input hub's GUI client calls it every frame, after the input: a press that came
    // while the focus screen was still opening (a screen takes the pad once open) reaches that
    // screen once it is open, in its order; a screen that loses the focus first, or is not
    // open within kHeldInputFrames frames, drops it.
    void deliverHeldInput();
    static constexpr std::int32_t kHeldInputs = 4, kHeldInputFrames = 60;  // a second at 60 fps
    // The field's map-screen refresh: under the lock, tells the current map screen to update.
    // No map screen exists yet, so the call is only counted.
    virtual void refreshMapScreen();
    std::int32_t mapScreenRefreshCount() const { return mapScreenRefreshes_; }

    // The load manager's requests, under the lock; null (and no-ops) without a load manager.
    // A screen load is the shop background of that kind.
    bool isLoadManagerBusy();
    GuiLoadRequest* requestGuiFreeMemory();
    void releaseGuiFreeMemory(GuiLoadRequest* request);
    GuiLoadRequest* requestGuiText(const char* name);
    void releaseGuiText(GuiLoadRequest* request);
    GuiLoadRequest* requestScreenLoad(std::int32_t kind);
    void releaseScreenLoad(GuiLoadRequest* request);
    void releasePackOrIcon(GuiLoadRequest* request);
    // Picture packs of automatic clips and tutorials; null without a load manager. Handed
    // back with releasePackOrIcon.
    GuiLoadRequest* requestAutoClipPack(std::int32_t number, bool deferred);
    GuiLoadRequest* requestTutorialPack(std::int32_t number, bool deferred);

    // The manager's lock, recursive for its holder.
    void lock() {
        lock_.lock();
        ++lockDepth_;
    }
    void unlock() {
        --lockDepth_;
        lock_.unlock();
    }
    // Holds taken and not yet released, over all threads.
    std::int32_t lockDepth() const { return lockDepth_.load(); }

    // Life cycle, under the lock. initialize: the render context, the id pool, the GUI
    // packages, the code-page tables, the fonts, the 52 resident resources and the resident
    // screens (live at the first update), the configuration switches, the named fades and the
    // texture factory; services that do not exist yet say so once. terminate undoes it: every
    // screen (those still waiting for their add too) goes before the id pool, then the
    // providers, the queue, the packages' textures and the render context.
    void initialize();
    void terminate();
    static constexpr std::int32_t kResidentResourceCount = 52;
    // The navigation map's main parts ("gr_navimap") and its icons' parts ("gr_naviicon").
    static constexpr std::int32_t kNaviMapResource = 2;
    static constexpr std::int32_t kNaviIconResource = 10;
    static constexpr std::int32_t kFontCount = 6;
    // The entry name of resident resource slot 0-51 ("" outside).
    static const char* residentResourceName(std::int32_t slot);
    // The data of an entry of a GUI package (index -1: any) and its size; null (size 0) when
    // the package or the entry is missing.
    std::uint8_t* findResourceData(const char* package, const char* entry, std::uint32_t* size,
                                   std::int32_t index = -1);
    // Font record 0-5 (record 0 stays empty; 5 holds only the battle texture).
    const GuiFont& getFont(std::int32_t index) const { return fonts_[index >= 0 && index < kFontCount ? index : 0]; }
    // The cutscene message screen's switches (GuiCinemaMessage), under the lock.
    void setCinemaMessageLayout(std::int32_t layout);
    void setCinemaMessageShown(bool shown);
    bool isCinemaMessageShown();
    void setShowCinemaActor(bool show);
    bool isCaptureHidden() const { return captureHide_ != 0; }
    bool isMenuFullOpen() const { return menuFullOpen_ != 0; }
    void setMenuFullOpenForTest(bool on) { menuFullOpen_ = on ? 1 : 0; }
    // The live main menus, counted by their constructors and destructors, and the present flag
    // the update takes from the count once a frame.
    void addLiveMainMenu(std::int32_t delta) { liveMainMenus_ += delta; }
    std::int32_t liveMainMenuCount() const { return liveMainMenus_; }
    void updateMainMenuFlag() { mainMenuPresent_ = liveMainMenus_ != 0; }
    bool isMainMenuPresent() const { return mainMenuPresent_; }
    std::int32_t getLocalTestWord() const { return localTest_; }
    bool isInitialized() const { return initialized_ != 0; }
    void resetState();
    void resetServiceState();
    // The state reset of a game's start: resetState, keeping the ids and pointers of the
    // screens that still live (the resident ones the GUI's start made: finger cursor, key
    // guide, help window, debug overlay), which it would otherwise forget while they show.
    // Under the manager lock.
    void resetStateKeepingLiveScreens();
    std::int32_t getFingerCursorId() const { return fingerCursorId_; }
    std::int32_t getKeyGuideId() const { return keyGuideId_; }

    // Lookups: a live screen first, then the screen of a pending add request; null for -1.
    GuiProduct* findProduct(std::int32_t id, bool lock);
    GuiProduct* findProductByName(const char* name, bool lock);
    bool isProductPresentByName(const char* name);
    GuiProduct* getFocusProduct() const { return focus_; }
    // The live screens, oldest first (null when none), and their number.
    GuiProduct* firstProduct() const { return static_cast<GuiProduct*>(products_.head); }
    GuiProduct* lastProduct() const { return static_cast<GuiProduct*>(products_.tail); }
    std::uint32_t productCount() const { return products_.count; }
    std::uint32_t pendingCount() const { return pending_.count; }

    // Requests, carried out by the next update (no lock of their own).
    void addProduct(GuiProduct* product);
    void addAugurProduct(GuiProduct* product);
    void requestAttachDraw(GuiProduct* product);
    // 1 when a pending attach request of product was removed, else 0.
    std::int32_t cancelAttachDraw(GuiProduct* product);
    void setMenuTextureSet(std::int32_t set);
    void requestTitleResourceReload();

    // Destruction. destroyProduct of a negative id does nothing; of an id whose slot is free
    // it reports the double destruction.
    void destroyProduct(std::int32_t id, bool immediate);
    void cancelDestroyRequests(std::int32_t id);
    // A live screen, its live children first (a screen that is its own parent, or a parent
    // cycle, is destroyed once); a pending screen is not touched.
    void _destroyProduct(std::int32_t id);
    // Every live screen without the persistent flag (0x40), oldest first.
    void destroyAllScreens();
    // Every live screen, newest first.
    void destroyEveryScreen();

    // Closing (under the lock).
    void closeProduct(std::int32_t id, bool immediate);
    void closeAndDestroyProduct(std::int32_t id, bool immediate);
    void closeAndDestroyProductByName(const char* name, bool immediate);
    void closeAndDestroyProductByNameLocked(const char* name) { closeAndDestroyProductByName(name, false); }
    void closeProductById(std::int32_t id, bool destroy);
    // Closes every live screen whose parent id is parentId; a screen already being closed in
    // the same call (itself, or a parent cycle) is skipped.
    void closeChildProducts(std::int32_t parentId, bool immediate);

    // Focus.
    void setFocusProduct(GuiProduct* product, bool force = false);
    void applyFocus(GuiProduct* product);
    void raiseFocusProduct();
    void refreshFocusHelp();
    void refreshFocusKeyGuide();

    // Input masks and the screens' input gate.
    std::uint32_t maskInput(std::uint32_t buttons) const { return buttons & enabledInputMask_; }
    void setInputMask(std::uint32_t disabledButtons) { enabledInputMask_ = ~disabledButtons; }
    void requestScreenInput(bool on) { screenInputRequest_ = on ? 1 : 0; }
    bool isScreenInputOn() const { return screenInput_ != 0; }

    // Per frame. update holds the lock for its whole run; updateLate takes none.
    void update(float seconds);
    void updateLate(float seconds);
    float getFadeAmount() const { return fadeAmount_; }

    // The named fades of the fade filter, under the lock unless said. An index is one of the
    // fade index table's nine names (0 "3DAfterFade", 1 "MenuAfterFade", 2 "TextAfterFade",
    // 3 "SystemFade", 4 "ErrorMsgFade", 5 "Prog3DAfterFade", 6 "SkipFade", 7 "LiveSkipFade",
    // 8 "TutorialFade"); another index names none. Colours are RGBA floats, times ms.
    static const char* fadeIndexName(std::int32_t index);
    void setFadeEnabled(bool on);
    void finishAllFades();
    std::int32_t registerFade(const char* name, std::int32_t layer, bool hold);
    void removeFade(const char* name);
    void fadeToByIndex(std::int32_t index, const float color[4], float duration, std::int32_t curve);
    void fadeTo(const char* name, const float color[4], float duration, std::int32_t curve);
    void fadeFromTo(const char* name, const float from[4], const float to[4], float duration, std::int32_t curve);
    // fadeIn: from the colour opaque to transparent; otherwise from transparent to opaque.
    void startLayerFade(std::int32_t index, bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time,
                        std::int32_t curve);
    void startScreenFade(bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time);
    void startLayerFadeFromCurrent(std::int32_t index, bool fadeIn, float time, std::int32_t curve);
    bool isFadingOut();
    bool isFadingIn();
    // "3DAfterFade", "MenuAfterFade" and "TextAfterFade" transparent black at once.
    void clearFades();
    bool isLayerFading(std::int32_t index);
    bool isFadingByName(const char* name);
    float getGuiClock() const { return guiClock_; }

    // The frame task's services.
    void setPauseMode(bool paused, std::uint32_t pauseFlags);
    void processInput();
    void changeNaviMapShowHide();
    void updateRenderTargets();
    void drawMenuTextures();
    void recordGuiStats();
    // While debug information is on (debug option word 0, bit 21): every debug text.
    void drawDebugOverlay();
    // Debug texts, no lock: on scene object -1 the vector is a fixed screen position, else the
    // offset from the object's node 49; ids from a process-wide counter. Each update places
    // them (one on an object is shown only while the object projects onto the screen); a
    // shown one is drawn line by line, 16 pixels apart, in white.
    struct DebugText {
        std::int32_t id = -1;
        std::int32_t visible = 1;
        Varn::Kiva::Engine::Math::Vector position{0.0f, 0.0f, 0.0f, 1.0f};
        Varn::Kiva::Engine::Math::Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
        std::int32_t object = -1;
        char text[256] = {};
    };
    std::int32_t addDebugText(const char* text, const Varn::Kiva::Engine::Math::Vector& vector, std::int32_t object);
    void removeDebugText(std::int32_t id);
    void updateDebugText();
    void drawDebugText();
    const std::list<DebugText>& debugTexts() const { return debugTexts_; }
    std::uint32_t getGuiStatVertices() const { return statVertices_; }
    std::uint32_t getGuiStatMaxVertices() const { return statMaxVertices_; }

    // The covering filters' nesting count, no lock: the first hide turns the GUI's screen
    // switch off and pushes the menu screen mode, the last show (the count never goes below
    // 0) turns it on and pops the mode.
    void showHideGui(bool visible);
    bool isGuiHidden() const { return hidden_ != 0; }
    std::int32_t getHideCount() const { return hideCount_; }
    // The alpha of something at the point seen from the matrix's translation: the smaller of
    // the rising and the falling line of the distance, in [0, 1]; 1 with all four
    // coefficients 0. No lock.
    // The scene's current camera's matrix while that camera is live (true); else the
    // identity and false. No lock.
    static bool getCameraMatrix(Varn::Kiva::Engine::Math::Matrix44* out);
    float getDistanceFade(const Varn::Kiva::Engine::Math::Matrix44& matrix,
                          const Varn::Kiva::Engine::Math::Vector& point) const;
    // Rise slope, rise offset, fall slope, fall offset.
    void setDistanceFade(const float coefficients[4]) {
        for (int i = 0; i < 4; ++i) distanceFade_[i] = coefficients[i];
    }
    // One of the four layers that may hide the navigation map shows (0xFF) or hides (0) it;
    // a change is logged with the whole mask and opens the map when it may show, or closes
    // it. Layers outside 0-3 are ignored with one report.
    void enableShowNaviMap(std::int32_t layer);
    void disableShowNaviMap(std::int32_t layer);
    // The navigation map whose id the manager keeps: created once (queued; opened unless the
    // player hid it or a layer hides it) and forgotten when destroyed; getNaviMap answers
    // null without it.
    GuiNaviMap* getNaviMap();
    void createNaviMap();
    void destroyNaviMap();
    // The navigation map lent to the world map of that screen id (its icons move into the
    // icon panel, its tiles into the map panel), and its give-back; without the map a report
    // (role 10) says so.
    void rentNaviMap(std::int32_t worldMapId, GuiActionObject* iconPanel, GuiActionObject* mapPanel = nullptr);
    // "#FldPChange" (under the lock) and "#FldRMsg" (no lock) destroyed when they exist.
    void destroyPartyChange();
    void destroyReceiveMessage();
    // The database's current zone is one of the world-map zones (130, 131).
    static bool isWorldMapZone();
    void releaseNaviMap();
    // Opening or open.
    bool isNaviMapShown();
    // Opens the map when it exists, the player has not hidden it, all four layers show and
    // menu bit 26 is not set; whether it opened.
    bool showNaviMapIfAllowed();
    // Closes the map when it exists; whether it closed.
    bool hideNaviMap();
    // The map keeps or lets go of the named map textures; nothing without the map.
    void createGuiMapTextures(const char* name, float x, float y, std::int32_t a, std::int32_t b, std::int32_t c);
    void destroyGuiTextures(const char* name);
    // The field head-up display. Each service takes the lock; single screens keep their id
    // (-1 none) and are made on first use; "closed for destruction" is close with the
    // destroy-when-closed flag. Forwarders do nothing without their screen.
    // The field menu and its HP and gauge window, made and destroyed together; the ids of
    // the field menu, the HP window and the social-network plate.
    std::int32_t createFieldMenu();
    std::int32_t destroyFieldMenu();
    GuiProduct* getFieldMenu();
    GuiBattleHpQvtWindow* getHpQvtWindow();
    std::int32_t getFieldMenuId() const { return hudWindowIds_[0]; }
    // The field menu's destructor: the manager no longer names it.
    void forgetFieldMenu() { hudWindowIds_[0] = -1; }
    std::int32_t getHpQvtWindowId() const { return hudWindowIds_[1]; }
    // "#BtlHpQvt", not opened; its id.
    std::int32_t createBattleHpQvtWindow();
    // The battle windows, each under the lock and not opened unless said; ids, -1 when none
    // was made. The target information "#TargetInfo" draws from the battle parts (or "gr203"
    // without them), "gr301", "gr303" and "gr304"; the chain window "#BtlChain" from the
    // battle parts with "gr301". The focusable setters answer 0 and change nothing without
    // their screen ("#TargetInfo", "#BtlTgtList").
    std::int32_t createTargetInfoWindow(std::int32_t target);
    std::int32_t createBattleChainInfo();
    std::int32_t setTargetInfoFocusable(bool on);
    std::int32_t setTargetListFocusable(bool on);
    // The character information number on the battle parts.
    std::int32_t createBattleCharaInfo();
    // The enemy information "#Augur" when "gr_augur" is loaded (older ones go as
    // addAugurProduct says); -1 without it.
    std::int32_t createAugurWindow(AugurCommandListener* listener, bool switching);
    // The arts name on the battle parts when they pass the stamp, else on slot 0.
    std::int32_t createBattleArtsName(std::int32_t value, const char* text, std::int32_t a, std::int32_t b,
                                      IGuiProductDeleteListener* owner);
    // The formation effect on the battle parts with slot 9's texts, opened.
    std::int32_t createBattleVantorEffect();
    // A cinematic command text under the next of the names "#BtCnmCmdTxt00" to "15" (the
    // counter wraps), opened; -1 while a screen of that name is still there.
    std::int32_t showCinematicCommandText(std::int32_t command);
    std::int32_t showCinematicCommandTextWith(std::int32_t command, std::int32_t value);
    std::int32_t finishCinematicCommandText(std::int32_t id);
    std::int32_t setCinematicCommandTextValue(std::int32_t id, std::int32_t value);
    // The same screens from a placement: a prompt, or a result of a type (1-4), made closed
    // and opened; the prompt's owner closes it, and adds a result to a live screen.
    std::int32_t showCinematicPrompt(const CinematicCommandPlacement& placement);
    std::int32_t showCinematicResult(const CinematicCommandPlacement& placement, std::int32_t type);
    void closeCinematicPrompt(std::int32_t id);
    void addCinematicResult(std::int32_t id, std::int32_t type);
    // The main menu: the one the manager keeps (the menu forgets itself when destroyed).
    // createMainMenu re-targets a kept menu (its destroy-when-closed bit cleared unless
    // autoDestroy; a closed menu still flagged keeps its life, its destroy requests
    // withdrawn) or builds one on "gr_mainmenu"; mode 7 with an overflowing item bag 1, 9 or
    // 5 becomes mode 21 on that bag. No lock; createMainMenuId locks and answers the id.
    GuiProduct* getMainMenu();
    void setMainMenu(GuiProduct* menu);
    GuiProduct* createMainMenu(std::int32_t mode, bool autoDestroy, const char* data, std::int32_t page,
                               std::int32_t extra);
    std::int32_t createMainMenuId(std::int32_t mode, bool autoDestroy, const char* data, std::int32_t page,
                                  std::int32_t extra);
    // Bit 0x8 of the kept menu's option word; 0.
    std::int32_t setMainMenuOption(bool on);
    // The world menus, each made under the lock and queued, not opened; the id, -1 when none
    // was made.
    std::int32_t createQuestRewardInfo(const char* quest, std::int32_t a, std::int32_t b);
    std::int32_t createQuestStatusEmblem(std::int32_t a, std::int32_t b);
    std::int32_t createQuestDiscoveredEmblem(std::int32_t a);
    std::int32_t createInnMenu(std::int32_t a);
    std::int32_t createDirectionBoard(const char* const texts[5]);
    std::int32_t createCodeInput(float x, float y, float z, const char* text);
    std::int32_t createDovinPlate(std::int32_t a, const char* text, std::int32_t b);
    std::int32_t createTrainTalkMenu(std::int32_t a);
    // The mount's rename menu "#GalloonRename", started at once; -1 when it gets no id.
    std::int32_t createGalloonRename();
    // Hands the value to the field's interface (registered with the GUI frame object); nothing
    // without one. No lock.
    void notifyFieldGui(std::int32_t value);
    std::int32_t createMemberChange(std::int32_t a, std::int32_t b);
    // The downloaded-content list, queued and not opened; its id, -1 when none was made.
    std::int32_t createDownloadContentList();
    // HUD bit 0x10 and everything that follows the field menu's visibility, then the menu
    // opens or closes. No lock of its own beyond the services it calls.
    void showHideFieldMenu(bool visible, bool immediate);
    void showHideFieldHpQvtWindow(bool visible);
    // While the field is suspended (a battle stands on its stage) the field's own HUD is not
    // drawn: the field menu with its clock, the navigation map and the field item window; the
    // mission effects' value goes to 0 and a refusal notice goes. They keep their states and are
    // drawn again at the resume; the HP window stays (the battle fills it). Repeats change
    // nothing. The destinations' beacons, effects in the world that point the field's way, are
    // not drawn either while it lasts.
    void suspendFieldHud(bool on);
    bool isFieldHudSuspended() const { return fieldHudSuspended_; }
    // True for a screen of the field's own HUD while it is suspended (not drawn then).
    bool isSuspendedFieldHud(const GuiProduct* screen);
    void setFieldHpQvtChara(std::int32_t chara);
    void setFieldHpQvtHp(std::int32_t value);
    void setFieldHpQvtValue(std::int32_t value);
    std::int32_t getFieldHpQvtPair(std::int32_t value);
    void setFieldHpQvtGauge(std::int32_t value);
    // The field's row of the HP window shows the party leader (her HP and maximum); without
    // a leader the row hides. No lock.
    void refreshFieldHpQvtMember();
    // The field-menu visibility word the message windows read (1 after a reset).
    void setFieldMenuVisibleWord(std::int32_t value) { fieldMenuWords_[0] = value; }
    std::int32_t getFieldMenuVisibleWord() const { return fieldMenuWords_[0]; }
    // The action sign "#FldAcSign" (text id set when not all zero, refused look for kind 1)
    // and the target cursor.
    std::int32_t showFieldActionSign(std::int32_t ignored, const char textId[16], std::int32_t kind);
    std::int32_t hideFieldActionSign();
    // The sign's refused value, changed only when it differs.
    void setFieldActionSignValue(std::int32_t value);
    // Kind bit 0x1000 plays sound 136 and is taken off the kind; without it sound 25.
    std::int32_t showFieldActionTargetCursor(std::int32_t kind);
    std::int32_t hideFieldActionTargetCursor();
    // Every frame while a target is held: the cursor's kind and place (world point a, screen
    // offset b), then the sign's refused value.
    std::int32_t setFieldActionTargetCursor(const GuiProduct::Vector& a, const GuiProduct::Vector& b,
                                            std::int32_t kind);
    // A candidate's cursor of that name (an old one destroyed first), secondary when the value
    // is 1, kind 0, opened.
    void createActionTargetCursor(const char* name, std::int32_t value);
    std::int32_t setNamedCursorPosition(const char* name, const GuiProduct::Vector& position);
    // The key-glyph sheet the application names for its key layout ("button_En" until one is
    // handed in); a change tells every live screen to set its button glyphs again.
    static void onKeyGlyphsChanged(const char* sheet);
    // The same name taken without telling the screens (an empty or null one is ignored).
    static void setKeyGlyphSheet(const char* sheet);
    static const char* keyGlyphSheet();
    // "#FldANG": the action sign hidden, an old one destroyed; sound 26 unless kind 2.
    void showFieldActionNG(std::int32_t kind, std::int32_t value);
    bool isFieldActionNGShown(std::int32_t value);
    // The kind of the refusal notice shown, -1 without one.
    std::int32_t shownFieldActionNGKind();
    void destroyFieldActionNG();
    // The persistent fake icon; flag bit 2 while shown.
    static constexpr std::uint32_t kFlagFakeIconShown = 0x2;
    static constexpr std::uint32_t kFlagNowLoadingShown = 0x4;
    // The battle's social-network menu is open: the Vantor banner then stays in front of a
    // held battle. Set by that menu's screens (none yet).
    // Raised by the main menu while its environment is entered (not in its social-network mode).
    // While the menu is open, screens that do not keep running under it (flag 0x80) are not drawn.
    void setMenuOpen(bool open) {
        menuOpen_ = open ? 1 : 0;
        screenHideMode_ = open ? 1 : -1;
    }
    // The draw-layer limit (the menu background layer): screens of a higher draw layer are not
    // drawn. 12 draws all; 6 while a menu shows a 3-D model (the field's own screens go), the
    // layer a model viewer entered in a menu, 3 while one shows outside the menus.
    void setDrawLayerLimit(std::int32_t limit) { menuBackgroundLayer_ = limit; }
    std::int32_t getDrawLayerLimit() const { return menuBackgroundLayer_; }
    void setMenuBackgroundLayer(std::int32_t layer) { menuBackgroundLayer_ = layer; }
    // The battle menus' flag byte (0x40: the battle's social-network menu stands) and the
    // score screen's flag (cleared while its social-network menu stands).
    void setBattleMenuFlag(std::uint8_t bits, bool on) {
        battleMenuFlags_ = on ? std::uint8_t(battleMenuFlags_ | bits) : std::uint8_t(battleMenuFlags_ & ~bits);
    }
    std::uint8_t battleMenuFlags() const { return battleMenuFlags_; }
    void setScoreScreenFlag(bool on) { scoreScreenFlag_ = on ? 1 : 0; }
    bool scoreScreenFlag() const { return scoreScreenFlag_ != 0; }
    bool isMenuOpen() const { return menuOpen_ != 0; }
    static constexpr std::uint32_t kFlagBattleSocialMenuOpen = 0x40;
    // The train talk screen exists.
    static constexpr std::uint32_t kFlagTrainTalkOpen = 0x1;
    void setTrainTalkOpen(bool open) { flags_ = open ? flags_ | kFlagTrainTalkOpen : flags_ & ~kFlagTrainTalkOpen; }
    void setBattleSocialMenuOpen(bool open) {
        flags_ = open ? flags_ | kFlagBattleSocialMenuOpen : flags_ & ~kFlagBattleSocialMenuOpen;
    }
    std::int32_t showFakeIcon();
    std::int32_t hideFakeIcon();
    // "#mkeyguide" of a type (modes 11-14 for types 1-4, else 10), an old one destroyed.
    void createKeyGuide(std::int32_t type);
    std::int32_t closeMenuKeyGuide();
    bool isMenuKeyGuidePresent();
    // The resident key guide; without it nothing happens and its state is 0.
    void openKeyGuide();
    void setKeyGuideMode(std::int32_t mode);
    // The resident key guide's screen state (3 closed, 4 opening ...); 0 without one.
    std::int32_t getKeyGuideState();
    std::int32_t getKeyGuideMode();
    // Sets (on) or clears bits of the first (A) or second (B) button mask.
    void setKeyGuideButtonsA(bool on, std::uint32_t bits);
    void setKeyGuideButtonsB(bool on, std::uint32_t bits);
    // Looks the guide up; 0.
    std::int32_t touchKeyGuide();
    void closeKeyGuide();
    // "#FldItem", made and opened when none is kept. No lock.
    void showFieldItemMenu();
    GuiProduct* closeFieldItemMenu();
    bool isFieldItemMenuPresent() const { return serviceIds_[kFieldItemMenuSlot] >= 0; }
    void setFieldItemMenuItem(const FixedName& item);
    // The item window's name (a text id) and its two-digit count; nothing without its parts.
    void setFieldItemMenuCursor(std::int32_t count);
    GuiProduct* setFieldItemMenuShown(bool shown);
    // The kept item window's root alone hidden or shown (its shown word stays). No lock.
    void setFieldItemMenuRootShown(bool shown);
    std::int32_t getFieldItemMenuVisible() const { return fieldMenuWords_[1]; }
    // "#encount" (an old one destroyed) and its forwarders.
    void createEncountGauge(const std::int32_t values[7]);
    std::int32_t setEncountGauge(const std::int32_t values[4]);
    std::int32_t flashEncountGauge();
    std::int32_t closeEncountGauge();
    // The live-event sign (made when none, opened without input) and the selector "#livetrg".
    void showLiveEventSign(std::int32_t kind);
    std::int32_t updateLiveEventSign();
    std::int32_t hideLiveEventSign();
    void showLiveEventActionSelector(const void* data, std::int32_t value);
    bool isLiveEventActionSelectorShown();
    bool isLiveEventSelectorMode() const { return liveEventSelectorMode_ != 0; }
    // The pause reason of the live-event selector, lifted by endPauseSequence.
    static constexpr std::uint32_t kLiveEventPauseReason = 67;
    // The wait-for-button prompt, kept while shown.
    std::int32_t showWaitButton();
    std::int32_t setWaitButtonText(std::int32_t kind);
    std::int32_t hideWaitButton();
    // "#MISTITLE" when no mission title is kept: shown for duration ms of active time; kept
    // unless it destroys itself once closed.
    void createMissionTitle(const char* text, std::int32_t duration, bool destroyAfter, bool takeInput,
                            std::int32_t type, bool caption);
    bool isMissionTitleShown();
    std::int32_t createMissionTargetIcon(std::int32_t object);
    std::int32_t destroyMissionTargetIcon();
    std::int32_t setMissionTargetIconMarker(std::int32_t value);
    // Field mission icons on the navigation map: kinds 0-3 make a map icon (types 16, 3,
    // 16, 3), kinds 0 and 1 with an effect at the position; every kind fills one of the 96
    // slots. -1 without a map, a free slot or an icon.
    // A mission icon: its kind (0-3), text id, the layer it stands on and its world position.
    struct FieldMission {
        std::int32_t kind;
        char name[16];
        std::int32_t layer;
        GuiProduct::Vector position;
    };
    std::int32_t createFieldMissionIcon(const FieldMission& mission);
    std::int32_t destroyFieldMissionIcon(std::int32_t iconId);
    std::int32_t setMissionEffectValue(std::int32_t value);
    // The slot whose effect handle it is lets the effect go (unbound and destroyed); -1 nothing.
    void destroyMissionEffect(std::int32_t handle);
    // Every slot with an icon and an effect passes the mission value to its effect.
    void refreshMissionEffects(bool lock);
    // Holds or lets go the mission effects and the destinations' markers as the HUD's load wait
    // and suspension say.
    void applyWorldMarkerHold();
    // Each frame: the field's HUD screens and the destinations' beacons are hidden while a
    // now-loading screen stands, and come back when it goes.
    void holdFieldHudWhileLoading();
    bool isFieldHudHeld() const { return fieldHudHeld_; }
    // The mission effects and the destinations' markers stand undrawn while the field's HUD waits
    // for a load or a battle stands (either).
    bool areWorldMarkersHeld() const { return worldMarkersHeld_; }
    // The effect handle of mission slot 0-95 (-1 none).
    std::int32_t getMissionEffect(std::int32_t index) const { return missionIcons_[index].effect; }
    std::int32_t getMissionEffectValue() const { return missionEffectValue_; }
    // "#NoticeG" ("#RankUpG" for type 22), destroyed when closed; its id.
    std::int32_t createBattleStartMessage(std::int32_t type, std::int32_t value, const char* text,
                                          std::int32_t value2, std::int32_t layer, bool playSound);
    std::int32_t closeBattleStartMessage(bool destroy);
    // The party change notice over two lists of 12-byte member entries (GuiFieldPartyChange);
    // a list of more than seven is refused with a report. Its id, -1 when refused.
    std::int32_t showPartyChange(const void* joining, std::int32_t joiningCount, const void* leaving,
                                 std::int32_t leavingCount, std::int32_t displayMs);
    std::int32_t hideHpDanger();
    // Showing makes and opens the social-post plate of the record (its first word the
    // character's object handle) when none is live; hiding closes it (it then goes) and
    // forgets its id.
    void showSnsPlate(bool show, const std::int32_t* plate);
    std::int32_t getSnsPlateId() const { return serviceIds_[kSnsPlateSlot]; }
    // The HP danger frame, made once and opened, with the finger cursor's danger look; outside
    // a battle or while the debug switch silences the warning it is hidden instead. Its id.
    std::int32_t showHpDanger();
    // A damage number at a position or over a scene object, queued, opened without input and
    // updated once; its id. The update keeps at most 17 live.
    std::int32_t createDamagePop(const GuiProduct::Vector& position, const DamagePopInfo& info);
    std::int32_t createDamagePopAt(std::int32_t object, const DamagePopInfo& info);
    // Every live damage number's position through the camera context. No lock.
    void forEachDamagePop(const Varn::Kiva::Engine::Math::Matrix44& context);
    // The tutorial frame "#BtlTFrame": (x, y) moved 20 up and left and kept at 0 or more,
    // type 2 scaled by 1.3 while the large font is on, type 1 placed from "#BtlChain"'s root;
    // opened on the layer; its id. showTutorialFrame also plays sound 21, closeBattleFrame
    // closes the frame and stops it.
    std::int32_t createTutorialFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     std::int32_t type, std::int32_t layer);
    std::int32_t showTutorialFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   std::int32_t type, std::int32_t layer);
    void setTutorialFramePosition(float x, float y);
    void closeBattleFrame();
    // The world-lifetime clock's state and angle.
    void setLifeDurationState(std::int32_t state) { worldClockState_ = state; }
    void setLifeDurationAngle(float degrees) { worldClockAngle_ = degrees; }
    float getLifeDurationAngle() const { return worldClockAngle_; }
    std::int32_t getLifeDurationState() const { return worldClockState_; }
    // The game-over sequence (0 idle, 1 start, 2 screen running, 10 show the notice, 11 waiting
    // for it, 9 finished). showGameOver only warns while one runs; no lock. takeGameOverResult
    // answers -1 until the screen has closed, then its result word (the black fade cleared).
    void showGameOver();
    void updateGameOver();
    std::int32_t takeGameOverResult();
    std::int32_t getGameOverState() const { return gameOverState_; }
    std::int32_t getGameOverId() const { return gameOverId_; }
    // The quit confirmation (0 idle, 7 open it, 8 waiting for its answer, 10 confirmed, 11
    // declined or closed). findRestartDialog answers a restart window already there (state
    // 11) or, with none, asks for the confirmation (state 7) and answers null.
    // pollRestartDialog: 0 once confirmed, 2 once declined, else -1.
    GuiMessageWindow* openRestartDialog(const char* name);
    GuiProduct* findRestartDialog();
    void updateRestartSequence();
    std::int32_t pollRestartDialog();
    // An active "#PAUSERESTART" closed, the confirmation declined (state 11); no lock.
    void closeRestartDialog();
    std::int32_t getRestartState() const { return restartState_; }
    // The pause choice "#PAUSECHOICE" (0 idle, 1 armed, 2 build the window, 3 resume it, 4
    // waiting for a choice, 10 leave asked, 11 the quit confirmation decides, 12-14 saving,
    // 17-18 the main menu asked from outside, 20 closed), one step an update. choicePosition:
    // where meaning (0 save, 1 leave, 2 cancel) stands in a window of count choices, -1 absent.
    static std::int32_t choicePosition(std::int32_t count, std::int32_t meaning);
    void updatePauseChoice();
    // closePauseChoice closes the window for destruction (state 20); endPauseSequence (no
    // lock) clears the live-event selector mode, destroys the window, closes "#PAUSEMENU" for
    // destruction and closes the key guide. openPauseScreens (unless skip) shows the finger
    // cursor, opens a pause menu when there is none and the key guide, and arms the choice
    // (state 1) while the key guide's state word is 3 or 4, else 0. createPauseMenu: a
    // "#PAUSEMENU" on "gr_pause", queued, not tracked; null when it gets no id.
    void closePauseChoice();
    void endPauseSequence();
    // Every "#PAUSECHOICE" still standing is destroyed (deferred) before the window is built
    // again, so that one window of that name stands at a time; one closing for destruction
    // already is left to go.
    void dropPauseChoiceWindows();
    // Hides or shows the pause menu's root (nothing without a menu).
    void setPauseMenuVisible(bool visible);
    void openPauseScreens(bool skip);
    GuiProduct* createPauseMenu();
    // The battle result (0 idle, 1 waiting for the result screens, 6 waiting for the zone).
    // startBattleResult (no lock) lowers the deny counter, makes, builds and opens the result
    // screen in the mode (0 after a battle, 1 and 2 a stored score) and starts the wait; pollResultScreens is true once no result
    // screen runs (the closed result followed by the item-bag page of the first overflowing
    // bag); once the zone has no result pending the sequence ends.
    void createBattleResult(std::int32_t mode = 0);
    void startBattleResult(std::int32_t mode);
    void updateResultSequence();
    bool pollResultScreens();
    bool isResultSequenceIdle() const {
        const std::int32_t state = resultState_;
        return state == 0 || state == 6;
    }
    void cancelResultWait() {
        std::int32_t state = resultState_;
        while (state != 6 && !resultState_.compare_exchange_weak(state, 0)) {
        }
    }
    std::int32_t getResultState() const { return resultState_; }
    std::int32_t getBattleResultId() const { return battleResultId_; }
    std::int32_t getResultItemPageId() const { return resultItemPageId_; }
    // What the sequences ask of the game: the main state machine's deny counter (release
    // lowers it), its value, the save-data creator's busy flag, a zone trigger. A null
    // entry is absent (said once): no change, a counter of 0.
    struct SequenceHooks {
        void (*changeDenyCounter)(bool release) = nullptr;
        std::int32_t (*denyCounter)() = nullptr;
        void (*setSaveBusy)(bool busy) = nullptr;
        void (*sendZoneTrigger)(std::int32_t trigger) = nullptr;
    };
    static void setSequenceHooks(const SequenceHooks& hooks);
    std::int32_t getPauseChoiceState() const { return pauseChoiceState_; }
    // The pause choice's cancel, which only its one reader clears.
    std::int32_t getPauseEndRequest() const { return pauseEndRequest_; }
    void setPauseEndRequest(std::int32_t value) { pauseEndRequest_ = value; }
    void setPauseChoiceState(std::int32_t state) { pauseChoiceState_ = state; }
    // Turns the scene's GUI screen switch on or off; null: nothing is switched.
    // The application's pause (paused, flags), which the live-event selector asks for; null:
    // no pause is made (said once).
    using ApplicationPause = void (*)(bool paused, std::uint32_t flags);
    static void setApplicationPause(ApplicationPause pause);
    // Through the handed-in pause; false (said once) without one.
    static bool pauseApplication(bool paused, std::uint32_t flags);
    // The prototype debug menus' first pad, which the full-screen main menu and the credit
    // roll keep from them while they are up; the game hands in the switch (null: said once,
    // nothing changes).
    using PrototypeMenuBlock = void (*)(bool blocked);
    static void setPrototypeMenuBlock(PrototypeMenuBlock block);
    static void blockPrototypeMenus(bool blocked);
    // The one listener the GUI hands with its zone-jump requests: a jump's start fades
    // "SystemFade" in from black over a second, holds the scene and pauses the application
    // with flags 3 off, on and off again.
    static zone::IZoneJumpListener* getCrossZoneJumpListener();
    using GuiScreenSwitch = void (*)(bool on);
    static void setGuiScreenSwitch(GuiScreenSwitch screenSwitch);

    // The full-screen filters' controllers, stepped by the update; their screens are made at
    // initialisation (createFilterScreens) and go with the other screens at shutdown.
    filter::GuiCrossFadeFilter& getCrossFadeFilter() { return crossFadeFilter_; }
    filter::GuiEncountFilter& getEncountFilter() { return encountFilter_; }
    filter::GuiNowLoadingFilter& getNowLoadingFilter() { return nowLoadingFilter_; }
    // One value into every filter's run switch (the scene sets it each frame).
    filter::GuiPauseFilter& getPauseFilter() { return pauseFilter_; }
    filter::GuiResultFilter& getResultFilter() { return resultFilter_; }
    filter::GuiBlurRenderer& getBlurRenderer() { return blurRenderer_; }
    // Written by the effect system without the lock (its words are atomic).
    filter::GuiShineFilter& getShineFilter() { return shineFilter_; }
    // The cross-fade's run switch and the pause and result backgrounds' fade-out switches.
    void setFilterRunSwitch(bool on) {
        crossFadeFilter_.setRunSwitch(on);
        pauseFilter_.setFadeOutSwitch(on);
        resultFilter_.setFadeOutSwitch(on);
    }
    void createFilterScreens();

    // What screens and the draw bridge read.
    GuiRenderContext& getRenderContext() { return renderContext_; }
    std::int32_t getDrawCounter() const { return std::int32_t(renderContext_.getFrameDrawCount()); }
    bool isInputBlocked() const { return inputBlocked_ != 0; }
    void setInputBlocked(bool on) { inputBlocked_ = on ? 1 : 0; }
    std::int32_t getScreenHideMode() const { return screenHideMode_; }
    void setScreenHideMode(std::int32_t mode) { screenHideMode_ = mode; }
    // The scene node the screens' draw nodes hang under; null leaves them unattached in the
    // scene (their attach flag still follows the requests).
    Varn::Kiva::Engine::Dw::SceneGraph::DagNode* getDrawRoot() const { return drawRoot_; }
    void setDrawRoot(Varn::Kiva::Engine::Dw::SceneGraph::DagNode* root) { drawRoot_ = root; }
    // The finger cursor follows the focus screen's cursor (called on every focus change).
    void updateFingerCursor();
    void setFingerCursorVisible(bool visible);
    GuiFingerCursor* getFingerCursor();
    // The newest finger cursor: front flag and layer 8 when front, else layer 10.
    void setFingerCursorFront(bool front);

    // Field messages. showFieldReceiveMessage: type 1 nothing; 6 the notice "$amhc_lnotice"
    // centred at y 400 for value milliseconds; any other type a "#FldRMsg" set up with type,
    // value and the stored name, created hidden (and silent) while field messages are hidden,
    // else with sound 66. showReceiveMessageFor stores the name (16 bytes) and shows type 3, 4
    // or 5 for kinds 1, 2 and 3, else 2. The visibility setters hide or show the screens'
    // roots; setFieldMessagesVisible sets all four.
    void showFieldReceiveMessage(std::int32_t type, std::int32_t value);
    void showReceiveMessageFor(std::int32_t kind, const char name[16], std::int32_t value);
    void setFieldReceiveMessageVisible(bool visible);
    void setNoticeVisible(bool visible);
    bool isNoticeShown();
    void closeNotice(bool immediate);
    void setQuestNoticesVisible(bool visible);
    void setMemberChangeVisible(bool visible);
    void setFieldMessagesVisible(bool visible);
    // The cutscene message "#cinema" (not opened): its text, layout arguments and display
    // time (GUI milliseconds, 0 no limit). -1 while the main menu is opening.
    std::int32_t createCinemaMessage(const char* text, float displayTime, std::int32_t value, std::int32_t kind);
    // The choice menu on "gr_btlpanel01" (its button part 1), or "gr_panel" (part 0) when that
    // is not loaded; built and registered closed. -1 without either resource (said once).
    std::int32_t createChoiceMenu(std::int32_t x, std::int32_t y, const char* title, const char* entries,
                                  std::int32_t padIndex, std::int32_t plainText);
    // The sub-location title (not opened): both texts set with the option as conversion flag;
    // a display time above 0 (GUI milliseconds) makes it destroy itself once it has closed.
    std::int32_t createSubLocationTitle(const char* first, const char* second, const char* third, float displayTime,
                                        std::int32_t option);

    // The automatic talk log (one at a time, made and opened with its first line) and the
    // dramatic text "#dramatic". addAutoTalkLog: -1 for "$_dummy" or an empty text, else the
    // line's id; the speaker's work value goes with the line, and a third name not all zero
    // names the pattern the text is put into. hideAutoTalkLog closes the log and, unless a
    // holder locks it (the pause menu), the dramatic text. showAutoTalkLog reopens a closed
    // log with the lines that came while it was closed, or lets it go when there are none.
    // clearAutoTalkLog ends the log and the dramatic text. The flags are the logs' shared
    // words; a set lock closes the log at once.
    std::int32_t addAutoTalkLog(const FixedName& speaker, const char* textId, const FixedName& pattern);
    void hideAutoTalkLog(bool immediate);
    void showAutoTalkLog(std::int32_t mode);
    void clearAutoTalkLog(bool immediate);
    // The log's destructor: the manager forgets it. No lock.
    void releaseAutoTalkLog(GuiAutoTalkLog* log);
    void setAutoTalkAutoHideFlag(std::int32_t flag);
    void setAutoTalkLockFlag(std::int32_t flag);
    GuiAutoTalkLog* getAutoTalkLog() const { return autoTalkLog_; }
    void lockDramaticText() { ++dramaticTextLock_; }
    void unlockDramaticText() { --dramaticTextLock_; }
    std::int32_t getDramaticTextLock() const { return dramaticTextLock_; }
    // Adds a text (the id's first 16 bytes) to "#dramatic", made with the speed factor and
    // opened (auto-destroyed once closed) when there is none. -1.
    std::int32_t addDramaticText(const char* textId, float speed);
    void closeDramaticText();
    bool isDramaticTextShown();

    // "#TipsWin": the social-network rule window for "_sns_rule", else the tips of that name;
    // queued, not opened. Its id, -1 when none can be made.
    std::int32_t createTipsWindow(const char* name);
    // "#TipsWin" showing the text given instead of the tip's own (with value 1 a list of
    // texts each ended by a zero byte); queued, not opened. Its id, -1 when none can be made.
    std::int32_t createTipsWindowWithText(const char* name, const char* text, std::int32_t value);

    // The title screens and the credit roll. openTitleLogo uses the title parts when they
    // are loaded, else the title resource. showTitleDisplay makes one display (placed at
    // (x, y), opened, sound 20) while none is shown and answers the kept id; the resource is
    // a resident resource name or a title resource ("gr102", "gr_title_parts"). The credit
    // roll is one "#CreditRoll".
    std::int32_t openTitleLogo(std::int32_t argument);
    // The chapter viewer, built closed; the title script opens it. Marks the title-viewer flag.
    std::int32_t createMovieViewMenu();
    bool hasMadeTitleViewer() const { return titleViewerMade_; }
    std::int32_t showTitleDisplay(std::int32_t x, std::int32_t y, const char* resource, std::int32_t a,
                                  std::int32_t b, std::int32_t c);
    std::int32_t showTutorialTitleDisplay(std::int32_t a, std::int32_t b, std::int32_t c);
    bool isTitleDisplayShown();
    // Closes the kept title display (not at once) and forgets it; nothing without one.
    void closeTitleDisplay();
    // "#titlelogo" and "#titlemenu" destroyed, the title resources (slots 63, 64) let go; 0.
    std::int32_t destroyTitleScreens();
    // The controller picture, made once on "gr_controller" (the lock taken only to make it)
    // and kept; its id. The button goes to it (0 without it); closing forgets it. No lock
    // for closing.
    std::int32_t showPadPicture();
    std::int32_t setPadPictureButton(std::int32_t button);
    std::int32_t closePadPicture();
    std::int32_t getTitleDisplayId() const { return titleDisplayId_; }
    void showCreditRoll();
    void closeCreditRoll();
    static constexpr std::int32_t kTitleResourceSlot = 63;  // "gr102"
    static constexpr std::int32_t kTitlePartsSlot = 64;     // "gr_title_parts"
    static constexpr const char* kTitlePackage = "title0";
    // The title request: "title0" relocated, its textures made, "gr102" and
    // "gr_title_parts" from it as providers 63 and 64.
    void loadTitleResources();
    // The save and load screen "#SaveLoadWin32" (made by the platform's factory), pause-exempt
    // and opened; nothing when no factory is published (said once). Without the screen the
    // result answers 0, "idle" true and the rest do nothing. getSaveLoadResult answers 1 once
    // the operation has finished, slot (when not null) the chosen entry. The mode picks the
    // description line's form, the slot gets its thumbnail now, and a selection names the
    // entry a deletion has emptied (the focus moves off it); the unnamed arguments are unused.
    void createSaveLoadScreen(bool saveMode, std::int32_t count, bool gameEntryFlag, std::int32_t gameEntryIndex);
    void closeSaveLoadScreen();
    bool isSaveLoadScreenPresent();
    std::int32_t getSaveLoadResult(std::int32_t* slot);
    void resetSaveLoadResult();
    void setSaveLoadMode(std::int32_t mode);
    // How the served request ended (the save worker's report): a save shows its notice.
    void reportSaveLoadResult(bool success);
    bool isSaveLoadIdle();
    void setSaveLoadSlot(std::int32_t, std::int32_t slot, std::int32_t);
    void setSaveLoadSelection(std::int32_t, std::int32_t value);
    // The save icon picture of the screen's entry index arrived or went (nothing without the
    // screen).
    void onSaveIconPicture(std::int32_t index, bool present);
    // The save flows' notice (a failed save or load): the named message window with the text of
    // textId, the values (texts, or text ids when they begin with '$'; null none) in its
    // placeholders, over the pause and with the pad until confirm or cancel puts it away (or 6 s
    // have passed). The window's id, or -1.
    std::int32_t openSaveNotice(const char* windowName, const char* textId, const char* first, const char* second);
    // The persistent auto-save icon: made when there is none, placed in the corner (nonzero)
    // or the centre and opened (its id); hidden means closed for destruction and the id
    // forgotten.
    std::int32_t showAutoSaveIcon(std::int32_t corner);
    void hideAutoSaveIcon();
    std::int32_t getAutoSaveIconId() const { return autoSaveIconId_; }
    // The save worker's services on this GUI (set as the save control while initialised).
    GuiSaveScreenBridge& getSaveScreenBridge() { return saveScreenBridge_; }

    // The save-data windows kept in suspend data. setSavedWindows takes the 136-byte record
    // back (false, nothing kept, when it is short) and arms one restoration; restoreSavedWindows
    // reopens its windows once (placed by their codes, draw layer 6, not focusable) and
    // answers how many it made.
    bool setSavedWindows(const std::uint8_t* record, std::size_t size);
    // Fills the record from the live save-data windows (flag 0x20, a name holding "$_save_"),
    // at most four; the count first cleared and the "valid" word set. True.
    bool collectSaveScreens(GuiSavedWindowRecord* record);
    std::int32_t restoreSavedWindows();
    const GuiSavedWindowRecord& getSavedWindows() const { return savedWindows_; }
    // The system message windows (GuiMessageWindow) on resource 0 "gr103", built and queued
    // closed, not opened; the id, or -1 when none can be made (no id, no resource). The text
    // is split into the message and its choices, each part a literal or a "$" id (converted
    // with plainText). front: flag 0x10 and draw layer 8, else 10. A nonzero auto-close time
    // (milliseconds of active time) closes the window when it has run out.
    static constexpr std::int32_t kSystemWindowResource = 0;
    std::int32_t createNamedSystemMessage(const char* name, std::int32_t x, std::int32_t y, std::int32_t reserved,
                                          std::int32_t pageArgument, const char* text, bool front,
                                          float autoCloseTime, std::int32_t padIndex, std::int32_t plainText,
                                          std::int32_t mode, std::int32_t defaultCursor, bool unscaled,
                                          std::int32_t scheme);
    // The same named "#sysmsg".
    std::int32_t createSystemMessage(std::int32_t x, std::int32_t y, std::int32_t reserved, std::int32_t pageArgument,
                                     const char* text, bool front, float autoCloseTime, std::int32_t padIndex,
                                     std::int32_t plainText, std::int32_t mode, std::int32_t defaultCursor,
                                     bool unscaled, std::int32_t scheme);
    // A system window whose choices are the texts of the list, each one choice whatever it
    // holds; choicesPerPage above 0 pages them.
    std::int32_t createNamedChoiceMessage(const char* name, std::int32_t x, std::int32_t y, const char* text,
                                          const char* const* choices, std::int32_t count, bool front,
                                          std::int32_t plainText, float autoCloseTime, std::int32_t mode,
                                          std::int32_t defaultCursor, std::int32_t choicesPerPage,
                                          std::int32_t scheme);
    // The now-loading screen (type, high layer: draw layer 3), persistent and tracked, made
    // once while tracked; flag 0x4 while shown. The second one (type 1) goes over it. Each
    // removal destroys the tracked screen and forgets it.
    void showNowLoading(std::int32_t type, bool highLayer);
    void hideNowLoading();
    // The now-loading minimum time of the frame step: the screen and fake icon go and the veil
    // fades out once the time is used up, the picture is not fully faded out or a cutscene plays.
    void updateNowLoadingMinimum(float seconds);
    void showSecondNowLoading(bool highLayer);
    void hideSecondNowLoading();
    bool nowLoadingExists();
    std::int32_t getNowLoadingId() const { return nowLoadingIds_[0]; }
    std::int32_t getSecondNowLoadingId() const { return nowLoadingIds_[1]; }
    // The requesters' bits of the now-loading screen and its minimum-time hold.
    std::uint32_t getNowLoadingMask() const { return nowLoadingMask_; }
    void setNowLoadingMask(std::uint32_t mask) { nowLoadingMask_ = mask; }
    bool isNowLoadingMinimumHeld() const { return nowLoadingMinimum_ != 0; }
    float getNowLoadingMinimumTime() const { return nowLoadingMinimumTime_; }
    void setNowLoadingMinimum(bool on, float seconds) {
        nowLoadingMinimum_ = on ? 1 : 0;
        nowLoadingMinimumTime_ = seconds;
    }
    // Enables the choices of a pause-restart window by their meaning (1, 2 or 3 choices:
    // meanings {2}, {1, 2}, {0, 1, 2}); windows with other counts are left as they are.
    void updateRestartChoices(GuiMessageWindow* window);
    // The scene's restart word set, its root idle and no safe-action cinema queued. Neither
    // the movement data nor the field objects answer yet: false.
    bool testRestartCondition();
    // Where the zone state comes from (null: none, read as -1).
    static void setZoneStateSource(std::int32_t (*source)());
    static std::int32_t readZoneState();
    // Asks the zone to leave its main-menu state (null: not handed in; the menu just closes).
    static void setMainMenuLeave(bool (*leave)());
    static bool requestMainMenuLeave();
    bool areSavedWindowsRestored() const { return savedWindowsRestored_ != 0; }

    // Menu sounds by type 0-171 of the sound table; no lock (the sound layer locks itself).
    static constexpr std::int32_t kSoundTypeCount = 172;
    static constexpr std::uint32_t kHudFieldMenuShown = 0x10;
    static constexpr std::uint32_t kHudLowHpWarning = 0x20;
    static constexpr std::uint32_t kHudSoundsMuted = 0x100;
    // The table's name of a type, "" for no sound or a type outside the table.
    static const char* soundName(std::int32_t type);
    void playSE(std::int32_t type);
    // A sound of the "resident" group by its name (two-dimensional, not kept).
    void playResidentSound(const FixedName& name);
    void stopSE(std::int32_t type);
    void playCursorSE(std::int32_t type);
    void playDecideCancelSE() { playSE(3); }
    void playInSecondSet(const char* name);
    void stopInSecondSet(const char* name);
    void setLowHpWarning(bool on);
    void clearHelpText();
    // The help text: an open main menu takes it; otherwise the help window shows it (with the
    // second text beside it when there is one) unless a battle menu holds the battle or the
    // game is paused without force; while the player has help texts off, a window not in
    // mode 1 shows the empty text.
    void showHelpWindow(std::int32_t mode);
    void setHelpText(const char* text, const char* second, bool force);
    void closeHelpWindow();
    void setHelpTextOff(bool off) { helpTextOff_ = off ? 1 : 0; }
    // A screen being deleted: its pending entries, its place in the live list and the focus
    // go (screens deleted by their owners leave nothing dangling behind).
    void forgetProduct(GuiProduct* product);

    // State the frame task and the services read and write.
    bool isPaused() const { return pause_ != 0; }
    std::int32_t getPauseMode() const { return pauseMode_; }
    void setBattlePause(bool on) { battlePause_ = on ? 1 : 0; }
    void setTimeScale(float scale) { timeScale_ = scale; }
    // A change stays marked until the next update tells the screens, even when set again.
    void setLargeFont(bool on) {
        if (largeFont_ != std::int32_t(on)) largeFontChanged_ = 1;
        largeFont_ = on;
    }
    bool isLargeFont() const { return largeFont_ != 0; }
    bool isLargeFontChanged() const { return largeFontChanged_ != 0; }
    // The configuration's option-4 word: 1 while its flag is clear (the option table sets it).
    void setOptionFourWord(std::int32_t value) { optionFourWord_ = value; }
    std::int32_t getOptionFourWord() const { return optionFourWord_; }
    // The navigation-circle clip of rectangles drawn with that program: +1 on, -1 off. The
    // map screens switch it; off otherwise.
    void setNaviCircleSwitch(bool on) { naviCircleSwitch_ = on; }
    bool getNaviCircleSwitch() const { return naviCircleSwitch_; }
    void startMenuTest() { menuTestState_ = 1; }
    std::int32_t getMenuTestState() const { return menuTestState_; }
    // The input wait of the wait-for-button prompt: armed waits take only the confirm button.
    void armInputWait(bool on) {
        inputWait_.active = on;
        inputWait_.armed = on;
        inputWait_.pressed = 0;
    }
    bool isInputWaitPressed() const { return inputWait_.pressed != 0; }
    // The tutorial's wait, under the lock: a start with id 0 or while a wait is active does
    // nothing; blocking stops all input to the focus screen until a wait starts or ends.
    void startInputWait(std::int32_t id);
    bool isInputWaitActive(std::int32_t id);
    bool isAnyInputWaitActive() const { return inputWait_.active != 0; }
    void blockInputWait() { inputWait_.blocked = 1; }
    void clearInputWaitPressed() { inputWait_.pressed = 0; }
    // The end of a tutorial: the full input mask, the wait cleared, the tutorial frame closed
    // and the finger cursor in front.
    void resetScreenServices();
    // A zone change: the result, restart and game-over states, the key guide, the help text
    // and window, the map mode word, the menu providers (52-62) and the menu texture set go;
    // the field menu, the map and every screen that is not persistent are destroyed, the
    // faces nobody holds released and the screen services reset. Under the lock.
    void resetForZone();
    static constexpr std::int32_t kMenuProviderFirst = 52;
    static constexpr std::int32_t kMenuProviderLast = 62;
    // Arms or disarms the active wait without starting or ending it.
    void setInputWaitArmed(bool on) { inputWait_.armed = on ? 1 : 0; }
    bool isInputWaitArmed() const { return inputWait_.armed != 0; }
    // The manager's flag word.
    std::uint32_t getFlags() const { return flags_; }
    // Every live screen hears (1, 0, 0): its texts follow a language or product reload.
    void notifyLanguageChanged();
    // A generic screen with that name, queued and not opened; its id, -1 when it cannot be made.
    std::int32_t createGeneralProduct(const char* name);
    // The title menu "#titlemenu" built on the title parts, queued and opened; its id, -1
    // when it cannot be made.
    std::int32_t openTitleMenu();
    // Builds the parts with that parts id from a provider and appends them as the last child
    // of the screen's root. provider below 2^24 is an index into the provider table (0-66),
    // 2^24 + k the k-th reloadable menu provider (k 0-10, table index k + 52); anything else,
    // a missing screen, provider or part answers false.
    bool addProductParts(std::int32_t id, std::uint32_t provider, std::int32_t partsId);
    bool isNaviMapHidden() const { return naviMapHidden_ != 0; }
    std::int32_t getMenuBackgroundLayer() const { return menuBackgroundLayer_; }
    // Words the zone, the scene and the save code store (see their setters in the facade).
    void setZoneWord(std::int32_t value) { zoneWord_ = value; }
    std::int32_t getZoneWord() const { return zoneWord_; }
    void setSceneWord(std::int32_t value) { sceneWord_ = value; }
    std::int32_t getSceneWord() const { return sceneWord_; }
    void setSaveStateWord(std::int32_t value) { saveStateWord_ = value; }
    std::int32_t getSaveStateWord() const { return saveStateWord_; }
    std::int32_t getNaviMapHolderId() const { return naviMapHolderId_; }
    void setNaviMapHolderId(std::int32_t id) { naviMapHolderId_ = id; }
    // Nonzero: the main state machine denies the navigation-map toggle.
    void setNaviToggleDeny(std::int32_t count) { naviToggleDeny_ = count; }
    void setRestartState(std::int32_t state) { restartState_ = state; }
    std::int32_t getControllerPictureId() const { return controllerPictureId_; }
    // The live pause frames ("#GuiPauseMenu" screens), counted by their own lives.
    void addPauseMenu() { ++pauseMenuCount_; }
    void removePauseMenu() { --pauseMenuCount_; }
    std::int32_t getPauseMenuCount() const { return pauseMenuCount_; }
    void setControllerPictureId(std::int32_t id) { controllerPictureId_ = id; }
    std::int32_t getFieldActionSignId() const { return fieldActionSignId_; }
    void setFieldActionSignId(std::int32_t id) { fieldActionSignId_ = id; }
    std::int32_t getFieldTargetCursorId() const { return fieldTargetCursorId_; }
    void setFieldTargetCursorId(std::int32_t id) { fieldTargetCursorId_ = id; }
    std::int32_t getMenuTextureSet() const { return menuTextureSet_; }
    GuiResourceProvider* getProvider(std::int32_t index) const {
        return index >= 0 && index < kProviderCount ? providers_[index] : nullptr;
    }
    const float* getDistanceFade() const { return distanceFade_; }
    std::int32_t getShopKind() const { return shopKind_; }
    // While set, a list's selected row grows to 4/3 and the others shrink back to 1.
    bool getRowAnimation() const { return rowAnimation_; }
    void setRowAnimation(bool on) { rowAnimation_ = on; }
    // The point placing screens' shared delay (milliseconds): a new screen places its point
    // only once it has run out; reset when one is destroyed.
    float& destPointMoveDelay() { return destPointMoveDelayMs_; }
    // The current shop by its 16-byte name (in and out): its "r_shop" row and kind, the
    // tallies cleared. An unknown name is reported and replaced by the first shop in sorted
    // order; without any shop the current one stays. No lock.
    void setCurrentShop(char name[16]);
    // The shop screens' own kinds (6 ability, 5 customisation, 9 reward; 10 after them).
    void setShopKind(std::int32_t kind) { shopKind_ = kind; }
    const void* getCurrentShop() const { return currentShop_; }
    // Purchases, money spent, sales, money received.
    std::uint16_t* getShopTally() { return shopTally_; }
    std::int32_t getWorldClockState() const { return worldClockState_; }
    std::int32_t getMainMenuExitCode() const { return mainMenuExitCode_; }
    std::uint8_t getMainMenuExitFlag() const { return mainMenuExitFlag_; }
    // What the main menu's score page stores when an entry is confirmed.
    void setMainMenuExit(std::int32_t code, std::uint8_t flag) {
        mainMenuExitCode_ = code;
        mainMenuExitFlag_ = flag;
    }
    std::int32_t getFieldMessagesVisible() const { return fieldMessagesVisible_; }
    std::int32_t getMissionIconId(std::int32_t index) const { return missionIcons_[index].id; }
    // The layer an entry's icon stands on (-1 free) and its 16-byte text id.
    std::int32_t getMissionIconLayer(std::int32_t index) const { return missionIcons_[index].layer; }
    const char* getMissionIconText(std::int32_t index) const { return missionIcons_[index].name; }
    float getTimeScale() const { return timeScale_; }
    std::uint32_t getEnabledInputMask() const { return enabledInputMask_; }
    std::int32_t getLastPauseChoice() const { return lastPauseChoice_; }
    std::uint32_t getHudFlags() const { return hudFlags_; }
    void setHudFlags(std::uint32_t flags) { hudFlags_ = flags; }
    const std::uint8_t* getNaviMapShowMask() const { return naviMapShowMask_; }

    // The text table, each under the lock. The plain-table entry of an id ("$..."), its
    // text staying in the table; null when absent.
    const TextEntry* findTextEntry(const char* id);
    // A new copy of the id's text from the packed resources (free with
    // GuiTxtResManager::freeText), or null.
    char* getDecodedText(const char* id);
    // Registers a loaded text pack under name: -1 for data under 20 bytes (nothing is
    // registered) or a table the text system refuses, else 0.
    std::int32_t addTextData(const FixedName& name, const std::uint8_t* data, std::size_t size);
    void removeTextData(const FixedName& name);
    // The id's packed text into buffer; the bytes written, 0 when absent.
    std::int32_t decodeTextInto(const char* id, char* buffer, std::int32_t size);
    // Drops every table (shutdown and tests).
    void clearTextTable();
    static constexpr std::size_t kMinTextDataSize = 20;

    // The "#SaveLoadWin32" screen, or null.
    GuiSaveLoadScreen* findSaveLoadScreen();

private:
    struct PendingRequest;
    struct InputWait {
        std::int32_t active = 0, armed = 0, pressed = 0, awaitedId = -1, counters[3] = {};
        std::int32_t blocked = 0;  // no input reaches the focus screen until a wait starts or ends
    };
    struct MissionIcon {
        std::int32_t id = -1;
        char name[16] = {};
        std::int32_t effect = -1;
        std::int32_t layer = -1;
    };

    void queue(std::int32_t kind, std::int32_t id, GuiProduct* product);
    void clearPending();
    void processRequests();
    void recomputeFocus();
    bool isLive(const GuiProduct* product) const;
    GuiProduct* findLive(std::int32_t id) const;
    void stepMenuTest();
    void bringToFront(GuiProduct* product);
    void deleteLive(GuiProduct* product);

    void loadFonts(std::int32_t language);
    void loadResidentResources();
    void createResidentScreens();
    void readConfigurationSwitches();
    void releasePackages();

    GuiFont fonts_[kFontCount];
    std::int32_t menuFullOpen_ = 0;
    std::int32_t liveMainMenus_ = 0;
    bool mainMenuPresent_ = false;
    std::int32_t localTest_ = 0;
    std::uint32_t savedInputLocks_[2] = {};
    float distanceFade_[4] = {};
    std::int32_t initialized_ = 0;
    std::uint8_t inputState_ = 0;
    std::int32_t mapScreenRefreshes_ = 0;
    std::recursive_mutex lock_;
    std::atomic<std::int32_t> lockDepth_{0};
    GuiTxtResManager textTable_;
    GuiRenderContext renderContext_;
    Gf::GfList products_;
    GuiProduct* focus_ = nullptr;
    float fadeAmount_ = 1.0f;
    float guiClock_ = 0.0f;
    std::int32_t hideCount_ = 0;
    filter::GuiCrossFadeFilter crossFadeFilter_{this};
    filter::GuiEncountFilter encountFilter_{this};
    filter::GuiPauseFilter pauseFilter_{this};
    filter::GuiResultFilter resultFilter_;
    filter::GuiBlurRenderer blurRenderer_;
    filter::GuiShineFilter shineFilter_;
    bool textureFactory_ = false;  // the GUI's texture factory is registered
    filter::GuiNowLoadingFilter nowLoadingFilter_;
    std::uint32_t hidden_ = 0;
    std::int32_t menuBackgroundLayer_ = 12;
    // Kept for the zone, the scene and the save code; no GUI code reads them.
    std::int32_t zoneWord_ = 0;
    std::int32_t sceneWord_ = 1;
    std::int32_t saveStateWord_ = 0;
    std::int32_t captureHide_ = 0;
    GuiResourceProvider* providers_[kProviderCount] = {};
    float destPointMoveDelayMs_ = 0.0f;
    Gf::GfList pending_;
    std::int32_t menuTestState_ = 0;
    std::int32_t menuTextureSet_ = 0;
    std::int32_t pause_ = 0;
    std::int32_t battlePause_ = 0;
    std::int32_t pauseMode_ = -1;
    std::int32_t pauseArg_ = 0;
    std::int32_t controllerPictureId_ = -1;
    std::int32_t pauseMenuCount_ = 0;
    std::int32_t fieldActionSignId_ = -1;
    std::int32_t fieldTargetCursorId_ = -1;
    std::int32_t fingerCursorId_ = -1;
    std::int32_t keyGuideId_ = -1;
    std::int32_t fakeIconId_ = -1;
    std::int32_t nowLoadingIds_[2] = {-1, -1};
    std::int32_t hpDangerId_ = -1;
    std::int32_t autoSaveIconId_ = -1;
    std::int32_t titleDisplayId_ = -1;
    bool titleViewerMade_ = false;
    std::int32_t cinematicTextCounter_ = 0;
    GuiSaveScreenBridge saveScreenBridge_{this};
    std::int32_t serviceIds_[16] = {};  // the other single screens the services track
    static constexpr std::int32_t kFieldItemMenuSlot = 0;
    static constexpr std::int32_t kMissionTitleSlot = 1;
    static constexpr std::int32_t kMissionTargetSlot = 2;
    static constexpr std::int32_t kLiveEventSignSlot = 3;
    static constexpr std::int32_t kSnsPlateSlot = 4;
    std::int32_t missionEffectValue_ = 0;
    bool fieldHudSuspended_ = false;
    std::int32_t missionEffectBeforeSuspend_ = 0;
    std::int32_t naviMapHolderId_ = -1;
    std::int32_t naviMapId_ = -1;
    std::int32_t naviMapHidden_ = 0;
    std::uint8_t naviMapShowMask_[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::int32_t screenInput_ = 1;
    std::int32_t screenInputRequest_ = 1;
    std::uint32_t enabledInputMask_ = 0xFFFFFFFFu;
    std::atomic<std::int32_t> pauseChoiceState_{0};
    std::int32_t pauseEndRequest_ = 0;
    std::int32_t lastPauseChoice_ = -1;
    InputWait inputWait_;
    // The presses deliverHeldInput keeps for an opening focus screen: the pads' pressed and
    // repeated words of their frames.
    struct HeldInput {
        std::int32_t productId = -1;
        std::uint32_t pressed[2] = {}, repeated[2] = {};
    };
    HeldInput heldInputs_[kHeldInputs];
    std::int32_t heldInputCount_ = 0, heldInputFrames_ = 0;
    // The focus screen is not held back by the battle's freeze or the pause menu; input goes to
    // the screens at all (no block, screen input on or the quit confirmation running).
    bool focusTakesInput() const;
    bool screensTakeInput() const;
    void holdInput(const GuiProduct& product);
    // Under the lock; frameEnds counts a frame of the held presses' time.
    void passHeldInput(bool frameEnds);
    GuiProduct* mainMenu_ = nullptr;
    GuiAutoTalkLog* autoTalkLog_ = nullptr;
    GuiProduct* waitButton_ = nullptr;
    GuiProduct* helpWindow_ = nullptr;
    std::list<DebugText> debugTexts_;
    GuiProduct* debugOverlay_ = nullptr;
    float timeScale_ = 1.0f;
    std::int32_t largeFont_ = 0;
    std::int32_t optionFourWord_ = 0;
    bool naviCircleSwitch_ = false;
    std::int32_t largeFontChanged_ = 0;
    std::int32_t restartRequested_ = 0;
    std::atomic<std::int32_t> resultState_{0};
    std::int32_t battleResultId_ = -1;
    std::int32_t resultItemPageId_ = -1;
    std::int32_t restartState_ = 0;
    std::int32_t gameOverState_ = 0;
    std::int32_t gameOverId_ = -1;
    std::int32_t helpTextOff_ = 0;
    std::int32_t fieldMenuWords_[4] = {1, 1, 1, 1};
    std::int32_t liveEventSelectorMode_ = 0;
    std::int32_t fieldMessagesVisible_ = 1;
    char receivedName_[16] = {};
    MissionIcon missionIcons_[kMissionIconCount];
    std::int32_t hudWindowIds_[3] = {-1, -1, -1};
    bool fieldHudHeld_ = false;
    bool worldMarkersHeld_ = false;
    std::int32_t heldHudIds_[7] = {-1, -1, -1, -1, -1, -1, -1};  // the field HUD screens hidden for a load
    std::uint32_t styleMenuMask_ = 0;
    const void* currentShop_ = nullptr;
    std::int32_t shopKind_ = 10;
    bool rowAnimation_ = false;
    std::uint16_t shopTally_[4] = {};
    std::uint32_t hudFlags_ = 0;
    GuiSavedWindowRecord savedWindows_;
    std::int32_t savedWindowsRestored_ = 0;
    float worldClockAngle_ = 0.0f;
    std::int32_t worldClockState_ = 5;
    std::int32_t mainMenuExitCode_ = -1;
    std::uint8_t mainMenuExitFlag_ = 1;
    std::uint8_t battleMenuFlags_ = 0;
    std::uint8_t scoreScreenFlag_ = 1;
    std::uint8_t menuOpen_ = 0;
    std::uint32_t nowLoadingMask_ = 0;
    std::int32_t nowLoadingMinimum_ = 0;
    float nowLoadingMinimumTime_ = 0.0f;
    std::uint32_t flags_ = 0;
    std::int32_t dramaticTextLock_ = 0;
    std::int32_t inputBlocked_ = 0;
    std::int32_t screenHideMode_ = 0;
    std::int32_t naviToggleDeny_ = 0;
    Varn::Kiva::Engine::Dw::SceneGraph::DagNode* drawRoot_ = nullptr;
    std::uint32_t statVertices_ = 0;
    std::uint32_t statMaxVertices_ = 0;
    // Screens being closed or destroyed by the call under way (parent cycles end there).
    static constexpr std::int32_t kWalkDepth = 64;
    std::int32_t closing_[kWalkDepth] = {};
    std::int32_t closingDepth_ = 0;
    std::int32_t destroying_[kWalkDepth] = {};
    std::int32_t destroyingDepth_ = 0;
};

// Where the GUI's packages live: the resident start-up hands in the GUI resource loader's
// lookup (the package data of a name and index, -1 any, with its size) and release. Without
// them every package is missing and nothing is released.
struct GuiPackageSource {
    std::uint8_t* (*find)(const FixedName& name, std::int32_t index, std::uint32_t* size) = nullptr;
    void (*release)(const FixedName& name) = nullptr;
};
void setGuiPackageSource(const GuiPackageSource& source);

// Holds the manager's lock for a scope; take false holds nothing.
class GuiManagerHold {
public:
    explicit GuiManagerHold(GuiManager* manager, bool take = true) : manager_(take ? manager : nullptr) {
        if (manager_) manager_->lock();
    }
    ~GuiManagerHold() {
        if (manager_) manager_->unlock();
    }
    GuiManagerHold(const GuiManagerHold&) = delete;
    GuiManagerHold& operator=(const GuiManagerHold&) = delete;

private:
    GuiManager* manager_;
};

// The published manager; never null (the "absent" manager until one is set).
GuiManager* getGuiManager();
// manager null puts the "absent" manager back.
void setGuiManager(GuiManager* manager);
// A menu sound of a type (GuiManager::playSE) through the published manager.
void playMenuSE(std::int32_t type);

// Whether the name (16 bytes at most) longer than three characters ends with the button
// word of index 0-3: "cir", "cro", "squ", "tri".
bool nameEndsWithButton(const char* name, std::int32_t index);

namespace api {
// The game's GUI manager, or null while only the "absent" one answers (before the GUI
// interface exists and after shutdown).
GuiManager* getGuiManager();
}  // namespace api

}  // namespace vireo::gui
