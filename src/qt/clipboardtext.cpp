#include "clipboardtext.h"

#include "glyphtext.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace clipboardtext {

namespace {

using glyphtext::forEachTextByte;

// Each byte's character in the text: LF and TAB themselves, every other byte its glyph (all
// in the Basic Multilingual Plane), and that character as UTF-8. Made once.
struct TextTable {
    char16_t character[256];
    unsigned char utf8Length[256];
    unsigned char utf8[256][3];
};

const TextTable& textTable() {
    static const TextTable table = [] {
        TextTable t{};
        for (int b = 0; b < 256; ++b) {
            const char16_t ch = glyphtext::character(std::uint8_t(b));
            t.character[b] = ch;
            unsigned char* u = t.utf8[b];
            if (ch < 0x80) {
                u[0] = static_cast<unsigned char>(ch);
                t.utf8Length[b] = 1;
            } else if (ch < 0x800) {
                u[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
                u[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
                t.utf8Length[b] = 2;
            } else {
                u[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
                u[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
                u[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
                t.utf8Length[b] = 3;
            }
        }
        return t;
    }();
    return table;
}

// Writes byte `b`'s character as UTF-8 at `out` and moves `out` past it (always three bytes
// written, so `out` needs that room).
inline void putUtf8(const TextTable& t, unsigned char*& out, std::uint8_t b) {
    std::memcpy(out, t.utf8[b], 3);
    out += t.utf8Length[b];
}

} // namespace

QString toText(const ByteSnapshot& bytes) {
    // At most one character per byte: written in place, then cut to what was written.
    QString text(qsizetype(bytes.length()), Qt::Uninitialized);
    QChar* out = text.data();
    const TextTable& t = textTable();
    forEachTextByte(bytes.runs(), [&out, &t](std::uint8_t b) { *out++ = QChar(t.character[b]); });
    text.truncate(out - text.constData());
    return text;
}

QByteArray toUtf8(const ByteSnapshot& bytes) {
    const TextTable& t = textTable();
    qsizetype length = 0;
    forEachTextByte(bytes.runs(), [&length, &t](std::uint8_t b) { length += t.utf8Length[b]; });
    QByteArray utf8(length + 2, Qt::Uninitialized); // putUtf8 writes three bytes each time
    auto* out = reinterpret_cast<unsigned char*>(utf8.data());
    forEachTextByte(bytes.runs(), [&out, &t](std::uint8_t b) { putUtf8(t, out, b); });
    utf8.truncate(length);
    return utf8;
}

SnapshotReader::SnapshotReader(ByteSnapshot bytes, Form form)
    : bytes_(std::move(bytes)), form_(form) {}

QByteArray SnapshotReader::read(qsizetype sourceBytes) {
    const std::vector<std::string_view>& runs = bytes_.runs();
    QByteArray piece(form_ == Form::Utf8Text ? 3 * sourceBytes : sourceBytes, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(piece.data());
    const TextTable& t = textTable();
    while (sourceBytes > 0 && run_ < runs.size()) {
        const std::string_view run = runs[run_].substr(
            offset_,
            std::size_t(std::min<Position>(sourceBytes, Position(runs[run_].size() - offset_))));
        if (form_ == Form::Utf8Text) {
            forEachTextByte(run, afterCR_, [&out, &t](std::uint8_t b) { putUtf8(t, out, b); });
        } else {
            std::memcpy(out, run.data(), run.size());
            out += run.size();
        }
        sourceBytes -= qsizetype(run.size());
        offset_ += run.size();
        if (offset_ == runs[run_].size()) {
            ++run_;
            offset_ = 0;
        }
    }
    piece.truncate(reinterpret_cast<char*>(out) - piece.constData());
    return piece;
}

std::string fromText(const QString& text, std::string_view lineBreak) {
    return glyphtext::fromText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                   std::size_t(text.size())),
                               lineBreak);
}

// --- ClipboardContent

ClipboardContent::ClipboardContent(ByteSnapshot bytes, Formats formats)
    : bytes_(std::move(bytes)), formats_(formats) {}

// The text under both its names, then the raw bytes. The UTF-8 name is offered here, and made
// only when asked for like the others: Qt's Wayland clipboard, not finding it, would add it
// itself by converting the whole text at the copy.
QStringList ClipboardContent::formats() const {
    QStringList list{QStringLiteral("text/plain"), QString::fromLatin1(kUtf8TextType)};
    if (hasRawBytes())
        list.append(QString::fromLatin1(kMimeType));
    return list;
}

bool ClipboardContent::hasFormat(const QString& mimeType) const {
    return mimeType == QLatin1String("text/plain") || mimeType == QLatin1String(kUtf8TextType) ||
           (hasRawBytes() && mimeType == QLatin1String(kMimeType));
}

// The text is made in the form asked for: another program asks for bytes (UTF-8), a paste
// here for a string.
QVariant ClipboardContent::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == QLatin1String("text/plain") || mimeType == QLatin1String(kUtf8TextType)) {
        if (type.id() == QMetaType::QByteArray)
            return toUtf8(bytes_);
        return toText(bytes_);
    }
    if (hasRawBytes() && mimeType == QLatin1String(kMimeType)) {
        QByteArray raw(qsizetype(bytes_.length()), Qt::Uninitialized);
        bytes_.copy(raw.data());
        return raw;
    }
    return {};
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
