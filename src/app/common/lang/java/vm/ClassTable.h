// The class table: up to 344 loaded script classes read from Java class files (as javac
// writes them, within the subset the interpreter runs) or from prepared class images (the
// loader's own records written out ahead of time; format in ClassImageFormat.txt). Every
// record, pool, text and code buffer lives in the VM region, and the record fields that
// hold addresses are 32-bit region offsets. Lookups by name take no lock: classes must not
// be unloaded while a script runs in any context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "VmContext.h"

namespace vireo::lang::java {

constexpr int kMaxClasses = 344;
constexpr int kClassNameBuckets = 256;
constexpr int kMaxClassNameLength = 63;
constexpr std::uint32_t kClassFileMagic = 0xCAFEBABE;
constexpr std::uint32_t kMarkerInBlock = 0x53535353;  // record and data in one block or image
constexpr std::uint32_t kMarkerEnciphered = 0x54545454;
constexpr std::uint16_t kAccStatic = 0x0008;
constexpr std::uint16_t kAccNative = 0x0100;
constexpr std::uint16_t kMethodIsMain = 1;

enum ConstantTag : std::uint8_t {
    kConstUtf8 = 1,
    kConstInteger = 3,
    kConstFloat = 4,
    kConstLong = 5,
    kConstDouble = 6,
    kConstClass = 7,
    kConstString = 8,
    kConstFieldref = 9,
    kConstMethodref = 10,
    kConstInterfaceMethodref = 11,
    kConstNameAndType = 12,
};

struct ConstantEntry {
    std::uint8_t tag;
    std::uint8_t pad[7];
    union {
        std::uint32_t word;  // Utf8 length, Integer/Float value, Long/Double low word, Class name text
        struct {
            std::uint16_t first;
            std::uint16_t second;
        } index;  // String: first; tags 9-12: first and second
    } a;
    std::uint32_t b;  // Utf8 text; Long/Double high word; Class: the loaded ClassRecord or 0
};
static_assert(sizeof(ConstantEntry) == 16);

struct FieldAttribute {
    VmAddr name;   // constant entry of the attribute name
    VmAddr value;  // constant entry of a ConstantValue, else 0
};

struct FieldRecord {
    std::uint16_t access;
    std::uint16_t nameIndex;
    std::uint16_t descIndex;
    std::uint16_t attrCount;
    VmAddr attributes;  // attrCount FieldAttributes, or 0
    std::uint16_t nameHash;
    std::uint16_t pad;
    VmSlot staticValue;
};
static_assert(sizeof(FieldRecord) == 24);

struct CodeRecord {
    std::uint16_t attrNameIndex;
    std::uint16_t maxStack;
    std::uint16_t maxLocals;
    std::uint16_t exceptionCount;
    std::uint32_t codeLength;
    VmAddr code;  // 16 bytes longer than the code, zero-filled
    VmAddr lineTable;       // u32 count, then count pairs of u16 (start pc, line); or 0
    VmAddr exceptionTable;  // 8 bytes per entry, or 0
};
static_assert(sizeof(CodeRecord) == 24);

struct MethodRecord {
    std::uint16_t access;
    std::uint16_t nameIndex;
    std::uint16_t descIndex;
    std::uint16_t attrCount;  // code records held (Code attributes only)
    std::uint16_t argSlots;
    std::uint16_t flags;
    std::uint32_t native;  // index of the bound row of the native table + 1, or 0
    std::uint32_t key;     // descriptor hash << 16 | name hash
    VmAddr code;           // attrCount CodeRecords, or 0
};
static_assert(sizeof(MethodRecord) == 24);

struct ClassRecord {
    std::uint32_t marker;
    std::uint16_t minorVersion;
    std::uint16_t majorVersion;
    std::uint16_t constantCount;
    std::uint16_t access;
    std::uint16_t interfaceCount;
    std::uint16_t fieldCount;
    std::uint16_t methodCount;
    std::uint8_t initialised;
    std::uint8_t saved;
    std::uint16_t nameHash;
    std::uint16_t pad;
    VmAddr constantPool;
    VmAddr thisClass;
    VmAddr name;
    VmAddr superClass;
    VmAddr interfaces;
    VmAddr fields;
    VmAddr methods;
    VmAddr sourceFile;  // the source file's name text, or 0
};
static_assert(sizeof(ClassRecord) == 56);

// A host's handle on a loaded class, from a pool of 344.
struct LoadedClass {
    std::uint32_t slot;
    std::uint32_t bytes;  // of the block
    void* block;          // the region block holding the class's record copy and all its pieces
};

// Region accessors for class data.
inline ConstantEntry* constantAt(const ClassRecord* c, std::uint32_t index) {
    return static_cast<ConstantEntry*>(vmPtr(c->constantPool)) + index;
}
inline FieldRecord* fieldsOf(const ClassRecord* c) {
    return static_cast<FieldRecord*>(vmPtr(c->fields));
}
inline MethodRecord* methodsOf(const ClassRecord* c) {
    return static_cast<MethodRecord*>(vmPtr(c->methods));
}
inline const char* classNameOf(const ClassRecord* c) {
    return vmText(c->name);
}
// The Utf8 text of a constant index, or "" when the index is not a Utf8 entry.
const char* utf8At(const ClassRecord* c, std::uint32_t index);
inline CodeRecord* codeOf(const MethodRecord* m) {
    return static_cast<CodeRecord*>(vmPtr(m->code));
}

// The low 16 bits of Gf::hashString.
std::uint16_t nameHash(const char* text);

// Sets up the table, the name index and the class-table lock once. Needs the VM region.
void initClassTable();

// Loads a class file or a prepared image. The bytes are copied into the VM region; the
// caller keeps its data. Runs static initialisation afterwards. Null on failure (with a
// message): no free slot, a malformed, truncated or refused file.
LoadedClass* loadClassFile(const void* data, std::size_t size);
// The same under the class-table lock (static initialisation included).
LoadedClass* loadClassFileLocked(const void* data, std::size_t size);
// Under the class-table lock; null does nothing.
void unloadClassFile(LoadedClass* handle);
void setClassSaved(LoadedClass* handle, bool saved);

ClassRecord* classAt(int slot);  // null for an empty slot
int classSlotBound();            // one past the highest slot in use
int slotOfClass(const ClassRecord* c);
ClassRecord* findClass(const char* name);
inline bool isClassLoaded(const char* name) {
    return findClass(name) != nullptr;
}
int loadedClassCount();

MethodRecord* findMethod(const ClassRecord* c, const char* name, const char* descriptor);
ClassRecord* resolveClass(ClassRecord* c, std::uint32_t constantIndex);

// Slots of the loaded classes in the order of the name index (bucket 0 to 255, each in
// load order); returns how many were written (at most capacity).
int classSlotsInNameOrder(int* out, int capacity);

// A resolved field: its record, its declaring class and, for instance fields, the slot
// index in an instance (superclass fields first).
struct ResolvedField {
    FieldRecord* field;
    ClassRecord* owner;
    std::uint32_t slotIndex;
};
// Null field when absent (the field instructions stop the program on it).
ResolvedField resolveField(ClassRecord* c, std::uint32_t fieldrefIndex);
// Null method (after the report) when the named class is not loaded; a method missing
// along the whole superclass chain stops the program.
struct ResolvedMethod {
    MethodRecord* method;
    ClassRecord* owner;
};
ResolvedMethod resolveMethod(ClassRecord* c, std::uint32_t methodrefIndex);

// Instance field slots of a class including its loaded superclasses' (no spare slot).
std::uint32_t instanceFieldSlots(ClassRecord* c);
ClassRecord* superClassOf(ClassRecord* c);

// Runs <init> on a fresh instance and <clinit> of every class not yet initialised, in the
// given context, then marks every loaded class initialised.
void runStaticInitializers(VmContext* context);

// The class-table lock (a MutexEx), for the locked forms and the save digest.
void lockClassTable();
void unlockClassTable();

// The names of a class file without loading it (for ordering loads by superclass):
// false when the bytes are not a readable class file. Empty superName for none.
bool peekClassNames(const void* data, std::size_t size, char* thisName, std::size_t thisCapacity,
                    char* superName, std::size_t superCapacity);

// Parses (both passes: the reader, then every offset, count and table of the image
// checked) and discards the class: no binding, registration or initialisers. True when the
// bytes would load. For the data check, the fuzz target and mutation tests.
bool classBytesLoad(const void* data, std::size_t size);

namespace testing {
inline bool parseAndDiscard(const void* data, std::size_t size) {
    return classBytesLoad(data, size);
}
// Turns off static initialisation after loads (tests that load classes they never run).
void setStaticInitEnabled(bool enabled);
// Unloads every loaded class (a test leaving the table as it found it).
void unloadAllClasses();
// Writes the prepared image of a loaded ordinary class (record, then its block) into out;
// the image's size, or 0 when out is too small or the class has no block.
std::size_t writeClassImage(const LoadedClass* handle, void* out, std::size_t capacity);
}  // namespace testing

}  // namespace vireo::lang::java
