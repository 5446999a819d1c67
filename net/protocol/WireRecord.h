#pragma once
// How a fixed-layout record comes off the wire and goes onto it. Every record type T names, next to its struct, the
// bytes its readers use and what a body shorter than that gets (`constexpr BodyRule RuleOf(const T*)`):
// - padded: the missing bytes read as zeros, so a short body never makes a reader go past what arrived;
// - refused: the body is dropped with a line in the log.
// Records with a variable part (a count of entries, a payload, a text to the body's end) have a Decode of their own
// beside them.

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

template <class T>
concept WireRecord = std::is_trivially_copyable_v<T> && requires { RuleOf(static_cast<const T*>(nullptr)); };

template <WireRecord T> constexpr BodyRule RuleFor() { return RuleOf(static_cast<const T*>(nullptr)); }

// The record's bytes as they go onto the wire, valid while the record is.
template <WireRecord T> std::span<const BYTE> Encode(const T& record)
{
    return {reinterpret_cast<const BYTE*>(&record), sizeof(record)};
}

// The text of a field: up to its NUL, at most the field's size.
template <size_t N> std::string_view FieldView(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// The text that runs from byte nAt of a body to its NUL or the body's end; empty when the body ends before nAt.
std::string_view TextAt(std::span<const BYTE> body, size_t nAt);
