#pragma once

#include "link/open_failure.h"

#include <QString>

// The details of the Open Port failure box: an item a line, the devices present indented under
// the hint that introduces them.
QString OpenFailureDetails(const OpenFailure &failure);
