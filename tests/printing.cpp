// Print on the real print system: CUPS with its PDF printer as the default destination,
// set up by scripts/test, which also names the folder the PDFs land in (SCRIVORA_PDF_DIR).
// The produced PDF is read back with poppler's pdfinfo and pdftotext: its pages, its text
// and the job's title. Jobs that must be refused, held or cancelled go to queues of the
// test's own, made the default for this process only (PRINTER), since other programs may
// print to the same CUPS meanwhile.
#include "Unit1a.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ModalDriver;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QSet<QString> pdfsIn(const QString& dir) {
    const QStringList names = QDir(dir).entryList({"*.pdf"}, QDir::Files);
    return QSet<QString>(names.begin(), names.end());
}

// A print queue of the test's own that throws every job away (it prints to /dev/null),
// default for this process while it lives. `held`: stopped, so that jobs wait in it and can
// be counted; `refusing`: rejects every job, as `cupsreject` leaves a printer.
class OwnQueue {
public:
    OwnQueue(const QString& what, bool held, bool refusing)
        : name_(QString("scrivora-%1-%2").arg(what).arg(QCoreApplication::applicationPid())) {
        ok_ = QProcess::execute("lpadmin", {"-p", name_, "-E", "-v", "file:///dev/null"}) == 0 &&
              (!held || QProcess::execute("cupsdisable", {name_}) == 0) &&
              (!refusing || QProcess::execute("cupsreject", {name_}) == 0);
        qputenv("PRINTER", name_.toLocal8Bit());
    }
    ~OwnQueue() {
        qunsetenv("PRINTER");
        QProcess::execute("lpadmin", {"-x", name_});
    }
    bool ok() const { return ok_; }
    const QString& name() const { return name_; }
    // The titles of the jobs waiting in the queue (lpq's "File(s)" column).
    QStringList waitingTitles() const {
        QStringList titles;
        const QStringList lines = run("lpq", {"-P", name_}).split('\n');
        for (const QString& line : lines) {
            const auto m =
                QRegularExpression("^\\S+\\s+\\S+\\s+\\d+\\s+(.*?)\\s+\\d+ bytes$").match(line);
            if (m.hasMatch())
                titles << m.captured(1);
        }
        return titles;
    }

private:
    QString name_;
    bool ok_ = false;
};

} // namespace

class PrintingTest : public QObject {
    Q_OBJECT

    QString pdfDir;

    // The PDF that appears in the output folder beside those in `before`, once it is
    // complete (pdfinfo reads it); empty when none comes within a minute.
    QString waitForNewPdf(const QSet<QString>& before) {
        QString found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& name : pdfsIn(pdfDir) - before) {
                    const QString path = QDir(pdfDir).filePath(name);
                    if (!run("pdfinfo", {path}).isEmpty()) {
                        found = path;
                        return true;
                    }
                }
                return false;
            },
            60000);
        return found;
    }

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        pdfDir = qEnvironmentVariable("SCRIVORA_PDF_DIR");
        if (pdfDir.isEmpty() || QPrinterInfo::defaultPrinter().isNull())
            QSKIP("needs CUPS with a default PDF printer and SCRIVORA_PDF_DIR (scripts/test "
                  "sets them up)");
        for (const char* tool : {"pdfinfo", "pdftotext"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(
                    QString("needs %1 (poppler-utils; scripts/test installs it)").arg(tool)));
    }

    void printsTheWholeDocument_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("fileName"); // empty: an untitled document
        QTest::addColumn<int>("minPages");
        QTest::addColumn<int>("maxPages");
        QTest::newRow("one line, titled") << 1 << "report one.txt" << 1 << 1;
        QTest::newRow("300 lines, titled") << 300 << "long report.txt" << 3 << 20;
        QTest::newRow("untitled") << 3 << "" << 1 << 1;
    }

    void printsTheWholeDocument() {
        QFETCH(int, lines);
        QFETCH(QString, fileName);
        QFETCH(int, minPages);
        QFETCH(int, maxPages);

        QByteArray text;
        for (int i = 1; i <= lines; ++i)
            text += "Line " + QByteArray::number(i).rightJustified(3, '0') + " of the report\r\n";
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList arguments;
        if (!fileName.isEmpty()) {
            arguments << dir.filePath(fileName);
            QFile f(arguments[0]);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        ModalDriver dialogs;
        TForm1 form(arguments);
        form.Timer1->stop();
        QVERIFY(testsupport::waitForLoad(form));
        if (fileName.isEmpty())
            form.Memo->setBytes(std::string_view(text.constData(), std::size_t(text.size())));
        QCOMPARE(CurrentFileName, arguments.value(0));

        const QSet<QString> before = pdfsIn(pdfDir);
        form.Print1->trigger();
        QCOMPARE(dialogs.unexpected(), QString()); // no print dialog, no error
        const QString pdf = waitForNewPdf(before);
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the printer");

        const QString info = run("pdfinfo", {pdf});
        const int pages =
            QRegularExpression("^Pages:\\s+(\\d+)", QRegularExpression::MultilineOption)
                .match(info)
                .captured(1)
                .toInt();
        QVERIFY2(pages >= minPages && pages <= maxPages, qPrintable(info));
        if (!fileName.isEmpty()) {
            const QString title =
                QRegularExpression("^Title:\\s+(.*)$", QRegularExpression::MultilineOption)
                    .match(info)
                    .captured(1);
            QVERIFY2(title.contains(CurrentFileName), qPrintable(title));
        }

        // Every line once, in order, nothing cut off between pages.
        const QString printed = run("pdftotext", {"-layout", pdf, "-"});
        QStringList seen;
        for (const auto& m : QRegularExpression("Line (\\d{3}) of the report").globalMatch(printed))
            seen << m.captured(1);
        QStringList expected;
        for (int i = 1; i <= lines; ++i)
            expected << QString::number(i).rightJustified(3, '0');
        QCOMPARE(seen, expected);
        // The first page starts with the first line; the last page ends with the last.
        const QStringList pageTexts = printed.split('\f');
        QVERIFY(pageTexts.value(0).contains("Line 001 of the report"));
        QVERIFY(pageTexts.value(pages - 1).contains("Line " + expected.last() + " of the report"));
        QFile::remove(pdf);
    }

    // A queue that refuses the job: the error box says so, and the document is untouched.
    void refusedJobShowsTheError() {
        OwnQueue queue("refusing", false, true);
        QVERIFY2(queue.ok(), "lpadmin and cupsreject could not set up a queue");
        QCOMPARE(QPrinterInfo::defaultPrinter().printerName(), queue.name());
        ModalDriver dialogs;
        TForm1 form({});
        form.Timer1->stop();
        form.Memo->setBytes("refused text\r\n");
        QString message;
        dialogs.expectMessage(&message);
        form.Print1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QVERIFY2(message.startsWith("Printing failed"), qPrintable(message));
        QVERIFY2(message.contains("accepting", Qt::CaseInsensitive), qPrintable(message));
        QCOMPARE(form.Memo->bytes(), std::string("refused text\r\n"));
    }

    // A job the queue takes: exactly one, titled with the document's path, and no box.
    void acceptedJobIsQueuedOnce() {
        OwnQueue queue("held", true, false);
        QVERIFY2(queue.ok(), "lpadmin and cupsdisable could not set up a queue");
        QTemporaryDir dir;
        const QString path = dir.filePath("queued.txt");
        QVERIFY(testsupport::writeBytes(path, "queued text\r\n"));
        ModalDriver dialogs;
        TForm1 form({path});
        form.Timer1->stop();
        QVERIFY(testsupport::waitForLoad(form));
        form.Print1->trigger();
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(queue.waitingTitles(), QStringList{path});
    }

    // A print long enough to show its progress, cancelled there: no job is left behind, no
    // error is shown, and the window goes on.
    void longPrintShowsProgressAndCancels() {
        OwnQueue queue("cancel", true, false);
        QVERIFY2(queue.ok(), "lpadmin and cupsdisable could not set up a queue");
        std::string text;
        for (int i = 0; text.size() < 8u << 20; ++i)
            text += "Line " + std::to_string(i) + " \xb0\xb1\xb2 of a long listing\r\n";
        ModalDriver dialogs;
        TForm1 form({});
        form.Timer1->stop();
        form.Memo->setBytes(text);
        QString label;
        int valueWhenCancelled = -1;
        dialogs.expect([&](QWidget* w) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (!progress)
                return;
            label = progress->labelText();
            valueWhenCancelled = progress->value();
            progress->cancel();
        });
        form.Print1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(label, QString("Printing..."));
        QVERIFY(valueWhenCancelled >= 0 && valueWhenCancelled < 1000000);
        QCOMPARE(queue.waitingTitles(), QStringList());
        QCOMPARE(form.Memo->bytes(), text);
        QVERIFY(form.isEnabled());
    }
};

QTEST_MAIN(PrintingTest)
#include "printing.moc"
