#pragma once
// Integer helpers of the silver unit.

// floor(log2 n) for n of 2 or more (the right shifts that bring n down to 1); 0 for n of 1 or less.
int FloorLog2(int n);
// 2 to the power n for n of 1 or more, 1 for n of 0 or less; saturates at the largest int beyond 2^30.
int PowerOfTwo(int n);
