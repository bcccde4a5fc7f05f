/*
 * Reads a path graph from text and writes it in two binary forms, a little-endian path resource
 * and a big-endian mesh node file. parsePathText fills blocks with nodes and edges, checks the
 * edge ends and has finishEdgeLists give each node the indices of its edges. writePathResource
 * stores those lists as they stand, so a graph built by hand needs finishEdgeLists first. In a
 * node id the block number starts at bit 20 and the low 16 bits are the node's index.
 */
#include <writers/PathDataWriter.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace fixtures {

namespace {

void le16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void leFloat(Bytes& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    le32(out, bits);
}
void be16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}
void be32(Bytes& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void beFloat(Bytes& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    be32(out, bits);
}
// Overwrites four bytes that must already exist; used for block entries reserved before their
// offsets are known.
void putLe32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}
// Emits 16 bytes whatever the length: at most 15 characters, then zeros, so the name is always
// terminated.
void name16(Bytes& out, const std::string& name) {
    for (std::size_t i = 0; i < 16; ++i) out.push_back(i < 15 && i < name.size() ? std::uint8_t(name[i]) : 0);
}
void align4(Bytes& out) {
    while (out.size() % 4) out.push_back(0);
}

}  // namespace

void finishEdgeLists(PathBlockDesc& block) {
    // Lists are rebuilt from nothing, so calling this again after a change does not double them.
    for (PathNodeDesc& n : block.nodes) n.edges.clear();
    for (std::size_t e = 0; e < block.edges.size(); ++e) {
        const PathEdgeDesc& edge = block.edges[e];
        for (std::uint32_t end : {edge.node0, edge.node1}) {
            // Ends in another block are skipped, as are indices past the nodes. In block 3, the
            // end 0x00300005 is listed at node 5, while 0x00400005 is passed over.
            if (std::int32_t(end >> 20) != block.number || (end & 0xFFFF) >= block.nodes.size()) continue;
            std::vector<std::uint16_t>& list = block.nodes[end & 0xFFFF].edges;
            // An edge from a node to itself would be listed twice. Its two ends are handled one
            // after the other, so looking at the last item is enough.
            if (edge.node0 == edge.node1 && !list.empty() && list.back() == e) continue;
            list.push_back(std::uint16_t(e));
        }
    }
}

Bytes writePathResource(const std::vector<PathBlockDesc>& blocks) {
    Bytes out(16, 0);
    std::memcpy(out.data(), "bap", 3);  // the resource header, which the search does not read
    le16(out, 0);
    le16(out, std::uint16_t(blocks.size()));
    const std::size_t entries = out.size();
    // Reserves a 28-byte entry per block, filled at the end of each round when the block's offsets
    // are known.
    out.resize(out.size() + 28 * blocks.size(), 0);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const PathBlockDesc& block = blocks[b];
        const std::size_t entry = entries + 28 * b;
        align4(out);
        const std::size_t nameAt = out.size();
        name16(out, block.name);
        // Twelve zero bytes separate the name from the mesh map.
        out.resize(out.size() + 12, 0);
        for (std::uint16_t v : block.meshMap) le16(out, v);
        align4(out);
        const std::size_t nodeAt = out.size();
        // Node records are reserved ahead of the edges but filled after them, since each one needs
        // the position of its edge list, which comes later still.
        out.resize(out.size() + 32 * block.nodes.size(), 0);
        const std::size_t edgeAt = out.size();
        for (const PathEdgeDesc& e : block.edges) {
            le32(out, e.flags);
            le32(out, e.node0);
            le32(out, e.node1);
            out.push_back(e.directions);
            // Three zeros bring an edge to 16 bytes.
            out.resize(out.size() + 3, 0);
        }
        for (std::size_t i = 0; i < block.nodes.size(); ++i) {
            const PathNodeDesc& n = block.nodes[i];
            const std::size_t listAt = out.size();
            for (std::uint16_t e : n.edges) le16(out, e);
            align4(out);
            Bytes record;
            leFloat(record, n.x);
            leFloat(record, n.y);
            leFloat(record, n.z);
            le32(record, n.alternate);
            // The list offset counts from this field itself, at byte 16 of the node record. With
            // nodeAt 100, node 1 has the field at 148, so a list at 200 is stored as 52.
            le32(record, std::uint32_t(std::int64_t(listAt) - std::int64_t(nodeAt + 32 * i + 16)));
            // The stored count stops at 127, although the list written above holds every index.
            record.push_back(std::uint8_t(n.edges.size() > 127 ? 127 : n.edges.size()));
            record.resize(24, 0);
            le32(record, n.attributes);
            record.push_back(n.runLength);
            record.resize(31, 0);
            record.push_back(n.classBits);
            // The address is taken afresh for each node because appending the list may have moved
            // the buffer.
            std::memcpy(out.data() + nodeAt + 32 * i, record.data(), 32);
        }
        putLe32(out, entry + 0, std::uint32_t(block.number));
        putLe32(out, entry + 4, std::uint32_t(block.meshMap.size()));
        putLe32(out, entry + 8, std::uint32_t(block.nodes.size()));
        putLe32(out, entry + 12, std::uint32_t(block.edges.size()));
        // Offsets in the entry count from the end of the 16-byte resource header. With one block,
        // the name lies at 20 + 28 = 48 and is stored as 32.
        putLe32(out, entry + 16, std::uint32_t(nameAt - 16));
        putLe32(out, entry + 20, std::uint32_t(nodeAt - 16));
        putLe32(out, entry + 24, std::uint32_t(edgeAt - 16));
    }
    return out;
}

Bytes writeMeshNodeFile(const PathGraphDesc& graph) {
    Bytes out;
    // Per block: 16 bytes of name, 4 of version and four entry points of 16 make 84. The map
    // numbers add 2048.
    out.reserve(32 + 84 * graph.blocks.size() + 2048);
    for (char c : std::string("AIBN")) out.push_back(std::uint8_t(c));
    // The version always takes four characters: a shorter one is filled up with '0', a longer one
    // cut.
    for (std::size_t i = 0; i < 4; ++i) out.push_back(i < graph.version.size() ? std::uint8_t(graph.version[i]) : '0');
    for (char c : std::string("MTNS")) out.push_back(std::uint8_t(c));
    be32(out, 16);
    be32(out, std::uint32_t(graph.blocks.size()));
    // Twenty bytes are written so far; zeros bring the header to 32.
    out.resize(32, 0);
    // The data is stored by column, the names of all blocks first, then their versions, then the
    // shared map. Entry points come last, block by block.
    for (const PathBlockDesc& b : graph.blocks) name16(out, b.name);
    for (const PathBlockDesc& b : graph.blocks) be32(out, b.collisionVersion);
    for (std::uint16_t v : graph.mapBlocks) be16(out, v);
    for (const PathBlockDesc& b : graph.blocks) {
        for (std::size_t k = 0; k < 4; ++k) {
            // Each block writes four entry points; missing ones are default values, and those past
            // the fourth are left out.
            const PathEntryPoint e = k < b.entryPoints.size() ? b.entryPoints[k] : PathEntryPoint{};
            be32(out, e.node);
            beFloat(out, e.x);
            beFloat(out, e.y);
            beFloat(out, e.z);
        }
    }
    return out;
}

// Reads one statement per line into the graph, which is reset first. On failure it returns false
// with the line number in error, which may be null, and leaves what was read so far in out.
bool parsePathText(const std::string& text, PathGraphDesc* out, std::string* error) {
    *out = PathGraphDesc{};
    std::istringstream lines(text);
    std::string line;
    std::int32_t lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    // Base 0 accepts decimal, 0x hexadecimal and octal with a leading zero, so 010 is 8. Trailing
    // characters, as in 12x, fail the length check; words without a number or out of range throw
    // and become false.
    auto number = [](const std::string& word, std::int64_t* v) {
        try {
            std::size_t used = 0;
            *v = std::stoll(word, &used, 0);
            return used == word.size();
        } catch (...) {
            return false;
        }
    };
    auto real = [](const std::string& word, float* v) {
        try {
            std::size_t used = 0;
            *v = std::stof(word, &used);
            return used == word.size();
        } catch (...) {
            return false;
        }
    };
    std::vector<std::int32_t> edgeLines;  // the line of each edge, in block order
    auto hex = [](std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", unsigned(v));
        return std::string(text);
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        // A hash starts a comment anywhere in a line, and a line left empty by that is skipped.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        // Fetched anew for each line, since adding a block may move the others in memory.
        PathBlockDesc* block = out->blocks.empty() ? nullptr : &out->blocks.back();
        std::int64_t a = 0, b = 0;
        if (w[0] == "version" && w.size() == 2 && w[1].size() == 4) {
            out->version = w[1];
        } else if (w[0] == "block" && (w.size() == 3 || w.size() == 5)) {
            PathBlockDesc nb;
            // At most 2047, so the number fits in bits 20 to 30 of a node id.
            if (!number(w[1], &a) || a < 0 || a > 2047) return fail("bad block number");
            nb.number = std::int32_t(a);
            nb.name = w[2];
            // Fifteen characters leave room for the closing zero in the 16-byte field that name16
            // writes.
            if (nb.name.size() > 15) return fail("block name longer than 15 characters");
            if (w.size() == 5) {
                if (w[3] != "collision" || !number(w[4], &b)) return fail("bad collision version");
                nb.collisionVersion = std::uint32_t(b);
            }
            out->blocks.push_back(nb);
        } else if (!block) {
            // Statements tested below this point need a block and may use the pointer freely.
            return fail("'" + w[0] + "' before any block");
        } else if (w[0] == "mesh") {
            for (std::size_t i = 1; i < w.size(); ++i) {
                if (!number(w[i], &a) || a < 0 || a > 0xFFFF) return fail("bad mesh map value");
                block->meshMap.push_back(std::uint16_t(a));
            }
        } else if (w[0] == "node" && w.size() >= 4 && w.size() % 2 == 0) {
            // Four words give the position and the rest come in pairs, hence the even count. An
            // odd one falls through to the last branch and is reported as unreadable.
            PathNodeDesc n;
            if (!real(w[1], &n.x) || !real(w[2], &n.y) || !real(w[3], &n.z)) return fail("bad node position");
            for (std::size_t i = 4; i + 1 < w.size(); i += 2) {
                if (!number(w[i + 1], &a)) return fail("bad node " + w[i]);
                if (w[i] == "attr")
                    n.attributes = std::uint32_t(a);
                else if (w[i] == "run")
                    n.runLength = std::uint8_t(a);
                else if (w[i] == "class")
                    n.classBits = std::uint8_t(a);
                else if (w[i] == "alt")
                    n.alternate = std::uint32_t(a);
                else
                    return fail("unknown node field '" + w[i] + "'");
            }
            block->nodes.push_back(n);
        } else if (w[0] == "edge" && w.size() >= 3 && w.size() % 2 == 1) {
            PathEdgeDesc e;
            if (!number(w[1], &a) || !number(w[2], &b)) return fail("bad edge ends");
            // An index of this block below 0x10000, or a full id: never a negative or wider number.
            for (std::int64_t end : {a, b})
                if (end < 0 || end > 0xFFFFFFFFll || (end >= 0x10000 && (end & 0xF0000) != 0))
                    return fail("edge end " + std::to_string(end) + " is no node index or node id");
            // Small numbers are indices of this block; ids carry their block bits.
            e.node0 = a < 0x10000 ? pathId(block->number, std::uint32_t(a)) : std::uint32_t(a);
            // With block 2 open, an end of 7 is node 7 of that block, while 0x00300007 is kept as
            // it is. The block it names may come later in the text, so whether the node exists is
            // checked after the last line.
            e.node1 = b < 0x10000 ? pathId(block->number, std::uint32_t(b)) : std::uint32_t(b);
            for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
                if (!number(w[i + 1], &a)) return fail("bad edge " + w[i]);
                if (w[i] == "dirs")
                    e.directions = std::uint8_t(a);
                else if (w[i] == "flags")
                    e.flags = std::uint32_t(a);
                else
                    return fail("unknown edge field '" + w[i] + "'");
            }
            block->edges.push_back(e);
            // Edges go to the newest block alone, so these line numbers follow the same order as
            // the nested walk over blocks and edges below.
            edgeLines.push_back(lineNo);
        } else if (w[0] == "entry" && w.size() == 5) {
            PathEntryPoint e;
            if (!number(w[1], &a) || !real(w[2], &e.x) || !real(w[3], &e.y) || !real(w[4], &e.z))
                return fail("bad entry point");
            if (block->entryPoints.size() == 4) return fail("more than four entry points");
            e.node = std::uint32_t(a);
            block->entryPoints.push_back(e);
        } else if (w[0] == "mapblock" && w.size() == 2) {
            if (!number(w[1], &a) || a < 0 || a >= 1024) return fail("bad map-block number");
            // Stores the position of the current block in the file, not the number given on its
            // block line.
            out->mapBlocks[std::size_t(a)] = std::uint16_t(out->blocks.size() - 1);
        } else {
            return fail("cannot read '" + w[0] + "'");
        }
    }
    // Every edge joins nodes the file holds: an end past its block's nodes, or in a block the
    // file does not have, is a node the path search can never reach.
    std::size_t edge = 0;
    for (const PathBlockDesc& block : out->blocks)
        for (const PathEdgeDesc& e : block.edges) {
            // Moves the line number back to the edge's own line, so the message does not name the
            // end of the text.
            lineNo = edgeLines[edge++];
            for (std::uint32_t end : {e.node0, e.node1}) {
                const std::uint32_t owner = end >> 20;
                if (owner >= out->blocks.size() || (end & 0xFFFF) >= out->blocks[owner].nodes.size())
                    return fail("edge end 0x" + hex(end) + " names a node the file does not hold");
            }
        }
    for (PathBlockDesc& block : out->blocks) finishEdgeLists(block);
    return true;
}

}  // namespace fixtures
