// The application's set-up and its message boxes.
#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <fontconfig/fontconfig.h>

#include <clocale>

void preferPlaceablePlatform() {
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && wayland &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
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

void InitializeApplication() {
    // The resources live in a static library; nothing else would pull them into the program.
    Q_INIT_RESOURCE(scrivora);
    // The display name follows the application's name. It is not set on its own: the X11
    // platform would then append " — Scrivora" to every other window's caption.
    QApplication::setApplicationName(QStringLiteral("Scrivora"));
    QApplication::setApplicationVersion(QStringLiteral(SCRIVORA_VERSION));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/scrivora-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/scrivora-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/scrivora-16-disabled.png"), QSize(16, 16),
                 QIcon::Disabled);
    icon.addFile(QStringLiteral(":/icons/scrivora-32-disabled.png"), QSize(32, 32),
                 QIcon::Disabled);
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
