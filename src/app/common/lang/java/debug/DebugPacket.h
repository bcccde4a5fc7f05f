// The script debugger's packets, as the Java Debug Wire Protocol frames them: an 11-byte
// header (length u32 counting the header, id u32, flags u8, then a command set and command
// u8 each, or in a reply (flags 0x80) an error code u16), big-endian, then the data. Object,
// type, method, field and frame ids are 8 bytes each. The bytes come from the debugger's
// socket: every length and count is checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::JavaVm::debugprotocol {

constexpr std::uint32_t kPacketHeaderBytes = 11;
constexpr std::uint8_t kReplyFlag = 0x80;
constexpr char kHandshake[] = "JDWP-Handshake";
constexpr std::size_t kHandshakeBytes = 14;

struct Packet {
    std::uint32_t length = 0;
    std::uint32_t id = 0;
    std::uint8_t flags = 0;
    std::uint8_t commandSet = 0;  // commands only
    std::uint8_t command = 0;
    std::uint16_t errorCode = 0;  // replies only
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
};

enum class PacketRead { kPacket, kNeedMore, kMalformed };
// The packet at the front of bytes. kNeedMore while its header or data is incomplete;
// kMalformed for a length below the header's or above maxBytes (the reader's buffer).
PacketRead readPacket(const std::uint8_t* bytes, std::size_t size, std::uint32_t maxBytes, Packet* out);

// A command's data read field by field; a read past the end sets failed and yields zeros
// (the command is then malformed).
class DataReader {
public:
    DataReader(const std::uint8_t* data, std::size_t size) : p_(data), size_(size) {}
    std::uint8_t u8();
    bool boolean() { return u8() != 0; }
    std::uint32_t u32();
    std::int32_t s32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64();
    std::uint64_t id() { return u64(); }
    // A string: u32 length, then that many UTF-8 bytes.
    std::string string();
    bool failed() const { return failed_; }
    bool atEnd() const { return pos_ == size_; }

private:
    bool need(std::size_t n);
    const std::uint8_t* p_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// A packet's data built field by field; finished into a whole packet.
class DataWriter {
public:
    DataWriter& u8(std::uint8_t v);
    DataWriter& boolean(bool v) { return u8(v ? 1 : 0); }
    DataWriter& u16(std::uint16_t v);
    DataWriter& u32(std::uint32_t v);
    DataWriter& s32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    DataWriter& u64(std::uint64_t v);
    DataWriter& id(std::uint64_t v) { return u64(v); }
    DataWriter& string(const std::string& text);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> replyPacket(std::uint32_t id, std::uint16_t errorCode, const DataWriter& data);
std::vector<std::uint8_t> commandPacket(std::uint32_t id, std::uint8_t commandSet, std::uint8_t command,
                                        const DataWriter& data);

}  // namespace vireo::JavaVm::debugprotocol
