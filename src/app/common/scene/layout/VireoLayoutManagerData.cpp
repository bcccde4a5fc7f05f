// The game layout manager's readers of the layout data: the unit headers' version check and
// attribute table, and the game data block's operation-group records. Every read is checked
// against the chunk (a libFuzzer target runs them over arbitrary chunks).
#include "app/common/scene/layout/VireoLayoutManager.h"

#include <Kiva/Engine/KivaVfx/Resource/ChunkRelocation.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::scene::Layout {

namespace {
constexpr const char* kReportFile = "src/app/common/scene/layout/VireoLayoutManagerData";
constexpr std::int32_t kNoGroup = 255;
constexpr std::int32_t kOldestUnitVersion = 9;
constexpr std::int32_t kEnvWordsVersion = 11;
constexpr std::uint32_t kRoleLayoutData = 25;
constexpr std::uint32_t kEntrySize = 32;
constexpr std::uint32_t kGroupRecordSize = 16;
}  // namespace

// Bit 0 of the flags wins over the mask, even when the mask has bits set. Otherwise the scan goes
// up from bit 0: a mask of 0x28 (bits 3 and 5) gives 3.
std::int32_t VireoLayoutManager::attributeGroup(const SceneAttributeEntry& entry) {
    if (entry.flags & 1u) return entry.groupId;
    for (std::int32_t bit = 0; bit < 32; ++bit)
        if (entry.groupMask & (1u << bit)) return bit;
    return kNoGroup;
}

void VireoLayoutManager::onUnitHeader(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& chunk,
                                      std::uint32_t first, std::uint32_t second) {
    std::uint32_t v1 = 0, v2 = 0;
    // Offsets near 2^32 would wrap to the chunk's start: a header must lie inside the chunk.
    const bool inside = chunk.Contains(first, 16) && chunk.Contains(second, 16);
    // The range test comes first, so no version is read at a rejected offset. Versions compare as
    // signed: a word with its top bit set counts as older than 9.
    if (!inside || !chunk.U32(first + 12, &v1) || !chunk.U32(second + 12, &v2) ||
        static_cast<std::int32_t>(v1) < kOldestUnitVersion || static_cast<std::int32_t>(v2) < kOldestUnitVersion) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayoutData,
                         ".lybバージョンが古いです。コンバートしなおしてください。");
        return;
    }
    if (attributeCount_ < 0) {
        std::uint8_t count = 0;
        chunk.U8(second + 44, &count);
        // The count byte is signed: 0x7F gives 127 entries, while 0xFF gives -1, which skips both
        // the range check and the loop.
        const std::int32_t n = static_cast<std::int8_t>(count);
        const std::uint32_t table = chunk.Pointer(second + 40);
        attributes_.clear();
        attributeNames_.clear();
        if (n > 0 && chunk.Array(table, static_cast<std::uint32_t>(n), kEntrySize) == nullptr) {
            // Names and bits read past the data would select arbitrary alternatives.
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayoutData,
                             "[Layout] the scene attribute table of %d entries lies outside the layout data; no attributes",
                             n);
            // Zero, not negative, so the table counts as taken and later headers are not searched.
            attributeCount_ = 0;
        } else {
            // Reserved whole, so that no name moves while the entries point at it.
            attributeNames_.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint32_t at = table + static_cast<std::uint32_t>(i) * kEntrySize;
                SceneAttributeEntry e;
                // An entry without a readable name is still added, with a null name, so that
                // indices stay equal to positions in the data; findAttribute passes over it.
                if (const char* name = chunk.Text(chunk.Pointer(at))) {
                    attributeNames_.emplace_back(name);
                    e.name = attributeNames_.back().c_str();
                }
                chunk.U8(at + 4, &e.bit);
                chunk.U8(at + 5, &e.flags);
                chunk.U32(at + 8, &e.groupMask);
                std::uint16_t id = 0;
                chunk.U16(at + 12, &id);
                e.groupId = static_cast<std::int16_t>(id);
                attributes_.push_back(e);
            }
            // A negative count is kept as it is, so attributeCount_ stays below 0 and the next
            // header is tried; a count of 0 ends the search with an empty table.
            attributeCount_ = n < 0 ? n : static_cast<std::int32_t>(attributes_.size());
        }
    }
    if (static_cast<std::int32_t>(v1) >= kEnvWordsVersion && static_cast<std::int32_t>(v2) >= kEnvWordsVersion &&
        chunk.Contains(std::uint64_t(first) + 64, 8) && chunk.Contains(std::uint64_t(second) + 64, 8)) {
        // The layout data is the resource's own copy, written in place like the record conversions.
        auto* base = const_cast<std::uint8_t*>(chunk.Base());
        // memmove, since the two 8-byte ranges can overlap when the headers lie close together. It
        // follows the table reading, so names taken from this pair are copied before the write can
        // touch them.
        std::memmove(base + std::uint64_t(first) + 64, base + std::uint64_t(second) + 64, 8);
    }
}

std::int32_t VireoLayoutManager::findAttribute(const char* name) const {
    if (name == nullptr) return -1;
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].name != nullptr && std::strcmp(attributes_[i].name, name) == 0) return std::int32_t(i);
    return -1;
}

std::int32_t VireoLayoutManager::getAttributeBit(std::int32_t index) const {
    return index >= 0 && std::size_t(index) < attributes_.size() ? attributes_[std::size_t(index)].bit : -1;
}

// The -1 of a bad index becomes mask 0, so findAttribute's result can be passed in untested. The
// bit number wraps at 32: 35 & 31 is 3, giving 0x8.
std::uint32_t VireoLayoutManager::getAttributeMask(std::int32_t index) const {
    const std::int32_t bit = getAttributeBit(index);
    return bit < 0 ? 0u : 1u << (static_cast<std::uint32_t>(bit) & 31u);
}

void VireoLayoutManager::bindGameData(const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView& chunk,
                                      std::uint32_t block) {
    std::uint8_t version = 0;
    chunk.U8(block + 12, &version);
    gameDataByte_ = version;
    // Keeps a bare pointer and length, not a copy, so the chunk's memory must stay in place until
    // the groups are built. groupsBuilt_ is left alone: a block bound after the first group query
    // changes the version byte but not the groups.
    gameDataBase_ = chunk.Base();
    gameDataLength_ = chunk.Length();
    gameDataBlock_ = block;
}

void VireoLayoutManager::buildOperationGroups() {
    if (groupsBuilt_) return;
    // Set before the checks, so that a build without a block or with a bad table is not tried or
    // reported again; the list then stays empty.
    groupsBuilt_ = true;
    if (gameDataBase_ == nullptr) return;
    const ::Varn::Kiva::Engine::KivaVfx::Resource::ChunkView chunk(gameDataBase_, gameDataLength_);
    std::uint8_t count = 0;
    chunk.U8(gameDataBlock_ + 52, &count);
    const std::uint32_t records = chunk.Pointer(gameDataBlock_ + 48);
    if (count == 0) return;
    if (chunk.Array(records, count, kGroupRecordSize) == nullptr) {
        // Names and ids read past the data would switch arbitrary instances.
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleLayoutData,
                         "[Layout] the %u operation groups lie outside the layout data; no groups",
                         static_cast<unsigned>(count));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = records + kGroupRecordSize * i;
        OperationGroup group;
        const char* name = chunk.Text(chunk.Pointer(at));
        group.name = FixedName::fromText(name != nullptr ? name : "");
        std::uint8_t low = 0, flags = 0, high = 0;
        chunk.U8(at + 4, &low);
        chunk.U8(at + 5, &flags);
        chunk.U8(at + 6, &high);
        // The two id bytes lie on either side of the flags and join unsigned: high 0x01 and low
        // 0x2C give 300.
        group.id = std::int32_t(high) << 8 | low;
        group.operable = (flags & 1u) != 0;
        groups_.push_back(group);
    }
}

std::int32_t VireoLayoutManager::operationGroupCount() {
    buildOperationGroups();
    return static_cast<std::int32_t>(groups_.size());
}

std::int32_t VireoLayoutManager::findOperationGroup(const FixedName& name) {
    buildOperationGroups();
    // The bytes after the terminator count too, so the caller's name must be padded the way
    // FixedName::fromText pads it. Of groups with equal names the first is found.
    for (std::size_t i = 0; i < groups_.size(); ++i)
        if (std::memcmp(groups_[i].name.chars, name.chars, sizeof name.chars) == 0) return std::int32_t(i);
    return -1;
}

const VireoLayoutManager::OperationGroup& VireoLayoutManager::getOperationGroup(std::int32_t index) {
    buildOperationGroups();
    // The -1 that findOperationGroup gives for an unknown name stops the program here, so callers
    // must test it first.
    if (index < 0 || std::size_t(index) >= groups_.size())
        plat::os::fatal("[Layout] operation group %d of %d", index, static_cast<int>(groups_.size()));
    return groups_[std::size_t(index)];
}

}  // namespace vireo::scene::Layout
