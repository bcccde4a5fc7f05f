// libFuzzer entry over damaged quest data of the quest window: the first byte picks the window
// kind, the language and the big font, the second the quest's state bits; the rest holds the
// step texts (split at 0x00 bytes, up to eight) and, after a 0xFF byte, a reward chain of
// three-byte rows (item or amount, count, next row or none), which may loop. The texts and
// the chain become the quest sheets; the window pages the texts, builds its reward line, then
// moves through every page and step. Without a GUI of its own caller it starts one and keeps
// it for the process.
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/GuiMemoryAllocator.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/mainmenu/GuiMainQuestWindow.h>
#include <app/common/main/RegionSettings.h>

#include <KvqWriter.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vireo::gui;

GuiManager* fuzzManager() {
    if (GuiManager* manager = api::getGuiManager()) return manager;
    static GuiManager* own = [] {
        if (!GuiMemoryAllocator::createHeap() || !createProductIds()) __builtin_trap();
        vireo::main::setLanguage(1);
        vireo::main::markRegionSettingsReady();
        auto* manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        manager->update(0.016f);
        return manager;
    }();
    return own;
}

// A sheet of the registered schema with rows of named values (others 0 or "").
void addSheet(const char* schemaName, const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& rows) {
    const vireo::ds::ResidentSchema* schema = vireo::ds::findResidentSchema(schemaName);
    if (schema == nullptr) __builtin_trap();
    vireo::pack::KvqSheet sheet;
    sheet.name = schemaName;
    sheet.hasVersion = true;
    sheet.version = schema->version;
    for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) sheet.fields.push_back(schema->descriptors[i]);
    for (const auto& row : rows) {
        std::vector<std::string> values;
        for (const std::string& field : sheet.fields) {
            std::string value = field[0] == 's' ? "" : "0";
            for (const auto& v : row.second)
                if (v.first == field) value = v.second;
            values.push_back(value);
        }
        sheet.rows.emplace_back(row.first, values);
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!vireo::pack::buildKvq(sheet, false, &bytes, &error)) return;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    vireo::ds::DatasheetManager::instance()->addSheet(FixedName::fromText(schemaName), FixedName{}, package,
                                                      std::uint32_t(bytes.size()), schema->schema(), false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    GuiManager* manager = fuzzManager();
    const std::int32_t kind = data[0] % 3;
    const std::int32_t languages[] = {0, 1, 8, 9, 10};
    const std::int32_t before = vireo::main::getLanguage();
    vireo::main::setLanguage(languages[(data[0] >> 2) % 5]);
    manager->setLargeFont((data[0] & 0x80) != 0);

    // Step texts, then the chain after 0xFF.
    const std::uint8_t* end = data + size;
    const std::uint8_t* chain = static_cast<const std::uint8_t*>(std::memchr(data + 2, 0xFF, size - 2));
    std::vector<std::string> steps;
    for (const std::uint8_t* p = data + 2; p < (chain ? chain : end) && steps.size() < 8;) {
        const std::uint8_t* stop = p;
        while (stop < (chain ? chain : end) && *stop != 0) ++stop;
        steps.emplace_back(reinterpret_cast<const char*>(p), std::size_t(stop - p));
        p = stop + 1;
    }
    static const char* const kSteps[8] = {"sText0", "sText1", "sText2", "sText3",
                                          "sText4", "sText5", "sText6", "sText7"};
    const std::int32_t number = kind == 0 ? 2001 : (kind == 1 ? 1 : 1001);
    const char* key = kind == 0 ? "mn_cvn_01" : (kind == 1 ? "qst_cvn_001" : "bbd_cv_001");
    std::vector<std::pair<std::string, std::string>> control = {{"iQuestIndex", std::to_string(number)}};
    for (std::size_t i = 0; i < steps.size(); ++i) control.emplace_back(kSteps[i], steps[i]);

    vireo::db::testing::resetResidentDatasheets();
    vireo::ds::DatasheetManager::createInstance();
    vireo::db::DatabaseMenu::createInstance();
    addSheet("r_quest_ctrl", {{key, control}});
    addSheet("r_item", {{"it_a", {{"u8MenuIcon", "3"}}}});
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> rows;
    const std::size_t links = chain ? std::size_t(end - chain - 1) / 3 : 0;
    for (std::size_t i = 0; i < links && i < 64; ++i) {
        const std::uint8_t* r = chain + 1 + 3 * i;
        std::vector<std::pair<std::string, std::string>> values = {{"iCount", std::to_string(r[1])}};
        if (r[0] & 1) values.emplace_back("sItemId", (r[0] & 2) ? "it_a" : "it_missing");
        if (r[2] != 0xFF) values.emplace_back("sNextId", "tb_" + std::to_string(r[2] % (links < 64 ? links : 64)));
        rows.emplace_back("tb_" + std::to_string(i), values);
    }
    if (!rows.empty()) addSheet("r_treasurebox", rows);
    addSheet("r_quest", {{key, {{"sWord2", "tb_0"}, {"sWord10", "tb_1"}}}});
    vireo::db::lookUpResidentDatasheets();
    for (std::int32_t bit = 0; bit < 8; ++bit)
        if (data[1] >> bit & 1) vireo::db::setQuestFlag(number, bit, true);

    auto* window = new GuiMainQuestWindow(FixedName::fromText(key), kind, data[1] & 7);
    // Every page is walked: forward, back by steps, and forward again by decide.
    const std::int32_t pages = window->pageCount();
    for (std::int32_t i = 0; i <= pages; ++i) window->nextPage();
    for (std::int32_t i = 0; i <= window->openStepCount(); ++i) {
        window->previousStep(i % 2 == 0);
        for (std::int32_t f = 0; f < 4; ++f) window->update(16.0f);
    }
    for (std::int32_t i = 0; i <= pages; ++i) window->previousPage();
    for (std::int32_t i = 0; i <= pages && window->stateByte() != GuiProduct::kClosing; ++i) window->decidePage();
    if (window->pageIndex() < 0 || window->pageIndex() > pages) __builtin_trap();
    const std::int32_t id = window->getId();
    manager->destroyProduct(id, true);
    for (std::int32_t frame = 0; frame < 120 && manager->findProduct(id, true); ++frame) manager->update(0.016f);
    vireo::db::DatabaseMenu::destroyInstance();
    vireo::ds::DatasheetManager::destroyInstance();
    vireo::db::testing::resetResidentDatasheets();
    manager->setLargeFont(false);
    vireo::main::setLanguage(before);
    return 0;
}
