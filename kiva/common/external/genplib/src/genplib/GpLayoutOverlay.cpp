/*
 * Parses a GENP document into one static overlay, checks it and keeps its root dictionary for
 * typed lookups by hashed key. The parser builds the tree in the overlay's own heap, a recursive
 * check tests the known keys, and only then is the root stored. Loading and releasing make that
 * heap current, because objects are freed into whatever heap is current on the thread. The order
 * is load, read, drop the handles taken from the tree, release, and only then load again.
 */
#include <genplib/GpLayoutOverlay.h>

#include <genplib/GenpLocal.h>
#include <genplib/GpHeap.h>
#include <genplib/GpReader.h>

#include <cstdint>
#include <vector>

namespace {

struct Overlay {
    alignas(16) unsigned char block[GpLayoutOverlay::kHeapSize];
    GpLinearHeap heap{block, sizeof block};
    GpVar root;
};

Overlay& overlay() {
    static Overlay o;
    return o;
}

// Both integer types count because the reader picks one by encoding: 5 in a single tag byte
// arrives as GP_INT, 200 behind GPC_UINT8 as GP_UINT.
bool isInteger(GpType t) { return t == GP_INT || t == GP_UINT; }
bool isNumber(GpType t) { return isInteger(t) || t == GP_FLOAT; }

bool isListOfDicts(const GpVar& v) {
    if (!v.isList()) return false;
    for (std::uint32_t i = 0; i < v.count(); ++i)
        if (!v.at(i).isDict()) return false;
    return true;
}

// Checks every dictionary in the tree: a known key must hold a type its readers accept.
bool typesUsable(const GpVar& v, int depth, const char** bad) {
    if (depth > GpReader::kMaxDepth) return false;
    if (v.isList()) {
        for (std::uint32_t i = 0; i < v.count(); ++i)
            if (!typesUsable(v.at(i), depth + 1, bad)) return false;
        return true;
    }
    if (!v.isDict()) return true;
    struct Rule {
        std::uint32_t key;
        const char* name;
        bool (*ok)(const GpVar&);
    };
    static const Rule rules[] = {
        {GpLayoutKey::kId, "id", [](const GpVar& x) { return isInteger(x.type()); }},
        {GpLayoutKey::kOffset, "offset", [](const GpVar& x) { return isInteger(x.type()); }},
        {GpLayoutKey::kSize, "size", [](const GpVar& x) { return isInteger(x.type()); }},
        {GpLayoutKey::kFormat, "format", [](const GpVar& x) { return isInteger(x.type()); }},
        {GpLayoutKey::kStartId, "startId", [](const GpVar& x) { return isInteger(x.type()); }},
        {GpLayoutKey::kScale, "scale", [](const GpVar& x) { return isNumber(x.type()); }},
        {GpLayoutKey::kAccuracy, "accuracy", [](const GpVar& x) { return isNumber(x.type()); }},
        {GpLayoutKey::kInherited, "inherited", [](const GpVar& x) { return x.isBool() || isInteger(x.type()); }},
        {GpLayoutKey::kLayers, "layers", isListOfDicts},
        {GpLayoutKey::kRows, "rows", [](const GpVar& x) { return isInteger(x.type()) || isListOfDicts(x); }},
        {GpLayoutKey::kColumns, "columns", [](const GpVar& x) { return isInteger(x.type()) || isListOfDicts(x); }},
    };
    // An absent key passes here; only load insists on "layers", and only in the root.
    for (const Rule& rule : rules) {
        const GpVar entry = v.get(rule.key);
        if (!entry.isok()) continue;
        if (!rule.ok(entry)) {
            *bad = rule.name;
            return false;
        }
    }
    // Walk the dictionary's search tree (unbalanced, so no recursion over it) for nested values.
    std::vector<const GpObj*> pending{v.obj()->_v.child};
    while (!pending.empty()) {
        const GpObj* n = pending.back();
        pending.pop_back();
        if (n == nullptr) continue;
        const GpObj* value = n->_v.child->_next;
        // A GP_REF is swapped for its target, since the recursive call reads obj()->_v directly.
        // The added reference is the one adopt takes over, so the count is unchanged once the
        // temporary handle dies.
        GpObj* target = value->type() == GP_REF ? value->_v.child : const_cast<GpObj*>(value);
        GpObj::addRef(target);
        if (!typesUsable(GpVar::adopt(target), depth + 1, bad)) return false;
        pending.push_back(value->_next);  // smaller keys
        pending.push_back(n->_next);      // greater keys
    }
    return true;
}

}  // namespace

bool GpLayoutOverlay::load(const void* data, std::size_t length) {
    Overlay& o = overlay();
    GP_ASSERT(!o.root.isok());
    GP_ASSERT(o.heap.blocks() == 0);
    if (length > static_cast<std::size_t>(PTRDIFF_MAX)) return false;  // would read as unbounded
    // Declared before the handles below, so it is destroyed after them and their objects go back
    // to this heap on each later return.
    GpLocalHeap scope(&o.heap);
    GpVar doc = gpParse(data, static_cast<std::ptrdiff_t>(length));
    if (!doc.isok()) {
        genp_detail::report("[genp] layout overlay: unreadable document, using the sheet's table\n");
        return false;
    }
    // The parser puts top-level values in a list. If the dictionary sits in one more list, node
    // steps inward once and at(0) is the dictionary. Two top-level values leave candidate empty,
    // which isDict rejects.
    GpVar node = doc;
    while (node.count() == 1 && node.at(0).isList()) node = node.at(0);
    GpVar candidate = node.count() == 1 ? node.at(0) : GpVar();
    if (!candidate.isDict()) {
        genp_detail::report("[genp] layout overlay: no dictionary root, using the sheet's table\n");
        return false;
    }
    // Names the culprit when the key is missing, as typesUsable has not run then.
    const char* bad = "layers";
    if (!candidate.get(GpLayoutKey::kLayers).isok() || !typesUsable(candidate, 0, &bad)) {
        genp_detail::report("[genp] layout overlay: \"%s\" has an unusable type, using the sheet's table\n", bad);
        return false;
    }
    // root takes its own reference; the wrapping lists die with the local handles and the
    // dictionary lives on.
    o.root = candidate;
    return true;
}

void GpLayoutOverlay::release() {
    Overlay& o = overlay();
    {
        // The last reference must go while this heap is current, or the blocks would be freed into
        // another one.
        GpLocalHeap scope(&o.heap);
        o.root = GpVar();
    }
    GP_ASSERT(o.heap.blocks() == 0);
}

bool GpLayoutOverlay::loaded() { return overlay().root.isok(); }

const GpVar& GpLayoutOverlay::root() { return overlay().root; }

bool GpLayoutOverlay::readInt(const GpVar& dict, std::uint32_t key, std::int32_t* out) {
    // get stops the program on anything but a dictionary, so this is tested first. An absent key
    // gives an empty handle, which fails each type test below.
    if (!dict.isDict()) return false;
    const GpVar v = dict.get(key);
    if (v.isInt()) return *out = v.asInt(), true;
    if (v.isUint()) return *out = static_cast<std::int32_t>(v.asUint()), true;
    return false;
}

bool GpLayoutOverlay::readFloat(const GpVar& dict, std::uint32_t key, float* out) {
    if (!dict.isDict()) return false;
    const GpVar v = dict.get(key);
    if (v.isFloat()) return *out = v.asFloat(), true;
    if (v.isInt()) return *out = static_cast<float>(v.asInt()), true;
    if (v.isUint()) return *out = static_cast<float>(v.asUint()), true;
    return false;
}

bool GpLayoutOverlay::readBool(const GpVar& dict, std::uint32_t key, bool* out) {
    if (!dict.isDict()) return false;
    const GpVar v = dict.get(key);
    if (v.isBool()) return *out = v.asBool(), true;
    if (v.isInt()) return *out = v.asInt() != 0, true;
    if (v.isUint()) return *out = v.asUint() != 0, true;
    return false;
}
