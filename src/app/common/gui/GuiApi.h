// The GUI's flat facade: free functions through which field, battle, zone, cinema, scene and
// script code reach the screens by id or name without holding a manager pointer. Every
// function finds the game's manager itself; without one it answers its default (-1, 0, false
// or nothing). Functions that read or drive a screen hold the manager's lock from the lookup
// until they are done with it; a pointer from findProduct is valid only under that lock.
#pragma once
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/GuiProduct.h>
#include <app/common/gui/GuiTextTables.h>
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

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
void setProductPartsHidden(std::int32_t id, std::int32_t partsId, bool hidden);
void setProductPartsPosition(std::int32_t id, std::int32_t partsId, const GuiProduct::Vector& position);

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

}  // namespace vireo::gui::api
