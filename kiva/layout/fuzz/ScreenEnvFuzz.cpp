// libFuzzer entry over screen-environment records. The input is a layout chunk whose first
// word is the offset of a screen-environment record: every accessor runs over a spread of
// indices, the object is set up without a layout (the views are copied) and read into a
// screen-environment parameter record. The same record is also read as a null object, an
// enemy path and a unit tree. Nothing may read outside the input.
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/EnemyPathBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/NullBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/ScreenEnvBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/UnitTreeBaseObject.h>
#include <Kiva/Engine/Lay/Default/Misc/ScreenEnv/LayToolScreenEnvironment.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace M = ::Varn::Kiva::Engine::Lay::Default::Misc;
namespace Mem = ::Varn::Kiva::Engine::Memory;
using Vector = ::Varn::Kiva::Engine::Math::Vector;

int Quiet(const char*, int) { return 0; }

bool Start() {
    ::Varn::Kiva::Engine::engineLogCallback = &Quiet;
    return Lay::SetLayoutMemoryBackingSpace(Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "ScreenEnvFuzz"), true);
}

void Query(L::ScreenEnvBaseObject* o) {
    Vector v;
    (void)o->HasBlockA(), (void)o->GetBlockAWord12();
    (void)o->HasBlockB(), (void)o->GetBlockBBit41(), (void)o->GetBlockBByte40(), (void)o->GetBlockBFloat68();
    // Counts are record words: any value, so the probes around them are clamped.
    auto around = [](std::int32_t count) { return count > 0 ? count - 1 : count; };
    const std::int32_t count = o->GetBlockBItemCount();
    const std::int32_t hCount = o->GetBlockHItemCount();
    for (std::int32_t i : {-1, 0, 1, around(count), count, around(hCount), hCount, 0x7FFFFFFF}) {
        o->GetBlockBItemVector(i, &v);
        (void)o->GetBlockBItemFloat24(i), (void)o->GetBlockBItemFloat36(i);
        o->GetBlockHItemVector0(i, &v);
        o->GetBlockHItemVector16(i, &v);
        (void)o->GetBlockHItemFloat12(i), (void)o->GetBlockHItemFloat32(i);
    }
    (void)o->GetBlockCBit48(), (void)o->GetBlockCFloat44();
    (void)o->HasBlockD(), (void)o->IsBlockDEnabled(), (void)o->GetBlockDMode();
    for (std::int32_t i : {-1, 0, 1, 2}) {
        (void)o->GetBlockDPairA(i), (void)o->GetBlockDPairB(i), (void)o->GetBlockDPairC(i);
        (void)o->GetBlockDPairD(i), (void)o->GetBlockDPairE(i);
    }
    (void)o->GetBlockDFloat148(), (void)o->GetBlockDFloat200(), (void)o->GetBlockDFloat196();
    o->GetSDVector(&v);
    o->GetBlockEVector20(&v);
    (void)o->GetBlockEBit64(), (void)o->GetBlockEFloat60();
    o->GetBlockFVector44(&v);
    o->GetBlockFVector32(&v);
    o->GetBlockGVector92(&v);
    (void)o->GetBlockGByte116(), (void)o->GetBlockGWord108();
    (void)o->GetBlockIByte24(), (void)o->GetBlockIFloat36();
    (void)o->GetBlockJBit29(), (void)o->GetBlockKFloat20();
    o->GetBlockLVector96(&v);
    o->GetBlockLQuad112(&v);
    (void)o->GetBlockLByte128();
    if (const ::FixedName* name = o->GetBlockLResourceName()) (void)name->chars[15];
    for (std::uint32_t i : {0u, 1u, 5u, 16u, 17u, 24u, 31u, 52u, 53u, 54u, 55u, 0xFFFFFFFFu}) {
        (void)o->GetCSFloat(i, 1.0f), (void)o->GetCSFlag(i, true);
        (void)o->GetCFFloat(i, 1.0f), (void)o->GetCEFloat(i, 1.0f), (void)o->GetFCFloat(i, 1.0f);
        (void)o->GetPMFloat(i, 1.0f), (void)o->GetCEFlag(i, false), (void)o->GetFCFlag(i, false);
    }
}

template <class T>
void ReadTypeData(const L::ChunkView& chunk, std::uint32_t record) {
    if (auto* o = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) T()) {
        o->SetData(chunk, record);
        (void)o->GetTypeData();
        (void)o->GetParameterData();
        (void)o->GetId();
        o->Release();
    }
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
    if (auto* env = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::ScreenEnvBaseObject()) {
        env->SetData(chunk, record);
        Query(env);
        env->Setup(L::LayoutSetupContext());
        if (const L::ScreenEnvView5369* view = env->GetView5369()) (void)view->vectorB[3];
        auto parameters = std::make_unique<M::ScreenEnvironmentParameters>();
        M::ReadScreenEnvironment(parameters.get(), env);
        (void)env->UnbindResources(nullptr);
        env->Release();
    }
    ReadTypeData<L::NullBaseObject>(chunk, record);
    ReadTypeData<L::EnemyPathBaseObject>(chunk, record);
    if (auto* tree = new (Lay::LayTag("Kiva.Lay.Layout.BaseObj")) L::UnitTreeBaseObject()) {
        tree->SetData(chunk, record);
        (void)tree->GetTypeData();
        (void)tree->GetUnitTreeBody();
        tree->Release();
    }
    return 0;
}
