/*
 * Keeps pens, brushes, fonts and draw contexts as numbered records, and notes each line, ellipse
 * and text in a journal instead of painting pixels. A context names the objects selected into it;
 * a drawing call looks them up and appends a record with their values copied in, so deleting a pen
 * later leaves the journal as it was. One process-wide state holds all of this behind a single
 * mutex, and the testing functions read or clear it. Callers take a context, select objects, draw,
 * select the former objects back, and only then delete their own.
 */
#include <plat/window/Draw.h>
#include <plat/window/DrawTesting.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace plat::window {

namespace {

enum class Kind { kPen, kBrush, kFont };

// One record serves all three kinds: a pen uses width and colour, a brush uses hollow, a font uses
// the rest. Stock objects are set up by Reset and outlive deleteObject.
struct Object {
    Kind kind = Kind::kPen;
    bool stock = false;
    std::int32_t width = 1;
    std::uint32_t colour = 0;
    bool hollow = false;
    std::int32_t height = 16;
    std::uint8_t charset = 0;
    std::uint8_t pitch = 0;
    std::string face;
};

// The three object handles must name existing entries at all times, because Record looks them up
// unchecked.
struct Context {
    Window window = 0;
    DrawObject pen = 0, brush = 0, font = 0;
    Point current{0, 0};
};

// Handle 0 stays free to mean failure, and created objects start at 16, clear of the stock ones.
constexpr DrawObject kBlackPen = 1, kWhiteBrush = 2, kSystemFont = 3, kHollowBrush = 4, kFirstObject = 16;

struct DrawState {
    std::mutex lock;
    std::map<DrawObject, Object> objects;
    std::map<DrawContext, Context> contexts;
    std::vector<testing::DrawRecord> journal;
    DrawObject nextObject = kFirstObject;
    DrawContext nextContext = 1;

    DrawState() { Reset(); }
    // Runs from the constructor, and from clearDrawing with the lock held. The two handle counters
    // keep running, so a handle kept from before a clear fails its lookup instead of naming a
    // newer object.
    void Reset() {
        objects.clear();
        contexts.clear();
        journal.clear();
        objects[kBlackPen] = Object{Kind::kPen, true};
        objects[kWhiteBrush] = Object{Kind::kBrush, true};
        Object font{Kind::kFont, true};
        font.face = "System";
        objects[kSystemFont] = font;
        Object hollow{Kind::kBrush, true};
        hollow.hollow = true;
        objects[kHollowBrush] = hollow;
    }
    // Lock held. operator[] would add an entry for an unknown handle, but deleteObject refuses
    // selected objects, so all three exist here.
    testing::DrawRecord Record(const Context& c, testing::DrawRecord::Kind kind) {
        testing::DrawRecord r;
        r.kind = kind;
        r.window = c.window;
        const Object& pen = objects[c.pen];
        const Object& brush = objects[c.brush];
        const Object& font = objects[c.font];
        r.penWidth = pen.width, r.penColour = pen.colour, r.hollowBrush = brush.hollow;
        r.fontFace = font.face, r.fontHeight = font.height, r.charset = font.charset, r.pitch = font.pitch;
        return r;
    }
};

DrawState& drawState() {
    static DrawState s;
    return s;
}

DrawObject add(DrawState& s, const Object& o) {
    const DrawObject id = s.nextObject++;
    s.objects[id] = o;
    return id;
}

}  // namespace

DrawContext getDrawContext(Window window) {
    Rect client;
    // Only the success of this call counts: a window it fails for gets no context, and the
    // rectangle goes unused.
    if (!getClientRect(window, &client)) return 0;
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    const DrawContext dc = s.nextContext++;
    s.contexts[dc] = Context{window, kBlackPen, kWhiteBrush, kSystemFont, Point{0, 0}};
    return dc;
}

bool releaseDrawContext(Window window, DrawContext dc) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.contexts.find(dc);
    // A context is given back only with the window it was made for. Objects still selected in it
    // are not deleted, merely no longer held by it.
    if (it == s.contexts.end() || it->second.window != window) return false;
    s.contexts.erase(it);
    return true;
}

DrawObject getStockObject(StockObject which) {
    (void)which;
    return kHollowBrush;
}

DrawObject createPen(std::int32_t width, std::uint32_t colour) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    Object o{Kind::kPen};
    // Widths of 0 or below, such as -3, become 1.
    o.width = width < 1 ? 1 : width;
    o.colour = colour;
    return add(s, o);
}

DrawObject createFont(std::int32_t height, std::uint8_t charset, std::uint8_t pitch, const char* face) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    Object o{Kind::kFont};
    o.height = height;
    o.charset = charset;
    o.pitch = pitch;
    o.face = face ? face : "";
    return add(s, o);
}

// The object's kind picks the slot, so selecting a pen leaves brush and font alone. In a new
// context, selecting pen 16 returns 1, the black pen; selecting 1 again returns 16, which
// deleteObject then accepts. A result of 0 means an unknown context or object, and nothing has
// changed.
DrawObject selectObject(DrawContext dc, DrawObject object) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto c = s.contexts.find(dc);
    auto o = s.objects.find(object);
    if (c == s.contexts.end() || o == s.objects.end()) return 0;
    DrawObject* slot = o->second.kind == Kind::kPen     ? &c->second.pen
                       : o->second.kind == Kind::kBrush ? &c->second.brush
                                                        : &c->second.font;
    const DrawObject previous = *slot;
    *slot = object;
    return previous;
}

bool deleteObject(DrawObject object) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto o = s.objects.find(object);
    if (o == s.objects.end()) return false;
    // Deleting a stock object reports success but keeps it, so its handle goes on working.
    if (o->second.stock) return true;
    for (const auto& [dc, c] : s.contexts)
        if (c.pen == object || c.brush == object || c.font == object) return false;
    s.objects.erase(o);
    return true;
}

bool moveTo(DrawContext dc, std::int32_t x, std::int32_t y) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto c = s.contexts.find(dc);
    if (c == s.contexts.end()) return false;
    c->second.current = Point{x, y};
    return true;
}

bool lineTo(DrawContext dc, std::int32_t x, std::int32_t y) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto c = s.contexts.find(dc);
    if (c == s.contexts.end()) return false;
    testing::DrawRecord r = s.Record(c->second, testing::DrawRecord::kLine);
    // The start point comes first and nothing is sorted: moveTo(10, 20) then lineTo(5, 40) records
    // 10, 20, 5, 40. The next line then starts at 5, 40.
    r.box = Rect{c->second.current.x, c->second.current.y, x, y};
    s.journal.push_back(r);
    c->second.current = Point{x, y};
    return true;
}

bool ellipse(DrawContext dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto c = s.contexts.find(dc);
    if (c == s.contexts.end()) return false;
    testing::DrawRecord r = s.Record(c->second, testing::DrawRecord::kEllipse);
    r.box = Rect{left, top, right, bottom};
    s.journal.push_back(r);
    return true;
}

bool getTextExtent(DrawContext dc, const char* text, std::int32_t length, Point* size) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto c = s.contexts.find(dc);
    if (c == s.contexts.end() || !size || (!text && length > 0) || length < 0) return false;
    // An estimate of half the font height per unit of length: 5 at height 16 gives 40 by 16.
    // Multiplying before halving matters for odd heights: 3 at height 15 gives 22, not 21.
    const std::int32_t height = s.objects[c->second.font].height;
    *size = Point{length * height / 2, height};
    return true;
}

bool textOut(DrawContext dc, std::int32_t x, std::int32_t y, const char* text, std::int32_t length) {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    auto c = s.contexts.find(dc);
    if (c == s.contexts.end() || (!text && length > 0) || length < 0) return false;
    testing::DrawRecord r = s.Record(c->second, testing::DrawRecord::kText);
    // The box holds just the position, with no extent.
    r.box = Rect{x, y, x, y};
    // Copies by length, so text needs no terminator; null gets this far only with length 0.
    r.text.assign(text ? text : "", std::size_t(length));
    s.journal.push_back(r);
    return true;
}

namespace testing {

std::vector<DrawRecord> drawJournal() {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    return s.journal;
}

void clearDrawing() {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    s.Reset();
}

std::int32_t liveDrawObjects() {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    std::int32_t n = 0;
    // Stock objects are left out, so the count is 0 once callers have deleted what they created.
    for (const auto& [id, o] : s.objects) n += o.stock ? 0 : 1;
    return n;
}

std::int32_t openDrawContexts() {
    DrawState& s = drawState();
    std::lock_guard<std::mutex> g(s.lock);
    return std::int32_t(s.contexts.size());
}

}  // namespace testing

}  // namespace plat::window
