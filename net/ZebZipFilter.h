#pragma once
// The zip stage's compressor: zlib streams that are sync-flushed and never finished.

#include <vector>

#include "platform/base/Types.h"

class CZebZipFilter {
public:
    virtual ~CZebZipFilter() = default;
};

// dwFlags needs CODEC_FLAG_ZLIB and one mode bit. On decode *pnOutLength gives the most bytes the output may
// hold (the stage header's original length); on return it holds the output length.
BOOL RunCompressor(const BYTE* pIn, DWORD nLength, std::vector<BYTE>& out, DWORD* pnOutLength, DWORD dwFlags);
BOOL ZlibCompressBytes(const BYTE* pIn, DWORD nLength, std::vector<BYTE>& out);
BOOL ZlibUncompressBytes(const BYTE* pIn, DWORD nLength, std::vector<BYTE>& out, DWORD nMaxOut);
