/*
 * Keeps a replay as one flat byte image plus a list of record offsets, and turns it into a file
 * and back. Writing runs from BeginHeader through the table and player blocks to the records;
 * MakeFile then finishes and compresses a copy. Load goes the other way and fills the members only
 * after the whole body has been walked. Both directions, and the getters, find their words through
 * the layout of the current variant, so the variant must be right before either begins. Pointers
 * handed out lead into the image and do not survive a call that grows or clears it.
 */
#include "replay/format/CReplayImage.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// new error without a text.
const char* ReplayErrorField(ReplayError error)
{
    switch (error) {
    case ReplayError::None: return "none";
    case ReplayError::ShortFile: return "header: the file is shorter than its header";
    case ReplayError::Magic: return "header magic";
    case ReplayError::GameName: return "header game short name";
    case ReplayError::BodyLength: return "header body length";
    case ReplayError::Chair: return "header chair";
    case ReplayError::Body: return "compressed body";
    case ReplayError::PlayerCount: return "table block player count";
    case ReplayError::PlayerBlocks: return "player blocks";
    case ReplayError::RecordCount: return "header record count";
    case ReplayError::RecordLength: return "record payload length";
    case ReplayError::SnapshotOffset: return "header snapshot offset";
    case ReplayError::TrailingBytes: return "bytes after the last record";
    }
    return "unknown";
}

CReplayImage::CReplayImage(ReplayVariant variant) : m_variant(variant) {}

// An empty image reads 0 for every word, so the snapshot offset is then 0 and not -1; GetSnapshot
// still gives null because of its size check.
void CReplayImage::Clear(ReplayVariant variant)
{
    m_variant = variant;
    m_image.clear();
    m_records.clear();
    m_heldSnapshot.clear();
}

uint32_t CReplayImage::Word(uint32_t nOffset) const
{
    // The first test keeps the subtraction from wrapping. With 110 bytes, offset 106 is the last
    // that can be read; 107 leaves three bytes and gives 0.
    if (nOffset > m_image.size() || m_image.size() - nOffset < 4) return 0;
    uint32_t v;
    std::memcpy(&v, m_image.data() + nOffset, 4);
    return v;
}

void CReplayImage::SetWord(uint32_t nOffset, uint32_t nValue)
{
    if (nOffset > m_image.size() || m_image.size() - nOffset < 4) return;
    std::memcpy(m_image.data() + nOffset, &nValue, 4);
}

// pHeader must point to a full header of the current variant: 108 bytes for A, 172 for B. A
// snapshot held earlier is dropped, so HoldSnapshot has to come after this.
void CReplayImage::BeginHeader(const void* pHeader)
{
    Clear(m_variant);
    const auto* p = static_cast<const uint8_t*>(pHeader);
    m_image.assign(p, p + Layout().nHeaderSize);
    // These three words are set whatever the caller's header held, because they describe records
    // and a snapshot that do not exist yet.
    SetWord(Layout().nRecordCountOffset, 0);
    SetWord(Layout().nLastTimeOffset, 0);
    SetWord(Layout().nSnapshotOffsetOffset, static_cast<uint32_t>(-1));
}

// The order is not checked here. The number of player blocks must match the count in the table
// block, as Load works out from that count where the records begin.
void CReplayImage::AppendBlock(const void* pBlock, uint32_t nSize)
{
    if (m_image.empty()) return;
    const auto* p = static_cast<const uint8_t*>(pBlock);
    m_image.insert(m_image.end(), p, p + nSize);
}

void CReplayImage::AppendRecord(uint32_t nTime, uint32_t dwId, const void* pData, uint32_t nLength)
{
    if (m_image.empty()) return;
    // The length is stored in the head, so it has to be 0 when no payload bytes follow; otherwise
    // the next record would be looked for too far on.
    if (!pData) nLength = 0;
    // The offset is taken before the head is added. In variant A with two players the first record
    // starts at 108 + 216 + 2 * 192 = 708; with a 20-byte payload the next one starts at 708 + 12
    // + 20 = 740.
    m_records.push_back(static_cast<uint32_t>(m_image.size()));
    const ReplayRecordHead head{nTime, dwId, nLength};
    const auto* h = reinterpret_cast<const uint8_t*>(&head);
    m_image.insert(m_image.end(), h, h + sizeof head);
    if (nLength) {
        const auto* p = static_cast<const uint8_t*>(pData);
        m_image.insert(m_image.end(), p, p + nLength);
    }
    SetWord(Layout().nRecordCountOffset, static_cast<uint32_t>(m_records.size()));
    SetWord(Layout().nLastTimeOffset, nTime);
}

void CReplayImage::HoldSnapshot(const void* pData, uint32_t nLength)
{
    // Filling with 0xFF bytes first makes each missing word -1. Longer data is cut at the snapshot
    // size, a null pointer still holds a snapshot of all -1, and a second call replaces the first.
    m_heldSnapshot.assign(REPLAY_SNAPSHOT_SIZE, 0xFF);
    if (pData) std::memcpy(m_heldSnapshot.data(), pData, std::min(nLength, REPLAY_SNAPSHOT_SIZE));
}

std::vector<uint8_t> CReplayImage::MakeFile(int32_t nEndDate, int32_t nEndTime) const
{
    if (m_image.empty()) return {};
    const ReplayLayout& l = Layout();
    // All changes go into a copy, so recording can go on afterwards and a later call makes a new
    // file with the snapshot again behind the last record.
    std::vector<uint8_t> image(m_image);
    auto put = [&image](uint32_t nOffset, uint32_t v) { std::memcpy(image.data() + nOffset, &v, 4); };
    if (!m_heldSnapshot.empty()) {
        // The offset must be taken before the snapshot is added, and it counts in the uncompressed
        // image, header included.
        put(l.nSnapshotOffsetOffset, static_cast<uint32_t>(image.size()));
        image.insert(image.end(), m_heldSnapshot.begin(), m_heldSnapshot.end());
    }
    // The end date and time lie two and three words after the start date: 84 and 88 in variant A,
    // 144 and 148 in B.
    put(l.nStartDateOffset + 8, static_cast<uint32_t>(nEndDate));
    put(l.nStartDateOffset + 12, static_cast<uint32_t>(nEndTime));
    // Measured after the snapshot is in, since Load expects the stream to inflate to exactly this
    // length.
    const uLong nBody = static_cast<uLong>(image.size() - l.nHeaderSize);
    put(l.nBodyLengthOffset, static_cast<uint32_t>(nBody));
    // Room for the worst case: a body that does not compress at all.
    uLongf nPacked = compressBound(nBody);
    std::vector<uint8_t> file(l.nHeaderSize + nPacked);
    std::memcpy(file.data(), image.data(), l.nHeaderSize);
    if (compress2(file.data() + l.nHeaderSize, &nPacked, image.data() + l.nHeaderSize, nBody,
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    // compress2 has replaced the worst-case size with the real one; the unused tail must go,
    // because Load refuses bytes after the stream.
    file.resize(l.nHeaderSize + nPacked);
    return file;
}

ReplayError CReplayImage::Load(const uint8_t* pData, uint32_t nSize, const char* pszModuleName)
{
    // Clearing first means that a failed load leaves no earlier replay behind.
    Clear(m_variant);
    const ReplayLayout& l = Layout();
    if (!pData || nSize < l.nHeaderSize) return ReplayError::ShortFile;
    if (std::memcmp(pData, REPLAY_MAGIC, REPLAY_MAGIC_LENGTH) != 0) return ReplayError::Magic;
    const char* pszName = reinterpret_cast<const char*>(pData + l.nNameOffset);
    // A name without a NUL in its field is refused. The name also tells the variants apart: an A
    // file read as B has its magic's NUL at byte 5 and gives an empty name, and a B file read as A
    // loses the first letter.
    const size_t nName = strnlen(pszName, l.nNameSize);
    if (nName == l.nNameSize || !pszModuleName || std::strlen(pszModuleName) != nName ||
        std::memcmp(pszName, pszModuleName, nName) != 0)
        return ReplayError::GameName;
    uint32_t nBody;
    std::memcpy(&nBody, pData + l.nBodyLengthOffset, 4);
    // The lower limit makes sure the player count can be read from the table block; the upper one
    // keeps all image offsets within a positive int32_t.
    if (nBody < l.nTableBlockSize || nBody > REPLAY_MAX_BODY_LENGTH) return ReplayError::BodyLength;
    // The recording player's chair becomes the client's own: it must be a chair of a table.
    int32_t nChair;
    std::memcpy(&nChair, pData + l.nChairOffset, 4);
    if (nChair < 0 || nChair >= REPLAY_MAX_CHAIRS) return ReplayError::Chair;

    std::vector<uint8_t> image(l.nHeaderSize + static_cast<size_t>(nBody));
    std::memcpy(image.data(), pData, l.nHeaderSize);
    // Both sizes go in as limits and come back as the bytes really written and read, which is what
    // the comparisons below rely on.
    uLongf nOut = nBody;
    uLong nIn = nSize - l.nHeaderSize;
    // The stream must fill the body exactly and end where the file ends.
    if (uncompress2(image.data() + l.nHeaderSize, &nOut, pData + l.nHeaderSize, &nIn) != Z_OK || nOut != nBody ||
        nIn != nSize - l.nHeaderSize)
        return ReplayError::Body;

    auto word = [&image](uint32_t nOffset) {
        uint32_t v;
        std::memcpy(&v, image.data() + nOffset, 4);
        return v;
    };
    const auto nPlayers = static_cast<int32_t>(word(l.nHeaderSize + l.nPlayerCountOffset));
    // A negative count must be refused before the next line, where it would turn into a huge
    // unsigned factor. In variant B three players give 172 + 252 + 3 * 180 = 964.
    if (nPlayers < 0 || nPlayers > l.nMaxPlayers) return ReplayError::PlayerCount;
    const uint64_t nFirst = uint64_t{l.nHeaderSize} + l.nTableBlockSize + uint64_t{l.nPlayerBlockSize} * nPlayers;
    if (nFirst > image.size()) return ReplayError::PlayerBlocks;

    const uint64_t nEnd = image.size();
    const auto nSnapshot = static_cast<int32_t>(word(l.nSnapshotOffsetOffset));
    // Apart from -1 for none, the whole snapshot must lie behind the player blocks and inside the
    // image, so stepping over it cannot pass the end.
    if (nSnapshot != -1 && (nSnapshot < 0 || static_cast<uint64_t>(nSnapshot) < nFirst ||
                            static_cast<uint64_t>(nSnapshot) + REPLAY_SNAPSHOT_SIZE > nEnd))
        return ReplayError::SnapshotOffset;
    const uint32_t nCount = word(l.nRecordCountOffset);
    // Every record takes at least its head: a count that cannot fit is a lie, found before any allocation.
    if (nCount > (nEnd - nFirst) / sizeof(ReplayRecordHead)) return ReplayError::RecordCount;

    std::vector<uint32_t> records;
    records.reserve(nCount);
    uint64_t nAt = nFirst;
    bool bSnapshotSeen = false;
    // A writer that appended records after the snapshot left it between them: it is stepped over, never read as
    // a record.
    auto stepOverSnapshot = [&] {
        if (nSnapshot != -1 && !bSnapshotSeen && nAt == static_cast<uint64_t>(nSnapshot)) {
            nAt += REPLAY_SNAPSHOT_SIZE;
            bSnapshotSeen = true;
        }
    };
    for (uint32_t i = 0; i < nCount; ++i) {
        stepOverSnapshot();
        // nAt never exceeds nEnd here, so the difference cannot wrap.
        if (nEnd - nAt < sizeof(ReplayRecordHead)) return ReplayError::RecordCount;
        const uint64_t nLength = word(static_cast<uint32_t>(nAt) + 8);
        // The sum is made in 64 bits: a length near 2^32 gives a large number that fails the next
        // check instead of wrapping to a small one.
        const uint64_t nNext = nAt + sizeof(ReplayRecordHead) + nLength;
        if (nNext > nEnd) return ReplayError::RecordLength;
        // Until the snapshot has been passed, no record may cross its start, so nAt either lands
        // exactly on it or stays before it.
        if (nSnapshot != -1 && !bSnapshotSeen && nNext > static_cast<uint64_t>(nSnapshot))
            return ReplayError::RecordLength;
        records.push_back(static_cast<uint32_t>(nAt));
        nAt = nNext;
    }
    // In a file from MakeFile the snapshot follows the last record, where the loop no longer
    // looks. Records ending at 740 with a snapshot there move nAt to 1604, which must be the end
    // of the image.
    stepOverSnapshot();
    if (nSnapshot != -1 && !bSnapshotSeen) return ReplayError::SnapshotOffset;
    if (nAt != nEnd) return ReplayError::TrailingBytes;

    m_image = std::move(image);
    m_records = std::move(records);
    return ReplayError::None;
}

const uint8_t* CReplayImage::GetTableBlock() const
{
    const ReplayLayout& l = Layout();
    return m_image.size() >= l.nHeaderSize + l.nTableBlockSize ? m_image.data() + l.nHeaderSize : nullptr;
}

int32_t CReplayImage::GetPlayerCount() const
{
    // While a recording has only its header the count is 0, as the word is not there yet.
    return GetTableBlock() ? static_cast<int32_t>(Word(Layout().nHeaderSize + Layout().nPlayerCountOffset)) : 0;
}

const uint8_t* CReplayImage::GetPlayerBlock(int32_t nIndex) const
{
    const ReplayLayout& l = Layout();
    if (nIndex < 0 || nIndex >= GetPlayerCount()) return nullptr;
    const uint64_t nAt = uint64_t{l.nHeaderSize} + l.nTableBlockSize + uint64_t{l.nPlayerBlockSize} * nIndex;
    // During writing the table block may announce more players than have been appended: with four
    // announced and two present, index 2 gives null.
    return nAt + l.nPlayerBlockSize <= m_image.size() ? m_image.data() + nAt : nullptr;
}

uint32_t CReplayImage::GetFirstRecordOffset() const
{
    const ReplayLayout& l = Layout();
    // The count in an image being written has not gone through Load's check, so it is limited
    // here. Without a table block the result is that of no players, 324 in variant A.
    const int32_t n = std::clamp(GetPlayerCount(), 0, l.nMaxPlayers);
    return l.nHeaderSize + l.nTableBlockSize + l.nPlayerBlockSize * static_cast<uint32_t>(n);
}

ReplayRecordView CReplayImage::GetRecord(uint32_t nIndex) const
{
    // An index past the end gives a view of zeros and null pointers. A real record without payload
    // also has a null payload, so only the index tells them apart.
    if (nIndex >= m_records.size()) return {};
    const uint32_t nAt = m_records[nIndex];
    const uint32_t nLength = Word(nAt + 8);
    return {Word(nAt), Word(nAt + 4), nLength, nLength ? m_image.data() + nAt + sizeof(ReplayRecordHead) : nullptr,
            nAt};
}

const uint8_t* CReplayImage::GetSnapshot() const
{
    const int32_t n = GetSnapshotOffset();
    // Only a snapshot inside the image is found. One that is merely held leaves the offset at -1
    // and gives null here.
    if (n < 0 || static_cast<uint64_t>(n) + REPLAY_SNAPSHOT_SIZE > m_image.size()) return nullptr;
    return m_image.data() + n;
}
