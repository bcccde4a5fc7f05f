/*
 * Resolves each parameter name to a slot of the shared material table and writes the slots behind
 * a 6-byte header in the caller's block. Known names reuse their slot, and new untyped ones are
 * registered on the way. A failure part way leaves the header, the earlier slots and the earlier
 * registrations in place, so the result alone tells whether the block may be used.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Data/ShaderParameterMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

bool BuildShaderParameterMap(void* block, const EffectParameterDescriptor* parameters, std::uint32_t count) {
    Common::Io::Printer* out = Common::Io::Printer::GetInstance();
    if (reinterpret_cast<std::uintptr_t>(block) % 16 != 0)
        Common::Io::StopProgram("[BuildShaderParameterMap] block not 16-byte aligned");
    namespace Material = VfxResourceModel::Material;
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    if (!table) return out->Print(1, "shader parameter map error. (no parameter table)"), false;
    // The total size has 16 bits: 32764 parameters give 65534 and pass, 32765 give 65536 and are
    // refused.
    if (2u * count + 6 > 0xFFFF) return out->Print(1, "shader parameter map error. (%u parameters)", count), false;
    auto* header = static_cast<ShaderParameterMapHeader*>(block);
    header->totalSize = static_cast<std::uint16_t>(2 * count + 6);
    header->count = static_cast<std::uint16_t>(count);
    header->headerSize = 6;
    std::int16_t* indices = ShaderParameterIndices(block);
    for (std::uint32_t i = 0; i < count; ++i) {
        const EffectParameterDescriptor& parameter = parameters[i];
        const char* name = parameter.name ? parameter.name : "";
        if (Material::SlotDescriptor* found = table->FindDescriptor(name)) {
            const std::uint32_t slot = table->SlotOf(found);
            // A name that differs from the slot's is only reported, and the slot is used all the
            // same. Names that differ only after kNameSize - 1 characters count as equal.
            if (std::strncmp(table->GetSlotName(slot), name, Material::DataTableMap::kNameSize - 1) != 0)
                out->Print(1, "conflict hash key. %s, %s", table->GetSlotName(slot), name);
            indices[i] = static_cast<std::int16_t>(slot);
            continue;
        }
        if (parameter.typeFlag) return out->Print(1, "unknown type. (%s)", name), false;
        Material::SlotDescriptor* added = nullptr;
        if (table->AddParameterAnySlot(name, 0, 34, parameter.size, &added) != Material::kAddOk || !added)
            return out->Print(1, "shader parameter map error. (%s)", name), false;
        indices[i] = static_cast<std::int16_t>(table->SlotOf(added));
    }
    return true;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
