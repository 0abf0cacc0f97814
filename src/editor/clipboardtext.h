// The editor's bytes as text for the clipboard, and clipboard text back to bytes, through
// the DOS glyph table. Only the clipboard's text form goes through here; between Scrivora
// windows the raw bytes travel unchanged under kMimeType.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace clipboardtext {

// The private clipboard format: the selected bytes exactly.
inline constexpr char kMimeType[] = "application/x-scrivora-bytes";

// Each byte as its glyph's character; every line break (CR LF, LF, lone CR) as "\n", TAB as
// "\t", NUL as a blank.
QString toText(std::string_view bytes);

// Text to bytes: "\r\n", "\n" and "\r" become `lineBreak`, "\t" a TAB byte, every other
// character its DOS byte, or "?" when it has none.
std::string fromText(const QString& text, std::string_view lineBreak);

} // namespace clipboardtext
