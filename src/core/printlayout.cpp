#include "printlayout.h"

#include "textlayout.h"

#include <algorithm>

PrintLayout::PrintLayout(const Document& document, PageSize page)
    : doc_(document), columns_(std::max<Column>(1, page.columns)), rows_(std::max(1, page.rows)),
      pos_(document.lineStart(Line(0))), lineEnd_(document.lineEnd(Line(0))) {}

bool PrintLayout::next(Row& row) {
    if (done_)
        return false;
    if (index_ > 0 && pos_ == lineEnd_) { // the row before ended its line
        ++line_;
        if (line_ >= doc_.lineCount()) {
            done_ = true;
            return false;
        }
        pos_ = doc_.lineStart(line_);
        lineEnd_ = doc_.lineEnd(line_);
    }
    row.start = pos_;
    row.cells.clear();
    Column col = 0;
    bool full = false;
    while (!full && pos_ < lineEnd_) {
        const std::string_view chunk = doc_.chunk(pos_);
        const auto n = std::size_t(std::min<Position>(Position(chunk.size()), lineEnd_ - pos_));
        if (n == 0) { // past the end: the document changed under the walk
            lineEnd_ = pos_;
            break;
        }
        std::size_t i = 0;
        for (; i < n; ++i) {
            const auto b = std::uint8_t(chunk[i]);
            const Column next = textlayout::columnAfter(col, b);
            // Requiring col > 0 puts at least one byte on every row.
            if (next > columns_ && col > 0) {
                full = true;
                break;
            }
            row.cells.append(std::size_t(next - col), char(b));
            col = next;
        }
        pos_ += Position(i);
    }
    row.end = pos_;
    row.page = index_ / rows_;
    row.row = int(index_ % rows_);
    ++index_;
    return true;
}
