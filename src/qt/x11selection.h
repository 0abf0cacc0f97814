// The X11 CLIPBOARD selection beside Qt's own handling of it, for the two things Qt would do
// by waiting on the GUI thread:
// - asking another program which formats it offers: Qt's question waits up to several
//   seconds for an answer, and a program that hung never gives one. Here the question is sent
//   and the answer taken when its event arrives; nothing waits for it.
// - handing a large copy of ours to another program: Qt makes the whole text first (1 GiB of
//   bytes, about 1 GiB of UTF-8 made at once on the GUI thread), then sends it in steps. Here
//   each step's piece is made when the other program asks for it, from the copy's snapshot,
//   so the window goes on answering between steps and holds one piece at a time.
// Everything runs on Qt's own connection to the X server, from its event filter.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>

#include <memory>

class X11Selection : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The application's one instance, made when first asked for; null when the application
    // does not run on X11 (Qt's xcb platform).
    static X11Selection* forApplication();
    ~X11Selection() override;

    enum class Offer {
        Unknown, // nothing asked yet, or the owner changed since
        Asking,  // asked; the owner has not answered yet
        Text,    // the owner offers a text format
        NoText,  // the owner offers none, refused, or there is no owner
    };
    // What the CLIPBOARD's present owner last said it offers. Sends the question again when
    // the last answer is older than the owner, or when no answer came for a while: the owner
    // may have changed meanwhile. Never waits.
    Offer askOffer();
    // How long the last question has been waiting for its answer (0 when it is answered).
    qint64 waitingMs() const;

    // Copies of at least this many bytes are handed over in steps (smaller ones by Qt).
    static constexpr qsizetype kStepThreshold = 1 << 20;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Impl;
    explicit X11Selection(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};
