// The full map's per-layer visited masks and cell tables: cell queries around a point for
// the map screens, the unmasking of the map-info boxes the player walks into, and the masks'
// copies in the party's saved map records.
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vireo::scene {
namespace {
constexpr std::uint32_t kRoleLayout = 23;
constexpr std::int32_t kMaxBoxes = 32;
// Bit indexes 0 to kMaskBits - 1 fit the mask; unmaskAt tests this bound before it touches a bit.
constexpr std::int32_t kMaskBits = SceneDataSheet::FullMapLayerInfo::kMaskBytes * 8;

const FullMapData* fullMap() {
    const MapServiceHooks& hooks = mapServiceHooks();
    return hooks.fullMapData != nullptr ? hooks.fullMapData() : nullptr;
}

const FullMapLayerData* findLayerData(const FullMapData* data, std::int32_t layerId) {
    if (data == nullptr || data->layers == nullptr) return nullptr;
    for (std::int32_t i = 0; i < data->layerCount; ++i)
        if (data->layers[i].layerId == layerId) return &data->layers[i];
    return nullptr;
}

// Index 10 is byte 1, bit 2. Neither bit helper checks its range, so the index must be tested
// first.
bool testBit(const std::uint8_t* mask, std::int32_t bit) {
    return (mask[bit >> 3] >> (bit & 7) & 1u) != 0;
}
void setBit(std::uint8_t* mask, std::int32_t bit) {
    mask[bit >> 3] |= std::uint8_t(1u << (bit & 7));
}

// L = (256 << exponent) / 1024 x cell size, truncated; 0 when it does not fit.
std::int32_t layerPitch(const FullMapLayerData& layer) {
    if (layer.scaleExponent < 0 || layer.scaleExponent > 30) return 0;
    // Exponent 2 and cell size 128 give 1024 / 1024 x 128 = 128.
    const double pitch = std::ldexp(256.0, layer.scaleExponent) / 1024.0 * double(layer.cellSize);
    // Comparing before converting also turns away a value that is not a number; converting one
    // that does not fit an int32 is undefined.
    return pitch >= 0.0 && pitch < 2147483647.0 ? std::int32_t(pitch) : 0;
}
// A truncated bound of the rectangle; positions far off the map (or not numbers) clamp
// instead of overflowing the conversion.
std::int32_t truncated(float value) {
    // The negated test is also true for a value that is not a number, which then becomes 0. The
    // limit of 2.0e9 leaves room below the int32 maximum for the + 1 that queryMapCells adds.
    if (!(value > -2.0e9f)) return value != value ? 0 : -2000000000;
    if (value > 2.0e9f) return 2000000000;
    return std::int32_t(value);
}
}  // namespace

// Finds or makes the layer's info; null for a layer the full map does not list. The sheet owns it
// through layerInfos. Each info is its own allocation, so the pointer stays valid as the vector
// grows, until clearLayerInfos runs.
SceneDataSheet::FullMapLayerInfo* SceneDataSheet::getLayerInfo(std::int32_t layerId, bool link) {
    const FullMapLayerData* layer = findLayerData(fullMap(), layerId);
    if (layer == nullptr) return nullptr;
    FullMapLayerInfo* info = nullptr;
    for (const auto& held : layerInfos)
        if (held->layerId == std::uint16_t(layerId)) info = held.get();
    if (info == nullptr) {
        auto made = std::make_unique<FullMapLayerInfo>();
        std::int32_t cells = 0;
        for (std::int32_t r = 0; r < layer->rowCount && layer->rows != nullptr; ++r)
            cells += std::max(0, layer->rows[r].cellCount);
        made->layerId = std::uint16_t(layerId);
        made->cellCount = std::uint16_t(cells);
        made->cells.resize(std::size_t(cells));
        for (std::int32_t i = 0; i < cells; ++i) made->cells[std::size_t(i)].index = std::uint32_t(i);
        // A layer first seen after the load (its record not restored then) starts from its
        // saved mask: the next unmasking writes the whole mask back over the record.
        const MapServiceHooks& hooks = mapServiceHooks();
        if (mapSubId >= 0 && hooks.findMapRecord != nullptr && hooks.readMapMask != nullptr) {
            const std::int32_t record = hooks.findMapRecord(mapSubId, layerId);
            if (record >= 0) hooks.readMapMask(record, made->visited);
        }
        info = made.get();
        layerInfos.push_back(std::move(made));
    }
    // The inner call passes link = false, so two layers that name each other do not recurse
    // without end. Both ends are set, whichever layer was asked for first.
    if (link && layer->linkedLayer >= 0 && layer->linkedLayer != layerId) {
        if (FullMapLayerInfo* other = getLayerInfo(layer->linkedLayer, false)) {
            info->linked = other;
            other->linked = info;
        }
    }
    return info;
}

// Lists cells as world corner, flat index and a pointer into the held info, nearest to (x, z)
// first. It does not make an info: getLayerInfo has to run before. The entries' pointers go stale
// with clearLayerInfos.
void SceneDataSheet::queryMapCells(std::int32_t layerId, float x, float z, float width, float height,
                                   MapCellList* out, std::int32_t maxCount, bool all) {
    out->count = 0;
    // Without full-map data, or a known layer without its info, there is nothing to list.
    const FullMapLayerData* layer = findLayerData(fullMap(), layerId);
    if (layer == nullptr || layer->rows == nullptr) return;
    FullMapLayerInfo* info = nullptr;
    for (const auto& held : layerInfos)
        if (held->layerId == std::uint16_t(layerId)) info = held.get();
    out->rows = layer->rowCount;
    out->cellSize = layer->cellSize;
    const std::int32_t pitch = layerPitch(*layer);
    out->pitch = pitch;
    if (info == nullptr) return;
    // Columns count in sub-pitches, rows in whole pitches: pitch 128 and divisor 4 give 32, so
    // column 3 starts at originX + 96.
    const std::int32_t sub = layer->cellDivisor > 0 ? pitch / layer->cellDivisor : 0;
    if (pitch <= 0 || sub <= 0) {
        // The rectangle's bounds divide by both pitches: a layer that truncates to 0 lists nothing.
        if (!info->zeroPitchSaid)
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                             "[SceneDataSheet] full-map layer %d: pitch %d, sub-pitch %d: no cells listed",
                             layerId, pitch, sub);
        info->zeroPitchSaid = true;
        return;
    }
    const std::int32_t limit = std::min(maxCount, MapCellList::kMaxEntries);
    if (limit <= 0) return;
    std::vector<MapCellEntry> found;
    auto take = [&](std::int32_t r, std::int32_t c) {
        const FullMapLayerData::Row& row = layer->rows[r];
        const std::int32_t index = row.firstIndex + c;
        if (index < 0 || std::size_t(index) >= info->cells.size()) return;
        found.push_back({layer->originX + float(row.columns[c]) * float(sub),
                         layer->originZ + float(r) * float(pitch), index, &info->cells[std::size_t(index)]});
    };
    // A zero or negative width asks for the whole layer, as all does. The limit counts in row
    // order, and the sort below only orders what was taken.
    if (all || width < FLT_MIN) {
        for (std::int32_t r = 0; r < layer->rowCount && std::int32_t(found.size()) < limit; ++r)
            for (std::int32_t c = 0; c < layer->rows[r].cellCount && std::int32_t(found.size()) < limit; ++c)
                if (layer->rows[r].columns != nullptr) take(r, c);
    } else {
        // Pitch 100, origin 0, z 250 and height 200 give first = 1 and end = 4, so rows 1 to 3 are
        // read. The clamps keep r inside the row table.
        const std::int32_t first = std::max(0, truncated((z - height / 2 - layer->originZ) / float(pitch)));
        const std::int32_t end =
            std::min(layer->rowCount, truncated((z + height / 2 - layer->originZ) / float(pitch)) + 1);
        // Sub-pitch 25, origin 0, x 100 and width 100 give left 2 and right 6; the tests below
        // then take columns 3 to 6.
        const std::int32_t left = truncated(x - width / 2 - layer->originX) / sub;
        const std::int32_t right = truncated(x + width / 2 - layer->originX) / sub;
        for (std::int32_t r = first; r < end && std::int32_t(found.size()) < limit; ++r) {
            const FullMapLayerData::Row& row = layer->rows[r];
            if (row.columns == nullptr) continue;
            for (std::int32_t c = 0; c < row.cellCount && std::int32_t(found.size()) < limit; ++c) {
                // Stopping here relies on a row's columns being in ascending order.
                if (row.columns[c] > right) break;
                if (row.columns[c] > left) take(r, c);
            }
        }
    }
    // The squared distance to the cell's centre is enough for ordering, so no root is taken; equal
    // distances keep row order through the stable sort.
    const float half = float(pitch) / 2;
    auto distance = [&](const MapCellEntry& e) {
        const float dx = e.x + half - x, dz = e.z + half - z;
        return dx * dx + dz * dz;
    };
    std::stable_sort(found.begin(), found.end(),
                     [&](const MapCellEntry& a, const MapCellEntry& b) { return distance(a) < distance(b); });
    for (const MapCellEntry& e : found) out->entries[out->count++] = e;
}

// Marks the boxes around position as visited and saves the mask. The layer becomes the current one
// even when the call then stops early, and setLayerMask decides by that value whether to save. The
// return value is 0 on every path.
std::int32_t SceneDataSheet::unmaskAt(std::int32_t layerId, const float position[4]) {
    currentLayerId = layerId;
    const FullMapLayerData* layer = findLayerData(fullMap(), layerId);
    if (layer == nullptr) return 0;
    FullMapLayerInfo* info = nullptr;
    for (const auto& held : layerInfos)
        if (held->layerId == std::uint16_t(layerId)) info = held.get();
    if (info == nullptr) return 0;
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.collectMapInfoBoxes == nullptr) return 0;
    MapInfoBoxHit boxes[kMaxBoxes];
    const std::int32_t count = std::min(kMaxBoxes, hooks.collectMapInfoBoxes(position, boxes, kMaxBoxes));
    // Guards testBit and setBit, so it has to come before them in each condition.
    auto inMask = [&](const MapInfoBoxHit& box) {
        if (box.index >= 0 && box.index < kMaskBits) return true;
        // The index comes from the layout data: one outside the mask is not written.
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleLayout,
                         "[SceneDataSheet] map-info box %d (%s) is outside the layer's %d bits", box.index,
                         box.instanceName.c_str(), kMaskBits);
        return false;
    };
    for (std::int32_t i = 0; i < count; ++i) {
        const MapInfoBoxHit& box = boxes[i];
        if (!box.inside || !inMask(box) || testBit(info->visited, box.index)) continue;
        debugPrintf("map unmask! mapInfoBoxIndex:%d (%s)\n", box.index, box.instanceName.c_str());
        setBit(info->visited, box.index);
        if (hooks.refreshMapScreen != nullptr) hooks.refreshMapScreen();
        if (hooks.linkedMapInfoBoxes == nullptr) continue;
        MapInfoBoxHit linked[kMaxBoxes];
        const std::int32_t links =
            std::min(kMaxBoxes, hooks.linkedMapInfoBoxes(box.index, linked, kMaxBoxes));
        // Links go one level deep: the links of a linked box are not followed, and a linked box
        // need not contain the point.
        for (std::int32_t k = 0; k < links; ++k) {
            if (linked[k].index < 0 || !inMask(linked[k]) || testBit(info->visited, linked[k].index))
                continue;
            debugPrintf("map unmask! linked mapInfoBoxIndex:%d (%s)\n", linked[k].index,
                        linked[k].instanceName.c_str());
            setBit(info->visited, linked[k].index);
        }
    }
    // The whole mask is written on each call that gets this far, also when no bit changed. Without
    // a map sub id nothing is saved.
    if (mapSubId >= 0 && hooks.findOrCreateMapRecord != nullptr && hooks.writeMapMask != nullptr) {
        const std::int32_t record = hooks.findOrCreateMapRecord(mapSubId, layerId);
        if (record >= 0) hooks.writeMapMask(record, info->visited);
    }
    return 0;
}

// Drops the held infos and remakes those with a saved record; the other layers get theirs when
// getLayerInfo is first asked. A negative mapSubId returns before the clear, so the held infos
// stay.
void SceneDataSheet::restoreMapMasks() {
    if (mapSubId < 0) return;
    clearLayerInfos();
    const FullMapData* data = fullMap();
    const MapServiceHooks& hooks = mapServiceHooks();
    if (data == nullptr || data->layers == nullptr || hooks.findMapRecord == nullptr ||
        hooks.readMapMask == nullptr)
        return;
    for (std::int32_t i = 0; i < data->layerCount; ++i) {
        const std::int32_t layerId = data->layers[i].layerId;
        const std::int32_t record = hooks.findMapRecord(mapSubId, layerId);
        if (record < 0) continue;
        if (FullMapLayerInfo* info = getLayerInfo(layerId, false)) hooks.readMapMask(record, info->visited);
    }
}

// Makes the info if needed and fills the mask in memory; true sets all of its bits.
void SceneDataSheet::setLayerMask(std::int32_t layerId, bool all) {
    FullMapLayerInfo* info = getLayerInfo(layerId, false);
    if (info == nullptr) return;
    std::memset(info->visited, all ? 0xFF : 0, sizeof info->visited);
    // Only the layer in currentLayerId is written to the saved record here; another layer's mask
    // changes in memory alone.
    if (layerId != currentLayerId) return;
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.findOrCreateMapRecord == nullptr || hooks.writeMapMask == nullptr) return;
    const std::int32_t record = hooks.findOrCreateMapRecord(mapSubId, layerId);
    if (record >= 0) hooks.writeMapMask(record, info->visited);
}

// Destroys the infos together, so no linked pointer is left to a dead one; pointers and cell
// entries handed out earlier become invalid.
void SceneDataSheet::clearLayerInfos() {
    layerInfos.clear();
}

void SceneDataSheet::readNavigationMap(const std::uint8_t* data, std::uint32_t size) {
    currentNavimap().readAndRequest(data, size);
}

}  // namespace vireo::scene
