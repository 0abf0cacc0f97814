// Loading on a thread of its own, through the real window: the window is there before a large
// file is read, Cancel at any moment ends the load as a failed one, nothing edits, saves or
// prints the document meanwhile, and a load that fails on the way says what it said before.
// Large files are sparse: they take no room on disk and read at memory speed, which still
// takes long enough to act in the middle of a load.
#include "Unit1a.h"
#include "documentloader.h"
#include "progresspanel.h"
#include "testsupport.h"

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <thread>
#include <unistd.h>

using testsupport::ModalDriver;

namespace {

QByteArray bytesOf(const TForm1& form) {
    const std::string b = form.Memo->bytes();
    return QByteArray(b.data(), qsizetype(b.size()));
}

// Waits on this thread, with no events handled, until `done` holds; false after 60 s.
template <typename Condition> bool spinUntil(Condition done) {
    for (int i = 0; i < 600000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

} // namespace

class LoadingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString at(const QString& name) const { return dir->filePath(name); }

    // A file of `size` zero bytes that takes no room on disk.
    QString sparseFile(const QString& name, qint64 size) {
        QFile f(at(name));
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            return {};
        return f.fileName();
    }

    // The window with `arguments`, its start-up load still running unless it was quick.
    std::unique_ptr<TForm1> makeForm(const QStringList& arguments) {
        auto form = std::make_unique<TForm1>(arguments);
        form->Timer1->stop(); // the clipboard poller plays no part here
        return form;
    }

    // The window holding a.txt, with an Open of `path` started and still running.
    std::unique_ptr<TForm1> openOverA(ModalDriver& dialogs, const QString& path) {
        auto form = makeForm({at("a.txt")});
        [&] { QVERIFY(testsupport::waitForLoad(*form)); }();
        dialogs.expectFileDialog(path);
        form->Rpen1->trigger();
        return form;
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(testsupport::writeBytes(at("a.txt"), "first file\r\n"));
    }

    void cleanup() { dir.reset(); }

    // Cancel right after the load began, with part of the file read, and once all of it was
    // read but before the window took it: each time the load ends as a failed one. At
    // start-up that is an empty untitled document; after Open the text and name from before.
    void cancelEndsAsAFailedLoad_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("when");
        for (const char* road : {"start-up", "Open"}) {
            for (const char* when : {"at once", "in the middle", "after the end"})
                QTest::addRow("%s, %s", road, when) << road << when;
        }
    }

    void cancelEndsAsAFailedLoad() {
        QFETCH(QString, road);
        QFETCH(QString, when);
        const qint64 size = qint64(256) << 20;
        const QString big = sparseFile("big.txt", size);
        QVERIFY(!big.isEmpty());
        ModalDriver dialogs;
        auto form = road == "Open" ? openOverA(dialogs, big) : makeForm({big});
        QVERIFY(form->isLoading());
        const DocumentLoader& loader = *form->Loader;
        if (when == "in the middle") {
            QVERIFY(spinUntil([&] { return loader.bytesRead() > 0; }));
            QVERIFY2(loader.bytesRead() < size, "the load ended before it could be cancelled");
        } else if (when == "after the end") {
            // Read in full; its news waits in the event queue, which nothing runs meanwhile.
            QVERIFY(spinUntil([&] { return loader.bytesRead() == size; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        form->Progress->cancelButton()->click();
        QVERIFY(!form->isLoading());
        QTest::qWait(50); // whatever the load had posted arrives and changes nothing

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QVERIFY(!form->isLoading());
        QVERIFY(!form->Progress->isVisible());
        if (road == "Open") {
            QCOMPARE(bytesOf(*form), QByteArray("first file\r\n"));
            QCOMPARE(CurrentFileName, at("a.txt"));
        } else {
            QCOMPARE(bytesOf(*form), QByteArray());
            QCOMPARE(CurrentFileName, QString());
        }
        // The window loads again as usual afterwards.
        dialogs.expectFileDialog(at("a.txt"));
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(bytesOf(*form), QByteArray("first file\r\n"));
        QCOMPARE(CurrentFileName, at("a.txt"));
    }

    // The window is on screen while the start-up file is still being read, the editor takes
    // events, and after about 0.3 s the panel shows the bytes read so far, with Cancel.
    void startupWindowAppearsBeforeTheLoadEnds() {
        const qint64 size = qint64(2) << 30;
        const QString big = sparseFile("big.txt", size);
        QVERIFY(!big.isEmpty());
        auto form = makeForm({big});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(form->Progress->isVisible(), 5000);
        QVERIFY(form->isLoading());
        QVERIFY(form->Progress->cancelButton()->isVisible());
        const int value = form->Progress->bar()->value();
        QVERIFY2(value >= 0 && value < 1000, qPrintable(QString::number(value)));
        QVERIFY2(form->Progress->bar()->text().endsWith("of 2048.0 MiB"),
                 qPrintable(form->Progress->bar()->text()));
        const QRect panel = form->Progress->geometry();
        QVERIFY(form->centralWidget()->geometry().contains(panel));
        QCOMPARE(panel.bottom(), form->centralWidget()->geometry().bottom());
        form->Progress->cancelButton()->click();
        QVERIFY(!form->Progress->isVisible());
        QCOMPARE(CurrentFileName, QString());
    }

    // While a load runs, nothing that would edit, replace, save or print the document gets
    // through: no dialog, no file written, no change to the text.
    void commandsRefusedWhileLoading() {
        const QString big = sparseFile("big.txt", qint64(2) << 30);
        QVERIFY(!big.isEmpty());
        ModalDriver dialogs; // any dialog (a file dialog, a printer's error) is a fault
        auto form = makeForm({at("a.txt")});
        QVERIFY(testsupport::waitForLoad(*form));
        form->Memo->setBytes("edited, not saved\r\n");
        dialogs.expectFileDialog(big);
        form->Rpen1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        form->Memo->selectAll();
        for (const char* name : {"Save1", "SaveAs1", "Print1", "New1", "Rpen1", "Undo1", "Cut1",
                                 "Paste1", "Delete1", "Undo2", "Cut2", "Paste2", "Delete2"}) {
            QAction* entry = form->findChild<QAction*>(name);
            QVERIFY2(entry, name);
            entry->setEnabled(true); // as the menus may show them
            entry->trigger();
        }
        QTest::keyClick(form->Memo, Qt::Key_X);
        QTest::keyClick(form->Memo, Qt::Key_Delete);
        QTest::qWait(50);
        QVERIFY2(form->isLoading(), "the load ended before every command was tried");
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(bytesOf(*form), QByteArray("edited, not saved\r\n"));
        QCOMPARE(testsupport::readBytes(at("a.txt")), QByteArray("first file\r\n"));
        QCOMPARE(CurrentFileName, at("a.txt"));
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"a.txt", "big.txt"}));
        // Once the load is over, the same entries work again.
        form->Progress->cancelButton()->click();
        form->Memo->setBytes("saved\r\n");
        form->Save1->trigger();
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(testsupport::readBytes(at("a.txt")), QByteArray("saved\r\n"));
    }

    // A read error reports what it always did: on Open the message and everything as it was,
    // at start-up silently an empty untitled document.
    void readErrorOnTheWay_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("Open") << "Open";
    }

    void readErrorOnTheWay() {
        QFETCH(QString, road);
        const QString unreadable = "/proc/self/mem"; // a regular file whose reads fail
        ModalDriver dialogs;
        QString message;
        std::unique_ptr<TForm1> form;
        if (road == "Open") {
            form = openOverA(dialogs, unreadable);
            dialogs.expectMessage(&message); // once the load has failed
        } else {
            form = makeForm({unreadable});
        }
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        if (road == "Open") {
            QCOMPARE(message, QString("Failed to Load Stream."));
            QCOMPARE(bytesOf(*form), QByteArray("first file\r\n"));
            QCOMPARE(CurrentFileName, at("a.txt"));
        } else {
            QCOMPARE(bytesOf(*form), QByteArray());
            QCOMPARE(CurrentFileName, QString());
        }
    }

    // A file cut short while it is read loads as far as it then goes, without an error, as it
    // always did.
    void fileShrinkingWhileRead() {
        const qint64 size = qint64(256) << 20;
        const QString big = sparseFile("big.txt", size);
        QVERIFY(!big.isEmpty());
        ModalDriver dialogs;
        auto form = openOverA(dialogs, big);
        QVERIFY(spinUntil([&] { return form->Loader->bytesRead() > 0; }));
        QCOMPARE(::truncate(QFile::encodeName(big).constData(), 1 << 20), 0);
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(CurrentFileName, big);
        const Position length = form->Memo->document().length();
        QVERIFY2(length >= (1 << 20) && length < size, qPrintable(QString::number(length)));
        QVERIFY(form->Memo->document().check());
    }
};

int main(int argc, char** argv) {
    // Print would report a missing printer in a message box, which the tests would see.
    testsupport::useNoPrintSystem();
    QApplication app(argc, argv);
    LoadingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "loading.moc"
