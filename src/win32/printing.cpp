/*
 * Prints a document as one printer job. PrinterJob owns the printer's device context and the job's
 * start, pages and end. RowPainter draws one row of byte cells in the chosen face. printDocument
 * scales the screen cell to the printer, fits columns and rows to the printable area, and lets
 * PrintLayout cut the document into rows, opening a new page whenever a row's page changes. Any
 * exit before end(), by a throw or a cancel, leaves the destructors to close an open page and
 * withdraw the job.
 */
#include "printing.h"

#include "gdiface.h"
#include "glyphtext.h"
#include "latebinding.h"
#include "messagetexts.h"
#include "printlayout.h"
#include "scrivoraerror.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include <winspool.h>

namespace {

// The printer's device context for as long as this lives, with the job's state.
class PrinterJob {
public:
    PrinterJob(const std::wstring& printer, const std::wstring& title,
               const std::wstring& outputFile) {
        dc_ = CreateDCW(L"WINSPOOL", printer.c_str(), nullptr, nullptr);
        if (!dc_)
            throw ScrivoraError(messagetexts::CannotStartPrinting);
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = title.c_str();
        info.lpszOutput = outputFile.empty() ? nullptr : outputFile.c_str();
        // The constructor is failing, so the destructor will not run, and the DC is freed here
        // instead.
        if (StartDocW(dc_, &info) <= 0) {
            DeleteDC(dc_);
            throw ScrivoraError(messagetexts::CannotStartPrinting);
        }
    }
    // Closes what the job left open: first a page still started, then a document that end() never
    // reached, which is withdrawn rather than printed.
    ~PrinterJob() {
        if (inPage_)
            EndPage(dc_);
        if (!ended_)
            AbortDoc(dc_);
        DeleteDC(dc_);
    }
    PrinterJob(const PrinterJob&) = delete;
    PrinterJob& operator=(const PrinterJob&) = delete;

    HDC dc() const { return dc_; }
    void startPage() {
        if (StartPage(dc_) <= 0)
            throw ScrivoraError(messagetexts::PrintingFailed);
        inPage_ = true;
    }
    void endPage() {
        // Cleared before EndPage, so the destructor does not call EndPage again after a failing
        // EndPage.
        inPage_ = false;
        if (EndPage(dc_) <= 0)
            throw ScrivoraError(messagetexts::PrintingFailed);
    }
    void end() {
        // Set before EndDoc, so that once EndDoc has been tried the destructor does not also abort
        // the job.
        ended_ = true;
        if (EndDoc(dc_) <= 0)
            throw ScrivoraError(messagetexts::PrintingFailed);
    }

private:
    HDC dc_ = nullptr;
    bool inPage_ = false;
    bool ended_ = false;
};

// Draws rows of cells in the face: the console font's glyphs as one bitmap a row, stretched
// to the printer's cell, or the outline face's characters one cell apart.
class RowPainter {
public:
    RowPainter(HDC dc, const PrintFace& face, SIZE cell) : dc_(dc), face_(face), cell_(cell) {
        if (face.vga) {
            for (int b = 0; b < 256; ++b)
                glyph_[b] = vgaGlyph(*face.vga, std::uint8_t(b));
        } else {
            // For the outline face, a font as tall as the printer's cell stays selected into the
            // DC until the destructor puts the old object back.
            font_ = createCellFont(cell.cy, face.outlineName, DEFAULT_QUALITY);
            old_ = SelectObject(dc, font_);
        }
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
    }
    ~RowPainter() {
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
    }
    RowPainter(const RowPainter&) = delete;
    RowPainter& operator=(const RowPainter&) = delete;

    // `cells` holds a byte a cell (a TAB's cells are blanks).
    void draw(int y, std::string_view cells) {
        if (cells.empty())
            return;
        if (face_.vga)
            drawBitmaps(y, cells);
        else
            drawText(y, cells);
    }

private:
    void drawText(int y, std::string_view cells) {
        text_.clear();
        for (const char c : cells)
            text_ += c == '\t' ? L' ' : wchar_t(glyphtext::character(std::uint8_t(c)));
        // Every character advances exactly one cell, whatever the font's own widths, so the
        // columns line up with the layout.
        advances_.assign(text_.size(), cell_.cx);
        ExtTextOutW(dc_, 0, y, 0, nullptr, text_.c_str(), UINT(text_.size()), advances_.data());
    }

    void drawBitmaps(int y, std::string_view cells) {
        const psffont::BitmapFont& f = *face_.vga;
        const int width = int(cells.size()) * f.width;
        // For 80 cells of 8 pixels, a width of 640 bits gives a stride of (640 + 31) / 32 * 4 = 80
        // bytes; 90 bits round up to 12 bytes.
        const int stride = (width + 31) / 32 * 4; // DIB rows are whole 32-bit words
        bits_.assign(std::size_t(stride) * std::size_t(f.height), 0);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] == '\t')
                continue;
            const int glyph = glyph_[std::uint8_t(cells[i])];
            for (int gy = 0; gy < f.height; ++gy)
                for (int gx = 0; gx < f.width; ++gx)
                    if (f.pixel(glyph, gx, gy)) {
                        const int px = int(i) * f.width + gx;
                        // Bits are set most significant first: pixel px = 11 lands in byte 1 as
                        // 0x80 >> 3 = 0x10.
                        bits_[std::size_t(gy * stride + px / 8)] |= std::uint8_t(0x80 >> (px % 8));
                    }
        }
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[2];
        } info{};
        info.header.biSize = sizeof info.header;
        info.header.biWidth = width;
        info.header.biHeight = -f.height; // top row first
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.header.biCompression = BI_RGB;
        info.colours[0] = {255, 255, 255, 0}; // paper
        info.colours[1] = {0, 0, 0, 0};       // ink
        // The row is built at the font's own size and stretched to the printer's cells; unset
        // bits, tabs included, take colour 0, the paper.
        StretchDIBits(dc_, 0, y, int(cells.size()) * cell_.cx, cell_.cy, 0, 0, width, f.height,
                      bits_.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    }

    HDC dc_;
    const PrintFace& face_;
    SIZE cell_;
    int glyph_[256] = {};
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::wstring text_;
    std::vector<INT> advances_;
    std::vector<std::uint8_t> bits_;
};

} // namespace

std::wstring defaultPrinterName() {
    DWORD size = 0;
    const auto defaultPrinter = LATE_BOUND(L"winspool.drv", GetDefaultPrinterW);
    // The first call has no buffer and only reports the size needed, terminator included; zero
    // means no default printer.
    defaultPrinter(nullptr, &size);
    if (size == 0)
        return {};
    std::wstring name(size, L'\0');
    if (!defaultPrinter(name.data(), &size))
        return {};
    name.resize(name.find(L'\0'));
    return name;
}

bool printDocument(const Document& doc, const PrintFace& face, const std::wstring& printer,
                   const std::wstring& title, const PrintProgress& progress,
                   const std::wstring& outputFile) {
    PrinterJob job(printer, title, outputFile);
    const HDC dc = job.dc();
    // On a 600 dpi printer the scale is 6.25, so an 8×16 screen cell becomes 50×100 printer
    // pixels; max keeps each side at least one pixel.
    const double scale = GetDeviceCaps(dc, LOGPIXELSY) / 96.0;
    const SIZE cell{std::max(1L, std::lround(face.cell.cx * scale)),
                    std::max(1L, std::lround(face.cell.cy * scale))};
    // A printable width of 4800 pixels in 50-pixel cells gives 96 columns; a page smaller than one
    // cell still gets one column and one row.
    const Column columns = std::max(1, GetDeviceCaps(dc, HORZRES) / int(cell.cx));
    const int rows = std::max(1, GetDeviceCaps(dc, VERTRES) / int(cell.cy));
    RowPainter painter(dc, face, cell);

    // At least 1, so an empty document never divides by zero in the progress share.
    const double total = double(std::max<Position>(1, doc.length()));
    PrintLayout layout(doc, {columns, rows});
    PrintLayout::Row row;
    // page starts at -1, so the first row opens a page without ending one.
    for (std::int64_t page = -1; layout.next(row);) {
        if (row.page != page) {
            if (page >= 0) {
                job.endPage();
                // Between pages the progress is told, and a cancel withdraws the job.
                if (progress && !progress(row.page, double(row.start) / total))
                    return false;
            }
            job.startPage();
            page = row.page;
        }
        painter.draw(row.row * int(cell.cy), row.cells);
    }
    job.endPage();
    job.end();
    return true;
}
