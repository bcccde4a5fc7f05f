// A reference to one data sheet the database reads by name ("r_itemwp", "r_item",
// "r_monsbk", ...): its rows by index or name, fields by the registered layout. A sheet that
// is missing, or whose records are shorter than the registered layout, is no sheet.
#pragma once
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetRegistry.h>

#include <cstring>

namespace vireo::db {

template <const auto& Descriptors>
class DatasheetRef {
public:
    explicit DatasheetRef(const char* name) {
        ds::DatasheetManager* manager = ds::DatasheetManager::instance();
        const ds::ResidentSchema* schema = ds::findResidentSchema(name);
        sheet_ = manager != nullptr ? manager->find(FixedName::fromText(name)) : nullptr;
        // Records shorter than the registered layout would be read past their end.
        if (sheet_ != nullptr &&
            (!sheet_->hasBody() || schema == nullptr || sheet_->body().recordSize() < schema->recordSize))
            sheet_ = nullptr;
    }
    bool ok() const { return sheet_ != nullptr; }
    std::int32_t count() const { return sheet_ != nullptr ? sheet_->getCount(false) : 0; }
    const std::uint8_t* row(std::int32_t i) const { return sheet_->getRecordById(i, false); }
    const std::uint8_t* find(const FixedName& name) const {
        return sheet_ != nullptr && !name.isEmpty() ? sheet_->findRecord(name, false) : nullptr;
    }
    FixedName rowName(std::int32_t i) const {
        FixedName n{};
        sheet_->getRowNameById(&n, i, false);
        return n;
    }
    FixedName nameOf(const std::uint8_t* record) const {
        FixedName n{};
        sheet_->findRowNameByRecord(&n, record, false);
        return n;
    }
    static const SheetFields& layouts() {
        static const SheetFields f(Descriptors, std::uint32_t(sizeof(Descriptors) / sizeof(Descriptors[0])));
        return f;
    }
    static std::uint32_t u(const std::uint8_t* r, std::size_t i) {
        return field::readUnsigned(r, layouts()[i]);
    }
    FixedName text(const std::uint8_t* r, std::size_t i) const {
        return field::toName(sheet_->text(ds::readRecordWord(r, layouts()[i].word)));
    }

    // The row of name, else of name with each of the prefix characters 'x', 'y', 'z' before
    // it; a row that accept refuses counts as missing.
    template <class Accept>
    const std::uint8_t* findRecordWithPrefixes(const FixedName& name, Accept accept) const {
        const std::uint8_t* row = find(name);
        if (row != nullptr && accept(row)) return row;
        char text[FixedName::kSize + 1] = {};
        for (char prefix : {'x', 'y', 'z'}) {
            text[0] = prefix;
            std::memcpy(text + 1, name.chars, FixedName::kMaxLength);
            row = find(FixedName::fromText(text));
            if (row != nullptr && accept(row)) return row;
        }
        return nullptr;
    }
    const std::uint8_t* findRecordWithPrefixes(const FixedName& name) const {
        return findRecordWithPrefixes(name, [](const std::uint8_t*) { return true; });
    }

private:
    ds::Datasheet* sheet_ = nullptr;
};

}  // namespace vireo::db
