// The clipboard's text both ways. Bytes to text: one character per byte but for the second
// half of a CR LF, the UTF-8 made straight from the bytes equal to the text's own, whatever
// runs the bytes come in; and back, every byte but a line break and NUL comes back as it was.
// Text to bytes, from any string another program may offer (lone surrogates included): one
// byte per character (a line break as asked), and the text of those bytes, pasted again,
// gives bytes of the same text. (Not always the same bytes: the glyph of LF, U+25D9, pastes
// as an LF byte, which reads back as a line break.)
#include "clipboardtext.h"
#include "fuzzcheck.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

using namespace clipboardtext;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the line break the paste uses.
    static constexpr std::string_view kBreaks[] = {"\r\n", "\n", "\r"};
    const std::string_view lineBreak = kBreaks[data[0] % 3];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const QString text = toText(ByteSnapshot(bytes));
    FUZZ_CHECK(text.size() <= qsizetype(bytes.size()));
    FUZZ_CHECK(toUtf8(ByteSnapshot(bytes)) == text.toUtf8());
    const std::string back = fromText(text, lineBreak);
    // Without line breaks and NUL (a blank on the clipboard), the bytes come back unchanged.
    if (bytes.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos)
        FUZZ_CHECK(back == bytes);
    // With them, every line break (CR LF, LF, lone CR) becomes the paste's.
    std::string expected;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the LF that follows stands for the pair
        if (c == '\r' || c == '\n')
            expected += lineBreak;
        else
            expected += c == '\0' ? ' ' : c;
    }
    FUZZ_CHECK(back == expected);

    // Any text: the input as UTF-16.
    const QString other(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));
    const std::string pasted = fromText(other, lineBreak);
    FUZZ_CHECK(pasted.size() <= std::size_t(other.size()) * lineBreak.size());
    const QString shown = toText(ByteSnapshot(pasted));
    FUZZ_CHECK(toText(ByteSnapshot(fromText(shown, lineBreak))) == shown);
    return 0;
}
