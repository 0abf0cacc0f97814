// The application's set-up and its message boxes.
#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>

#include <fontconfig/fontconfig.h>

#include "icons/scrivora_16.xpm"
#include "icons/scrivora_16_disabled.xpm"
#include "icons/scrivora_32.xpm"
#include "icons/scrivora_32_disabled.xpm"

#include <clocale>

void preferPlaceablePlatform() {
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && wayland &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

namespace {

QtMessageHandler qtMessages = nullptr; // where messages went before paintWithoutOpenGL()

// Qt's Wayland platform says, as a warning, that it loaded no buffer integration and which it
// has; without one, windows are shared-memory buffers, which is what is wanted here.
void withoutBufferIntegrationNotice(QtMsgType type, const QMessageLogContext& context,
                                    const QString& message) {
    if (message.startsWith(QLatin1String("Failed to load client buffer integration")) ||
        message.startsWith(QLatin1String("Available client buffer integrations")))
        return;
    if (qtMessages)
        qtMessages(type, context, message);
}

} // namespace

void paintWithoutOpenGL() {
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) {
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
        qtMessages = qInstallMessageHandler(withoutBufferIntegrationNotice);
    }
}

bool platformPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::jthread startReadingFontConfiguration() {
    return std::jthread([] {
        // QApplication sets the process's locale meanwhile; the thread reads numbers in the
        // configuration under a locale of its own, which that does not touch.
        const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        if (plain)
            uselocale(plain);
        FcInit();
        if (plain) {
            uselocale(LC_GLOBAL_LOCALE);
            freelocale(plain);
        }
    });
}

namespace {

// A style's standard icon, asked of the style when it is first drawn or measured.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(QStyle* style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; } // asked before any drawing; the style has one
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    const QIcon& icon() {
        if (!made_ && style_) {
            icon_ = style_->standardIcon(which_);
            made_ = true;
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool made_ = false;
};

// The desktop's style, but the icon of a menu bar's overflow button is read when the button
// first shows. Qt's menu bar asks for it when it is made, and reading it from the style's PNG
// files loads every image format plugin there is (GIF, ICO, JPEG and their libraries): about
// 4 ms of the start, for a button that shows only when the window is too narrow for its menus.
class ApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (which == SP_ToolBarHorizontalExtensionButton && !option)
            return QIcon(new DeferredIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void InitializeApplication() {
    // The display name follows the application's name. It is not set on its own: the X11
    // platform would then append " — Scrivora" to every other window's caption.
    QApplication::setApplicationName(QStringLiteral("Scrivora"));
    QApplication::setApplicationVersion(QStringLiteral(SCRIVORA_VERSION));
    QApplication::setStyle(new ApplicationStyle);
    // Drawn from XPM, which Qt reads itself: an image file would load the format plugins.
    QIcon icon;
    icon.addPixmap(QPixmap(scrivora_16));
    icon.addPixmap(QPixmap(scrivora_32));
    icon.addPixmap(QPixmap(scrivora_16_disabled), QIcon::Disabled);
    icon.addPixmap(QPixmap(scrivora_32_disabled), QIcon::Disabled);
    QApplication::setWindowIcon(icon);
}

void ShowErrorMessage(QWidget* parent, const QString& message) {
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Scrivora"), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText); // a file name is never taken for markup
    box.exec();
}

void ShowInformation(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
