/*
 * Swaps the loader's clock function for a counter that only LetSettle advances; it keeps its value
 * between scopes.
 */
#include "support/settle_clock.h"

#include <cstdint>

#include "render/bitmap_loader.h"

namespace {

int64_t now = 0;

int64_t TestClock() { return now; }

}  // namespace

ScopedSettleClock::ScopedSettleClock() { pictureClock = TestClock; }

ScopedSettleClock::~ScopedSettleClock() { pictureClock = PictureClockNow; }

void LetSettle() { now += kWritingSettleNs; }
