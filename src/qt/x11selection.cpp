// X11Selection: questions about the CLIPBOARD's formats that nobody waits for, and large copies
// handed over a piece at a time (the INCR protocol of the ICCCM).
#include "x11selection.h"

#include "clipboardtext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

using clipboardtext::ClipboardContent;
using clipboardtext::SnapshotReader;

namespace {

// A question unanswered this long is sent again (the owner may have changed meanwhile, and a
// program that hung costs nothing more for it); an answer is trusted this long.
constexpr qint64 kAskAgainMs = 2000;
constexpr qint64 kAnswerFreshMs = 1000;
// A transfer whose reader took no piece for this long is dropped.
constexpr qint64 kTransferIdleMs = 30000;
// The largest piece sent in one step, however large requests the server takes.
constexpr qsizetype kMaxPiece = 4 << 20;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// One copy being read by another program in pieces.
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    SnapshotReader reader;
    QElapsedTimer idle;
};

} // namespace

struct X11Selection::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_WINDOW_NONE; // where the owner's answers arrive
    xcb_atom_t clipboard = XCB_ATOM_NONE, targets = XCB_ATOM_NONE, incr = XCB_ATOM_NONE,
               answer = XCB_ATOM_NONE, utf8String = XCB_ATOM_NONE, textPlain = XCB_ATOM_NONE,
               textPlainUtf8 = XCB_ATOM_NONE, rawBytes = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> textTargets; // any of them means text

    Offer offer = Offer::Unknown;
    QElapsedTimer askedAt;    // since the first question still unanswered
    QElapsedTimer sentAt;     // since the last question sent
    QElapsedTimer answeredAt; // since the last answer

    std::vector<std::unique_ptr<Transfer>> transfers;
    QTimer sweep; // drops transfers whose reader went away
    qsizetype pieceLimit = 0;

    void ask();
    void takeAnswer(const xcb_selection_notify_event_t* e);
    bool startTransfer(const xcb_selection_request_event_t* e);
    bool step(const xcb_property_notify_event_t* e);
    void finish(std::size_t index);
};

X11Selection* X11Selection::forApplication() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    if (auto* made = app->findChild<X11Selection*>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;

    auto d = std::make_unique<Impl>();
    d->c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(d->c)).data;
    if (!screen)
        return nullptr;
    d->window = xcb_generate_id(d->c);
    xcb_create_window(d->c, XCB_COPY_FROM_PARENT, d->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    d->clipboard = internAtom(d->c, "CLIPBOARD");
    d->targets = internAtom(d->c, "TARGETS");
    d->incr = internAtom(d->c, "INCR");
    d->answer = internAtom(d->c, "SCRIVORA_OFFER");
    d->utf8String = internAtom(d->c, "UTF8_STRING");
    d->textPlain = internAtom(d->c, "text/plain");
    d->textPlainUtf8 = internAtom(d->c, clipboardtext::kUtf8TextType);
    d->rawBytes = internAtom(d->c, clipboardtext::kMimeType);
    d->textTargets = {d->utf8String,
                      XCB_ATOM_STRING,
                      internAtom(d->c, "TEXT"),
                      internAtom(d->c, "COMPOUND_TEXT"),
                      d->textPlain,
                      d->textPlainUtf8,
                      d->rawBytes};
    // Requests of up to the server's maximum length, less a header, as pieces.
    const qsizetype maxRequest = qsizetype(xcb_get_maximum_request_length(d->c)) * 4;
    d->pieceLimit = std::min(kMaxPiece, maxRequest - 64);
    xcb_flush(d->c);

    auto* selection = new X11Selection(std::move(d));
    selection->setParent(app);
    app->installNativeEventFilter(selection);
    return selection;
}

X11Selection::X11Selection(std::unique_ptr<Impl> impl) : d(std::move(impl)) {
    // Qt hears every change of owner (XFixes) and says so: the last answer no longer holds,
    // and a new owner is asked at once, so that whether it answers is known before a command
    // would read from it.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        d->offer = Offer::Unknown;
        if (!QGuiApplication::clipboard()->ownsClipboard())
            d->ask();
    });
    d->sweep.setInterval(int(kTransferIdleMs / 2));
    connect(&d->sweep, &QTimer::timeout, this, [this] {
        for (std::size_t i = d->transfers.size(); i-- > 0;)
            if (d->transfers[i]->idle.elapsed() > kTransferIdleMs)
                d->finish(i);
        if (d->transfers.empty())
            d->sweep.stop();
    });
}

// Made as the application's child, it goes after the application's connection to the X
// server has closed, which took the window and the transfers' event masks with it.
X11Selection::~X11Selection() {
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    while (!d->transfers.empty())
        d->finish(d->transfers.size() - 1);
    xcb_destroy_window(d->c, d->window);
    xcb_flush(d->c);
}

void X11Selection::Impl::ask() {
    // The answer comes as a SelectionNotify event to our window (from the X server itself
    // when there is no owner).
    xcb_convert_selection(c, window, clipboard, targets, answer, XCB_CURRENT_TIME);
    xcb_flush(c);
    if (offer != Offer::Asking)
        askedAt.start();
    offer = Offer::Asking;
    sentAt.start();
}

X11Selection::Offer X11Selection::askOffer() {
    switch (d->offer) {
    case Offer::Asking:
        if (d->sentAt.elapsed() >= kAskAgainMs)
            d->ask();
        break;
    case Offer::Text:
    case Offer::NoText:
        if (d->answeredAt.elapsed() >= kAnswerFreshMs)
            d->ask();
        else
            return d->offer;
        break;
    case Offer::Unknown:
        d->ask();
        break;
    }
    return d->offer == Offer::Asking ? Offer::Asking : d->offer;
}

qint64 X11Selection::waitingMs() const {
    return d->offer == Offer::Asking ? d->askedAt.elapsed() : 0;
}

void X11Selection::Impl::takeAnswer(const xcb_selection_notify_event_t* e) {
    if (offer != Offer::Asking)
        return; // an answer to a question already given up
    offer = Offer::NoText;
    answeredAt.start();
    if (e->property == XCB_ATOM_NONE)
        return; // refused, or no owner
    // The list is on our own window: the X server gives it at once.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 1, window, e->property, XCB_ATOM_ANY, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply)
        return;
    if (reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int n = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < n && offer == Offer::NoText; ++i)
            if (std::find(textTargets.begin(), textTargets.end(), atoms[i]) != textTargets.end())
                offer = Offer::Text;
    }
    std::free(reply);
}

// A request for one of our formats of a large copy: the text as UTF-8 under each of its
// names, or the raw bytes. Anything else (the list of formats, small copies, other
// selections) is left to Qt.
bool X11Selection::Impl::startTransfer(const xcb_selection_request_event_t* e) {
    if (e->selection != clipboard)
        return false;
    const QClipboard* cb = QGuiApplication::clipboard();
    if (!cb->ownsClipboard())
        return false;
    const auto* own = qobject_cast<const ClipboardContent*>(cb->mimeData());
    if (!own || own->bytes().length() < kStepThreshold)
        return false;
    SnapshotReader::Form form;
    if (e->target == utf8String || e->target == textPlain || e->target == textPlainUtf8)
        form = SnapshotReader::Form::Utf8Text;
    else if (e->target == rawBytes && own->hasRawBytes())
        form = SnapshotReader::Form::RawBytes;
    else
        return false;

    const xcb_atom_t property = e->property == XCB_ATOM_NONE ? e->target : e->property;
    for (std::size_t i = transfers.size(); i-- > 0;)
        if (transfers[i]->requestor == e->requestor && transfers[i]->property == property)
            finish(i); // asked again: the earlier transfer is over
    auto t = std::unique_ptr<Transfer>(
        new Transfer{e->requestor, property, e->target, SnapshotReader(own->bytes(), form), {}});
    t->idle.start();

    // The reader deletes the property each time it has taken a piece; we hear it.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, e->requestor, XCB_CW_EVENT_MASK, &mask);
    // A lower bound of the size, which the bytes' count is for both forms (up to 4 GiB).
    const uint32_t size = uint32_t(std::min<Position>(t->reader.length(), 0xFFFFFFFF));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, e->requestor, property, incr, 32, 1, &size);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = e->time;
    notify.requestor = e->requestor;
    notify.selection = e->selection;
    notify.target = e->target;
    notify.property = property;
    xcb_send_event(c, 0, e->requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
    transfers.push_back(std::move(t));
    sweep.start();
    return true;
}

// The reader took the last piece (deleted the property): the next one, made now; an empty
// piece ends the transfer.
bool X11Selection::Impl::step(const xcb_property_notify_event_t* e) {
    const auto it = std::find_if(transfers.begin(), transfers.end(), [e](const auto& t) {
        return t->requestor == e->window && t->property == e->atom;
    });
    if (it == transfers.end())
        return false;
    if (e->state != XCB_PROPERTY_DELETE)
        return true; // our own piece arriving
    Transfer& t = **it;
    t.idle.start();
    // As text, each byte becomes at most three bytes of UTF-8.
    const qsizetype source = pieceLimit / (t.type == rawBytes ? 1 : 3);
    const QByteArray piece = t.reader.atEnd() ? QByteArray() : t.reader.read(source);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                        uint32_t(piece.size()), piece.constData());
    if (piece.isEmpty())
        finish(std::size_t(it - transfers.begin()));
    xcb_flush(c);
    return true;
}

void X11Selection::Impl::finish(std::size_t index) {
    const xcb_window_t requestor = transfers[index]->requestor;
    transfers.erase(transfers.begin() + std::ptrdiff_t(index));
    const bool more = std::any_of(transfers.begin(), transfers.end(),
                                  [requestor](const auto& t) { return t->requestor == requestor; });
    if (!more) {
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &none);
    }
}

bool X11Selection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
    case XCB_SELECTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (e->requestor != d->window)
            return false;
        d->takeAnswer(e);
        return true;
    }
    case XCB_SELECTION_REQUEST:
        return d->startTransfer(reinterpret_cast<const xcb_selection_request_event_t*>(event));
    case XCB_PROPERTY_NOTIFY:
        return !d->transfers.empty() &&
               d->step(reinterpret_cast<const xcb_property_notify_event_t*>(event));
    default:
        return false;
    }
}
