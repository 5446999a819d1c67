#pragma once
// Pictures whose pixels are decoded beside the thread that asked for them. The record is whole in every field
// but its pixels from the start; a decode queued here writes the pixels on one of a few worker threads, which
// end when nothing is queued. Whoever reads or frees a picture's pixels asks here first: a buffer that was never
// queued, or whose decode has finished, answers at once (one atomic load while nothing is queued or failed).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Queues decode, which writes every byte of `pixels` and answers false for a damaged picture (its pixels then
// hold zeroes). `name` is what a failure is reported under.
void DeferImagePixels(const uint8_t* pixels, std::string name, std::function<bool()> decode);

// True when the buffer's pixels are whole. A decode still queued runs on the calling thread; one that is running
// is waited for. False when the decode failed: the first such answer writes the run log's line for the picture.
bool ImagePixelsReady(const uint8_t* pixels);

// Forgets the buffer, called before it is freed: a decode still queued is dropped, one that is running waited for.
void ForgetImagePixels(const uint8_t* pixels);

// Buffers queued or running, and those whose decode failed and that are not forgotten yet.
size_t DeferredImageCount();
