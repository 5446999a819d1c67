#pragma once
// How a fixed-layout record comes off the wire and goes onto it. Every record type T names, next to its struct, the
// bytes its readers use and what a body shorter than that gets (`constexpr BodyRule RuleOf(const T*)`):
// - padded: the missing bytes read as zeros, so a short body never makes a reader go past what arrived;
// - refused: the body is dropped with a line in the log.
// Either way the record is zero-filled first and takes at most its own size of the body, so a longer body is read
// as far as the record goes. Records with a variable part (a count of entries, a payload, a text to the body's end)
// have a Decode of their own beside them, built on the same rule.

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Types.h"

static_assert(std::endian::native == std::endian::little, "wire records are laid out as the host lays out structs");

enum class ShortBody {
    Pad,
    Refuse,
};

struct BodyRule {
    size_t nRead;        // the bytes the record's readers use, from its start
    ShortBody shortBody; // what a body shorter than nRead gets
    const char* pszName; // the record as the log names it
};

// Where refused bodies are reported: the program gives its daily log; without one nothing is written. The sink is
// called on the thread that decodes.
using WireLogSink = void (*)(const char* pszLine);
void SetWireLog(WireLogSink sink);
void WireLog(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

template <class T>
concept WireRecord = std::is_trivially_copyable_v<T> && requires
{
    RuleOf(static_cast<const T*>(nullptr));
};

template <WireRecord T> constexpr BodyRule RuleFor()
{
    return RuleOf(static_cast<const T*>(nullptr));
}

// A body too short for a record of this rule: refused (and logged) or not.
bool RefuseShortBody(const BodyRule& rule, size_t nLength);

// The record from the body: false (and nothing read) when the rule refuses a short body.
template <WireRecord T> bool Decode(std::span<const BYTE> body, T& out)
{
    constexpr BodyRule rule = RuleFor<T>();
    static_assert(rule.nRead <= sizeof(T), "a record's readers stay inside it");
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    if (RefuseShortBody(rule, body.size())) return false;
    if (!body.empty()) std::memcpy(static_cast<void*>(&out), body.data(), std::min(body.size(), sizeof(out)));
    return true;
}

// The record's bytes as they go onto the wire, valid while the record is.
template <WireRecord T> std::span<const BYTE> Encode(const T& record)
{
    return {reinterpret_cast<const BYTE*>(&record), sizeof(record)};
}

// A record that must arrive whole and no longer (a request body the server reads): false unless the body is
// exactly the record's size.
template <WireRecord T> bool DecodeExact(std::span<const BYTE> body, T& out)
{
    std::memset(static_cast<void*>(&out), 0, sizeof(out));
    if (body.size() != sizeof(out)) return false;
    std::memcpy(static_cast<void*>(&out), body.data(), sizeof(out));
    return true;
}

// The text of a field: up to its NUL, at most the field's size.
template <size_t N> std::string_view FieldView(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// The text that runs from byte nAt of a body to its NUL or the body's end; empty when the body ends before nAt.
std::string_view TextAt(std::span<const BYTE> body, size_t nAt);
