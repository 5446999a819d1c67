#include "game/rules/VeskTableState.h"

#include <cstring>

namespace {

// A run of -1 words from one byte offset of the record; the run crosses from the header into the body.
constexpr size_t RESET_RUN_OFFSET = 80;
constexpr size_t RESET_RUN_WORDS = 54;

} // namespace

void ResetTableState(VeskTableState* state)
{
    if (!state) return;
    std::memset(state, 0, sizeof(*state));
    std::memset(reinterpret_cast<unsigned char*>(state) + RESET_RUN_OFFSET, 0xFF, RESET_RUN_WORDS * sizeof(int32_t));
    state->body.nLastChair = -1;
    state->body.nLevel = 1;
    for (int32_t& word : state->body.nReserved2228)
        word = -1;
    for (SeatTimerRecord& seat : state->seats)
        seat.nThrowWait = DEFAULT_THROW_WAIT;
}
