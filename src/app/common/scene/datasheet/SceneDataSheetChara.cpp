// The data sheet's character and decoration look-ups: fields of "r_charaspec" by the
// registered layout, the family row they name and the decoration flag word.
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <cstring>

namespace vireo::scene {
namespace {

// Answers questions about characters and decorations from sheet rows found by name. Row look-ups
// by name go through findRow, which gets the sheet from table and refuses records too short for
// the words its caller intends to read. Fields of "r_charaspec" are located by descriptor text in
// a layout parsed once, while the other sheets are read at fixed word positions. A family answer
// for a character takes two hops: the spec row gives a family name, and that name finds the family
// row.
constexpr std::int32_t kTableCharaSpec = 1;
constexpr std::int32_t kTableSdMasts = 2;
constexpr std::int32_t kTableGimmickState = 16;
constexpr std::int32_t kTableAiSpec = 15;
constexpr std::int32_t kTableCharaFamily = 7;
constexpr std::int32_t kTableAttrEffect = 3;
constexpr std::int32_t kTableDecoration = 54;
constexpr std::int32_t kTableEnhance = 19;
// The family kind is byte 35 of a family record (the top byte of word 8).
constexpr std::uint32_t kFamilyKindWord = 8, kFamilyKindShift = 24, kFamilyKindMask = 0x1f;
constexpr std::uint32_t kDecorationFlagWord = 8;
// The family's r_sdmasts key: word 1 holds the offset of its text.
constexpr std::uint32_t kFamilySoundWord = 1;
// The family's foot-sound racial type: the low six bits of word 2, a word no other family
// field uses.
constexpr std::uint32_t kFamilyRacialWord = 2, kFamilyRacialMask = 0x3f;

// A current data sheet has the last word: when its getTable gives null, the manager is not tried.
// Without a current sheet the same index is turned into a table name, so the index constants serve
// both routes.
ds::Datasheet* table(std::int32_t index) {
    if (SceneDataSheet* current = getCurrentDataSheet()) return current->getTable(index);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    return manager != nullptr ? manager->find(FixedName::fromText(SceneDataSheet::tableName(index)))
                              : nullptr;
}

// The row of name whose record holds at least words 32-bit words; null otherwise.
const std::uint8_t* findRow(std::int32_t index, const FixedName& name, std::uint32_t words) {
    ds::Datasheet* sheet = table(index);
    // Empty names stop here. A spec whose family or effect-set text is missing therefore ends as a
    // null row in the second look-up, with no test of its own in the callers.
    if (sheet == nullptr || !sheet->hasBody() || name.isEmpty()) return nullptr;
    // The record size is in bytes. A caller that reads word 8 passes 9 words, so records under 36
    // bytes are refused. With words at 0, as after a failed layout parse, the length test passes
    // and field look-ups are what fail.
    if (sheet->body().recordSize() < words * 4) return nullptr;
    return sheet->findRecord(name);
}

// The registered layout of "r_charaspec", laid out once.
class CharaSpecLayout {
public:
    // A missing schema, more than 128 descriptors or a parse result of zero or less leaves count_
    // and words_ at 0. The object stays usable: find then returns null for whatever it is asked.
    CharaSpecLayout() {
        const ds::ResidentSchema* schema = ds::findResidentSchema("r_charaspec");
        if (schema == nullptr || schema->descriptors == nullptr || schema->descriptorCount > kMaxFields)
            return;
        const std::int32_t words =
            ds::parseFieldLayouts(schema->descriptors, schema->descriptorCount, fields_);
        // The members that find relies on are set after the parse has succeeded, so a partly
        // filled fields_ is not searched.
        if (words > 0) {
            descriptors_ = schema->descriptors;
            count_ = schema->descriptorCount;
            words_ = std::uint32_t(words);
        }
    }
    // The field of a whole descriptor ("s12ModelResourceName"); null when absent.
    const ds::FieldLayout* find(const char* descriptor) const {
        // Descriptors are compared whole, prefix included, so "u9Scale" does not match
        // "u9ScaleRnd". Entry i of fields_ belongs to descriptor i.
        for (std::uint32_t i = 0; i < count_; ++i)
            if (std::strcmp(descriptors_[i], descriptor) == 0) return &fields_[i];
        return nullptr;
    }
    std::uint32_t words() const { return words_; }

private:
    // Capacity of fields_. Raising the number of columns past it makes the constructor reject the
    // whole schema, not just the extra columns.
    static constexpr std::uint32_t kMaxFields = 128;
    const char* const* descriptors_ = nullptr;
    ds::FieldLayout fields_[kMaxFields] = {};
    std::uint32_t count_ = 0;
    std::uint32_t words_ = 0;
};

const CharaSpecLayout& charaSpecLayout() {
    // Built on the first call and kept. A schema that cannot be found at that moment stays absent
    // for later calls too, so the schema must be registered before the first character look-up.
    static const CharaSpecLayout layout;
    return layout;
}

// The text of a sized string field of the spec's row; empty when the row, the field or the
// text is missing.
FixedName rowText(const std::uint8_t* row, const char* fieldName) {
    const ds::FieldLayout* field = charaSpecLayout().find(fieldName);
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (row == nullptr || field == nullptr || field->column < 0 || manager == nullptr) return FixedName{};
    // A string field stores an index, not the text. The manager resolves it together with the row
    // and the column, which is why a field with a negative column was turned away above.
    const std::int32_t index = std::int32_t(ds::readFieldRaw(row, *field));
    return FixedName::fromText(manager->getString(row, field->column, index));
}

FixedName specText(const FixedName& charaSpec, const char* fieldName) {
    // A null row needs no test here, because rowText turns it into an empty name.
    return rowText(findRow(kTableCharaSpec, charaSpec, charaSpecLayout().words()), fieldName);
}

}  // namespace

void SceneDataSheet::getModelResourceId(FixedName* out, const FixedName& charaSpec) {
    // The output is overwritten even when the look-up fails, so a missing spec gives an empty
    // name, not the caller's earlier value.
    if (out != nullptr) *out = specText(charaSpec, "s12ModelResourceName");
}

bool SceneDataSheet::getModelScale(const FixedName& charaSpec, std::uint32_t* scale, std::uint32_t* scaleRnd) {
    // Both outputs are cleared before the first exit, so a false return leaves zeros. A true
    // return means that the row exists; a scale can still be 0 when its field is absent from the
    // layout.
    if (scale != nullptr) *scale = 0;
    if (scaleRnd != nullptr) *scaleRnd = 0;
    const CharaSpecLayout& layout = charaSpecLayout();
    const std::uint8_t* row = findRow(kTableCharaSpec, charaSpec, layout.words());
    if (row == nullptr) return false;
    const ds::FieldLayout* s = layout.find("u9Scale");
    const ds::FieldLayout* r = layout.find("u9ScaleRnd");
    if (scale != nullptr && s != nullptr) *scale = std::uint32_t(ds::readFieldRaw(row, *s));
    if (scaleRnd != nullptr && r != nullptr) *scaleRnd = std::uint32_t(ds::readFieldRaw(row, *r));
    return true;
}

FixedName SceneDataSheet::getWeaponSpec(const FixedName& charaSpec, std::int32_t kind) {
    static const char* const kWeaponFields[4] = {"s10WeaponSpec0", "s10WeaponSpec1", "s10WeaponSpec2",
                                                 "s10WeaponSpec3"};
    // Guards the four-entry array below; kinds outside 0 to 3 give an empty name.
    if (kind < 0 || kind > 3) return FixedName{};
    return specText(charaSpec, kWeaponFields[kind]);
}

std::int32_t SceneDataSheet::getCharaModelKind(const FixedName& charaSpec) {
    const FixedName family = specText(charaSpec, "s12FamilyResName");
    const std::uint8_t* row = findRow(kTableCharaFamily, family, kFamilyKindWord + 1);
    if (row == nullptr) return -1;
    // With word 8 equal to 0x23000000, the shift gives 0x23 and the mask leaves 3. Results lie in
    // 0 to 31, so the -1 for a missing spec or family cannot be mistaken for a kind.
    return std::int32_t((ds::readRecordWord(row, kFamilyKindWord) >> kFamilyKindShift) & kFamilyKindMask);
}

// The return value separates a missing row from a row whose flag word is 0, since flags is 0 in
// both cases.
bool SceneDataSheet::findDecorationFlags(const FixedName& name, std::uint32_t* flags) {
    if (flags != nullptr) *flags = 0;
    const std::uint8_t* row = findRow(kTableDecoration, name, kDecorationFlagWord + 1);
    if (row == nullptr) return false;
    if (flags != nullptr) *flags = ds::readRecordWord(row, kDecorationFlagWord);
    return true;
}

void SceneDataSheet::getMaterialEffectNames(const FixedName& charaSpec, std::int32_t material, FixedName* first,
                                            FixedName* second) {
    // On this exit, and when the row is missing, first and second keep what they held. Callers
    // that need a defined result must set them beforehand.
    if (material < 0 || material >= kMaterialCount) return;
    const FixedName set = specText(charaSpec, "s10sFootAttr");
    ds::Datasheet* sheet = table(kTableAttrEffect);
    // The record holds kMaterialCount words for the first names, followed by as many for the
    // second names. Asking for twice the count covers the highest word read below, material +
    // kMaterialCount.
    const std::uint8_t* row = findRow(kTableAttrEffect, set, 2 * kMaterialCount);
    if (row == nullptr || sheet == nullptr) return;
    // The row is whole words, each the offset of its name in the sheet's text (0: none).
    auto text = [&](std::int32_t column) {
        const std::uint32_t offset = ds::readRecordWord(row, std::uint32_t(column));
        return offset == 0 ? FixedName{} : FixedName::fromText(sheet->text(offset));
    };
    if (first != nullptr) *first = text(material);
    if (second != nullptr) *second = text(material + kMaterialCount);
}

bool SceneDataSheet::hasCharaSheets() {
    ds::Datasheet* spec = table(kTableCharaSpec);
    ds::Datasheet* family = table(kTableCharaFamily);
    return spec != nullptr && spec->hasBody() && family != nullptr && family->hasBody();
}

const std::uint8_t* SceneDataSheet::findCharaSpecRow(const FixedName& name) {
    return findRow(kTableCharaSpec, name, charaSpecLayout().words());
}

const std::uint8_t* SceneDataSheet::findCharaFamilyRow(const FixedName& name) {
    // The length is checked up to word 8 only. Code that reads further into a family record needs
    // its own larger request, as getCharaFamilyJumpWords makes.
    return findRow(kTableCharaFamily, name, kFamilyKindWord + 1);
}

std::int32_t SceneDataSheet::getCharaFamilyJumpWords(const FixedName& charaSpec, std::uint32_t* jumpWord,
                                                    std::uint32_t* gravityWord) {
    constexpr std::uint32_t kJumpWord = 5, kGravityWord = 12;
    const std::uint8_t* spec = findRow(kTableCharaSpec, charaSpec, charaSpecLayout().words());
    // The result tells the failures apart: 1 for no spec row, 2 for no family row, 0 for success.
    // The outputs are written on success alone, and both pointers must then be valid.
    if (spec == nullptr) return 1;
    // Word 12 is the furthest one read, so 13 words are required even though the jump word sits at
    // 5.
    const std::uint8_t* family = findRow(kTableCharaFamily, rowText(spec, "s12FamilyResName"), kGravityWord + 1);
    if (family == nullptr) return 2;
    *jumpWord = ds::readRecordWord(family, kJumpWord);
    *gravityWord = ds::readRecordWord(family, kGravityWord);
    return 0;
}

const std::uint8_t* SceneDataSheet::findSdMastsRow(const FixedName& name) {
    // One word is all that is checked, so a caller reading beyond word 0 must know the record is
    // longer.
    return findRow(kTableSdMasts, name, 1);
}

ds::Datasheet* SceneDataSheet::getFatAdjustSheet() { return table(kTableEnhance); }

const std::uint8_t* SceneDataSheet::findAiSpecRow(const FixedName& name) {
    return findRow(kTableAiSpec, name, 1);
}

const std::uint8_t* SceneDataSheet::findGimmickStateRow(const FixedName& name) {
    // Asking for 17 words makes words 0 to 16 readable in the returned row.
    return findRow(kTableGimmickState, name, 17);
}

FixedName SceneDataSheet::getFamilySoundRowName(const std::uint8_t* familyRow) {
    ds::Datasheet* family = table(kTableCharaFamily);
    // The row must belong to the family sheet in use now. Its word is an offset into that sheet's
    // own text, so a row from another sheet would select unrelated characters.
    if (familyRow == nullptr || family == nullptr || !family->contains(familyRow)) return FixedName{};
    return FixedName::fromText(family->text(ds::readRecordWord(familyRow, kFamilySoundWord)));
}

std::uint32_t SceneDataSheet::getFamilyFootSeRacialType(const std::uint8_t* familyRow) {
    ds::Datasheet* family = table(kTableCharaFamily);
    if (familyRow == nullptr || family == nullptr || !family->contains(familyRow)) return 0;
    // Keeps 0 to 63: a word of 0x145 gives 5. A refused row also gives 0, so the result alone does
    // not show whether the row was accepted.
    return ds::readRecordWord(familyRow, kFamilyRacialWord) & kFamilyRacialMask;
}

FixedName SceneDataSheet::getCharaSpecRowText(const std::uint8_t* row, const char* field) {
    // The row has to be an "r_charaspec" row, because its field is located with that table's
    // layout.
    return rowText(row, field);
}

std::int64_t SceneDataSheet::getCharaSpecRowValue(const std::uint8_t* row, const char* fieldName) {
    const ds::FieldLayout* field = charaSpecLayout().find(fieldName);
    // A stored 0, a null row and an unknown field give the same result.
    return row != nullptr && field != nullptr ? ds::readFieldRaw(row, *field) : 0;
}

float SceneDataSheet::getCharaSpecRowFloat(const std::uint8_t* row, const char* fieldName) {
    const ds::FieldLayout* field = charaSpecLayout().find(fieldName);
    if (row == nullptr || field == nullptr) return 0.0f;
    const double raw = double(ds::readFieldRaw(row, *field));
    // Fixed-point fields are divided by their divisor, so raw 150 with divisor 100 gives 1.5;
    // divisor 0 marks a plain value. The division is done in double and narrowed once at the end.
    return float(field->divisor != 0 ? raw / double(field->divisor) : raw);
}

}  // namespace vireo::scene
