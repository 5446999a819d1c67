/*
 * Shifts compute base-2 logarithms and powers; 2^31 no longer fits an int, hence the cap.
 */
#include "app/services/MathUtil.h"

#include <climits>

int FloorLog2(int n)
{
    int shifts = 0;
    while (n > 1) {
        n >>= 1;
        ++shifts;
    }
    return shifts;
}

int PowerOfTwo(int n)
{
    if (n < 1) return 1;
    if (n > 30) return INT_MAX;
    return 1 << n;
}
