/*
 * Asks for a line number in an input box and moves the caret to the start of the line that
 * lineFromText reads from the answer.
 */
#include "gotoline.h"

#include "inputdialog.h"
#include "linenumber.h"

#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

void goToLine(HWND parent, EditorCore& core) {
    const Document& doc = core.document();
    std::wstring text = std::to_wstring(doc.lineOf(core.caret()).value + 1);
    if (!InputQuery(parent, L"Go to Line",
                    L"Line number (1 to " + std::to_wstring(doc.lineCount().value) + L")", text))
        return;
    if (const std::optional<Line> line = lineFromText(utf8(text), doc.lineCount())) {
        const Position start = doc.lineStart(*line);
        core.setSelection(start, start);
    }
}
