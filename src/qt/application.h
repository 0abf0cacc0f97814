// The application around the window: the platform it asks for, its identity, and the two
// kinds of box it shows (the default error handler's and the information box).
#pragma once

#include <QString>

#include <thread>

class QWidget;

// Placement needs a platform that lets a program place its window: on Wayland it cannot, so
// where an X display (XWayland) is there too, the xcb platform is chosen, unless the user
// chose a platform (QT_QPA_PLATFORM). Call before the QApplication is created.
void preferPlaceablePlatform();

// The window is painted by the processor (Qt's raster engine) and never uses OpenGL. On
// Wayland Qt still loads EGL and the Mesa drivers through its EGL buffer integration (about
// 60 ms of the start): that integration is not asked for, unless the user chose one
// (QT_WAYLAND_CLIENT_BUFFER_INTEGRATION), and Qt's notice that it loaded none is not shown.
// Call before the QApplication is created.
void paintWithoutOpenGL();

// False where the program can neither place its window nor learn where it is (Wayland): the
// stored position is then kept as it was.
bool platformPlacesWindows();

// Starts reading the system's font configuration (fontconfig's files and font caches, about a
// tenth of the start) on a thread of its own, so that it runs while QApplication connects to
// the display instead of when the window's first text needs it. Join the thread once the
// QApplication is made and before the first font is used.
std::jthread startReadingFontConfiguration();

// Titles the application ("Scrivora"), sets its version, its style (the desktop's, see
// application.cpp) and its icon. The entry calls it before it creates the window.
void InitializeApplication();

// The default error handler's box: `message` captioned "Scrivora" with a stop icon and one OK
// button, a full stop appended when the message's last character sorts after ".".
void ShowErrorMessage(QWidget* parent, const QString& message);

// The information box: captioned "Information", the information icon, one OK button.
void ShowInformation(QWidget* parent, const QString& text);
