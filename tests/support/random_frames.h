#pragma once

#include "core/frame.h"

#include <random>

// A frame with each of its 280 dots lit or dark at random, drawn from random, so that a seeded
// generator gives the same frames on every run.
DotMatrixFrame RandomFrame(std::mt19937 &random);
