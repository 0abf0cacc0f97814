// What the clipboard offers, by its formats.
#include "clipboardoffer.h"

#include "clipboardtext.h"
#include "x11selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace clipboardoffer {

namespace {

// A question unanswered this long means the owner is not answering.
constexpr qint64 kPatienceMs = 500;

bool isTextFormat(const QString& format) {
    return format == QLatin1String("text/plain") ||
           format.startsWith(QLatin1String("text/plain;")) ||
           format == QLatin1String(clipboardtext::kMimeType) ||
           // What a Wayland offer from an X11 program may still call its text.
           format == QLatin1String("UTF8_STRING") || format == QLatin1String("STRING") ||
           format == QLatin1String("TEXT");
}

} // namespace

Offer ask() {
    const QClipboard* cb = QGuiApplication::clipboard();
    if (cb->ownsClipboard() || QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const QMimeData* mime = cb->mimeData();
        if (const auto* own = qobject_cast<const clipboardtext::ClipboardContent*>(mime))
            return own->bytes().empty() ? Offer::NoText : Offer::Text;
        // Ours, in this process: its text is a shared string, nothing is copied.
        return mime && mime->hasText() && !mime->text().isEmpty() ? Offer::Text : Offer::NoText;
    }
    if (X11Selection* x11 = X11Selection::forApplication()) {
        switch (x11->askOffer()) {
        case X11Selection::Offer::Text:
            return Offer::Text;
        case X11Selection::Offer::NoText:
            return Offer::NoText;
        default:
            return Offer::Asking;
        }
    }
    // Elsewhere (Wayland) the offered formats came with the offer: nothing is asked here.
    const QMimeData* mime = cb->mimeData();
    if (!mime)
        return Offer::NoText;
    const QStringList formats = mime->formats();
    return std::any_of(formats.begin(), formats.end(), isTextFormat) ? Offer::Text : Offer::NoText;
}

bool ownerAnswers() {
    if (QGuiApplication::clipboard()->ownsClipboard())
        return true;
    X11Selection* x11 = X11Selection::forApplication();
    return !x11 || x11->waitingMs() < kPatienceMs;
}

} // namespace clipboardoffer
