// EditorScrollBars: the editor's two scroll bars following the view and moving it. Their
// ranges, pages and values are the core's (ViewState::scrollBars()); this class sets them on
// Qt's bars and turns the bars' actions and moves back into the view's calls.
#pragma once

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
    QAbstractScrollArea* area_;
    EditorView& view_;
    bool syncing_ = false; // set while update() sets the bars, whose moves then come back
};
