// The replay reader over any bytes. The first byte picks the variant and whether the rest is a file as it lies on
// disk or an image whose body is compressed here first, so that mutations reach the counts, offsets and lengths
// inside the body. A loaded image must hold only what lies inside it.
#include <cstring>
#include <vector>
#include <zlib.h>

#include "fuzz/FuzzInput.h"
#include "replay/format/CReplayImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const ReplayVariant variant = (mode & 1) ? ReplayVariant::B : ReplayVariant::A;
    size_t n = 0;
    const uint8_t* rest = in.Rest(&n);
    std::vector<uint8_t> file(rest, rest + n);
    const uint32_t nHeader = LayoutOf(variant).nHeaderSize;
    if ((mode & 2) && file.size() >= nHeader) {
        uLongf nPacked = compressBound(file.size() - nHeader);
        std::vector<uint8_t> packed(nHeader + nPacked);
        std::memcpy(packed.data(), file.data(), nHeader);
        compress(packed.data() + nHeader, &nPacked, file.data() + nHeader, file.size() - nHeader);
        packed.resize(nHeader + nPacked);
        file.swap(packed);
    }
    CReplayImage image(variant);
    const ReplayError error = image.Load(file.data(), static_cast<uint32_t>(file.size()), "Vesk");
    if (error != ReplayError::None) {
        FUZZ_CHECK(image.IsEmpty() && image.GetRecordCount() == 0);
        return 0;
    }
    const uint64_t nSize = image.GetSize();
    FUZZ_CHECK(image.GetFirstRecordOffset() <= nSize);
    uint64_t nBytes = 0;
    for (uint32_t i = 0; i < image.GetRecordCount(); ++i) {
        const ReplayRecordView r = image.GetRecord(i);
        FUZZ_CHECK(r.nOffset >= image.GetFirstRecordOffset());
        FUZZ_CHECK(uint64_t{r.nOffset} + 12 + r.nLength <= nSize);
        if (r.nLength) FUZZ_CHECK(r.pPayload[r.nLength - 1] == image.GetData()[r.nOffset + 12 + r.nLength - 1]);
        nBytes += 12 + r.nLength;
    }
    if (const uint8_t* s = image.GetSnapshot()) {
        FUZZ_CHECK(s + REPLAY_SNAPSHOT_SIZE <= image.GetData() + nSize);
        nBytes += REPLAY_SNAPSHOT_SIZE;
    }
    // Records and snapshot fill the image after the blocks exactly.
    FUZZ_CHECK(image.GetFirstRecordOffset() + nBytes == nSize);
    for (int32_t i = 0; i < image.GetPlayerCount(); ++i)
        FUZZ_CHECK(image.GetPlayerBlock(i) != nullptr);
    // What loads saves again to a file that loads the same.
    const std::vector<uint8_t> again = image.MakeFile(0, 0);
    CReplayImage reloaded(variant);
    FUZZ_CHECK(reloaded.Load(again.data(), static_cast<uint32_t>(again.size()), "Vesk") == ReplayError::None);
    FUZZ_CHECK(reloaded.GetRecordCount() == image.GetRecordCount());
    return 0;
}
