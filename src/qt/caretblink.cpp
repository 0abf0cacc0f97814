#include "caretblink.h"

#include <QApplication>

CaretBlink::CaretBlink(QObject* owner, std::function<void()> toggled)
    : toggled_(std::move(toggled)) {
    // A child of the owner goes with the owner's events; this object, the timer's owner in
    // C++ terms, goes first.
    timer_.setParent(owner);
    QObject::connect(&timer_, &QTimer::timeout, owner, [this] {
        shown_ = !shown_;
        toggled_();
    });
}

void CaretBlink::restart(bool focused) {
    shown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && focused)
        timer_.start(flash / 2);
    else
        timer_.stop();
}
