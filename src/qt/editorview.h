// EditorView: the Qt side of which part of the document the editor shows. The rules (the
// first row and column, keeping them through edits, the caret brought into view, rows mapped
// to byte offsets and back) are the core's ViewState; this class tells it the viewport's and
// the cell's size, turns its reports into repaints of the viewport and a call for the scroll
// bars to follow (EditorScrollBars), and runs the layout's idle refinement on a timer.
#pragma once

#include "editorcore.h"
#include "glyphpainter.h"
#include "viewstate.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

#include <functional>

class QAbstractScrollArea;

class EditorView final : private ViewState::Listener {
public:
    // Shows the editor `core` in `area`'s viewport.
    EditorView(QAbstractScrollArea* area, EditorCore& core);
    EditorView(const EditorView&) = delete;
    EditorView& operator=(const EditorView&) = delete;

    ViewState& state() { return state_; }
    const ViewState& state() const { return state_; }
    const EditorCore& core() const { return state_.core(); }
    const Document& document() const { return state_.document(); }
    const TextLayout& layout() const { return state_.layout(); }

    // --- The cell: column c is drawn at c * cell().width
    const glyphpainter::CellMetrics& cell() const { return cell_; }
    // After the font changed: the rows and the wrap width follow, the first row stays and the
    // caret stays in view.
    void setCell(const glyphpainter::CellMetrics& cell);
    // After the viewport changed size.
    void resized();

    // The position nearest to a point of the viewport (rows above and below it included).
    Position positionAt(QPoint point) const { return state_.positionAtPoint(point.x(), point.y()); }
    // The caret's cell in the viewport; null when it is off screen. A thin bar at the cell's
    // left edge, or in overwrite mode the whole cell. The second form: were the caret at `pos`.
    QRect caretRect() const { return caretRect(core().caret()); }
    QRect caretRect(Position pos) const;

    // `scrolled` is called after every change of the first row or column, or of what they
    // can reach, for the scroll bars to follow.
    void setScrolled(std::function<void()> scrolled) { scrolled_ = std::move(scrolled); }

private:
    void repaintRows(int first, int last) override;
    void repaintAll() override;
    void scrolled() override;
    void refineLayout();

    QAbstractScrollArea* area_;
    ViewState state_;
    std::function<void()> scrolled_;
    glyphpainter::CellMetrics cell_;
    // Puts exact rows in place of provisional ones (far into a long wrapped line) in idle
    // slices, and shows them.
    QTimer refineTimer_;
    Column wrapWidth_ = 0; // the layout's wrap width when the view last looked
};
