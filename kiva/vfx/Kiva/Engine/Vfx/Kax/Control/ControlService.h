// The services control modules (the engine's and the game's) call: plain functions over the
// control context a handler was called with (its work, whose first field is the control node)
// that forward to the owning effect, unit, context or renderer, and the few that decide
// something (texture-stage decoding, shader parameters by hint, the construct check). A null
// or detached work answers as no effect would: identity, (1, 1, 1, 1), null. Run on the thread
// that calls the module; callers bracket shared context state with LockContext_Static.
//
// Objects that may not exist yet answer absent with one log line each: without a render core
// the vertex and index buffers (null), without screens the effect's camera (identity).
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {
class IActor;
}
namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
class Context;
namespace Control {
class ControlNode;
}
namespace Data {
class UnitData;
}
namespace Unit {
class UnitNode;
}
}

namespace Varn::Kiva::Engine::Vfx::Kax::ControlService {

// The node, unit and effect of a control's work; null for a work that belongs to none (the
// abstract modules' default works).
Control::ControlNode* GetControlNode_Static(const void* work);
Unit::UnitNode* GetUnit_Static(const void* work);
BaseUpdatableEffect* GetEffect_Static(const void* work);
Context* GetContext_Static(const void* work);
// The work of the control whose value slot (the first 16 bytes past its header) is at slot,
// or null when slot is not the first slot of a control's work.
void* GetSlotOwner_Static(const void* slot);

Math::Matrix44 GetResultMatrix_Static(const void* work);
Math::Vector GetResultColor_Static(const void* work);
// The effect's elapsed time in ticks (0 without an effect).
std::int32_t GetElapsedTime_Static(const void* work);
// The bound actor at index, else the manager's default actor; null without an effect.
IVfxObject::IActor* GetActor_Static(const void* work, std::uint32_t index);
// The view matrix of the camera the effect is drawn with (camera 0 of the context's current
// screen): identity without a context or screens (one log line).
void GetViewMatrix_Static(const void* work, Math::Matrix44& out);
// The near and far depths of that camera's projection; false (both 0) without one.
bool GetCameraDepths_Static(const void* work, float* nearDepth, float* farDepth);
// That camera's projection (with its modifiers); false (identity) without one.
bool GetProjectionMatrix_Static(const void* work, Math::Matrix44& out);

// Bits 0-3 of a texture hint (bits 14-15 = 01); any other code: 0 and a level-2 line.
std::uint32_t DecodeTextureStage_Static(std::uint16_t code);
std::uint32_t GetTextureStage_Static(const void* work, std::uint16_t code);
// The material slot a parameter hint names through a hint table of count entries: index =
// code >> 4 cut to a byte; an index not below count is logged at level 2 and taken as 0.
// -1 for an empty table.
std::int32_t ResolveShaderHint(const std::int16_t* hints, std::uint32_t count, std::uint16_t code);
// Through the effect data's hint table into the material parameter table; false when there
// is no table, no hint table or no slot.
bool SetShaderVector_Static(const void* work, std::uint16_t code, const float* vector);
bool SetShaderMatrix_Static(const void* work, std::uint16_t code, const Math::Matrix44& matrix);

// The render core's buffers: null until the core exists (one log line); deleting and
// updating a null buffer does nothing. Update locks (offset, size) of the buffer and answers
// where the caller writes (null when the lock fails); the caller unlocks.
void* CreateVertexBuffer_Static(const void* work, std::uint32_t size, std::uint32_t usage, std::uint32_t unused,
                                std::uint32_t pool);
void* CreateIndexBuffer_Static(const void* work, std::uint32_t size, std::uint32_t usage, std::uint32_t unused,
                               std::uint32_t pool);
void DeleteVertexBuffer_Static(const void* work, void* buffer);
void DeleteIndexBuffer_Static(const void* work, void* buffer);
void* UpdateVertexBuffer_Static(const void* work, void* buffer, std::uint32_t first, std::uint32_t second);
void* UpdateIndexBuffer_Static(const void* work, void* buffer, std::uint32_t first, std::uint32_t second);

// Before the control's construct has run both stop with "no on construct.". A model
// reference (four words, the type word 0x766D646C "vmdl") then goes to the effect's model
// lookup; CheckUnit_Static has no unit check to forward to yet and does nothing.
void RequestModel_Static(const void* work, const std::uint32_t* reference);
void CheckUnit_Static(const void* work);
// Stops with "undefined process RootOnce()" when the module has no ByKax handler; otherwise
// the unit runs its root-once step.
void RunRootOnce_Static(const void* work);

// True when the global effect rate is 1 or more, else when it is at least a draw of the
// default context's generator scaled by 2^-32 (no generator: the draw is 0).
bool RandomPass_Static();
void SetEffectRate_Static(float rate);
float GetEffectRate_Static();

// Size rounded up to 16; through the control node's allocator (null without a node).
void* AllocateMemory_Static(const void* work, std::size_t size, std::uint32_t category, const char* function,
                            const char* file, std::int32_t line);
void FreeMemory_Static(const void* work, void* block);

// Names for log lines: never null.
const char* GetEffectName_Static(const void* work);  // "unknown" when absent
const char* GetUnitName_Static(const void* work);    // "..." when absent
const char* GetModuleName_Static(const void* work);  // "..." when absent

// Models and textures by id (a 16-byte reference name) from the effect data's resource set:
// null without an effect or for an unbound name (one log line of the data).
void* GetModel_Static(const void* work, const void* id);
void* GetTexture_Static(const void* work, const void* id);

// The colour and matrix of the whole effect the control belongs to (nothing without one).
void SetEffectColor_Static(const void* work, const Math::Vector& colour);
void SetEffectMatrix_Static(const void* work, const Math::Matrix44& matrix);
void LockContext_Static(const void* work);
void UnlockContext_Static(const void* work);
void DisableCulling_Static(const void* work);
void AddFrameTime_Static(const void* work, std::int32_t ticks);
void AddStartDelay_Static(const void* work, std::int32_t ticks);
void SetEffectOffset2D_Static(const void* work, float x, float y, float z);
void SetEffectPosition2D_Static(const void* work, float x, float y);
bool IsControlFlagSet_Static(const void* work);
// The control record (work) holding a member 16 bytes into it, and its module's components
// handler called with that work and argument (nothing without one).
void* GetControlContainer_Static(const void* member);
void CallModuleHandler11_Static(const void* member, void* argument);
// The components handler of the control owning a value slot (null slot or owner: nothing).
void CallComponentsOfSlot_Static(const void* slot, void* argument);
// The effect's user word into out (0 without an effect).
void GetUserWord_Static(const void* work, std::uint32_t* out);
// Query 5 to the colour control (id 0xFFFE) of the effect's root unit: its first answer word,
// the second into out (when given); 0 without one.
std::uintptr_t QueryRootControl_Static(const void* work, std::uintptr_t* out);
// The first data word of the control (0 when it has none).
std::uint32_t GetControlDataWord_Static(const void* work);
// The control's parameter block in its effect data and its size in bytes, read-only; null
// (size 0) when the data gives it none or work is no control's.
const std::uint8_t* GetParameterBlock_Static(const void* work, std::uint32_t* size);
// The current 16-byte value of an animated parameter a parameter block names by a value
// reference: the low s16 a graph-set index of the control's unit (first kind; a negative
// index -1 - n is the unit's second-kind set n, the one stepped after the transforms), the
// high s16 the graph in it. The value lives in the unit and moves with nothing, so a
// construct may keep it. Null, with one level-2 line, for a reference outside the unit's
// graphs or a work that is no control's.
const void* ResolveValue_Static(const void* work, std::uint32_t reference);
// The same for a member 16 bytes into the control record.
std::uint32_t GetControlDataWordFromMember_Static(const void* member);
// A unit of unitData under the control's unit (null, with the unit error set, on failure);
// unit data the effect's instances do not hold stops the program.
Unit::UnitNode* CreateChildUnit_Static(const void* work, const Data::UnitData* unitData);

}  // namespace Varn::Kiva::Engine::Vfx::Kax::ControlService
