// Encode plus decode of one message through both codec stages, beside the floor it cannot beat: OpenSSL's
// AES-ECB over the same bytes, one way and back.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include <openssl/evp.h>

#include "bench/net/CodecTurns.h"
#include "net/CodecStageHeader.h"
#include "net/ZebFraming.h"
#include "net/ZebPacketCodec.h"
#include "net/protocol/MessageIds.h"

namespace {

const BYTE KEY[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6, 0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

std::vector<BYTE> Body(size_t n)
{
    std::vector<BYTE> body(n);
    for (size_t i = 0; i < n; ++i)
        body[i] = static_cast<BYTE>(i * 131 + 7);
    return body;
}

unsigned PageOffset(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 4095);
}

// Ours: the plain message built, encoded and decoded in place, the codec and its buffer kept from message to
// message as a connection keeps them.
class CodecWork {
public:
    explicit CodecWork(size_t nMessage)
        : m_body(Body(nMessage - codecbench::HEAD_BYTES)), m_codec(KEY, 128, CODEC_FLAG_AES, 0)
    {
        CZebFraming::BuildPlainMessage(REQ_CHECK_VERSION, m_body.data(), static_cast<DWORD>(m_body.size()), m_plain);
    }
    void Step()
    {
        CZebFraming::BuildPlainMessage(REQ_CHECK_VERSION, m_body.data(), static_cast<DWORD>(m_body.size()), m_buffer);
        m_bOk &= m_codec.Process(m_buffer, CODEC_MODE_ENCODE) && m_codec.Process(m_buffer, CODEC_MODE_DECODE);
        benchmark::DoNotOptimize(m_buffer.GetData());
    }
    // A codec that failed, or gave back something else, did not do the work it was timed for.
    bool GaveBack() const
    {
        return m_bOk && m_buffer.GetSize() == m_plain.GetSize() &&
               std::memcmp(m_buffer.GetData(), m_plain.GetData(), m_plain.GetSize()) == 0;
    }
    // Where the cipher's input starts: the zip stage's header, in front of the message.
    unsigned CipherPage() const { return PageOffset(m_buffer.GetData() - sizeof(CodecStageHeader)); }

private:
    std::vector<BYTE> m_body;
    CZebPacketCodec m_codec;
    CZebBuffer m_buffer, m_plain;
    bool m_bOk = true;
};

// The floor: OpenSSL's AES-ECB over the bytes the cipher stage covers, one way and back, with both contexts and
// their key schedules made once, as the codec keeps its own.
class AesWork {
public:
    explicit AesWork(size_t nMessage)
        // The cipher covers the zip stage (20 bytes more) rounded up with the extra block.
        : m_nCipher((nMessage + 20) - (nMessage + 20) % 16 + 16), m_in(Body(m_nCipher)), m_ct(m_nCipher),
          m_back(m_nCipher), m_enc(EVP_CIPHER_CTX_new()), m_dec(EVP_CIPHER_CTX_new())
    {
        EVP_EncryptInit_ex(m_enc, EVP_aes_128_ecb(), nullptr, KEY, nullptr);
        EVP_CIPHER_CTX_set_padding(m_enc, 0);
        EVP_DecryptInit_ex(m_dec, EVP_aes_128_ecb(), nullptr, KEY, nullptr);
        EVP_CIPHER_CTX_set_padding(m_dec, 0);
    }
    ~AesWork()
    {
        EVP_CIPHER_CTX_free(m_enc);
        EVP_CIPHER_CTX_free(m_dec);
    }
    AesWork(const AesWork&) = delete;
    AesWork& operator=(const AesWork&) = delete;
    void Step()
    {
        int n = 0;
        EVP_EncryptUpdate(m_enc, m_ct.data(), &n, m_in.data(), static_cast<int>(m_nCipher));
        EVP_DecryptUpdate(m_dec, m_back.data(), &n, m_ct.data(), static_cast<int>(m_nCipher));
        benchmark::DoNotOptimize(m_back.data());
        benchmark::ClobberMemory();
    }
    bool GaveBack() const { return m_back == m_in; }
    unsigned InPage() const { return PageOffset(m_in.data()); }
    unsigned OutPage() const { return PageOffset(m_ct.data()); }
    unsigned BackPage() const { return PageOffset(m_back.data()); }

private:
    size_t m_nCipher;
    std::vector<BYTE> m_in, m_ct, m_back;
    EVP_CIPHER_CTX* m_enc;
    EVP_CIPHER_CTX* m_dec;
};

void BM_CodecEncodeDecode(benchmark::State& state)
{
    const size_t nMessage = static_cast<size_t>(state.range(0));
    CodecWork work(nMessage);
    for (auto _ : state)
        work.Step();
    if (!work.GaveBack()) state.SkipWithError("the codec did not give the message back");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nMessage));
}

void BM_RawAesEcb(benchmark::State& state)
{
    const size_t nMessage = static_cast<size_t>(state.range(0));
    AesWork work(nMessage);
    for (auto _ : state)
        work.Step();
    if (!work.GaveBack()) state.SkipWithError("the reference did not decipher its own ciphertext");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nMessage));
}

double NowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// The gauges. One chain of multiply-adds, each waiting for the one before and touching no memory: its steps take
// a fixed number of cycles, so its time follows the core's clock, and hardly what else runs on the core's
// execution units. Six such chains side by side: their steps fill those units, so their time follows what
// shares them as well (the other hardware thread of the host's core, which a virtual machine does not see).
uint64_t g_chain[6] = {1, 2, 3, 4, 5, 6};

void GaugeSteps(int n)
{
    uint64_t x = g_chain[0];
    for (int i = 0; i < n; ++i) {
        x = x * 3 + 1;
        asm volatile("" : "+r"(x));
    }
    g_chain[0] = x;
}

void WideGaugeSteps(int n)
{
    uint64_t a = g_chain[0], b = g_chain[1], c = g_chain[2], d = g_chain[3], e = g_chain[4], f = g_chain[5];
    for (int i = 0; i < n; ++i) {
        a = a * 3 + 1;
        b = b * 5 + 1;
        c = c * 7 + 1;
        d = d * 9 + 1;
        e = e * 11 + 1;
        f = f * 13 + 1;
        asm volatile("" : "+r"(a), "+r"(b), "+r"(c), "+r"(d), "+r"(e), "+r"(f));
    }
    g_chain[0] = a ^ b ^ c ^ d ^ e ^ f;
}

constexpr int GAUGE_STEPS = 4000;

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

namespace codecbench {

TurnResult RunCodecTurns(int nBytes, double goal, int rounds)
{
    CodecWork ours(static_cast<size_t>(nBytes));
    AesWork anchor(static_cast<size_t>(nBytes));
    // Operations a turn: as many of the slower side as fill about 200 us, at least 20.
    auto timeOf = [](auto& work, int n) {
        const double start = NowNs();
        for (int i = 0; i < n; ++i)
            work.Step();
        return (NowNs() - start) / n;
    };
    for (int i = 0; i < 2000; ++i) {
        ours.Step();
        anchor.Step();
    }
    const double slower = std::max(timeOf(ours, 200), timeOf(anchor, 200));
    TurnResult result;
    result.ops = std::max(20, static_cast<int>(200e3 / std::max(slower, 1.0)));
    result.rounds = rounds;
    std::vector<double> ratios, oursNs, anchorNs, gaugeNs, wideNs;
    std::set<int> cpus;
    int slow = 0, lastCpu = -1;
    for (int r = 0; r < rounds; ++r) {
        const int cpu = sched_getcpu();
        cpus.insert(cpu);
        if (lastCpu >= 0 && cpu != lastCpu) ++result.moves;
        lastCpu = cpu;
        double ns[3] = {}, wide = 0;
        // The three take turns, the order turning every round, so that neither side always follows the other.
        for (int k = 0; k < 3; ++k) {
            const int which = (k + r) % 3;
            if (which == 2) {
                double start = NowNs();
                GaugeSteps(GAUGE_STEPS);
                ns[2] = (NowNs() - start) / GAUGE_STEPS;
                start = NowNs();
                WideGaugeSteps(GAUGE_STEPS);
                wide = (NowNs() - start) / GAUGE_STEPS;
            } else {
                ns[which] = which == 0 ? timeOf(ours, result.ops) : timeOf(anchor, result.ops);
            }
        }
        oursNs.push_back(ns[0]);
        anchorNs.push_back(ns[1]);
        gaugeNs.push_back(ns[2]);
        wideNs.push_back(wide);
        ratios.push_back(ns[0] / ns[1]);
        if (ns[0] / ns[1] > goal) ++slow;
    }
    result.ratio = Median(ratios);
    result.ours = Median(oursNs);
    result.anchor = Median(anchorNs);
    result.gauge = Median(gaugeNs);
    result.wideGauge = Median(wideNs);
    result.slowRounds = rounds > 0 ? 100.0 * slow / rounds : 0;
    for (int c : cpus) {
        if (!result.cpus.empty()) result.cpus += ',';
        result.cpus += std::to_string(c);
    }
    result.ourPage = ours.CipherPage();
    result.anchorIn = anchor.InPage();
    result.anchorOut = anchor.OutPage();
    result.anchorBack = anchor.BackPage();
    result.ok = ours.GaveBack() && anchor.GaveBack();
    return result;
}

} // namespace codecbench

BENCHMARK(BM_CodecEncodeDecode)->Arg(28)->Arg(652)->Arg(5000)->Arg(65536);
BENCHMARK(BM_RawAesEcb)->Arg(28)->Arg(652)->Arg(5000)->Arg(65536);
