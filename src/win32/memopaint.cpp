// Memo's face and painting: the face of the cells (an outline face, or the VGA face grown by
// whole multiples), its size and zoom, and what WM_PAINT draws.
//
// The control paints each visible row's background (the selection's cells in the system's
// highlight colour) and then its glyphs: with the VGA face as runs of its bitmaps put together
// in memory and drawn with one call each, with an outline face in runs drawn by ExtTextOutW with
// advances all one cell wide, so a face's own widths never shift the grid; the caret goes on top. A
// TAB fills its cells with blanks; line terminators take none. Which rows and columns are shown is
// the core's ViewState's; what a key or a click does, EditorCore's.
#include "memo.h"

#include "dosglyphs.h"
#include "fontsize.h"
#include "gdiface.h"
#include "startupsteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

RGBQUAD quad(COLORREF c) {
    return {GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

// Draws `bytes` as the console font's glyphs (`glyphs` holds each byte's) in a row of cells
// from (x, y), every font pixel a square of `scale` pixels: the run's one-bit bitmap is put
// together in `bits` and drawn with one call, font pixels in `text` and the rest in
// `background`. One call a run, not one a cell: under Wine every GDI call costs about as much
// as putting a whole row together.
void drawGlyphs(HDC dc, int x, int y, const psffont::BitmapFont& font, const int* glyphs, int scale,
                std::string_view bytes, COLORREF text, COLORREF background,
                std::vector<std::uint8_t>& bits) {
    const int w = font.width, h = font.height, n = int(bytes.size());
    const std::size_t stride = std::size_t(n * w + 31) / 32 * 4; // rows of whole 32-bit words
    const std::size_t perRow = std::size_t(font.bytesPerRow());
    bits.assign(stride * std::size_t(h), 0);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* glyph =
            font.bitmaps.data() +
            std::size_t(glyphs[static_cast<unsigned char>(bytes[std::size_t(i)])]) *
                std::size_t(h) * perRow;
        for (int row = 0; row < h; ++row) {
            const std::uint8_t* in = glyph + std::size_t(row) * perRow;
            std::uint8_t* out = bits.data() + std::size_t(row) * stride;
            if (w % 8 == 0) {
                std::memcpy(out + std::size_t(i * w / 8), in, perRow);
                continue;
            }
            for (int px = 0; px < w; ++px)
                if ((in[px / 8] >> (7 - px % 8)) & 1) {
                    const int at = i * w + px;
                    out[at / 8] |= std::uint8_t(0x80 >> (at % 8));
                }
        }
    }
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = n * w;
    info.header.biHeight = -h; // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colours[0] = quad(background);
    info.colours[1] = quad(text);
    StretchDIBits(dc, x, y, n * w * scale, h * scale, 0, 0, n * w, h, bits.data(),
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
}

// ----------------------------------------------------------------------------------------
// The face

int CALLBACK faceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one is enough
}

// Whether a face of that name is installed. Asked of the font list: a font made of a face that
// is missing would load the face the system puts in its place.
bool faceInstalled(HDC dc, const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExW(dc, &wanted, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

} // namespace

// The face for a cell height: "Dos Chars" where it is installed (it holds the DOS glyphs at
// their code page 437 places' Unicode points); else the VGA console font beside the program,
// at a whole multiple of its size; else a fixed-pitch outline face.
void Memo::chooseFace(int pixelHeight) {
    if (pixelHeight == pixelHeight_)
        return; // the face in use, at that size already
    pixelHeight_ = pixelHeight;
    if (font_)
        DeleteObject(font_);
    font_ = nullptr;
    HDC dc = GetDC(hwnd_);
    const bool dosChars = faceInstalled(dc, L"Dos Chars");
    startupStep("dos_chars_lookup");
    if (dosChars) {
        vga_.reset();
    } else if (!vga_) {
        vga_ = loadVgaFont();
        startupStep("console_font");
        if (vga_) {
            for (int byte = 0; byte < 256; ++byte)
                glyphOfByte_[byte] = vgaGlyph(*vga_, std::uint8_t(byte));
            startupStep("glyph_table");
        }
    }
    if (vga_) {
        ReleaseDC(hwnd_, dc);
        scale_ = std::max(1, int(std::lround(double(pixelHeight) / vga_->height)));
        cell_ = {vga_->width * scale_, vga_->height * scale_};
        faceName_ = L"default8x16.psf.gz";
        return;
    }
    font_ = createCellFont(pixelHeight, dosChars ? L"Dos Chars" : L"Courier New",
                           NONANTIALIASED_QUALITY);
    const HGDIOBJ old = SelectObject(dc, font_);
    wchar_t chosen[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    faceName_ = chosen;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    cell_ = {std::max<LONG>(1, metrics.tmAveCharWidth), std::max<LONG>(1, metrics.tmHeight)};
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
}

double Memo::screenDpi() const {
    const HDC dc = GetDC(hwnd_);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(hwnd_, dc);
    return dpi > 0 ? dpi : 96.0;
}

void Memo::setFontPointSize(int points) {
    pointSize_ = points;
    chooseFace(fontsize::pixelSize(points, screenDpi()));
    // The rows and the wrap width follow the cell; the first row stays, the caret in view.
    view_.setCell(cell_.cx, cell_.cy);
    restartBlink();
}

// The cell a size would draw, without taking it: the VGA face grows by whole multiples.
std::pair<LONG, LONG> Memo::cellFor(int points) const {
    const int px = fontsize::pixelSize(points, screenDpi());
    if (vga_) {
        const int scale = std::max(1, int(std::lround(double(px) / vga_->height)));
        return {vga_->width * scale, vga_->height * scale};
    }
    const HFONT font = createCellFont(px, faceName_, NONANTIALIASED_QUALITY);
    const HDC dc = GetDC(hwnd_);
    const HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    DeleteObject(font);
    return {std::max<LONG>(1, metrics.tmAveCharWidth), std::max<LONG>(1, metrics.tmHeight)};
}

void Memo::zoom(int steps) {
    setFontPointSize(
        fontsize::zoomed(pointSize_, steps, [this](int points) { return cellFor(points); }));
}

// ----------------------------------------------------------------------------------------
// Painting

void Memo::paint(HDC dc, const RECT& dirty) {
    const HBRUSH background = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &dirty, background);
    DeleteObject(background);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const TextLayout& layout = core_.layout();
    VisualLine row = layout.lineAt(view_.top());
    for (int y = 0; y < client.bottom; y += cell_.cy) {
        if (y + cell_.cy > dirty.top && y < dirty.bottom)
            drawRow(dc, y, row);
        if (!layout.next(row))
            break;
    }
    if (const ViewState::Box box =
            dropCaret_ >= 0 ? view_.caretBox(dropCaret_, false) : ViewState::Box{};
        !box.empty()) {
        const RECT r{box.x, box.y, box.x + box.width, box.y + box.height};
        const HBRUSH text = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
        FillRect(dc, &r, text);
        DeleteObject(text);
    }
    if (caretShown()) {
        RECT r = caretRect();
        if (r.right > r.left) {
            if (core_.overwriteMode()) {
                InvertRect(dc, &r); // a block that inverts the cell, so its glyph still shows
            } else {
                const HBRUSH text = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
                FillRect(dc, &r, text);
                DeleteObject(text);
            }
        }
    }
}

// One row: the selection's cells (the line break's own cell too, when it is selected) in the
// highlight colour, then the glyphs, each in the text colour of its cell.
void Memo::drawRow(HDC dc, int y, const VisualLine& vl) {
    const Document& doc = document();
    const TextLayout& layout = core_.layout();
    const Column h = view_.firstColumn();
    const Column cols = view_.columns() + 1;
    const Position ss = core_.selectionStart(), se = core_.selectionEnd();
    const bool hasSel = ss < se && ss <= vl.end && se > vl.start;
    if (hasSel) {
        const Column c0 = layout.columnOf(vl, std::max(ss, vl.start));
        Column c1 = layout.columnOf(vl, std::min(se, vl.end));
        if (se > vl.end && vl.end == vl.lineEnd && vl.lineEnd < doc.length())
            ++c1;
        const Column x0 = std::clamp<Column>(c0 - h, 0, cols);
        const Column x1 = std::clamp<Column>(c1 - h, 0, cols);
        if (x1 > x0) {
            const RECT r{int(x0) * cell_.cx, y, int(x1) * cell_.cx, y + cell_.cy};
            const HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, highlight);
            DeleteObject(highlight);
        }
    }
    auto [pos, col] = layout.seekColumn(vl, h);
    const Position n = std::min<Position>(vl.end - pos, cols + 1);
    if (n <= 0)
        return;
    std::string bytes(std::size_t(n), '\0');
    doc.copy(pos, n, bytes.data());
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);

    // Runs of cells of one colour; a TAB's cells are blanks.
    std::wstring glyphs;
    std::string cells;
    std::vector<INT> advances;
    Column runStart = 0;
    bool runSelected = false;
    const auto flush = [&] {
        if (cells.empty())
            return;
        const COLORREF colour = runSelected ? selectedText : text;
        if (vga_) {
            drawGlyphs(dc, int(runStart) * cell_.cx, y, *vga_, glyphOfByte_, scale_, cells, colour,
                       runSelected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_WINDOW),
                       runBits_);
        } else {
            const HGDIOBJ oldFont = SelectObject(dc, font_);
            SetTextColor(dc, colour);
            SetBkMode(dc, TRANSPARENT);
            advances.assign(glyphs.size(), cell_.cx);
            ExtTextOutW(dc, int(runStart) * cell_.cx, y, 0, nullptr, glyphs.data(),
                        UINT(glyphs.size()), advances.data());
            SelectObject(dc, oldFont);
        }
        glyphs.clear();
        cells.clear();
    };
    for (Position i = 0; i < n && col < h + cols; ++i) {
        const auto b = std::uint8_t(bytes[std::size_t(i)]);
        const Column next = textlayout::columnAfter(col, b);
        const bool sel = hasSel && pos + i >= ss && pos + i < se;
        for (Column c = col; c < next; ++c) {
            if (c < h)
                continue;
            if (cells.empty() || sel != runSelected) {
                flush();
                runStart = c - h;
                runSelected = sel;
            }
            cells += b == '\t' ? ' ' : char(b);
            glyphs += b == '\t' ? L' ' : wchar_t(dosglyphs::toUnicode(b));
        }
        col = next;
    }
    flush();
}
