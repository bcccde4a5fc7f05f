/*
 * Turns debugger bytes into packets and fields and back again. readPacket takes one framed packet
 * from the front of a buffer without copying its data; a DataReader then walks that data and
 * remembers a short read, so a caller can read several fields and ask failed() once. On the way
 * out a DataWriter collects the fields and framed puts the header in front of them.
 */
#include "DebugPacket.h"

namespace vireo::JavaVm::debugprotocol {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length counts the header, so 4 data bytes give 15. tail is the last header field: an error
// code, or set and command packed as commandPacket does, 64 and 100 becoming 0x4064.
std::vector<std::uint8_t> framed(std::uint32_t id, std::uint8_t flags, std::uint16_t tail, const DataWriter& data) {
    std::vector<std::uint8_t> out;
    out.reserve(kPacketHeaderBytes + data.bytes().size());
    put(out, kPacketHeaderBytes + data.bytes().size(), 4);
    put(out, id, 4);
    out.push_back(flags);
    put(out, tail, 2);
    out.insert(out.end(), data.bytes().begin(), data.bytes().end());
    return out;
}

}  // namespace

PacketRead readPacket(const std::uint8_t* bytes, std::size_t size, std::uint32_t maxBytes, Packet* out) {
    if (size < 4) return PacketRead::kNeedMore;
    const std::uint32_t length = be32(bytes);
    // Judged before the body arrives, so an oversized length fails at once instead of waiting for
    // more bytes; the lower bound also guarantees that header bytes 4 to 10 exist.
    if (length < kPacketHeaderBytes || length > maxBytes) return PacketRead::kMalformed;
    if (size < length) return PacketRead::kNeedMore;
    Packet p;
    p.length = length;
    p.id = be32(bytes + 4);
    p.flags = bytes[8];
    if (p.flags & kReplyFlag) {
        p.errorCode = static_cast<std::uint16_t>(bytes[9] << 8 | bytes[10]);
    } else {
        p.commandSet = bytes[9];
        p.command = bytes[10];
    }
    p.data = bytes + kPacketHeaderBytes;
    p.dataSize = length - kPacketHeaderBytes;
    *out = p;
    return PacketRead::kPacket;
}

bool DataReader::need(std::size_t n) {
    // Compares n with the bytes left, because pos_ + n could wrap for a huge n. Once failed_ is
    // set, each later read is refused too.
    if (failed_ || size_ - pos_ < n) failed_ = true;
    return !failed_;
}

std::uint8_t DataReader::u8() {
    return need(1) ? p_[pos_++] : 0;
}

std::uint32_t DataReader::u32() {
    if (!need(4)) return 0;
    const std::uint32_t v = be32(p_ + pos_);
    pos_ += 4;
    return v;
}

std::uint64_t DataReader::u64() {
    // The high half has a statement of its own: inside one expression the order of two u32() calls
    // would be unspecified.
    const std::uint64_t high = u32();
    return high << 32 | u32();
}

std::string DataReader::string() {
    const std::uint32_t length = u32();
    if (!need(length)) return {};
    std::string text(reinterpret_cast<const char*>(p_ + pos_), length);
    pos_ += length;
    return text;
}

DataWriter& DataWriter::u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
}
DataWriter& DataWriter::u16(std::uint16_t v) {
    put(bytes_, v, 2);
    return *this;
}
DataWriter& DataWriter::u32(std::uint32_t v) {
    put(bytes_, v, 4);
    return *this;
}
DataWriter& DataWriter::u64(std::uint64_t v) {
    put(bytes_, v, 8);
    return *this;
}
DataWriter& DataWriter::string(const std::string& text) {
    put(bytes_, text.size(), 4);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

std::vector<std::uint8_t> replyPacket(std::uint32_t id, std::uint16_t errorCode, const DataWriter& data) {
    return framed(id, kReplyFlag, errorCode, data);
}

std::vector<std::uint8_t> commandPacket(std::uint32_t id, std::uint8_t commandSet, std::uint8_t command,
                                        const DataWriter& data) {
    return framed(id, 0, static_cast<std::uint16_t>(commandSet << 8 | command), data);
}

}  // namespace vireo::JavaVm::debugprotocol
