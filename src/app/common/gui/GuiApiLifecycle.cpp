/*
 * Answers general questions about the GUI's state, passes debug text to the overlay product and
 * reads resident record flags and option names. Several entries give fixed answers, and two of
 * those log a notice once. The debug setters do nothing unless both the manager and the overlay
 * exist.
 */
#include <app/common/gui/GuiApi.h>

#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/product/GuiResidentScreens.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::gui::api {
namespace {

// Limits both the starting row and the word finally read in testResidentRecordFlag.
constexpr std::int32_t kHistoryRows = 5;

// The overlay while a manager exists; null otherwise.
GuiDebugProduct* overlay() {
    return getGuiManager() != nullptr ? GuiDebugProduct::instance() : nullptr;
}

}  // namespace

bool isGuiResourceLoadBusy() {
    GuiManager* manager = getGuiManager();
    return manager != nullptr && manager->isLoadManagerBusy();
}

std::int32_t setDebugText(const char* text) {
    if (GuiDebugProduct* o = overlay()) o->setLabelText(0, text);
    return 0;
}

std::int32_t setDebugSubText(const char* text) {
    if (GuiDebugProduct* o = overlay()) o->setLabelText(1, text);
    return 0;
}

// The overlay stores the opposite sense, hence the negation.
void setDebugSubTextVisible(bool visible) {
    if (GuiDebugProduct* o = overlay()) o->setSubTextHidden(!visible);
}

std::int32_t applyConfigToGui() {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] no menu utilities yet: the configuration options are not applied\n");
    return 0;
}

bool isTipsAvailable(const FixedName& name) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[GUI] the database keeps no tips lookup yet: tips <%.16s> read absent\n", name.chars);
    return false;
}

// A bit number above 31 runs on into the following rows. Row 3 with bit 40 reads word 4, bit 8,
// while row 3 with bit 64 would need word 5 and gives false. Negative bits are refused first, so
// the division and remainder stay in range.
bool testResidentRecordFlag(const FixedName& name, std::int32_t bit) {
    const std::int32_t row = db::getHistoryRowIndex(&name);
    if (row < 0 || row >= kHistoryRows || bit < 0) return false;
    const std::int32_t word = row + bit / 32;
    const db::DatabasePartyManager* m = db::DatabasePartyManager::instance();
    return word < kHistoryRows && m != nullptr && m->testHistoryBit(word, bit % 32);
}

// Accepts names that begin with opt_ and do not end in re: opt_cor passes, opt_core does not. The
// length is bounded by the array, so a name filling it without a terminator is measured correctly.
bool isOptionId(const FixedName& name) {
    if (std::strncmp(name.chars, "opt_", 4) != 0) return false;
    const std::size_t length = strnlen(name.chars, sizeof name.chars);
    return !(length >= 2 && name.chars[length - 2] == 'r' && name.chars[length - 1] == 'e');
}

std::int32_t findCinemaProduct(const FixedName&) { return -1; }

// Ready for any id, so a caller waiting on it goes on at once.
std::int32_t isCinemaGuiReady(std::int32_t) { return 1; }

}  // namespace vireo::gui::api
