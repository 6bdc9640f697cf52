#pragma once
// The count axis of a statistics chart: its labels are whole numbers, so its ticks must fall
// on whole numbers too, or a bar of 6 ends below a line labelled "6" (five even ticks over
// 0..13 print 0, 3, 6, 9, 13). The step is 1, 2 or 5 times a power of ten, as few intervals
// as keep to `maxIntervals`; the top is the first multiple of the step at or above the count.
#include <algorithm>

struct WholeNumberTicks
{
    int top = 1;       // the axis runs 0..top
    int tickCount = 2; // ticks including both ends
    int step = 1;
};

inline WholeNumberTicks WholeNumberAxis(int largest, int maxIntervals = 5)
{
    const int count = std::max(1, largest);
    maxIntervals = std::max(1, maxIntervals);
    for (long long base = 1;; base *= 10) {
        for (int m : {1, 2, 5}) {
            const long long step = m * base;
            const long long intervals = (count + step - 1) / step;
            if (intervals <= maxIntervals)
                return {int(intervals * step), int(intervals) + 1, int(step)};
        }
    }
}
