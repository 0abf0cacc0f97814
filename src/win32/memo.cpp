// The control paints backgrounds first and then each visible row's glyphs in one
// ExtTextOutW call whose advances are all one cell wide, so a face's own widths never shift
// the grid. A TAB fills its cells with blanks; line terminators take none.
#include "memo.h"

#include "dosglyphs.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"ScrivoraMemo";

void registerClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = DefWindowProcW; // replaced per window once it knows its Memo
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);
    registered = true;
}

// The folder of the running program, where the package puts the console font.
std::wstring programFolder() {
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    name.resize(n);
    return name.substr(0, name.find_last_of(L"\\/") + 1);
}

// The console font beside the program, when it is a usable one of at least 256 glyphs.
std::unique_ptr<psffont::BitmapFont> loadVgaFont() {
    std::string path;
    try {
        path = std::filesystem::path(programFolder() + L"default8x16.psf.gz").string();
    } catch (const std::exception&) {
        return nullptr; // a folder name the system's code page cannot spell
    }
    std::optional<psffont::BitmapFont> font = psffont::load(path);
    if (!font || font->glyphCount < 256)
        return nullptr;
    return std::make_unique<psffont::BitmapFont>(std::move(*font));
}

// The glyph the console font draws for a byte: through its Unicode table, or at the byte's
// own place when it has none.
int glyphOf(const psffont::BitmapFont& font, std::uint8_t byte) {
    const auto found = font.glyphOf.find(dosglyphs::toUnicode(byte));
    return found != font.glyphOf.end() ? found->second : byte;
}

// The glyphs of bytes 0..255 side by side in a one-bit bitmap: a font pixel is a 0 bit, which
// a copy to the screen paints in the text colour, and the rest the background colour.
HBITMAP glyphStrip(const psffont::BitmapFont& font) {
    const int width = 256 * font.width;
    const int stride = (width + 15) / 16 * 2; // rows of whole 16-bit words
    std::vector<std::uint8_t> bits(std::size_t(stride) * std::size_t(font.height), 0xFF);
    for (int byte = 0; byte < 256; ++byte) {
        const int glyph = glyphOf(font, std::uint8_t(byte));
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < font.width; ++x)
                if (font.pixel(glyph, x, y)) {
                    const int px = byte * font.width + x;
                    bits[std::size_t(y * stride + px / 8)] &= std::uint8_t(~(0x80 >> (px % 8)));
                }
    }
    return CreateBitmap(width, font.height, 1, 1, bits.data());
}

} // namespace

Memo::Memo(HWND parent, int id) {
    registerClass();
    hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                            100, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Memo::windowProc));
    chooseFace(16);
    top_ = core_.layout().first();
}

Memo::~Memo() {
    if (hwnd_)
        DestroyWindow(hwnd_);
    if (font_)
        DeleteObject(font_);
    if (glyphStrip_)
        DeleteObject(glyphStrip_);
}

void Memo::setDocument(Document document) {
    core_.replaceDocument(std::move(document));
    top_ = core_.layout().first();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Memo::clear() {
    core_.clear();
    top_ = core_.layout().first();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// A fixed-pitch outline face of the given cell height. "Dos Chars", where it is installed,
// holds the DOS glyphs at their code page 437 places' Unicode points.
void Memo::chooseFace(int pixelHeight) {
    if (font_)
        DeleteObject(font_);
    const auto make = [&](const wchar_t* face) {
        return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                           FIXED_PITCH | FF_MODERN, face);
    };
    HDC dc = GetDC(hwnd_);
    wchar_t chosen[LF_FACESIZE] = {};
    font_ = make(L"Dos Chars");
    HGDIOBJ old = SelectObject(dc, font_);
    GetTextFaceW(dc, LF_FACESIZE, chosen);
    if (std::wstring(chosen) != L"Dos Chars") {
        SelectObject(dc, old);
        DeleteObject(font_);
        font_ = make(L"Courier New");
        old = SelectObject(dc, font_);
        GetTextFaceW(dc, LF_FACESIZE, chosen);
    }
    faceName_ = chosen;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    cell_ = {std::max<LONG>(1, metrics.tmAveCharWidth), std::max<LONG>(1, metrics.tmHeight)};
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);

    vga_.reset();
    if (glyphStrip_)
        DeleteObject(glyphStrip_);
    glyphStrip_ = nullptr;
    if (faceName_ == L"Dos Chars")
        return;
    vga_ = loadVgaFont();
    if (!vga_)
        return;
    glyphStrip_ = glyphStrip(*vga_);
    scale_ = std::max(1, int(std::lround(double(pixelHeight) / vga_->height)));
    cell_ = {vga_->width * scale_, vga_->height * scale_};
    faceName_ = L"default8x16.psf.gz";
}

void Memo::scrollRows(int rows) {
    const TextLayout& layout = core_.layout();
    for (; rows > 0 && layout.next(top_); --rows) {
    }
    for (; rows < 0 && layout.prev(top_); ++rows) {
    }
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Memo::paint(HDC dc, const RECT& dirty) {
    const HBRUSH background = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &dirty, background);
    DeleteObject(background);
    const HGDIOBJ oldFont = SelectObject(dc, font_);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int columns = client.right / cell_.cx + 1;
    std::wstring glyphs;
    std::string bytes; // the same cells as bytes, for the console font
    std::vector<INT> advances;
    const TextLayout& layout = core_.layout();
    const Document& document = core_.document();
    VisualLine row = top_;
    for (int y = 0; y < client.bottom; y += cell_.cy) {
        if (y + cell_.cy > dirty.top && y < dirty.bottom) {
            glyphs.clear();
            bytes.clear();
            Column col = 0;
            for (Position pos = row.start; pos < row.end && col < columns; ++pos) {
                const std::uint8_t byte = document.at(pos);
                const Column next = textlayout::columnAfter(col, byte);
                if (byte == '\t') {
                    glyphs.append(std::size_t(next - col), L' ');
                    bytes.append(std::size_t(next - col), ' ');
                } else {
                    glyphs += wchar_t(dosglyphs::toUnicode(byte));
                    bytes += char(byte);
                }
                col = next;
            }
            if (vga_) {
                drawRow(dc, y, bytes);
            } else {
                advances.assign(glyphs.size(), cell_.cx);
                ExtTextOutW(dc, 0, y, 0, nullptr, glyphs.data(), UINT(glyphs.size()),
                            advances.data());
            }
        }
        if (!layout.next(row))
            break;
    }
    SelectObject(dc, oldFont);
}

// Each cell a copy of its glyph from the strip, every font pixel a square of scale_ pixels.
void Memo::drawRow(HDC dc, int y, const std::string& bytes) {
    const HDC strip = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(strip, glyphStrip_);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int glyph = static_cast<unsigned char>(bytes[i]);
        StretchBlt(dc, int(i) * cell_.cx, y, cell_.cx, cell_.cy, strip, glyph * vga_->width, 0,
                   vga_->width, vga_->height, SRCCOPY);
    }
    SelectObject(strip, old);
    DeleteDC(strip);
}

LRESULT CALLBACK Memo::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* memo = reinterpret_cast<Memo*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return memo ? memo->handle(message, wParam, lParam)
                : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Memo::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        paint(dc, ps.rcPaint);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT client{};
        GetClientRect(hwnd_, &client);
        paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT
    case WM_MOUSEWHEEL:
        scrollRows(-GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_NCDESTROY: {
        const HWND hwnd = hwnd_;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}
