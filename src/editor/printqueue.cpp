/*
 * Prints pages the caller has drawn, through CUPS. The constructor splits the printer name into
 * queue and instance, and opens a temporary PDF with a QPdfWriter that the caller draws into.
 * send() closes the writer, reads the file back and streams it in blocks to a new job on a
 * connection of its own, reporting progress. Once the job exists, a failure or a cancel from
 * progress withdraws it.
 */
#include "printqueue.h"

#include "scrivoraerror.h"

#include <QDir>
#include <QPrinter>

#include <cups/cups.h>

namespace {

// Every failure below leaves through here as a ScrivoraError carrying the given reason.
[[noreturn]] void fail(const QString& reason) {
    throw ScrivoraError(QStringLiteral("Printing failed: %1").arg(reason).toStdString());
}

QString cupsReason() {
    return QString::fromUtf8(cupsLastErrorString());
}

// The job's options: the queue's own (an instance's included), as lp sends them, and the
// page size the pages were laid out for.
struct Options {
    int count = 0;
    cups_option_t* options = nullptr;
    ~Options() { cupsFreeOptions(count, options); }
};

// One connection of the job's own, so that withdrawing the job on the default connection
// never meets a document half sent.
struct Connection {
    http_t* http = nullptr;
    ~Connection() {
        if (http)
            httpClose(http);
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
        throw ScrivoraError("Cannot start printing");
    writer_ = std::make_unique<QPdfWriter>(&file_);
    writer_->setResolution(printer.resolution());
    writer_->setPageLayout(printer.pageLayout());
    writer_->setTitle(title_);
    writer_->setCreator(QStringLiteral("Scrivora"));
}

PrintQueueJob::~PrintQueueJob() = default;

bool PrintQueueJob::send(const Progress& progress) {
    // Destroying the writer finishes the PDF; the flush and the size read next need the file
    // complete.
    writer_.reset();
    if (!file_.flush() || file_.error() != QFileDevice::NoError)
        fail(file_.errorString());
    const qint64 total = file_.size();
    // Writing left the position at the end, so reading starts again from the first byte.
    if (!file_.seek(0))
        fail(file_.errorString());

    const QByteArray queue = queue_.toUtf8();
    const QByteArray instance = instance_.toUtf8();
    const QByteArray title = title_.toUtf8();

    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(),
                                         instance.isEmpty() ? nullptr : instance.constData());
    if (!dest)
        fail(cupsReason());
    Options o;
    for (int i = 0; i < dest->num_options; ++i)
        o.count = cupsAddOption(dest->options[i].name, dest->options[i].value, o.count, &o.options);
    cupsFreeDests(1, dest);
    // Added after the queue's own options, so it replaces any media they carried.
    if (!media_.isEmpty())
        o.count = cupsAddOption("media", media_.toUtf8().constData(), o.count, &o.options);

    Connection c;
    c.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                          nullptr);
    if (!c.http)
        fail(cupsReason());
    const int job = cupsCreateJob(c.http, queue.constData(), title.constData(), o.count, o.options);
    // CUPS gives 0 when no job was created; nothing exists yet to withdraw.
    if (job == 0)
        fail(cupsReason());

    // From here on the job exists: a failure or a cancel withdraws it. The reason is read
    // before the cancel request replaces it.
    const auto withdraw = [&] {
        httpClose(c.http); // abandons a document half sent
        c.http = nullptr;
        // Goes over the default connection, since the job's own was just closed.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 1);
    };
    const auto refuse = [&](const QString& reason) {
        withdraw();
        fail(reason);
    };

    if (cupsStartDocument(c.http, queue.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        refuse(cupsReason());
    QByteArray block(64 * 1024, Qt::Uninitialized);
    qint64 done = 0;
    while (done < total) {
        const qint64 n = file_.read(block.data(), block.size());
        // A read of nothing before `total` is reached means the file came back short or failed.
        if (n <= 0)
            refuse(file_.errorString());
        if (cupsWriteRequestData(c.http, block.constData(), size_t(n)) != HTTP_STATUS_CONTINUE)
            refuse(cupsReason());
        done += n;
        // Returning false from progress cancels; after 128 KiB of 256 KiB it is given 0.5.
        if (progress && !progress(double(done) / double(total))) {
            withdraw();
            return false;
        }
    }
    if (cupsFinishDocument(c.http, queue.constData()) != IPP_STATUS_OK)
        refuse(cupsReason());
    return true;
}
