// StrToInt: one pass over the text, digit by digit, stopping at the first value past the limit
// so no number of any length can overflow.
#include "strtoint.h"

#include "messagetexts.h"
#include "scrivoraerror.h"

#include <cstdint>

int StrToInt(const QString& text) {
    const auto invalid = [&text] {
        return ScrivoraError(messagetexts::notAnInteger(text.toStdString()));
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n)
        throw invalid();
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            throw invalid();
        value = value * base + digit;
        if (value > limit)
            throw invalid();
    }
    if (base == 16)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // Wraps like the 32-bit platform's own conversion: "-$80000000" is -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(negative ? -value : value));
}
