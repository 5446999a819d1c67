#pragma once
// Whole-buffer zlib compression. Buffers are allocated with new[] and deleted by the caller with delete[].
// Decoding runs on libdeflate, which reads zlib's streams two to three times as fast as zlib.

#include <cstdint>

// A new buffer of exactly the compressed length, and that length in *outLength; null (and 0) when zlib
// reports an error. Empty input compresses to zlib's short empty stream.
uint8_t* ZCompress(uint32_t* outLength, const uint8_t* source, uint32_t sourceLength);

// *length gives the expected uncompressed length and receives the length produced. A new zero-filled
// buffer of the expected length holding the data, or null (and *length 0) when the input is damaged or
// longer than expected: a caller never mistakes a partial decode for the data.
uint8_t* ZUncompress(uint32_t* length, const uint8_t* source, uint32_t sourceLength);

// The same into the caller's buffer of *length bytes, without a buffer of its own: false (and *length 0) when
// the input is damaged or longer than the buffer, whose bytes are then undefined.
bool ZUncompressInto(uint8_t* out, uint32_t* length, const uint8_t* source, uint32_t sourceLength);
