/*
 * Exercises the path of a message over the wire in both directions. For sending, a body is encoded
 * and cut into length-prefixed chunks, and BuildUnits wraps each chunk in a unit with header,
 * counters and CRC. For receiving, bytes are appended to a session's buffer, and ProcessReceived
 * checks the units and joins their chunks into messages that DecodeMessage opens. The sequence
 * numbers, the fragment counter and the awaited response live in the session, so tests create a
 * fresh one wherever they need known starting values.
 */
#include "net/ZebFraming.h"
#include "net/CodecStageHeader.h"
#include "net/SocketSession.h"
#include "net/WireBytes.h"
#include "net/ZebCrc32.h"
#include "net/ZebPacketCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Encode and the round-trip decoder both use this key; they must agree or the message cannot be
// opened.
const BYTE KEY[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16};

// The defaults describe a complete one-fragment notification with 8 chunk bytes. The tables fill
// it by position, as in {M, 7, 1, 0}, and all fields are DWORD, so reordering them would still
// compile but change the meaning of every case.
struct Frag {
    DWORD type = FRAGMENT_TYPE_MESSAGE;
    DWORD seq = 1;
    DWORD index = 1;
    DWORD last = 1;
    DWORD chunk = 8;
};

// Builds a unit by hand, so that a test can send headers BuildUnits would not produce. The length
// word does not count itself: 8 chunk bytes give 64 in a unit of 68 bytes. The 13 words from
// offset 4 up to 56 are cleared first, so whatever is not set below reads as 0, the CRC flag
// included.
std::vector<BYTE> Unit(const Frag& f, bool crc = true)
{
    std::vector<BYTE> u(UNIT_CHUNK_OFFSET + f.chunk, 0x5A);
    WriteLE32(&u[0], f.chunk + FRAGMENT_OVERHEAD);
    for (int i = 0; i < 13; ++i)
        WriteLE32(&u[4 + 4 * i], 0);
    WriteLE32(&u[4], f.type);
    WriteLE32(&u[28], f.seq);
    WriteLE32(&u[32], f.index);
    WriteLE32(&u[36], f.last);
    WriteLE32(&u[56], f.chunk);
    // Has to come last, since the CRC covers the header and the chunk; any later change needs
    // ApplyCrc again. Without this call the CRC flag stays 0 and the contents go unchecked.
    if (crc) CZebFraming::ApplyCrc(u.data(), u.size());
    return u;
}

// Makes a unit whose length word is L and whose size is L + 4. The chunk length word at offset 56
// ends at byte 60, so it fits only from L = 56 on; shorter units carry nothing but their length.
std::vector<BYTE> UnitOfLength(DWORD L)
{
    std::vector<BYTE> u(L + 4, 0);
    WriteLE32(&u[0], L);
    if (L >= 56) {
        WriteLE32(&u[4], FRAGMENT_TYPE_MESSAGE);
        WriteLE32(&u[28], 1);
        WriteLE32(&u[32], 1);
        WriteLE32(&u[56], L - 56);
    }
    return u;
}

// Acts as one socket read. An incomplete unit stays in the session's buffer for the next call.
// FALSE means that something in the read was refused, yet out may still have received a message
// from the same read.
BOOL Feed(SocketSession& s, const std::vector<BYTE>& bytes, std::vector<AssembledMessage>& out)
{
    s.GetReceiveBuffer().Append(bytes.data(), bytes.size());
    return s.ProcessReceived(out);
}

// Takes the full sending path, codec included, so the units carry more bytes than the body alone.
std::vector<CZebBuffer> Encode(SocketSession& s, DWORD type, LONG seq, DWORD id, const std::vector<BYTE>& body,
                               BOOL needReply = TRUE)
{
    CZebBuffer framed;
    CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
    EXPECT_TRUE(CZebFraming::EncodeMessage(codec, id, body.data(), static_cast<DWORD>(body.size()),
                                           FRAGMENT_CHUNK_LIMIT, framed));
    std::vector<CZebBuffer> units;
    EXPECT_TRUE(s.BuildUnits(framed, type, seq, needReply, TRUE, units));
    return units;
}

} // namespace

TEST(ZebFraming, ChunksOfAtMost4000Bytes)
{
    struct Case {
        size_t length;
        std::vector<DWORD> chunks;
    } cases[] = {{1, {1}}, {4000, {4000}}, {4001, {4000, 1}}, {12001, {4000, 4000, 4000, 1}}};
    for (const Case& c : cases) {
        std::vector<BYTE> encoded(c.length, 3);
        CZebBuffer framed;
        // Frames raw bytes without the codec, so the chunk sizes follow directly from the length:
        // 12001 is three times 4000 and 1.
        ASSERT_TRUE(CZebFraming::FrameBuffer(encoded.data(), encoded.size(), FRAGMENT_CHUNK_LIMIT, framed));
        // A new session for each case, because the fragment count and the sequence checked below
        // both have to start at 1.
        SocketSession session(5, 1);
        std::vector<CZebBuffer> units;
        ASSERT_TRUE(session.BuildUnits(framed, FRAGMENT_TYPE_MESSAGE, session.NextSequence(), TRUE, TRUE, units));
        ASSERT_EQ(units.size(), c.chunks.size()) << c.length;
        for (size_t i = 0; i < units.size(); ++i) {
            const BYTE* u = units[i].GetData();
            FragmentHeader h = CZebFraming::ReadHeader(u);
            // A full chunk of 4000 gives a length word of 4056 and a unit of 4060 bytes, the four
            // extra being the length word itself.
            EXPECT_EQ(ReadLE32(u), c.chunks[i] + 56);
            EXPECT_EQ(units[i].GetSize(), c.chunks[i] + 60);
            EXPECT_EQ(ReadLE32(u + 56), c.chunks[i]);
            EXPECT_EQ(h.dwType, 1u);
            EXPECT_EQ(h.dwFragmentCount, i + 1);
            EXPECT_EQ(h.dwSequence, 1u);
            EXPECT_EQ(h.dwIndex, i + 1);
            EXPECT_EQ(h.dwLast, i + 1 == units.size() ? 1u : 0u);
            EXPECT_EQ(h.dwNeedReply, 1u);
            EXPECT_EQ(h.dwCrcFlag, 1u);
            std::vector<BYTE> copy(u, u + units[i].GetSize());
            // The CRC is taken while the flag word at 12 and the CRC word at 16 are still zero, so
            // both must be cleared to get the same sum.
            WriteLE32(&copy[12], 0);
            WriteLE32(&copy[16], 0);
            EXPECT_EQ(h.dwCrc, CZebCrc32().Compute(copy.data(), static_cast<DWORD>(copy.size())));
        }
    }
}

TEST(ZebFraming, CountersRunPerSessionAndRestartWithANewOne)
{
    SocketSession first(5, 1);
    Encode(first, FRAGMENT_TYPE_MESSAGE, first.NextSequence(), 201001, {});
    std::vector<CZebBuffer> units =
        Encode(first, FRAGMENT_TYPE_MESSAGE, first.NextSequence(), 201001, std::vector<BYTE>(5000));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(CZebFraming::ReadHeader(units[0].GetData()).dwSequence, 2u);
    // The fragment counter runs on across messages: the first message used 1, so the two units of
    // the second carry 2 and 3. The sequence, in contrast, goes up once per message.
    EXPECT_EQ(CZebFraming::ReadHeader(units[1].GetData()).dwFragmentCount, 3u);

    SocketSession reconnected(6, 2);
    units = Encode(reconnected, FRAGMENT_TYPE_MESSAGE, reconnected.NextSequence(), 201001, {});
    EXPECT_EQ(CZebFraming::ReadHeader(units[0].GetData()).dwSequence, 1u);
    EXPECT_EQ(CZebFraming::ReadHeader(units[0].GetData()).dwFragmentCount, 1u);
}

TEST(ZebFraming, UnitLengthAndCrcChecks)
{
    struct Case {
        const char* what;
        std::vector<BYTE> unit;
        UnitCheck expect;
    };
    std::vector<BYTE> flipped = Unit({});
    flipped[UNIT_CHUNK_OFFSET + 3] ^= 1;
    std::vector<BYTE> flippedNoCrc = Unit({}, false);
    flippedNoCrc[UNIT_CHUNK_OFFSET + 3] ^= 1;
    std::vector<BYTE> badCrcWord = Unit({});
    badCrcWord[16] ^= 0x80;
    // The header takes 56 bytes of the length and a chunk is 1 to 4000 bytes, which makes 57 and
    // 4056 the outermost lengths that pass. Length 24 is the exception: it is skipped without
    // counting as a failure, while its neighbours 23 and 25 are refused.
    Case cases[] = {
        {"L 23", UnitOfLength(23), UnitCheck::Reject},
        {"L 24", UnitOfLength(24), UnitCheck::Ignore},
        {"L 25", UnitOfLength(25), UnitCheck::Reject},
        {"L 56", UnitOfLength(56), UnitCheck::Reject},
        {"L 57", UnitOfLength(57), UnitCheck::Pass},
        {"L 4056", UnitOfLength(4056), UnitCheck::Pass},
        {"L 4057", UnitOfLength(4057), UnitCheck::Reject},
        {"chunk byte changed under a CRC", flipped, UnitCheck::Reject},
        {"chunk byte changed without a CRC", flippedNoCrc, UnitCheck::Pass},
        {"CRC word changed", badCrcWord, UnitCheck::Reject},
    };
    for (Case& c : cases)
        EXPECT_EQ(CZebFraming::CheckUnit(c.unit.data(), c.unit.size()), c.expect) << c.what;
}

// Notifications and responses follow different rules. A notification that breaks its order is
// dropped without an error. For a response, a gap or a sequence never issued is a failure, while a
// late or repeated fragment is ignored. The two kinds are collected separately, so a response may
// arrive between the fragments of a notification.
TEST(ZebFraming, ReassemblyRules)
{
    using F = Frag;
    const DWORD M = FRAGMENT_TYPE_MESSAGE, R = FRAGMENT_TYPE_RESPONSE;
    struct Step {
        std::vector<BYTE> bytes;
        bool ok;
        size_t delivered; // messages completed by this read
    };
    // The pair issued and expected decides how a response is judged. With 2 issued and 2 awaited,
    // sequence 1 is late and ignored, but 3 was never asked for and fails. That failure also ends
    // the wait, so the real response 2 is ignored afterwards.
    struct Case {
        const char* what;
        LONG issued;   // requests sent on the session so far
        LONG expected; // the request waiting for its response, 0 for none
        std::vector<Step> steps;
    };
    std::vector<BYTE> lyingChunk = Unit({M, 1, 1, 1, 8});
    WriteLE32(&lyingChunk[56], 7);
    // The CRC is renewed over the false length word, so the refusal comes from the length check
    // and not from the CRC.
    CZebFraming::ApplyCrc(lyingChunk.data(), lyingChunk.size());
    // With length 0 the start of the next unit cannot be found: the read fails once, and the good
    // unit sent after it is not delivered. The last case goes one past the other end: 0x0FD9 is
    // 4057, refused after five bytes without waiting for the rest.
    std::vector<BYTE> zeroLength(8, 0);
    // Joins units into a single read, to show that a refused unit does not hold back the good one
    // behind it.
    auto Cat = [](std::vector<BYTE> a, const std::vector<BYTE>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<BYTE> badCrc = Unit({M, 9, 1, 1, 8});
    badCrc.back() ^= 1;

    // In the interrupted case the fragment that breaks in is lost together with the unfinished
    // message: 8 arrives while 7 is open, neither is delivered, and 9 is the first to get through.
    Case cases[] = {
        {"notification in two fragments", 0, 0, {{Unit(F{M, 7, 1, 0}), true, 0}, {Unit(F{M, 7, 2, 1}), true, 1}}},
        {"notification gap drops silently, index 1 starts anew",
         0,
         0,
         {{Unit(F{M, 7, 1, 0}), true, 0},
          {Unit(F{M, 7, 2, 0}), true, 0},
          {Unit(F{M, 7, 4, 1}), true, 0},
          {Unit(F{M, 8, 1, 1}), true, 1}}},
        {"notification not starting at 1 is dropped", 0, 0, {{Unit(F{M, 7, 2, 1}), true, 0}}},
        {"notification interrupted by another one",
         0,
         0,
         {{Unit(F{M, 7, 1, 0}), true, 0}, {Unit(F{M, 8, 1, 1}), true, 0}, {Unit(F{M, 9, 1, 1}), true, 1}}},
        {"response while nothing was ever asked", 0, 0, {{Unit(F{R, 1, 1, 1}), false, 0}}},
        {"response below the expected sequence is late",
         2,
         2,
         {{Unit(F{R, 1, 1, 1}), true, 0}, {Unit(F{R, 2, 1, 1}), true, 1}}},
        {"late response after its successor completed", 2, 0, {{Unit(F{R, 1, 1, 1}), true, 0}}},
        {"response to a sequence never issued",
         2,
         2,
         {{Unit(F{R, 3, 1, 1}), false, 0}, {Unit(F{R, 2, 1, 1}), true, 0}}},
        {"duplicate response fragment",
         1,
         1,
         {{Unit(F{R, 1, 1, 0}), true, 0},
          {Unit(F{R, 1, 1, 0}), true, 0},
          {Unit(F{R, 1, 2, 1}), true, 1},
          {Unit(F{R, 1, 2, 1}), true, 0}}},
        {"response gap", 1, 1, {{Unit(F{R, 1, 1, 0}), true, 0}, {Unit(F{R, 1, 3, 1}), false, 0}}},
        {"response between two fragments of a notification", 1, 1,
         {{Unit(F{M, 7, 1, 0}), true, 0}, {Unit(F{R, 1, 1, 1}), true, 1}, {Unit(F{M, 7, 2, 1}), true, 1}}},
        {"unknown fragment type", 0, 0, {{Unit(F{3, 1, 1, 1}), false, 0}}},
        {"sequence 0", 0, 0, {{Unit(F{M, 0, 1, 1}), false, 0}}},
        {"index 0", 0, 0, {{Unit(F{M, 1, 0, 1}), false, 0}}},
        {"chunk length word differs from the unit", 0, 0, {{lyingChunk, false, 0}}},
        {"24-byte unit is skipped", 0, 0, {{UnitOfLength(24), true, 0}, {Unit(F{M, 1, 1, 1}), true, 1}}},
        {"rejected unit is removed, the next one is read",
         0,
         0,
         {{UnitOfLength(30), false, 0}, {Unit(F{M, 1, 1, 1}), true, 1}}},
        {"a notification behind a rejected unit in the same read", 0, 0,
         {{Cat(UnitOfLength(30), Unit(F{M, 1, 1, 1})), false, 1}}},
        {"a response behind a bad CRC in the same read", 1, 1, {{Cat(badCrc, Unit(F{R, 1, 1, 1})), false, 1}}},
        {"two failures and a good unit in one read", 0, 0,
         {{Cat(Cat(UnitOfLength(23), Unit(F{3, 1, 1, 1})), Unit(F{M, 2, 1, 1})), false, 1}}},
        {"length 0 loses the stream once", 0, 0, {{zeroLength, false, 0}, {Unit(F{M, 1, 1, 1}), true, 0}}},
        {"length beyond the largest unit is refused before buffering",
         0,
         0,
         {{std::vector<BYTE>{0xD9, 0x0F, 0, 0, 1}, false, 0}}},
    };
    for (const Case& c : cases) {
        SocketSession session(5, 1);
        // Uses up sequence numbers so that the session counts these requests as sent.
        for (LONG i = 0; i < c.issued; ++i)
            session.NextSequence();
        if (c.expected) session.BeginResponse(c.expected);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Fresh for each step, so the size is what this read alone completed.
            std::vector<AssembledMessage> out;
            BOOL ok = Feed(session, c.steps[i].bytes, out);
            EXPECT_EQ(ok != 0, c.steps[i].ok) << c.what << " step " << i;
            EXPECT_EQ(out.size(), c.steps[i].delivered) << c.what << " step " << i;
        }
    }
}

TEST(ZebFraming, AnOversizeNotificationIsDroppedAndTheNextOneArrives)
{
    // 70 full fragments and no last one: beyond what a message may hold.
    SocketSession session(5, 1);
    std::vector<AssembledMessage> out;
    // 70 fragments of 4000 bytes make 280,000. Feed returns TRUE throughout, so going over the
    // limit drops the message without reporting a failure.
    for (DWORD i = 1; i <= 70; ++i)
        ASSERT_TRUE(Feed(session, Unit({FRAGMENT_TYPE_MESSAGE, 7, i, 0, FRAGMENT_CHUNK_LIMIT}), out)) << i;
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(Feed(session, Unit({FRAGMENT_TYPE_MESSAGE, 8, 1, 1, 8}), out));
    // If 7 were still being collected, 8 would count as an interruption and be lost too; its
    // arrival shows that 7 had been given up before.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].dwSequence, 8u);
}

TEST(ZebFraming, ADuplicateResponseFragmentLeavesTheMessageAsItWas)
{
    auto Assemble = [](std::initializer_list<DWORD> indices) {
        SocketSession session(5, 1);
        session.NextSequence();
        session.BeginResponse(1);
        std::vector<AssembledMessage> out;
        for (DWORD i : indices) {
            std::vector<BYTE> unit = Unit({FRAGMENT_TYPE_RESPONSE, 1, i, i == 3 ? 1u : 0u, 16});
            // The fill depends on the fragment index, so a chunk stored twice or in the wrong
            // place changes the result. The CRC made by Unit no longer fits after this and is
            // renewed below.
            for (size_t k = UNIT_CHUNK_OFFSET; k < unit.size(); ++k)
                unit[k] = static_cast<BYTE>(i * 31 + k);
            CZebFraming::ApplyCrc(unit.data(), unit.size());
            EXPECT_TRUE(Feed(session, unit, out));
        }
        EXPECT_EQ(out.size(), 1u);
        return out.empty() ? std::vector<BYTE>() : std::vector<BYTE>(out[0].buffer.GetData(),
                                                                       out[0].buffer.GetData() + out[0].buffer.GetSize());
    };
    std::vector<BYTE> once = Assemble({1, 2, 3});
    // The assembled buffer is the head followed by each chunk with its own 4-byte length: 3 * (4 +
    // 16) = 60 bytes after the head.
    EXPECT_EQ(once.size(), sizeof(NetPacketHead) + 3 * (4 + 16));
    EXPECT_EQ(Assemble({1, 2, 2, 3}), once);
}

TEST(ZebFraming, PartialUnitsWaitForTheRest)
{
    SocketSession session(5, 1);
    std::vector<BYTE> unit = Unit({FRAGMENT_TYPE_MESSAGE, 1, 1, 1, 100});
    std::vector<AssembledMessage> out;
    for (size_t i = 0; i < unit.size(); ++i) {
        // Feeding single bytes also splits the length word itself. Waiting is not a failure, so
        // each of these calls returns TRUE, and the message appears with the last byte.
        ASSERT_TRUE(Feed(session, {unit[i]}, out));
        EXPECT_EQ(out.size(), i + 1 == unit.size() ? 1u : 0u);
    }
}

TEST(ZebFraming, LargeMessageSurvivesTheRoundTrip)
{
    std::vector<BYTE> body(20000);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<BYTE>(i * 31);
    // The two ends have different socket and connection numbers, so the checks below can tell
    // whose values the decoded head carries.
    SocketSession sender(5, 1), receiver(9, 42);
    std::vector<CZebBuffer> units = Encode(sender, FRAGMENT_TYPE_MESSAGE, sender.NextSequence(), 211160, body, FALSE);
    // The body alone would fill exactly five chunks of 4000; the message head and what the codec
    // adds push it into a sixth.
    ASSERT_EQ(units.size(), 6u);
    std::vector<AssembledMessage> out;
    for (CZebBuffer& u : units) {
        std::vector<BYTE> bytes(u.GetData(), u.GetData() + u.GetSize());
        ASSERT_TRUE(Feed(receiver, bytes, out));
    }
    ASSERT_EQ(out.size(), 1u);
    CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
    NetPacketHead head{};
    std::unique_ptr<NetMessage> msg;
    ASSERT_TRUE(
        CZebFraming::DecodeMessage(out[0].buffer.GetData(), out[0].buffer.GetSize(), codec, head, msg, nullptr));
    // Socket 9 and connection 42 are the receiver's own numbers, while the sequence and the reply
    // flag come from the sender's units.
    EXPECT_EQ(head.dwSocket, 9u);
    EXPECT_EQ(head.dwSequence, 1u);
    EXPECT_EQ(head.dwNeedReply, 0u);
    EXPECT_EQ(head.dwConnectionId, 42u);
    EXPECT_EQ(msg->GetId(), 211160u);
    ASSERT_EQ(msg->dwBodyLength, body.size());
    EXPECT_EQ(std::vector<BYTE>(msg->pBody, msg->pBody + msg->dwBodyLength), body);
}

TEST(ZebFraming, DecodeChecksEveryLength)
{
    // With no codec flags the stages are merely stored, so the test can write the plain bytes by
    // hand.
    CZebPacketCodec codec(KEY, 128, 0, 0);
    // Lays out a 16-byte head and then each chunk behind its length. The length is passed apart
    // from the bytes so that it can be false, even negative.
    auto assembled = [](std::vector<std::pair<LONG, std::vector<BYTE>>> chunks) {
        std::vector<BYTE> out(16, 0);
        for (auto& [n, bytes] : chunks) {
            BYTE w[4];
            WriteLE32(w, static_cast<DWORD>(n));
            out.insert(out.end(), w, w + 4);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
        return out;
    };
    // 40 zero bytes for the stage headers, then the 28-byte message head with the id at 4 and the
    // body length at 24. A body of 20 bytes gives 88 in all, and an empty one 68.
    auto plain = [](DWORD bodyLength, size_t bodyBytes) {
        std::vector<BYTE> p(40 + 28 + bodyBytes, 0); // stored cipher and zip stages
        WriteLE32(&p[40 + 4], 211400);
        WriteLE32(&p[40 + 24], bodyLength);
        return p;
    };
    std::vector<BYTE> tooShort(40 + 27, 0);
    // Errors found while walking the chunks are logged; those in the message itself fail silently.
    // A length of -5 must be treated as signed: read as unsigned it would exceed 4000 and give the
    // other log line.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool ok;
        std::string log;
    } cases[] = {
        {"plain message with a body", assembled({{88, plain(20, 20)}}), true, ""},
        {"body length beyond the bytes", assembled({{88, plain(21, 20)}}), false, ""},
        {"negative body length", assembled({{68, plain(0xFFFFFFFF, 0)}}), false, ""},
        {"plain message below 28 bytes", assembled({{67, tooShort}}), false, ""},
        {"chunk above the limit", assembled({{4001, plain(0, 0)}}), false, "packet length error! len = 4001"},
        {"chunk beyond the bytes", assembled({{69, plain(0, 0)}}), false, "packet decompose error! len = 69"},
        {"negative chunk", assembled({{-5, plain(0, 0)}}), false, "packet decompose error! len = -5"},
        {"head only", std::vector<BYTE>(16, 0), false, ""},
    };
    for (const Case& c : cases) {
        std::string logged;
        NetPacketHead head{};
        std::unique_ptr<NetMessage> msg;
        BOOL ok = CZebFraming::DecodeMessage(c.bytes.data(), c.bytes.size(), codec, head, msg,
                                             [&](const char* line) { logged = line; });
        EXPECT_EQ(ok != 0, c.ok) << c.what;
        EXPECT_EQ(logged, c.log) << c.what;
        // A failed decode must leave no message behind, so the caller can rely on the pointer as
        // well as on the result.
        EXPECT_EQ(msg != nullptr, c.ok) << c.what;
    }
}

TEST(ZebFraming, GreetingBytes)
{
    CZebBuffer g;
    CZebFraming::BuildGreeting(g);
    // The length 21 counts the 20 characters and the closing zero but not its own four bytes, so
    // 25 bytes are sent. That is below the smallest fragment length of 57, so a greeting cannot
    // pass as a fragment.
    const BYTE expect[] = {21,  0,   0,   0,   'H', 'e', 'l', 'l', 'o', '!', ' ', 'G', 'a',
                           'm', 'e', ' ', 'C', 'h', 'a', 'n', 'n', 'e', 'l', '.', 0};
    ASSERT_EQ(g.GetSize(), sizeof(expect));
    EXPECT_EQ(std::memcmp(g.GetData(), expect, sizeof(expect)), 0);
    EXPECT_TRUE(CZebFraming::IsGreeting(g.GetData(), g.GetSize()));
}
