// The loader's clock in the unit suites: it stands still until a test moves it on, so
// the settle time a file short of its headers must hold still for passes without
// sleeping.
#pragma once

// Counts the loader's settle time on the test clock while it lives; the viewer's own
// clock is put back after it.
struct ScopedSettleClock {
    ScopedSettleClock();
    ~ScopedSettleClock();
};

// Moves the test clock on by the settle time: a short file looked at before and after
// has held still for it.
void LetSettle();
