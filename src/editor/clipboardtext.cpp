/*
 * Converts editor bytes to and from clipboard contents. toText shows each byte as its DOS glyph
 * and turns CR LF, LF and a lone CR into one newline. fromText goes back, writing each newline as
 * the caller's line break. The QMimeData helpers put the text and the raw bytes on the clipboard
 * together, and on paste they prefer the raw bytes over the text.
 */
#include "clipboardtext.h"

#include "dosglyphs.h"

#include <QMimeData>
#include <QStringView>

namespace clipboardtext {

QString toText(std::string_view bytes) {
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = std::uint8_t(bytes[i]);
        if (b == '\r') {
            // A CR directly followed by an LF is a single break, so the LF is skipped: "a\r\nb"
            // becomes "a\nb", not "a\n\nb".
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            text.append(QLatin1Char('\n'));
        } else if (b == '\n' || b == '\t') {
            text.append(QLatin1Char(char(b)));
        } else {
            // Every DOS glyph lies in the Basic Multilingual Plane.
            text.append(QChar(char16_t(dosglyphs::toUnicode(b))));
        }
    }
    return text;
}

std::string fromText(const QString& text, std::string_view lineBreak) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t ch = text.at(i).unicode();
        // A surrogate pair is joined into one code point so that a character outside the BMP is
        // looked up whole; a lone surrogate is looked up as it is.
        if (QChar::isHighSurrogate(ch) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(char16_t(ch), text.at(i + 1).unicode());
            ++i;
        }
        if (ch == '\r') {
            // As in toText, CR LF counts as one break, so "\r\n" gives one lineBreak and not two.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            bytes.append(lineBreak);
        } else if (ch == '\n') {
            bytes.append(lineBreak);
        } else if (ch == '\t') {
            bytes.push_back('\t');
        } else if (auto b = dosglyphs::fromUnicode(ch)) {
            bytes.push_back(char(*b));
        } else {
            bytes.push_back('?');
        }
    }
    return bytes;
}

QMimeData* toMimeData(const QByteArray& bytes) {
    // The caller owns the returned object; handing it to QClipboard::setMimeData passes ownership
    // to the clipboard.
    auto* mime = new QMimeData;
    mime->setText(toText(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
    mime->setData(QString::fromLatin1(kMimeType), bytes);
    return mime;
}

QByteArray fromMimeData(const QMimeData& mime, std::string_view lineBreak) {
    const QString raw = QString::fromLatin1(kMimeType);
    if (mime.hasFormat(raw))
        return mime.data(raw); // the raw bytes, taken as they are
    if (!mime.hasText())
        return {};
    const std::string bytes = fromText(mime.text(), lineBreak);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace clipboardtext
