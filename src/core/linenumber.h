// The line a user names by its number, as go to line reads it. Plain C++: no Qt.
#pragma once

#include "position.h"

#include <optional>
#include <string_view>

// The line, counted from 0, that `text` names in a document of `lines` lines: a whole number
// counted from 1 in ASCII digits, with blanks around it and a sign before it allowed. A
// number below 1 names the first line, one past the last line (or more digits than any
// document has lines) the last; nothing when `text` is not a whole number.
std::optional<Line> lineFromText(std::string_view text, Line lines);
