// What native methods use to talk to their script: the calling convention helpers, heap
// strings, vectors and arrays made in the calling context, first-field access of holder
// objects, character objects, and the action code tables. Allocating functions may run a
// collection, which moves the context's blocks: slots a native popped earlier may then be
// stale. A native runs on its context's thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

#include <app/common/lang/java/vm/VmContext.h>

namespace vireo::db {
class DatabaseCharaHandle;
}

namespace vireo::lang::java {

// Strings: out = {5, length, copy}. Texts longer than 65,535 bytes stop the program.
int newStringFromText(VmContext* context, VmSlot* out, const char* text);
// The texts one after another (null entries skipped).
void newStringConcat(VmContext* context, VmSlot* out, const char* const* texts, int count);
// The name's text (at most 15 characters); returns the copy.
char* newStringFromFixedName(VmContext* context, VmSlot* out, const FixedName& name);

// The array makers below stop the program on more than 16,383 elements: a slot records an
// array's length in 16 bits, as newarray requires.
// Script vectors: an object of three float fields x, y, z; out = {2, 24, block}.
void newVector3(VmContext* context, VmSlot* out, const float xyzw[4]);
// x, y, z of the referenced vector object; w = 1.
void readVector3(float out[4], const VmSlot& slot);
// count new vectors in a new reference array; out = {3, count x 4, array}.
void newVector3Array(VmContext* context, const float (*vectors)[4], int count, VmSlot* out);
// x, y, z of each element, w = 0; more elements than capacity stops the program. Returns
// the element count.
int readVector3Array(float (*out)[4], int capacity, const VmSlot& slot);
// count 0 or less: out = {3, count x 4, 0} without collecting.
void newStringArrayFromFixedNames(VmContext* context, VmSlot* out, const FixedName* names, int count);
// An int array of the texts' script addresses (not copied; they must lie in script
// memory). count 0 or less: out = {10, count x 4, 0}.
void newAddressArray(VmContext* context, VmSlot* out, const char* const* texts, int count);

// The value word of the first field of a holder object (null stops the program).
std::uint32_t getFirstField(const VmSlot& slot);
void setFirstField(const VmSlot& slot, std::uint32_t value);
// Character objects hold their character id (generation << 16 | slot, -1 none) in their
// first field, as one 32-bit word.
void setHandleFromObject(db::DatabaseCharaHandle* handle, const VmSlot& slot);
// The character's scene-object handle, -1 when the object names no character.
void getSceneObjectOfCharaObject(std::int32_t* out, const VmSlot& slot);

// 1 when b, read as a sorted sequence of signed characters, is included in a; else 0.
int textIncludes(const char* a, const char* b);

// Script-level action numbers to the scene API's action codes.
std::uint32_t actionStateCodeA(std::int32_t index);
std::uint32_t actionStateCodeB(std::int32_t index);
std::uint32_t aiActionCode(std::int32_t index);

}  // namespace vireo::lang::java
