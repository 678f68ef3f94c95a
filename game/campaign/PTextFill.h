#pragma once
#include <initializer_list>

#include "core/PString.h"
#include "engine/PTextFormat.h"

// The text of the key in the loaded texts formatted by FormatText; "" when the key is missing.
PString& FillTextKey(PString& out, const char* key, std::initializer_list<PTextArg> args);

// "$" followed by the value with the glossary's thousands separator.
PString& FormatMoney(PString& out, int value);
