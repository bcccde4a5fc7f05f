// The GUI's flat facade: free functions through which field, battle, zone, cinema, scene and
// script code reach the screens by id or name without holding a manager pointer. Every
// function finds the game's manager itself; without one it answers its default (-1, 0, false
// or nothing). Functions that read or drive a screen hold the manager's lock from the lookup
// until they are done with it; a pointer from findProduct is valid only under that lock.
#pragma once
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiTextTables.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace Varn::Kiva::Engine::Dw::RenderInterface {
class Texture;
}  // namespace Varn::Kiva::Engine::Dw::RenderInterface

namespace vireo::gui::filter {
struct GuiShineParameters;
}

namespace vireo::db {
class IAugurInfo;
}

namespace vireo::gui::tarka::battle {
class BattleMenu;
}  // namespace vireo::gui::tarka::battle

namespace vireo::loader {
struct GuiLoadNotice;
}

namespace vireo::gui {
struct DamagePopInfo;
class AugurCommandListener;
class GuiLoadManager;
struct GuiSavedWindowRecord;
class GuiTextureManager;
}  // namespace vireo::gui

namespace vireo::gui::api {

// Lookup: the live screens first, then the pending add requests; null or -1 when absent.
GuiProduct* findProduct(std::int32_t id);
std::int32_t getProductIdByName(const FixedName& name);
bool isProductPresentByName(const FixedName& name);

// State queries; the "closed" forms also answer true for a screen that does not exist.
bool isProductOpening(std::int32_t id);
bool isProductOpen(std::int32_t id);
bool isProductClosing(std::int32_t id);
bool isProductClosed(std::int32_t id);
bool isProductOpeningNamed(const FixedName& name);
bool isProductOpenNamed(const FixedName& name);
bool isProductClosingNamed(const FixedName& name);
bool isProductClosedNamed(const FixedName& name);
std::uint32_t getGuiFlags();

// Open, close and destroy. Closing with destroy marks the screen to be destroyed once its
// closing ends; destroyProduct immediate destroys its children first, else posts a request
// that the next update carries out (0 without a manager).
void openProduct(std::int32_t id, bool immediate, bool withInput);
void openProductByName(const FixedName& name);
void closeProduct(std::int32_t id, bool immediate);
void closeAndDestroyProduct(std::int32_t id, bool immediate);
void closeProductById(std::int32_t id, bool destroy);
void closeAndDestroyProductByName(const FixedName& name);
std::int32_t destroyProduct(std::int32_t id, bool immediate);
void notifyProductsReloaded();

// The generic screen and parts inside any screen, found by parts id under its root.
std::int32_t createGeneralProduct(const FixedName& name);
bool addProductParts(std::int32_t id, std::uint32_t provider, std::int32_t partsId);
// The generic screen's label of that parts id shows the text (literal or "$" id, option the
// conversion flag); at most 16 parts ids a screen.
void setGeneralProductText(std::int32_t id, std::int32_t partsId, const char* text, std::int32_t option);
void setProductPartsHidden(std::int32_t id, std::int32_t partsId, bool hidden);
void setProductPartsPosition(std::int32_t id, std::int32_t partsId, const GuiProduct::Vector& position);
// The text of the label or text primitive of that parts id wipes in (or out) from the left,
// after the delay and over the duration (milliseconds); other parts are left alone.
void startProductTextFade(std::int32_t id, std::int32_t partsId, bool in, float delay, float duration);

// Per-screen settings.
void setProductDrawLayer(std::int32_t id, std::uint32_t layer);
void setProductHighPriority(std::int32_t id, bool on);
void setProductFocusable(std::int32_t id, bool on);
void setProductAltLayer(std::int32_t id, bool on);
void setFingerCursorAltLayer(bool on);

// The input gate: the pad bit of a button index (0 decide, 1 cancel, 2-8 fixed bits, else
// 0) and the presets of the enabled input mask; types 1000 and 1001 arm and disarm the
// input wait and leave the mask alone.
std::int32_t getButtonMask(std::int32_t index);
void setInputMask(std::int32_t type, bool raw);

// The tutorial wait. While armed (setInputMask 1000) the focus screen receives no input and
// the decide button sets the pressed flag; blocking stops all input until a wait starts or
// ends; ending restores the full mask.
void startTutorial(std::int32_t id);
bool isTutorialActive(std::int32_t id);
bool isAnyTutorialActive();
void blockTutorialInput();
void endTutorial();
void resetTutorialDecide();
// endTutorial; the battle's command that follows has no path yet (said once).
void endTutorialWithBattle(std::int32_t value);
// The tutorial frame "#BtlTFrame" (see GuiManager::createTutorialFrame); -1 without a manager.
std::int32_t showTutorialFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::int32_t type, std::int32_t layer);
// The same from floats, truncated.
std::int32_t showTutorialFrameAt(float x, float y, float width, float height, std::int32_t type,
                                 std::int32_t layer);
void setTutorialFramePosition(float x, float y);
void closeTutorialFrame();
bool isTutorialDecidePressed();

// Named fades, by the nine-entry fade index (0 "3DAfterFade", 1 "MenuAfterFade",
// 2 "TextAfterFade", 3 "SystemFade", 4 "ErrorMsgFade", 5 "Prog3DAfterFade", 6 "SkipFade",
// 7 "LiveSkipFade", 8 "TutorialFade") or by name. Colours are RGBA, times milliseconds.
// Without the GUI manager nothing starts and nothing is fading.
struct FadeColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
// The name of a fade index; null outside 0-8.
const char* fadeIndexName(std::int32_t index);
void startScreenFade(bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time);
void startLayerFade(std::int32_t index, bool fadeIn, std::int32_t r, std::int32_t g, std::int32_t b, float time,
                    std::int32_t curve);
void startLayerFadeFromCurrent(std::int32_t index, bool fadeIn, float time, std::int32_t curve);
// The fade-in flag of the last indexed fade start (1 in, 0 out); 0 without a manager.
std::int32_t getFadeDirection();
// The fade controller's enabled flag.
void setFadeEnabled(bool on);
// Words kept for their callers: the zone's (cleared with the GUI's state), the scene's (1
// after a service reset) and the save code's clear of the save state word.
void setZoneWord(std::int32_t value);
void setSceneWord(std::int32_t value);
void clearSaveStateWord();
void startLayerFadeTo(std::int32_t index, const FadeColor& color, float time, std::int32_t curve);
void startFadeTo(const char* name, const FadeColor& color, float time, std::int32_t curve);
void startFadeFromTo(const char* name, const FadeColor& from, const FadeColor& to, float time, std::int32_t curve);
bool isLayerFading(std::int32_t index);
bool isFadingByName(const char* name);
bool isFadingOut();
bool isFadingIn();
float getFadeAmount();
void clearFades();
void finishAllFades();
// The fade of that name takes the layer and hold flag and keeps its id; -1 when no fade can
// be registered.
std::int32_t addFadeLayer(const char* name, std::uint8_t layer, bool hold);
void removeFadeLayer(const char* name);

// System message windows ("#sysmsg" or a caller's name). The text is a literal or a "$" id
// (resolved with option 2 as the conversion flag) holding the message and its choices after
// "|". front: flag 0x10 and layer 8, else 10; display time in GUI ms (0 none); option 3 is
// the mode (2 shows the text without input, 4 waits for decide or cancel), option 4 a layout
// value the window keeps. The open forms open with (0, withInput), withInput false for mode 2.
std::int32_t createSystemWindow(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, const char* text, bool front, std::int32_t option2,
                                float displayTime, std::int32_t option3, std::int32_t option4, std::int32_t kind);
std::int32_t openSystemWindow(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                              std::int32_t height, const char* text, bool front, std::int32_t option2,
                              float displayTime, std::int32_t option3, std::int32_t option4, std::int32_t kind);
std::int32_t openSystemWindowItems(const FixedName& name, std::int32_t x, std::int32_t y, const char* text,
                                   const char* const* choices, std::int32_t count, bool front, std::int32_t option2,
                                   float displayTime, std::int32_t option3, std::int32_t option4,
                                   std::int32_t heightValue, std::int32_t kind);
std::int32_t openSystemWindowPlaced(const FixedName& name, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, const char* text, bool front, std::int32_t option2,
                                    float displayTime, std::int32_t option3, std::int32_t option4,
                                    std::int32_t horizontal, std::int32_t vertical);
std::int32_t createMessageWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 const char* text, bool front, float displayTime, std::int32_t option1,
                                 std::int32_t option2, std::int32_t kind);
std::int32_t openMessageWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const char* text, bool front, std::int32_t option2, float displayTime,
                               std::int32_t kind);
void setMessageText(std::int32_t id, const char* text, std::int32_t option);
// One line of a talk in the message window "#TalkLine", low on the screen right of its middle
// (clear of the HP window) and closed by the decide button: the speaker's name first (the speaker table's name
// text of the speaker's object name, in the speaker colour; no name line for a speaker the
// table does not know), then the line (a "$" id or a literal). The window's id, -1 when none.
constexpr const char* kTalkLineWindow = "#TalkLine";
constexpr std::size_t kTalkLineBytes = 512;
constexpr std::int32_t kTalkSpeakerColour = 7;
std::int32_t openTalkLineWindow(const FixedName& speaker, const char* textId);
// Places the window by a code per axis (see GuiMessageWindow); 0 for id -1.
std::int32_t setMessagePlacement(std::int32_t id, std::int32_t horizontal, std::int32_t vertical);
void setMessageChoiceDisabled(const FixedName& name, std::int32_t index, bool disabled);
void setMessageWindowRebuildable(std::int32_t id, bool on);
// The finished test: in mode 4 the decided bit, consumed; in other modes closing or closed.
// A missing window or one that is not a message window answers true.
bool isMessageFinishedByName(const FixedName& name);
// Not finished (consuming the decided bit); false, reported, for a missing or wrong screen.
bool isWaitingDecideOrCancel(const FixedName& name);
// The selected choice once finished (consuming), else -1.
std::int32_t getSelectedItemIndexById(std::int32_t id);
// The selected choice without the finished test; -1, reported, for a missing or wrong screen.
std::int32_t getSelectedItemIndex(const FixedName& name);

// Yes/no confirmations on the one window "cn-atconfirm": the text (resolved with the
// conversion flag) and two choices ("$fl_tutorial"/"$fl_tutorials" for a tutorial, else
// "$chpt_save_yes"/"$chpt_save_no"), mode 4, centred; mark sets option bit 0x80. The id, or
// the negative answer of the creation.
std::int32_t openConfirmWindow(const char* text, bool tutorial, std::int32_t conversion, bool modal, bool front,
                               bool mark, std::int32_t kind);
std::int32_t openYesNoDialog(const char* text, bool modal, bool front, bool tutorial, bool mark, std::int32_t kind);
std::int32_t openYesNoDialogConverted(const char* text, bool modal, bool front, bool tutorial, bool mark,
                                      std::int32_t kind);

// Questions asked from outside the menus (the field's live events): a yes/no window on
// "cn-atconfirm" made closed for the text (a "$" id), the same window opened at once with the
// cursor on the first choice given, and the answer of either: -1 while no choice is decided,
// else the decided choice (0 yes, 1 no). A cancel, or a window closed or destroyed before a
// decision, answers 1 so that the asker never waits on a window that cannot answer.
std::int32_t createYesNoScreen(const char* text);
std::int32_t openQuestion(const char* text, std::int32_t firstChoice);
std::int32_t getYesNoAnswer(std::int32_t id);

// The choice menu "#ChoiceMenu": x, y, the title, the entries separated by '|', the pad
// index and the plain-text flag; made closed on "gr_btlpanel01" (or "gr_panel" when that is
// not loaded), -1 without either or without a manager. isChoicePending is true while no
// decision is available (an absent screen, a choice menu not closed, a title menu that has
// not decided, any other screen); false for a closed choice menu and a decided title menu.
// getChoiceResult: a choice menu's entry index (-1 after a cancel), a title menu's result
// code, else -1.
std::int32_t createChoiceMenu(std::int32_t a, std::int32_t b, const char* text, const char* secondText,
                              std::int32_t index, std::int32_t c);
std::int32_t openChoiceMenu(std::int32_t a, std::int32_t b, const char* text, const char* secondText, std::int32_t c,
                            std::int32_t index);
bool isChoicePending(std::int32_t id);
std::int32_t getChoiceResult(std::int32_t id);

// Now-loading requests: each requester holds bits of the request mask, a reference set. The
// first bit shows the screen (type 1 nothing; other types the filter too, when it exists);
// a show also ends a minimum-time hold. The last bit leaving holds a tracked screen for its
// 1.0 s minimum.
void showNowLoading(std::int32_t type, std::int32_t ignored, std::uint32_t flags);
void hideNowLoading(std::uint32_t flags);
// The help text by text id (no second text, not forced) and its clearing (forced); 0, and
// nothing without a manager.
std::int32_t setHelpText(const char* textId);
std::int32_t clearHelpText();
// The second now-loading screen (type 1; draw layer 3 with highLayer), made once, and its end.
void showNowLoadingOverlay(bool highLayer);
void destroyNowLoadingOverlay();

// The cross-fade (a captured frame over the live one) and the encounter transition, under
// the manager's lock; nothing without a manager. Times in milliseconds. captureCrossFade
// starts a looping capture without showing it; startCrossFadeDefault ends it and shows the
// picture at alpha 1; holdCrossFadeFilter captures once and holds the picture opaque;
// startCrossFadeTimed and fadeCrossFadeFilter fade it from where it stands to 0.
void captureCrossFade();
void startCrossFadeDefault();
void startCrossFadeTimed(float time);
void startCrossFade(float time, float alphaFrom, float alphaTo);
void holdCrossFadeFilter();
void fadeCrossFadeFilter(float time);
// While off the cross-fade stands still (the scene sets it every frame). No lock.
void setFilterRunSwitch(bool on);
void startBeforeEncountAnim(std::int32_t style, std::int32_t capturePoint);
void startAfterEncountAnim();
void startEncountCrossFadeAnim();
void endEncountAnim();
// Destroys the encounter's effect, shows the GUI again when it was hidden and runs the
// stored callback once.
void clearEncountFilter();
void clearEncountFilterNoLock();
void setEncountCallback(void* user, void (*callback)(void* user));
// The pause and result backgrounds have no screens or renderer yet: every start and end
// changes nothing (said once), the pause filter is always idle and never shown, and its
// clear resets only the cross-fade. Times in milliseconds; the result's item is 0 or 1.
void startPauseFilter(float time, std::int32_t type);
void endPauseFilter(float time);
bool isPauseFilterIdle();
std::int32_t isPauseFilterShown();
// The pause filter has been started (and not yet ended or cleared).
bool isPauseFilterStarted();
void clearPauseFilter();
void startResultFilter(float time, std::int32_t item);
void endResultFilter(float time);
// Fades finished when asked, then the pause, result and cross-fade filters and the encounter.
void clearAllFilters(bool withFades);
// Screen snapshots: a capture at a sort id's point of the frame (ignored while an earlier
// locked request stands; a negative wait takes the point's default), the end of a capture
// loop, whether a capture is ready with none pending, and its texture (null until ready).
void requestSnap(std::int32_t sortId, std::int32_t lock, std::int32_t loop, std::int32_t wait);
void endSnapLoop();
bool isSnapshotReady();
::Varn::Kiva::Engine::Dw::RenderInterface::Texture* getSnapshotTexture();

// Text services. Ids ("$...") resolve through the GUI's text tables; an id that does not
// resolve gives the empty text; every copy is bounded by the caller's size and terminated.
char* getText(char* buffer, std::size_t size, const char* id);
// A copy of the id's text (new[]; the caller deletes it).
char* newText(const char* id);
// The text of the id's entry in the plain text tables (owned by the table), or null.
const char* getTextResourceEntry(const char* id);
// The template with one argument {the argument id's text, count}; empty when the template
// does not resolve.
char* formatTextWithText(char* out, std::size_t size, const char* templateId, const char* argumentId,
                         std::int32_t count);
// In place: each "@r" and each backslash-n pair becomes CR LF; the terminator's position.
char* convertLineBreaks(char* text);
// Decodes both ids and, when both exist, hands them (line breaks of the first converted) to
// prepareSystemDialogTexts. No window shows them.
void setSystemDialogTexts(const char* firstId, const char* secondId);
// Converts both texts to UTF-16 in buffers of their own and lets them go again.
void prepareSystemDialogTexts(const char* first, const char* second);
// In place, to UTF-8, cut to size - 1 bytes.
char* convertTextToUtf8(char* buffer, std::size_t size);
// In place: the first occurrence of the pattern becomes the word (no longer than the pattern).
void replaceFirst(char* text, const char* pattern, const char* word);
// "$m_res_fl_gget" with the amount (one "dovin" in French, one "dovan" in Spanish), else
// "You obtain %d dovin!".
char* formatDovinGetText(char* buffer, std::size_t size, std::int32_t amount);
// "$save_subc" with slot + 1, else "Save Data %d".
char* getSaveSlotName(char* buffer, std::size_t size, std::int32_t slot);
// "$save_suba", else "Save Data".
char* getSaveDataTitle(char* buffer, std::size_t size);
// The play time "%03d:%02d:%02d" (999:59:59 at most) in "$ps3svstr0".
char* formatPlayTimeText(char* buffer, std::size_t size);
// The social-post text of a post type (newText; the empty text for other types).
char* newSnsPostText(std::int32_t type, std::int32_t ignored);
// The heroine's life duration as the database keeps it (the field's counter): whole days
// (at most 12), hours, minutes and seconds, and the total seconds of those parts. A missing
// database or a negative counter reads 0.
void getLifeDuration(std::int32_t* days, std::int32_t* hours, std::int32_t* minutes, std::int32_t* seconds,
                     std::int32_t* total);

// Tips windows "#TipsWin": by tips name ("_sns_rule" makes the social-network rule window),
// or with a text given instead of the tip's own (value 1: a list of zero-ended texts ended
// by an empty one). Not opened; -1 without a manager.
std::int32_t createTipsWindow(const char* name);
std::int32_t createTipsWindowWithText(const char* name, const char* text, std::int32_t value);

// The cutscene message ("#cinema") and the sub-location title ("#SubLocTitle": the two
// texts, null for the database's area names, the option as conversion flag; the third text
// is not used; a new title closes the one on screen). A display time above 0 makes the
// screen close and destroy itself. The open forms answer -2 for a display time above 0, else
// the id; creation answers -1 without a manager.
std::int32_t createCinemaMessage(const char* text, float displayTime, std::int32_t value, std::int32_t kind);
std::int32_t openCinemaMessage(const char* text, std::int32_t kind, float displayTime);
std::int32_t createSubLocationTitle(const char* first, const char* second, const char* third, float displayTime,
                                    std::int32_t option);
std::int32_t openSubLocationTitle(const char* first, const char* second, const char* third, std::int32_t option,
                                  float displayTime);
// Closes the current sub-location title, unless it is already closing and immediate is false.
void closeSubLocationTitle(bool immediate);
// The cutscene message's switches: drawn at all (1 at load), the speaking actor shown.
std::int32_t setCinemaMessageShown(std::int32_t shown);
std::int32_t isCinemaMessageShown();
std::int32_t setShowCinemaActor(std::int32_t on);
// The auto-talk log (its screen does not exist yet) and the dramatic text "#dramatic".
std::int32_t clearAutoTalkLog(bool immediate);
// A line for the talk log (speaker, text id), or with dramatic non-null a dramatic text line
// (text id, value).
void addAutoTalkLog(const FixedName& speaker, const char* textId, const void* dramatic, float value);
std::int32_t hideAutoTalkLog(bool immediate);
std::int32_t showAutoTalkLog(bool immediate);
// The lock word the log reads; on closes a live log at once.
std::int32_t setAutoTalkLock(std::int32_t on);
void closeDramaticText();
bool isDramaticTextShown();
std::int32_t setAutoTalkAutoHide(std::int32_t on);
std::int32_t getAutoTalkAutoHide();

// ---- Battle windows and battle values ----

// The target information window's root as (x - 23, y - 36, z, w + 1); (0, 0, 0, 1) without
// "#TargetInfo".
GuiProduct::Vector getTargetInfoRect();
// The battle event scene brackets: the finger cursor is hidden in between.
void onBattleEventStart();
void onBattleEventEnd();
// The cinematic command hooks have no effect.
void cinematicCommandHook1(std::int32_t ignored, std::int32_t value);
void cinematicCommandHook2(std::int32_t value);
void cinematicCommandHook3(std::int32_t ignored, std::int32_t ignored2, std::int32_t value);

// An ability's effect as its damage source record holds it: a 4-bit kind, a 4-bit sub-kind
// and a signed 20-bit value (the low 20 bits of value20; higher bits are ignored).
struct AbilityEffect {
    std::uint32_t kind;
    std::uint32_t subKind;
    std::uint32_t value20;
};
// What the battle tells the value functions; the battle sits above the GUI and hands it in.
// Without one no battle runs (said once).
struct BattleValueSource {
    // Whether a battle runs now.
    bool (*battleRunning)();
    // Parameter 1 of the battle's player character (read under the battle lock); 0 without one.
    std::int32_t (*playerParameter1)();
    // The largest battle parameter 120 among the party members that pass the battle's default
    // member filter; false without a battle.
    bool (*bestPartyBonus)(std::int32_t* bonus);
    // The battle state word (read under the battle lock); 0 without a battle.
    std::int32_t (*battleStateWord)();
    // The battle's cinematic mode, in which the HP window's gauge segments are addressed one
    // by one; null: never.
    bool (*cinematicMode)();
    // The battle is held (suspended); null: never.
    bool (*battleSuspended)();
    // The battle's current style 0-2; -1 without a battle (also for null).
    std::int32_t (*currentStyleIndex)() = nullptr;
    // The battle allows its GP-spending ability (battle flag 0x10000000); null: never.
    bool (*gpAbilityAllowed)() = nullptr;
    // The cost of the ability the HP window hints at: the scene-drive one during a Durask
    // mode, else the role change; null: 0.
    std::int32_t (*hintedAbilityCost)(bool durask) = nullptr;
    // A combatant's name text id by battle handle; false for a handle that names none (also
    // for null).
    bool (*combatantNameId)(std::int32_t handle, FixedName* out) = nullptr;
    // Her letter index among enemies of one name, -1 without a letter (also for null).
    std::int32_t (*combatantLetter)(std::int32_t handle) = nullptr;
    // A combatant's world point: her position (joint 0) or her joint's; false for a handle
    // without a battle object (also for null).
    bool (*combatantWorldPoint)(std::int32_t handle, std::int32_t joint, GuiProduct::Vector* out) = nullptr;
    // Her battle object is fixed on screen (shown at the top middle); null: never.
    bool (*combatantScreenFixed)(std::int32_t handle) = nullptr;
    // Arts names are hidden now (by the battle UI, or her state); null: never.
    bool (*artsNamesHidden)(std::int32_t handle) = nullptr;
    // She is of an enemy group (1, 5 or 7); false for a handle without a battle character
    // (also for null).
    bool (*combatantIsEnemy)(std::int32_t handle) = nullptr;
    // The target information window's questions of a combatant by battle handle; a handle
    // without a battle character answers false or 0 (also for null). She is a live character.
    bool (*combatantLive)(std::int32_t handle) = nullptr;
    // She has a break slot in use.
    bool (*combatantHasBreakSlot)(std::int32_t handle) = nullptr;
    // Her break gauge over its limit, 0..1.
    float (*combatantBreakRatio)(std::int32_t handle) = nullptr;
    // The time her break gauge still holds before it falls (ms); 0 when it falls.
    float (*combatantBreakHold)(std::int32_t handle) = nullptr;
    // Break slot 1..5 is set: true with the break it gained this frame (0 none).
    bool (*combatantBreakSlotGain)(std::int32_t handle, std::int32_t slot, float* gain) = nullptr;
    // The name shown for her when she has no name text id, into out (size bytes); false for
    // none (also for null).
    bool (*combatantFallbackName)(std::int32_t handle, char* out, std::size_t size) = nullptr;
    // The party member index of the player's character; -1 without a battle (also for null).
    std::int32_t (*playerMemberIndex)() = nullptr;
    // The player's current battle character; -1 without one (also for null).
    std::int32_t (*playerHandle)() = nullptr;
    // Milliseconds left of instance index (0-7) of the named status effect on a combatant;
    // false when she has no such instance (also for null).
    bool (*statusRemainingTime)(std::int32_t handle, const FixedName& effect, std::int32_t instance,
                                std::int32_t* ms) = nullptr;
    // A combatant's status byte; 0 without one (also for null).
    std::int32_t (*combatantStatusByte)(std::int32_t handle) = nullptr;
    // The enemy information's questions. A combatant's battle chara spec name; false for a
    // handle without a battle character (also for null).
    bool (*combatantSpecName)(std::int32_t handle, FixedName* out) = nullptr;
    // Her enemy information, read by the caller at once under the GUI lock; null for a handle
    // without a battle character (also for null).
    const db::IAugurInfo* (*combatantAugurInfo)(std::int32_t handle) = nullptr;
    // How many drop tiers the day has unlocked (0-5); null: 0.
    std::int32_t (*dropUnlockTier)() = nullptr;
    // A monster book entry's maximum HP as the current difficulty makes it for the spec of
    // that name; null: unchanged.
    std::int32_t (*scaleHpForDifficulty)(std::int32_t hp, const FixedName& spec) = nullptr;
};
void setBattleValueSource(const BattleValueSource* source);
// The source handed in, or null (said once).
const BattleValueSource* getBattleValueSource();

// Parameter 1 of the player character: the battle's while a battle runs, else the party
// leader's.
std::int32_t getAbilityReferenceValue();
// Kinds 6 and 7: sub-kinds 1 and 9 the value in thousandths of the reference, 7 the value
// itself, others 0 with a report; scene flag 5, withBonus and a battle add the party's bonus
// percentage. Other kinds 0.
std::int32_t getAbilityEffectValue(const AbilityEffect& ability, bool withBonus);
// Kind 10: the value; others 0.
std::int32_t getAbilityEffectValue10(const AbilityEffect& ability);
// Kind 8, sub-kinds 7 and 15: the value / 10 truncated; other sub-kinds of kind 8 0 with a
// report; other kinds 0.
std::int32_t getAbilityEffectSeconds(const AbilityEffect& ability);
// What a recovery damage source restores: HP (kinds 6 and 7, with the party's bonus when
// withBonus), GP (kind 10) and the Qvt gauge in percent (kind 8's seconds).
struct AbilityRecovery {
    std::int32_t hp = 0;
    std::int32_t gp = 0;
    std::int32_t qvtPercent = 0;
};
// The damage source's recovery added to out; false (out unchanged) for a name without a row.
bool computeAbilityRecovery(const FixedName& damageSource, bool withBonus, AbilityRecovery* out);
// The recovery of a damage source and of up to four sources it makes in turn (each link's
// "sGenGenerate"), added to out; false (out unchanged) for a name without a row.
bool sumAbilityEffects(const FixedName& damageSource, bool withBonus, AbilityRecovery* out);
// A recovery ability used outside battle: its damage sources' HP goes to the party leader,
// their GP to the party (kind 2) and their percent to the leader's gauge (at most its
// maximum), with the field player's gauge told; a gain plays menu sound 152 for the source
// "it200_01", 151 for "it000_00_0", else 150. False for an ability without a record or
// without a damage source of a row.
bool applyItemEffects(const FixedName& ability);
// The field HP window shows the party leader again: her handle, HP with its maximum and
// gauge. Nothing without a manager or the window.
void refreshFieldHpWindow();
// A negative delta spends GP (menu bit 22 counts whole cost units into use counter 4) and
// asks for trophy 40 once that counter reaches 50; a delta of 0 or more does nothing.
void spendGp(std::int32_t delta, std::int32_t option);
// Configuration flag 22 (false without the configuration).
bool isExtendedLimitOn();
// Display limits of types 0-4 (time gauge, HP, physical and magic attack, gauge speed) from
// the battle constants; -1 for any other type.
std::int32_t getStatusLimit(std::int32_t type);
// GP in cost units; 0 while the cost scale is not positive.
std::int32_t getGpUnits();

// A damage number: -1 while the GUI is not initialised; over the record's object when its
// anchor word is not 0, else at the position. Its id.
std::int32_t createDamagePop(const GuiProduct::Vector& position, const DamagePopInfo& info);
// Every live damage number's stored position through the battle's camera context.
void transformDamagePopPositions(const Varn::Kiva::Engine::Math::Matrix44& context);

// The battle windows. Setters find their screen by id (or name) under the lock and do
// nothing when it is missing or of another class.
// The command menu "#BattleMenu", queued closed; its panel only with providers 18 and 50
// ("api::createBattleMenu() create error!" without them, the menu answered all the same);
// null only when no id is left.
tarka::battle::BattleMenu* createBattleMenu();
// The live (or queued) command menu opened without input, destroyed, and driven: the
// panel shown or hidden, a slot's hold started or ended, a slot set by the battle (it never
// slides in), the current style. Nothing without the menu; a slot outside 0..3 is reported
// once and ignored.
void openBattleMenu();
void destroyBattleMenu();
void setBattleMenuPanelHidden(bool hidden);
void startBattleMenuHold(std::int32_t slot);
void endBattleMenuHold(std::int32_t slot);
void updateBattleMenuSlot(std::int32_t slot, const FixedName& name, std::int32_t state, bool fullEffectAllowed);
void setBattleMenuStyle(std::int32_t style);
// The target information window "#TargetInfo" (its user data), queued closed; -1 when no id is left.
std::int32_t createTargetInfoWindow(std::int32_t target);
// Handle -1 hides the name.
void setTargetInfoTarget(std::int32_t id, std::int32_t handle);
// The HP gauges' maximum, then the HP at once; then the HP with the trailing gauge following.
void setTargetInfoGauges(std::int32_t id, std::int32_t hp, std::int32_t maximum);
void updateTargetInfoGauges(std::int32_t id, std::int32_t ignored, std::int32_t value, std::int32_t ignored2);
void showTargetInfoMark(std::int32_t id, bool visible);
void setTargetInfoStatusIcons(std::int32_t id, const void* list);
void setTargetInfoStatusIconList(std::int32_t id, std::int32_t count, const void* entries, std::int32_t value);
void setTargetInfoVisible(std::int32_t id, bool visible, std::int32_t ignored);
std::int32_t setTargetInfoFocusable(bool on);
std::int32_t setTargetListFocusable(bool on);
// A target information window of that id takes the position; "#BtlChain" takes its x, y, w.
void setBattleTargetPosition(std::int32_t id, const GuiProduct::Vector& position);
// The chain window's target word (its second word cleared) and the target window's.
void setBattleChainTarget(std::int32_t value);
// The HP and gauge window serves member 0 only: a higher index does nothing, a negative one
// is the caller's error (reported). Outside the battle's cinematic mode every segment
// operation acts on segment 2; a segment outside 0-2 does nothing.
std::int32_t createBattleHpQvtWindow();
void setHpQvtMemberShown(std::int32_t id, std::int32_t member, const bool* shown);
void checkHpQvtMemberCount(std::int32_t id, std::int32_t count);
void setHpQvtMemberHp(std::int32_t id, std::int32_t member, std::int32_t hp);
// The battle's leader row on the HP window: in the battle layout, opened, her kind, maximum
// and HP; kind 0 hides the row.
void setBattleHpQvtLeader(std::int32_t kind, std::int32_t hp, std::int32_t maxHp);
// Her three style gauges on the HP window's bars (in battle, each its style's).
void setBattleHpQvtLeaderGauges(const std::int32_t values[3], const std::int32_t maxima[3]);
// The battle's special-ability items on the HP window: on shows the role-change box with its
// text, off hides it and holds its text back until the items come on again.
void setBattleRoleChangeBox(bool on);
void setHpQvtMemberChara(std::int32_t id, std::int32_t member, std::int32_t chara, std::int32_t value);
void setHpQvtMemberSegment(std::int32_t id, std::int32_t member, std::int32_t value, std::int32_t segment);
// The same; reaching the segment's maximum plays its full effect.
void setHpQvtMemberSegmentWithEffect(std::int32_t id, std::int32_t member, std::int32_t value, std::int32_t segment);
// Every segment shows its value plus percent of its maximum, at most the maximum.
void previewHpQvtMemberSegments(std::int32_t id, std::int32_t member, std::int32_t percent);
void setHpQvtMemberStatusIcons(std::int32_t id, std::int32_t member, const void* list);
// The battle's HP window (the manager's own): member's current status effects shown at once
// in her row's icon queue, with her battle handle. Nothing without the window or the member.
void setBattleHpQvtMemberStatusEffects(std::int32_t member, const FixedName* effects, const std::int32_t* positive,
                                       std::int32_t count, std::int32_t handle);
void setHpQvtMemberStatusIconList(std::int32_t id, std::int32_t member, std::int32_t count, const void* entries,
                                  std::int32_t value);
std::int32_t createBattleChainInfo();
void setChainInfo(std::int32_t id, const std::int32_t values[9]);
void setChainInfoGaugeVisible(std::int32_t id, bool visible);
std::int32_t createBattleCharaInfo();
void showCharaInfoNumber(std::int32_t id, const GuiProduct::Vector& position, const GuiProduct::Vector& position2,
                         std::int32_t value);
// The enemy information made closed over "gr_augur" and the battle parts, for the listener
// (switching: its page buttons ask for another enemy); -1 without "gr_augur" or a manager.
std::int32_t createAugurWindow(AugurCommandListener* listener, bool switching);
// Opens it with input, or closes it (once closed it goes).
void openAugurWindow(std::int32_t id);
void closeAugurWindow(std::int32_t id);
// An entry code of the enemy information for a battle character (setEntryForChara).
void setAugurInfo(std::int32_t id, std::int32_t code, std::int32_t handle);
// The arts name, opened; closing clears its owner and lets it go once closed, destroying
// clears its owner first (0 without a manager).
std::int32_t openBattleArtsName(std::int32_t a, const char* name, std::int32_t b, std::int32_t c,
                                IGuiProductDeleteListener* owner);
void closeArtsNameWindow(std::int32_t id);
std::int32_t destroyArtsNameWindow(std::int32_t id);
std::int32_t createVantorEffect();
// -1 (0 for the value) while the GUI is not initialised.
std::int32_t showCinematicCommandText(std::int32_t command);
std::int32_t showCinematicCommandTextWith(std::int32_t command, std::int32_t value);
std::int32_t finishCinematicCommandText(std::int32_t id);
std::int32_t setCinematicCommandTextValue(std::int32_t id, std::int32_t value);
std::int32_t showCinematicPrompt(const CinematicCommandPlacement& placement);
std::int32_t showCinematicResult(const CinematicCommandPlacement& placement, std::int32_t type);
void closeCinematicPrompt(std::int32_t id);
void addCinematicResult(std::int32_t id, std::int32_t type);

// ---- Lifecycle, debug texts and single words ----

// The one manager, from the application space and published; null (and none published) when
// memory runs out. destroyGuiManager deletes it and unpublishes it.
GuiManager* createGuiManager();
void destroyGuiManager();
// The texture manager, then the load manager (answered; null when it cannot be made).
GuiLoadManager* createGuiServices();
// The manager terminated when it runs, then the load manager and the texture manager go.
void destroyGui();
GuiTextureManager* getTextureManager();
// The frame entry points; nothing without a manager.
std::int32_t processGuiInput();
void updateGui(float seconds);
void postUpdateGui(float seconds);
void drawGuiDebugInfo();
// Both wait until no other thread holds the manager's lock.
std::int32_t syncGui();
void syncGuiFrameBegin();
void updateGuiRenderTargets();
void recordGuiStats();
void pollGuiManager();
void startMenuTest();
void setBattlePause(bool on);
void setMenuTextureSet(std::int32_t set);
// The manager's reset for a zone change (GuiManager::resetForZone).
void resetGuiForZone();
void reloadTitleResources();

// False without a manager; else whether the GUI load manager holds work.
bool isGuiResourceLoadBusy();
// The debug overlay's main and sub texts; 0, and nothing changes, without a manager or the
// overlay.
std::int32_t setDebugText(const char* text);
std::int32_t setDebugSubText(const char* text);
void setDebugSubTextVisible(bool visible);
// A debug text at a screen position (scene object -1) or offset from an object; its id, -1
// without a manager. Removing an id not in the list does nothing.
std::int32_t addDebugText(const char* text, const Varn::Kiva::Engine::Math::Vector& vector, std::int32_t object);
void removeDebugText(std::int32_t id);
// Applies the 29 configuration options of the configuration record (util::applyAllOptions);
// 0.
std::int32_t applyConfigToGui();
// Whether the tips sheet ("r_atclip") holds a record of that name; false without the sheet.
bool isTipsAvailable(const FixedName& name);
// The bit of the save data's flag word of the history record (its row 0-4), bits past 31
// reaching the following rows' words; false for a missing record, a row of 5 or more, a
// negative bit or a bit past the fifth word.
bool testResidentRecordFlag(const FixedName& name, std::int32_t bit);
// Names beginning "opt_" that do not end in "re" (within the 16-byte name).
bool isOptionId(const FixedName& name);
// No screen answers cinema names; the cinema GUI is always ready.
std::int32_t findCinemaProduct(const FixedName& name);
std::int32_t isCinemaGuiReady(std::int32_t value);

// ---- Title and game flow ----

// The title menu, opened with input; -1 without a manager.
std::int32_t openTitleMenu();
// The state word of the title menu of that id; 0 when it is absent or not a title menu.
std::int32_t getTitleMenuState(std::int32_t id);
// "#titlemenu"'s storage-device status word, with an information line.
void setTitleStorageStatus(std::int32_t status);
// The title logo of a kind, opened with input; -1 without a manager.
std::int32_t openTitleLogo(std::int32_t kind);
// The movie viewer "#novice"; -1 without a manager.
std::int32_t createMovieViewMenu();
std::int32_t destroyTitleScreens();
// Nothing when skip; else the tutorial form of the one title display.
void showTitleDisplay(bool skip, std::int32_t a, std::int32_t b, std::int32_t c);
bool isTitleDisplayShown();
std::int32_t closeTitleDisplay();
// The downloaded-content list (the caller opens it); -1 without a manager.
std::int32_t showDownloadContentList(std::int32_t ignored);
// The database's downloadable-content list: a refresh asked for (its frame step starts the
// query when none runs), and no query in flight.
void requestDlcListRefresh();
bool isDlcListIdle();
std::int32_t showCreditRoll();
std::int32_t closeCreditRoll();
bool isCreditRollPresent();
// The one controller picture, opened with input each time; -1 without a manager.
std::int32_t openPadPicture();
std::int32_t setPadPictureButton(std::int32_t button);
std::int32_t closePadPicture();

// The pause with its flags (GuiManager::setPauseMode); 0.
std::int32_t beginPause(std::uint32_t flags);
std::int32_t endPause(std::uint32_t flags);
// The pause choice's cancel request, cleared as it is read.
std::int32_t consumePauseEndRequest();
// The pause choice's window closed for destruction (its sequence at 20); 0.
std::int32_t closePauseChoice();
// The quit confirmation: 0 confirmed, 2 declined, else -1; a restart window already there.
std::int32_t pollRestartDialog();
GuiProduct* findRestartDialog();
// An active "#PAUSERESTART" closed, the quit confirmation declined.
void closeRestartDialog();
// The resident key guide, each forwarding to the manager; the int answers are 0 (the state
// its state word).
std::int32_t openKeyGuide();
std::int32_t setKeyGuideMode(std::int32_t mode);
std::int32_t getKeyGuideState();
// The resident key guide's mode, 0 without one.
std::int32_t getKeyGuideMode();
std::int32_t setKeyGuideButtonsA(bool set, std::uint32_t bits);
std::int32_t setKeyGuideButtonsB(bool set, std::uint32_t bits);
std::int32_t touchKeyGuide();
std::int32_t closeKeyGuide();

// Pause, the pause choice's main-menu phase (states 15-19) and game over.
bool isPaused();
void requestPauseMainMenu();
bool isPauseMainMenuPhase();
void showGameOver();
// The closed game-over screen's result (the screen destroyed, the black lifted); -1 before.
std::int32_t getGameOverChoice();
std::int32_t getMainMenuExitCode();
std::uint8_t getMainMenuExitFlag();

// The main menu on a page (GuiManager::createMainMenuId: page 7 goes to the first
// overflowing item bag's page 21, a kept menu is re-paged), opened with input; its id, -1
// without a manager.
std::int32_t openMainMenuPage(std::int32_t page, bool destroyWhenClosed, const char* text, std::int32_t subPage,
                              std::int32_t value);
// The main menu on the item-bag page of the first of bags 1, 9 and 5 with overflowing items
// (page 21, destroyed when closed); its id, -1 when no bag overflows.
std::int32_t openItemBagPage();
// The battle-result sequence started, its screen in the mode (0 after a battle, 1 and 2 a
// stored score; others read as 0; the value has no effect); idle while it waits for
// nothing or only for the zone, and then the result wait is cancelled (neither state changes).
// Without a manager: nothing, idle.
void startBattleResult(std::int32_t mode, std::int32_t value);
// Posting is possible: the setting "disable_sns" does not forbid it, the client service counts
// as available, the social-network switch (configuration flag 16) is on and flag 22 is off.
// False without the configuration.
bool isSnsPostAvailable();
// The item-obtained notice of a 16-byte item name: "$m_res_fl_abi" for an ability item, else
// "$m_res_fl_iget" (a count of at most 1) or "$m_res_fl_iget2", with the item's icon and name
// and the count filled in; bounded by size and terminated.
char* formatItemGetText(char* out, std::size_t size, const char* item16, std::int32_t count);
// An item's display name from its row in the resident item sheet; the empty text for an item
// without a row. Bounded by size and terminated.
char* getItemNameText(char* out, const FixedName& item, std::size_t size);
// "$m_res_fl_agetn" with both items' display names (at most 127 characters each) as its two
// arguments, each with the count 1; the empty text without a manager.
char* formatItemPairGetText(char* out, std::size_t size, const FixedName& first, const FixedName& second);
// The item-get notice ("#NoticeG", destroyed when closed) of an item (its formatItemGetText
// text) or, for the empty name, of count money, in at most 511 bytes. A non-empty extra text
// follows: converted from UTF-8 when asked and when all of it fits, else its bytes as they
// are, cut at the end. Shown for 2000 ms on layer 4 with its sound, as type 6 when special,
// 23 for an ability item, else 5. The window's id; -1 without a manager. The window name and
// the two integers are not read.
constexpr std::size_t kItemGetTextBytes = 512;
std::int32_t showItemGetMessage(const char* windowName, const FixedName& item, std::int32_t count, const char* extra,
                                std::int32_t unused, bool convertExtra, std::int32_t unused2, bool special);
// The first entry of the kind's bag (0..9) that is no download-content item and is neither
// worn nor held by a style: its 16-byte name into out (when given); false when there is none.
bool findFreeEquipment(std::int32_t kind, FixedName* out);
bool hasFreeEquipment(std::int32_t kind);
bool isResultSequenceIdle();
// Closes the kept main menu at once.
void closeMainMenu();
bool isMainMenuPresent();
// Closing, or also closed when orClosed; false without a main menu.
bool isMainMenuClosing(bool orClosed);
std::int32_t setMainMenuOption8(bool on);

// Codes of 1000 and above play menu sound type code - 1000; smaller codes nothing.
void playMenuSE(std::int32_t code);
std::int32_t playDecideCancelSE();

// Results of the inn and code-input menus: -1 with a report for a missing screen or one of
// another name; the digits stay as they were then.
std::int32_t getInnMenuResult(std::int32_t id);
// The mount's rename menu, made when none exists (it starts by itself), and its result word:
// -1 while the entry runs, 1 for a stored name, 0 without one; 0 and a report without the menu.
void openGalloonRenameMenu();
// The save and load screen "#SaveLoadWin32" and the save-data windows kept in suspend data,
// forwarded to the manager (its answers without the screen: result 0, idle true).
void createSaveLoadScreen(bool saveMode, std::int32_t count, bool gameEntryFlag, std::int32_t gameEntryIndex);
void closeSaveLoadScreen();
bool isSaveLoadScreenPresent();
std::int32_t getSaveLoadResult(std::int32_t* slot);
void resetSaveLoadResult();
void setSaveLoadMode(std::int32_t mode);
bool isSaveLoadIdle();
void setSaveLoadSlot(std::int32_t ignored, std::int32_t slot, std::int32_t ignoredToo);
void setSaveLoadSelection(std::int32_t ignored, std::int32_t value);
// A slot's save icon arrived from the GUI loader (record: its notice, named "%07x_%07x" of 1234
// and index): its picture becomes the texture of that name, which the save screen's entry
// index shows as its thumbnail. 0 when made, -1 when the picture did not load (named in one
// line: the slot shows no picture), else the count of textures that could not be made.
std::int32_t registerSaveIcon(const loader::GuiLoadNotice& record, std::int32_t index, std::int32_t unused);
// The icon of entry index is going: the save screen lets its thumbnail go (the textures of
// name are destroyed by the caller right after).
void dropSaveIcon(const char* name, std::int32_t index);
// The 136-byte record: taken back (false when short) and restored once; collected from the
// open save-data windows.
bool setSavedWindows(const std::uint8_t* record, std::size_t size);
std::int32_t restoreSavedWindows();
bool collectSaveScreens(GuiSavedWindowRecord* record);
// Hands the value to the field's registered interface; answers 0.
std::int32_t notifyFieldGui(std::int32_t value);
std::int32_t getGalloonRenameResult();
std::int32_t getCodeInputResult(std::int32_t id);
void getCodeInputDigits(std::int32_t id, std::int32_t* a, std::int32_t* b, std::int32_t* c, std::int32_t* d);
// The world menus, opened with input unless said; a keep-running argument goes into the
// screen's keeps-running flag. Ids, -1 without a manager. The status emblem also hides the
// fake icon; the discovered emblem and the member change close with their keeps-running flag
// set. The currency plate is one: a second show replaces its text and second value; it
// opens without input.
std::int32_t showQuestRewardInfo(const char* quest, std::int32_t a, bool keepRunning, std::int32_t b);
// A quest's reward handed out for its first or a repeat clear (see util::grantQuestReward),
// and its first-clear reward as text into buffer (size bytes; see util::formatRewardText).
void grantQuestItems(const FixedName& quest, bool firstClear);
char* formatQuestRewardText(char* buffer, std::size_t size, const FixedName& quest, bool coloured, bool full,
                            bool counts);
std::int32_t showQuestDiscoveredEmblem(std::int32_t a, bool keepRunning);
void closeQuestDiscoveredEmblem(bool immediate);
std::int32_t openQuestStatusEmblem(std::int32_t a, bool keepRunning, std::int32_t b);
std::int32_t showInnMenu(std::int32_t a);
std::int32_t showDirectionBoardMenu(const char* const texts[5]);
std::int32_t showCodeInputMenu(float x, float y, float z, const char* text, bool keepRunning);
void showDovinPlate(std::int32_t a, const char* text, std::int32_t b);
void closeDovinPlate();
// The one train talk menu, opened again when it is there; the discovered emblem and the
// member change close at once.
std::int32_t openTrainTalkMenu(std::int32_t a);
// The per-area table's entry of the index (entry 6 for -1; a missing one read as -1's) made
// current, then the menu with it.
std::int32_t openTrainTalkMenuForMember(std::int32_t index);
void closeTrainTalkMenu();
void closeMemberChangeMenu(bool immediate);
// Train talk: finished without "#TrainHalcyTalk", else posted first (once) and finished once
// closed; posting without it is reported.
bool isTrainTalkFinished();
void postTrainTalk();
// "#BulletinMenu"'s state word, 1 without it; "#TsyColosseum"'s result (-1 undecided, 0 entry
// accepted, 1 declined), -1 with a report without it.
std::int32_t getBulletinMenuState(std::int32_t ignored);
std::int32_t getTsyColosseumResult();
// The current zone is 110.
bool isSpecialZone();
// The social-post plate of the record shown (made once) or closed; nothing without a manager.
void showSnsPlate(const std::int32_t* plate, bool show);
// A busy battle (its state word not 0) answers that word and opens nothing; else the member
// change menu opens, 0.
std::int32_t showMemberChangeMenu(std::int32_t a, std::int32_t b);

// ---- Field: the head-up display ----
// Each forwards to the manager's service (which locks) and does nothing, or answers its
// default, without the manager or the screen.

// The field menu and its HP and gauge window, made and destroyed together.
std::int32_t createFieldMenu();
std::int32_t destroyFieldMenu();
void showHideFieldMenu(bool visible, bool immediate);
// Bit 0x08 of the manager's HUD flag word; no lock.
void setFieldMenuShown(bool on);
void setFieldMenuVisibleWord(std::int32_t value);
void showHideFieldHpQvtWindow(bool visible);
// The field's own HUD is not drawn while the field is suspended (GuiManager::suspendFieldHud).
void suspendFieldHud(bool on);
// Display mode 3 then open, or mode 5 then close.
void showFieldHpQvtWindow();
void hideFieldHpQvtWindow();
void setFieldHpQvtChara(std::int32_t chara);
void setFieldHpQvtHp(std::int32_t value);
void setFieldHpQvtValue(std::int32_t value);
std::int32_t getFieldHpQvtPair(std::int32_t value);
void setFieldHpQvtGauge(std::int32_t value);
void createFieldItemMenu();
GuiProduct* closeFieldItemMenu();
bool isFieldItemMenuPresent();
// The item the field item menu shows: its name text id.
void setFieldItemMenuItem(const FixedName& item);
void setFieldItemMenuCursor(std::int32_t index);
GuiProduct* showFieldItemMenu();
GuiProduct* hideFieldItemMenu();
std::int32_t isFieldItemMenuVisible();
// Hides (false) or shows the field item menu's root; the shown word isFieldItemMenuVisible
// reads stays as it is.
void setFieldItemMenuVisible(bool visible);
// The help text emptied, the battle start message destroyed, the battle pause cleared, the
// HP danger hidden, map mode 0 and the finger cursor shown.
void resetFieldGui();

// Signs, cursors, messages and notices.
std::int32_t showFieldActionSign(std::int32_t ignored, const char textId[16], std::int32_t kind);
std::int32_t hideFieldActionSign();
std::int32_t showFieldActionTargetCursor(std::int32_t kind);
std::int32_t hideFieldActionTargetCursor();
std::int32_t setFieldActionTargetCursor(const GuiProduct::Vector& a, const GuiProduct::Vector& b, std::int32_t kind);
std::int32_t showTargetCursorNamed(const char* name, std::int32_t value);
std::int32_t setNamedCursorPosition(const char* name, const GuiProduct::Vector& position,
                                    const GuiProduct::Vector& ignored);
std::int32_t showFieldActionNG(std::int32_t kind, std::int32_t value);
bool isFieldActionNGShown(std::int32_t value);
void showFieldReceiveMessage(std::int32_t type, std::int32_t value);
// Both destroy "#FldRMsg".
void destroyFieldReceiveMessage();
void removeFieldReceiveMessage();
void setFieldReceiveMessageVisible(bool visible);
void showReceiveMessageFor(std::int32_t kind, const char name[16], std::int32_t value);
std::int32_t showNotice(std::int32_t type, std::int32_t value, const char* text, std::int32_t value2,
                        std::int32_t layer, bool withSound);
bool isNoticeShown();
void closeNotice(bool immediate);
std::int32_t closeBattleStartMessage(bool destroy);
// Lists of 12-byte member entries {int character id, signed role byte, ...}.
std::int32_t showPartyChange(const void* joining, std::int32_t joiningCount, const void* leaving,
                             std::int32_t leavingCount, std::int32_t displayMs);

// Encounter gauge, key guides, live-event signs, wait button, icons and the HP danger.
std::int32_t showEncountGauge(const std::int32_t values[7]);
std::int32_t setEncountGauge(const std::int32_t values[4]);
std::int32_t flashEncountGauge(std::int32_t ignored);
std::int32_t closeEncountGauge();
std::int32_t showMenuKeyGuide(std::int32_t type);
std::int32_t closeMenuKeyGuide();
bool isMenuKeyGuidePresent();
void showLiveEventSign(std::int32_t kind);
void showLiveEventSignType3();
std::int32_t updateLiveEventSign();
std::int32_t hideLiveEventSign();
std::int32_t closeLiveEventSignAlt();
std::int32_t showLiveEventActionSelector(const void* data, std::int32_t value);
bool isLiveEventActionSelectorShown();
// The value of the entry the selector's player confirmed; -1 until then.
std::int32_t getLiveEventActionChoice();
std::int32_t showWaitButton();
std::int32_t setWaitButtonText(std::int32_t kind);
std::int32_t hideWaitButton();
std::int32_t showFakeIcon(std::int32_t ignored);
std::int32_t hideFakeIcon();
// Nothing while the GUI is not initialised.
void showAutoSaveIcon(std::int32_t mode);
std::int32_t hideAutoSaveIcon();
std::int32_t hideHpDanger();
// The low-HP warning sound on or off, by the GUI manager's rules (nothing without a manager).
void setHpDangerSound(bool on);
// Shown in a battle unless silenced, else hidden; its id (-1 hidden or without a manager).
std::int32_t showHpDanger();
// The world-lifetime clock's state (0-4, 5 after a reset) and its angle in degrees.
void setLifeDurationState(std::int32_t state);
void setLifeDurationAngle(float degrees);
void setFingerCursorVisible(bool visible);

// Missions. showMissionTitle never keeps the title's id, so each call opens one.
void showMissionTitle(const char* text, std::int32_t a, std::int32_t b, std::int32_t c);
bool isMissionTitleShown();
std::int32_t createMissionTargetIcon(std::int32_t object);
std::int32_t destroyMissionTargetIcon();
std::int32_t showMissionTargetIconMarker();
std::int32_t hideMissionTargetIconMarker();
std::int32_t createFieldMissionIcon(const GuiManager::FieldMission& mission);
std::int32_t destroyFieldMissionIcon(std::int32_t iconId);
std::int32_t setMissionEffectValue(std::int32_t value);

// ---- Field: the navigation map ----
// Icon functions take the lock and do nothing (or answer their default) without the map, for
// ids outside 0-159 and for empty slots.

GuiNaviMap* getNaviMap();
// "navimap_cmn".
const FixedName* getNaviMapResourceName();
void createNaviMap();
void destroyNaviMap();
// The map exists and is active.
bool isNaviMapOpen();
// -1 without a map or when its 160 icons are in use (reported).
std::int32_t createNaviMapIcon(std::int32_t type, const char* name);
void destroyNaviMapIcon(std::int32_t id);
// Hide-mask bit 1 (the caller's), bits 4 and 16; an icon shows only while its mask is 0 and
// its alpha above 0.
void showNaviMapIcon(std::int32_t id);
void hideNaviMapIcon(std::int32_t id);
void setNaviMapIconHideFlag4(std::int32_t id, bool on);
void setNaviMapIconHideFlag16(std::int32_t id, bool on);
bool isNaviMapIconShown(std::int32_t id);
// The icon's map position; (0, 0, 0, 1) without the map or the icon.
GuiProduct::Vector getNaviMapIconPosition(std::int32_t id);
// States 1-4; others are ignored.
void setNaviMapIconState(std::int32_t id, std::int32_t state);
// Bit 0x04 of the option byte: the icon draws under the overlay tiles (until its parts are
// dropped); ignored for the player icon.
void setNaviMapIconOptionBit(std::int32_t id, bool on);
void setNaviMapIconAlpha(std::int32_t id, float alpha);
// The territory warning's request: 1 turns the map red, 0 back (nothing without a map).
void setNaviMapTerritoryWarning(std::int32_t request);
std::int32_t getNaviMapTerritoryWarning();
// What the layer change asks of the application: whether the database's layer-override
// words are set, whether the field status object exists, and handing that object the area
// number. Without them no override is set and no field status exists.
struct NaviLayerServices {
    bool (*layerOverridden)() = nullptr;
    bool (*fieldStatusExists)() = nullptr;
    void (*setFieldStatusArea)(std::int32_t area) = nullptr;
};
void setNaviLayerServices(const NaviLayerServices& services);
// The map shows the layer; then, without an override and while the field status exists, the
// area number follows the zone: in zone 100 the area of the layer in the map layer table
// (whose entry of the per-area table becomes current; a layer the table lacks gives area 0),
// in zone 110 area 5 with entry 0 current, else 0. The field status and the database's area
// word take it.
void setNaviMapLayer(std::int32_t layer);
// The map's show mask by layer (0-3).
std::int32_t enableShowNaviMap(std::int32_t layer);
std::int32_t disableShowNaviMap(std::int32_t layer);
// An unnamed icon placed by the world matrix (mode 0) and given the state; -1 as above.
std::int32_t createNaviMapIconAt(std::int32_t type, std::int32_t state,
                                 const Varn::Kiva::Engine::Math::Matrix44& world);
void setNaviMapIconMatrix(std::int32_t id, const Varn::Kiva::Engine::Math::Matrix44& world, std::int32_t mode);
// The centre (state 1 on the map, 3 off it) while the player icon exists.
void setNaviMapCenter(const GuiProduct::Vector& world, std::int32_t ignored);
// The destination icon moves there and is no longer hidden by the map.
void setNaviMapDestination(const GuiProduct::Vector& world);
// The centre hold, taking the player icon's position when it exists.
void holdNaviMapCenter();
void releaseNaviMapCenter();
// Hide bit 8 of the destination icon.
void showNaviMapDestination();
void hideNaviMapDestination();
std::int32_t getNaviMapDestinationIcon();
void lockNaviMap();
void unlockNaviMap();
void requestNaviMapRefresh();
void setNaviMapMode(std::int32_t mode);
std::int32_t getNaviMapMode();
// 320 / the map's size; 0 without a map or with a size of 0.
float getNaviMapScale();
float getNaviMapRotation();
// 1.0 without a map.
float getNaviMapZoom();
// The GUI-wide map mode word.
std::int32_t setNaviMapGlobalMode(std::int32_t value);
std::int32_t getNaviMapGlobalMode();
void touchNaviMap();

}  // namespace vireo::gui::api

namespace vireo::gui::tarka::battle {
class PauseMenu;
}  // namespace vireo::gui::tarka::battle

namespace vireo::gui::api {

// ---- The battle menus' item and ability services, over the battle port ----

// An item of battle item bag slot may be used now (the battle's test, outside a fight asked
// as a field use), and is used: in battle by the battle; outside it its ability's effects apply
// (applyItemEffects), one piece leaves the slot and the field HP window is refreshed. False
// when the slot does not hold the item or nothing could be applied.
bool canUseItem(const FixedName& item);
bool useItem(const FixedName& item, std::int32_t slot);
// The item's use ability: the "sScriptId" of its "r_item" row; false (out cleared) for an
// item without a row or without one named.
bool getItemAbilityName(const FixedName& item, FixedName* out);
bool canUseAbility(const FixedName& ability);
bool useAbility(const FixedName& ability);
// An ability used outside battle: its effects apply (applyItemEffects), its cost leaves the
// GP (spendGp with option 3) and the field HP window shows the leader again. False for an
// ability without a record or without a damage source of a row.
bool useFieldAbility(const FixedName& ability);
bool isClockStopped();
// The ability's record: it has a menu use (a menu category), its use class is 2, or 3; false
// without a record.
bool hasMenuUse(const FixedName& ability);
bool isFirstUseClass2(const FixedName& ability);
bool isUseClass3Ability(const FixedName& ability);
// The ability's record has the teleport menu's category (3): it is used through the teleport
// list; false without a record.
bool isTeleportAbility(const FixedName& ability);
// Starts a stop of the world clock (the field's GP time stop) through the port.
void startClockStop();
// The story flag "flg_sys_fined" is set (it opens the weapon detail, the shops' later stock
// and the boss list's hardest difficulty).
bool isSysFinedFlagSet();
// A refusal notice of the text id: a system message that closes itself when answered; its id
// or -1.
std::int32_t openRefusalMessage(const char* textId);
// The battle pause menu "#BtlPauseMenu": the main menu opened on its pause page (the pause
// menu already there is answered), the main menu closed for destruction with its page; null
// or nothing without a manager, a main menu or an id.
tarka::battle::PauseMenu* openBattlePauseMenu();
void closeBattlePauseMenu();
bool isBattlePauseMenuOpen();
// The live pause menu's GP figure read again after the battle spent GP (nothing without one).
void refreshBattlePauseMenuGp();

// Colours as (r, g, b, a) 0-1 and HSL as (hue in degrees 0-360, saturation, lightness, 1);
// both answers have 1 as their fourth value.
Varn::Kiva::Engine::Math::Vector hslToRgb(const Varn::Kiva::Engine::Math::Vector& hsl);
Varn::Kiva::Engine::Math::Vector rgbToHsl(const Varn::Kiva::Engine::Math::Vector& rgb);

// True when the application's option bit 8 is set and the area code is 5.
bool isArea5Mode();
// The posting query of the item operations: false, as the application marks this kind of
// posting unavailable when it starts (the result screens ask isSnsPostAvailable).
bool isSnsPostingAvailable();
// Unless the quest board holds entries, the world clock moves on by the field's waiting time
// (global parameter 119, in in-game minutes); nothing without a field.
constexpr std::int32_t kWaitMinutesParam = 119;
constexpr std::int64_t kWorldTicksPerMinute = 750000;
void passWaitTime();
// The live-event sign of kind 1 with the sound "system_cine_act", unless the configuration
// hides the GUI for captures ("gui_capture_hide"); nothing without a manager.
void showCinematicActionSign();
// The outfit's colour of a node (6-10) corrected as the field does: the lightness through the
// field's curve, then every channel times the node's factor, alpha 1; one notice line of the
// effects printer. Without a field the curve keeps the lightness and the factor is 1.
void convColorCorrect(const FixedName& outfit, std::int32_t node, const Varn::Kiva::Engine::Math::Vector& in,
                      Varn::Kiva::Engine::Math::Vector* out);
// The outfit's colour of node 6-10 converted as above and put on every instance of that group
// of the drawable (its colour-correction record: the converted colour, the colour's alpha as
// the correction's weight, luminance 1); *out gets the converted colour. False, changing
// nothing, for a null drawable or a node outside 0-31.
bool setDrawableNodeColour(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable, const FixedName& outfit,
                           std::int32_t node, const float rgba[4], Varn::Kiva::Engine::Math::Vector* out);
// The box from (-1, -1, -1, 1) to (1, 1, 1, 1): its minimum and maximum corners.
void unitBox(Varn::Kiva::Engine::Math::Vector (&out)[2]);

// The shine filter, from the effect system's shine control (any thread). Switching on clears
// the filter's draw count and makes "#GuiShine" when there is none (under the lock); answers
// the screen's id, -1 when switched off or without a manager. The parameters take no lock.
std::int32_t setShineEnabled(bool on);
void setShineParameters(const filter::GuiShineParameters& parameters);

}  // namespace vireo::gui::api
