// The editor's bytes on the clipboard and back. Two formats: the text, each byte mapped
// through the DOS glyph table, for every other program; and the raw bytes under kMimeType,
// which travel unchanged between Scrivora windows.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

class QMimeData;

namespace clipboardtext {

// The private clipboard format: the selected bytes exactly.
inline constexpr char kMimeType[] = "application/x-scrivora-bytes";

// Each byte as its glyph's character; every line break (CR LF, LF, lone CR) as "\n", TAB as
// "\t", NUL as a blank.
QString toText(std::string_view bytes);

// Text to bytes: "\r\n", "\n" and "\r" become `lineBreak`, "\t" a TAB byte, every other
// character its DOS byte, or "?" when it has none.
std::string fromText(const QString& text, std::string_view lineBreak);

// A clipboard content holding `bytes` in both formats.
QMimeData* toMimeData(const QByteArray& bytes);

// The bytes a paste of `mime` inserts: its raw bytes when it has them, else its text through
// fromText(). Empty when it has neither.
QByteArray fromMimeData(const QMimeData& mime, std::string_view lineBreak);

} // namespace clipboardtext
