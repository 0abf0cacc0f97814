// The Edit commands, their menu state and the clipboard poller, through the real window on
// the offscreen platform's in-process clipboard: every command against a clipboard holding
// text, nothing or only a picture; Delete giving the clipboard its text back exactly; the
// poller's first ticks; commands run nested inside a tick; the entries following the
// editor's change and selection; and which keys the menu takes and which reach the editor.
#include "Unit1a.h"
#include "clipboardtext.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

enum class Clip { Text, Empty, EmptyText, Image };

const QString earlierText = QStringLiteral("earlier \u2591 text");

void setClipboard(Clip state) {
    QClipboard* cb = QGuiApplication::clipboard();
    switch (state) {
    case Clip::Text:
        cb->setText(earlierText);
        break;
    case Clip::Empty:
        cb->clear();
        break;
    case Clip::EmptyText:
        cb->setText(QString());
        break;
    case Clip::Image: {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        cb->setImage(picture);
        break;
    }
    }
}

bool clipboardHasImage() {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m && m->hasImage();
}

QByteArray bytesOf(const TForm1& form) {
    const std::string b = form.Memo->bytes();
    return QByteArray(b.data(), qsizetype(b.size()));
}

void setBytes(TForm1& form, const QByteArray& bytes) {
    form.Memo->setBytes(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Each entry of both menus has the state wanted; names the first that has not.
QString entriesDiffer(const std::initializer_list<QAction*>& entries, bool enabled) {
    for (QAction* a : entries)
        if (a->isEnabled() != enabled)
            return a->objectName() + (enabled ? " is disabled" : " is enabled");
    return {};
}

QString selectionEntriesDiffer(const TForm1& f, bool enabled) {
    return entriesDiffer({f.Cut1, f.Copy1, f.Delete1, f.Cut2, f.Copy2, f.Delete2}, enabled);
}

QString pasteEntriesDiffer(const TForm1& f, bool enabled) {
    return entriesDiffer({f.Paste1, f.Paste2}, enabled);
}

const QByteArray sample = "Hello brave world";

// The editor's own copy of some bytes, as Copy leaves it on the clipboard, counting the
// times any format is asked of it.
class CountingContent : public clipboardtext::ClipboardContent {
public:
    CountingContent(std::string_view bytes, int* asked)
        : ClipboardContent(ByteSnapshot(bytes)), asked_(asked) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        ++*asked_;
        return ClipboardContent::retrieveData(mimeType, type);
    }

private:
    int* asked_;
};

// Another program's text, as the clipboard holds it, counting the times any format is asked
// of it.
class CountingMimeData : public QMimeData {
public:
    explicit CountingMimeData(int* asked) : asked_(asked) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        ++*asked_;
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    int* asked_;
};

} // namespace

Q_DECLARE_METATYPE(Clip)

class EditCommandsTest : public QObject {
    Q_OBJECT

    // A window with the sample text and "brave " selected; the poller stopped, so that only
    // the test runs its ticks.
    std::unique_ptr<TForm1> makeForm() {
        auto form = std::make_unique<TForm1>(QStringList{});
        form->Timer1->stop();
        setBytes(*form, sample);
        form->Memo->setSelection(6, 12);
        return form;
    }

    // Waits for `n` more ticks of the running poller; true when they came. Counted after the
    // window's own handler, which was connected first.
    static bool waitForTicks(TForm1& form, int n) {
        int ticks = 0;
        auto c = QObject::connect(form.Timer1, &QTimer::timeout, [&ticks] { ++ticks; });
        const bool came = QTest::qWaitFor([&] { return ticks >= n; }, 5000);
        QObject::disconnect(c);
        return came;
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // --- Each command against each state of the clipboard

    void commandOverClipboard_data() {
        QTest::addColumn<Clip>("clip");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("clipText");
        QTest::addColumn<bool>("imageLeft");
        QTest::addColumn<bool>("pasteOn");
        QTest::addColumn<bool>("selectionOn");

        const QByteArray cutDoc = "Hello world";
        // clang-format off
        QTest::newRow("text, Cut")     << Clip::Text  << "Cut1"    << cutDoc << "brave "    << false << true  << false;
        QTest::newRow("empty, Cut")    << Clip::Empty << "Cut2"    << cutDoc << "brave "    << false << true  << false;
        QTest::newRow("image, Cut")    << Clip::Image << "Cut1"    << cutDoc << "brave "    << false << true  << false;
        QTest::newRow("text, Copy")    << Clip::Text  << "Copy2"   << sample << "brave "    << false << true  << true;
        QTest::newRow("empty, Copy")   << Clip::Empty << "Copy1"   << sample << "brave "    << false << true  << true;
        QTest::newRow("image, Copy")   << Clip::Image << "Copy2"   << sample << "brave "    << false << true  << true;
        QTest::newRow("text, Delete")  << Clip::Text  << "Delete1" << cutDoc << earlierText << false << false << false;
        QTest::newRow("empty, Delete") << Clip::Empty << "Delete2" << cutDoc << "brave "    << false << false << false;
        QTest::newRow("image, Delete") << Clip::Image << "Delete1" << cutDoc << "brave "    << false << false << false;
        QTest::newRow("text, Paste")   << Clip::Text  << "Paste1"  << QByteArray("Hello earlier \xB0 textworld") << earlierText << false << true << false;
        QTest::newRow("empty, Paste")  << Clip::Empty << "Paste2"  << sample << ""          << false << true  << true;
        QTest::newRow("image, Paste")  << Clip::Image << "Paste1"  << sample << ""          << true  << true  << true;
        // clang-format on
    }

    void commandOverClipboard() {
        QFETCH(Clip, clip);
        QFETCH(QString, entry);
        QFETCH(QByteArray, doc);
        QFETCH(QString, clipText);
        QFETCH(bool, imageLeft);
        QFETCH(bool, pasteOn);
        QFETCH(bool, selectionOn);

        auto form = makeForm();
        setClipboard(clip);
        QCOMPARE(selectionEntriesDiffer(*form, true), QString());
        if (entry.startsWith("Paste")) {
            // As after an earlier Cut or tick: Paste is only ever enabled, never disabled.
            form->Paste1->setEnabled(true);
            form->Paste2->setEnabled(true);
        }
        QAction* action = form->findChild<QAction*>(entry);
        QVERIFY(action && action->isEnabled());
        action->trigger();

        QCOMPARE(bytesOf(*form), doc);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipText);
        QCOMPARE(clipboardHasImage(), imageLeft);
        QCOMPARE(pasteEntriesDiffer(*form, pasteOn), QString());
        QCOMPARE(selectionEntriesDiffer(*form, selectionOn), QString());
    }

    // --- Delete gives back exactly the text the clipboard held, and nothing else

    void deleteGivesTheTextBackExactly_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html"); // another format beside the text, lost on purpose
        QTest::newRow("any Unicode") << QStringLiteral("Grüße ✓ \U0001F600 日本 \u2591") << "";
        QTest::newRow("several lines")
            << QStringLiteral("line one\r\nline two\nline three\rend\n") << "";
        QTest::newRow("only line breaks") << QStringLiteral("\r\n\r\n") << "";
        QTest::newRow("text beside HTML") << QStringLiteral("plain") << "<b>rich</b>";
        QTest::newRow("1 MB") << QString(1 << 20, QChar(u'\u2593')) << "";
    }

    void deleteGivesTheTextBackExactly() {
        QFETCH(QString, text);
        QFETCH(QString, html);
        auto form = makeForm();
        auto* data = new QMimeData;
        data->setText(text);
        if (!html.isEmpty())
            data->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(data);

        form->Delete1->trigger();

        QCOMPARE(bytesOf(*form), QByteArray("Hello world"));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
        QCOMPARE(form->Memo3->text(), QString());
    }

    // The editor's own copy passes through the stash as its bytes, and a tick only looks at
    // it: neither makes its text, however large it is; Delete gives it back as text only.
    void ownCopyPassesThroughAsBytes() {
        auto form = makeForm();
        int asked = 0;
        const QString text = QString::fromUtf8("copied ░\nbytes");
        QGuiApplication::clipboard()->setMimeData(
            new CountingContent("copied \xB0\r\nbytes", &asked));

        form->dispatch(&TForm1::Timer1Timer);
        QCOMPARE(pasteEntriesDiffer(*form, true), QString());
        form->Delete1->trigger();
        QCOMPARE(asked, 0);

        QCOMPARE(bytesOf(*form), QByteArray("Hello world"));
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(),
                 (QStringList{"text/plain", clipboardtext::kUtf8TextType}));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QVERIFY(form->Memo1->isEmpty()); // the tick took nothing into the probe
        QCOMPARE(form->Memo3->text(), QString());
        form->Memo->setSelection(5, 5);
        form->Paste1->trigger(); // the text, mapped back
        QCOMPARE(bytesOf(*form), QByteArray("Hellocopied \xB0\r\nbytes world"));
    }

    // --- The poller

    void pollerFirstTick_data() {
        QTest::addColumn<Clip>("clip");
        QTest::addColumn<bool>("pasteOn");
        QTest::newRow("text") << Clip::Text << true;
        QTest::newRow("empty") << Clip::Empty << false;
        QTest::newRow("empty text") << Clip::EmptyText << false;
        QTest::newRow("image only") << Clip::Image << false;
    }

    void pollerFirstTick() {
        QFETCH(Clip, clip);
        QFETCH(bool, pasteOn);
        setClipboard(clip);
        TForm1 form({});
        QCOMPARE(pasteEntriesDiffer(form, false), QString());
        QVERIFY(waitForTicks(form, 1));
        QCOMPARE(pasteEntriesDiffer(form, pasteOn), QString());
        if (!pasteOn) { // and later ticks do not change their mind
            QVERIFY(waitForTicks(form, 3));
            QCOMPARE(pasteEntriesDiffer(form, false), QString());
        }
    }

    void pasteStaysEnabledAfterTheClipboardIsEmptied() {
        setClipboard(Clip::Text);
        TForm1 form({});
        setBytes(form, sample);
        QVERIFY(waitForTicks(form, 1));
        QCOMPARE(pasteEntriesDiffer(form, true), QString());

        setClipboard(Clip::Empty); // as another program would
        QVERIFY(waitForTicks(form, 2));
        QCOMPARE(pasteEntriesDiffer(form, true), QString());
        form.Paste2->trigger(); // does nothing now
        QCOMPARE(bytesOf(form), sample);
    }

    // A tick learns from the clipboard's formats and leaves the probe empty; once Paste is
    // on it asks the clipboard nothing at all.
    void tickReadsNothingOncePasteIsOn() {
        auto form = makeForm();
        int asked = 0;
        auto* data = new CountingMimeData(&asked);
        data->setText(earlierText);
        QGuiApplication::clipboard()->setMimeData(data);
        form->dispatch(&TForm1::Timer1Timer);
        QCOMPARE(pasteEntriesDiffer(*form, true), QString());
        QVERIFY(form->Memo1->isEmpty());
        asked = 0;
        form->dispatch(&TForm1::Timer1Timer);
        QCOMPARE(asked, 0);
        QVERIFY(form->Memo1->isEmpty());
    }

    // Something posted before a tick runs inside the tick's processing of pending events,
    // between its clearing of the probe and its question to the clipboard.
    void nestedInsideTick_data() {
        QTest::addColumn<Clip>("clip");
        QTest::addColumn<QString>("nested");
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("clipText");
        QTest::addColumn<bool>("pasteOn");

        const QByteArray cutDoc = "Hello world";
        // clang-format off
        QTest::newRow("Cut")    << Clip::Empty << "Cut1"    << cutDoc << "brave "    << true;
        QTest::newRow("Copy")   << Clip::Image << "Copy2"   << sample << "brave "    << true;
        QTest::newRow("Delete, text on the clipboard")  << Clip::Text  << "Delete1" << cutDoc << earlierText << true;
        QTest::newRow("Delete, empty clipboard")        << Clip::Empty << "Delete2" << cutDoc << "brave "    << true;
        QTest::newRow("another program puts text")      << Clip::Empty << "other"   << sample << "other"     << true;
        QTest::newRow("another program empties it")     << Clip::Text  << "clear"   << sample << ""          << false;
        QTest::newRow("a further tick")                 << Clip::Text  << "tick"    << sample << earlierText << true;
        // clang-format on
    }

    void nestedInsideTick() {
        QFETCH(Clip, clip);
        QFETCH(QString, nested);
        QFETCH(QByteArray, doc);
        QFETCH(QString, clipText);
        QFETCH(bool, pasteOn);

        auto form = makeForm();
        setClipboard(clip);
        bool inTick = false;
        bool ranInTick = false;
        QMetaObject::invokeMethod(
            form.get(),
            [&] {
                ranInTick = inTick;
                if (nested == "other")
                    QGuiApplication::clipboard()->setText("other");
                else if (nested == "clear")
                    QGuiApplication::clipboard()->clear();
                else if (nested == "tick")
                    form->dispatch(&TForm1::Timer1Timer);
                else
                    form->findChild<QAction*>(nested)->trigger();
            },
            Qt::QueuedConnection);
        inTick = true;
        QVERIFY(form->dispatch(&TForm1::Timer1Timer));
        inTick = false;

        QVERIFY2(ranInTick, "the posted command did not run inside the tick");
        QCOMPARE(bytesOf(*form), doc);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipText);
        QCOMPARE(pasteEntriesDiffer(*form, pasteOn), QString());
        QCOMPARE(selectionEntriesDiffer(*form, form->Memo->selectionLength() > 0), QString());
        QVERIFY(form->Memo1->isEmpty());
        QCOMPARE(form->Memo3->text(), QString());
    }

    // --- The entries follow the editor

    void firstTypedCharacterEnablesUndo() {
        TForm1 form({});
        form.Timer1->stop();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo->setFocus();
        QCOMPARE(entriesDiffer({form.Undo1, form.Undo2}, false), QString());

        QTest::keyClick(form.Memo, Qt::Key_X);
        QCOMPARE(bytesOf(form), QByteArray("x"));
        QCOMPARE(entriesDiffer({form.Undo1, form.Undo2}, true), QString());

        form.Undo2->trigger();
        QCOMPARE(bytesOf(form), QByteArray());
        QCOMPARE(entriesDiffer({form.Undo1, form.Undo2}, true), QString());
    }

    void selectionDrivesCutCopyDelete() {
        TForm1 form({});
        form.Timer1->stop();
        setBytes(form, "abc");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.Memo->setFocus();
        form.Memo->setSelection(0, 0);
        QCOMPARE(selectionEntriesDiffer(form, false), QString());

        QTest::keyClick(form.Memo, Qt::Key_Right, Qt::ShiftModifier); // one character
        QCOMPARE(form.Memo->selectionLength(), Position(1));
        QCOMPARE(selectionEntriesDiffer(form, true), QString());

        QTest::keyClick(form.Memo, Qt::Key_Right); // the caret moves, nothing selected
        QCOMPARE(form.Memo->selectionLength(), Position(0));
        QCOMPARE(selectionEntriesDiffer(form, false), QString());

        form.SelectAll2->trigger();
        QCOMPARE(form.Memo->selectionLength(), Position(3));
        QCOMPARE(selectionEntriesDiffer(form, true), QString());
        QCOMPARE(entriesDiffer({form.SelectAll1, form.SelectAll2}, true), QString());
    }

    // --- Keys: a shortcut runs its entry's command only while the entry is enabled; a
    // disabled one's key reaches the editor, which handles it itself

    void shortcutKeys_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<bool>("undoOn");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QStringList>("ran"); // the entries whose command ran, in order
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<QString>("clipText");
        QTest::addColumn<bool>("pasteOn");

        const QStringList none;
        // clang-format off
        // Only Delete's road leaves the deleted text on an empty clipboard.
        QTest::newRow("Del with a selection runs Delete")
            << "" << 6 << 12 << true << QKeySequence(Qt::Key_Delete) << QStringList{"Delete1"} << QByteArray("Hello world") << "brave " << false;
        QTest::newRow("Del without a selection deletes a character")
            << "" << 0 << 0 << true << QKeySequence(Qt::Key_Delete) << none << QByteArray("ello brave world") << "" << false;
        QTest::newRow("Ctrl+X runs Cut, which enables Paste")
            << "" << 6 << 12 << true << QKeySequence(Qt::CTRL | Qt::Key_X) << QStringList{"Cut1"} << QByteArray("Hello world") << "brave " << true;
        QTest::newRow("Ctrl+V with Paste disabled pastes in the editor")
            << "X" << 0 << 0 << true << QKeySequence(Qt::CTRL | Qt::Key_V) << none << QByteArray("XHello brave world") << "X" << false;
        QTest::newRow("Ctrl+A selects all, Ctrl+C copies")
            << "" << 0 << 0 << true << QKeySequence(Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_C) << QStringList{"SelectAll1", "Copy1"} << sample << QString(sample) << true;
        QTest::newRow("Ctrl+Z with Undo enabled runs Undo")
            << "" << 0 << 0 << true << QKeySequence(Qt::CTRL | Qt::Key_Z) << QStringList{"Undo1"} << sample << "" << false;
        QTest::newRow("Ctrl+Z with Undo disabled reaches the editor")
            << "" << 0 << 0 << false << QKeySequence(Qt::CTRL | Qt::Key_Z) << none << sample << "" << false;
        // clang-format on
    }

    void shortcutKeys() {
        QFETCH(QString, clip);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(bool, undoOn);
        QFETCH(QKeySequence, keys);
        QFETCH(QStringList, ran);
        QFETCH(QByteArray, doc);
        QFETCH(QString, clipText);
        QFETCH(bool, pasteOn);

        auto form = makeForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->Memo->setFocus();
        form->Memo->setSelection(selStart, selEnd);
        form->Undo1->setEnabled(undoOn);
        form->Undo2->setEnabled(undoOn);
        if (clip.isEmpty())
            setClipboard(Clip::Empty);
        else
            QGuiApplication::clipboard()->setText(clip);
        QStringList triggered;
        for (QAction* a : form->findChildren<QAction*>())
            connect(a, &QAction::triggered, form.get(),
                    [a, &triggered] { triggered << a->objectName(); });

        for (int i = 0; i < keys.count(); ++i)
            QTest::keyClick(form->Memo, keys[i].key(), keys[i].keyboardModifiers());

        QCOMPARE(triggered, ran);
        QCOMPARE(bytesOf(*form), doc);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipText);
        QCOMPARE(pasteEntriesDiffer(*form, pasteOn), QString());
    }
};

QTEST_MAIN(EditCommandsTest)
#include "editcommands.moc"
