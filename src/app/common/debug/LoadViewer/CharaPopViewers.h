// The character population pages: the population's entries with their spec, weight, step and
// flags (CharaPopInfo), its characters' resource sets with their full and own memory cost
// (CharaPopResource, over a work table of the resources counted so far) and the single
// resources with their references and sizes (CharaSimpleResource). Sizes in KiB. Main thread,
// in the viewer pass.
#pragma once
#include <cstdint>

#include <app/common/debug/LoadViewer/Component.h>
#include <app/common/field/FieldCharaPopManager.h>

namespace vireo::debug::LoadViewer {

class CharaPopInfo : public Pane {
public:
    static constexpr std::int32_t kEntries = 300;
    CharaPopInfo();
    ~CharaPopInfo() override;
    void update() override;
    void draw() override;
    std::int32_t count() const { return count_; }
    const field::CharaPopEntry& entry(std::int32_t i) const { return entries_[i]; }
    std::int32_t page = 0;
    std::int32_t rowsPerPage = 16;
    std::int32_t listFlag = 0;
    std::int32_t mode = 0;  // 1 by weight; 2 the selected row marked
    std::int32_t selectedRow = 0;
    FixedName selectedName{};

private:
    [[maybe_unused]] std::int32_t spare_ = 16;
    std::int32_t count_ = 0;
    field::CharaPopEntry entries_[kEntries];
};

// The resources one update of the resource-set page has counted: their sizes, type and name.
class TempResourceList {
public:
    static constexpr std::int32_t kEntries = 512;
    struct Entry {
        std::int32_t mainBytes, videoBytes, type;
        FixedName name;
    };
    // The entry of that name and type, or null.
    const Entry* find(const FixedName& name, std::int32_t type) const;
    // False, recording nothing, once the table is full.
    bool add(const FixedName& name, std::int32_t type, std::int32_t mainBytes, std::int32_t videoBytes);
    std::int32_t count() const { return count_; }

private:
    std::int32_t count_ = 0;
    Entry entries_[kEntries];
};

class CharaPopResource : public Pane {
public:
    static constexpr std::int32_t kEntries = 128;
    struct Totals {
        std::int64_t fullMain, fullVideo, ownMain, ownVideo;
    };
    CharaPopResource();
    ~CharaPopResource() override;
    void update() override;
    void draw() override;
    std::int32_t count() const { return count_; }
    const field::CharaResourceSet& set(std::int32_t i) const { return sets_[i]; }
    const Totals& totals(std::int32_t i) const { return totals_[i]; }
    std::int32_t page = 0;
    std::int32_t rowsPerPage = 10;

private:
    std::int32_t count_ = 0;
    field::CharaResourceSet sets_[kEntries];
    Totals totals_[kEntries] = {};
};

class CharaSimpleResource : public Pane {
public:
    static constexpr std::int32_t kEntries = 256;
    CharaSimpleResource();
    ~CharaSimpleResource() override;
    void update() override;
    void draw() override;
    std::int32_t count() const { return count_; }
    std::int32_t page = 0;
    std::int32_t rowsPerPage = 10;

private:
    std::int32_t count_ = 0;
    field::CharaResourceEntry entries_[kEntries];
};

namespace testing {
// The population manager the pages read instead of the field's (null: the field's again).
void setCharaPopManager(const field::FieldCharaPopManager* manager);
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
