// TForm1 and its settings: the record (settings.h) applied to the window at start and
// gathered from it at the close, before the file is written.
#include "Unit1a.h"

#include "application.h"
#include "settings.h"
#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>

// Applies all saved values, or none when the file gave no whole record.
void TForm1::LoadSettings() {
    if (!loadSettingsFile())
        return; // the design stays as it is
    const TWindowSettings& s = WindowSettings;
    Placement = TPlacement::poDesigned;
    // The same kind of geometry that the save stores: the normal bounds without the frame,
    // as stored unless their top strip is off every screen or they are larger than the screen
    // (screenplacement.h).
    QList<QRect> screens; // the primary first
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    setGeometry(placeOnScreens(QRect(s.Left, s.Top, s.Width, s.Height), screens));
    setWindowState(s.Maximized == 1 ? Qt::WindowMaximized : Qt::WindowNoState);
    Memo->setFontPointSize(s.FontSize);
    Memo->setWordWrap(s.WordWrap != 0);
    WordWrap1->setChecked(Memo->wordWrap());
}

// Stores the window's state in the run's record (all but its twelfth byte) and writes the file.
void TForm1::SaveSettings() {
    TWindowSettings& s = WindowSettings;
    const Qt::WindowStates state = windowState();
    s.Maximized = (state & Qt::WindowMaximized) && !(state & Qt::WindowMinimized) ? 1 : 0;
    // The normal bounds are taken before the window is restored: under a window manager the
    // restore is answered later, and the geometry read at once could still be the maximized one.
    const QRect bounds = normalGeometry();
    setWindowState(Qt::WindowNoState);
    if (platformPlacesWindows()) { // else it reads 0, 0: the stored place stays
        s.Left = windowCoordinate(bounds.x());
        s.Top = windowCoordinate(bounds.y());
    }
    s.Width = windowCoordinate(bounds.width());
    s.Height = windowCoordinate(bounds.height());
    s.FontSize = static_cast<std::uint8_t>(Memo->fontPointSize());
    s.WordWrap = Memo->wordWrap() ? 1 : 0;
    saveSettingsFile();
}
