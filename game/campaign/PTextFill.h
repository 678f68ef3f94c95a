#pragma once
#include "core/PString.h"

// "$" followed by the value with the glossary's thousands separator.
PString& FormatMoney(PString& out, int value);
