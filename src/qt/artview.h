// The art view: a pane beside the editor that draws its document as an ANSI terminal on a VGA
// text screen (ansipicture.h), in the VGA font at the editor's whole multiple (in whole device
// pixels at any pixel ratio), on black; in the editor's outline font when no console font is
// found. It
// follows every edit (re-reading from the last checkpoint before it) and the editor's
// scrolling; a click on a cell puts the editor's caret on the byte that drew it, and the cell
// the caret's byte drew is framed. Blinking cells blink (without iCE colours) at the VGA rate.
#pragma once

#include "ansipicture.h"
#include "largepages.h"
#include "psffont.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

#include <memory>
#include <optional>

class DosTextEdit;
class QPainter;

class ArtView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ArtView(DosTextEdit* editor, QWidget* parent = nullptr);

    const ansi::Picture& picture() const { return picture_; }
    // The VGA font the picture is drawn in; null when no console font was found.
    const psffont::BitmapFont* font() const { return font_.get(); }
    // The whole multiple the font is drawn at: the editor's.
    int scale() const;
    // A cell's size in pixels at scale().
    QSize cellSize() const;
    // The cell the editor's caret byte drew, when it drew one that still shows.
    std::optional<ansi::CellPosition> caretCell() const { return caretCell_; }
    // The first row shown.
    int topRow() const;
    // Reads what is still to be read of the document now, instead of in slices from the event
    // loop.
    void finishReading();
    // The cell under a viewport point, when it is on the picture.
    std::optional<ansi::CellPosition> cellAt(QPoint viewportPoint) const;

    QSize sizeHint() const override;

signals:
    // The picture is complete again after a change of the document.
    void pictureUpdated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void documentChanged();
    void readSome();
    void followText();
    void followCaret();
    void updateScrollBars();
    // The cells in the editor's outline font, for when no console font was found.
    void paintOutline(QPainter& painter, int left, int rows, bool* sawBlink);

    DosTextEdit* editor_;
    std::shared_ptr<const psffont::BitmapFont> font_;
    LargePageMemory memory_; // the picture's rows: megabytes written at once
    ansi::Picture picture_;
    bool needSync_ = true;
    QTimer readTimer_;
    QTimer blinkTimer_;
    bool blinkVisible_ = true;
    std::optional<ansi::CellPosition> caretCell_;
    QImage frame_; // the rows in view, drawn again on each paint into the same pixels
};
