/*
 * Turns a scene's navigation map document into checked pictures and tiles, and asks a
 * game-supplied callback to load or release the pictures. readAndRequest runs the whole path: it
 * posts the release of the pictures held, reads the new document and, when that is accepted, posts
 * the loads. A read parses into a fixed static buffer under a lock, checks the values and sets the
 * counts last, so that a refused document leaves the object empty. The callback pointer is shared
 * by all objects of the class and has to be set before the posts that should reach it.
 */
#include <app/common/scene/datasheet/SceneNavimap.h>

#include <genplib/GpHeap.h>
#include <genplib/GpReader.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vireo::scene {
namespace {

constexpr std::uint32_t kReportRole = 23;
// A full document (16 pictures, 1024 tiles of a dozen values) stays well inside this. The
// space is the reader's own (untouched pages cost nothing): the program's heaps are not asked
// for one large block at a scene load, and one lock keeps two reads from sharing it.
constexpr std::size_t kParseHeapBytes = 4 * 1024 * 1024;
alignas(128) unsigned char gParseSpace[kParseHeapBytes];
std::mutex gParseLock;

std::atomic<SceneNavimap::Requester> gRequester{nullptr};

// Answers false in every case, so a check can report and fail in one return statement.
bool refuse(const char* what) {
    reportDebugError(nullptr, __FILE__, __LINE__, kReportRole, "[Navimap] %s; the navigation map data is not read",
                     what);
    return false;
}

// An integer value; a float or another type answers false.
bool readInt(const GpVar& dict, const char* key, std::int64_t* out) {
    const GpVar v = dict.get(key);
    if (v.isInt()) {
        *out = v.asInt();
        return true;
    }
    if (v.isUint()) {
        *out = v.asUint();
        return true;
    }
    return false;
}

// Takes a whole number too, so 12 and 12.0 read alike; a whole number that needs more than 24 bits
// is rounded. Infinity and NaN fail, although the output has been written by then.
bool readFloat(const GpVar& dict, const char* key, float* out) {
    const GpVar v = dict.get(key);
    if (v.isFloat()) {
        *out = v.asFloat();
        return std::isfinite(*out);
    }
    std::int64_t i = 0;
    if (!readInt(dict, key, &i)) return false;
    *out = float(i);
    return true;
}

// Absent keys give the fallback; a present key of the wrong type fails.
bool readOptionalInt(const GpVar& dict, const char* key, std::int64_t fallback, std::int64_t* out) {
    if (!dict.get(key).isok()) {
        *out = fallback;
        return true;
    }
    return readInt(dict, key, out);
}

bool readOptionalFloat(const GpVar& dict, const char* key, float* out) {
    if (!dict.get(key).isok()) {
        *out = 0.0f;
        return true;
    }
    return readFloat(dict, key, out);
}

}  // namespace

void SceneNavimap::setRequester(Requester requester) { gRequester.store(requester); }

// Zeroing the counts is enough to hide the arrays, since picture() and tile() check the index
// against them. Old entries stay in memory until a later read writes over them.
void SceneNavimap::clear() {
    map_ = -1;
    blockSize_ = textureSize_ = 0;
    pictureCount_ = tileCount_ = 0;
}

bool SceneNavimap::read(const std::uint8_t* data, std::uint32_t size) {
    clear();
    // The size test has to come before the comparison, which reads four bytes; the smallest size
    // let through is the tag and one byte more.
    if (!data || size < 5 || std::memcmp(data, "GENP", 4) != 0) return refuse("no GENP header");
    // The values live in a heap of their own, given back whole when the read ends.
    std::lock_guard<std::mutex> hold(gParseLock);
    // Locals are destroyed in reverse order: the parsed values go first, then the scope and the
    // heap, and the lock last. A parsed value declared above the scope would outlive its heap.
    GpLinearHeap heap(gParseSpace, sizeof gParseSpace);
    GpLocalHeap scope(&heap);
    const GpVar doc = gpParse(data, std::ptrdiff_t(size));
    if (!doc.isok() || !doc.isList() || doc.count() == 0) return refuse("the document does not read");
    const GpVar root = doc.at(0);
    if (!root.isDict()) return refuse("the first value is not a dictionary");

    std::int64_t map = 0, block = 0, texture = 0;
    if (!readInt(root, "map", &map) || map < 0 || map > 0xffff) return refuse("\"map\" is missing or out of range");
    if (!readInt(root, "blockSize", &block) || block < 1 || block > 0xffff)
        return refuse("\"blockSize\" is missing or out of range");
    if (!readInt(root, "textureSize", &texture) || texture < 1 || texture > kMaxTextureSize)
        return refuse("\"textureSize\" is missing or out of range");
    const GpVar pictures = root.get("pictures");
    const GpVar tiles = root.get("tiles");
    if (!pictures.isList() || !tiles.isList()) return refuse("\"pictures\" or \"tiles\" is not a list");
    // Both limits are checked before the loops because the counts index fixed arrays of exactly
    // these lengths.
    if (pictures.count() > std::uint32_t(kMaxPictures)) return refuse("more than 16 pictures");
    if (tiles.count() > std::uint32_t(kMaxTiles)) return refuse("more than 1024 tiles");

    Picture readPictures[kMaxPictures];
    const std::int32_t pictureCount = std::int32_t(pictures.count());
    for (std::int32_t i = 0; i < pictureCount; ++i) {
        const GpVar p = pictures.at(std::uint32_t(i));
        std::int64_t id = 0;
        // Both 16-bit halves must be nonzero: 0x00030003 (group 3, layer 3) passes, 0x00030000
        // fails here and 0x00030004 fails the comparison below.
        if (!p.isDict() || !readInt(p, "id", &id) || id < 0 || id > 0xffffffffLL || (id >> 16) == 0 ||
            (id & 0xffff) == 0)
            return refuse("a picture's \"id\" is missing or has a zero half");
        // The loader hands a picture's group to the map as its layer: the two must agree.
        if ((id >> 16) != (id & 0xffff)) return refuse("a picture's group and layer differ");
        if (!readFloat(p, "x", &readPictures[i].x) || !readFloat(p, "z", &readPictures[i].z))
            return refuse("a picture's centre is missing");
        readPictures[i].id = std::uint32_t(id);
    }
    const std::int32_t tileCount = std::int32_t(tiles.count());
    for (std::int32_t i = 0; i < tileCount; ++i) {
        const GpVar t = tiles.at(std::uint32_t(i));
        if (!t.isDict()) return refuse("a tile is not a dictionary");
        // Tiles are written straight into the member array. tileCount_ is still 0 from the clear
        // at the top, so tile() answers null for them until the counts are set. The reset drops
        // what an earlier document left, such as a box name this tile does not give.
        Tile& out = tiles_[i];
        out = Tile{};
        std::int64_t group = 0, layer = 0, value = 0, u = 0, v = 0, uw = 0, vh = 0;
        if (!readInt(t, "group", &group) || !readInt(t, "layer", &layer))
            return clear(), refuse("a tile's \"group\" or \"layer\" is missing");
        bool named = false;
        // The masks keep only the low halves, so the range tests are needed as well: group 0x10003
        // would otherwise match group 3. With an empty picture list no tile passes.
        for (std::int32_t k = 0; k < pictureCount; ++k)
            named |= readPictures[k].id == std::uint32_t(((group & 0xffff) << 16) | (layer & 0xffff)) &&
                     group > 0 && group <= 0xffff && layer > 0 && layer <= 0xffff;
        if (!named) return clear(), refuse("a tile names no picture of the list");
        if (!readFloat(t, "x", &out.x) || !readFloat(t, "z", &out.z) || !readFloat(t, "w", &out.w) ||
            !readFloat(t, "d", &out.d) || !(out.w > 0.0f) || !(out.d > 0.0f))
            return clear(), refuse("a tile's place or size is missing or not above 0");
        if (!readOptionalFloat(t, "ry", &out.ry)) return clear(), refuse("a tile's \"ry\" is not a number");
        if (!readOptionalInt(t, "value", 0, &value) || value < 0 || value > 1)
            return clear(), refuse("a tile's \"value\" is not 0 or 1");
        if (!readOptionalInt(t, "u", 0, &u) || !readOptionalInt(t, "v", 0, &v) || !readOptionalInt(t, "uw", 0, &uw) ||
            !readOptionalInt(t, "vh", 0, &vh) || u < 0 || v < 0 || uw < 0 || vh < 0 || u + uw > texture ||
            v + vh > texture)
            return clear(), refuse("a tile's texel rectangle lies outside the picture");
        const GpVar box = t.get("box");
        if (box.isok()) {
            if (!box.isString() || std::strlen(box.asString()) > FixedName::kMaxLength)
                return clear(), refuse("a tile's \"box\" is not a name of at most 15 characters");
            out.box = FixedName::fromText(box.asString());
        }
        out.group = std::int32_t(group);
        out.layer = std::int32_t(layer);
        out.value = std::int32_t(value);
        out.u = std::int32_t(u);
        out.v = std::int32_t(v);
        out.uw = std::int32_t(uw);
        out.vh = std::int32_t(vh);
    }
    // No check follows from here on, so the object goes from empty to complete.
    map_ = std::int32_t(map);
    blockSize_ = std::int32_t(block);
    textureSize_ = std::int32_t(texture);
    pictureCount_ = pictureCount;
    for (std::int32_t i = 0; i < pictureCount; ++i) pictures_[i] = readPictures[i];
    tileCount_ = tileCount;
    debugPrintf("[Navimap] map %d: %d pictures, %d tiles\n", map_, pictureCount_, tileCount_);
    return true;
}

void SceneNavimap::post(bool load) const {
    // Loaded once, so the null test and the call use the same pointer even if setRequester runs in
    // between.
    const Requester requester = gRequester.load();
    if (!requester || pictureCount_ == 0) return;
    // These arrays live on this stack frame, so a requester that works later must copy what it
    // needs.
    std::uint32_t ids[kMaxPictures];
    float x[kMaxPictures], z[kMaxPictures];
    for (std::int32_t i = 0; i < pictureCount_; ++i) {
        ids[i] = pictures_[i].id;
        x[i] = pictures_[i].x;
        z[i] = pictures_[i].z;
    }
    requester(map_, ids, x, z, pictureCount_, blockSize_, textureSize_, load);
}

void SceneNavimap::release() {
    // The post reads the map number and picture ids that clear wipes, so it comes first.
    post(false);
    clear();
}

bool SceneNavimap::readAndRequest(const std::uint8_t* data, std::uint32_t size) {
    // This has to precede the read, which forgets the old pictures even when it refuses the new
    // document.
    release();
    if (!read(data, size)) return false;
    post(true);
    return true;
}

SceneNavimap& currentNavimap() {
    static SceneNavimap navimap;
    return navimap;
}

}  // namespace vireo::scene
