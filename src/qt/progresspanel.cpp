// The panel lies over the editor rather than in a layout of its own, so the editor keeps its
// size while a load or save runs and nothing is laid out again when the panel goes.
#include "progresspanel.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString mib(std::int64_t bytes) {
    return QString::number(double(bytes) / (1 << 20), 'f', 1);
}

} // namespace

ProgressPanel::ProgressPanel(QWidget* parent)
    : QFrame(parent), bar_(new QProgressBar(this)), cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("progressPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    bar_->setRange(0, 1000);
    bar_->setTextVisible(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(bar_, 1);
    layout->addWidget(cancel_);
    cancel_->setFocusPolicy(Qt::NoFocus); // the editor keeps the keyboard
    connect(cancel_, &QPushButton::clicked, this, &ProgressPanel::cancelClicked);
    hide();
}

void ProgressPanel::setProgress(std::int64_t done, std::int64_t total, bool cancellable) {
    if (total > 0) {
        bar_->setValue(int(std::min<std::int64_t>(done, total) * 1000 / total));
        bar_->setFormat(tr("%1 of %2 MiB").arg(mib(done), mib(total)));
    } else {
        bar_->setValue(0);
        bar_->setFormat(tr("%1 MiB").arg(mib(done)));
    }
    cancel_->setVisible(cancellable);
}

void ProgressPanel::placeIn(const QRect& area) {
    const int height = sizeHint().height();
    setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    raise();
}
