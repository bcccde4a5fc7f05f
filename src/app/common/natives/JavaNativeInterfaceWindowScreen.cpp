/*
 * Script-callable natives for GUI products, fades and plain answers, gathered in one table that
 * the two accessors at the end hand out. Each handler takes its arguments off the VM stack, last
 * one first, calls the GUI api and pushes the answer if its row has one. Handlers run to
 * completion in a single call, except the opening of a system window, which can suspend its
 * context and be entered again. Fade requests from the screen and layer rows meet in one helper,
 * so fast-forward is handled there once.
 */
#include "JavaNativeInterfaceWindow.h"

#include "JavaNativeInterfaceWindowLocal.h"

#include <app/common/cinema/CinemaFadeRequest.h>
#include <app/common/natives/NativeSupport.h>

#include <cstring>

namespace vireo::lang::java::natives {
namespace {

namespace api = gui::api;
using namespace window;

// Runs once per turn while the script waits: suspendCode 0 marks the first entry, which opens the
// window, and any other value a later entry, which only checks whether the wait is over.
void openSystemWindowByName(VmContext* c) {
    const bool wait = popBool(c);
    const FixedName name = popName(c);
    if (c->suspendCode == 0) {
        api::openProductByName(name);
        const std::int32_t id = api::getProductIdByName(name);
        if (wait && id != -1) {
            // Locals do not survive the suspension, so the id travels in userWord. An id of -1
            // never gets here: with no product to watch, the script simply goes on.
            c->userWord = std::uint32_t(id);
            setSuspend(c, 1);
        }
    } else {
        const std::int32_t id = std::int32_t(c->userWord);
        // A skipped cinema does not wait for the player: the window is destroyed and the script
        // released in the same turn.
        if (isFastForward(c)) {
            destroyLogged(id);
            setSuspend(c, 0);
        } else if (!api::findProduct(id)) {
            // The wait ends when the product no longer exists. One that is closed but still found
            // keeps the script waiting.
            setSuspend(c, 0);
        }
    }
    // Every entry pops the same two arguments again, so they have to stay on the stack for as long
    // as the wait lasts.
    keepArgumentsWhileWaiting(c, 2);
}

void hideProduct(VmContext* c) {
    const std::int32_t id = popInt(c);
    printCallStack(c);
    debugPrintf("[java window] hideProduct() productId: %d\n", id);
    api::closeProduct(id, false);
    // Scripts get 0 whatever became of the close; the row has an answer, so a slot must be pushed.
    pushInt(c, 0);
}

void openProduct(VmContext* c) {
    api::openProduct(popInt(c), false, true);
    pushInt(c, 0);
}

// Unlike hideProduct, this row leaves no answer on the stack.
void hideProductWithHideDestroy(VmContext* c) {
    const std::int32_t id = popInt(c);
    printCallStack(c);
    debugPrintf("[java window] _hideProductWithHideDestroy() productId: %d\n", id);
    api::closeAndDestroyProduct(id, false);
}

void destroyProduct(VmContext* c) {
    const std::int32_t id = popInt(c);
    printCallStack(c);
    debugPrintf("[java window] destroyProduct() productId: %d\n", id);
    api::destroyProduct(id, false);
}

// The four state queries: (boolean by name, int id, String name).
template <bool (*ById)(std::int32_t), bool (*ByName)(const FixedName&)>
void stateQuery(VmContext* c) {
    // All three arguments come off whichever way the query goes, or the unused one would stay on
    // the stack.
    const FixedName name = popName(c);
    const std::int32_t id = popInt(c);
    const bool byName = popBool(c);
    // With (true, 7, "shop") the name is asked and 7 ignored; with (false, 7, "shop") product 7 is
    // asked.
    pushBool(c, byName ? ByName(name) : ById(id));
}

void getProductIdByName(VmContext* c) { pushInt(c, api::getProductIdByName(popName(c))); }
void productExists(VmContext* c) { pushBool(c, api::findProduct(popInt(c)) != nullptr); }

void setProductName(VmContext* c) {
    // Both arguments are popped before the manager is checked, so the early return still leaves
    // the stack balanced.
    const FixedName name = popName(c);
    const std::int32_t id = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    if (!manager) return;
    // The lock covers the lookup and the renaming together, as the product pointer is used only
    // while it is held. An unknown id changes nothing and still reaches the unlock.
    manager->lock();
    if (gui::GuiProduct* product = manager->findProduct(id, false)) product->setName(name.c_str());
    manager->unlock();
}

void setProductAltLayer(VmContext* c) {
    // Popped in its own statement because C++ does not fix the order in which call arguments are
    // evaluated; two pops inside one call could swap the values. The other handlers with several
    // arguments do the same.
    const bool on = popBool(c);
    api::setProductAltLayer(popInt(c), on);
}

void setFingerCursorAltLayer(VmContext* c) { api::setFingerCursorAltLayer(popBool(c)); }

void setInputMask(VmContext* c) {
    const bool raw = popBool(c);
    api::setInputMask(popInt(c), raw);
}

void createGeneralProduct(VmContext* c) { pushInt(c, api::createGeneralProduct(popName(c))); }

void addProductParts(VmContext* c) {
    const std::int32_t partsId = popInt(c);
    // Taken as the slot's raw value and passed on without a look at its type.
    const std::uint32_t provider = popSlot(c).value;
    pushBool(c, api::addProductParts(popInt(c), provider, partsId));
}

void setProductPartsHidden(VmContext* c) {
    const std::int32_t value = popInt(c);
    const std::int32_t partsId = popInt(c);
    api::setProductPartsHidden(popInt(c), partsId, value != 0);
}

void setProductPartsPosition(VmContext* c) {
    const std::int32_t y = popInt(c);
    const std::int32_t x = popInt(c);
    const std::int32_t partsId = popInt(c);
    // Whole-number script coordinates become a point with z 0 and w 1: x 100, y -20 gives (100,
    // -20, 0, 1).
    api::setProductPartsPosition(popInt(c), partsId, gui::GuiProduct::Vector(float(x), float(y), 0.0f, 1.0f));
}

void isFadingByName(VmContext* c) { pushBool(c, api::isFadingByName(popName(c).c_str())); }

// Scripts pass the number: one outside the nine-entry fade index answers false.
void isFadingByLayer(VmContext* c) {
    const std::int32_t layer = popInt(c);
    // The range test comes first and short-circuits: layer 8 is looked up, while 9 and -1 answer
    // false without the call.
    pushBool(c, layer >= 0 && layer <= 8 && api::isLayerFading(layer));
}

void clearFades(VmContext*) { api::clearFades(); }

void addFadeLayer(VmContext* c) {
    const std::int32_t hold = popInt(c);
    const std::int32_t layer = popInt(c);
    const FixedName name = popName(c);
    // The api's -1 becomes false and any other result true, so scripts never see the number
    // itself.
    pushBool(c, api::addFadeLayer(name.c_str(), std::uint8_t(layer), hold != 0) != -1);
}

void removeFadeLayer(VmContext* c) { api::removeFadeLayer(popName(c).c_str()); }

// The resident entry's way to wipe a screen's text in as it opens (not a row of the game's
// own scripts).
void startProductTextFade(VmContext* c) {
    const std::int32_t duration = popInt(c);
    const std::int32_t delay = popInt(c);
    const bool in = popBool(c);
    const std::int32_t partsId = popInt(c);
    api::startProductTextFade(popInt(c), partsId, in, float(delay), float(duration));
}

void setGeneralProductTexts(VmContext* c) {
    const char* text = popText(c);
    const std::int32_t partsId = popInt(c);
    api::setGeneralProductText(popInt(c), partsId, text, 1);
}

// A fade request goes to the cinema layer; a skipped cinema's fades take no time. No context
// here has an owning cutscene script, so the request is performed at once.
void requestFade(VmContext* c, std::int32_t kind, std::int32_t layer, std::int32_t mode, float time) {
    cinema::FadeRequest request;
    request.kind = kind;
    request.layer = layer;
    request.mode = mode;
    // Fast-forward changes only the time; kind, layer and mode are still sent.
    request.time = isFastForward(c) ? 0.0f : time;
    cinema::performFadeRequest(request);
}

void fadeScreen(VmContext* c) {
    const float time = popFloat(c);
    // This row has no layer or mode argument, so it sends layer -1 and mode 0.
    requestFade(c, popInt(c), -1, 0, time);
}

void fadeLayer(VmContext* c) {
    const std::int32_t mode = popInt(c);
    const float time = popFloat(c);
    const std::int32_t layer = popInt(c);
    const std::int32_t kind = popInt(c);
    // Modes 1 and 2 pass through; anything else, such as 3 or -1, counts as 0.
    requestFade(c, kind, layer, mode == 1 || mode == 2 ? mode : 0, time);
}

void startFadeByName(VmContext* c) {
    const bool twoColours = popBool(c);
    const float time = popFloat(c);
    float components[8];
    // Filled from the back because the last component is on top of the stack. Scripts give 0 to
    // 255: 255 becomes 1.0 and 51 becomes 0.2.
    for (int i = 7; i >= 0; --i) components[i] = float(popSlot(c).value) / 255.0f;
    const FixedName name = popName(c);
    const api::FadeColor from{components[0], components[1], components[2], components[3]};
    const api::FadeColor to{components[4], components[5], components[6], components[7]};
    // The first four components are popped in either case, but they count only when the flag asks
    // for a start colour.
    if (twoColours)
        api::startFadeFromTo(name.c_str(), from, to, time, 0);
    else
        api::startFadeTo(name.c_str(), to, time, 0);
}

// The cutscene GUI's rows answer fixed values.
void findCinemaProduct(VmContext* c) {
    pushInt(c, api::findCinemaProduct(popName(c)));
}

void isCinemaGuiReady(VmContext* c) {
    pushInt(c, api::isCinemaGuiReady(popInt(c)));
}

// Rows that do no GUI work.
void dropName(VmContext* c) { popName(c); }
void dropNameAnsweringMinusOne(VmContext* c) {
    popName(c);
    pushInt(c, -1);
}
void doNothing(VmContext*) {}
// Pushes a slot with all three fields zero, not an int made by pushInt.
void answerZeroSlot(VmContext* c) { pushSlot(c, VmSlot{0, 0, 0}); }
void answerEmptyName(VmContext* c) {
    VmSlot s;
    // The string is created in the VM first and its slot written to s; only then can it be pushed.
    newStringFromFixedName(c, &s, FixedName::fromText(""));
    pushSlot(c, s);
}
// The auto-save data creator's text, always empty in this game.
void answerAutoSaveText(VmContext* c) {
    VmSlot s;
    newStringFromText(c, &s, "");
    pushSlot(c, s);
}

// Script class, method name and handler. A handler must pop and push just what its script method
// expects, so even rows without GUI work take their arguments and leave an answer. The four state
// queries share one template body and differ only in the api pair they are given.
const NativeRow kRows[] = {
    {"Window", "openSystemWindowByName", &openSystemWindowByName},
    {"Window", "hideProduct", &hideProduct},
    {"Window", "openProduct", &openProduct},
    {"Window", "_hideProductWithHideDestroy", &hideProductWithHideDestroy},
    {"Window", "destroyProduct", &destroyProduct},
    {"Window", "isProductOpening", &stateQuery<&api::isProductOpening, &api::isProductOpeningNamed>},
    {"Window", "isProductOpen", &stateQuery<&api::isProductOpen, &api::isProductOpenNamed>},
    {"Window", "isProductClosing", &stateQuery<&api::isProductClosing, &api::isProductClosingNamed>},
    {"Window", "isProductClosed", &stateQuery<&api::isProductClosed, &api::isProductClosedNamed>},
    {"Window", "getProductIdByName", &getProductIdByName},
    {"Window", "productExists", &productExists},
    {"Window", "setProductName", &setProductName},
    {"Window", "setProductAltLayer", &setProductAltLayer},
    {"Window", "setFingerCursorAltLayer", &setFingerCursorAltLayer},
    {"Window", "setInputMask", &setInputMask},
    {"Window", "createGeneralProduct", &createGeneralProduct},
    {"Window", "addProductParts", &addProductParts},
    {"Window", "setProductPartsHidden", &setProductPartsHidden},
    {"Window", "setProductPartsPosition", &setProductPartsPosition},
    {"Window", "startProductTextFade", &startProductTextFade},
    {"Window", "isFadingByName", &isFadingByName},
    {"Window", "isFadingByLayer", &isFadingByLayer},
    {"Window", "clearFades", &clearFades},
    {"Window", "addFadeLayer", &addFadeLayer},
    {"Window", "removeFadeLayer", &removeFadeLayer},
    {"Window", "setGeneralProductTexts", &setGeneralProductTexts},
    {"Window", "fadeScreen", &fadeScreen},
    {"Window", "fadeLayer", &fadeLayer},
    {"Window", "startFadeByName", &startFadeByName},
    {"Window", "findCinemaProduct", &findCinemaProduct},
    {"Window", "isCinemaGuiReady", &isCinemaGuiReady},
    {"Window", "reserved106", &dropArguments<1>},
    {"Window", "reserved140", &dropArguments<1>},
    {"Window", "reserved157", &dropArguments<1>},
    {"Window", "reserved116", &dropArguments<2>},
    {"Window", "reserved117", &dropArguments<2>},
    {"Window", "reserved126", &dropName},
    {"Window", "reserved107", &doNothing},
    {"Window", "reserved110", &doNothing},
    {"Window", "reserved142", &doNothing},
    {"Window", "reserved143", &doNothing},
    {"Window", "reserved144", &doNothing},
    {"Window", "reserved111", &dropArgumentsAnswering<0, 0>},
    {"Window", "reserved118", &dropArgumentsAnswering<0, 0>},
    {"Window", "reserved127", &dropArgumentsAnswering<0, -1>},
    {"Window", "reserved128", &dropArgumentsAnswering<1, -1>},
    {"Window", "reserved115", &dropArgumentsAnswering<2, -1>},
    {"Window", "reserved129", &dropArgumentsAnswering<5, -1>},
    {"Window", "reserved139", &dropNameAnsweringMinusOne},
    {"Window", "reserved132", &answerZeroSlot},
    {"Window", "reserved112", &answerEmptyName},
    {"Window", "reserved113", &answerEmptyName},
    {"Window", "getAutoSaveText", &answerAutoSaveText},
};

}  // namespace

// The table is static, so the pointer stays valid for the whole run and is not the caller's to
// free.
const NativeRow* windowScreenRows() { return kRows; }
// No end marker closes the table, so a reader needs this count. It follows the array's size, and a
// new row needs no other change here.
std::size_t windowScreenRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
