#pragma once
// The codec's encode and decode of one message beside its anchor (OpenSSL's AES-ECB over the bytes the cipher
// stage covers, one way and back): the benchmarks and RunCodecTurns time the same two objects.
//
// This machine's speed for the same work changes from one moment and one CPU to the next (what else runs on the
// host's core shares its execution units and caches), so two benchmarks timed one after the other can meet
// different machines. RunCodecTurns times ours and the anchor in short turns that alternate, with chains of
// integer steps between them as gauges of the core's clock and of what shares its units, and takes the median
// of each round's ratio.

#include <cstdint>
#include <string>

namespace codecbench {

// The plain message is n bytes: its 28-byte head and n - 28 bytes of body.
constexpr int HEAD_BYTES = 28;

struct TurnResult {
    double ratio = 0;            // the median of the rounds' ours / anchor
    double ours = 0, anchor = 0; // ns an operation, the medians of the rounds
    double gauge = 0;            // ns a step of the integer chain, the median of the rounds
    double wideGauge = 0;        // ns a step of six such chains side by side, the same way
    double slowRounds = 0;       // percent of the rounds over the goal
    int ops = 0;                 // operations a turn
    int rounds = 0;
    std::string cpus;                                     // the CPUs the rounds ran on, as "3,7"
    int moves = 0;                                        // rounds on another CPU than the round before
    unsigned ourPage = 0;                                 // the cipher's input, bytes past a 4096-byte page
    unsigned anchorIn = 0, anchorOut = 0, anchorBack = 0; // the anchor's three buffers, the same way
    bool ok = false;                                      // both gave their message back
};

// nBytes of message, the goal being the ratio the rounds are counted over.
TurnResult RunCodecTurns(int nBytes, double goal, int rounds);

} // namespace codecbench
