#include <writers/VfxResourceWriter.h>

#include <cstring>

namespace fixtures {
namespace {

// The file being written, in one byte order.
class Out {
public:
    explicit Out(bool bigEndian) : big_(bigEndian) {}
    std::uint32_t Size() const { return std::uint32_t(b_.size()); }
    void U8(std::uint32_t v) { b_.push_back(std::uint8_t(v)); }
    void U16(std::uint32_t v) {
        if (big_)
            U8(v >> 8), U8(v);
        else
            U8(v), U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        if (big_)
            U16(v >> 16), U16(v);
        else
            U16(v), U16(v >> 16);
    }
    void F32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    void Text(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); }
    void Raw(const std::uint8_t* p, std::size_t n) { b_.insert(b_.end(), p, p + n); }
    void Fill(std::uint8_t v, std::size_t n) { b_.insert(b_.end(), n, v); }
    void Pad4() {
        while (b_.size() % 4) U8(0);
    }
    void Patch32(std::uint32_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b_[at + i] = std::uint8_t(big_ ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    // Components of a little-endian block put in the file's order.
    void Components(const std::uint8_t* p, std::uint8_t type, std::uint32_t count) {
        const std::uint32_t w = VfxComponentWidth(type);
        for (std::uint32_t i = 0; i < count * w; i += w) {
            if (big_ && w > 1) {
                for (std::uint32_t k = w; k-- > 0;) U8(p[i + k]);
            } else {
                Raw(p + i, w);
            }
        }
    }
    Bytes Take() { return std::move(b_); }
    bool Big() const { return big_; }

private:
    Bytes b_;
    bool big_;
};

void Header(Out& o, std::uint32_t kind, std::uint32_t version, std::uint32_t revision) {
    o.U8(o.Big() ? 0 : 1);
    o.Fill(0, 3);
    o.U32(kind);
    o.U32(version);
    o.U32(revision);
}

void Name(Out& o, const std::string& s, bool old) {
    if (old) o.U32(std::uint32_t(s.size()));
    o.Text(s);
    o.U8(0);
}

void Shorts(Out& o, const std::vector<std::int16_t>& v) {
    for (std::int16_t x : v) o.U16(std::uint16_t(x));
}

// The chunks of a file and its table of contents (counts, first indices, offsets), in order.
class Chunks {
public:
    Chunks(Out& o, std::uint32_t kinds, std::uint32_t total, bool old) : o_(o), old_(old), kinds_(kinds) {
        tableAt_ = o.Size();
        o.Fill(0, old ? 0 : 8 * kinds + 4 * total);
        records_.resize(kinds);
    }
    void Begin(std::uint32_t type, std::uint32_t kind, std::uint32_t count) {
        kind_ = kind;
        o_.U8(type);
        o_.Fill(0, 3);
        sizeAt_ = o_.Size();
        o_.U32(0);
        o_.U32(count);
    }
    // Before each record.
    void Record() {
        if (!old_) o_.Pad4();
        records_[kind_].push_back(o_.Size());
    }
    void End() {
        if (!old_) o_.Pad4();
        o_.Patch32(sizeAt_, o_.Size() - sizeAt_ - 4);
    }
    void Table() {
        if (old_) return;
        std::uint32_t at = tableAt_, first = 0;
        for (std::uint32_t k = 0; k < kinds_; ++k) o_.Patch32(at + 4 * k, std::uint32_t(records_[k].size()));
        for (std::uint32_t k = 0; k < kinds_; ++k) {
            o_.Patch32(at + 4 * (kinds_ + k), first);
            first += std::uint32_t(records_[k].size());
        }
        at += 8 * kinds_;
        for (const auto& list : records_)
            for (std::uint32_t offset : list) o_.Patch32(at, offset), at += 4;
    }
    std::vector<std::vector<std::uint32_t>> records_;

private:
    Out& o_;
    bool old_;
    std::uint32_t kinds_;
    std::uint32_t kind_ = 0;
    std::uint32_t tableAt_ = 0, sizeAt_ = 0;
};

constexpr std::uint32_t kModelNameTypes[9] = {0, 1, 3, 4, 5, 6, 7, 8, 255};

}  // namespace

std::uint32_t VfxComponentWidth(std::uint8_t type) {
    switch (type) {
        case 0:
        case 1:
        case 2:
            return 4;
        case 3:
        case 4:
        case 7:
        case 9:
            return 2;
        case 5:
        case 6:
        case 8:
            return 1;
        default:
            return 0;
    }
}

Bytes WriteVfxModel(const VfxModelDescription& d, std::uint32_t version, std::uint32_t revision,
                    bool bigEndian, VfxWrittenLayout* layout) {
    using D = VfxModelDescription;
    const bool old = version < 3;
    const bool padded = version == 2 && revision != 0;
    Out o(bigEndian);
    Header(o, 0x7666786D, version, revision);
    std::uint32_t counts[18] = {};
    for (int i = 0; i < 8; ++i) counts[kModelNameTypes[i]] = std::uint32_t(d.names[i].size());
    counts[2] = std::uint32_t(d.resourceIds.size());
    counts[9] = std::uint32_t(d.shaders.size());
    counts[10] = std::uint32_t(d.materials.size());
    counts[11] = std::uint32_t(d.vertexBuffers.size());
    counts[12] = std::uint32_t(d.indexBuffers.size());
    counts[13] = std::uint32_t(d.spriteBuffers.size());
    counts[14] = std::uint32_t(d.modelBuffers.size());
    counts[15] = std::uint32_t(d.nodeValues.size());
    counts[16] = std::uint32_t(d.nodes.size());
    counts[17] = std::uint32_t(d.declarations.size());
    std::uint32_t total = 0;
    for (std::uint32_t c : counts) total += c;
    if (old) {
        // Nine counts; the first counts the names of every name chunk.
        std::uint32_t names = 0;
        for (int i = 0; i < 8; ++i) names += counts[kModelNameTypes[i]];
        o.U32(names);
        for (int type : {16, 10, 9, 11, 12, 15, 13, 14}) o.U32(counts[type]);
    }
    Chunks c(o, 18, total, old);
    for (std::uint32_t type = 0; type < 18; ++type) {
        c.Begin(type, type, counts[type]);
        if (type <= 8 && type != 2) {
            int slot = 0;
            while (kModelNameTypes[slot] != type) ++slot;
            for (const std::string& s : d.names[slot]) c.Record(), Name(o, s, old);
        } else if (type == 2) {
            for (const auto& id : d.resourceIds) c.Record(), o.Raw(id.data(), 24);
        } else if (type == 9) {
            for (const D::Shader& s : d.shaders) {
                c.Record();
                o.U32(s.word);
                if (old) {
                    o.U8(s.byte), o.U32(std::uint32_t(s.indices.size())), o.U16(std::uint16_t(s.index));
                } else {
                    o.U32(std::uint32_t(s.indices.size())), o.U16(std::uint16_t(s.index)), o.U8(s.byte),
                        o.U8(0);
                }
                Shorts(o, s.indices);
            }
        } else if (type == 10) {
            for (const D::Material& m : d.materials) {
                c.Record();
                const std::uint32_t P = std::uint32_t(m.parameters.size());
                std::uint32_t valueBytes = 0;
                for (const D::Parameter& p : m.parameters) valueBytes += 4 * std::uint32_t(p.values.size());
                o.U32(m.word), o.U32(std::uint32_t(m.pairs.size() / 2)), o.U32(P);
                o.Raw(m.renderState.data(), 5);
                auto descriptor = [&](const D::Parameter& p) {
                    o.U8(p.count), o.U8(p.type), o.U8(p.third);
                    if (!old) o.U8(0);
                    o.U32(4 * std::uint32_t(p.values.size()));
                };
                if (old) {
                    o.U16(std::uint16_t(m.indexA)), o.U16(std::uint16_t(m.indexB));
                    Shorts(o, m.pairs);
                    for (const D::Parameter& p : m.parameters) o.U16(std::uint16_t(p.name));
                    for (const D::Parameter& p : m.parameters) descriptor(p);
                } else {
                    o.U8(0);
                    o.U16(m.indexOffset ? std::uint16_t(*m.indexOffset)
                                        : std::uint16_t(36 + 8 * P + valueBytes));
                    o.U16(std::uint16_t(m.indexA)), o.U16(std::uint16_t(m.indexB));
                    o.Fill(0, 12);
                    for (const D::Parameter& p : m.parameters) descriptor(p);
                }
                for (const D::Parameter& p : m.parameters)
                    for (float f : p.values) o.F32(f);
                if (!old) {
                    Shorts(o, m.pairs);
                    for (const D::Parameter& p : m.parameters) o.U16(std::uint16_t(p.name));
                }
            }
        } else if (type == 11) {
            for (const D::VertexBuffer& v : d.vertexBuffers) {
                c.Record();
                const std::uint32_t at = o.Size(), E = std::uint32_t(v.elements.size());
                auto descriptors = [&](bool eight) {
                    for (const D::Element& e : v.elements) {
                        o.U8(e.count), o.U8(e.type), o.U8(e.semantic);
                        if (eight) o.U8(0);
                        o.U32(std::uint32_t(v.vertices) * e.count * VfxComponentWidth(e.type));
                    }
                    for (const D::Element& e : v.elements) o.U16(e.offset);
                };
                auto interleaved = [&]() {
                    for (std::uint32_t vertex = 0; vertex < v.vertices; ++vertex) {
                        const std::uint8_t* base = v.data.data() + std::size_t(vertex) * v.stride;
                        // Element components in the file's order, the bytes between them as they are.
                        Bytes row(base, base + v.stride);
                        if (o.Big())
                            for (const D::Element& e : v.elements) {
                                const std::uint32_t w = VfxComponentWidth(e.type);
                                for (std::uint32_t k = 0; w > 1 && k < e.count; ++k)
                                    for (std::uint32_t b = 0; b < w; ++b)
                                        row[e.offset + k * w + b] = base[e.offset + k * w + (w - 1 - b)];
                            }
                        o.Raw(row.data(), row.size());
                    }
                };
                o.U16(v.word), o.U16(v.vertices), o.U16(v.stride);
                if (old) {
                    o.U8(E), o.U16(std::uint16_t(v.indexA));
                    descriptors(false);
                    if (padded) {
                        const std::uint32_t pad = (16 - (o.Size() + 1) % 16) % 16;
                        o.U8(pad), o.Fill(0xFF, pad);
                        interleaved();
                    } else {
                        for (const D::Element& e : v.elements)
                            for (std::uint32_t vertex = 0; vertex < v.vertices; ++vertex)
                                o.Components(v.data.data() + std::size_t(vertex) * v.stride + e.offset,
                                             e.type, e.count);
                    }
                } else {
                    const std::uint32_t head = (version == 3 ? 24 : 28) + 10 * E;
                    const std::uint32_t pad = 16 - (at + head) % 16;
                    o.U16(E), o.U16(std::uint16_t(v.indexA));
                    if (version == 3) {
                        o.U8(0), o.U8(pad);
                    } else {
                        o.U16(std::uint16_t(v.indexB)), o.Fill(0, 3), o.U8(pad);
                    }
                    o.Fill(0, 12);
                    descriptors(true);
                    o.Fill(0xFF, pad);
                    interleaved();
                }
            }
        } else if (type == 12) {
            for (const D::IndexBuffer& b : d.indexBuffers) {
                c.Record();
                const std::uint32_t at = o.Size();
                if (old) {
                    o.U8(b.primitive), o.U32(std::uint32_t(b.indices.size())), o.U32(b.word);
                    o.U16(std::uint16_t(b.material));
                    if (padded) {
                        const std::uint32_t pad = (16 - (o.Size() + 1) % 16) % 16;
                        o.U8(pad), o.Fill(0xFF, pad);
                    }
                } else {
                    const std::uint32_t pad = 16 - (at + 12) % 16;
                    o.U32(std::uint32_t(b.indices.size())), o.U32(b.word), o.U16(std::uint16_t(b.material));
                    o.U8(b.primitive), o.U8(pad), o.Fill(0xFF, pad);
                }
                for (std::uint16_t i : b.indices) o.U16(i);
            }
        } else if (type == 13) {
            for (const D::SpriteBuffer& s : d.spriteBuffers) {
                c.Record();
                if (old) o.U8(0);
                o.U32(s.word), o.U32(std::uint32_t(s.indices.size())), Shorts(o, s.indices);
            }
        } else if (type == 14) {
            for (const D::ModelBuffer& m : d.modelBuffers) {
                c.Record();
                o.U32(m.word), o.U32(std::uint32_t(m.pairs.size() / 2));
                for (float f : m.floats) o.F32(f);
                o.U16(std::uint16_t(m.index));
                if (!old) o.U16(0);
                Shorts(o, m.pairs);
                if (!old) o.Fill(0, 24);
            }
        } else if (type == 15) {
            for (const D::NodeValue& n : d.nodeValues) {
                c.Record();
                o.Raw(n.bytes.data(), 3);
                if (!old) o.U8(0);
                o.U32(n.word);
                for (float f : n.floats) o.F32(f);
                o.U16(std::uint16_t(n.indexA)), o.U16(std::uint16_t(n.indexB)),
                    o.U16(std::uint16_t(n.indexC));
                if (!old) o.U16(0);
            }
        } else if (type == 16) {
            for (const D::Node& n : d.nodes) {
                c.Record();
                if (old) o.U8(n.byte);
                o.U32(n.word), o.U32(std::uint32_t(n.children.size()));
                o.U16(std::uint16_t(n.indexA)), o.U16(std::uint16_t(n.indexB)),
                    o.U16(std::uint16_t(n.indexC));
                if (!old) o.U8(n.byte), o.U8(0);
                Shorts(o, n.children);
            }
        } else {
            for (std::int16_t i : d.declarations) c.Record(), o.U16(std::uint16_t(i));
        }
        c.End();
    }
    c.Table();
    if (layout) layout->records = c.records_;
    return o.Take();
}

Bytes WriteVfxAnimation(const VfxAnimationDescription& d, std::uint32_t version, bool bigEndian,
                        VfxWrittenLayout* layout) {
    const bool old = version < 3;
    const std::uint32_t shift = old ? 1 : 0;
    Out o(bigEndian);
    Header(o, 0, version, 0);
    if (old)
        o.U32(std::uint32_t(d.names.size())), o.U32(std::uint32_t(d.keyLists.size())),
            o.U32(std::uint32_t(d.tracks.size()));
    Chunks c(o, 3, std::uint32_t(d.names.size() + d.keyLists.size() + d.tracks.size()), old);
    c.Begin(0 + shift, 0, std::uint32_t(d.names.size()));
    for (const std::string& s : d.names) c.Record(), Name(o, s, old);
    c.End();
    c.Begin(1 + shift, 1, std::uint32_t(d.keyLists.size()));
    for (const auto& k : d.keyLists) {
        c.Record();
        o.U32(k.word);
        if (old) {
            o.U32(std::uint32_t(k.oldKeys.size()));
            for (const auto& key : k.oldKeys) {
                for (float f : key.floats) o.F32(f);
                o.U8(key.byte);
            }
        } else {
            o.U32(std::uint32_t(k.keys.size()));
            for (const auto& key : k.keys) o.F32(key[0]), o.F32(key[1]);
        }
    }
    c.End();
    c.Begin(2 + shift, 2, std::uint32_t(d.tracks.size()));
    for (const auto& t : d.tracks) {
        c.Record();
        o.U32(t.word);
        if (old) {
            o.Raw(t.bytes.data(), 5);
            for (float f : t.floats) o.F32(f);
            o.U32(std::uint32_t(t.values.size()));
        } else {
            o.U16(std::uint32_t(t.values.size())), o.Raw(t.bytes.data(), 6);
            for (float f : t.floats) o.F32(f);
        }
        for (std::uint16_t s : t.shorts) o.U16(s);
        for (std::uint16_t s : t.values) o.U16(s);
    }
    c.End();
    c.Table();
    if (layout) layout->records = c.records_;
    return o.Take();
}

Bytes WriteVfxInstance(const VfxInstanceDescription& d, std::uint32_t version, bool bigEndian,
                       VfxWrittenLayout* layout) {
    const bool old = version < 3;
    const std::uint32_t shift = old ? 1 : 0;
    Out o(bigEndian);
    Header(o, 0x76696E73, version, 0);
    std::uint32_t names = 0, total = std::uint32_t(d.transforms.size());
    for (const auto& n : d.names) names += std::uint32_t(n.size());
    total += names;
    for (const auto& a : d.arrays) total += std::uint32_t(a.size());
    for (const auto& s : d.shorts) total += std::uint32_t(s.size());
    if (old) {
        o.U32(names), o.U32(std::uint32_t(d.transforms.size()));
        for (const auto& a : d.arrays) o.U32(std::uint32_t(a.size()));
        for (const auto& s : d.shorts) o.U32(std::uint32_t(s.size()));
    }
    Chunks c(o, 14, total, old);
    for (std::uint32_t k = 0; k < 7; ++k) {
        c.Begin(k + shift, k, std::uint32_t(d.names[k].size()));
        for (const std::string& s : d.names[k]) c.Record(), Name(o, s, old);
        c.End();
    }
    c.Begin(7 + shift, 7, std::uint32_t(d.transforms.size()));
    for (const auto& t : d.transforms) {
        c.Record();
        for (float f : t.floats) o.F32(f);
        o.U16(t.value);
    }
    c.End();
    for (std::uint32_t k = 0; k < 3; ++k) {
        c.Begin(8 + k + shift, 8 + k, std::uint32_t(d.arrays[k].size()));
        for (const auto& a : d.arrays[k]) {
            c.Record();
            o.U32(std::uint32_t(a.floats.size()));
            if (!old) o.U16(a.value), o.Raw(a.bytes.data(), 2), o.Fill(0, 24);
            for (const auto& integers : a.integers)
                for (std::uint32_t v : integers) o.U32(v);
            for (float f : a.floats) o.F32(f);
            if (old) o.U16(a.value);
        }
        c.End();
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
        c.Begin(11 + k + shift, 11 + k, std::uint32_t(d.shorts[k].size()));
        for (const auto& s : d.shorts[k]) {
            c.Record();
            o.U32(std::uint32_t(s.values.size()));
            if (!old) o.U16(s.value), o.Raw(s.bytes.data(), 2);
            for (std::uint16_t v : s.values) o.U16(v);
            if (old) o.U16(s.value);
        }
        c.End();
    }
    c.Table();
    if (layout) layout->records = c.records_;
    return o.Take();
}

}  // namespace fixtures
