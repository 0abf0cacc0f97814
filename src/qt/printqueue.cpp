#include "printqueue.h"

#include "messagetexts.h"
#include "scrivoraerror.h"

#include <QDir>
#include <QPrinter>

#include <cups/cups.h>
#include <dlfcn.h>
#include <type_traits>

namespace {

[[noreturn]] void fail(const QString& reason) {
    throw ScrivoraError(messagetexts::printingFailed(reason.toStdString()));
}

// libcups, opened when the first job is sent. Linked with the program it would be loaded at
// every start, with the twenty-odd libraries it needs (Kerberos, GnuTLS, Avahi) and their
// set-up, which took longer than the rest of the start before the first frame.
struct CupsLibrary {
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsFreeOptions) freeOptions;
    decltype(&::cupsAddOption) addOption;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpClose) close;
    decltype(&::cupsCreateJob) createJob;
    decltype(&::cupsCancelJob2) cancelJob;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDocument) finishDocument;
};

// The library's functions, or null when it or one of them cannot be found. It stays loaded.
const CupsLibrary* cupsLibrary() {
    static const CupsLibrary* const loaded = []() -> const CupsLibrary* {
        void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static CupsLibrary lib;
        bool found = true;
        const auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                ::dlsym(handle, name));
            found = found && function;
        };
        bind(lib.lastErrorString, "cupsLastErrorString");
        bind(lib.freeOptions, "cupsFreeOptions");
        bind(lib.addOption, "cupsAddOption");
        bind(lib.getNamedDest, "cupsGetNamedDest");
        bind(lib.freeDests, "cupsFreeDests");
        bind(lib.server, "cupsServer");
        bind(lib.port, "ippPort");
        bind(lib.encryption, "cupsEncryption");
        bind(lib.connect, "httpConnect2");
        bind(lib.close, "httpClose");
        bind(lib.createJob, "cupsCreateJob");
        bind(lib.cancelJob, "cupsCancelJob2");
        bind(lib.startDocument, "cupsStartDocument");
        bind(lib.writeRequestData, "cupsWriteRequestData");
        bind(lib.finishDocument, "cupsFinishDocument");
        return found ? &lib : nullptr;
    }();
    return loaded;
}

// The job's options: the queue's own (an instance's included), as lp sends them, and the
// page size the pages were laid out for.
struct Options {
    const CupsLibrary& cups;
    int count = 0;
    cups_option_t* options = nullptr;
    ~Options() { cups.freeOptions(count, options); }
};

// One connection of the job's own, so that withdrawing the job on the default connection
// never meets a document half sent.
struct Connection {
    const CupsLibrary& cups;
    http_t* http = nullptr;
    ~Connection() {
        if (http)
            cups.close(http);
    }
};

} // namespace

PrintQueueJob::PrintQueueJob(const QPrinter& printer) {
    const QString name = printer.printerName();
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    queue_ = slash < 0 ? name : name.left(slash);
    instance_ = slash < 0 ? QString() : name.mid(slash + 1);
    title_ = printer.docName();
    media_ = printer.pageLayout().pageSize().key();

    file_.setFileTemplate(QDir::tempPath() + QStringLiteral("/scrivora-print-XXXXXX.pdf"));
    if (!file_.open())
        throw ScrivoraError(messagetexts::CannotStartPrinting);
    writer_ = std::make_unique<QPdfWriter>(&file_);
    writer_->setResolution(printer.resolution());
    writer_->setPageLayout(printer.pageLayout());
    writer_->setTitle(title_);
    writer_->setCreator(QStringLiteral("Scrivora"));
}

PrintQueueJob::~PrintQueueJob() = default;

bool PrintQueueJob::send(const Progress& progress) {
    writer_.reset();
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        fail(file_.errorString());
    const qint64 total = file_.size();
    if (!file_.seek(0))
        fail(file_.errorString());

    const CupsLibrary* const library = cupsLibrary();
    if (!library)
        fail(QStringLiteral("the print system's library (libcups.so.2) cannot be loaded"));
    const CupsLibrary& cups = *library;
    const auto cupsReason = [&] { return QString::fromUtf8(cups.lastErrorString()); };

    const QByteArray queue = queue_.toUtf8();
    const QByteArray instance = instance_.toUtf8();
    const QByteArray title = title_.toUtf8();

    cups_dest_t* dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                          instance.isEmpty() ? nullptr : instance.constData());
    if (!dest)
        fail(cupsReason());
    Options o{cups};
    for (int i = 0; i < dest->num_options; ++i)
        o.count =
            cups.addOption(dest->options[i].name, dest->options[i].value, o.count, &o.options);
    cups.freeDests(1, dest);
    if (!media_.isEmpty())
        o.count = cups.addOption("media", media_.toUtf8().constData(), o.count, &o.options);

    Connection c{cups};
    c.http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                          30000, nullptr);
    if (!c.http)
        fail(cupsReason());
    const int job =
        cups.createJob(c.http, queue.constData(), title.constData(), o.count, o.options);
    if (job == 0)
        fail(cupsReason());

    // From here on the job exists: a failure or a cancel withdraws it. The reason is read
    // before the cancel request replaces it.
    const auto withdraw = [&] {
        cups.close(c.http); // abandons a document half sent
        c.http = nullptr;
        cups.cancelJob(CUPS_HTTP_DEFAULT, queue.constData(), job, 1);
    };
    const auto refuse = [&](const QString& reason) {
        withdraw();
        fail(reason);
    };

    if (cups.startDocument(c.http, queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        refuse(cupsReason());
    QByteArray block(64 * 1024, Qt::Uninitialized);
    qint64 done = 0;
    while (done < total) {
        const qint64 n = file_.read(block.data(), block.size());
        if (n <= 0)
            refuse(file_.errorString());
        if (cups.writeRequestData(c.http, block.constData(), size_t(n)) != HTTP_STATUS_CONTINUE)
            refuse(cupsReason());
        done += n;
        if (progress && !progress(double(done) / double(total))) {
            withdraw();
            return false;
        }
    }
    if (cups.finishDocument(c.http, queue.constData()) != IPP_STATUS_OK)
        refuse(cupsReason());
    return true;
}
