#pragma once
#include <initializer_list>

#include "core/PString.h"

// Localised texts with placeholders, filled without handing the text to printf: each "%s" or
// "%d" of the text, in order, takes the next of the words (none left: it stays as written);
// "%%" is one "%". A text from the content thus never reads more arguments than it is given.
PString& FillText(PString& out, const char* text, std::initializer_list<const char*> words);
// The text of that key of the loaded texts filled as FillText does; "" when the key is missing.
PString& FillTextKey(PString& out, const char* key, std::initializer_list<const char*> words);
// "$" followed by the value with the glossary's thousands separator.
PString& FormatMoney(PString& out, int value);
