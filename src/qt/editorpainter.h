// EditorPainter: paints the editor's visible rows on its grid of cells. Per row the
// selection's background comes first, then each byte's glyph, copied from a glyph atlas to
// column * cell width; the caret last.
#pragma once

#include "document.h"
#include "glyphpainter.h"
#include "textlayout.h"

class EditorView;
class QPainter;
class QPalette;
class QRect;

class EditorPainter {
public:
    // Paints `area` of the view's viewport, with the bytes [selStart, selEnd) selected; the
    // caret too when `caret` is set.
    // `face` draws the glyphs, in the view's cells.
    void paint(QPainter& painter, const QRect& area, const EditorView& view,
               const dosface::Face& face, Position selStart, Position selEnd,
               const QPalette& palette, qreal devicePixelRatio, bool caret);
    // Forgets the glyphs drawn so far, after the font or the screen changed.
    void clearGlyphs() { glyphs_.clear(); }

private:
    void paintRow(QPainter& p, const EditorView& view, const VisualLine& vl, int y,
                  Position selStart, Position selEnd, glyphpainter::GlyphAtlas& normal,
                  glyphpainter::GlyphAtlas& selected, const QColor& highlight);

    glyphpainter::GlyphCache glyphs_;
};
