#include "net/Base64Coder.h"

#include <openssl/evp.h>

#include <climits>
#include <vector>

BOOL CBase64Coder::Encode(const void* pData, size_t nLength, CString& strText) const
{
    strText.Empty();
    if (nLength == 0) return TRUE;
    // The block encoder takes an int length and writes 4 characters per 3 bytes and a NUL.
    if (!pData || nLength > static_cast<size_t>(INT_MAX / 4 * 3 - 3)) return FALSE;
    std::vector<unsigned char> out((nLength + 2) / 3 * 4 + 1);
    int n = EVP_EncodeBlock(out.data(), static_cast<const unsigned char*>(pData), static_cast<int>(nLength));
    if (n < 0) return FALSE;
    strText = CString(reinterpret_cast<const char*>(out.data()), n);
    return TRUE;
}
