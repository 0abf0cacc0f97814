// File names both ways. From the system's side any bytes may come (names from DOS archives
// are often not UTF-8): the name as a QString gives back the very same bytes, the escapes
// stand only for bytes that are not UTF-8, and it shows without them. From the program's side
// any string may come (typed, pasted): its bytes read back as a string whose bytes are the
// same, and a well-formed string without escapes comes back unchanged.
#include "fuzzcheck.h"
#include "nativepath.h"

#include <QString>
#include <QStringDecoder>

#include <cstdint>

namespace {

bool isEscape(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Every surrogate in a pair, and no escape character: what text typed by a user holds.
bool plainText(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// UTF-8 decoded with every character kept, a leading byte order mark included.
QString decoded(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The system's side. A name holds no NUL; the input is taken up to the first one.
    const QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray bytes =
        whole.left(whole.indexOf('\0') < 0 ? whole.size() : whole.indexOf('\0'));
    const QString path = pathFromNative(bytes);
    FUZZ_CHECK(nativePath(path) == bytes);
    FUZZ_CHECK(nativeName(path).native() == bytes.toStdString());
    // Valid UTF-8 decodes as Qt decodes it, with no escape.
    const bool valid = decoded(bytes).toUtf8() == bytes;
    // (The low half of a pair may lie in the escapes' range: U+18480 is D821 DC80.)
    bool escaped = false;
    for (qsizetype i = 0; i < path.size(); ++i)
        escaped =
            escaped || (isEscape(path[i].unicode()) && (i == 0 || !path[i - 1].isHighSurrogate()));
    FUZZ_CHECK(valid == !escaped);
    if (valid)
        FUZZ_CHECK(path == decoded(bytes));
    FUZZ_CHECK(displayPath(path) == QString::fromUtf8(bytes));
    // No more characters than bytes: each escape or character stands for at least one byte.
    FUZZ_CHECK(path.size() <= bytes.size());

    // The program's side: the input as UTF-16.
    const QString text(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    const QByteArray native = nativePath(text);
    FUZZ_CHECK(nativePath(pathFromNative(native)) == native);
    bool hasEscape = false;
    for (qsizetype i = 0; i < text.size(); ++i)
        hasEscape = hasEscape ||
                    (isEscape(text[i].unicode()) && (i == 0 || !text[i - 1].isHighSurrogate()));
    if (plainText(text) && !hasEscape)
        FUZZ_CHECK(pathFromNative(native) == text);
    return 0;
}
