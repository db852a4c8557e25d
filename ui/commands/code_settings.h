#pragma once

#include "ui/modals.h"

// The choice last made in Export Code, kept in the application's settings between runs, so that
// the dialog offers it again and Paste reads code written in it.

// The choice last remembered; the default layout and name before any, and for a setting that
// does not name a choice.
CodeChoice LastCodeChoice();

void RememberCodeChoice(const CodeChoice &choice);
