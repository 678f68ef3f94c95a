#pragma once

// The rule module built into the program, from the same source as the one shipped beside the
// executable; used when that file is missing or malformed.
extern const unsigned char kBuiltinRuleModule[];
extern const unsigned long kBuiltinRuleModuleSize;
