/*
 * Binds script calls on the class named Window to the gui::api layer. Each native that takes
 * arguments pops them from the VM stack, last one first, and some push a result. The table at the
 * end pairs script names with these functions and is handed out as a pointer and a count. Only
 * openSystemWindowByName can suspend its caller and be entered again until its window is gone.
 */
#include "JavaNativeInterfaceWindow.h"

#include "JavaNativeInterfaceWindowLocal.h"

namespace vireo::lang::java::natives {
namespace {

namespace api = gui::api;
using namespace window;

// The first entry, with suspendCode 0, opens the window. When the script asked to wait, later
// entries find a nonzero code and only poll for the window's end.
void openSystemWindowByName(VmContext* c) {
    const bool wait = popBool(c);
    const FixedName name = popName(c);
    if (c->suspendCode == 0) {
        api::openProductByName(name);
        const std::int32_t id = api::getProductIdByName(name);
        // An unknown name gives -1 and is not waited for, as there would be no id to poll. The id
        // is kept in userWord because locals are lost between entries.
        if (wait && id != -1) {
            c->userWord = std::uint32_t(id);
            setSuspend(c, 1);
        }
    } else {
        const std::int32_t id = std::int32_t(c->userWord);
        // Fast-forwarding ends the wait by destroying the window. Otherwise the wait lasts until
        // the id finds no product, so a window that is closed but still exists keeps the script
        // waiting.
        if (isFastForward(c)) {
            destroyLogged(id);
            setSuspend(c, 0);
        } else if (!api::findProduct(id)) {
            setSuspend(c, 0);
        }
    }
    // Both arguments are popped on every entry, so a suspended call needs the same two on the
    // stack when it resumes.
    keepArgumentsWhileWaiting(c, 2);
}

void hideProduct(VmContext* c) {
    const std::int32_t id = popInt(c);
    printCallStack(c);
    debugPrintf("[java window] hideProduct() productId: %d\n", id);
    api::closeProduct(id, false);
    pushInt(c, 0);
}

void openProduct(VmContext* c) {
    api::openProduct(popInt(c), false, true);
    pushInt(c, 0);
}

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
    // All three arguments are popped although either the id or the name goes unused, which keeps
    // the stack balanced.
    const FixedName name = popName(c);
    const std::int32_t id = popInt(c);
    const bool byName = popBool(c);
    pushBool(c, byName ? ByName(name) : ById(id));
}

void getProductIdByName(VmContext* c) { pushInt(c, api::getProductIdByName(popName(c))); }
void productExists(VmContext* c) { pushBool(c, api::findProduct(popInt(c)) != nullptr); }

void setProductName(VmContext* c) {
    const FixedName name = popName(c);
    const std::int32_t id = popInt(c);
    gui::GuiManager* manager = api::getGuiManager();
    // Both arguments are already popped, so leaving early does not unbalance the stack. Below, the
    // found product is used only under the lock, and an unknown id still reaches the unlock.
    if (!manager) return;
    manager->lock();
    if (gui::GuiProduct* product = manager->findProduct(id, false)) product->setName(name.c_str());
    manager->unlock();
}

void setProductAltLayer(VmContext* c) {
    // The last argument is popped into a local first, because C++ does not fix the order in which
    // two pops inside one argument list would run.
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
    api::setProductPartsPosition(popInt(c), partsId, gui::GuiProduct::Vector(float(x), float(y), 0.0f, 1.0f));
}

void isFadingByName(VmContext* c) { pushBool(c, api::isFadingByName(popName(c).c_str())); }

// Scripts pass the number: one outside the nine-entry fade index answers false.
void isFadingByLayer(VmContext* c) {
    const std::int32_t layer = popInt(c);
    pushBool(c, layer >= 0 && layer <= 8 && api::isLayerFading(layer));
}

void clearFades(VmContext*) { api::clearFades(); }

void addFadeLayer(VmContext* c) {
    const std::int32_t hold = popInt(c);
    const std::int32_t layer = popInt(c);
    const FixedName name = popName(c);
    // Only -1 becomes false; a return value of 0 counts as success.
    pushBool(c, api::addFadeLayer(name.c_str(), std::uint8_t(layer), hold != 0) != -1);
}

void removeFadeLayer(VmContext* c) { api::removeFadeLayer(popName(c).c_str()); }

// The second column is the name scripts use, which may differ from the C++ name, as in
// _hideProductWithHideDestroy. The state rows share stateQuery, each with its own pair of
// functions.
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
    {"Window", "isFadingByName", &isFadingByName},
    {"Window", "isFadingByLayer", &isFadingByLayer},
    {"Window", "clearFades", &clearFades},
    {"Window", "addFadeLayer", &addFadeLayer},
    {"Window", "removeFadeLayer", &removeFadeLayer},
};

}  // namespace

const NativeRow* windowScreenRows() { return kRows; }
std::size_t windowScreenRowCount() { return sizeof kRows / sizeof kRows[0]; }

}  // namespace vireo::lang::java::natives
