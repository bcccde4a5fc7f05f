// The placed-sound and placed-effect rows of the scene pack: which placed sound and effect
// instances a map block lists.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace vireo::scene {

namespace {

constexpr const char kSoundObjList[] = "sc_soundobjlist";
constexpr const char kVfxObjList[] = "sc_vfxobjlist";

// The columns' places in a record, laid out once from the field table the loader maps with.
const ds::FieldLayout* soundColumns() {
    static ds::FieldLayout layouts[ds::schema::kSoundObjListColumns];
    // A function-local static is initialised once, even with several threads calling, so the
    // layouts are filled by the first call and only read afterwards. If the parse yields no
    // columns, every call returns null.
    static const bool ready = ds::parseFieldLayouts(ds::schema::kSoundObjListFields,
                                                    std::uint32_t(std::size(ds::schema::kSoundObjListFields)),
                                                    layouts) > 0;
    return ready ? layouts : nullptr;
}

const ds::FieldLayout* effectColumns() {
    static ds::FieldLayout layouts[ds::schema::kVfxObjListColumns];
    static const bool ready = ds::parseFieldLayouts(ds::schema::kVfxObjListFields,
                                                    std::uint32_t(std::size(ds::schema::kVfxObjListFields)),
                                                    layouts) > 0;
    return ready ? layouts : nullptr;
}

}  // namespace

// Null and an empty string mean different things here. Null says that the column, the sheet, the
// row or the field's place in the record doesn't exist; an empty string says the field is there
// but resolves to no text.
const char* SceneDataSheet::getBlockEffectName(std::int32_t location, std::int32_t block, std::int32_t column) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::FieldLayout* columns = effectColumns();
    if (manager == nullptr || columns == nullptr || column < 0 || column >= ds::schema::kVfxObjListColumns)
        return nullptr;
    const ds::Datasheet* sheet = manager->find(FixedName::fromText(kVfxObjList));
    if (sheet == nullptr || !sheet->hasBody()) return nullptr;
    char row[32];
    // Location 12 and block 3 give "eblk_012_003". The three digits are a minimum width, so larger
    // numbers make the name longer.
    const int n = std::snprintf(row, sizeof row, "eblk_%03d_%03d", int(location), int(block));
    // snprintf returns the length it wanted to write, which can exceed the buffer; the cut at 15
    // keeps the read inside it.
    const std::uint8_t* record = sheet->findRecord(FixedName::fromText(row, std::size_t(n > 15 ? 15 : n)), false);
    if (record == nullptr) return nullptr;
    const ds::FieldLayout& field = columns[column];
    // The layouts come from the built-in field table, while the record size comes from the loaded
    // sheet. A field in word 5 ends at byte 24, so a sheet with shorter records must be refused
    // before the field is read.
    if ((field.word + 1u) * 4u > sheet->schema().recordSize) return nullptr;
    const char* text = sheet->getArrayString(field.column, std::int32_t(ds::readFieldRaw(record, field)));
    return text != nullptr ? text : "";
}

// Returns -1 when the tables or the row can't be found, and 0 when the row exists but its first
// column is empty or the capacity is 0. Otherwise it returns the number of names written; entries
// of out past that count are left as they were.
std::int32_t SceneDataSheet::getBlockSoundNames(std::int32_t map, std::int32_t block, FixedName* out,
                                                std::int32_t capacity) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::FieldLayout* columns = soundColumns();
    if (manager == nullptr || columns == nullptr) return -1;
    const ds::Datasheet* sheet = manager->find(FixedName::fromText(kSoundObjList));
    if (sheet == nullptr || !sheet->hasBody()) return -1;
    char row[32];
    const int n = std::snprintf(row, sizeof row, "sebl_%03d_%03d", int(map), int(block));
    const std::uint8_t* record = sheet->findRecord(FixedName::fromText(row, std::size_t(n > 15 ? 15 : n)), false);
    if (record == nullptr) return -1;
    const std::uint32_t size = sheet->schema().recordSize;
    std::int32_t count = 0;
    // Names are expected to be packed from the first column on. The first empty one ends the list,
    // so a name after a gap isn't returned. A full output buffer ends it too, without telling the
    // caller that more names were left.
    for (std::int32_t i = 0; i < ds::schema::kSoundObjListColumns && count < capacity; ++i) {
        const ds::FieldLayout& column = columns[i];
        // Stops at the first column that ends beyond the loaded record, so nothing is read past
        // the row.
        if ((column.word + 1u) * 4u > size) break;
        const char* text = sheet->getArrayString(column.column, std::int32_t(ds::readFieldRaw(record, column)));
        if (text == nullptr || *text == 0) break;
        // strnlen caps the length handed over at FixedName::kMaxLength, however long the sheet's
        // text is.
        out[count++] = FixedName::fromText(text, strnlen(text, FixedName::kMaxLength));
    }
    return count;
}

}  // namespace vireo::scene
