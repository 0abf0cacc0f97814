// The File commands through the real window and Qt's real file dialogs: the start-up
// document, New, Open, Save, Save As and Exit, with the failures a user can meet (a FIFO, a
// device, a folder where a file should be, a file size limit) and what they leave behind.
#include "Unit1a.h"
#include "nativepath.h"
#include "testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ModalDriver;

namespace {

// A file that cannot be opened yields an empty array, so a check against QByteArray() cannot tell
// a missing file from an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY2 and QCOMPARE return only from this helper. A failed write is recorded, but the calling
// test carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The size is passed explicitly, so NUL bytes inside the text survive the copy. allBytes() depends
// on this.
QByteArray bytesOf(const TForm1& form) {
    const std::string b = form.Memo->bytes();
    return QByteArray(b.data(), qsizetype(b.size()));
}

// The length is given rather than found by a terminating NUL, so embedded zero bytes reach the
// memo.
void setBytes(TForm1& form, const QByteArray& bytes) {
    form.Memo->setBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Every byte value 0 to 255 appears, then the four line-end bytes CR LF LF CR, then all 256 again:
// 516 bytes in all. Any line-end conversion or re-encoding on load or save would change the length
// or the content.
QByteArray allBytes() {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    return all + "\r\n\n\r" + all;
}

} // namespace

// Each private slot runs in a fresh temporary folder that is also the current directory. init
// builds the folder and cleanup tears it down, so no test sees another's files.
class FileCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The current directory before any test, restored in cleanup before the temporary folder is
    // removed.
    QString startDir;

    // The absolute path of a file inside this test's temporary folder.
    QString at(const QString& name) const { return dir->filePath(name); }
    // `%1` in a test table stands for the test's temporary folder.
    QString resolve(const QString& s) const { return QString(s).replace("%1", dir->path()); }

    // QVERIFY returns from the function it is in, and that would not compile in a function
    // returning a pointer. The lambda gives it a void scope. A failed wait is still recorded, and
    // the form is returned all the same.
    std::unique_ptr<TForm1> makeForm(const QStringList& arguments) {
        auto form = std::make_unique<TForm1>(arguments);
        form->Timer1->stop(); // the clipboard poller plays no part here
        [&] { QVERIFY(testsupport::waitForLoad(*form)); }();
        return form;
    }

    // A file in the test's folder under the very bytes of `name`.
    void writeNative(const QByteArray& name, const QByteArray& bytes) {
        // The name's bytes are joined to the folder path without passing through QString, so bytes
        // that are not UTF-8 reach the file system unchanged.
        const QByteArray path = QFile::encodeName(dir->path()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
        // Kept so that cleanup can unlink the file by its raw bytes.
        nativeNames.append(name);
    }
    // Reads in 256-byte chunks until read returns 0 or an error. A file that cannot be opened
    // gives an empty array.
    QByteArray readNative(const QByteArray& name) const {
        const QByteArray path = QFile::encodeName(dir->path()) + '/' + name;
        QByteArray bytes;
        const int fd = ::open(path.constData(), O_RDONLY);
        char buffer[256];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        if (fd >= 0)
            ::close(fd);
        return bytes;
    }
    // The folder's names, read straight from it.
    QList<QByteArray> nativeEntries() const {
        QList<QByteArray> names;
        // readdir also returns "." and "..". The expected list in saveAsNameThatIsNotUtf8 includes
        // both.
        if (DIR* folder = ::opendir(QFile::encodeName(dir->path()).constData())) {
            while (const dirent* entry = ::readdir(folder))
                names.append(entry->d_name);
            ::closedir(folder);
        }
        // readdir gives no fixed order, so the names are sorted bytewise. For example "-max" comes
        // before "." because '-' is 0x2D and '.' is 0x2E, and "NFO..." comes before "a.txt"
        // because 'N' is below 'a'.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The raw names written by writeNative in the current test. cleanup empties this list.
    QList<QByteArray> nativeNames;

private slots:
    // Without this, closing the form, as Exit does, could make the application quit in the middle
    // of the test run.
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        // Recorded once, because init changes the current directory for every test.
        startDir = QDir::currentPath();
    }

    // The fixture holds two CRLF files, a file named "-max" to show that argument is a name and
    // not an option, a subfolder holding a file, and a FIFO. Loads and saves must refuse that FIFO
    // rather than block on it.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir::setCurrent(dir->path()));
        QVERIFY(QDir(dir->path()).mkdir("sub"));
        writeFile(at("a.txt"), "first file\r\n");
        writeFile(at("b.txt"), "second file\r\n");
        writeFile(at("-max"), "not an option\n");
        writeFile(at("sub/doc.txt"), "in a folder\n");
        // mkfifo returns 0 on success. A failure here means the FIFO rows would test nothing.
        QCOMPARE(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    }

    // The current directory is moved out of the temporary folder first, and the raw-named files
    // are unlinked, before reset() deletes the folder.
    void cleanup() {
        QDir::setCurrent(startDir);
        // Qt cannot name these to remove them with the folder.
        for (const QByteArray& name : nativeNames)
            ::unlink((QFile::encodeName(dir->path()) + '/' + name).constData());
        nativeNames.clear();
        dir.reset();
    }

    // --- The start-up document

    void startupDocument_data() {
        // "%1" in these rows is replaced with the temporary folder by resolve(). "-max" has no
        // "%1", so it stays relative to the current directory set in init.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QByteArray>("expectedBytes");

        // With no argument the document is untitled and empty.
        QTest::newRow("no argument") << QStringList{} << "" << QByteArray();
        QTest::newRow("a file") << QStringList{"%1/a.txt"} << "%1/a.txt"
                                << QByteArray("first file\r\n");
        QTest::newRow("two arguments: only the first")
            << QStringList{"%1/a.txt", "%1/b.txt"} << "%1/a.txt" << QByteArray("first file\r\n");
        // The expected name is "-max" exactly as given, so the start-up name is not made absolute.
        QTest::newRow("-max is a file name")
            << QStringList{"-max"} << "-max" << QByteArray("not an option\n");
        QTest::newRow("-max first, a file second")
            << QStringList{"-max", "%1/a.txt"} << "-max" << QByteArray("not an option\n");
        // The load fails, yet the name is kept. missingStartupFileIsCreatedBySaveWithoutDialog
        // relies on that name.
        QTest::newRow("missing file keeps its name")
            << QStringList{"%1/new.txt"} << "%1/new.txt" << QByteArray();
        // A folder, a FIFO and a device are each refused. The name is dropped, so the document
        // starts untitled.
        QTest::newRow("folder: untitled") << QStringList{"%1/sub"} << "" << QByteArray();
        QTest::newRow("FIFO: untitled, no hang") << QStringList{"%1/fifo"} << "" << QByteArray();
        QTest::newRow("device: untitled") << QStringList{"/dev/zero"} << "" << QByteArray();
    }

    // Both the arguments and the expected name have "%1" resolved before they are compared.
    void startupDocument() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedName);
        QFETCH(QByteArray, expectedBytes);
        for (QString& a : arguments)
            a = resolve(a);

        ModalDriver dialogs; // any dialog at all would be a fault: load errors are silent
        auto form = makeForm(arguments);
        // CurrentFileName is read as a global here, not as a member of the form.
        QCOMPARE(CurrentFileName, resolve(expectedName));
        QCOMPARE(bytesOf(*form), expectedBytes);
        QCOMPARE(dialogs.unexpected(), QString());
    }

    // The start-up name of a file that does not yet exist is kept, so a plain Save writes it
    // directly with no dialog.
    void missingStartupFileIsCreatedBySaveWithoutDialog() {
        ModalDriver dialogs;
        auto form = makeForm({at("new.txt")});
        setBytes(*form, "fresh text\r\n");
        form->Save1->trigger();
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(readFile(at("new.txt")), QByteArray("fresh text\r\n"));
        QCOMPARE(CurrentFileName, at("new.txt"));
    }

    // A file that exists but failed to load must not be overwritten by a plain Save.
    void failedStartupLoadIsNeverSavedOver() {
        // The FIFO load fails and clears the name, so Save must ask for one. The cancelled dialog
        // leaves the FIFO untouched.
        ModalDriver dialogs;
        auto form = makeForm({at("fifo")});
        setBytes(*form, "typed\n");
        dialogs.expectFileDialog(QString()); // Save asks for a name; the user cancels
        form->Save1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        // The path must still exist and still not be a regular file. A save that replaced the FIFO
        // would fail this check.
        QVERIFY(QFileInfo(at("fifo")).exists() && !QFileInfo(at("fifo")).isFile());
    }

    // --- Save and Save As ask for a name with only the bare file name preset

    void saveAsksForName_data() {
        // In "offeredName" an empty string means the dialog had nothing preset. "savedBytes" is
        // what chosen.txt must hold afterwards.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("steps"); // commands before the last, by entry name
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("offeredName");
        QTest::addColumn<QByteArray>("savedBytes");

        QTest::newRow("untitled Save behaves as Save As") << QStringList{} << ""
                                                          << "Save1"
                                                          << "" << QByteArray("typed\n");
        QTest::newRow("untitled Save As") << QStringList{} << ""
                                          << "SaveAs1"
                                          << "" << QByteArray("typed\n");
        // Only "doc.txt" is offered; the "sub/" part of the current name is not used to set the
        // dialog's folder.
        QTest::newRow("Save As from a folder offers only the name")
            << QStringList{"%1/sub/doc.txt"} << ""
            << "SaveAs1"
            << "doc.txt" << QByteArray("typed\n");
        // New empties the text after "typed" was set, so the file then saved is empty. The name
        // was also cleared, so Save has to ask.
        QTest::newRow("New after editing, then Save asks") << QStringList{"%1/a.txt"} << "New1"
                                                           << "Save1"
                                                           << "" << QByteArray();
        // The first Save As is answered with earlier.txt. New then clears both name and text, so
        // the second dialog offers nothing.
        QTest::newRow("Save As offers nothing after New, though a name was typed before")
            << QStringList{} << "SaveAs1,New1"
            << "SaveAs1"
            << "" << QByteArray();
    }

    // Each step in the list is triggered in order before the command under test, and each one may
    // consume a dialog answer of its own.
    void saveAsksForName() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, steps);
        QFETCH(QString, command);
        QFETCH(QString, offeredName);
        QFETCH(QByteArray, savedBytes);
        for (QString& a : arguments)
            a = resolve(a);

        ModalDriver dialogs;
        auto form = makeForm(arguments);
        setBytes(*form, "typed\n");
        const QByteArray before = readFile(at("sub/doc.txt"));
        // SkipEmptyParts makes the empty string mean no steps at all, rather than a single step
        // with an empty name.
        for (const QString& step : steps.split(',', Qt::SkipEmptyParts)) {
            // Only Save As needs an answer among the steps. New is expected to raise no dialog.
            if (step == "SaveAs1")
                dialogs.expectFileDialog(at("earlier.txt"));
            // Actions are looked up by object name, so the table's names must match the form's
            // action object names.
            form->findChild<QAction*>(step)->trigger();
        }
        QString offered, folder;
        dialogs.expectFileDialog(at("chosen.txt"), &offered, &folder);
        form->findChild<QAction*>(command)->trigger();

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(offered, offeredName);
        // If the dialog had started in sub, the folder part of the current name would have leaked
        // into it.
        QVERIFY2(folder != at("sub"), "the folder part of the name was preset");
        QCOMPARE(CurrentFileName, at("chosen.txt"));
        QCOMPARE(readFile(at("chosen.txt")), savedBytes);
        // doc.txt was the start-up file in one row. Saving under another name must leave it as it
        // was.
        QCOMPARE(readFile(at("sub/doc.txt")), before);
    }

    void saveAsConfirmsOverwrite_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }

    // b.txt exists, so choosing it raises a question. On No the file dialog comes back and is
    // cancelled, which leaves b.txt whole and the name still a.txt.
    void saveAsConfirmsOverwrite() {
        QFETCH(bool, replace);
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        setBytes(*form, "new content\n");
        QString question;
        dialogs.expectFileDialog(at("b.txt"));
        dialogs.expectMessage(&question, replace ? QMessageBox::Yes : QMessageBox::No);
        if (!replace)
            dialogs.expectFileDialog(QString()); // back in the dialog: cancel
        form->SaveAs1->trigger();

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        // The question must name the file about to be replaced.
        QVERIFY2(question.contains("b.txt"), qPrintable(question));
        QCOMPARE(readFile(at("b.txt")),
                 replace ? QByteArray("new content\n") : QByteArray("second file\r\n"));
        QCOMPARE(CurrentFileName, replace ? at("b.txt") : at("a.txt"));
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("command");
        // Cancelling each file dialog must leave the text, the name and the folder exactly as they
        // were.
        QTest::newRow("Open") << QStringList{"%1/a.txt"} << "Rpen1";
        QTest::newRow("Save As") << QStringList{"%1/a.txt"} << "SaveAs1";
        QTest::newRow("Save, untitled") << QStringList{} << "Save1";
    }

    void cancelChangesNothing() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, command);
        for (QString& a : arguments)
            a = resolve(a);

        ModalDriver dialogs;
        auto form = makeForm(arguments);
        setBytes(*form, "edited\n");
        const QString name = CurrentFileName;
        // System is included so that the FIFO is counted. Comparing the list afterwards shows that
        // no file was created.
        const QStringList files = QDir(dir->path()).entryList(QDir::AllEntries | QDir::System);
        dialogs.expectFileDialog(QString());
        form->findChild<QAction*>(command)->trigger();

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(bytesOf(*form), QByteArray("edited\n"));
        QCOMPARE(CurrentFileName, name);
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::System), files);
        QCOMPARE(readFile(at("a.txt")), QByteArray("first file\r\n"));
    }

    // --- Bytes in and out unchanged

    void bytesComeBackUnchanged_data() {
        // The two ways to load the 516 bytes and write them back.
        QTest::addColumn<QString>("road");
        QTest::newRow("start-up, Save") << "startup";
        QTest::newRow("Open, Save As") << "open";
    }

    void bytesComeBackUnchanged() {
        QFETCH(QString, road);
        writeFile(at("all.bin"), allBytes());
        ModalDriver dialogs;
        std::unique_ptr<TForm1> form;
        // From start-up, Save writes straight back to the same file with no dialog. The file must
        // match byte for byte.
        if (road == "startup") {
            form = makeForm({at("all.bin")});
            form->Save1->trigger();
            QCOMPARE(readFile(at("all.bin")), allBytes());
        } else {
            form = makeForm({});
            dialogs.expectFileDialog(at("all.bin"));
            form->Rpen1->trigger();
            // The load started by Open is awaited before the name and the bytes are checked.
            QVERIFY(testsupport::waitForLoad(*form));
            QCOMPARE(CurrentFileName, at("all.bin"));
            dialogs.expectFileDialog(at("copy.bin"));
            form->SaveAs1->trigger();
            QCOMPARE(readFile(at("copy.bin")), allBytes());
        }
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        // The memo must still hold every byte after the write, not only the file on disk.
        QCOMPARE(bytesOf(*form), allBytes());
    }

    // --- Open

    void openReplacesTextAndStartsWhereLastUsed() {
        // The first Open selects a file in sub. The second Open must then start in sub, and its
        // cancel changes nothing.
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        dialogs.expectFileDialog(at("sub/doc.txt"));
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(bytesOf(*form), QByteArray("in a folder\n"));
        QCOMPARE(CurrentFileName, at("sub/doc.txt"));

        QString folder;
        // nullptr means the offered name is not recorded; only the starting folder is.
        dialogs.expectFileDialog(QString(), nullptr, &folder);
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(folder, QFileInfo(at("sub")).absoluteFilePath());
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
    }

    void failedOpenLeavesEverything_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("FIFO") << "%1/fifo";
        QTest::newRow("device") << "/dev/zero";
    }

    // Opening a FIFO or a device fails with one message. The unsaved edits and the old name both
    // survive.
    void failedOpenLeavesEverything() {
        QFETCH(QString, path);
        path = resolve(path);
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        setBytes(*form, "edited, not saved\n");
        QString message;
        dialogs.expectFileDialog(path);
        dialogs.expectMessage(&message);
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        // The message quotes the path exactly as chosen, followed by a full stop.
        QCOMPARE(message, "Cannot open file " + path + ".");
        QCOMPARE(bytesOf(*form), QByteArray("edited, not saved\n"));
        QCOMPARE(CurrentFileName, at("a.txt"));
    }

    // A folder is never chosen: the dialog opens it instead and stays up.
    void openOfAFolderKeepsTheDialogUp() {
        // The first answer selects sub, which makes the dialog move into it. The second answer
        // finds the same dialog showing sub and cancels.
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        QString folder;
        dialogs.expectFileDialog(at("sub"));
        dialogs.expectFileDialog(QString(), nullptr, &folder);
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(folder, QFileInfo(at("sub")).absoluteFilePath());
        QCOMPARE(bytesOf(*form), QByteArray("first file\r\n"));
        QCOMPARE(CurrentFileName, at("a.txt"));
    }

    // --- The dialogs: built when they run, gone when they close, remembered between runs

    // Each way a dialog closes, and what is left of it afterwards: no dialog, no file-system
    // model, no window but the main one.
    void dialogsLiveOnlyWhileTheyRun_data() {
        // A null QString means cancel. It differs from an empty one, which is why isNull() is used
        // below.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("choice"); // null: cancel
        QTest::newRow("Open, chosen") << "Rpen1"
                                      << "%1/b.txt";
        QTest::newRow("Open, cancelled") << "Rpen1" << QString();
        QTest::newRow("Save As, chosen") << "SaveAs1"
                                         << "%1/new.txt";
        QTest::newRow("Save As, cancelled") << "SaveAs1" << QString();
    }

    void dialogsLiveOnlyWhileTheyRun() {
        QFETCH(QString, command);
        QFETCH(QString, choice);
        auto form = makeForm({at("a.txt")});
        // The form is shown so the dialog opens as a real window over it, and the visible-window
        // check at the end means something.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // No file dialog may exist before a command runs; it is built when the command is
        // triggered.
        QVERIFY(form->findChildren<QFileDialog*>().isEmpty());

        const bool open = command == "Rpen1";
        ModalDriver dialogs;
        QString seen;
        dialogs.expect([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d) {
                seen = "no file dialog";
                return;
            }
            // As designed: Qt's own dialog over the window, no filter, no default suffix,
            // no title of its own; Open takes an existing file, Save asks before replacing.
            QFileDialog plain;
            plain.setAcceptMode(d->acceptMode());
            const QStringList checks = {
                d->parentWidget() == form.get() ? "" : "parent",
                d->testOption(QFileDialog::DontUseNativeDialog) ? "" : "native",
                d->acceptMode() == (open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave)
                    ? ""
                    : "accept mode",
                d->fileMode() == (open ? QFileDialog::ExistingFile : QFileDialog::AnyFile)
                    ? ""
                    : "file mode",
                d->testOption(QFileDialog::DontConfirmOverwrite) ? "no overwrite question" : "",
                d->defaultSuffix().isEmpty() ? "" : "suffix",
                d->nameFilters() == QStringList{"All Files (*)"} ? "" : "filter",
                d->windowTitle() == plain.windowTitle() ? "" : "title",
            };
            // Each check gives an empty string when it passes, so an empty join means all passed.
            // Otherwise the failing check names are listed, for example "filter title".
            seen = checks.join("").isEmpty() ? "as designed" : checks.join(" ");
            if (choice.isNull()) {
                d->reject();
            } else {
                d->selectFile(resolve(choice));
                static_cast<QDialog*>(d)->accept();
            }
        });
        form->findChild<QAction*>(command)->trigger();
        QVERIFY(testsupport::waitForLoad(*form));

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(seen, QString("as designed"));
        // A cancelled dialog leaves the start-up name a.txt. An accepted one sets the chosen path.
        QCOMPARE(CurrentFileName, choice.isNull() ? at("a.txt") : resolve(choice));
        // After closing, neither the dialog nor its file-system model may remain as children of
        // the form.
        QVERIFY(form->findChildren<QFileDialog*>().isEmpty());
        QVERIFY(form->findChildren<QFileSystemModel*>().isEmpty());
        QVERIFY(!form->OpenDialog->current() && !form->SaveDialog->current());
        // Only visible top-level widgets are collected; the main form must be the single one.
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown << w;
        QCOMPARE(shown, QWidgetList{form.get()});
    }

    // What a dialog brings from one run to the next: the folder it was left in (also when
    // cancelled), its size and, for Open, the file chosen last.
    void dialogsRememberTheirLastRun() {
        // The three callbacks answer the three Open commands in order. The first only leaves state
        // behind for the second and third to read.
        auto form = makeForm({});
        ModalDriver dialogs;
        dialogs.expect([&](QWidget* w) {
            auto* d = static_cast<QFileDialog*>(w);
            // The size and folder are set, then the dialog is cancelled. The second run shows
            // whether both were kept anyway.
            d->resize(700, 450);
            d->setDirectory(at("sub"));
            d->reject();
        });
        QString offered, folder;
        QSize size;
        dialogs.expect([&](QWidget* w) {
            auto* d = static_cast<QFileDialog*>(w);
            folder = d->directory().absolutePath();
            size = d->size();
            d->selectFile(at("sub/doc.txt"));
            static_cast<QDialog*>(d)->accept();
        });
        dialogs.expect([&](QWidget* w) {
            auto* d = static_cast<QFileDialog*>(w);
            // value(0) gives an empty string if nothing is preselected, so the comparison then
            // fails plainly.
            offered = d->selectedFiles().value(0);
            d->reject();
        });
        form->Rpen1->trigger(); // cancelled in sub
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));
        // The second dialog opened in sub even though the first was cancelled there.
        QCOMPARE(folder, QFileInfo(at("sub")).absoluteFilePath());
        QCOMPARE(size, QSize(700, 450));
        QCOMPARE(CurrentFileName, at("sub/doc.txt"));
        form->Rpen1->trigger();
        QCOMPARE(offered, QFileInfo(at("sub/doc.txt")).absoluteFilePath());
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        // Each dialog keeps its own: Save As has not been anywhere yet.
        QVERIFY(form->SaveDialog->folder().isEmpty());
        QCOMPARE(form->OpenDialog->folder(), QFileInfo(at("sub")).absoluteFilePath());
    }

    // --- Failed saves: the message, the old file whole, the text kept

    void failedSaveLosesNothing_data() {
        // The messages are compared exactly once "%1" has been resolved, line break and all.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("message");
        QTest::newRow("file size limit") << "limit"
                                         << "Failed to Save Stream.\n"
                                            "File too large. The old file is whole.";
        QTest::newRow("folder in the way") << "folder"
                                           << "Cannot create file %1/target.txt.\nIs a directory.";
        QTest::newRow("path through a file") << "through"
                                             << "Cannot create file %1/a.txt/x.\nNot a directory.";
    }

    void failedSaveLosesNothing() {
        QFETCH(QString, way);
        QFETCH(QString, message);
        const QByteArray old = "the old content\n";
        // 4098 bytes of text, well over the 1024-byte limit set below.
        const QByteArray text = QByteArray(4096, 'x') + "\r\n";
        QString target = at("target.txt");
        if (way == "through")
            target = at("a.txt/x");
        else
            writeFile(target, old);

        ModalDriver dialogs;
        auto form = makeForm({target});
        setBytes(*form, text);
        // The file is swapped for a folder only after the form has loaded it, so the name is still
        // set when Save runs.
        if (way == "folder") {
            QVERIFY(QFile::remove(target));
            QVERIFY(QDir(dir->path()).mkdir("target.txt"));
        }
        QString shown;
        // Only a message is expected, not a file dialog: Save writes to the current name directly.
        dialogs.expectMessage(&shown);

        struct rlimit saved {};
        if (way == "limit") {
            // SIGXFSZ is ignored so that going over the limit makes the write fail instead of
            // killing the test process.
            std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            struct rlimit small = saved;
            // Only the soft limit is lowered, to 1024 bytes, so the 4098-byte text cannot be
            // written in full.
            small.rlim_cur = 1024;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        form->Save1->trigger();
        // The limit is restored at once, before the test itself reads any file.
        if (way == "limit")
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(shown, resolve(message));
        QCOMPARE(bytesOf(*form), text);
        QCOMPARE(CurrentFileName, target);
        if (way == "limit")
            QCOMPARE(readFile(target), old);
        else if (way == "folder")
            QVERIFY(QFileInfo(target).isDir());
        QCOMPARE(readFile(at("a.txt")), QByteArray("first file\r\n"));
        // Nothing half-written is left beside the target.
        QStringList left = QDir(dir->path()).entryList(QDir::Files | QDir::System);
        left.sort();
        // Files and System list the FIFO as well. target.txt remains only in the limit case: it is
        // a folder in the second row and never exists in the third. Nothing else may be left
        // beside it.
        QCOMPARE(left, (QStringList{"-max", "a.txt", "b.txt", "fifo"} +
                        (way == "limit" ? QStringList{"target.txt"} : QStringList{})));
    }

    // Writing into a FIFO would wait for a reader for ever; it is refused instead.
    void saveAsOntoAFifoIsRefused() {
        // The FIFO already exists, so the replace question comes first and is answered Yes. Then
        // the refusal message must follow.
        ModalDriver dialogs;
        auto form = makeForm({});
        setBytes(*form, "text\n");
        QString question, message;
        dialogs.expectFileDialog(at("fifo"));
        dialogs.expectMessage(&question, QMessageBox::Yes);
        dialogs.expectMessage(&message);
        form->SaveAs1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        // The message names the path and gives the reason on a second line.
        QCOMPARE(message, "Cannot create file " + at("fifo") + ".\nNot a regular file.");
        QVERIFY(QFileInfo(at("fifo")).exists() && !QFileInfo(at("fifo")).isFile());
        QCOMPARE(bytesOf(*form), QByteArray("text\n"));
    }

    // --- Names whose bytes are not UTF-8, which Qt's dialogs list with U+FFFD for each byte
    // they cannot decode

    void openNameThatIsNotUtf8_data() {
        // The second name differs from the first in a single byte that cannot be decoded, so both
        // names appear the same in the dialog.
        QTest::addColumn<bool>("twin"); // a second name that the dialog shows alike
        QTest::newRow("one file shows so") << false;
        QTest::newRow("two files show alike: neither is taken") << true;
    }

    void openNameThatIsNotUtf8() {
        QFETCH(bool, twin);
        // The raw byte is written into the file name, which a plain QString path could not hold.
        writeNative("NFO\x8e.TXT", "dos name\r\n");
        if (twin)
            writeNative("NFO\x8f.TXT", "its twin\r\n");
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        // The name is chosen the way the dialog shows it, with U+FFFD in place of the byte.
        dialogs.expectFileDialog(at("NFO\uFFFD.TXT")); // as the dialog lists it
        if (twin) {
            // With twins the shown name matches neither file. Qt warns, the dialog stays up, and
            // it is then cancelled.
            dialogs.expectMessage(); // Qt's own: no such file
            dialogs.expectFileDialog(QString());
        }
        form->Rpen1->trigger();
        QVERIFY(testsupport::waitForLoad(*form));
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        if (twin) {
            QCOMPARE(bytesOf(*form), QByteArray("first file\r\n"));
            QCOMPARE(CurrentFileName, at("a.txt"));
        } else {
            QCOMPARE(bytesOf(*form), QByteArray("dos name\r\n"));
            // The name must keep the original byte, as pathFromNative produces it, and not the
            // U+FFFD form.
            QCOMPARE(CurrentFileName, pathFromNative(QFile::encodeName(at("NFO")) + "\x8e.TXT"));
        }
    }

    // Save As offers the bare name with its bytes kept; chosen as offered or as the dialog lists
    // it, the name stands for the file itself, and the question before replacing it comes as
    // for any name. No second file is ever made.
    void saveAsNameThatIsNotUtf8_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("replace");
        // The offered name, built from the raw bytes as pathFromNative produces it.
        const QString offered = pathFromNative("NFO\x8e.TXT");
        QTest::newRow("as offered, replace") << offered << true;
        QTest::newRow("as offered, keep") << offered << false;
        QTest::newRow("as listed, replace") << "NFO\uFFFD.TXT" << true;
    }

    void saveAsNameThatIsNotUtf8() {
        QFETCH(QString, typed);
        QFETCH(bool, replace);
        writeNative("NFO\x8e.TXT", "dos name\r\n");
        // The start-up path carries the raw byte, so the load reaches the real file.
        const QString path = pathFromNative(QFile::encodeName(at("NFO")) + "\x8e.TXT");
        ModalDriver dialogs;
        auto form = makeForm({path});
        QCOMPARE(bytesOf(*form), QByteArray("dos name\r\n"));
        setBytes(*form, "edited\r\n");
        QString offered, question;
        // The typed name is joined to the test folder, so both the offered form and the U+FFFD
        // form point into it.
        dialogs.expectFileDialog(at(typed), &offered);
        dialogs.expectMessage(&question, replace ? QMessageBox::Yes : QMessageBox::No);
        if (!replace)
            dialogs.expectFileDialog(QString());
        form->SaveAs1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(offered, pathFromNative("NFO\x8e.TXT"));
        // The question shows the name with U+FFFD, as the dialog displays it.
        QVERIFY2(question.contains("NFO\uFFFD.TXT"), qPrintable(question));
        QCOMPARE(readNative("NFO\x8e.TXT"), replace ? QByteArray("edited\r\n") : "dos name\r\n");
        QCOMPARE(CurrentFileName, path);
        // Exactly one NFO entry is allowed. Any save under a decoded name would add a second.
        QCOMPARE(nativeEntries(), (QList<QByteArray>{"-max", ".", "..", "NFO\x8e.TXT", "a.txt",
                                                     "b.txt", "fifo", "sub"}));
    }

    // --- New and Exit

    void newEmptiesTextAndNameAsAnUndoableEdit() {
        // New clears both the text and the name, and Undo must bring back the text loaded at
        // start.
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        form->New1->trigger();
        QCOMPARE(bytesOf(*form), QByteArray());
        QCOMPARE(CurrentFileName, QString());
        // Both undo actions become enabled by New, so either can undo it.
        QVERIFY(form->Undo1->isEnabled() && form->Undo2->isEnabled());
        form->Undo1->trigger();
        QCOMPARE(bytesOf(*form), QByteArray("first file\r\n"));
        QCOMPARE(dialogs.unexpected(), QString());
    }

    // Exit takes the close box's road: the settings are written and the window goes.
    void exitClosesTheWindowAndSavesSettings() {
        // Removed first, so the size check can only pass if closing writes the settings file
        // afresh.
        const QString settings = QCoreApplication::applicationDirPath() + "/Scrivora.cfg";
        QFile::remove(settings);
        ModalDriver dialogs;
        auto form = makeForm({at("a.txt")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        setBytes(*form, "not saved\n");
        form->Exit1->trigger();
        QVERIFY(!form->isVisible());
        // The settings file must hold exactly 12 bytes after the close.
        QCOMPARE(QFileInfo(settings).size(), 12);
        // Exit asks no question and does not write the unsaved edits to a.txt.
        QCOMPARE(readFile(at("a.txt")), QByteArray("first file\r\n"));
        QCOMPARE(dialogs.unexpected(), QString());
    }
};

// Supplies main, creating the application the form and dialogs need, and runs every private slot
// with init before it and cleanup after.
QTEST_MAIN(FileCommandsTest)
#include "filecommands.moc"
