// ProgressPanel: the strip along the bottom of the window that shows how far a long load or
// save has got, in bytes, with a Cancel button where the work can be cancelled.
#pragma once

#include <QFrame>

#include <cstdint>

class QProgressBar;
class QPushButton;

class ProgressPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget* parent);

    // Shows `done` of `total` bytes (total 0: not known); Cancel only when `cancellable`.
    void setProgress(std::int64_t done, std::int64_t total, bool cancellable);
    // Lies along the bottom of `area`, in the parent's coordinates.
    void placeIn(const QRect& area);

    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void cancelClicked();

private:
    QProgressBar* bar_;
    QPushButton* cancel_;
};
