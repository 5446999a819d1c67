#pragma once
// Where a view stands in its content, in the owner's units: the first visible unit (0 to total - page), the
// visible amount and the whole. param1 of LUMADEX_EVENT_SCROLL_POS points at one, valid during the delivery.

struct ScrollState {
    double position;
    double page;
    double total;
};
static_assert(sizeof(ScrollState) == 3 * sizeof(double));
