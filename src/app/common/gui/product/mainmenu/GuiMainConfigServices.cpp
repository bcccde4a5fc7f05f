/*
 * Routes the configuration screens' requests through one shared table of function pointers,
 * testing an entry before calling it.
 */
#include <app/common/gui/product/mainmenu/GuiMainConfigServices.h>

#include <app/common/db/online/DatabaseSns.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo::gui {

namespace {
ConfigMenuServices gServices;
}  // namespace

// Replaces the whole table, so an entry left null here also removes an earlier service.
void setConfigMenuServices(const ConfigMenuServices& services) { gServices = services; }
const ConfigMenuServices& configMenuServices() { return gServices; }

std::uint32_t configAppOptionWord() { return gServices.appOptionWord ? gServices.appOptionWord() : 0; }
std::int32_t configAvailabilityWord() { return gServices.availabilityWord ? gServices.availabilityWord() : 1; }

bool configKeyboardEmulation() {
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    return pad && pad->keyboardEmulation != 0;
}

// The field lets go first, then the unheld slots are cleared; the second step runs even without
// the service.
void dropSnsObjects() {
    if (gServices.clearFieldSnsObjects)
        gServices.clearFieldSnsObjects();
    else
        debugPrintf("[GUI] the field's social-network objects: absent, none dropped\n");
    db::snsPostSlots().clearUnheld();
}

void addFieldPlayLog(std::int32_t index, std::int32_t delta) {
    if (gServices.addPlayLogValue) {
        gServices.addPlayLogValue(index, delta);
        return;
    }
    // Static, so the absence is reported once per run rather than at every count.
    static bool said = false;
    if (!said) {
        said = true;
        debugPrintf("[GUI] the field's play log: absent, nothing counted\n");
    }
}

namespace api {

// Needs both bit 0x100 and area 5; an absent option word reads 0 and gives false.
bool isArea5Mode() { return (configAppOptionWord() & 0x100u) != 0 && main::peekArea() == 5; }

}  // namespace api
}  // namespace vireo::gui
