// libFuzzer entry over draw-environment records. The input is a layout chunk whose first
// word is the offset of a draw-environment record; every accessor runs over a spread of
// indices, then the record is set up twice (a new object and the container's broadcast)
// without a layout, so every light-list member is looked up and skipped. The same record is
// also read as a wind record (entries, names, raw animations), a light record, a cube-map
// record (entries and names; set up without a loader), an occluder record and a background
// model record (parts, resource names and codes; its user data read by an instance placed
// over the same record). Nothing may read outside the input.
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CubeMapBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/OcclusionBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/WindBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayoutDrawEnvContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace DE = ::Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv;
namespace Mem = ::Varn::Kiva::Engine::Memory;

int Quiet(const char*, int) { return 0; }

bool Start() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    return Lay::SetLayoutMemoryBackingSpace(Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "DrawEnvFuzz"), true);
}

void Query(Lay::External::Dw::DrawEnv::ILayoutDrawEnvObject* o) {
    const std::int32_t probe[] = {-1, 0, 1, 2, 7, 1000, 0x7FFFFFFF};
    (void)o->GetGroupCount();
    (void)o->GetLightMemberCount();
    (void)o->GetLightListValue();
    (void)o->GetPairTable();
    (void)o->GetFloatValue();
    (void)o->GetWordValue();
    (void)o->GetName();
    for (std::int32_t i : probe) {
        (void)o->GetSubGroupCount(i);
        (void)o->GetLightMemberType(i);
        (void)o->GetLightMemberId(i);
        (void)o->GetLightMemberInstanceId(i);
        (void)o->GetLightMemberWord4(i);
        (void)o->GetPairFirst(i);
        (void)o->GetPairSecond(i);
        for (std::int32_t j : probe) {
            (void)o->GetSubGroupValue(i, j);
            (void)o->GetItemCount(i, j);
            for (std::int32_t k : {-1, 0, 1, 3}) {
                (void)o->GetItemType(i, j, k);
                (void)o->GetItemWord0(i, j, k);
                (void)o->GetItemWord4(i, j, k);
                (void)o->GetItemWord12(i, j, k);
            }
        }
    }
}

void ReadModel(const L::ChunkView& chunk, std::uint32_t record) {
    auto* model = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::BGChipModelBaseObject();
    if (!model) return;
    model->SetData(chunk, record);
    model->Setup(L::LayoutSetupContext{});
    const std::int32_t count = model->GetResourceCount();
    for (std::int32_t i : {-1, 0, 1, 2, count - 1, count, 0x7FFFFFFF}) {
        if (const ::FixedName* name = model->GetResourceName(i)) (void)name->chars[15];
        (void)model->GetResourceTypeCode(i);
        (void)model->GetPartKind(i);
        (void)model->GetPartWord8(i);
        (void)model->GetPartTimeOffset(i);
        (void)model->IsPartGlobalTimed(i);
        (void)model->IsPartTimeRandom(i);
        (void)model->GetPartNode(i);
    }
    (void)model->GetMotionPart();
    (void)model->GetDataWord44();
    (void)model->GetDataWord52();
    (void)model->GetTypeData();
    if (const ::FixedName* name = model->GetModelResourceName()) (void)name->chars[15];
    (void)model->BindResources(nullptr);
    (void)model->UnbindResources(nullptr);
    // The same record as an instance of the model: its user data through the property.
    auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) L::LayoutInstanceObject();
    if (instance) {
        L::LayoutInstanceObjectCreateInfo info;
        info.binary = L::LayoutRecordRef{chunk, record};
        info.baseObject = model;
        (void)instance->Initialize(info);
        L::BGChipInstanceObjectProperty property;
        property.SetInstanceObject(instance);
        (void)property.GetDrawEnvKey();
        (void)property.GetDrawSwitch0();
        (void)property.GetDrawFlagC();
        (void)property.GetUserByte4();
        (void)property.GetDrawSwitchValue();
        (void)property.IsTypeSpecBusy();
        (void)property.CreateDrawable(nullptr, "fuzz", 2, true);  // reads the default-model name
        property.SetInstanceObject(nullptr);
        delete instance;
    }
    delete model;  // no factory here to hand its last reference to
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    if (!started || size < 4 || size > (1u << 20)) return 0;
    // A copy of exactly the input, so reads past it are caught.
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint32_t record = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                 std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    const L::ChunkView chunk(bytes.data(), std::uint32_t(bytes.size()));
    const L::LayoutRecordRef ref{chunk, record};
    {
        DE::LayoutDrawEnvContainer container;
        Lay::External::Dw::DrawEnv::ILayoutDrawEnvObject* o = container.CreateDrawEnvObject(ref);
        if (o) {
            Query(o);
            (void)o->Initialize(ref, nullptr);
            container.ForEachLayoutInitialized(nullptr);
            const std::int32_t step = 3000;
            container.ForEachUpdateWind(&step);
            Query(o);
        }
    }
    auto* wind = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::WindBaseObject();
    if (wind) {
        wind->SetData(chunk, record);
        const std::uint32_t count = wind->GetEntryCount();
        (void)wind->GetDataWord36();
        (void)wind->GetSingleAnimation();
        (void)wind->GetSingleAnimationLength();
        const std::int32_t last = count > 0x7FFFFFFFu ? 0x7FFFFFFF : std::int32_t(count);
        for (std::int32_t i : {-1, 0, 1, 2, last - 1, last, 0x7FFFFFFF}) {
            if (const ::FixedName* name = wind->GetEntryResourceName(i)) (void)name->chars[15];
            (void)wind->GetEntryAnimation(i);
            (void)wind->GetEntryAnimationLength(i);
        }
        wind->Release();
    }
    if (auto* light = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::LightBaseObject()) {
        light->SetData(chunk, record);
        (void)light->GetLightType();
        (void)light->GetColor();
        (void)light->GetIntensity();
        (void)light->GetDecayRate();
        (void)light->GetConeAngle();
        (void)light->GetPenumbraAngle();
        (void)light->GetRadius();
        (void)light->GetDataFloat72();
        (void)light->GetLightWord();
        (void)light->GetTypeData();
        light->Release();
    }
    if (auto* cube = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::CubeMapBaseObject()) {
        cube->SetData(chunk, record);
        const L::LayoutSetupContext none;
        cube->Setup(none);
        const std::uint32_t count = cube->GetCubeMapCount();
        const std::int32_t last = count > 0x7FFFFFFFu ? 0x7FFFFFFF : std::int32_t(count);
        for (std::int32_t i : {-1, 0, 1, last - 1, last, 0x7FFFFFFF}) {
            if (const ::FixedName* name = cube->GetCubeMapResourceName(i)) (void)name->chars[15];
            (void)cube->GetCubeMapWord(i);
            (void)cube->GetTextureNode(i);
        }
        (void)cube->UnbindResources(nullptr);
        cube->Release();
    }
    if (auto* occluder = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::OcclusionBaseObject()) {
        occluder->SetData(chunk, record);
        (void)occluder->IsTwoSided();
        (void)occluder->GetTypeData();
        occluder->Release();
    }
    ReadModel(chunk, record);
    return 0;
}
