/*
 * Gives control modules a flat set of functions that reach engine objects from an opaque work
 * pointer. A lookup checks the marker in the work's header to get the control node, then climbs to
 * the unit, the effect and the context; a null at one step becomes a null at the next, so the
 * getters end in a neutral default. Buffer calls go to the render core or its buffer interfaces
 * instead, and shader hints go through the effect's hint table into the material table. State kept
 * here is the global effect rate and the flags that limit absence messages to one.
 */
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <atomic>
#include <cinttypes>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::ControlService {

namespace {

using Common::Io::Printer;
// Asked for anew at each use, so no printer pointer is kept across calls.
Printer* Out() { return Printer::GetInstance(); }

// One line for each service whose object does not exist yet.
void SayAbsent(std::atomic<bool>& said, const char* line) {
    // The exchange tests and sets in one step, so when two threads arrive together only the one
    // that saw false prints. Nothing resets the flag: the line appears once per process, even if
    // the service comes and goes later.
    if (!said.exchange(true)) Out()->Print(3, "%s", line);
}

// Shared by all effects in the process. Atomic because it may be set on one thread while
// RandomPass_Static reads it on another. The initial 1 lets every pass succeed without a draw.
std::atomic<float> effectRate{1.0f};

Math::Matrix44 Identity() {
    Math::Matrix44 m;
    m.setIdentity();
    return m;
}

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

// Root of the lookups by work: the others rely on its check. A non-null pointer is read as a
// WorkHeader before anything is known about it, so it must point to readable memory of at least
// that size. Bit 2 of the marker is masked out, so its state does not affect the match. A matching
// header can still hold a null node, which callers must expect.
Control::ControlNode* GetControlNode_Static(const void* work) {
    if (!work) return nullptr;
    const auto* header = static_cast<const Control::WorkHeader*>(work);
    if ((header->marker & ~4u) != Control::kWorkMarker) return nullptr;
    return header->node;
}

// The unit is read from the node on each call and not cached, so a control that has no unit at the
// moment answers null.
Unit::UnitNode* GetUnit_Static(const void* work) {
    Control::ControlNode* node = GetControlNode_Static(work);
    return node ? node->GetUnit() : nullptr;
}

BaseUpdatableEffect* GetEffect_Static(const void* work) {
    Unit::UnitNode* unit = GetUnit_Static(work);
    return unit ? unit->GetEffect() : nullptr;
}

Context* GetContext_Static(const void* work) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    return effect ? effect->GetContext() : nullptr;
}

// Steps back by the header size and accepts the address only if a marked header with a node is
// found there. The bytes before the slot are read to decide this, so they must be readable even
// when the slot belongs to no control.
void* GetSlotOwner_Static(const void* slot) {
    if (!slot) return nullptr;
    void* work = const_cast<char*>(static_cast<const char*>(slot)) - Data::kWorkHeaderSize;
    return GetControlNode_Static(work) ? work : nullptr;
}

// Returned by value, so the caller holds a snapshot that does not follow later changes of the
// effect.
Math::Matrix44 GetResultMatrix_Static(const void* work) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    return effect ? effect->GetResultMatrix() : Identity();
}

Math::Vector GetResultColor_Static(const void* work) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    return effect ? effect->GetResultColor() : Math::Vector(1, 1, 1, 1);
}

std::int32_t GetElapsedTime_Static(const void* work) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    return effect ? effect->elapsedTime : 0;
}

IVfxObject::IActor* GetActor_Static(const void* work, std::uint32_t index) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    return effect ? effect->GetActor(index) : nullptr;
}

// The context draws an effect once per screen with that screen selected, so the camera the
// effect is drawn with is camera 0 of the current screen item (the dummy item when none is).
void GetViewMatrix_Static(const void* work, Math::Matrix44& out) {
    // Each step tolerates a null from the one before. The dummy item is tried only when a screen
    // manager exists but has no current item; without a manager the chain ends in a null camera.
    Context* context = GetContext_Static(work);
    Draw::ScreenManager* screens = context ? context->GetScreenManager() : nullptr;
    Draw::ScreenItem* item = screens ? screens->GetCurrentScreenItem() : nullptr;
    if (!item && screens) item = screens->GetDummyScreenItem();
    IVfxObject::ICamera* camera = item ? item->GetCamera(0) : nullptr;
    const Math::Matrix44* view = camera ? camera->GetViewMatrix() : nullptr;
    if (view) {
        out = *view;
        return;
    }
    // Local to this function, so its message does not use up the one shared by the buffer
    // functions. After the first miss the identity is handed out silently.
    static std::atomic<bool> said{false};
    SayAbsent(said, "[ControlService] effect cameras: absent, the view is the identity");
    out.setIdentity();
}

bool GetCameraDepths_Static(const void* work, float* nearDepth, float* farDepth) {
    // Cleared before the lookup so that the early return below leaves both at 0. Either pointer
    // may be null when the caller wants just one depth.
    if (nearDepth) *nearDepth = 0.0f;
    if (farDepth) *farDepth = 0.0f;
    Context* context = GetContext_Static(work);
    Draw::ScreenManager* screens = context ? context->GetScreenManager() : nullptr;
    Draw::ScreenItem* item = screens ? screens->GetCurrentScreenItem() : nullptr;
    if (!item && screens) item = screens->GetDummyScreenItem();
    IVfxObject::ICamera* camera = item ? item->GetCamera(0) : nullptr;
    if (!camera) return false;
    if (nearDepth) *nearDepth = camera->GetNear();
    if (farDepth) *farDepth = camera->GetFar();
    return true;
}

bool GetProjectionMatrix_Static(const void* work, Math::Matrix44& out) {
    Context* context = GetContext_Static(work);
    Draw::ScreenManager* screens = context ? context->GetScreenManager() : nullptr;
    Draw::ScreenItem* item = screens ? screens->GetCurrentScreenItem() : nullptr;
    if (!item && screens) item = screens->GetDummyScreenItem();
    IVfxObject::ICamera* camera = item ? item->GetCamera(0) : nullptr;
    const Math::Matrix44* projection = camera ? camera->GetProjectionMatrix() : nullptr;
    // Out is written on both paths, so a caller may use it without testing the result. Unlike the
    // view matrix, a miss is reported by the return value and not by a log line.
    if (!projection) {
        out.setIdentity();
        return false;
    }
    out = *projection;
    return true;
}

// For example 0x4003 has top bits 01 and gives stage 3, while 0x8003 has top bits 10, so it is
// logged and gives 0. Bits 4 to 13 are ignored. Since 0 is also a valid stage, the result alone
// does not tell a rejected code from stage 0.
std::uint32_t DecodeTextureStage_Static(std::uint16_t code) {
    if ((code >> 14) == 1) return code & 0xFu;
    Out()->Print(2, "[ShaderParameterHint] non texture code");
    return 0;
}

// The work is not looked at, so this answers the same for a null or detached one.
std::uint32_t GetTextureStage_Static(const void*, std::uint16_t code) { return DecodeTextureStage_Static(code); }

std::int32_t ResolveShaderHint(const std::int16_t* hints, std::uint32_t count, std::uint16_t code) {
    if (!hints || count == 0) return -1;
    // Bits 0-3 and 12-15 take no part: 0x0125 and 0xF125 both give 0x12, entry 18. With a count of
    // 10 that is out of range, so it is logged and entry 0 is used, which exists because an empty
    // table has already returned.
    std::uint32_t index = (code >> 4) & 0xFFu;
    if (index >= count) {
        Out()->Print(2, "[ShaderParameterHint] abnormal code(x%04x), count(%d)", code, static_cast<int>(count));
        index = 0;
    }
    // Entries are signed and passed on as stored, so a negative one reaches the caller just like
    // the -1 of an empty table.
    return hints[index];
}

namespace {

// The value of the slot the hint names, when `vectors` 16-byte vectors from its first lie in
// the value area and, for more than one, the slot is not a single vector: a matrix stored
// in a vector's slot would overwrite other parameters or run past the area.
float* ShaderSlotValue(const void* work, std::uint16_t code, std::uint32_t vectors) {
    namespace Material = VfxResourceModel::Material;
    // The effect supplies the hint table, but the parameter table is global: a value written
    // through the returned pointer is not private to this effect.
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    const Data::Effect* data = effect ? effect->GetEffectData() : nullptr;
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    if (!data || !table) return nullptr;
    const std::int32_t slot = ResolveShaderHint(data->GetShaderParameterSlots(), data->GetShaderParameterCount(), code);
    // Rejects both the -1 of an empty hint table and negative entries, and keeps the index given
    // to GetDescriptor and GetValue below kVectors.
    if (slot < 0 || slot >= static_cast<std::int32_t>(Material::DataTableMap::kVectors)) return nullptr;
    const Material::SlotDescriptor* d = table->GetDescriptor(static_cast<std::uint32_t>(slot));
    // Two conditions: the range must end within the area, and a multi-vector value must not go
    // into a slot with size code 1 to 4. A matrix starting three vectors before the end needs
    // four, so it fails the first; a single vector in the last position passes.
    const bool fits = d->firstVector + vectors <= Material::DataTableMap::kVectors &&
                      (vectors == 1 || d->sizeCode < 1 || d->sizeCode > 4);
    if (!fits) {
        Out()->Print(2, "[ShaderParameterHint] slot(%d) holds no %u-byte value, code(x%04x)", static_cast<int>(slot),
                     16 * vectors, code);
        return nullptr;
    }
    return table->GetValue(static_cast<std::uint32_t>(slot));
}

}  // namespace

// The source is tested first, so a null vector returns false without resolving the hint or
// logging. Exactly 16 bytes are read from it, so it must hold four floats.
bool SetShaderVector_Static(const void* work, std::uint16_t code, const float* vector) {
    float* value = vector ? ShaderSlotValue(work, code, 1) : nullptr;
    if (!value) return false;
    std::memcpy(value, vector, 16);
    return true;
}

bool SetShaderMatrix_Static(const void* work, std::uint16_t code, const Math::Matrix44& matrix) {
    // The 4 must match the size copied below: four 16-byte vectors are checked, and sizeof matrix
    // bytes are then written.
    float* value = ShaderSlotValue(work, code, 4);
    if (!value) return false;
    std::memcpy(value, &matrix, sizeof matrix);
    return true;
}

namespace {
// One flag for all the buffer functions below, so whichever first finds the core or its interface
// missing prints the line and the rest stay quiet.
std::atomic<bool> saidCore{false};
constexpr const char* kNoCore = "[ControlService] render core: absent, no vertex or index buffers";
}  // namespace

// The fifth word (a pool) is not passed on: the core's fourth argument is the initial data.
void* CreateVertexBuffer_Static(const void* work, std::uint32_t size, std::uint32_t usage, std::uint32_t,
                                std::uint32_t) {
    RenderInterface::ICore* core = RenderInterface::GetCore();
    if (!core) {
        SayAbsent(saidCore, kNoCore);
        return nullptr;
    }
    // Bits 16 and 17 are set whatever usage the caller gives. No initial data is passed, so the
    // contents have to be written afterwards, through UpdateVertexBuffer_Static.
    void* buffer = core->CreateVertexBuffer(size, usage | 0x30000u, 1, nullptr);
    // Only the log line depends on the work: a null one still gets its buffer. A work without an
    // effect logs the effect address as 0.
    if (work)
        Out()->Print(4, "[CreateVertexBuffer_Static] ver(x%08" PRIxPTR "), peff(x%08" PRIxPTR ")", Address(buffer),
                     Address(GetEffect_Static(work)));
    return buffer;
}

void* CreateIndexBuffer_Static(const void*, std::uint32_t size, std::uint32_t usage, std::uint32_t, std::uint32_t) {
    RenderInterface::ICore* core = RenderInterface::GetCore();
    if (!core) {
        SayAbsent(saidCore, kNoCore);
        return nullptr;
    }
    return core->CreateIndexBuffer(size, usage | 0x30000u, 1, 0, nullptr);
}

void DeleteVertexBuffer_Static(const void* work, void* buffer) {
    if (!buffer) return;
    // Logged before the destroy call, while the buffer still exists; the address pairs with the
    // one printed at creation.
    if (work)
        Out()->Print(4, "[DeleteVertexBuffer_Static] ver(x%08" PRIxPTR "), peff(x%08" PRIxPTR ")", Address(buffer),
                     Address(GetEffect_Static(work)));
    if (RenderInterface::IVertexBuffer* b = RenderInterface::GetInterfaces().vertexBuffer)
        b->Destroy(buffer);
    else
        SayAbsent(saidCore, kNoCore);
}

void DeleteIndexBuffer_Static(const void*, void* buffer) {
    if (!buffer) return;
    if (RenderInterface::IIndexBuffer* b = RenderInterface::GetInterfaces().indexBuffer)
        b->Destroy(buffer);
    else
        SayAbsent(saidCore, kNoCore);
}

// The two words are the offset and the size (0: to the end) of the range the caller writes;
// the caller unlocks through the buffer interface once written.
void* UpdateVertexBuffer_Static(const void*, void* buffer, std::uint32_t offset, std::uint32_t size) {
    // A non-null result is a lock left open, so the caller must release it after writing; null
    // from here means there is nothing to unlock.
    if (!buffer) return nullptr;
    if (RenderInterface::IVertexBuffer* b = RenderInterface::GetInterfaces().vertexBuffer)
        return b->Lock(buffer, offset, size);
    SayAbsent(saidCore, kNoCore);
    return nullptr;
}

void* UpdateIndexBuffer_Static(const void*, void* buffer, std::uint32_t offset, std::uint32_t size) {
    if (!buffer) return nullptr;
    if (RenderInterface::IIndexBuffer* b = RenderInterface::GetInterfaces().indexBuffer)
        return b->Lock(buffer, offset, size);
    SayAbsent(saidCore, kNoCore);
    return nullptr;
}

namespace {

// The construct (or, for root controls, the leaf construct) has run or is running.
void RequireConstructed(const void* work) {
    Control::ControlNode* node = GetControlNode_Static(work);
    const std::uint16_t done = Control::ControlNode::kConstructed | Control::ControlNode::kLeafConstructed;
    if (!node || !(node->GetFlags() & done)) Common::Io::StopProgram("no on construct.");
}

}  // namespace

void RequestModel_Static(const void* work, const std::uint32_t* reference) {
    RequireConstructed(work);
    // The type is the fourth word, so a reference must have four readable words. One of another
    // type is dropped silently, but only after the construct check, which can stop the program
    // even for a null reference.
    if (!reference || reference[3] != Control::ControlNode::kTypeModel) return;
    GetControlNode_Static(work)->NotifyResource(reference, Control::ControlNode::kTypeModel);
}

void CheckUnit_Static(const void* work) { RequireConstructed(work); }

void RunRootOnce_Static(const void* work) {
    Control::ControlNode* node = GetControlNode_Static(work);
    // A work without a node is fatal here, whereas most services treat it as a quiet no-op.
    if (!node) Common::Io::StopProgram("undefined process RootOnce()");
    node->RequestRootOnce();
}

bool RandomPass_Static() {
    // Read once so that both comparisons use the same value even if another thread changes the
    // rate in between.
    const float rate = effectRate.load();
    // Returns before drawing, so at full rate the generator's sequence does not advance.
    if (rate >= 1.0f) return true;
    Common::EffectRandom* random = GetEffectRandom();
    const std::uint32_t draw = random ? random->Next() : 0;
    // The draw is scaled to a fraction: with a rate of 0.25, a draw of 0x40000000 becomes 0.25 and
    // passes, while 0x80000000 becomes 0.5 and fails. Because equality passes, a rate of 0 still
    // succeeds on a draw of 0, and so whenever there is no generator; a negative rate does not.
    return rate >= static_cast<float>(draw) * (1.0f / 4294967296.0f);
}

// Stored without clamping; RandomPass_Static copes with values outside 0 to 1.
void SetEffectRate_Static(float rate) { effectRate.store(rate); }
float GetEffectRate_Static() { return effectRate.load(); }

void* AllocateMemory_Static(const void* work, std::size_t size, std::uint32_t, const char* function, const char* file,
                            std::int32_t line) {
    Control::ControlNode* node = GetControlNode_Static(work);
    if (!node) return nullptr;
    // Adding 15 and clearing the low four bits rounds up: 20 becomes 32, 16 stays 16 and 0 stays
    // 0. The category argument is unused, while function, file and line go on to the node's
    // allocator.
    return node->ControlsMalloc((size + 15) & ~std::size_t(15), 16, function, file, line);
}

// Needs a work that still leads to its node; otherwise the call does nothing and the block stays
// allocated.
void FreeMemory_Static(const void* work, void* block) {
    if (Control::ControlNode* node = GetControlNode_Static(work)) node->ControlsFree(block);
}

const char* GetEffectName_Static(const void* work) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    const char* name = effect ? effect->GetDataName() : nullptr;
    // An empty name is replaced as well as a null one, so log lines always have something to show.
    return name && *name ? name : "unknown";
}

const char* GetUnitName_Static(const void*) { return "..."; }

const char* GetModuleName_Static(const void* work) {
    Control::ControlNode* node = GetControlNode_Static(work);
    const char* name = node && node->GetModule() ? node->GetModule()->name : nullptr;
    // Only a null name is replaced; an empty module name is returned as it is.
    return name ? name : "...";
}

// The effect data's resource set binds each reference name once the effect resource builds;
// an unbound name answers null with the data's own line.
void* GetModel_Static(const void* work, const void* id) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    const Data::Effect* data = effect ? effect->GetEffectData() : nullptr;
    // Both are tested first, so the data's lookup is never given a null id.
    return data && id ? data->FindModel(id) : nullptr;
}

void* GetTexture_Static(const void* work, const void* id) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    const Data::Effect* data = effect ? effect->GetEffectData() : nullptr;
    return data && id ? data->FindTexture(id) : nullptr;
}

void LockContext_Static(const void* work) {
    if (Context* context = GetContext_Static(work)) context->Lock();
}

// Looks the context up again instead of remembering the one locked, so the work must still lead to
// the same context as at LockContext_Static, or that lock is not released.
void UnlockContext_Static(const void* work) {
    if (Context* context = GetContext_Static(work)) context->Unlock();
}

void DisableCulling_Static(const void* work) {
    if (BaseUpdatableEffect* effect = GetEffect_Static(work)) effect->SetCullingMode(0);
}

void AddFrameTime_Static(const void* work, std::int32_t ticks) {
    if (BaseUpdatableEffect* effect = GetEffect_Static(work)) effect->AddFrameTime(ticks);
}

void AddStartDelay_Static(const void* work, std::int32_t ticks) {
    if (BaseUpdatableEffect* effect = GetEffect_Static(work)) effect->AddStartDelay(ticks);
}

void SetEffectOffset2D_Static(const void* work, float x, float y, float z) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    // The kind test guards the downcast: static_cast checks nothing at run time, so only effects
    // of kind 1 may be treated as Effect. Others are left unchanged.
    if (effect && effect->GetEffectKind() == 1) static_cast<Effect*>(effect)->Set2DOffset(Math::Vector(x, y, z, 1));
}

void SetEffectPosition2D_Static(const void* work, float x, float y) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    if (effect && effect->GetEffectKind() == 1) static_cast<Effect*>(effect)->Set2DPosition(Math::Vector(x, y, 0, 1));
}

bool IsControlFlagSet_Static(const void* work) {
    Control::ControlNode* node = GetControlNode_Static(work);
    return node && (node->GetFlags() & (1u << 8)) != 0;
}

// Pure address arithmetic with no marker check, unlike GetSlotOwner_Static. The result is a work
// only if member really lies directly after a header.
void* GetControlContainer_Static(const void* member) {
    return member ? const_cast<char*>(static_cast<const char*>(member)) - Data::kWorkHeaderSize : nullptr;
}

// The handler receives the work computed from the member, not the member itself. The node lookup
// on that address is what filters out one without a marked header.
void CallModuleHandler11_Static(const void* member, void* argument) {
    void* work = GetControlContainer_Static(member);
    Control::ControlNode* node = GetControlNode_Static(work);
    const Control::ControlModule* module = node ? node->GetModule() : nullptr;
    if (module && module->handlers.components) module->handlers.components(work, argument);
}

void CallComponentsOfSlot_Static(const void* slot, void* argument) {
    // The owner is used only as a yes or no; the call below derives the same address again from
    // the slot.
    if (GetSlotOwner_Static(slot)) CallModuleHandler11_Static(slot, argument);
}

void GetUserWord_Static(const void* work, std::uint32_t* out) {
    if (!out) return;
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    *out = effect ? effect->GetUserData() : 0;
}

std::uintptr_t QueryRootControl_Static(const void* work, std::uintptr_t* out) {
    BaseUpdatableEffect* effect = GetEffect_Static(work);
    Control::ControlCommand command;
    command.command = 5;
    // The command carries both question and answer: the control fills its words during the send.
    // On failure out is left untouched, so the caller should initialise it. A returned 0 may mean
    // either no answer or an answer of 0.
    if (!effect || !Control::SendControlCommand(effect->GetRootUnit(), Control::kColorControlId, &command)) return 0;
    if (out) *out = command.words[1];
    return command.words[0];
}

std::uint32_t GetControlDataWord_Static(const void* work) {
    Control::ControlNode* node = GetControlNode_Static(work);
    const Data::ControlData* data = node ? node->GetControlData() : nullptr;
    // Tests the count as well as the pointer, so a record with no values is not read. The 0
    // returned then looks the same as a stored 0.
    if (!data || !data->Record().values || data->Record().valueCount == 0) return 0;
    return Data::ReadU32(data->Record().values);
}

const std::uint8_t* GetParameterBlock_Static(const void* work, std::uint32_t* size) {
    // Cleared first, so the size is 0 on each path that never reaches the data.
    if (size) *size = 0;
    Control::ControlNode* node = work ? GetControlNode_Static(work) : nullptr;
    const Data::ControlData* data = node ? node->GetControlData() : nullptr;
    return data ? data->GetParameterBlock(size) : nullptr;
}

void SetEffectColor_Static(const void* work, const Math::Vector& colour) {
    if (BaseUpdatableEffect* effect = GetEffect_Static(work)) effect->SetColor(colour);
}

void SetEffectMatrix_Static(const void* work, const Math::Matrix44& matrix) {
    if (BaseUpdatableEffect* effect = GetEffect_Static(work)) effect->SetMatrix(matrix);
}

const void* ResolveValue_Static(const void* work, std::uint32_t reference) {
    // Casting to a signed 16-bit type brings back the sign. Reference 0x0002FFFE splits into table
    // -2 and entry 2; 0x00030001 into table 1 and entry 3.
    const auto table = static_cast<std::int16_t>(reference & 0xFFFFu);
    const auto entry = static_cast<std::int16_t>(reference >> 16);
    Unit::UnitNode* unit = GetUnit_Static(work);
    if (!unit) return nullptr;
    const std::uint32_t kind = table < 0 ? 1 : 0;
    // Maps -1, -2, -3 to sets 0, 1, 2 so that negative tables need no gap at zero. Table -2 thus
    // means kind 1, set 1.
    const std::int32_t set = table < 0 ? -1 - std::int32_t(table) : table;
    Graph::GraphSetInstance* instance = unit->GetGraphSet(kind, std::uint32_t(set));
    // A negative entry is refused before the cast, which would otherwise turn it into a huge
    // index. A missing set and a missing graph end in the same log line.
    Graph::GraphState* state = instance && entry >= 0 ? instance->GetState(std::uint32_t(entry)) : nullptr;
    if (!state) {
        Out()->Print(2, "[ResolveValue_Static] no value %d of table %d (%s)", int(entry), int(table),
                     GetModuleName_Static(work));
        return nullptr;
    }
    return state->GetWork();
}

std::uint32_t GetControlDataWordFromMember_Static(const void* member) {
    return GetControlDataWord_Static(GetControlContainer_Static(member));
}

Unit::UnitNode* CreateChildUnit_Static(const void* work, const Data::UnitData* unitData) {
    Unit::UnitNode* unit = GetUnit_Static(work);
    // Missing input is fatal here, and the next line uses the unit without another test. The child
    // joins the same effect, with the calling control's unit as its parent.
    if (!unit || !unitData) Common::Io::StopProgram("[CreateChildUnit_Static] no unit data");
    return Unit::UnitNode::CreateChildUnit(unit->GetEffect(), unit, unitData, 0);
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ControlService
