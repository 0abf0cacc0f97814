// FindBar: the find bar at the bottom of the window, hidden until a user asks for it. A text
// field, whose text is mapped to bytes through the glyph table as typing is, and a "Match
// case" box. Enter selects the next match after the selection, Shift+Enter the previous one;
// Escape hides the bar and gives the keyboard back to the editor. A search longer than one
// step (search.h) goes on step by step between the window's events, shows that it searches,
// and Escape or any change of the text stops it.
#pragma once

#include "altnumber.h"
#include "dostextedit.h"
#include "search.h"

#include <QTimer>
#include <QToolBar>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

class FindBar : public QToolBar {
    Q_OBJECT
public:
    // Runs a piece of the bar's work and shows what error it lets through (the window's
    // dispatcher).
    using Guard = std::function<bool(const std::function<void()>&)>;

    // Searches `edit`'s document; `window` is where Escape is heard.
    FindBar(DosTextEdit* edit, Guard guard, QWidget* window);

    // Shows the bar and puts the keyboard in its field, the text selected.
    void open();
    // Selects the next (previous) match, showing the bar; with an empty field, opens it.
    void findNext();
    void findPrevious();
    // Stops a running search, hides the bar, and gives the keyboard back to the editor.
    void dismiss();

    bool searching() const { return search_.has_value(); }
    // The last search found nothing; the field is marked until its text or the search changes.
    bool notFound() const { return notFound_; }
    QLineEdit* field() const { return field_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(Search::Direction direction);
    void step();
    void stop();
    void setNotFound(bool on);

    DosTextEdit* edit_;
    Guard guard_;
    QLineEdit* field_;
    QCheckBox* matchCase_;
    QLabel* status_;
    QPalette plainPalette_;
    bool notFound_ = false;
    AltNumber altNumber_; // a byte typed as its number with Alt on the numeric pad
    std::optional<Search> search_;
    QTimer stepTimer_; // the next step, once pending events have run
};
