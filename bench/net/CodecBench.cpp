// Encode plus decode of one message through both codec stages, beside the floor it cannot beat: OpenSSL's
// AES-ECB over the same bytes, one way and back.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <openssl/evp.h>

#include "net/CodecStageHeader.h"
#include "net/protocol/MessageIds.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"

namespace {

const BYTE KEY[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

std::vector<BYTE> Body(size_t n)
{
    std::vector<BYTE> body(n);
    for (size_t i = 0; i < n; ++i)
        body[i] = static_cast<BYTE>(i * 131 + 7);
    return body;
}

void BM_CodecEncodeDecode(benchmark::State& state)
{
    size_t nMessage = static_cast<size_t>(state.range(0));
    std::vector<BYTE> body = Body(nMessage - 28);
    CZebPacketCodec codec(KEY, 128, CODEC_FLAG_AES, 0);
    CZebBuffer buffer, plain;
    CZebFraming::BuildPlainMessage(REQ_CHECK_VERSION, body.data(), static_cast<DWORD>(body.size()), plain);
    bool bOk = true;
    for (auto _ : state) {
        CZebFraming::BuildPlainMessage(REQ_CHECK_VERSION, body.data(), static_cast<DWORD>(body.size()), buffer);
        bOk &= codec.Process(buffer, CODEC_MODE_ENCODE) && codec.Process(buffer, CODEC_MODE_DECODE);
        benchmark::DoNotOptimize(buffer.GetData());
    }
    // A codec that failed, or gave back something else, did not do the work it was timed for.
    if (!bOk || buffer.GetSize() != plain.GetSize() ||
        std::memcmp(buffer.GetData(), plain.GetData(), plain.GetSize()) != 0)
        state.SkipWithError("the codec did not give the message back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nMessage));
}

// The floor: OpenSSL's AES-ECB over the bytes the cipher stage covers, one way and back, with both contexts and
// their key schedules made once, as the codec keeps its own.
void BM_RawAesEcb(benchmark::State& state)
{
    size_t nMessage = static_cast<size_t>(state.range(0));
    // The cipher covers the zip stage (20 bytes more) rounded up with the extra block.
    size_t nCipher = (nMessage + 20) - (nMessage + 20) % 16 + 16;
    std::vector<BYTE> in = Body(nCipher), ct(nCipher), back(nCipher);
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(enc, EVP_aes_128_ecb(), nullptr, KEY, nullptr);
    EVP_CIPHER_CTX_set_padding(enc, 0);
    EVP_DecryptInit_ex(dec, EVP_aes_128_ecb(), nullptr, KEY, nullptr);
    EVP_CIPHER_CTX_set_padding(dec, 0);
    for (auto _ : state) {
        int n = 0;
        EVP_EncryptUpdate(enc, ct.data(), &n, in.data(), static_cast<int>(nCipher));
        EVP_DecryptUpdate(dec, back.data(), &n, ct.data(), static_cast<int>(nCipher));
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    if (back != in) state.SkipWithError("the reference did not decipher its own ciphertext");
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nMessage));
}

} // namespace

BENCHMARK(BM_CodecEncodeDecode)->Arg(28)->Arg(652)->Arg(5000)->Arg(65536);
BENCHMARK(BM_RawAesEcb)->Arg(28)->Arg(652)->Arg(5000)->Arg(65536);
