// The replay file: both header variants written and read back byte for byte, the snapshot kept after the last
// record, and a table of damaged or lying files that the reader refuses with the field they lied in, never reading
// past the bytes (AddressSanitizer watches).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <zlib.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/File.h"
#include "replay/format/CReplayImage.h"
#include "tools/replay/ReplayInfo.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WatchedFifo.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the file to *pLine in chunks of up to 4096 bytes and reports whether the string ends up
// non-empty, so pLine must start empty: text already in it would make an empty file count as read.
// A file that cannot be opened gives false with the string untouched.
bool ReadLinkLine(const char* pszPath, std::string* pLine)
{
    FILE* f = std::fopen(pszPath, "r");
    if (!f) return false;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        pLine->append(buf, n);
    std::fclose(f);
    return !pLine->empty();
}

// Writes four bytes in the host's byte order. The memcpy lets nOffset be unaligned, and nothing
// checks the range, so nOffset + 4 must lie within b.
void Put(Bytes& b, size_t nOffset, uint32_t v) { std::memcpy(b.data() + nOffset, &v, 4); }
// The counterpart of Put, with the same precondition: four bytes must exist at nOffset. The copy
// into a local avoids an unaligned read.
uint32_t Get(const Bytes& b, size_t nOffset)
{
    uint32_t v;
    std::memcpy(&v, b.data() + nOffset, 4);
    return v;
}

// A small recording of the variant: four players, three records (one empty), a snapshot, and a record that came
// after the snapshot was taken.
CReplayImage Recording(ReplayVariant v, int nPlayers = 4)
{
    CReplayImage image(v);
    const ReplayLayout& l = image.Layout();
    Bytes header(l.nHeaderSize, 0);
    // The header is zeroed first, so the short name copied after the magic is followed by its NUL.
    // The table below damages exactly that terminator.
    std::memcpy(header.data(), REPLAY_MAGIC, REPLAY_MAGIC_LENGTH);
    std::memcpy(header.data() + l.nNameOffset, "Vesk", 4);
    Put(header, l.nVersionOffset, 5);
    Put(header, l.nUserIdOffset, 4242);
    Put(header, l.nChairOffset, 2);
    Put(header, l.nStartDateOffset, 20261219);
    image.BeginHeader(header.data());
    Bytes table(l.nTableBlockSize, 0);
    Put(table, l.nPlayerCountOffset, static_cast<uint32_t>(nPlayers));
    image.AppendBlock(table.data(), l.nTableBlockSize);
    for (int i = 0; i < nPlayers; ++i) {
        // Each block is filled with its own index plus 0x10, so a block read back tells which
        // player it is: block 3 starts with 0x13.
        Bytes player(l.nPlayerBlockSize, static_cast<uint8_t>(0x10 + i));
        image.AppendBlock(player.data(), l.nPlayerBlockSize);
    }
    const Bytes a(40, 0xA1), c(7, 0xC3);
    image.AppendRecord(0, 211040, a.data(), 40);
    // A record without payload is just its 12 byte head, which is why a null pointer goes with
    // length 0 here. With 40, 0 and 7 payload bytes the three records take 52, 12 and 19 bytes.
    image.AppendRecord(1500, 229500, nullptr, 0);
    // Filled with 0xFF, every 32-bit word of the snapshot is -1. Only word 0 differs, and its low
    // byte 17 is what the tests look for to know that they found the snapshot.
    Bytes snapshot(REPLAY_SNAPSHOT_SIZE, 0xFF);
    Put(snapshot, 0, 17);
    // The snapshot is handed over before the last record on purpose: MakeFile must still place it
    // after that record, which the round trip test checks through the snapshot offset.
    image.HoldSnapshot(snapshot.data(), REPLAY_SNAPSHOT_SIZE);
    image.AppendRecord(3000, 223100, c.data(), 7);
    return image;
}

// The date and time are fixed, so two files of one variant are the same bytes and a test can
// compare whole files.
Bytes FileOf(ReplayVariant v, int nPlayers = 4) { return Recording(v, nPlayers).MakeFile(20261219, 235959); }

// The file with its body replaced by the (edited) body bytes, compressed again.
Bytes WithBody(const Bytes& file, ReplayVariant v, const std::function<void(Bytes& header, Bytes& body)>& edit)
{
    // The header lies uncompressed at the front of the file and the rest is one zlib stream, so
    // the two parts are split here and only the body is inflated.
    const uint32_t nHeader = LayoutOf(v).nHeaderSize;
    Bytes header(file.begin(), file.begin() + nHeader);
    // The header's body length counts the inflated bytes, so it gives the size of the buffer that
    // uncompress fills. The file passed in must therefore still be undamaged.
    uLongf nBody = Get(header, LayoutOf(v).nBodyLengthOffset);
    Bytes body(nBody);
    EXPECT_EQ(uncompress(body.data(), &nBody, file.data() + nHeader, file.size() - nHeader), Z_OK);
    // The edit gets the header too because nothing here corrects it afterwards: an edit that
    // changes the body's size or moves the snapshot has to write the new length or offset itself,
    // unless the mismatch is what it wants to test.
    edit(header, body);
    // compressBound gives the worst case size. compress then sets nPacked to the bytes really
    // used, and the second resize trims the rest, since bytes left after the stream would be
    // refused as a body error.
    uLongf nPacked = compressBound(body.size());
    Bytes out(header);
    out.resize(nHeader + nPacked);
    compress(out.data() + nHeader, &nPacked, body.data(), body.size());
    out.resize(nHeader + nPacked);
    return out;
}

TEST(ReplayFormatTest, BothVariantsRoundTripByteForByte)
{
    for (ReplayVariant v : {ReplayVariant::A, ReplayVariant::B}) {
        SCOPED_TRACE(v == ReplayVariant::A ? "A" : "B");
        const ReplayLayout& l = LayoutOf(v);
        const Bytes file = FileOf(v);
        CReplayImage loaded(v);
        ASSERT_EQ(loaded.Load(file.data(), static_cast<uint32_t>(file.size()), "Vesk"), ReplayError::None);
        // The header as written, the body as one zlib stream of the rest.
        EXPECT_EQ(std::memcmp(file.data(), REPLAY_MAGIC, 5), 0);
        // GetSize counts the header plus the inflated body, not the bytes of the file, so the
        // length field is that size less the header.
        EXPECT_EQ(Get(file, l.nBodyLengthOffset), loaded.GetSize() - l.nHeaderSize);
        // Records start after the header, the table block and four player blocks: 108 + 216 + 768
        // = 1092 for A and 172 + 252 + 720 = 1144 for B.
        EXPECT_EQ(loaded.GetFirstRecordOffset(), v == ReplayVariant::A ? 108u + 216 + 192 * 4 : 172u + 252 + 180 * 4);
        ASSERT_EQ(loaded.GetRecordCount(), 3u);
        EXPECT_EQ(loaded.GetLastRecordTime(), 3000u);
        EXPECT_EQ(loaded.GetRecord(0).nOffset, loaded.GetFirstRecordOffset());
        EXPECT_EQ(loaded.GetRecord(1).nLength, 0u);
        EXPECT_EQ(loaded.GetRecord(2).dwId, 223100u);
        // Index 6 is the last of the record's seven payload bytes, so a payload that starts too
        // late or is cut short would show here.
        EXPECT_EQ(loaded.GetRecord(2).pPayload[6], 0xC3);
        // The snapshot taken before the last record lies after it, where the header says.
        EXPECT_EQ(static_cast<uint32_t>(loaded.GetSnapshotOffset()), loaded.GetSize() - REPLAY_SNAPSHOT_SIZE);
        // An assertion that ends the test, because the next line reads through the pointer.
        ASSERT_NE(loaded.GetSnapshot(), nullptr);
        EXPECT_EQ(loaded.GetSnapshot()[0], 17);
        EXPECT_EQ(loaded.GetUserId(), 4242);
        EXPECT_EQ(loaded.GetChairNo(), 2);
        // The words 8 and 12 bytes past the start date hold the date and time that were passed to
        // MakeFile.
        EXPECT_EQ(loaded.Word(l.nStartDateOffset + 8), 20261219u);
        EXPECT_EQ(loaded.Word(l.nStartDateOffset + 12), 235959u);
        EXPECT_EQ(loaded.GetPlayerBlock(3)[0], 0x13);
        // Four players have the indexes 0 to 3; the first index past them gives null rather than
        // the bytes of the records that follow.
        EXPECT_EQ(loaded.GetPlayerBlock(4), nullptr);
        // Saved again, the same bytes.
        EXPECT_EQ(loaded.MakeFile(20261219, 235959), file);
    }
}

TEST(ReplayFormatTest, ARecordingWithoutRecordsOrResult)
{
    CReplayImage image(ReplayVariant::A);
    Bytes header(108, 0);
    // The length 10 is spelled out because the literal has a NUL inside: five magic letters, the
    // NUL, then the name from offset 6. The zeroed header ends the name.
    std::memcpy(header.data(), "ZrRep\0Vesk", 10);
    image.BeginHeader(header.data());
    // The table is all zero, so the player count is 0 and no player block follows: the body is the
    // 216 byte table alone, and the reader has to accept that.
    Bytes table(216, 0);
    image.AppendBlock(table.data(), 216);
    const Bytes file = image.MakeFile(0, 0);
    CReplayImage loaded(ReplayVariant::A);
    ASSERT_EQ(loaded.Load(file.data(), static_cast<uint32_t>(file.size()), "Vesk"), ReplayError::None);
    EXPECT_EQ(loaded.GetRecordCount(), 0u);
    EXPECT_EQ(loaded.GetLastRecordTime(), 0u);
    // -1 is the offset that says there is no snapshot; 0 could not be told from a position in the
    // file.
    EXPECT_EQ(loaded.GetSnapshotOffset(), -1);
    EXPECT_EQ(loaded.GetSnapshot(), nullptr);
}

// A writer that appended records after the snapshot left it between them: it is stepped over, never read as a
// record.
TEST(ReplayFormatTest, ASnapshotBetweenRecordsIsNeverReadAsRecords)
{
    const Bytes file = FileOf(ReplayVariant::A);
    const Bytes moved = WithBody(file, ReplayVariant::A, [](Bytes& header, Bytes& body) {
        // Records 0 and 1 (52 + 12 bytes), the snapshot, then record 2.
        const size_t nFirst = 216 + 192 * 4, nTwo = nFirst + 52 + 12;
        // The last record is 12 + 7 = 19 bytes. It and the snapshot are copied out before the
        // resize below drops them from the body.
        Bytes last(body.begin() + nTwo, body.begin() + nTwo + 19);
        Bytes snapshot(body.end() - REPLAY_SNAPSHOT_SIZE, body.end());
        body.resize(nTwo);
        body.insert(body.end(), snapshot.begin(), snapshot.end());
        body.insert(body.end(), last.begin(), last.end());
        // Snapshot offsets count from the start of the file's header, while nTwo counts from the
        // start of the body, hence the 108: 108 + 984 + 64 = 1156. The body length field stays
        // right because the pieces only changed places.
        Put(header, 60, static_cast<uint32_t>(108 + nTwo));
    });
    CReplayImage loaded(ReplayVariant::A);
    ASSERT_EQ(loaded.Load(moved.data(), static_cast<uint32_t>(moved.size()), "Vesk"), ReplayError::None);
    ASSERT_EQ(loaded.GetRecordCount(), 3u);
    EXPECT_EQ(loaded.GetRecord(2).dwId, 223100u);
    EXPECT_EQ(loaded.GetRecord(2).nLength, 7u);
    EXPECT_EQ(loaded.GetSnapshot()[0], 17);
}

TEST(ReplayFormatTest, DamagedAndLyingFilesAreRefusedByTheirField)
{
    using V = ReplayVariant;
    struct Case {
        const char* name;
        V variant;     // the reader's
        V written;     // the writer's
        std::function<Bytes(Bytes)> damage;
        ReplayError error;
    };
    // Changes one word of the finished file. The header is not compressed, so nothing has to be
    // packed again, unlike in the body cases.
    auto header = [](size_t nOffset, uint32_t v) {
        return [=](Bytes b) {
            Put(b, nOffset, v);
            return b;
        };
    };
    auto body = [](V v, std::function<void(Bytes&, Bytes&)> edit) {
        return [=](Bytes b) { return WithBody(b, v, edit); };
    };
    // Each case expects the error of the check that meets the lie first, which need not be the
    // field changed. With the count one too low, the walk stops after two records and the snapshot
    // offset does not lie there. An offset of 108 + 216 + 768 + 4 = 1096 falls four bytes into the
    // first record, so that record's length is refused. The length stands 8 bytes into a record's
    // head; raising the last one from 7 to 8 makes it reach one byte into the snapshot.
    const Case cases[] = {
        {"empty", V::A, V::A, [](Bytes) { return Bytes(); }, ReplayError::ShortFile},
        {"one byte short of a header", V::B, V::B, [](Bytes b) { return Bytes(b.begin(), b.begin() + 171); },
         ReplayError::ShortFile},
        {"no magic", V::A, V::A, [](Bytes b) { b[0] = 'X'; return b; }, ReplayError::Magic},
        {"another game", V::A, V::A, [](Bytes b) { b[6] = 'X'; return b; }, ReplayError::GameName},
        {"a name without its NUL", V::A, V::A, [](Bytes b) { std::memset(b.data() + 6, 'V', 10); return b; },
         ReplayError::GameName},
        {"a tournament file in a normal room", V::A, V::B, [](Bytes b) { return b; }, ReplayError::GameName},
        {"a normal file in a tournament room", V::B, V::A, [](Bytes b) { return b; }, ReplayError::GameName},
        {"a body length past the cap", V::A, V::A, header(64, 0xFFFFFFF0u), ReplayError::BodyLength},
        {"a body shorter than the table block", V::A, V::A, header(64, 100), ReplayError::BodyLength},
        {"a negative chair", V::A, V::A, header(72, 0xFFFFFFFFu), ReplayError::Chair},
        {"a chair past the table's", V::B, V::B, header(68, 8), ReplayError::Chair},
        {"a body that inflates past its claim", V::A, V::A, [](Bytes b) { Put(b, 64, Get(b, 64) - 1); return b; },
         ReplayError::Body},
        {"a body that inflates short of its claim", V::B, V::B, [](Bytes b) { Put(b, 60, Get(b, 60) + 1); return b; },
         ReplayError::Body},
        {"the stream cut", V::A, V::A, [](Bytes b) { b.resize(b.size() - 5); return b; }, ReplayError::Body},
        {"bytes after the stream", V::A, V::A, [](Bytes b) { b.push_back(0); return b; }, ReplayError::Body},
        {"a flipped body byte", V::A, V::A, [](Bytes b) { b[120] ^= 0x55; return b; }, ReplayError::Body},
        {"a negative chair count", V::A, V::A, body(V::A, [](Bytes&, Bytes& d) { Put(d, 8, 0xFFFFFFFFu); }),
         ReplayError::PlayerCount},
        {"nine tournament players", V::B, V::B, body(V::B, [](Bytes&, Bytes& d) { Put(d, 12, 9); }),
         ReplayError::PlayerCount},
        {"players past the body", V::A, V::A,
         body(V::A,
              [](Bytes& h, Bytes& d) {
                  // Eight players need 216 + 8 * 192 = 1752 bytes, but the body is cut to 216 + 5
                  // * 192 = 1176. The snapshot offset and body length are rewritten to agree with
                  // the cut, so that the player blocks are what the reader refuses.
                  Put(d, 8, 8);
                  d.resize(216 + 192 * 5);
                  Put(h, 60, 0xFFFFFFFFu);
                  Put(h, 64, static_cast<uint32_t>(d.size()));
              }),
         ReplayError::PlayerBlocks},
        {"a count of more records than fit", V::A, V::A, header(52, 0x40000000u), ReplayError::RecordCount},
        {"a count one too high", V::A, V::A, header(52, 4), ReplayError::RecordCount},
        {"a count one too low", V::B, V::B, header(48, 2), ReplayError::SnapshotOffset},
        {"a record longer than the body", V::A, V::A,
         body(V::A, [](Bytes&, Bytes& d) { Put(d, 216 + 192 * 4 + 8, 0xFFFFFFF0u); }), ReplayError::RecordLength},
        {"a record running into the snapshot", V::B, V::B,
         body(V::B, [](Bytes&, Bytes& d) { Put(d, 252 + 180 * 4 + 52 + 12 + 8, 8); }), ReplayError::RecordLength},
        {"a snapshot offset past the end", V::A, V::A, header(60, 0x7FFFFFF0u), ReplayError::SnapshotOffset},
        {"a snapshot offset inside the blocks", V::A, V::A, header(60, 200), ReplayError::SnapshotOffset},
        {"a snapshot offset below -1", V::A, V::A, header(60, 0xFFFFFFFEu), ReplayError::SnapshotOffset},
        {"a snapshot offset inside a record", V::A, V::A, [](Bytes b) { Put(b, 60, 108 + 216 + 768 + 4); return b; },
         ReplayError::RecordLength},
        {"no snapshot said, one there", V::A, V::A, header(60, 0xFFFFFFFFu), ReplayError::TrailingBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.damage(FileOf(c.written));
        CReplayImage image(c.variant);
        // A copy of exactly its size, so that a read past it is caught.
        std::vector<uint8_t> exact(file);
        // The second Load, in the message, runs only when the comparison fails; it is there to
        // name the field that was refused.
        EXPECT_EQ(image.Load(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size()), "Vesk"),
                  c.error)
            << ReplayErrorField(image.Load(exact.data(), static_cast<uint32_t>(exact.size()), "Vesk"));
        // A refused file must leave nothing half loaded behind: the image is empty and counts no
        // records, whichever check failed.
        EXPECT_TRUE(image.IsEmpty());
        EXPECT_EQ(image.GetRecordCount(), 0u);
    }
}

TEST(ReplayFormatTest, AFileCutAnywhereIsRefused)
{
    for (ReplayVariant v : {ReplayVariant::A, ReplayVariant::B}) {
        const Bytes file = FileOf(v);
        // Every shorter length is tried, from 0 to one byte less than the file. Only refusal is
        // asked for, since the error depends on where the cut falls.
        for (size_t n = 0; n < file.size(); ++n) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
            CReplayImage image(v);
            EXPECT_NE(image.Load(cut.empty() ? nullptr : cut.data(), static_cast<uint32_t>(n), "Vesk"),
                      ReplayError::None)
                << n;
        }
    }
}

// The committed replays of whole games recorded against the stand-in server, read by the client's reader and by
// replay-info.
TEST(ReplayFormatTest, TheCommittedGameReplaysReadWhole)
{
    struct Fixture {
        const char* file;
        ReplayVariant variant;
        const char* flag;
    };
    for (const Fixture& f : {Fixture{"bot-game-a.zrrep", ReplayVariant::A, "a"},
                             Fixture{"bot-game-b.zrrep", ReplayVariant::B, "b"}}) {
        SCOPED_TRACE(f.file);
        std::vector<uint8_t> bytes;
        const std::string path = std::string(VESK_FIXTURES_DIR) + "/replay/" + f.file;
        ASSERT_TRUE(ReadAllBytesPosix(path, bytes, 1 << 20));
        CReplayImage image(f.variant);
        ASSERT_EQ(image.Load(bytes.data(), static_cast<uint32_t>(bytes.size()), "Vesk"), ReplayError::None);
        ASSERT_GT(image.GetRecordCount(), 20u);
        // A whole game runs from the game start, 211040, to the result, 211080, so these two ids
        // show that neither end of the recording is missing.
        EXPECT_EQ(image.GetRecord(0).dwId, 211040u);
        EXPECT_EQ(image.GetRecord(image.GetRecordCount() - 1).dwId, 211080u);
        ASSERT_NE(image.GetSnapshot(), nullptr);
        // Every chair was dealt eight cards.
        for (int c = 0; c < 4; ++c) {
            // The snapshot holds 54 card ids of four bytes for each chair, 216 bytes in all, and
            // chair c starts at c * 216. Slots without a card hold ids outside 0 to 53, so the
            // count below skips them.
            int32_t ids[54];
            std::memcpy(ids, image.GetSnapshot() + c * 216, sizeof ids);
            EXPECT_EQ(std::count_if(ids, ids + 54, [](int32_t id) { return id >= 0 && id < 54; }), 8) << c;
        }
        std::string out;
        EXPECT_EQ(DescribeReplay(bytes.data(), static_cast<uint32_t>(bytes.size()), f.variant, out), 0);
        EXPECT_NE(out.find("record 0: 0 ms, id 211040"), std::string::npos) << out;
        // The tool itself: the other variant is refused with the field named and status 1.
        const std::string other = std::string(VESK_REPLAY_INFO) + " " + path + " --variant " +
                                  (f.variant == ReplayVariant::A ? "b" : "a") + " 2>&1";
        // The command sends stderr into the pipe, because popen hands back only stdout and the
        // refusal could otherwise be missed.
        FILE* p = popen(other.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[256] = {};
        ASSERT_NE(fgets(line, sizeof line, p), nullptr);
        EXPECT_STREQ(line, "error: header game short name\n");
        // pclose waits for the tool and returns its wait status, from which WEXITSTATUS takes the
        // exit code.
        EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
    }
}

// replay-info reads files with the format alone: its link line (as the build wrote it) names no window, engine,
// table or panel library, so the tool runs where none of them could.
TEST(ReplayInfoTool, LinksNoWindowOrEngineLibrary)
{
    std::string line;
    ASSERT_TRUE(ReadLinkLine(VESK_REPLAY_INFO_LINK, &line)) << VESK_REPLAY_INFO_LINK;
    // Checked first, so that the searches below mean something: in a file that is not the link
    // line, the forbidden names would be absent too.
    ASSERT_NE(line.find("libvesk_replay_format.a"), std::string::npos) << line;
    // The names are matched as parts of the line, so a prefix such as libvesk_engine_ covers every
    // library that begins with it. libvesk_replay.a keeps its ending, which sets it apart from
    // libvesk_replay_format.a.
    for (const char* lib : {"libvesk_engine_", "libvesk_platform_window", "libvesk_platform_backend",
                            "libvesk_platform_mfc", "libvesk_game_view", "libvesk_app.a", "libvesk_panels",
                            "libvesk_replay.a", "SDL"})
        EXPECT_EQ(line.find(lib), std::string::npos) << lib << " on the link line: " << line;
}

// replay-info on what is no replay file it could read: a FIFO and a folder refused at once (nothing waits), and a
// file over the bound refused from its size, both told.
TEST(ReplayFormatTest, ReplayInfoSaysWhyItRefusesAFile)
{
    TempFolder folder;
    WatchedFifo fifo(folder.File("pipe.zrrep"));
    ASSERT_TRUE(fifo.Made());
    const std::string big = folder.File("big.zrrep");
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // One byte over the bound is the smallest size that must be refused, and the message expected
    // below gives this same number.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(REPLAY_MAX_FILE_BYTES) + 1), 0); // sparse: no disk taken
    close(fd);
    const struct {
        std::string path;
        std::string said;
    } cases[] = {
        {fifo.Path(), "replay-info: " + fifo.Path() + " is not a regular file\n"},
        {folder.Path(), "replay-info: " + folder.Path() + " is not a regular file\n"},
        {big, "replay-info: " + big + " is too large for a replay: " + std::to_string(REPLAY_MAX_FILE_BYTES + 1ull) +
                  " bytes, at most " + std::to_string(REPLAY_MAX_FILE_BYTES) + "\n"},
        {folder.File("none.zrrep"), "replay-info: " + folder.File("none.zrrep") + " does not exist\n"},
    };
    for (const auto& c : cases) {
        // The quotes keep a path with spaces as one argument to the shell.
        FILE* p = popen((std::string(VESK_REPLAY_INFO) + " '" + c.path + "' 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char line[512] = {};
        ASSERT_NE(fgets(line, sizeof line, p), nullptr) << c.path;
        EXPECT_EQ(std::string(line), c.said);
        EXPECT_EQ(WEXITSTATUS(pclose(p)), 1) << c.path;
    }
    // Opening a FIFO to read normally blocks until a writer comes, so the tool has to learn what
    // the path is before it opens it. The right message alone would not prove that order.
    EXPECT_FALSE(fifo.WasOpened());
}

} // namespace
