// GENP values: reference-counted objects (GpObj) held through handles (GpVar). Objects come
// from the current GpHeap of the calling thread and go back to it when their last reference
// is released, so a tree must be released on a thread with the same heap current. Objects
// are not locked. Reading a value as the wrong type, or through an empty handle, is a
// caller's error and stops the program; data is checked by the reader before it gets here.
#pragma once
#include <cstddef>
#include <cstdint>

enum GpType : std::uint32_t {
    GP_NIL = 0,
    GP_BOOL = 1,
    GP_INT = 2,
    GP_UINT = 3,
    GP_FLOAT = 4,
    GP_STRING = 5,
    GP_BLOB = 6,
    GP_LIST = 7,
    GP_DICT = 8,
    GP_NODE = 9,
    GP_REF = 14,
};

// One value. A list's _v points to its first element and elements chain by _next. A dict's _v
// points to the root GP_NODE of an unbalanced search tree keyed by 32-bit numbers: the node's
// _v is its key object (GP_STRING name or GP_UINT number), the key's _next the value, the
// value's _next the subtree of smaller keys and the node's own _next the subtree of greater ones.
struct GpObj {
    static constexpr std::uint32_t kMaxSize = 0x00FFFFFFu;  // size field: 24 bits
    static constexpr std::uint32_t kLinked = 0x80000000u;

    union Value {
        std::int32_t i;
        std::uint32_t u;
        float f;
        char* text;
        std::uint8_t* bytes;
        GpObj* child;
    } _v;
    GpObj* _next;
    std::uint32_t _tag;   // type in bits 27-31, flags in 24-26, size in 0-23
    std::uint32_t _refs;  // bit 31: linked into another object; bits 0-30: reference count

    GpType type() const { return static_cast<GpType>(_tag >> 27); }
    std::uint32_t flags() const { return (_tag >> 24) & 7u; }
    std::uint32_t size() const { return _tag & kMaxSize; }
    bool linked() const { return (_refs & kLinked) != 0; }
    std::uint32_t refs() const { return _refs & ~kLinked; }

    // A new object with one reference, or null when the heap has no room.
    static GpObj* create(GpType type, std::uint32_t flags = 0, std::uint32_t size = 0);
    static void addRef(GpObj* obj);
    // Drops one reference; at zero frees the object, its owned bytes and every child. Iterative,
    // so long chains and deep trees cannot exhaust the stack.
    static void release(GpObj* obj);
};

class GpVar {
public:
    GpVar() = default;
    GpVar(const GpVar& other);
    GpVar(GpVar&& other) noexcept : _o(other._o) { other._o = nullptr; }
    GpVar& operator=(GpVar other) noexcept;
    ~GpVar();

    // Takes over one reference already counted for obj (may be null).
    static GpVar adopt(GpObj* obj);

    // Each gives an empty handle when the heap has no room.
    static GpVar makeNil();
    static GpVar makeBool(bool v);
    static GpVar makeInt(std::int32_t v);
    static GpVar makeUint(std::uint32_t v);
    static GpVar makeFloat(float v, std::uint32_t flags = 0);
    static GpVar makeString(const char* text);  // copies; empty handle for texts of 16 MiB or more
    static GpVar makeString(const char* text, std::size_t length);
    static GpVar makeBlob(const void* bytes, std::uint32_t length, std::uint32_t flags = 0);  // copies
    static GpVar makeList();
    static GpVar makeDict();

    bool isok() const { return _o != nullptr; }
    GpObj* obj() const { return _o; }
    GpType type() const;  // of the value a reference points to
    bool isNil() const { return isok() && type() == GP_NIL; }
    bool isBool() const { return isok() && type() == GP_BOOL; }
    bool isInt() const { return isok() && type() == GP_INT; }
    bool isUint() const { return isok() && type() == GP_UINT; }
    bool isFloat() const { return isok() && type() == GP_FLOAT; }
    bool isString() const { return isok() && type() == GP_STRING; }
    bool isBlob() const { return isok() && type() == GP_BLOB; }
    bool isList() const { return isok() && type() == GP_LIST; }
    bool isDict() const { return isok() && type() == GP_DICT; }

    bool asBool() const;
    std::int32_t asInt() const;
    std::uint32_t asUint() const;
    float asFloat() const;
    std::uint32_t floatFlags() const;
    const char* asString() const;
    const std::uint8_t* blobData() const;  // followed by one zero byte
    std::uint32_t blobSize() const;
    std::uint32_t blobFlags() const;

    void setBool(bool v);
    void setInt(std::int32_t v);
    void setUint(std::uint32_t v);
    void setFloat(float v, std::uint32_t flags = 0);

    // Containers. A value that already sits in a container is added through a GP_REF to it.
    // False when memory ran out or the list is full (2^24 - 1 elements); nothing changes then.
    bool append(const GpVar& value);
    bool set(const char* name, const GpVar& value);
    bool set(std::uint32_t key, const GpVar& value);
    std::uint32_t count() const;              // elements of a list or entries of a dict
    GpVar at(std::uint32_t index) const;       // empty handle past the end
    GpVar get(const char* name) const;         // empty handle when absent
    GpVar get(std::uint32_t key) const;

private:
    explicit GpVar(GpObj* o) : _o(o) {}
    GpObj* target() const;  // the object itself, or what a GP_REF points to
    bool setByKey(std::uint32_t treeKey, const char* name, std::uint32_t number, const GpVar& value);

    GpObj* _o = nullptr;
};
