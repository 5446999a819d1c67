#pragma once
// Reads the fuzzer's bytes as a sequence of small choices and a rest; past the end every read gives 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}

    uint8_t Byte() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    uint32_t Dword() { return Word() | (static_cast<uint32_t>(Word()) << 16); }
    // n bytes from here (fewer at the end); the position moves past them.
    const uint8_t* Take(size_t n, size_t* taken)
    {
        *taken = n < m_nSize - m_nPos ? n : m_nSize - m_nPos;
        const uint8_t* p = m_pData + m_nPos;
        m_nPos += *taken;
        return p;
    }
    const uint8_t* Rest(size_t* taken) { return Take(m_nSize - m_nPos, taken); }
    size_t Left() const { return m_nSize - m_nPos; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

// The packet key of the wire targets and their seeds ("FuzzKey-12345678").
constexpr uint8_t FUZZ_PACKET_KEY[16] = {0x46, 0x75, 0x7a, 0x7a, 0x4b, 0x65, 0x79, 0x2d,
                                         0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};

// The file the tests' run is feeding (empty under libFuzzer, which names its inputs itself).
inline std::string& FuzzInputName()
{
    static std::string s_name;
    return s_name;
}

// A function of a target's own checks that libFuzzer's coverage counters and comparison hooks leave out (the
// address and undefined-behaviour checkers stay).
#if defined(__clang__)
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_UNTRACED
#endif

// A broken promise of the code under test: a finding, reported like a crash.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)%s%s\n", #condition, __FILE__, __LINE__,                \
                         FuzzInputName().empty() ? "" : " on ", FuzzInputName().c_str());                              \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// What the last input did, as far as its target can tell, for the targets that keep a scene or an engine for the
// whole run: the tests' run feeds every input a second time after all the others and fails when one gives another
// result then, so that no input leaves something behind that the next one meets. Kept only when the run asks.
inline bool& FuzzResultsKept()
{
    static bool s_bKept = false;
    return s_bKept;
}
inline std::string& FuzzResult()
{
    static std::string s_result;
    return s_result;
}

// The objects of the engine once the last input's scene was reset, for the targets that keep one: the tests' run
// fails when feeding every input once more leaves more than the first time.
inline uint32_t& FuzzObjectCount()
{
    static uint32_t s_nObjects = 0;
    return s_nObjects;
}
