// Print with no default printer: the print system is pointed at a server that is not there
// before the application starts, so no printer at all is known.
#include "Unit1a.h"
#include "testsupport.h"

#include <QAction>
#include <QPrinterInfo>
#include <QtTest>

using testsupport::ModalDriver;

class NoPrinterTest : public QObject {
    Q_OBJECT

private slots:
    void printReportsTheMissingPrinter() {
        QVERIFY2(QPrinterInfo::defaultPrinter().isNull(), "a default printer is still known");
        ModalDriver dialogs;
        TForm1 form({});
        form.Timer1->stop();
        form.Memo->setBytes("some text\r\n");
        QString message;
        dialogs.expectMessage(&message);
        form.Print1->trigger();
        QCOMPARE(dialogs.pending(), 0);
        QCOMPARE(dialogs.unexpected(), QString());
        QCOMPARE(message, QString("There is no default printer currently selected."));
        QCOMPARE(form.Memo->bytes(), std::string("some text\r\n"));
    }
};

int main(int argc, char** argv) {
    testsupport::useNoPrintSystem(); // before anything asks CUPS
    QApplication app(argc, argv);
    NoPrinterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "printing_noprinter.moc"
