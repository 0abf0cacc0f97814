// The editor's bytes on the clipboard and back. Two formats: the text, each byte mapped
// through the DOS glyph table, for every other program; and the raw bytes under kMimeType,
// which travel unchanged between Scrivora windows.
#pragma once

#include "bytesnapshot.h"
#include "glyphtext.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <string>
#include <string_view>

namespace clipboardtext {

// The private clipboard format: the selected bytes exactly.
inline constexpr const char* kMimeType = glyphtext::kRawBytesFormat;
// The text's UTF-8 under the name GTK programs and Qt's Wayland clipboard look for first.
inline constexpr char kUtf8TextType[] = "text/plain;charset=utf-8";

// Each byte as its glyph's character; every line break (CR LF, LF, lone CR) as "\n", TAB as
// "\t", NUL as a blank. A CR LF split between two runs is still one break.
QString toText(const ByteSnapshot& bytes);
// The same text in UTF-8, made straight from the bytes.
QByteArray toUtf8(const ByteSnapshot& bytes);

// Reads a snapshot as UTF-8 text (see toText) or as its raw bytes a piece at a time, so that
// another program can take a large copy in steps while the window goes on answering, and no
// more than one piece is ever made.
class SnapshotReader {
public:
    enum class Form { Utf8Text, RawBytes };
    SnapshotReader(ByteSnapshot bytes, Form form);

    bool atEnd() const { return run_ == bytes_.runs().size(); }
    // The next piece: what at most `sourceBytes` more of the snapshot's bytes become (at most
    // three bytes each as text).
    QByteArray read(qsizetype sourceBytes);
    // The snapshot's length: as many bytes as the raw form has, and no more than the text has
    // (every byte is at least one byte of UTF-8, but a CR LF is one "\n").
    Position length() const { return bytes_.length(); }

private:
    ByteSnapshot bytes_;
    Form form_;
    std::size_t run_ = 0;    // where the next piece starts: a run,
    std::size_t offset_ = 0; // and a place in it
    bool afterCR_ = false;   // the last byte read was a CR
};

// Text to bytes: "\r\n", "\n" and "\r" become `lineBreak`, "\t" a TAB byte, every other
// character its DOS byte, or "?" when it has none.
std::string fromText(const QString& text, std::string_view lineBreak);

// What Copy and Cut put on the clipboard: a snapshot of the selected bytes, offered as the
// text and as the raw bytes, or as the text alone. Each format is made from the snapshot
// only when it is asked for, by another program through the clipboard or by a paste here,
// and is not kept: a copy of 1 GiB costs nothing until it is pasted, and then only for as
// long as the paste takes.
class ClipboardContent : public QMimeData {
    Q_OBJECT
public:
    enum class Formats { TextAndBytes, TextOnly };
    explicit ClipboardContent(ByteSnapshot bytes, Formats formats = Formats::TextAndBytes);

    const ByteSnapshot& bytes() const { return bytes_; }
    bool hasRawBytes() const { return formats_ == Formats::TextAndBytes; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    ByteSnapshot bytes_;
    Formats formats_;
};

// The bytes a paste of `mime` inserts: its raw bytes when it has them, else its text through
// fromText(). Empty when it has neither.
QByteArray fromMimeData(const QMimeData& mime, std::string_view lineBreak);

} // namespace clipboardtext
