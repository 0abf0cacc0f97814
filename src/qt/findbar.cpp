#include "findbar.h"

#include "dosglyphs.h"
#include "keypad.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

#include <cstdint>

FindBar::FindBar(DosTextEdit* edit, Guard guard, QWidget* window)
    : QToolBar(window), edit_(edit), guard_(std::move(guard)) {
    setObjectName(QStringLiteral("FindBar"));
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::BottomToolBarArea);
    toggleViewAction()->setVisible(false);
    // The window behind the bar is navy, and its labels would take that for their background
    // ("Match case" black on navy): the bar has the application's own window colours.
    const QPalette application = QApplication::palette();
    QPalette plain = palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
        plain.setColor(role, application.color(role));
    setPalette(plain);
    setAutoFillBackground(true);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("FindField"));
    field_->setPlaceholderText(QStringLiteral("Find"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    plainPalette_ = field_->palette();
    addWidget(field_);
    matchCase_ = new QCheckBox(QStringLiteral("Match case"), this);
    matchCase_->setObjectName(QStringLiteral("MatchCase"));
    addWidget(matchCase_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("FindStatus"));
    addWidget(status_);
    hide();

    // What was found or not found no longer holds once the question changes.
    connect(field_, &QLineEdit::textEdited, this, [this] {
        stop();
        setNotFound(false);
    });
    connect(matchCase_, &QCheckBox::toggled, this, [this] {
        stop();
        setNotFound(false);
    });
    // The search reads the document as it was when it started.
    connect(edit_, &DosTextEdit::textChanged, this, &FindBar::stop);

    auto* escape = new QShortcut(Qt::Key_Escape, window);
    connect(escape, &QShortcut::activated, this, [this] {
        if (isVisible() || searching())
            guard_([this] { dismiss(); });
    });

    stepTimer_.setSingleShot(true);
    stepTimer_.setInterval(0);
    connect(&stepTimer_, &QTimer::timeout, this, [this] { guard_([this] { step(); }); });
}

void FindBar::open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void FindBar::findNext() {
    find(Search::Direction::Forward);
}

void FindBar::findPrevious() {
    find(Search::Direction::Backward);
}

void FindBar::dismiss() {
    stop();
    hide();
    edit_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    // Alt and a number on the numeric pad type the glyph of that byte when Alt is let go, as
    // in the editor.
    if (watched == field_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt) {
            if (const std::optional<std::uint8_t> byte = altNumber_.release()) {
                field_->insert(QString(QChar(char16_t(dosglyphs::toUnicode(*byte)))));
                return true;
            }
        }
    }
    if (watched == field_ && event->type() == QEvent::FocusOut)
        altNumber_.cancel();
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (const int digit = altPadDigit(key); digit >= 0) {
            altNumber_.digit(digit);
            return true;
        }
        if (!isModifierKey(key->key()) || key->key() == Qt::Key_Alt)
            altNumber_.cancel(); // a fresh Alt, or any other key, starts over
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool back = key->modifiers() & Qt::ShiftModifier;
            guard_([this, back] { back ? findPrevious() : findNext(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            guard_([this] { dismiss(); });
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

// Starts a search for the field's bytes from the selection: forwards from its end, backwards
// from its start.
void FindBar::find(Search::Direction direction) {
    stop();
    if (field_->text().isEmpty()) {
        open();
        return;
    }
    show();
    std::string needle;
    bool missing = false;
    for (char32_t ch : field_->text().toUcs4()) {
        if (const auto b = dosglyphs::fromUnicode(ch))
            needle.push_back(char(*b));
        else
            missing = true; // no byte shows it, so it is nowhere
    }
    if (missing) {
        setNotFound(true);
        QApplication::beep();
        return;
    }
    const Position start = edit_->selectionStart();
    const Position from =
        direction == Search::Direction::Forward ? start + edit_->selectionLength() : start;
    search_.emplace(std::move(needle), matchCase_->isChecked(), direction, from,
                    edit_->document().length());
    step();
}

// One step of the running search; the next runs after the events that came meanwhile.
void FindBar::step() {
    if (!search_)
        return;
    if (!search_->step(edit_->document())) {
        status_->setText(QStringLiteral("Searching... %1%").arg(int(search_->progress() * 100.0)));
        stepTimer_.start();
        return;
    }
    const std::optional<Position> match = search_->match();
    const Position length = Position(search_->needle().size());
    stop();
    setNotFound(!match);
    if (match)
        edit_->setSelection(*match, *match + length);
    else
        QApplication::beep();
}

void FindBar::stop() {
    search_.reset();
    stepTimer_.stop();
    status_->clear();
}

void FindBar::setNotFound(bool on) {
    notFound_ = on;
    QPalette p = plainPalette_;
    if (on)
        p.setColor(QPalette::Base, QColor(0xFF, 0xC8, 0xC8));
    field_->setPalette(p);
}
