// CaretBlink: the caret's blink at the platform's flash time. The caret shows at once after
// every move or edit, then goes on and off while the editor has the keyboard.
#pragma once

#include <QTimer>

#include <functional>

class QObject;

class CaretBlink {
public:
    // The timer is a child of `owner`; `toggled` is called at each blink, to repaint the caret.
    CaretBlink(QObject* owner, std::function<void()> toggled);
    CaretBlink(const CaretBlink&) = delete;
    CaretBlink& operator=(const CaretBlink&) = delete;

    bool shown() const { return shown_; }
    // Shows the caret now; it blinks from here when `focused` and the platform blinks at all.
    void restart(bool focused);
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
    bool shown_ = true;
    std::function<void()> toggled_;
};
