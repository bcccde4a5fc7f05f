// The script debugger: its packet reader on whole, cut and bad packets, and its answers on a
// javac class with line tables: lines, a breakpoint that holds a running script, and steps
// into, out of and over a call.
#include <app/common/lang/java/debug/DebugPacket.h>
#include <app/common/lang/java/debug/DebugServer.h>
#include <gtest/gtest.h>
#include <plat/net/Socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "JavaTestSupport.h"

namespace vireo::JavaVm::debugprotocol {
namespace debug_server_test {

namespace lj = ::vireo::lang::java;

std::vector<std::uint8_t> header(std::uint32_t length, std::uint32_t id, std::uint8_t flags, std::uint8_t a,
                                 std::uint8_t b) {
    // Numbers go out high byte first. The length is written as given and never compared with the
    // bytes that follow, so a test can claim any size. The last two bytes are command set and
    // command in a command, or the high and low half of the error code in a reply.
    std::vector<std::uint8_t> v = {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                                   std::uint8_t(length),       std::uint8_t(id >> 24),     std::uint8_t(id >> 16),
                                   std::uint8_t(id >> 8),      std::uint8_t(id),           flags,
                                   a,                          b};
    return v;
}

TEST(DebugPackets, WholePacketsAreReadAndCutOnesWaitForTheRest) {
    // Length 14 is the 11 header bytes plus the 3 data bytes added below. The cases cut it before
    // the length field is whole (0 and 3), right after the header (11) and one byte short (13);
    // only 14 gives a packet.
    std::vector<std::uint8_t> command = header(14, 7, 0, 1, 2);
    command.insert(command.end(), {0xAA, 0xBB, 0xCC});
    struct Case {
        std::size_t size;
        PacketRead want;
    } cases[] = {{0, PacketRead::kNeedMore}, {3, PacketRead::kNeedMore},  {11, PacketRead::kNeedMore},
                 {13, PacketRead::kNeedMore}, {14, PacketRead::kPacket}};
    for (const Case& c : cases) {
        Packet p;
        EXPECT_EQ(readPacket(command.data(), c.size, 8192, &p), c.want) << c.size;
    }
    Packet p;
    ASSERT_EQ(readPacket(command.data(), command.size(), 8192, &p), PacketRead::kPacket);
    EXPECT_EQ(p.id, 7u);
    EXPECT_EQ(p.commandSet, 1);
    EXPECT_EQ(p.command, 2);
    EXPECT_EQ(p.dataSize, 3u);
    EXPECT_EQ(p.data[2], 0xCC);

    // A reply of 11 bytes is a bare header with no data. The reply flag makes the last two bytes
    // one number: 0x00 and 0x65 give 0 * 256 + 101.
    const std::vector<std::uint8_t> reply = header(11, 9, kReplyFlag, 0x00, 0x65);
    ASSERT_EQ(readPacket(reply.data(), reply.size(), 8192, &p), PacketRead::kPacket);
    EXPECT_EQ(p.errorCode, 101);
}

TEST(DebugPackets, LengthsBelowTheHeaderOrAboveTheBufferAreMalformed) {
    // 10 is one below the header size and 8193 one above the 8192 limit. Only 11 bytes are
    // supplied, so the large lengths must be refused at once; answering kNeedMore would wait for a
    // packet that can never fit the buffer.
    for (std::uint32_t length : {0u, 10u, 8193u, 0xFFFFFFFFu}) {
        const std::vector<std::uint8_t> bytes = header(length, 1, 0, 1, 1);
        Packet p;
        EXPECT_EQ(readPacket(bytes.data(), bytes.size(), 8192, &p), PacketRead::kMalformed) << length;
    }
}

TEST(DebugPackets, ADataReaderStopsAtTheEnd) {
    DataWriter w;
    // The string claims 10 bytes but one follows. The reader gives an empty string and marks
    // itself failed, and later reads give 0, so callers can read several fields and check failed()
    // once.
    w.u32(10).u8('a');
    DataReader in(w.bytes().data(), w.bytes().size());
    EXPECT_EQ(in.string(), "");
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.u64(), 0u);
}

struct Reply {
    // False when the server would drop the client. The error stays 0 in that case too, so an error
    // of 0 means success only together with kept.
    bool kept = false;
    std::uint16_t error = 0;
    std::vector<std::uint8_t> data;
};

Reply ask(std::uint8_t set, std::uint8_t command, const DataWriter& w) {
    // Ids run on over all calls in the process, starting at 101, so the check below would notice a
    // reply that belongs to an earlier command.
    static std::uint32_t id = 100;
    const std::vector<std::uint8_t> bytes = commandPacket(++id, set, command, w);
    std::vector<std::uint8_t> replies;
    Reply r;
    // Hands the command to the server's client handling without a socket and collects what it
    // would send back, so the answer is complete when the call returns.
    r.kept = testing::feedClientBytes(bytes.data(), bytes.size(), &replies);
    Packet p;
    if (r.kept && readPacket(replies.data(), replies.size(), 1u << 30, &p) == PacketRead::kPacket) {
        EXPECT_EQ(p.id, id);
        r.error = p.errorCode;
        r.data.assign(p.data, p.data + p.dataSize);
    }
    return r;
}

class DebugServer : public lj::test::MachineTest {
protected:
    void SetUp() override {
        lj::test::initMachine();
        // The class must be loaded before the server is asked for it. The class and method ids are
        // then taken from the server's own answers, as a debugger would get them, and not assumed.
        ASSERT_NE(lj::test::loadFixture("lines", "Lines"), nullptr);
        DataWriter w;
        w.string("LLines;");
        const Reply r = ask(1, 2, w);  // ClassesBySignature
        DataReader in(r.data.data(), r.data.size());
        ASSERT_EQ(in.s32(), 1);
        in.u8();
        classId_ = in.id();
        // Methods: the ids of run and twice.
        DataWriter m;
        m.id(classId_);
        const Reply methods = ask(2, 5, m);
        DataReader list(methods.data.data(), methods.data.size());
        const std::int32_t count = list.s32();
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint64_t id = list.id();
            const std::string name = list.string();
            // Signature and modifier bits are not needed, but the reader only moves forward:
            // leaving them unread would make the next row's id start in the wrong place.
            list.string();
            list.s32();
            if (name == "run") run_ = id;
            if (name == "twice") twice_ = id;
        }
        ASSERT_FALSE(list.failed());
        ASSERT_NE(run_, 0u);
        ASSERT_NE(twice_, 0u);
    }
    void TearDown() override {
        // Undoes the attach of the breakpoint test, also when that test ended early. It runs after
        // the other tests too, where nothing was attached.
        testing::attachWithoutClient(false);
        lj::test::MachineTest::TearDown();
    }

    // The (start pc, line) rows of a method's line table.
    std::vector<std::pair<std::uint64_t, std::int32_t>> lines(std::uint64_t method) {
        DataWriter w;
        w.id(classId_).id(method);
        const Reply r = ask(6, 1, w);
        EXPECT_EQ(r.error, 0);
        DataReader in(r.data.data(), r.data.size());
        // The table starts with the lowest and highest pc of the method; the rows come after the
        // count.
        in.u64();
        in.u64();
        std::vector<std::pair<std::uint64_t, std::int32_t>> rows;
        const std::int32_t count = in.s32();
        for (std::int32_t i = 0; i < count && !in.failed(); ++i) {
            // The pc is read into a local first because the order in which function arguments are
            // evaluated is not fixed; two reads inside emplace_back could swap the fields.
            const std::uint64_t pc = in.u64();
            rows.emplace_back(pc, in.s32());
        }
        return rows;
    }

    // Filled in by SetUp; 0 stands for not found, which its assertions rely on.
    std::uint64_t classId_ = 0;
    std::uint64_t run_ = 0;
    std::uint64_t twice_ = 0;
};

TEST_F(DebugServer, MethodsAnswerTheLineTablesJavacWrote) {
    const auto run = lines(run_);
    const std::vector<std::pair<std::uint64_t, std::int32_t>> wantRun = {{0, 9}, {2, 10}, {7, 11}, {11, 12}};
    EXPECT_EQ(run, wantRun);
    const std::vector<std::pair<std::uint64_t, std::int32_t>> wantTwice = {{0, 4}, {4, 5}};
    EXPECT_EQ(lines(twice_), wantTwice);
    DataWriter sig;
    sig.id(classId_);
    const Reply s = ask(2, 1, sig);
    DataReader in(s.data.data(), s.data.size());
    EXPECT_EQ(in.string(), "LLines;");
    const Reply source = ask(2, 7, sig);
    DataReader name(source.data.data(), source.data.size());
    EXPECT_EQ(name.string(), "Lines.java");
}

TEST_F(DebugServer, MalformedCommandsAreRefusedAndUnknownOnesAnswered) {
    DataWriter cut;
    cut.u32(3);  // a type id cut short
    EXPECT_FALSE(ask(2, 1, cut).kept);
    DataWriter badModifier;
    // A breakpoint request with one modifier of kind 77. The length of an unknown modifier cannot
    // be known, so the rest of the command cannot be read and the client is refused.
    badModifier.u8(2).u8(2).s32(1).u8(77);
    EXPECT_FALSE(ask(15, 1, badModifier).kept);
    // A whole packet with an unknown command set is no reason to disconnect: it is answered with
    // error 99, not implemented. An unknown class id below likewise gets error 21, invalid class.
    const Reply unknown = ask(77, 1, DataWriter());
    EXPECT_TRUE(unknown.kept);
    EXPECT_EQ(unknown.error, 99);
    DataWriter noClass;
    noClass.id(9999);
    EXPECT_EQ(ask(2, 1, noClass).error, 21);
}

// A location of Lines at pc in method.
DataWriter& location(DataWriter& w, std::uint64_t cls, std::uint64_t method, std::uint64_t pc) {
    // The fields are in the order in which the server sends locations: type tag 1 for a class,
    // class id, method id, then the pc in 8 bytes. Returning the writer allows chaining.
    return w.u8(1).id(cls).id(method).u64(pc);
}

struct Frame {
    std::uint64_t method;
    std::uint64_t pc;
};

TEST_F(DebugServer, ABreakpointHoldsTheScriptAndStepsGoIntoOutOfAndOverACall) {
    testing::attachWithoutClient(true);
    DataWriter bp;
    // Event kind 2 is a breakpoint, the second 2 suspends all threads, and one modifier follows:
    // kind 7, the location written next.
    bp.u8(2).u8(2).s32(1).u8(7);
    location(bp, classId_, run_, 2);  // line 10: b = twice(a)
    const Reply set = ask(15, 1, bp);
    ASSERT_EQ(set.error, 0);

    // 0 until the script thread has its context. The added 0x10000 keeps the id above 0, so
    // context number 3 becomes 0x10003 and cannot be mistaken for "not known yet".
    std::atomic<std::uint64_t> thread{0};
    // The script needs a thread of its own because the breakpoint blocks it, while this thread has
    // to stay free to ask for frames and to resume it.
    auto result = std::async(std::launch::async, [&] {
        lj::VmContext* context = lj::JavaVm::acquireContext(lj::kPoolNorm);
        thread = 0x10000 + static_cast<std::uint64_t>(lj::JavaVm::contextNumber(context));
        const std::int32_t v = lj::test::callInt(context, "Lines", "run");
        lj::JavaVm::releaseContext(context);
        return v;
    });
    // The frames of the held thread, innermost first; empty until it is held.
    auto frames = [&]() {
        std::vector<Frame> out;
        DataWriter w;
        // Start at frame 0 and take -1 frames, which means all of them.
        w.id(thread.load()).s32(0).s32(-1);
        const Reply r = ask(11, 6, w);
        if (r.error) return out;
        DataReader in(r.data.data(), r.data.size());
        const std::int32_t count = in.s32();
        for (std::int32_t i = 0; i < count; ++i) {
            // Skips the frame id, then the type tag and class id of the location; only method and
            // pc are compared.
            in.id();
            in.u8();
            in.id();
            const std::uint64_t method = in.id();
            out.push_back(Frame{method, in.u64()});
        }
        return out;
    };
    // Polls every 2 ms for up to 10 seconds and tells a stop by its frame count alone. Two stops
    // at the same depth look alike, so call it only after Resume has been answered. On a timeout
    // it records a failure and returns the last frames, so callers check the size before indexing.
    auto waitHeld = [&](std::size_t depth) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<Frame> f;
        while (std::chrono::steady_clock::now() < until) {
            if (thread.load() && (f = frames()).size() == depth) return f;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the script was not held at depth " << depth;
        return f;
    };
    auto stepAndResume = [&](std::int32_t depthKind) {
        DataWriter w;
        // Event kind 1 is a single step that suspends all threads. It has two modifiers: kind 10
        // with the thread, size 1 for a whole line and the depth (0 into, 1 over, 2 out), and kind
        // 1 with count 1, so it fires once. It is set before Resume, or the script could run past
        // the stop.
        w.u8(1).u8(2).s32(2).u8(10).id(thread.load()).s32(1).s32(depthKind).u8(1).s32(1);
        const Reply r = ask(15, 1, w);
        EXPECT_EQ(r.error, 0);
        DataReader in(r.data.data(), r.data.size());
        const std::int32_t id = in.s32();
        EXPECT_EQ(ask(1, 9, DataWriter()).error, 0);  // Resume
        return id;
    };

    std::vector<Frame> f = waitHeld(1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].method, run_);
    EXPECT_EQ(f[0].pc, 2u);
    // Nobody else runs the fixture: clear the breakpoint so it fires once.
    DataWriter clear;
    // A request is cleared by its event kind and the request id, which is the first number in the
    // reply to the set command.
    clear.u8(2).s32(DataReader(set.data.data(), set.data.size()).s32());
    ASSERT_EQ(ask(15, 2, clear).error, 0);

    stepAndResume(0);  // into: twice's first line
    f = waitHeld(2);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].method, twice_);
    EXPECT_EQ(f[0].pc, 0u);
    EXPECT_EQ(f[1].pc, 3u);  // the caller at its invoke

    stepAndResume(2);  // out: back in run, after the call
    f = waitHeld(1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].method, run_);
    EXPECT_EQ(f[0].pc, 6u);  // istore_1 of line 10

    stepAndResume(1);  // over: line 11
    f = waitHeld(1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].pc, 7u);

    ASSERT_EQ(ask(1, 6, DataWriter()).error, 0);  // Dispose: everything goes on
    // The bounded wait comes before get(), which would block for good if Dispose left the script
    // held.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 3);
}

// Shared by the tests that run a real server: cleared before the server thread starts, set before
// it is joined. It is atomic because the server thread polls it through stopServing.
std::atomic<bool> g_stopServing{false};
bool stopServing() {
    return g_stopServing.load();
}

// A client on the server's port: connected and, when asked, past the handshake.
plat::net::Socket connectClient(std::uint16_t port, bool shake) {
    const plat::net::Socket s = plat::net::createTcpSocket();
    // The socket is returned even when connecting failed, so the result alone does not prove a
    // connection; the retry loop below also checks that its send went through.
    if (s == plat::net::kInvalidSocket || !plat::net::connectTo(s, plat::net::loopback(port))) return s;
    if (shake) {
        char back[kHandshakeBytes] = {};
        std::size_t have = 0;
        plat::net::sendAll(s, kHandshake, kHandshakeBytes);
        // TCP may deliver the echoed handshake in pieces, so they are gathered until all bytes are
        // there. A close or timeout ends the loop and the comparison then shows what arrived.
        while (have < kHandshakeBytes) {
            const int n = plat::net::receive(s, back + have, kHandshakeBytes - have, 10000);
            if (n <= 0) break;
            have += std::size_t(n);
        }
        EXPECT_EQ(std::string(back, have), std::string(kHandshake, kHandshakeBytes));
    }
    return s;
}

// Bytes until the peer closes (true) or nothing comes for the bound (false).
bool readsToTheEnd(plat::net::Socket s, std::string* got) {
    char chunk[512];
    for (;;) {
        // 0 means the peer closed, a negative result a timeout or error. The 10 seconds apply to a
        // single receive, and bytes are appended to got, so a caller that reuses the string clears
        // it first.
        const int n = plat::net::receive(s, chunk, sizeof chunk, 10000);
        if (n == 0) return true;
        if (n < 0) return false;
        got->append(chunk, std::size_t(n));
    }
}

// A client that sends a bad handshake or a malformed packet is disconnected; the server goes
// on and answers the next one.
TEST(DebugServerLink, BadClientsAreDisconnectedAndTheNextIsServed) {
    lj::test::initMachine();
    // Binding to port 0 lets the system pick a free port. The probe is closed after its number is
    // read so that the server can bind the same one.
    const plat::net::Socket probe = plat::net::createTcpSocket();
    ASSERT_TRUE(plat::net::bindSocket(probe, plat::net::loopback(0)));
    plat::net::Address bound;
    ASSERT_TRUE(plat::net::localAddress(probe, &bound));
    plat::net::closeSocket(probe);
    g_stopServing = false;
    // Written by the server thread, so it is read only after join().
    int listener = -1;
    std::thread server([&] { serveDebuggers(bound.port, &listener, &stopServing); });
    // The server may take a moment to listen.
    plat::net::Socket first = plat::net::kInvalidSocket;
    // Up to 500 tries with 10 ms between them. The text has the 14 bytes of a real handshake with
    // the last letter wrong, so the server gets enough to compare and must refuse on content, not
    // on length.
    for (int i = 0; i < 500; ++i) {
        first = connectClient(bound.port, false);
        if (first != plat::net::kInvalidSocket && plat::net::sendAll(first, "JDWP-Handshakx", 14) == 14) break;
        if (first != plat::net::kInvalidSocket) plat::net::closeSocket(first);
        first = plat::net::kInvalidSocket;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(first, plat::net::kInvalidSocket);
    std::string got;
    EXPECT_TRUE(readsToTheEnd(first, &got));
    EXPECT_EQ(got, "");
    plat::net::closeSocket(first);

    const plat::net::Socket second = connectClient(bound.port, true);
    // A length of 5 is below the 11 header bytes. The handshake was good this time, so it is the
    // packet that gets the client closed, again without an answer.
    const std::vector<std::uint8_t> tooShort = header(5, 1, 0, 1, 1);
    plat::net::sendAll(second, tooShort.data(), tooShort.size());
    got.clear();
    EXPECT_TRUE(readsToTheEnd(second, &got));
    EXPECT_EQ(got, "");
    plat::net::closeSocket(second);

    const plat::net::Socket third = connectClient(bound.port, true);
    const std::vector<std::uint8_t> version = commandPacket(42, 1, 1, DataWriter());
    plat::net::sendAll(third, version.data(), version.size());
    std::uint8_t reply[512];
    std::size_t have = 0;
    Packet p;
    // With nothing received yet readPacket asks for more, which starts the loop. A reply longer
    // than the 512 byte buffer would count as malformed and fail the assertion below.
    while (readPacket(reply, have, sizeof reply, &p) == PacketRead::kNeedMore) {
        const int n = plat::net::receive(third, reply + have, sizeof reply - have, 10000);
        if (n <= 0) break;
        have += std::size_t(n);
    }
    ASSERT_EQ(readPacket(reply, have, sizeof reply, &p), PacketRead::kPacket);
    EXPECT_EQ(p.id, 42u);
    EXPECT_EQ(p.flags, kReplyFlag);
    EXPECT_EQ(p.errorCode, 0);
    plat::net::closeSocket(third);

    g_stopServing = true;
    server.join();
    EXPECT_GE(listener, 0);
    if (listener >= 0) plat::net::closeSocket(listener);
}

// The next whole packet from the server, within the bound; id 0 and no data when none came.
struct Received {
    // Its data refers to the bytes below, so use it only while this object lives.
    Packet packet;
    std::vector<std::uint8_t> bytes;
};
// One receive can bring several packets or part of one. What is left after the first whole packet
// stays in pending, so the same vector must be passed for the whole connection.
Received nextPacket(plat::net::Socket s, std::vector<std::uint8_t>& pending) {
    Received r;
    for (;;) {
        Packet p;
        if (readPacket(pending.data(), pending.size(), 1u << 20, &p) == PacketRead::kPacket) {
            r.bytes.assign(pending.begin(), pending.begin() + p.length);
            pending.erase(pending.begin(), pending.begin() + p.length);
            // Read again from the copy, because the first result referred to pending, whose bytes
            // have just been erased.
            readPacket(r.bytes.data(), r.bytes.size(), 1u << 20, &r.packet);
            return r;
        }
        std::uint8_t chunk[1024];
        const int n = plat::net::receive(s, chunk, sizeof chunk, 10000);
        if (n <= 0) return r;
        pending.insert(pending.end(), chunk, chunk + n);
    }
}

// Loads nothing up front: Lines must still be unloaded when the class-prepare request is made.
class DebugServerEvents : public lj::test::MachineTest {};

// Over a real connection: a class loaded after a class-prepare request reaches the debugger
// as an event naming it, and a breakpoint in it holds the script until the debugger resumes.
TEST_F(DebugServerEvents, ClassLoadsAndBreakpointsReachTheDebugger) {
    lj::test::initMachine();
    const plat::net::Socket probe = plat::net::createTcpSocket();
    ASSERT_TRUE(plat::net::bindSocket(probe, plat::net::loopback(0)));
    plat::net::Address bound;
    ASSERT_TRUE(plat::net::localAddress(probe, &bound));
    plat::net::closeSocket(probe);
    g_stopServing = false;
    int listener = -1;
    std::thread server([&] { serveDebuggers(bound.port, &listener, &stopServing); });
    plat::net::Socket client = plat::net::kInvalidSocket;
    for (int i = 0; i < 500 && client == plat::net::kInvalidSocket; ++i) {
        client = plat::net::createTcpSocket();
        if (!plat::net::connectTo(client, plat::net::loopback(bound.port))) {
            plat::net::closeSocket(client);
            client = plat::net::kInvalidSocket;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_NE(client, plat::net::kInvalidSocket);
    plat::net::sendAll(client, kHandshake, kHandshakeBytes);
    std::vector<std::uint8_t> pending;
    char back[kHandshakeBytes];
    std::size_t have = 0;
    while (have < kHandshakeBytes) {
        const int n = plat::net::receive(client, back + have, kHandshakeBytes - have, 10000);
        ASSERT_GT(n, 0);
        have += std::size_t(n);
    }
    std::uint32_t nextId = 1;
    // Reads up to 8 packets to find the reply and drops the events it passes, so an awaited event
    // has to be fetched before the next command is sent. Empty bytes mean that no reply came.
    auto command = [&](std::uint8_t set, std::uint8_t cmd, const DataWriter& w) {
        const std::uint32_t id = nextId++;
        const std::vector<std::uint8_t> bytes = commandPacket(id, set, cmd, w);
        plat::net::sendAll(client, bytes.data(), bytes.size());
        // Events may come first; the reply is the packet with the command's id.
        for (int i = 0; i < 8; ++i) {
            Received r = nextPacket(client, pending);
            if (r.bytes.empty() || ((r.packet.flags & kReplyFlag) && r.packet.id == id)) return r;
        }
        return Received{};
    };

    DataWriter prepare;
    // Event kind 8 is class prepare, 0 suspends nothing, and the one modifier, kind 5, matches the
    // class name. The pattern is the plain name, while the event below carries the signature
    // LLines;.
    prepare.u8(8).u8(0).s32(1).u8(5).string("Lines");
    Received set = command(15, 1, prepare);
    ASSERT_FALSE(set.bytes.empty());
    const std::int32_t prepareId = DataReader(set.packet.data, set.packet.dataSize).s32();
    ASSERT_NE(lj::test::loadFixture("lines", "Lines"), nullptr);
    Received event = nextPacket(client, pending);
    // Events come as commands from the server, in set 64 with command 100, and not as replies.
    ASSERT_EQ(event.packet.commandSet, 64);
    ASSERT_EQ(event.packet.command, 100);
    DataReader e(event.packet.data, event.packet.dataSize);
    EXPECT_EQ(e.u8(), 0);   // suspends nothing
    EXPECT_EQ(e.s32(), 1);  // one event
    EXPECT_EQ(e.u8(), 8);   // class prepare
    EXPECT_EQ(e.s32(), prepareId);
    e.id();
    EXPECT_EQ(e.u8(), 1);
    const std::uint64_t classId = e.id();
    EXPECT_EQ(e.string(), "LLines;");
    // The status adds up verified 1, prepared 2 and initialised 4.
    EXPECT_EQ(e.s32(), 7);
    ASSERT_FALSE(e.failed());

    DataWriter m;
    m.id(classId);
    Received methods = command(2, 5, m);
    DataReader list(methods.packet.data, methods.packet.dataSize);
    std::uint64_t run = 0;
    for (std::int32_t i = 0, count = list.s32(); i < count && !list.failed(); ++i) {
        const std::uint64_t id = list.id();
        if (list.string() == "run") run = id;
        list.string();
        list.s32();
    }
    ASSERT_NE(run, 0u);
    DataWriter bp;
    bp.u8(2).u8(2).s32(1).u8(7);
    // pc 0 is the first instruction of run, so the script is held before it has done anything.
    location(bp, classId, run, 0);
    ASSERT_FALSE(command(15, 1, bp).bytes.empty());

    auto result = std::async(std::launch::async, [] {
        lj::VmContext* context = lj::JavaVm::acquireContext(lj::kPoolNorm);
        const std::int32_t v = lj::test::callInt(context, "Lines", "run");
        lj::JavaVm::releaseContext(context);
        return v;
    });
    Received hit = nextPacket(client, pending);
    DataReader h(hit.packet.data, hit.packet.dataSize);
    EXPECT_EQ(h.u8(), 2);  // everything held
    EXPECT_EQ(h.s32(), 1);
    EXPECT_EQ(h.u8(), 2);  // breakpoint
    // The request id and the thread id are skipped.
    h.s32();
    h.id();
    EXPECT_EQ(h.u8(), 1);
    EXPECT_EQ(h.id(), classId);
    EXPECT_EQ(h.id(), run);
    EXPECT_EQ(h.u64(), 0u);
    ASSERT_FALSE(h.failed());
    // Held until resumed.
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_FALSE(command(1, 9, DataWriter()).bytes.empty());
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 3);

    ASSERT_FALSE(command(1, 6, DataWriter()).bytes.empty());  // Dispose
    // The client goes first, then the flag is set and the thread joined; the listening socket is
    // closed last, when the server no longer uses it.
    plat::net::closeSocket(client);
    g_stopServing = true;
    server.join();
    if (listener >= 0) plat::net::closeSocket(listener);
}

}  // namespace debug_server_test
}  // namespace vireo::JavaVm::debugprotocol
