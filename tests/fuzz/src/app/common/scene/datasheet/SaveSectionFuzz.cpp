// libFuzzer entry over the "scenedatasheet" save section reader. Input: the section's stored
// area, placed in a save image under its header and loaded into a data sheet built once over
// one-row sheets of every table. No read may leave the area or the tables' arrays; names
// from the bytes meet the rare-encounter checks.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "KvqWriter.h"

namespace {
using namespace vireo;

class ImageCreator : public Gf::SaveDataCreator {
public:
    std::vector<std::uint8_t> image;
    std::int32_t load() {
        std::int32_t result = 0;
        for (int i = 0; i < 100 && result == 0; ++i) result = updateLoad();
        return result;
    }

protected:
    std::int32_t waitWrite(std::uint8_t*, std::int32_t) override { return -1; }
    std::int32_t readData(std::uint8_t* buffer, std::int32_t size) override {
        if (std::int32_t(image.size()) > size) return -2;
        std::memcpy(buffer, image.data(), image.size());
        return std::int32_t(image.size());
    }
};

void putBe32(std::uint8_t* at, std::uint32_t v) {
    at[0] = std::uint8_t(v >> 24), at[1] = std::uint8_t(v >> 16), at[2] = std::uint8_t(v >> 8),
    at[3] = std::uint8_t(v);
}

// A one-row sheet of name under its registered schema.
void addOneRowSheet(const char* name) {
    const ds::ResidentSchema* schema = ds::findResidentSchema(name);
    if (schema == nullptr) return;
    std::string text = std::string("sheet ") + name + "\nversion " + std::to_string(schema->version) + "\n";
    std::string row = "row only";
    if (schema->descriptorCount > 0) {
        for (std::uint32_t i = 0; i < schema->descriptorCount; ++i) {
            text += std::string("field ") + schema->descriptors[i] + "\n";
            row += schema->descriptors[i][0] == 's' ? " a" : " 0";
        }
    } else {
        for (std::uint32_t k = 0; k < schema->recordSize / 4; ++k) {
            text += "field uW" + std::to_string(k) + "\n";
            row += " 0";
        }
    }
    text += row + "\n";
    pack::KvqSheet sheet;
    std::string error;
    std::vector<std::uint8_t> bytes;
    if (!pack::parseKvqText(text, &sheet, &error) || !pack::buildKvq(sheet, false, &bytes, &error)) return;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager::instance()->addSheet(FixedName::fromText(name), FixedName{}, package,
                                               std::uint32_t(bytes.size()), schema->schema(), false);
}

scene::SceneDataSheet* dataSheet() {
    static scene::SceneDataSheet* sheet = [] {
        initDebugLog();
        ds::DatasheetManager::createInstance();
        addOneRowSheet("r_vireo");
        for (std::int32_t i = 0; i < scene::SceneDataSheet::kTableCount; ++i)
            addOneRowSheet(scene::SceneDataSheet::tableName(i));
        return new scene::SceneDataSheet;
    }();
    return sheet;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kMaxArea = 2 * std::size_t(scene::SceneDataSheet::kSaveFixedSize);
    if (size > kMaxArea) size = kMaxArea;
    scene::SceneDataSheet* sheet = dataSheet();
    sheet->clearNpcTables();
    // One header, the area, zeros to a multiple of 16, then the 32-byte tail.
    const std::size_t total = ((32 + size + 15) & ~std::size_t(15)) + 32;
    ImageCreator creator;
    creator.image.assign(total, 0);
    FixedName name{};
    scene::SceneDataSheet::getSaveName(&name);
    std::memcpy(creator.image.data(), name.chars, FixedName::kSize);
    putBe32(creator.image.data() + 16, 1);
    putBe32(creator.image.data() + 20, 1);
    putBe32(creator.image.data() + 28, std::uint32_t(size));
    if (size > 0) std::memcpy(creator.image.data() + 32, data, size);
    creator.registerSerializer(sheet);
    creator.load();
    creator.unregisterSerializer(sheet);
    sheet->clearNpcTables();
    return 0;
}
