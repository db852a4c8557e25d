#pragma once

#include <functional>

// Told how far a long piece of work has come, from 0 to 1, now and then as it goes; it returns
// false to stop the work, which then ends soon with nothing made. An empty one lets the work run.
using Progress = std::function<bool(double done)>;

// Tells progress, when there is one, that done is reached; false when the work is to stop.
inline bool GoOn(const Progress &progress, double done) { return !progress || progress(done); }
