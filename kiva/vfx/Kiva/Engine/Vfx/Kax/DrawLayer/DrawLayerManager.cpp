/*
 * Copies the framework's draw layers into a flat array of effect-side records, so that later
 * lookups are plain array reads. Initialize sizes the array for all layers plus two aliases, fills
 * each record through Fill and resolves the aliases by layer name. GetLayer then maps a layer
 * number, or -1 and -2 for the aliases, to a record. Release returns the array to the unbuilt
 * state, in which GetLayer gives null.
 */
#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>

#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax::DrawLayer {

namespace {

namespace Fw = ::Varn::Kiva::Engine::Common::ISceneObject;

// Starts from a default record, so an index without a layer or group entry keeps the defaults,
// pass masks of 1 among them.
void Fill(DrawLayerRecord& record, Fw::DrawLayer::IDrawLayerManager* framework, std::int32_t index,
          std::int8_t number) {
    record = DrawLayerRecord{};
    record.number = number;
    const Fw::DrawLayerEntry* layer = framework->GetLayer(index);
    if (layer) {
        record.kind = layer->group;
        record.firstMaskBit = 8;
        // Stops at the lowest set bit: a mask of 0x14 gives 2, and a mask with none of the eight
        // bits keeps the 8 set above.
        for (std::uint8_t bit = 0; bit < 8; ++bit)
            if (layer->passMask & (1u << bit)) {
                record.firstMaskBit = bit;
                break;
            }
        record.options[0] = layer->reserved0[0] ? 1 : 0;
        record.options[1] = layer->reserved0[1] ? 1 : 0;
        record.options[2] = layer->notCulled ? 1 : 0;
        record.value = layer->index;
    }
    if (const Fw::DrawLayerGroupEntry* passes = framework->GetLayerGroup(index)) {
        record.passMasks[0] = DrawLayerManager::PassMask(passes->b0);
        record.passMasks[1] = DrawLayerManager::PassMask(passes->b1);
        record.passMasks[2] = DrawLayerManager::PassMask(passes->b2);
    }
}

}  // namespace

// May be called again: the old array is released first.
void DrawLayerManager::Initialize(::Varn::Kiva::Engine::Common::ISceneObject::DrawLayer::IDrawLayerManager* framework) {
    Release();
    const std::int32_t count = framework ? framework->GetLayerCount() : 0;
    const std::int32_t total = (count > 0 ? count : 0) + 2;
    records_ = static_cast<DrawLayerRecord*>(
        Common::Memory::Malloc(sizeof(DrawLayerRecord) * std::size_t(total), Common::Memory::kCategoryMustFix, 16,
                               "Varn::Kiva::Engine::Vfx::Kax::DrawLayer::DrawLayerManager::Initialize", __FILE__,
                               __LINE__));
    if (!records_) Common::Io::StopProgram("[DrawLayerManager] alloc error.");
    count_ = total - 2;
    // The block is raw memory, so each record is constructed in place before Fill assigns to it.
    for (std::int32_t i = 0; i < total; ++i) new (records_ + i) DrawLayerRecord;
    for (std::int32_t i = 0; i < count_; ++i) Fill(records_[i], framework, i, static_cast<std::int8_t>(i));
    static const char* const aliases[2] = {"EFF", "3DMENU"};
    for (std::int32_t a = 0; a < 2; ++a) {
        const std::int32_t layer = framework ? framework->FindLayer(aliases[a]) : -1;
        if (layer < 0) Common::Io::StopProgram("VeffCenter を解決するレイヤーが存在しません");
        DrawLayerRecord& record = records_[count_ + a];
        // An alias holds a full copy of its layer's data under its own number: entry 0 becomes -1,
        // entry 1 becomes -2.
        Fill(record, framework, layer, static_cast<std::int8_t>(-1 - a));
        // Must follow Fill, which resets the whole record.
        record.alias = 1;
    }
}

// With 5 layers, 0 to 4 index directly, -1 gives 5 + 1 - 1 = 5 and -2 gives 6, the last record.
const DrawLayerRecord* DrawLayerManager::GetLayer(std::int32_t number) const {
    if (!records_) return nullptr;
    if (number >= 0) return number < count_ ? records_ + number : nullptr;
    if (number < -2) return nullptr;
    return records_ + (count_ - number - 1);
}

void DrawLayerManager::Release() {
    Common::Memory::Free(records_);
    records_ = nullptr;
    count_ = 0;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::DrawLayer
