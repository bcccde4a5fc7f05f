/*
 * Checks a binary block of GUI resources, adjusts it in place and builds live object trees from
 * it. Construction walks the offsets and counts, converts the block, walks it again, then indexes
 * root components and parts by id; a block that fails either walk is dropped, and lookups then
 * answer null or 0. createPartsFrom picks a run of component records, measures each to find its
 * tail and hands it to buildRecord, which attaches it to the tree made so far. Reads after
 * construction are unchecked and rest on those walks, so the block must not change later.
 * Primitives keep pointers into the block, which must outlive them.
 */
#include <app/common/gui/load/GuiResourceProvider.h>

#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveNineGrid.h>
#include <app/common/gui/core/GuiActionObject.h>
#include <app/common/gui/manager/GuiManager.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Map.h>

#include <cinttypes>
#include <cstring>
#include <new>
#include <vector>

namespace vireo::gui {
namespace {

using Varn::Kiva::Engine::Vfx::Common::Map::UsIntMap;

[[maybe_unused]] constexpr std::uint32_t kReportRole = 10;  // quiet in the fuzz build
// The head sizes are also where the 4-byte offset lists begin: action offsets at 0x70 of a
// component, track offsets at 0x20 of an action, key offsets at 0x10 of a track. The offsets count
// from the start of the block, not from the record.
constexpr std::uint32_t kComponentHead = 0x70;
constexpr std::uint32_t kActionHead = 0x20;
constexpr std::uint32_t kTrackHead = 0x10;
constexpr std::uint32_t kKeySize = 32;
constexpr std::uint32_t kPartHead = 16;
constexpr std::uint32_t kTextStyleSize = 48;
// 180 divided by single-precision pi (3.14159274), so a float key holding that pi becomes 180. The
// usual 57.29577951 differs in the eighth digit.
constexpr double kRadiansToDegrees = 57.29577791868205;

enum ComponentType : std::uint32_t { kPrimitive, kFrame, kButton, kCursor, kPartsSet, kTextLabel, kFontLabel };
// Numbers 4 and 6 have no case: partDataSize asks for no data and createComponent answers null, so
// a block holding such parts still passes validate.
enum PartType : std::uint32_t { kImage = 0, kEffect = 1, kText = 2, kScroll = 3, kNineGrid = 5, kArc = 7 };

// 17 becomes 32 while 32 stays 32. The sum is 64-bit, so an offset near the top of the 32-bit
// range does not wrap to a small one.
std::uint64_t round16(std::uint64_t v) { return (v + 15) & ~std::uint64_t(15); }

struct NameId {
    const char* name;
    std::uint32_t id;
};
// Several names may share an id, as in, nor_in and show do with 1, so an id cannot be turned back
// into its name. Id 0 must stay free because the lookup answers it for an unknown name.
constexpr NameId kActionNames[] = {
    {"in", 1}, {"nor_in", 1}, {"show", 1}, {"loop", 2}, {"nor_loop", 2}, {"out", 3}, {"nor_out", 3}, {"hide", 3},
    {"decide", 5}, {"push", 6}, {"select", 6}, {"sel_blue", 6}, {"unselect", 8}, {"weak_in", 14},
    {"loading", 20}, {"ag_in", 27}, {"ag_loop", 28}, {"ag_out", 29}, {"saisettei_in", 30},
    {"in_blue", 31}, {"loop_blue", 32}, {"out_blue", 33}, {"in_green", 34}, {"loop_green", 35},
    {"out_green", 36}, {"in_orange", 37}, {"loop_orange", 38}, {"out_orange", 39}, {"in_red", 40},
    {"loop_red", 41}, {"out_red", 42}, {"loop_yellow", 43}, {"loop_dblue", 44}, {"loop_deep_blue", 44},
    {"loop_purple", 45}, {"loop_pink", 46}, {"spurt_in", 47}, {"spurt_loop", 48}, {"spurt_out", 49},
    {"field_in", 50}, {"field_loop", 51}, {"field_out", 52}, {"shouhi_loop", 53}, {"in_fade", 54},
    {"out_fade", 55}, {"crack", 56}, {"full", 57}, {"max_in", 57}, {"flash", 58}, {"dark", 59},
    {"select_in", 60}, {"sel_in", 60}, {"select_loop", 61}, {"sel_loop", 61}, {"select_out", 62},
    {"sel_out", 62}, {"battle_in", 63}, {"break", 64}, {"timeout", 65}, {"under1", 65}, {"overwrite", 66},
    {"change_in", 67}, {"action1", 68}, {"change_out", 68}, {"color", 68}, {"blink", 69}, {"max", 69},
    {"time", 69}, {"offset", 70}, {"dispell", 71}, {"muteki", 72}, {"pinch", 72}, {"dying", 73},
    {"dead", 74}, {"in_02", 75}, {"use", 76}, {"qvt_cure", 77}, {"tp_cure", 78}, {"all_max", 79},
    {"clear", 80}, {"decide_up", 81}, {"decide_down", 82}, {"decide_left", 83}, {"decide_right", 84},
    {"decide_l_up", 85}, {"decide_l_down", 86}, {"decide_r_up", 87}, {"decide_r_down", 88},
    {"input", 89}, {"maru", 90}, {"batu", 91}, {"sankaku", 92}, {"sikaku", 93}, {"tame_in", 99},
    {"tame_loop", 100}, {"puzzle_in", 101}, {"puzzle_loop", 102}, {"puzzle_out", 103}, {"on", 104},
    {"gate", 105}, {"list_in", 106}, {"list_out", 107},
};

// The map is placed in memory from the GUI allocator, which is why freeMap runs the destructor by
// hand and returns the memory to the same allocator. Null when the allocation fails.
UsIntMap* makeMap(std::uint32_t capacity) {
    void* memory = GuiMemoryAllocator::allocate(sizeof(UsIntMap));
    return memory != nullptr ? new (memory) UsIntMap(capacity, false) : nullptr;
}
void freeMap(UsIntMap* map) {
    if (map == nullptr) return;
    map->~UsIntMap();
    GuiMemoryAllocator::free(map);
}

}  // namespace

std::uint32_t guiActionIdOfName(const char* name, std::size_t length) {
    // The length test comes first, so memcmp reads no further than length and name needs no ending
    // NUL. Whole names must match, case included: in_blue is not taken for in.
    for (const NameId& entry : kActionNames)
        if (std::strlen(entry.name) == length && std::memcmp(entry.name, name, length) == 0) return entry.id;
    return 0;
}

std::int32_t guiFontLabelFontIndex(std::int32_t selector) {
    static constexpr std::int32_t kMap[] = {0, 6, 7, 8, 9, 22, 23};
    return selector >= 0 && selector <= 6 ? kMap[selector] : 8;
}

std::int32_t guiTextFontSlot(std::int32_t selector) { return selector == 16 ? 1 : selector == 28 ? 2 : 0; }

// Joins the bytes low first, which works at an unaligned offset and on a host of either byte
// order. There is no bounds check: at must lie in a range validate has passed, and block_ must not
// be null.
std::uint32_t GuiResourceProvider::u32(std::size_t at) const {
    const std::uint8_t* p = block_ + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

float GuiResourceProvider::f32(std::size_t at) const {
    std::uint32_t bits = u32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

namespace {

// The walk that both the check and the builds take. Every read is bounded by size.
class BlockWalk {
public:
    BlockWalk(const std::uint8_t* block, std::size_t size) : b_(block), size_(size) {}
    // Subtracting from size_ instead of adding to at keeps the test free of overflow. With size
    // 100, at 96 and length 8 it compares 8 with 4 and refuses.
    bool fits(std::uint64_t at, std::uint64_t length) const { return at <= size_ && length <= size_ - at; }
    std::uint32_t u32(std::uint64_t at) const {
        const std::uint8_t* p = b_ + at;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::uint32_t headerSize() const {
        std::uint32_t version = u32(0x10);
        return version >= 1004 && version <= 1007 ? 144 : 128;
    }
    static std::uint64_t tailSize(std::uint32_t type, std::uint32_t entries) {
        switch (type) {
        case kPrimitive: return 16;
        // The low half of the count word is the number of entries: 0x00020003 means 3 entries and
        // 16 + 48 = 64 bytes. buildRecord cuts the count the same way; if the two differed, its
        // entry loop could read past the checked range.
        case kPartsSet: return 16 + 16 * std::uint64_t(entries & 0xFFFF);
        case kTextLabel:
        case kFontLabel: return kTextStyleSize;
        default: return 0;
        }
    }
    std::uint64_t partDataSize(std::uint32_t type) const {
        switch (type) {
        case kImage: case kScroll: case kArc: return 64;
        case kEffect: return 16;
        // A word of 1 at offset 4 of the block selects short text parts of 16 bytes.
        // createComponent tests the same word before it reads the font selector at 0x18, which the
        // short form does not reach.
        case kText: return u32(0x04) == 1 ? 16 : kTextStyleSize;
        case kNineGrid: return 80;
        default: return 0;
        }
    }
    // Where a record's actions end; checks the actions, tracks and keys on the way. Null
    // field: good; otherwise the field that does not fit.
    const char* measure(std::uint32_t record, std::uint64_t* end) const {
        if (!fits(record, kComponentHead)) return "component offset";
        // Counts are held in 64 bits so that four times a count cannot wrap: 0x40000001 would give
        // 4 in 32 bits and pass the check.
        std::uint64_t actions = u32(record + 0x60);
        if (!fits(record + kComponentHead, 4 * actions)) return "action count";
        std::uint64_t p = round16(record + kComponentHead + 4 * actions);
        for (std::uint64_t a = 0; a < actions; ++a) {
            std::uint32_t action = u32(record + kComponentHead + 4 * a);
            if (!fits(action, kActionHead)) return "action offset";
            std::uint64_t tracks = u32(action + 0x10);
            if (!fits(action + kActionHead, 4 * tracks)) return "track count";
            std::uint64_t lastKeys = 0;
            std::uint32_t lastTrack = 0;
            for (std::uint64_t t = 0; t < tracks; ++t) {
                std::uint32_t track = u32(action + kActionHead + 4 * t);
                if (!fits(track, kTrackHead)) return "track offset";
                std::uint64_t keys = u32(track + 8);
                if (!fits(track + kTrackHead, 4 * keys)) return "key count";
                for (std::uint64_t k = 0; k < keys; ++k)
                    if (!fits(u32(track + kTrackHead + 4 * k), kKeySize)) return "key offset";
                lastTrack = track;
                lastKeys = keys;
            }
            // The keys of an action's last track are taken as the end of its data. For a last
            // track at 0x200 with 3 keys, the offsets end at 0x21C and the keys run from 0x220 to
            // 0x280. An action without tracks adds its 32-byte head to the place reached before.
            p = tracks > 0 ? round16(lastTrack + kTrackHead + 4 * lastKeys) + kKeySize * lastKeys : p + kActionHead;
        }
        *end = p;
        return nullptr;
    }

private:
    const std::uint8_t* b_;
    std::size_t size_;
};

}  // namespace

// On refusal block_ becomes null, which the lookups and builders test for, so a refused provider
// can still be queried and destroyed. The indexes come last because buildIndexes reads through the
// unchecked u32.
GuiResourceProvider::GuiResourceProvider(std::uint8_t* block, std::size_t size, std::uint32_t second,
                                         const char* name)
    : block_(block), size_(size), second_(second) {
    if (block_ == nullptr) return;
    if (!validate(name)) {
        block_ = nullptr;
        return;
    }
    mapPointer();
    // The in-place changes land inside the block, but in a damaged block whose records overlap
    // they may change a count or an offset checked before: check again.
    if (!validate(name)) {
        block_ = nullptr;
        return;
    }
    buildIndexes();
}

GuiResourceProvider::~GuiResourceProvider() {
    freeMap(rootIndex_);
    freeMap(partIndex_);
    free(rootRanges_);
}

// Besides giving the verdict this fills componentTable_, componentCount_, partTable_ and
// partCount_, which the later methods rely on; the second run refreshes them after the in-place
// changes. The do-while lets a failed check jump to the single report at the end.
bool GuiResourceProvider::validate(const char* name) {
    BlockWalk walk(block_, size_);
    const char* bad = nullptr;
    std::uint64_t position = 0;
    do {
        if (!walk.fits(0, 0x14) || !walk.fits(0, walk.headerSize())) {
            bad = "header";
            break;
        }
        componentTable_ = walk.headerSize();
        if (!walk.fits(componentTable_, 16)) {
            bad = "component table";
            break;
        }
        componentCount_ = walk.u32(componentTable_);
        if (!walk.fits(componentTable_ + 16, 4 * std::uint64_t(componentCount_))) {
            bad = "component count";
            break;
        }
        position = round16(componentTable_ + 16 + 4 * std::uint64_t(componentCount_));
        for (std::uint32_t i = 0; i < componentCount_ && bad == nullptr; ++i) {
            std::uint32_t record = walk.u32(componentTable_ + 16 + 4 * std::uint64_t(i));
            std::uint64_t tail = 0;
            bad = walk.measure(record, &tail);
            if (bad != nullptr) break;
            std::uint32_t type = walk.u32(record);
            if (type == kPartsSet) {
                // The count word must lie inside the block before it can size the entries, so a
                // parts set is checked in two steps.
                if (!walk.fits(tail, 16)) {
                    bad = "component tail";
                    break;
                }
                if (!walk.fits(tail, BlockWalk::tailSize(type, walk.u32(tail)))) bad = "parts-set entry count";
            } else if (!walk.fits(tail, BlockWalk::tailSize(type, 0))) {
                bad = "component tail";
            }
            position = round16(tail + BlockWalk::tailSize(type, type == kPartsSet ? walk.u32(tail) : 0));
        }
        // The breaks inside the component loop leave that loop alone, so a failure is picked up
        // here, before position is used to find the part table.
        if (bad != nullptr) break;
        if (!walk.fits(position, 16)) {
            bad = "part table";
            break;
        }
        partTable_ = std::uint32_t(position);
        partCount_ = walk.u32(partTable_);
        if (!walk.fits(partTable_ + 16, 4 * std::uint64_t(partCount_))) {
            bad = "part count";
            break;
        }
        for (std::uint32_t i = 0; i < partCount_; ++i) {
            std::uint32_t part = walk.u32(partTable_ + 16 + 4 * std::uint64_t(i));
            if (!walk.fits(part, kPartHead)) {
                bad = "part offset";
                break;
            }
            if (!walk.fits(part + kPartHead, walk.partDataSize(walk.u32(part)))) {
                bad = "part data";
                break;
            }
        }
    } while (false);
    if (bad == nullptr) return true;
#ifndef VIREO_FUZZ_BUILD  // quiet there: the fuzz build refuses most of its inputs
    if (name != nullptr)
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "[GUI] resource <%s> refused: bad %s", name, bad);
    else
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "[GUI] resource 0x%08" PRIxPTR " refused: bad %s",
                         reinterpret_cast<std::uintptr_t>(block_), bad);
#else
    (void)name;
#endif
    return false;
}

// Turns rotation keys from radians into degrees and widens the words of scrolling images. The word
// at 0x0C is set to 1 to record this, so a second provider on the same block does not convert the
// angles again.
void GuiResourceProvider::mapPointer() {
    if (u32(0x0C) == 1) return;
    // Every place is found before anything is written, the mark too: in a damaged block a
    // record may overlap the header, and a write could change a count the walk still reads.
    std::vector<std::uint32_t> rotationKeys;
    std::vector<std::uint32_t> scrollWords;
    for (std::uint32_t i = 0; i < componentCount_; ++i) {
        std::uint32_t record = u32(componentTable_ + 16 + 4 * std::size_t(i));
        std::uint32_t actions = u32(record + 0x60);
        for (std::uint32_t a = 0; a < actions; ++a) {
            std::uint32_t action = u32(record + kComponentHead + 4 * std::size_t(a));
            std::uint32_t tracks = u32(action + 0x10);
            for (std::uint32_t t = 0; t < tracks; ++t) {
                std::uint32_t track = u32(action + kActionHead + 4 * std::size_t(t));
                std::uint32_t type = u32(track);
                if (type < 6 || type > 8) continue;
                std::uint32_t keys = u32(track + 8);
                for (std::uint32_t k = 0; k < keys; ++k) rotationKeys.push_back(u32(track + kTrackHead + 4 * std::size_t(k)));
            }
        }
    }
    // Each scrolling image is rewritten at its own table offset, whatever the parts before it.
    for (std::uint32_t i = 0; i < partCount_; ++i) {
        std::uint32_t part = u32(partTable_ + 16 + 4 * std::size_t(i));
        // A first word of 0 leaves the part as it is. The 8 rewritten words fill data bytes 0x20
        // to 0x3F, the end of the 64 bytes checked for this type.
        if (u32(part) == kScroll && u32(part + kPartHead + 0x20) != 0) scrollWords.push_back(part + kPartHead + 0x20);
    }
    block_[0x0C] = 1;
    block_[0x0D] = block_[0x0E] = block_[0x0F] = 0;
    for (std::uint32_t key : rotationKeys) {
        float degrees = float(double(f32(key + 4)) * kRadiansToDegrees);
        std::uint32_t bits;
        std::memcpy(&bits, &degrees, sizeof bits);
        for (int b = 0; b < 4; ++b) block_[key + 4 + b] = std::uint8_t(bits >> (8 * b));
    }
    for (std::uint32_t words : scrollWords) {
        // The six words are copied out first because the result overlaps them. Words 1 2 3 4 5 6
        // become 1 2 1 2 3 4 5 6: the first pair is repeated and the rest moves up by 8 bytes.
        std::uint32_t w[6];
        for (int k = 0; k < 6; ++k) w[k] = u32(words + 4 * std::size_t(k));
        const std::uint32_t rewritten[8] = {w[0], w[1], w[0], w[1], w[2], w[3], w[4], w[5]};
        for (int k = 0; k < 8; ++k)
            for (int b = 0; b < 4; ++b) block_[words + 4 * k + b] = std::uint8_t(rewritten[k] >> (8 * b));
    }
}

// Roots are records with parent id -1, and a root's range runs from its own table position up to
// the next root. With parents -1, 0, 0, -1, 5 the ranges are 0 to 3 and 3 to 5, the end not
// included. createPartsFrom can then visit one tree's records instead of the whole table.
void GuiResourceProvider::buildIndexes() {
    auto* printer = Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance();
    for (std::uint32_t i = 0; i < componentCount_; ++i)
        if (std::int32_t(u32(u32(componentTable_ + 16 + 4 * std::size_t(i)) + 8)) == -1) ++rootCount_;
    if (rootCount_ > 0) {
        rootIndex_ = makeMap(rootCount_);
        rootRanges_ = static_cast<RootRange*>(allocate(sizeof(RootRange) * rootCount_));
        if (rootIndex_ == nullptr || rootRanges_ == nullptr) {
            // The map and the ranges are of use as a pair, so losing one drops both. With the root
            // count at 0, createPartsFrom falls back to the whole table.
            freeMap(rootIndex_);
            free(rootRanges_);
            rootIndex_ = nullptr;
            rootRanges_ = nullptr;
            rootCount_ = 0;
        } else {
            printer->Print(3, "GuiResourceProvider::mapPointer() this:0x%08" PRIxPTR " map size: %0.3f KB info size: %0.3f KB",
                           reinterpret_cast<std::uintptr_t>(this), double(rootIndex_->GetNeedMemorySize()) / 1024.0,
                           double(sizeof(RootRange) * rootCount_) / 1024.0);
            std::int32_t current = -1;
            for (std::uint32_t i = 0; i < componentCount_; ++i) {
                std::uint32_t record = u32(componentTable_ + 16 + 4 * std::size_t(i));
                if (std::int32_t(u32(record + 8)) == -1) {
                    ++current;
                    rootRanges_[current].first = i;
                    rootIndex_->Add(u32(record + 4), UsIntMap::Value(current));
                }
                if (current >= 0) rootRanges_[current].end = i + 1;
            }
            rootRanges_[current].end = componentCount_;
        }
    }
    if (partCount_ > 0) {
        // If this map cannot be made, lookups by part id find nothing, while getImagePartByIndex
        // still works because it reads the table itself.
        partIndex_ = makeMap(partCount_);
        if (partIndex_ != nullptr) {
            printer->Print(3, "GuiResourceProvider::mapPointer() this:0x%08" PRIxPTR " parts size: %0.3f KB",
                           reinterpret_cast<std::uintptr_t>(this), double(partIndex_->GetNeedMemorySize()) / 1024.0);
            for (std::uint32_t i = 0; i < partCount_; ++i) {
                std::uint32_t part = u32(partTable_ + 16 + 4 * std::size_t(i));
                // The first part of an id stays.
                partIndex_->Add(u32(part + 4), UsIntMap::Value(part));
            }
        }
    }
}

std::uint32_t GuiResourceProvider::partOffset(std::int32_t partId) const {
    if (block_ == nullptr || partIndex_ == nullptr) return 0;
    UsIntMap::Value value = 0;
    return partIndex_->Get(std::uint32_t(partId), &value) ? std::uint32_t(value) : 0;
}

const std::uint8_t* GuiResourceProvider::findPartData(std::int32_t partId) const {
    std::uint32_t part = partOffset(partId);
    return part != 0 ? block_ + part + kPartHead : nullptr;
}

const std::uint8_t* GuiResourceProvider::findImagePart(std::int32_t partId) const {
    std::uint32_t part = partOffset(partId);
    return part != 0 && u32(part) == kImage ? block_ + part + kPartHead : nullptr;
}

const std::uint8_t* GuiResourceProvider::findNineGridPart(std::int32_t partId) const {
    std::uint32_t part = partOffset(partId);
    return part != 0 && u32(part) == kNineGrid ? block_ + part + kPartHead : nullptr;
}

// Goes by table position, not by id. Null means either past the end or a part that is not an
// image, so a loop over the parts must not stop at the first null.
const std::uint8_t* GuiResourceProvider::getImagePartByIndex(std::uint32_t index) const {
    if (block_ == nullptr || index >= partCount_) return nullptr;
    std::uint32_t part = u32(partTable_ + 16 + 4 * std::size_t(index));
    return u32(part) == kImage ? block_ + part + kPartHead : nullptr;
}

// Does two jobs: it returns the number of bytes from the record to its tail, and it fills object
// with the record's actions when one is given. createPartsFrom passes null to get the length
// alone; buildRecord passes the new object and ignores the length.
std::uint32_t GuiResourceProvider::buildActions(std::uint32_t record, GuiActionObject* object) {
    if (block_ == nullptr) return 0;
    std::uint64_t end = 0;
    BlockWalk(block_, size_).measure(record, &end);  // checked at construction
    if (object != nullptr) {
        std::uint32_t actions = u32(record + 0x60);
        std::vector<GuiKeyTrack> tracks;
        for (std::uint32_t a = 0; a < actions; ++a) {
            std::uint32_t action = u32(record + kComponentHead + 4 * std::size_t(a));
            std::uint32_t count = u32(action + 0x10);
            std::uint32_t flags = u32(action + 0x14);
            if (count == 0 && !(flags & 4)) continue;
            // Names fill their 16 bytes when they have no NUL.
            const char* name = reinterpret_cast<const char*>(block_ + action);
            const void* nul = std::memchr(name, 0, 16);
            std::size_t length = nul != nullptr ? std::size_t(static_cast<const char*>(nul) - name) : 16;
            std::uint32_t id = guiActionIdOfName(name, length);
            // A name missing from kActionNames drops the action without a message, so a new name
            // in the data needs an entry there.
            if (id == 0) continue;
            tracks.clear();
            for (std::uint32_t t = 0; t < count; ++t)
                tracks.emplace_back(block_, u32(action + kActionHead + 4 * std::size_t(t)));
            GuiAction* made = GuiAction::create(id, tracks.data(), count, flags & (kPlayLoop | kPlayPingPong));
            if (made == nullptr) continue;
            std::uint32_t endFrame = u32(action + 0x18);
            if (endFrame != 0) made->endTime = float(endFrame) * kGuiFrameMs;
            object->addAction(made);
        }
    }
    return std::uint32_t(end - record);
}

// Makes the primitive for a part id, or answers null for an unknown id or type. The caller takes
// over the new object, whose data points into the block and is not a copy.
GuiActionObject* GuiResourceProvider::createComponent(std::int32_t partId) {
    std::uint32_t part = partOffset(partId);
    if (part == 0) return nullptr;
    std::size_t data = part + kPartHead;
    auto i32 = [this](std::size_t at) { return std::int32_t(u32(at)); };
    GuiPrimitive* made = nullptr;
    switch (u32(part)) {
    case kImage: {
        auto* rect = new GuiPrimitiveRectangle();
        if (rect == nullptr) return nullptr;
        rect->setImage(block_ + data);
        made = rect;
        break;
    }
    case kEffect: {
        auto* effect = new GuiPrimitive3D();
        if (effect == nullptr) return nullptr;
        char name[17] = {};
        std::memcpy(name, block_ + data, 16);  // a name of 16 bytes keeps no NUL
        effect->playEffect(name, GuiPrimitive3D::kResourceEffectKind);
        made = effect;
        break;
    }
    case kText: {
        auto* text = new GuiPrimitiveText();
        if (text == nullptr) return nullptr;
        if (u32(0x04) == 1)
            text->empty = true;
        else
            text->fontSlot = guiTextFontSlot(i32(data + 0x18));
        made = text;
        break;
    }
    case kScroll: {
        auto* scroll = new GuiPrimitiveScroll();
        if (scroll == nullptr) return nullptr;
        scroll->setImage(block_ + data);
        made = scroll;
        break;
    }
    case kNineGrid: {
        auto* grid = new GuiPrimitiveNineGrid();
        if (grid == nullptr) return nullptr;
        grid->setImage(block_ + data);
        made = grid;
        break;
    }
    case kArc: {
        auto* arc = new GuiPrimitiveArc();
        if (arc == nullptr) return nullptr;
        arc->setImage(block_ + data);
        made = arc;
        break;
    }
    default:
        return nullptr;
    }
    if (made != nullptr) made->data = block_ + data;
    return made;
}

namespace {

// Reads up to byte 0x58 of the record, inside the 0x70-byte head that measure checked. Font labels
// pass false for withScale because their constructor is given the data at 0x10 instead.
void setTransform(GuiActionObject* object, const std::uint8_t* record, bool withScale) {
    auto f = [record](int at) {
        std::uint32_t bits = std::uint32_t(record[at]) | std::uint32_t(record[at + 1]) << 8 |
                             std::uint32_t(record[at + 2]) << 16 | std::uint32_t(record[at + 3]) << 24;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    if (withScale) {
        object->scaleX = f(0x10);
        object->scaleY = f(0x14);
    }
    object->rotation = GuiActionObject::Vector(f(0x20), f(0x24), f(0x28), f(0x2C));
    object->position = GuiActionObject::Vector(f(0x30), f(0x34), f(0x38), f(0x3C));
    object->scalePivotX = f(0x40);
    object->scalePivotY = f(0x44);
    object->rotationPivotX = f(0x50);
    object->rotationPivotY = f(0x54);
    object->flags |= kObjectDirty;
}

}  // namespace

GuiActionObject* GuiResourceProvider::buildRecord(std::uint32_t record, std::uint32_t tail, bool requestedRoot,
                                                  GuiActionObject** root) {
    std::uint32_t type = u32(record);
    std::int32_t id = std::int32_t(u32(record + 4));
    std::int32_t parentId = std::int32_t(u32(record + 8));
    // The parent is searched in the tree built so far, so a parent must stand before its children
    // in the table. A record whose parent is not there yet is left out.
    GuiActionObject* parent = *root != nullptr ? GuiActionObject::findByPartsIdFrom(parentId, *root) : nullptr;
    // A button or cursor can be the root even when it names a parent, which lets createPartsFrom
    // build one by id out of the middle of a tree. A frame with a parent cannot, and a primitive
    // is refused as root even without one.
    bool asRoot = requestedRoot && (parentId < 0 || type == kButton || type == kCursor);
    if (type == kPrimitive) asRoot = false;
    // Past this test parent is not null unless asRoot is set, which the append at the end relies
    // on. A cursor is accepted as a root alone.
    if (!asRoot && (parent == nullptr || type == kCursor)) return nullptr;
    if (type == kFontLabel && id == -1) return nullptr;
    const std::uint8_t* rec = block_ + record;
    GuiActionObject* made = nullptr;
    switch (type) {
    case kPrimitive: {
        made = createComponent(std::int32_t(u32(tail)));
        if (made == nullptr) return nullptr;
        auto* primitive = made->asPrimitive();
        primitive->applyPartsTransform(rec);
        primitive->setSource(block_ + tail);
        break;
    }
    case kFrame:
        made = new GuiFrame();
        if (made != nullptr) setTransform(made, rec, true);
        break;
    case kButton:
        made = new GuiButton();
        break;
    case kCursor:
        made = new GuiCursor();
        break;
    case kPartsSet: {
        auto* set = new GuiPartsSet();
        if (set == nullptr) return nullptr;
        setTransform(set, rec, true);
        PartsSetHeader header;
        header.pieceCount = std::uint16_t(u32(tail));
        header.blendMode = std::int16_t(u32(tail + 4));
        set->allocatePieces(header);
        // The walk checked that the count's records lie in the block.
        for (std::uint32_t e = 0; e < header.pieceCount; ++e) {
            const std::size_t entry = tail + 16 + 16 * std::size_t(e);
            PartsSetPiece piece;
            piece.image = findImagePart(std::int32_t(u32(entry)));
            piece.pieceFlags = u32(entry + 4);
            piece.x = f32(entry + 8);
            piece.y = f32(entry + 12);
            set->setEntry(e, piece);
        }
        made = set;
        break;
    }
    case kTextLabel: {
        auto* label = new GuiTextLabel();
        if (label == nullptr) return nullptr;
        setTransform(label, rec, true);
        label->fontSlot = guiTextFontSlot(std::int32_t(u32(tail + 0x18)));
        label->alignText(std::int32_t(u32(tail + 0x1C)), std::int32_t(u32(tail + 0x10)), std::int32_t(u32(tail + 0x14)));
        std::uint32_t flags = u32(tail + 0x2C);
        // The flag word packs several settings: bit 0 gives text options 0x18, bit 1 adds label
        // option 0x20, and bits 2 to 5 hold an alignment code. 0x0D thus means options 0x18 and
        // code 3. A code of 0 leaves the label's own value.
        label->textOptions = (flags & 1) ? 0x18 : 0;
        if (flags & 2) label->labelOptions |= 0x20;
        if ((flags >> 2) & 0xF) label->alignmentCode = (flags >> 2) & 0xF;
        for (int c = 0; c < 3; ++c) argbToRgba(u32(tail + 0x20 + 4 * c), label->colors[c]);
        made = label;
        break;
    }
    case kFontLabel: {
        // The sheet is the resource slot the record's sheet number names; null while that
        // resource is not loaded (the label then lays out nothing and says so once).
        const std::int32_t slot = guiFontLabelFontIndex(std::int32_t(u32(tail + 0x18)));
        GuiManager* manager = getGuiManager();
        auto* label = new GuiFontLabel(manager ? manager->getProvider(slot) : nullptr,
                                       std::int32_t(u32(tail + 0x14)), rec + 0x10);
        if (label == nullptr) return nullptr;
        setTransform(label, rec, false);
        label->fontIndex = slot;
        const std::uint32_t top = u32(tail + 0x20), bottom = u32(tail + 0x24);
        // Both colours must be non-zero to be applied; if either is 0 the label keeps the colours
        // it was made with.
        if (top != 0 && bottom != 0) label->setColors(top, bottom);
        const std::uint32_t options = u32(tail + 0x2C);
        label->options = options & 3;
        if ((options >> 2) & 0xF) label->drawMode = std::int32_t((options >> 2) & 0xF);
        label->align = std::int32_t(u32(tail + 0x1C));
        label->alignWidth = std::int32_t(u32(tail + 0x10));
        made = label;
        break;
    }
    default:
        return nullptr;
    }
    if (made == nullptr) return nullptr;
    // Later records find this object as their parent by this id, so it has to be set before the
    // next record is built.
    made->partsId = id;
    // A button placed as a child keeps its parts id only.
    if (asRoot || type != kButton) buildActions(record, made);
    if (asRoot)
        *root = made;
    else
        parent->appendChild(made);
    return made;
}

// With position -1 the tree is chosen by id; with a valid position the first record of that root's
// range is built and id is not looked at. For ranges 0 to 3 and 3 to 5, position 1 visits records
// 3 and 4. Null when no root could be built.
GuiActionObject* GuiResourceProvider::createPartsFrom(std::int32_t position, std::int32_t id) {
    if (block_ == nullptr) return nullptr;
    std::uint32_t first = 0;
    std::uint32_t end = componentCount_;
    if (rootIndex_ != nullptr && position == -1) {
        UsIntMap::Value value = 0;
        // An id that belongs to no root keeps the full table as the range, which is how a button
        // or cursor inside a tree is found.
        if (rootIndex_->Get(std::uint32_t(id), &value)) {
            first = rootRanges_[value].first;
            end = rootRanges_[value].end;
        }
    } else if (position >= 0 && std::uint32_t(position) < rootCount_) {
        first = rootRanges_[position].first;
        end = rootRanges_[position].end;
    }
    GuiActionObject* root = nullptr;
    bool rootMet = false;
    for (std::uint32_t i = first; i < end; ++i) {
        std::uint32_t record = u32(componentTable_ + 16 + 4 * std::size_t(i));
        bool isRoot = std::int32_t(u32(record + 8)) == -1;
        bool requested = false;
        // Once a root exists, further records can just attach to it. By position, the first root
        // record met is the one candidate: if it cannot be built, later roots are not tried and
        // the result is null.
        if (root == nullptr) {
            if (position != -1)
                requested = isRoot && !rootMet;
            else
                requested = std::int32_t(u32(record + 4)) == id;
        }
        if (isRoot) rootMet = true;
        // The tail sits behind the actions, whose length varies, so it is measured afresh for each
        // record. Records ahead of the wanted root pass through here too, but without a root they
        // have no parent and buildRecord leaves them out.
        std::uint32_t tail = record + buildActions(record, nullptr);
        buildRecord(record, tail, requested, &root);
    }
    return root;
}

}  // namespace vireo::gui
