#include <genplib/GpObj.h>

#include <cstring>

#include <genplib/GenpLocal.h>
#include <genplib/GpHeap.h>
#include <genplib/GpUtil.h>

namespace {

// Objects hold pointers, so they need more than the format's 4-byte alignment on this host.
constexpr std::uint32_t kObjectAlign = GpHeap::kAlign16;

bool ownsBytes(GpType t) { return t == GP_STRING || t == GP_BLOB; }
bool hasChild(GpType t) { return t == GP_LIST || t == GP_DICT || t == GP_NODE || t == GP_REF; }

// The key of a dictionary node as a 32-bit tree key.
std::uint32_t treeKeyOf(const GpObj* node) {
    const GpObj* key = node->_v.child;
    GP_ASSERT(node && node->type() == GP_NODE && node->_v.child);
    return key->type() == GP_STRING ? GpUtil::hashName(key->_v.text) : key->_v.u;
}

}  // namespace

GpObj* GpObj::create(GpType type, std::uint32_t flags, std::uint32_t size) {
    auto* o = static_cast<GpObj*>(gpCurrentHeap()->alloc(sizeof(GpObj), kObjectAlign));
    if (o == nullptr) return nullptr;
    o->_v.child = nullptr;
    o->_next = nullptr;
    o->_tag = (static_cast<std::uint32_t>(type) << 27) | ((flags & 7u) << 24) | (size & kMaxSize);
    o->_refs = 1;
    return o;
}

void GpObj::addRef(GpObj* obj) {
    GP_ASSERT(obj);
    GP_ASSERT(obj->refs() < 0x7FFFFFFFu);
    ++obj->_refs;
}

void GpObj::release(GpObj* obj) {
    if (obj == nullptr) return;
    GP_ASSERT(obj->refs() > 0);
    if (--obj->_refs & ~kLinked) return;
    GpHeap* heap = gpCurrentHeap();
    // Objects whose count reached zero wait on a stack linked through their tag and count words
    // (unused from then on); owned bytes are freed as an object is pushed, so only child
    // pointers remain in _v.
    GpObj* dead = nullptr;
    auto link = [&](GpObj* o) {
        static_assert(sizeof(GpObj*) <= sizeof(o->_tag) + sizeof(o->_refs));
        std::memcpy(&o->_tag, &dead, sizeof dead);
        dead = o;
    };
    // Owned bytes go as an object is pushed, and a reference lets go of its target (which is
    // not linked to it, and is never a reference itself), so only linked children stay in _v.
    auto push = [&](GpObj* o) {
        const GpType t = o->type();
        if (ownsBytes(t)) heap->free(o->_v.bytes);
        if (t == GP_REF) {
            GpObj* target = o->_v.child;
            GP_ASSERT(target->refs() > 0);
            if (--target->_refs == 0) {
                if (ownsBytes(target->type())) heap->free(target->_v.bytes);
                if (!hasChild(target->type())) target->_v.child = nullptr;
                link(target);
            }
        }
        if (t == GP_REF || !hasChild(t)) o->_v.child = nullptr;
        link(o);
    };
    // A linked child leaves its container. One that lives on (a handle holds it) gives up its
    // _next, which belongs to the container's chain or tree, so the chain is dropped in turn.
    auto dropLinked = [&](GpObj* child) {
        while (child != nullptr) {
            GP_ASSERT(child->linked());
            child->_refs &= ~kLinked;
            GP_ASSERT(child->refs() > 0);
            if (--child->_refs == 0) {
                push(child);
                return;
            }
            GpObj* next = child->_next;
            child->_next = nullptr;
            child = next;
        }
    };
    push(obj);
    while (dead != nullptr) {
        GpObj* o = dead;
        std::memcpy(&dead, &o->_tag, sizeof dead);
        dropLinked(o->_v.child);
        dropLinked(o->_next);
        heap->free(o);
    }
}

// ---- handles ----

GpVar::GpVar(const GpVar& other) : _o(other._o) {
    if (_o != nullptr) GpObj::addRef(_o);
}

GpVar& GpVar::operator=(GpVar other) noexcept {
    GpObj* t = _o;
    _o = other._o;
    other._o = t;
    return *this;
}

GpVar::~GpVar() { GpObj::release(_o); }

GpVar GpVar::adopt(GpObj* obj) { return GpVar(obj); }

GpVar GpVar::makeNil() { return GpVar(GpObj::create(GP_NIL)); }

GpVar GpVar::makeBool(bool v) {
    GpObj* o = GpObj::create(GP_BOOL);
    if (o != nullptr) o->_v.u = v ? 1 : 0;
    return GpVar(o);
}

GpVar GpVar::makeInt(std::int32_t v) {
    GpObj* o = GpObj::create(GP_INT);
    if (o != nullptr) o->_v.i = v;
    return GpVar(o);
}

GpVar GpVar::makeUint(std::uint32_t v) {
    GpObj* o = GpObj::create(GP_UINT);
    if (o != nullptr) o->_v.u = v;
    return GpVar(o);
}

GpVar GpVar::makeFloat(float v, std::uint32_t flags) {
    GpObj* o = GpObj::create(GP_FLOAT, flags);
    if (o != nullptr) o->_v.f = v;
    return GpVar(o);
}

GpVar GpVar::makeString(const char* text) { return makeString(text, text != nullptr ? std::strlen(text) : 0); }

GpVar GpVar::makeString(const char* text, std::size_t length) {
    if (length >= GpObj::kMaxSize) return GpVar();  // the size counts the terminator too
    GpHeap* heap = gpCurrentHeap();
    auto* copy = static_cast<char*>(heap->alloc(length + 1, GpHeap::kAlign4));
    if (copy == nullptr) return GpVar();
    GpObj* o = GpObj::create(GP_STRING, 0, static_cast<std::uint32_t>(length + 1));
    if (o == nullptr) {
        heap->free(copy);
        return GpVar();
    }
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    o->_v.text = copy;
    return GpVar(o);
}

GpVar GpVar::makeBlob(const void* bytes, std::uint32_t length, std::uint32_t flags) {
    if (length > GpObj::kMaxSize) return GpVar();
    GpHeap* heap = gpCurrentHeap();
    auto* copy = static_cast<std::uint8_t*>(heap->alloc(std::size_t(length) + 1, GpHeap::kAlign4));
    if (copy == nullptr) return GpVar();
    GpObj* o = GpObj::create(GP_BLOB, flags, length);
    if (o == nullptr) {
        heap->free(copy);
        return GpVar();
    }
    if (length > 0) std::memcpy(copy, bytes, length);
    copy[length] = 0;
    o->_v.bytes = copy;
    return GpVar(o);
}

GpVar GpVar::makeList() { return GpVar(GpObj::create(GP_LIST)); }

GpVar GpVar::makeDict() { return GpVar(GpObj::create(GP_DICT)); }

GpObj* GpVar::target() const {
    GP_ASSERT(isok());
    return _o->type() == GP_REF ? _o->_v.child : _o;
}

GpType GpVar::type() const { return target()->type(); }

namespace {

const GpObj* expect(const GpObj* o, GpType t) {
    switch (t) {
    case GP_BOOL: GP_ASSERT(o->type() == GP_BOOL); break;
    case GP_INT: GP_ASSERT(o->type() == GP_INT); break;
    case GP_UINT: GP_ASSERT(o->type() == GP_UINT); break;
    case GP_FLOAT: GP_ASSERT(o->type() == GP_FLOAT); break;
    case GP_STRING: GP_ASSERT(o->type() == GP_STRING); break;
    case GP_BLOB: GP_ASSERT(o->type() == GP_BLOB); break;
    case GP_LIST: GP_ASSERT(o->type() == GP_LIST); break;
    case GP_DICT: GP_ASSERT(o->type() == GP_DICT); break;
    default: GP_ASSERT(!"case書き忘れ？");
    }
    return o;
}

}  // namespace

bool GpVar::asBool() const { return expect(target(), GP_BOOL)->_v.u != 0; }
std::int32_t GpVar::asInt() const { return expect(target(), GP_INT)->_v.i; }
std::uint32_t GpVar::asUint() const { return expect(target(), GP_UINT)->_v.u; }
float GpVar::asFloat() const { return expect(target(), GP_FLOAT)->_v.f; }
std::uint32_t GpVar::floatFlags() const { return expect(target(), GP_FLOAT)->flags(); }
const char* GpVar::asString() const { return expect(target(), GP_STRING)->_v.text; }
const std::uint8_t* GpVar::blobData() const { return expect(target(), GP_BLOB)->_v.bytes; }
std::uint32_t GpVar::blobSize() const { return expect(target(), GP_BLOB)->size(); }
std::uint32_t GpVar::blobFlags() const { return expect(target(), GP_BLOB)->flags(); }

void GpVar::setBool(bool v) { const_cast<GpObj*>(expect(target(), GP_BOOL))->_v.u = v ? 1 : 0; }
void GpVar::setInt(std::int32_t v) { const_cast<GpObj*>(expect(target(), GP_INT))->_v.i = v; }
void GpVar::setUint(std::uint32_t v) { const_cast<GpObj*>(expect(target(), GP_UINT))->_v.u = v; }
void GpVar::setFloat(float v, std::uint32_t flags) {
    auto* o = const_cast<GpObj*>(expect(target(), GP_FLOAT));
    o->_v.f = v;
    o->_tag = (o->_tag & ~(7u << 24)) | ((flags & 7u) << 24);
}

namespace {

// The object to place in a container: the value itself, or a new GP_REF when it already sits
// in one. Returns a new reference (the container's), or null when memory ran out.
GpObj* placeable(GpObj* value) {
    GP_ASSERT(value);
    if (!value->linked()) {
        GpObj::addRef(value);
        return value;
    }
    GpObj* ref = GpObj::create(GP_REF);
    if (ref == nullptr) return nullptr;
    GpObj* t = value->type() == GP_REF ? value->_v.child : value;
    GpObj::addRef(t);  // the target stays linked to its first container only
    ref->_v.child = t;
    return ref;
}

// Puts a placeable object (holding one reference) where a linked child goes.
GpObj* asChild(GpObj* o) {
    o->_refs |= GpObj::kLinked;
    return o;
}

}  // namespace

bool GpVar::append(const GpVar& value) {
    GpObj* list = const_cast<GpObj*>(expect(target(), GP_LIST));
    GP_ASSERT(value.isok());
    if (list->size() >= GpObj::kMaxSize) return false;
    GpObj* item = placeable(value._o);
    if (item == nullptr) return false;
    asChild(item);
    // Lists are walked to their end: appends cost the length, as the format's lists are short.
    GpObj** slot = &list->_v.child;
    while (*slot != nullptr) slot = &(*slot)->_next;
    *slot = item;
    list->_tag += 1;
    return true;
}

bool GpVar::set(const char* name, const GpVar& value) {
    GP_ASSERT(name);
    return setByKey(GpUtil::hashName(name), name, 0, value);
}

bool GpVar::set(std::uint32_t key, const GpVar& value) { return setByKey(key, nullptr, key, value); }

bool GpVar::setByKey(std::uint32_t treeKey, const char* name, std::uint32_t number, const GpVar& value) {
    GpObj* dict = const_cast<GpObj*>(expect(target(), GP_DICT));
    GP_ASSERT(value.isok());
    GpObj** slot = &dict->_v.child;
    while (*slot != nullptr) {
        const std::uint32_t k = treeKeyOf(*slot);
        if (k == treeKey) break;
        slot = treeKey < k ? &(*slot)->_v.child->_next->_next : &(*slot)->_next;
    }
    GpObj* item = placeable(value._o);
    if (item == nullptr) return false;
    if (*slot == nullptr) {
        if (dict->size() >= GpObj::kMaxSize) {
            GpObj::release(item);
            return false;
        }
        GpVar key = name != nullptr ? makeString(name) : makeUint(number);
        GpObj* node = GpObj::create(GP_NODE);
        GpObj* nil = GpObj::create(GP_NIL);
        if (!key.isok() || node == nullptr || nil == nullptr) {
            GpObj::release(node);
            GpObj::release(nil);
            GpObj::release(item);
            return false;
        }
        node->_v.child = asChild(placeable(key._o));
        node->_v.child->_next = asChild(nil);
        *slot = asChild(node);
        dict->_tag += 1;
    }
    // Replace the value, keeping the subtree of smaller keys that hangs from it.
    GpObj* keyObj = (*slot)->_v.child;
    GpObj* old = keyObj->_next;
    item->_next = old->_next;
    old->_next = nullptr;
    keyObj->_next = asChild(item);
    old->_refs &= ~GpObj::kLinked;
    GpObj::release(old);
    return true;
}

std::uint32_t GpVar::count() const {
    const GpObj* o = target();
    GP_ASSERT(o->type() == GP_LIST || o->type() == GP_DICT);
    return o->size();
}

namespace {

GpVar handleTo(GpObj* o) {
    if (o == nullptr) return GpVar();
    if (o->type() == GP_REF) o = o->_v.child;
    GpObj::addRef(o);
    return GpVar::adopt(o);
}

}  // namespace

GpVar GpVar::at(std::uint32_t index) const {
    const GpObj* list = expect(target(), GP_LIST);
    GpObj* o = list->_v.child;
    for (std::uint32_t i = 0; o != nullptr && i < index; ++i) o = o->_next;
    return handleTo(o);
}

namespace {

GpObj* findNode(const GpObj* dict, std::uint32_t treeKey) {
    GpObj* n = dict->_v.child;
    while (n != nullptr) {
        const std::uint32_t k = treeKeyOf(n);
        if (k == treeKey) return n;
        n = treeKey < k ? n->_v.child->_next->_next : n->_next;
    }
    return nullptr;
}

}  // namespace

GpVar GpVar::get(const char* name) const {
    GP_ASSERT(name);
    GpObj* n = findNode(expect(target(), GP_DICT), GpUtil::hashName(name));
    return n != nullptr ? handleTo(n->_v.child->_next) : GpVar();
}

GpVar GpVar::get(std::uint32_t key) const {
    GpObj* n = findNode(expect(target(), GP_DICT), key);
    return n != nullptr ? handleTo(n->_v.child->_next) : GpVar();
}
