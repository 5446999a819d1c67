#pragma once
// One replay in memory: the header and the uncompressed body as one image (offsets in the header count from its
// first byte), with an index of where each record starts. The recorder builds it record by record and saves it as
// header + one zlib stream; the player loads a file into it. Loading checks every count, offset and length against
// the bytes before anything is used, so a damaged or lying file is refused with the field it lied in and nothing
// is ever read past the data.

#include <cstdint>
#include <vector>

#include "replay/format/ReplayRecords.h"

enum class ReplayError {
    None,
    ShortFile,     // shorter than its header
    Magic,         // no "ZrRep" at its start
    GameName,      // another game's replay, or the other variant
    BodyLength,    // a body length of less than the blocks, or past the cap
    Chair,         // the recording player's chair is no chair of a table
    Body,          // the compressed body does not inflate to exactly the body length
    PlayerCount,   // the table block's chair or player count is out of range
    PlayerBlocks,  // the player blocks do not fit in the body
    RecordCount,   // fewer records than the count claims
    RecordLength,  // a record that runs past the body or into the snapshot
    SnapshotOffset, // a snapshot that does not lie where the records end
    TrailingBytes, // bytes after the last record that are no snapshot
};

// The field a load failed on, in words for a log or the replay tool ("header body length").
const char* ReplayErrorField(ReplayError error);

// A record in the image; the payload points into the image and lives as long as it does.
struct ReplayRecordView {
    uint32_t nTime;
    uint32_t dwId;
    uint32_t nLength;
    const uint8_t* pPayload;
    uint32_t nOffset; // of the record's head in the image
};

class CReplayImage {
public:
    explicit CReplayImage(ReplayVariant variant = ReplayVariant::A);

    ReplayVariant GetVariant() const { return m_variant; }
    const ReplayLayout& Layout() const { return LayoutOf(m_variant); }
    // Empties the image and takes the variant for what comes next.
    void Clear(ReplayVariant variant);
    void Clear() { Clear(m_variant); }
    bool IsEmpty() const { return m_image.empty(); }

    // Writing. The header (of the variant's size) starts a new image, with no records and no snapshot.
    void BeginHeader(const void* pHeader);
    // A table or player block, after the header and before the first record.
    void AppendBlock(const void* pBlock, uint32_t nSize);
    // A record at time nTime: the count and the last-record time in the header follow it.
    void AppendRecord(uint32_t nTime, uint32_t dwId, const void* pData, uint32_t nLength);
    // The snapshot is held aside and written after the last record when the file is made, so that records that
    // come after it are never read as records. Shorter data is filled up with -1 (no card).
    void HoldSnapshot(const void* pData, uint32_t nLength);
    bool HasHeldSnapshot() const { return !m_heldSnapshot.empty(); }
    // The file's bytes: the header with the end date and time and the body length, then the compressed body with
    // the snapshot after the records. Empty when zlib fails.
    std::vector<uint8_t> MakeFile(int32_t nEndDate, int32_t nEndTime) const;

    // Reading: the whole file. On any error the image is left empty. The game short name must equal pszModuleName.
    ReplayError Load(const uint8_t* pData, uint32_t nSize, const char* pszModuleName);

    // The image and its words; a word outside it reads 0.
    const uint8_t* GetData() const { return m_image.data(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_image.size()); }
    uint32_t Word(uint32_t nOffset) const;
    void SetWord(uint32_t nOffset, uint32_t nValue);
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_records.size()); }
    uint32_t GetLastRecordTime() const { return Word(Layout().nLastTimeOffset); }
    int32_t GetSnapshotOffset() const { return static_cast<int32_t>(Word(Layout().nSnapshotOffsetOffset)); }
    int32_t GetUserId() const { return static_cast<int32_t>(Word(Layout().nUserIdOffset)); }
    int32_t GetChairNo() const { return static_cast<int32_t>(Word(Layout().nChairOffset)); }
    int32_t GetVersionMajor() const { return static_cast<int32_t>(Word(Layout().nVersionOffset)); }
    int32_t GetVersionMinor() const { return static_cast<int32_t>(Word(Layout().nVersionOffset + 4)); }
    // The table block; null without one.
    const uint8_t* GetTableBlock() const;
    // The chair count (A) or the tournament's player count (B) of the table block.
    int32_t GetPlayerCount() const;
    // Null when the index is not below the player count.
    const uint8_t* GetPlayerBlock(int32_t nIndex) const;
    uint32_t GetFirstRecordOffset() const;
    // Record i (below the record count).
    ReplayRecordView GetRecord(uint32_t nIndex) const;
    // The 864-byte snapshot in a loaded image; null when it has none.
    const uint8_t* GetSnapshot() const;

private:
    ReplayVariant m_variant;
    std::vector<uint8_t> m_image;
    std::vector<uint32_t> m_records; // the offset of each record's head
    std::vector<uint8_t> m_heldSnapshot;
};
