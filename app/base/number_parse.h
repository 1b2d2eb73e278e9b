#pragma once
// The program's one text-to-number routine: atof's rules with d/D as exponent letters,
// no inf, nan or hexadecimal. Text without a leading number reads as 0.

namespace velarix {

double ParseNumber(const char* text);

}  // namespace velarix
