// StrToInt: the Font Size command's conversion of the entered text to an integer.
#pragma once

#include <string_view>

// Leading blanks, an optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x"; nothing may follow. Decimal must fit a 32-bit signed integer; hexadecimal may use all
// 32 bits, "$FFFFFFFF" being -1. Anything else throws ScrivoraError with the message
// "'<text>' is not a valid integer value".
int StrToInt(std::u16string_view text);
