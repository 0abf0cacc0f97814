// Memo's window and input: its creation, what the core reports, the view and the scroll bars,
// word wrap, the caret's blink, the mouse, text dragged over it from other programs (its own
// caret and scrolling; droptarget.cpp takes the drop) and the messages. The keys are in
// memokeys.cpp, the face and the painting in memopaint.cpp. What a key or a click does is
// EditorCore's; which rows and columns are shown, the core's ViewState's.
#include "memo.h"

#include "droptarget.h"
#include "fontsize.h"
#include "startupsteps.h"

#include <algorithm>
#include <chrono>
#include <climits>

#include <windowsx.h>

namespace {

constexpr wchar_t kClassName[] = L"ScrivoraMemo";
constexpr UINT_PTR kBlinkTimer = 1;
constexpr UINT_PTR kDragTimer = 2;
constexpr UINT_PTR kRefineTimer = 3;
constexpr UINT_PTR kDropsTimer = 4;
constexpr UINT_PTR kDropScrollTimer = 5;
constexpr UINT kDragInterval = 50; // ms between the steps of a drag past an edge
// From the first paint to taking drops: OLE's loading and registration take tens of
// milliseconds under Wine, which the window's first answers are not kept waiting for.
constexpr UINT kDropsDelay = 250;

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

} // namespace

Memo::Memo(HWND parent, int id) {
    registerClass();
    core_.setListener(this);
    // No scroll bar styles: scrolled() shows each bar once it has a range, as the system does
    // for any window; made with them, the window would start with two bars only to hide them.
    hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, kClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                            100, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                            GetModuleHandleW(nullptr), nullptr);
    startupStep("editor_window");
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Memo::windowProc));
    chooseFace(fontsize::pixelSize(pointSize_, screenDpi()));
    view_.setListener(this);
    view_.setCell(cell_.cx, cell_.cy);
    scrolled();
    dropTarget_ = new DropTarget(*this);
}

Memo::~Memo() {
    core_.setListener(nullptr);
    view_.setListener(nullptr);
    if (hwnd_)
        DestroyWindow(hwnd_);
    stopDrops();
    dropTarget_->Release();
    if (font_)
        DeleteObject(font_);
}

void Memo::setDocument(Document document) {
    core_.replaceDocument(std::move(document));
}

void Memo::clear() {
    core_.clear();
}

// ----------------------------------------------------------------------------------------
// What the core reports

void Memo::textEdited(const Change& change, std::uint64_t) {
    view_.edited(change);
    view_.revealCaret();
    restartBlink();
    if (OnChange)
        OnChange();
    if (OnSelectionChange)
        OnSelectionChange();
}

void Memo::documentReplaced() {
    view_.documentReplaced();
    restartBlink();
    if (OnChange)
        OnChange();
    if (OnSelectionChange)
        OnSelectionChange();
}

// The rows between the old and the new selection, when there is one, and the caret at both
// places are repainted.
void Memo::selectionMoved(Position oldCaret, Position oldAnchor) {
    const Position caret = core_.caret(), anchor = core_.anchor();
    invalidateCaretCell();
    view_.repaintPositions(oldCaret, oldCaret);
    if (oldCaret != oldAnchor || caret != anchor)
        view_.repaintPositions(std::min({oldCaret, oldAnchor, caret, anchor}),
                               std::max({oldCaret, oldAnchor, caret, anchor}));
    restartBlink();
    if (OnSelectionChange)
        OnSelectionChange();
}

void Memo::revealCaret() {
    view_.revealCaret();
}

void Memo::scrollRows(int rows) {
    view_.scrollRows(rows);
}

void Memo::overwriteModeChanged() {
    restartBlink();
}

// ----------------------------------------------------------------------------------------
// The view (ViewState holds its rules) and the scroll bars

RECT Memo::caretRect() const {
    const ViewState::Box box = view_.caretBox();
    if (box.empty())
        return {};
    return {box.x, box.y, box.x + box.width, box.y + box.height};
}

void Memo::repaintRows(int first, int last) {
    const RECT r{0, first * cell_.cy, view_.width(), (last + 1) * cell_.cy};
    InvalidateRect(hwnd_, &r, FALSE);
}

void Memo::repaintAll() {
    InvalidateRect(hwnd_, nullptr, FALSE);
}

// The bars follow the view: shown once they have a range, the vertical one in steps of the
// first row's byte offset, the horizontal one in columns (never with wrap on). A layout that
// is not settled yet is refined in idle slices.
void Memo::scrolled() {
    if (view_.refining())
        SetTimer(hwnd_, kRefineTimer, 1, nullptr);
    if (syncingBars_)
        return;
    syncingBars_ = true; // setting a bar may resize the client area, which scrolls again
    const ViewState::Bars bars = view_.scrollBars();
    // A bar drawn costs more under Wine than the whole text, so it is drawn again only when
    // its thumb can have moved by a pixel since it was last drawn: a range that grew by a few
    // bytes as the user types is set without drawing.
    const auto set = [this](int bar, const ViewState::Bar& b, bool shown) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (shown) {
            info.nMax = int(std::min<long long>(INT_MAX, (long long)b.range + b.page - 1));
            info.nPage = UINT(b.page);
            info.nPos = b.value;
        }
        SCROLLINFO& drawn = bar == SB_VERT ? drawnVertical_ : drawnHorizontal_;
        if (drawn.cbSize && drawn.nMax == info.nMax && drawn.nPage == info.nPage &&
            drawn.nPos == info.nPos)
            return;
        const long long pixel = ((long long)drawn.nMax + 1) / 1024; // less than a pixel's worth
        const bool unseen = drawn.cbSize && drawn.nPos == info.nPos && drawn.nMax > 0 &&
                            info.nMax > 0 &&
                            std::llabs((long long)drawn.nMax - info.nMax) <= pixel &&
                            std::llabs((long long)drawn.nPage - (long long)info.nPage) <= pixel;
        SetScrollInfo(hwnd_, bar, &info, !unseen);
        if (!unseen)
            drawn = info;
    };
    const int width = view_.width(), height = view_.height();
    set(SB_VERT, bars.vertical, bars.vertical.range > 0);
    set(SB_HORZ, bars.horizontal, bars.horizontalShown);
    if (view_.width() != width || view_.height() != height) {
        // A bar came or went: once more for the new size.
        const ViewState::Bars again = view_.scrollBars();
        set(SB_VERT, again.vertical, again.vertical.range > 0);
        set(SB_HORZ, again.horizontal, again.horizontalShown);
    }
    syncingBars_ = false;
}

// The thumb's place while it is dragged, in 32 bits (the message carries only 16).
int Memo::trackPosition(int bar) const {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_TRACKPOS;
    GetScrollInfo(hwnd_, bar, &info);
    return info.nTrackPos;
}

void Memo::verticalBar(int action) {
    using S = ViewState::Scroll;
    switch (action) {
    case SB_LINEDOWN:
        view_.scroll(S::RowDown);
        break;
    case SB_LINEUP:
        view_.scroll(S::RowUp);
        break;
    case SB_PAGEDOWN:
        view_.scroll(S::PageDown);
        break;
    case SB_PAGEUP:
        view_.scroll(S::PageUp);
        break;
    case SB_TOP:
        view_.scroll(S::ToStart);
        break;
    case SB_BOTTOM:
        view_.scroll(S::ToEnd);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        view_.setTop(view_.topForBarValue(trackPosition(SB_VERT)));
        break;
    default:
        break;
    }
}

void Memo::horizontalBar(int action) {
    switch (action) {
    case SB_LINERIGHT:
        view_.scrollColumns(1);
        break;
    case SB_LINELEFT:
        view_.scrollColumns(-1);
        break;
    case SB_PAGERIGHT:
        view_.scrollColumns(view_.columns());
        break;
    case SB_PAGELEFT:
        view_.scrollColumns(-view_.columns());
        break;
    case SB_LEFT:
        view_.scrollColumns(-view_.firstColumn());
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        view_.scrollColumns(trackPosition(SB_HORZ) - view_.firstColumn());
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------------------------------
// Drops (droptarget.h): the registration loads OLE, which costs more than the first paint.

IDropTarget* Memo::dropTarget() const {
    return dropTarget_;
}

void Memo::takeDrops() {
    if (!dropsRegistered_ && hwnd_)
        dropsRegistered_ = registerDropTarget(hwnd_, dropTarget_);
}

void Memo::stopDrops() {
    if (dropsRegistered_ && hwnd_)
        revokeDropTarget(hwnd_);
    dropsRegistered_ = false;
    dropTarget_->detach();
}

// The scrolling runs on a timer of its own: how often the system reports the pointer varies.
void Memo::dragOver(POINT client) {
    dropPoint_ = client;
    showDropCaret(view_.positionAtPoint(client.x, client.y));
    POINT past{};
    const bool edge = dropEdge(past);
    if (edge != dropScrolling_ && hwnd_) {
        dropScrolling_ = edge;
        if (edge)
            SetTimer(hwnd_, kDropScrollTimer, kDragInterval, nullptr);
        else
            KillTimer(hwnd_, kDropScrollTimer);
    }
}

void Memo::dragEnded() {
    if (hwnd_ && dropScrolling_)
        KillTimer(hwnd_, kDropScrollTimer);
    dropScrolling_ = false;
    showDropCaret(-1);
}

// The drag's pointer, when it is within a cell of an edge, as a point just past that edge
// (`past`); false when it is at none. Sideways only with wrap off.
bool Memo::dropEdge(POINT& past) const {
    const int width = view_.width(), height = view_.height();
    past = dropPoint_;
    if (dropPoint_.y < cell_.cy)
        past.y = -1;
    else if (dropPoint_.y >= height - cell_.cy)
        past.y = height;
    if (!view_.wrap() && dropPoint_.x < cell_.cx)
        past.x = -1;
    else if (!view_.wrap() && dropPoint_.x >= width - cell_.cx)
        past.x = width;
    return past.x != dropPoint_.x || past.y != dropPoint_.y;
}

// Drawn in paint(), on top of the text and the real caret.
void Memo::showDropCaret(Position pos) {
    if (pos == dropCaret_ || !hwnd_)
        return;
    for (const Position at : {dropCaret_, pos}) {
        const ViewState::Box box = at >= 0 ? view_.caretBox(at, false) : ViewState::Box{};
        if (!box.empty()) {
            const RECT r{box.x, box.y, box.x + box.width, box.y + box.height};
            InvalidateRect(hwnd_, &r, FALSE);
        }
    }
    dropCaret_ = pos;
}

// ----------------------------------------------------------------------------------------
// Word wrap

void Memo::setWordWrap(bool on) {
    view_.setWrap(on);
}

// ----------------------------------------------------------------------------------------
// Caret blink: the system's blink time between phases; shown at once after every change.

void Memo::restartBlink() {
    blinkOn_ = true;
    if (!hwnd_)
        return;
    const UINT time = GetCaretBlinkTime();
    if (focused_ && time != 0 && time != INFINITE)
        SetTimer(hwnd_, kBlinkTimer, time, nullptr);
    else
        KillTimer(hwnd_, kBlinkTimer);
    invalidateCaretCell();
}

// The system's caret follows, never shown: input methods place their windows by it, and tools
// that magnify or read the screen follow it.
void Memo::invalidateCaretCell() {
    const RECT r = caretRect();
    if (focused_)
        SetCaretPos(r.left, r.top);
    if (r.right > r.left) {
        const RECT cell{r.left, r.top, r.left + cell_.cx, r.bottom};
        InvalidateRect(hwnd_, &cell, FALSE);
    }
}

// ----------------------------------------------------------------------------------------
// Messages

LRESULT CALLBACK Memo::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* memo = reinterpret_cast<Memo*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return memo ? memo->handle(message, wParam, lParam)
                : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT Memo::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps); // the frame and the scroll bars first, when due
        startupStep("editor_frame");
        paint(dc, ps.rcPaint);
        EndPaint(hwnd_, &ps);
        startupStep("painted");
        if (!dropsAsked_) {
            dropsAsked_ = true;
            SetTimer(hwnd_, kDropsTimer, kDropsDelay, nullptr);
        }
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
    case WM_SIZE:
        view_.resize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;

    // --- Keys
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (keyDown(wParam, lParam, message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0))
            return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (wParam == VK_MENU && core_.altReleased()) {
            swallowAltChar_ = true; // the system may type the same number as a character
            return 0;
        }
        break;
    case WM_CHAR: {
        const auto c = wchar_t(wParam);
        if (swallowAltChar_) {
            swallowAltChar_ = false;
            return 0;
        }
        if (c >= 0xD800 && c < 0xDC00) {
            highSurrogate_ = c;
            return 0;
        }
        char32_t ch = c;
        if (c >= 0xDC00 && c < 0xE000) {
            if (!highSurrogate_)
                return 0;
            ch = 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (c - 0xDC00);
        }
        highSurrogate_ = 0;
        if (ch >= 0x20 && ch != 0x7F) // control characters come as keys
            typeCharacter(ch);
        return 0;
    }

    // --- Focus and the caret
    case WM_SETFOCUS:
        focused_ = true;
        CreateCaret(hwnd_, nullptr, cell_.cx, cell_.cy);
        restartBlink();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        focused_ = false;
        DestroyCaret();
        core_.cancelAltNumber();
        KillTimer(hwnd_, kBlinkTimer);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        if (wParam == kBlinkTimer) {
            blinkOn_ = !blinkOn_;
            invalidateCaretCell();
        } else if (wParam == kDragTimer) {
            // Past an edge: the further outside, the faster the view scrolls; the selection
            // follows.
            view_.scrollTowards(dragPoint_.x, dragPoint_.y);
            core_.dragTo(view_.positionAtPoint(dragPoint_.x, dragPoint_.y));
        } else if (wParam == kDropScrollTimer) {
            POINT past{};
            if (dropCaret_ >= 0 && dropEdge(past)) {
                view_.scrollTowards(past.x, past.y);
                showDropCaret(view_.positionAtPoint(dropPoint_.x, dropPoint_.y));
            } else {
                KillTimer(hwnd_, kDropScrollTimer);
                dropScrolling_ = false;
            }
        } else if (wParam == kDropsTimer) {
            KillTimer(hwnd_, kDropsTimer);
            takeDrops();
        } else if (wParam == kRefineTimer) {
            if (!view_.refine(std::chrono::milliseconds(2)))
                KillTimer(hwnd_, kRefineTimer);
        }
        return 0;

    // --- Mouse
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd_);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        core_.click(view_.positionAtPoint(pt.x, pt.y), wParam & MK_SHIFT);
        dragging_ = true;
        dragPoint_ = pt;
        SetCapture(hwnd_);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!dragging_ || !(wParam & MK_LBUTTON))
            return 0;
        dragPoint_ = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client{};
        GetClientRect(hwnd_, &client);
        if (PtInRect(&client, dragPoint_)) {
            KillTimer(hwnd_, kDragTimer);
            core_.dragTo(view_.positionAtPoint(dragPoint_.x, dragPoint_.y));
        } else {
            SetTimer(hwnd_, kDragTimer, kDragInterval, nullptr);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        dragging_ = false;
        KillTimer(hwnd_, kDragTimer);
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        dragging_ = false;
        KillTimer(hwnd_, kDragTimer);
        return 0;
    case WM_LBUTTONDBLCLK:
        core_.selectWordAt(view_.positionAtPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        dragging_ = false;
        return 0;

    // --- Wheel: rows by whole notches; with Shift, or a sideways wheel, columns; with Ctrl,
    // zoom.
    case WM_MOUSEWHEEL: {
        wheelRemainder_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheelRemainder_ / WHEEL_DELTA;
        wheelRemainder_ -= notches * WHEEL_DELTA;
        if (notches == 0)
            return 0;
        if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
            zoom(notches);
        } else if (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) {
            view_.scrollColumns(-notches * 3);
        } else {
            UINT lines = 3;
            SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
            if (lines == WHEEL_PAGESCROLL)
                lines = UINT(view_.pageRows());
            view_.scrollRows(-notches * int(lines));
        }
        return 0;
    }
    case WM_MOUSEHWHEEL:
        view_.scrollColumns(GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA);
        return 0;

    // --- Scroll bars
    case WM_VSCROLL:
        verticalBar(LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        horizontalBar(LOWORD(wParam));
        return 0;

    case WM_DESTROY:
        stopDrops(); // while the window is still there to revoke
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
