#pragma once
// The program's one text-to-number routine: atof's rules with d/D as exponent letters,
// no inf, nan or hexadecimal. Text without a leading number reads as 0.

namespace velarix {

double ParseNumber(const char* text);

// atoi's rules (leading white space, optional sign, digits; no digits gives 0), except that a
// value beyond the range of int saturates instead of being undefined: counts in files go
// through it, and a count is never trusted further than the items actually read.
int ParseLeadingInteger(const char* text);

}  // namespace velarix
