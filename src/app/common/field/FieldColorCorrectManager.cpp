/*
 * Maps an outfit name to its stored and default colours in two steps. The name finds a row of the
 * colour-correction table, whose last word gives the colour set; set, slot and node, turned
 * zero-based, then address the database. Default colours, node names, factors and cameras come
 * from the tables alone and work without a database. Tables, rows and database are looked up again
 * on every call, so setTables() or a newly installed database takes effect at once. onNewGame()
 * walks the database directly instead of going through an outfit.
 */
#include "FieldColorCorrectManager.h"

#include "FieldApiFrame.h"

#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldColorCorrectManager";
constexpr std::uint32_t kRoleFieldPlanner = 18;
constexpr float kByteScale = 0.003921568859368563f;  // 1 / 255
// A row is five node blocks of eight words, then the set word. In block k, word 8k is the name, 8k
// + 1 the factor, 8k + 2 to 8k + 4 the first default colour and 8k + 5 to 8k + 7 the second. The
// last block ends at word 39, so with word 40 a row needs 41 words, or 164 bytes.
constexpr std::int32_t kSetWord = 40;
constexpr std::int32_t kRowWords = 41;

// The tone curve's points, x descending.
constexpr float kCurve[37][2] = {
    {1.00f, 1.00f},  {0.99f, 0.98f},  {0.98f, 0.96f},   {0.97f, 0.95f},  {0.96f, 0.94f},  {0.95f, 0.92f},
    {0.94f, 0.90f},  {0.93f, 0.88f},  {0.92f, 0.86f},   {0.91f, 0.84f},  {0.90f, 0.82f},  {0.85f, 0.76f},
    {0.80f, 0.70f},  {0.75f, 0.64f},  {0.70f, 0.58f},   {0.65f, 0.52f},  {0.60f, 0.46f},  {0.55f, 0.40f},
    {0.50f, 0.34f},  {0.45f, 0.28f},  {0.40f, 0.22f},   {0.35f, 0.16f},  {0.30f, 0.10f},  {0.25f, 0.055f},
    {0.20f, 0.035f}, {0.15f, 0.02f},  {0.10f, 0.009f},  {0.09f, 0.008f}, {0.08f, 0.006f}, {0.07f, 0.004f},
    {0.06f, 0.003f}, {0.05f, 0.002f}, {0.04f, 0.0015f}, {0.03f, 0.001f}, {0.02f, 0.0008f}, {0.01f, 0.0005f},
    {0.00f, 0.00f},
};

// Borrowed: nothing here deletes it, so whoever installs a database must replace it or install
// null before destroying it.
FieldColorCorrectDatabase* gDatabase = nullptr;

FieldColorCorrectDatabase* database() {
    if (gDatabase == nullptr) api::sayAbsentOnce("the database's outfit colours");
    return gDatabase;
}


bool validSlot(std::int32_t slot) { return slot >= 1 && slot <= FieldColorCorrectManager::kStyleSlots; }
bool validNode(std::int32_t node) {
    return node >= FieldColorCorrectManager::kFirstNode &&
           node < FieldColorCorrectManager::kFirstNode + FieldColorCorrectManager::kNodes;
}

}  // namespace

void setFieldColorCorrectDatabase(FieldColorCorrectDatabase* d) { gDatabase = d; }

// Registration is how a new game reaches onNewGame(); the destructor must pass the same pointer
// back so that no listener entry outlives the object.
FieldColorCorrectManager::FieldColorCorrectManager() { FieldSuspendSaveContainer::registerListener(this); }

FieldColorCorrectManager::~FieldColorCorrectManager() { FieldSuspendSaveContainer::unregisterListener(this); }

const ds::Datasheet* FieldColorCorrectManager::colorTable() const {
    return colors_ != nullptr ? colors_ : scene::getCurrentSheetTable(kColorTableIndex);
}

const ds::Datasheet* FieldColorCorrectManager::paletteTable() const {
    const ds::Datasheet* table = palette_ != nullptr ? palette_ : scene::getCurrentSheetTable(kPaletteTableIndex);
    // A palette row is read up to its word 5.
    return table != nullptr && table->body().recordSize() >= 24 ? table : nullptr;
}

// The accessors that take an outfit reach its row through here. Null covers a missing table, an
// empty name, a layout that is too short and an unknown outfit alike; with a row in hand, callers
// may read words 0 to 40 without another size check.
const std::uint8_t* FieldColorCorrectManager::outfitRow(const FixedName& outfit) const {
    const ds::Datasheet* table = colorTable();
    if (table == nullptr || outfit.chars[0] == '\0') return nullptr;
    // Rows shorter than the table's layout are not read.
    if (table->body().recordSize() < std::uint32_t(4 * kRowWords)) return nullptr;
    const std::uint8_t* row = table->findRecord(outfit);
    return row;
}

std::int32_t FieldColorCorrectManager::findColorSetIndex(const FixedName& outfit) const {
    const std::uint8_t* row = outfitRow(outfit);
    return row != nullptr ? std::int32_t(ds::readRecordWord(row, kSetWord) & 0xFF) : -1;
}

// findColorSetIndex() keeps a whole byte and can answer up to 255. The database has 128 sets, so
// an index such as 133 becomes -1 here, and callers must test for that before asking the database.
std::int32_t FieldColorCorrectManager::checkedSet(const FixedName& outfit) const {
    const std::int32_t set = findColorSetIndex(outfit);
    return set >= 0 && set < kColorSets ? set : -1;
}

FieldColorValue FieldColorCorrectManager::getPaletteColor(std::int32_t id) const {
    FieldColorValue v;
    if (id >= 0 && id < kPresets) {
        const ds::Datasheet* table = paletteTable();
        char rowName[16];
        // Two digits with a leading zero, as the palette rows are named: id 7 looks up "color07".
        std::snprintf(rowName, sizeof rowName, "color%02d", id);
        const std::uint8_t* row = table != nullptr ? table->findRecord(FixedName::fromText(rowName)) : nullptr;
        if (row == nullptr) return v;
        // Preset words are integers on a 0 to 255 scale: 255 reads as 1.0 and 51 as about 0.2.
        // rgba[3] has no word of its own and keeps its default of 1.
        v.enabled = float(std::int32_t(ds::readRecordWord(row, 1))) * kByteScale;
        for (int c = 0; c < 3; ++c)
            v.rgba[c] = float(std::int32_t(ds::readRecordWord(row, 2 + c))) * kByteScale;
        v.second = float(std::int32_t(ds::readRecordWord(row, 5))) * kByteScale;
        return v;
    }
    // Custom ids follow the presets, so id 15 is custom colour 3. The range is tested before
    // database() is called, so a bad id does not trigger the message about a missing database.
    if (id < kPresets || id >= kPresets + kCustomColors) return v;
    FieldColorCorrectDatabase* d = database();
    if (d == nullptr) return v;
    float c[4];
    d->customColor(id - kPresets, c);
    v.rgba[0] = c[0], v.rgba[1] = c[1], v.rgba[2] = c[2];
    v.second = c[3];
    v.enabled = 1.0f;
    return v;
}

void FieldColorCorrectManager::setPaletteColor(std::int32_t id, const FieldColorValue& value) {
    if (id < kPresets || id >= kPresets + kCustomColors) return;
    FieldColorCorrectDatabase* d = database();
    if (d == nullptr) return;
    // The database's fourth float carries the second value, not rgba[3]. The caller's rgba[3] and
    // enabled are not stored for a custom colour, which getPaletteColor() reads back as enabled.
    const float c[4] = {value.rgba[0], value.rgba[1], value.rgba[2], value.second};
    d->setCustomColor(id - kPresets, c);
}

FieldColorValue FieldColorCorrectManager::getNodeColor(const FixedName& outfit, std::int32_t slot,
                                                       std::int32_t node) const {
    FieldColorValue v;
    if (!validSlot(slot) || !validNode(node)) return v;
    const std::int32_t set = checkedSet(outfit);
    // The database is asked for only once the set is known to be valid, so an outfit without a row
    // gets the neutral colour silently.
    FieldColorCorrectDatabase* d = set >= 0 ? database() : nullptr;
    if (d == nullptr) return v;
    float c[4];
    bool enabled = false;
    // Slots count from 1 and nodes from 6 outside, both from 0 in the database: slot 2 and node 8
    // arrive as slot 1 and node 2.
    d->nodeColor(set, slot - 1, node - kFirstNode, c, &enabled);
    v.rgba[0] = c[0], v.rgba[1] = c[1], v.rgba[2] = c[2];
    v.second = c[3];
    v.enabled = enabled ? 1.0f : 0.0f;
    return v;
}

void FieldColorCorrectManager::setNodeColor(const FixedName& outfit, std::int32_t slot, std::int32_t node,
                                            const FieldColorValue& value) {
    if (!validSlot(slot) || !validNode(node)) return;
    const std::int32_t set = checkedSet(outfit);
    FieldColorCorrectDatabase* d = set >= 0 ? database() : nullptr;
    if (d == nullptr) return;
    const float c[4] = {value.rgba[0], value.rgba[1], value.rgba[2], value.second};
    // The database keeps a bool, so the float is cut at one half: 0.5 itself stores as disabled,
    // and getNodeColor() later answers exactly 0 or 1.
    d->setNodeColor(set, slot - 1, node - kFirstNode, c, value.enabled > 0.5f);
}

void FieldColorCorrectManager::setColorSetByte(const FixedName& outfit, std::uint8_t value) {
    const std::int32_t set = checkedSet(outfit);
    if (FieldColorCorrectDatabase* d = set >= 0 ? database() : nullptr) d->setSetByte(set, value);
}

// A result of 0 is ambiguous: it is either the stored byte or the answer when the set or the
// database is missing.
std::uint8_t FieldColorCorrectManager::getColorSetByte(const FixedName& outfit) const {
    const std::int32_t set = checkedSet(outfit);
    FieldColorCorrectDatabase* d = set >= 0 ? database() : nullptr;
    return d != nullptr ? d->setByte(set) : 0;
}

FixedName FieldColorCorrectManager::getColorSetName(const FixedName& outfit, std::int32_t nodeIndex) const {
    const std::uint8_t* row = nodeIndex >= 0 && nodeIndex < kNodes ? outfitRow(outfit) : nullptr;
    if (row == nullptr) return FixedName{};
    // The name word only has meaning in the table the row came from, so both must come from
    // colorTable(). A non-null row means that call found a table, which is why the result is used
    // without a null test.
    const char* text = colorTable()->text(ds::readRecordWord(row, 8 * nodeIndex));
    return FixedName::fromText(text, std::min<std::size_t>(std::strlen(text), 15));
}

float FieldColorCorrectManager::getNodeFactor(const FixedName& outfit, std::int32_t nodeIndex) const {
    const std::uint8_t* row = nodeIndex >= 0 && nodeIndex < kNodes ? outfitRow(outfit) : nullptr;
    return row != nullptr ? ds::readRecordFloat(row, 8 * nodeIndex + 1) : 1.0f;
}

// On false, first and second are left untouched, so a caller must fill them beforehand or check
// the result.
bool FieldColorCorrectManager::getNodeDefaults(const FixedName& outfit, std::int32_t node, float first[4],
                                               float second[4]) const {
    const std::uint8_t* row = validNode(node) ? outfitRow(outfit) : nullptr;
    if (row == nullptr) return false;
    const int k = node - kFirstNode;
    for (int c = 0; c < 3; ++c) {
        first[c] = ds::readRecordFloat(row, 8 * k + 2 + c);
        second[c] = ds::readRecordFloat(row, 8 * k + 5 + c);
    }
    first[3] = second[3] = 1.0f;
    return true;
}

// Goes from outfit to node name to camera row, so two nodes with the same name share a camera. The
// sheet given to setTables() wins over the one found by name. All checks come before the first
// write, so eye and at are unchanged on false.
bool FieldColorCorrectManager::getNodeCamera(const FixedName& outfit, std::int32_t node, float eye[4], float at[4]) const {
    const FixedName name = validNode(node) ? getColorSetName(outfit, node - kFirstNode) : FixedName{};
    if (name.isEmpty() || eye == nullptr || at == nullptr) return false;
    const ds::Datasheet* cameras = cameras_;
    if (cameras == nullptr)
        if (ds::DatasheetManager* sheets = ds::DatasheetManager::instance())
            cameras = sheets->find(FixedName::fromText("r_decocamera"));
    // Two points of three words each.
    const std::uint8_t* row = cameras != nullptr && cameras->body().recordSize() >= 24 ? cameras->findRecord(name, false)
                                                                                      : nullptr;
    if (row == nullptr) return false;
    for (int c = 0; c < 3; ++c) {
        eye[c] = ds::readRecordFloat(row, std::uint32_t(c));
        at[c] = ds::readRecordFloat(row, std::uint32_t(3 + c));
    }
    eye[3] = at[3] = 1.0f;
    return true;
}

// Counts up to the first node whose default colour is black, not all coloured nodes: with nodes 0,
// 1 and 3 coloured and node 2 black the answer is 2.
std::int32_t FieldColorCorrectManager::countColorNodes(const FixedName& outfit) const {
    const std::uint8_t* row = outfitRow(outfit);
    if (row == nullptr) return 0;
    std::int32_t n = 0;
    while (n < kNodes) {
        bool coloured = false;
        for (int c = 0; c < 3; ++c)
            coloured = coloured || std::fabs(ds::readRecordFloat(row, 8 * n + 2 + c)) > 0.001f;
        if (!coloured) break;
        ++n;
    }
    return n;
}

// Piecewise linear lookup in kCurve; input outside 0 to 1 comes back unchanged.
float FieldColorCorrectManager::toneCurve(float x) {
    if (x < 0.0f || x > 1.0f) return x;
    // The points run downwards in x, so starting at the last index visits the segments from 0
    // upwards, with point i as the lower end and i - 1 as the upper.
    for (int i = 36; i > 0; --i) {
        const float x0 = kCurve[i][0], y0 = kCurve[i][1], x1 = kCurve[i - 1][0], y1 = kCurve[i - 1][1];
        // For x = 0.52 the segment is 0.50 to 0.55: 0.34 + 0.4 * (0.40 - 0.34) gives 0.364.
        if (x >= x0 && x <= x1) return x1 > x0 ? y0 + (x - x0) / (x1 - x0) * (y1 - y0) : y0;
    }
    // Reached by a NaN, which fails each comparison above and is handed back as it came.
    return x;
}

void FieldColorCorrectManager::validateTable() const {
    const ds::Datasheet* table = colorTable();
    if (table == nullptr || !table->hasBody()) return;
    bool seen[kColorSets] = {};
    const std::int32_t count = table->getCount(false);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        const std::uint8_t* row = table->body().getRowData(i, &size);
        if (row == nullptr || size < std::uint32_t(4 * kRowWords)) continue;
        const std::int32_t set = std::int32_t(ds::readRecordWord(row, kSetWord) & 0xFF);
        // This must come before seen[] is touched: the byte can be as high as 255 and the array
        // has 128 entries, so skipping bit 7 keeps the index in range.
        if ((set & 0x80) != 0) {
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "[%d] の番号を不正です", set);
            continue;
        }
        FixedName rowName{};
        table->body().getRowName(&rowName, i);
        char line[96];
        std::snprintf(line, sizeof line, "FieldColorCorrectManager : %s : %d",
                      FixedName::fromText(rowName.chars, 15).chars, set);
        Varn::Kiva::Engine::EngineLog(line, 2);
        if (seen[set])
            reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                             "[%d] の番号を持ったキャラが複数存在します。", set);
        seen[set] = true;
    }
}

// Needs a database, but no outfit table: it visits all 128 * 3 * 5 = 1920 stored node colours with
// zero-based indexes, whether or not an outfit uses the set.
void FieldColorCorrectManager::onNewGame() {
    FieldColorCorrectDatabase* d = database();
    if (d == nullptr) return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::int32_t set = 0; set < kColorSets; ++set)
        for (std::int32_t slot = 0; slot < kStyleSlots; ++slot)
            for (std::int32_t node = 0; node < kNodes; ++node) {
                float c[4];
                bool enabled = false;
                // Read first only to keep the enabled flag, since setNodeColor() writes colour and
                // flag together.
                d->nodeColor(set, slot, node, c, &enabled);
                d->setNodeColor(set, slot, node, white, enabled);
            }
    const ds::Datasheet* table = paletteTable();
    for (std::int32_t id = 0; id < kPresets; ++id) {
        char rowName[16];
        std::snprintf(rowName, sizeof rowName, "color%02d", id);
        const std::uint8_t* row = table != nullptr ? table->findRecord(FixedName::fromText(rowName)) : nullptr;
        // Without a palette row the custom colour becomes black with second value 1, whereas
        // getPaletteColor() answers white for the same missing preset.
        float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (row != nullptr)
            for (int k = 0; k < 3; ++k)
                c[k] = float(std::int32_t(ds::readRecordWord(row, 2 + k))) * kByteScale;
        // Preset id goes to custom colour id one to one, which fills every custom colour because
        // both counts are 12.
        d->setCustomColor(id, c);
    }
}

}  // namespace vireo::field
