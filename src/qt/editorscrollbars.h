// EditorScrollBars: the editor's two scroll bars following the view (EditorView) and moving
// it: the bars' ranges, pages and values from the first row and column, and the bars' actions
// and moves back into the view.
#pragma once

#include "position.h"

class EditorView;
class QAbstractScrollArea;

class EditorScrollBars {
public:
    EditorScrollBars(QAbstractScrollArea* area, EditorView& view);
    EditorScrollBars(const EditorScrollBars&) = delete;
    EditorScrollBars& operator=(const EditorScrollBars&) = delete;

    // The bars set from the view, after it scrolled or what it can reach changed.
    void update();
    // An action of the vertical bar (QAbstractSlider::SliderAction).
    void actionTriggered(int action);
    // A bar's value moved (by the user dragging it, or by update()).
    void moved(bool horizontal);

private:
    int valueForTop(Position top);
    Position topForValue(int value);

    QAbstractScrollArea* area_;
    EditorView& view_;
    bool syncing_ = false; // set while update() sets the bars, whose moves then come back
};
