// PrintLayout: how a document falls on printed pages of a fixed size in cells, the one walk
// both printers draw from. It reads the document a row at a time and never holds more than
// a row, so a document of any size prints in constant memory.
//
// Rows: every line of the document (as the document counts lines: LF, CR LF and a lone CR
// each end one) starts a new row; its terminator takes no cell, and an empty line is an empty
// row. A line wider than the page goes on over the rows below: a row ends before the first
// byte whose cells would pass the page's right edge, so a TAB that does not fit moves whole
// to the next row and counts its cells from column 0 there. A row always takes at least one
// byte, so on a page narrower than a TAB the TAB still goes on its row (and is clipped by the
// paper). Cells are counted as the editor counts them (textlayout::columnAfter).
//
// Pages: a page holds `rows` rows; the next page starts only when a row follows, so a
// document of N rows takes ceil(N / rows) pages, and an empty document one blank page.
#pragma once

#include "document.h"

#include <cstdint>
#include <string>

class PrintLayout {
public:
    // The size of a page in cells; values below 1 are taken as 1.
    struct PageSize {
        Column columns = 1;
        int rows = 1;
    };

    // One printed row.
    struct Row {
        std::int64_t page = 0; // from 0
        int row = 0;           // on its page, from the top
        // The document's bytes [start, end) are drawn on it, the first one in column 0.
        Position start = 0;
        Position end = 0;
        // One byte a cell, from column 0: each byte in its cell, a TAB's cells each holding
        // the TAB byte, to be left blank.
        std::string cells;
    };

    // `document` must stay unchanged while rows are taken.
    PrintLayout(const Document& document, PageSize page);

    // The next row in `row`; false (and `row` unchanged) after the last.
    bool next(Row& row);

private:
    const Document& doc_;
    Column columns_;
    int rows_;
    Line line_{0};     // the line the next row is on
    Position pos_ = 0; // the first byte of the next row
    Position lineEnd_ = 0;
    std::int64_t index_ = 0; // the rows given so far
    bool done_ = false;
};
