/*
 * Draws the registered path blocks as lines, markers and labels for one frame. drawPathGraph walks
 * the blocks of the search it is given, forms full ids from block number and index, looks up nodes
 * and edges by those ids and hands the shapes to a sink, in the order labels, entry points, then
 * nodes and edges block by block. Mode and style are shared atomics, and a call loads each at most
 * once, so a change from another thread takes effect at the next call and not halfway through a
 * frame.
 */
#include <app/common/scene/datasheet/ScenePathDebugView.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;

namespace {

// The field debug page sets them on the kit's thread; the drawing reads them without a lock.
std::atomic<std::int32_t> gMode{0};
std::atomic<std::int32_t> gStyle{0};

// edgeColour takes entries 0 to 2 by direction and entry 6 as the highlight; nodes in style 2 use
// 0 and 6. Reordering the rows changes those meanings.
const float kColours[8][4] = {{1, 1, 0, 1},       {1, 0, 1, 1},       {0.2f, 1, 0.2f, 1},    {0, 1, 0, 1},
                              {1, 0.1f, 0.1f, 1}, {1.5f, 1.5f, 1.5f, 1}, {1, 0, 0, 1},     {1, 0.1f, 0.5f, 1}};

class UtilitySink final : public PathDebugSink {
public:
    void line(const Vector& p0, const Vector& p1, const float colour[4]) override {
        namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
        // Without a utility instance the shape is dropped silently; the other two methods do the
        // same.
        if (Util::Utility* u = Util::Utility::Get()) u->DrawLine(p0, p1, colour);
    }
    void marker(const Vector& position, float size, const float colour[4]) override {
        namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
        if (Util::Utility* u = Util::Utility::Get()) {
            // The size is half the box's edge: 0.4 gives a box 0.8 across, centred on the
            // position.
            const Vector mn(position.x - size, position.y - size, position.z - size, 1.0f);
            const Vector mx(position.x + size, position.y + size, position.z + size, 1.0f);
            u->DrawBox(mn, mx, nullptr, colour, false);
        }
    }
    // The size argument has no effect in this sink, as the text call is given none.
    void text(const Vector& position, float, const float colour[4], const char* text) override {
        namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
        if (Util::Utility* u = Util::Utility::Get()) u->DrawText3D(position, text, colour, 0);
    }
};

// Squared distance, to be compared with a squared range, which saves a square root per node and
// edge.
float dist2(const Vector& a, const Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The style picks which flag bits turn an edge to the highlight colour. In style 5 it is the
// 12-bit field from bit 12 up: flags 0x5000 hold 5 there and highlight. Styles without a case, 2
// among them, keep the direction colour k.
void edgeColour(std::int32_t style, std::uint32_t flags, std::int32_t k, float out[4]) {
    bool alt = false;
    switch (style) {
        case 1: alt = (flags & 0x300u) != 0; break;
        case 3: alt = (flags & 1u) != 0; break;
        case 4: alt = (flags & 0x1000000u) != 0; break;
        case 5: alt = ((flags >> 12) & 0xFFFu) != 0; break;
        default: break;
    }
    const float* c = kColours[alt ? 6 : k];
    for (int i = 0; i < 4; ++i) out[i] = c[i];
}

}  // namespace

void setPathDebugDrawMode(std::int32_t mode) { gMode.store(mode, std::memory_order_relaxed); }
std::int32_t getPathDebugDrawMode() { return gMode.load(std::memory_order_relaxed); }
void setPathDebugStyle(std::int32_t style) { gStyle.store(style, std::memory_order_relaxed); }
std::int32_t getPathDebugStyle() { return gStyle.load(std::memory_order_relaxed); }

// Adds a fixed weight to a channel for each attribute bit set, the low bits weighing most.
// Attributes 0x9 set bits 0 and 3 and give red (128 + 64) / 255, about 0.75, with green and blue
// 0. Bits from 16 up do not change the colour.
void pathNodeAttributeColour(std::uint32_t attributes, float out[4]) {
    auto bit = [attributes](int b) { return float((attributes >> b) & 1u); };
    out[0] = (bit(0) * 128 + bit(3) * 64 + bit(6) * 32 + bit(9) * 16 + bit(11) * 16 + bit(12) * 8 + bit(15) * 4) / 255.0f;
    out[1] = (bit(1) * 128 + bit(4) * 64 + bit(7) * 32 + bit(10) * 16 + bit(13) * 8) / 255.0f;
    out[2] = (bit(2) * 128 + bit(5) * 64 + bit(8) * 32 + bit(11) * 16 + bit(14) * 8) / 255.0f;
    out[3] = 1.0f;
}

void drawPathGraph(SceneIndexPathSearch* slot0, const Vector& camera, const Vector* fieldMarker, PathDebugSink* sink) {
    const std::int32_t mode = gMode.load(std::memory_order_relaxed);
    if (mode <= 0 || mode > 5) return;
    UtilitySink utility;
    PathDebugSink& out = sink ? *sink : utility;
    // Mode 5 needs no path search, so it is handled before the null test on slot0.
    if (mode == 5) {
        if (fieldMarker) out.marker(*fieldMarker, 0.1f, kColours[6]);
        return;
    }
    if (!slot0) return;
    SceneIndexPathSearch& s = *slot0;
    const float range = (mode == 1 || mode == 3) ? 50.0f : 1000000.0f;
    const float range2 = range * range;
    const std::int32_t style = gStyle.load(std::memory_order_relaxed);
    const std::int32_t blocks = s.blockCount();
    if (mode == 3 || mode == 4) {
        const float white[4] = {1, 1, 1, 1};  // entry 5, clamped to 1
        for (std::int32_t b = 0; b < blocks; ++b) {
            AttributeInfoToNodeId* blk = s.block(b);
            if (!blk) continue;
            // An id holds the block number from bit 20 up and the index below it: block 2, index 5
            // is 0x200005. Nodes and edges are numbered alike, so only the call an id is passed to
            // tells them apart.
            const std::uint32_t base = std::uint32_t(b) << 20;
            // values123[1] bounds the node indices of a block and values123[2] its edge indices.
            for (std::uint32_t i = 0; i < blk->values123[1]; ++i) {
                const AppComPathSearchNode n = s.getNode(base | i);
                if (!n || dist2(n.position(), camera) > range2) continue;
                char text[64];
                std::snprintf(text, sizeof text, "%x   (0x%08x)", base | i, n.attributes());
                out.text(n.position(), 10.0f, white, text);
            }
            for (std::uint32_t j = 0; j < blk->values123[2]; ++j) {
                const std::uint32_t edge = base | j;
                if (!s.isEdgeOpen(edge)) continue;
                const AppComPathSearchEdge e = s.getEdgeRecord(edge);
                const AppComPathSearchNode a = s.getNode(e.node0()), c = s.getNode(e.node1());
                // An edge is left out when either of its end nodes cannot be found.
                if (!a || !c) continue;
                const Vector pa = a.position(), pc = c.position();
                const Vector mid((pa.x + pc.x) * 0.5f, (pa.y + pc.y) * 0.5f, (pa.z + pc.z) * 0.5f, 1.0f);
                // Labels are ranged by the edge's midpoint, whereas the edge lines further down
                // are ranged by their first node.
                if (dist2(mid, camera) > range2) continue;
                char text[64];
                // The s value is the same 12-bit field that style 5 tests, so flags 0x5000 print
                // s:5.
                std::snprintf(text, sizeof text, "%x (0x%08x) (s:%d)", edge, e.flags(), int((e.flags() >> 12) & 0xFFFu));
                out.text(mid, 10.0f, kColours[1], text);
            }
        }
    }
    for (std::int32_t b = 0; b < blocks; ++b) {
        if (!s.block(b)) continue;
        // The colours repeat every five blocks: block 0 gets (1, 0.5, 0), block 1 (0.75, 0.75,
        // 0.25), and block 5 looks like block 0 again.
        const float colour[4] = {float(4 - b % 5) * 0.25f, float((b + 2) % 5) * 0.25f, float(b % 5) * 0.25f, 1.0f};
        std::uint32_t node = 0;
        Vector at;
        // Stops at the first entry point the search does not answer, and at four in any case. The
        // marker is raised by 1 above the point.
        for (std::int32_t k = 0; k < 4 && s.entryPoint(b, k, &node, &at); ++k)
            out.marker(Vector(at.x, at.y + 1.0f, at.z, 1.0f), 0.4f, colour);
    }
    for (std::int32_t b = 0; b < blocks; ++b) {
        AttributeInfoToNodeId* blk = s.block(b);
        if (!blk) continue;
        const std::uint32_t base = std::uint32_t(b) << 20;
        for (std::uint32_t i = 0; i < blk->values123[1]; ++i) {
            const AppComPathSearchNode n = s.getNode(base | i);
            const Vector p = n.position();
            if (dist2(p, camera) > range2) continue;
            float colour[4];
            if (style == 2) {
                const float* c = kColours[(n.classBits() & 4) ? 6 : 0];
                for (int k = 0; k < 4; ++k) colour[k] = c[k];
            } else {
                pathNodeAttributeColour(n.attributes(), colour);
            }
            out.line(p, Vector(p.x, p.y + 1.0f, p.z, 1.0f), colour);
        }
        for (std::uint32_t j = 0; j < blk->values123[2]; ++j) {
            const std::uint32_t edge = base | j;
            if (!s.isEdgeOpen(edge)) continue;
            const AppComPathSearchEdge e = s.getEdgeRecord(edge);
            const AppComPathSearchNode a = s.getNode(e.node0()), c = s.getNode(e.node1());
            // Only the first node is tested against the range, so a long edge can reach well
            // beyond it.
            if (!a || !c || dist2(a.position(), camera) > range2) continue;
            const bool d0 = (e.directions() & 1) != 0, d1 = (e.directions() & 2) != 0;
            if (!d0 && !d1) continue;
            // Direction bit 0 alone gives colour 0, bit 1 alone colour 1 and both colour 2; an
            // edge with neither bit has been skipped above.
            const std::int32_t k = d0 ? (d1 ? 2 : 0) : 1;
            float colour[4];
            edgeColour(style, e.flags(), k, colour);
            out.line(c.position(), a.position(), colour);
        }
    }
}

}  // namespace vireo::scene
