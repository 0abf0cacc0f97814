// TForm1: the design of Scrivora's window, its event bindings, the default error handler and
// the handlers of its commands.
#include "Unit1a.h"

#include "scrivoraerror.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QIcon>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <exception>

// ---------------------------------------------------------------------------------------------
// Application and default error handler

void InitializeApplication() {
    QApplication::setApplicationName(QStringLiteral("Scrivora"));
    // The title equals the display name, so the platform appends nothing to the caption.
    QApplication::setApplicationDisplayName(QStringLiteral("Scrivora"));
    QApplication::setApplicationVersion(QStringLiteral(SCRIVORA_VERSION));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/scrivora-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/scrivora-32.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/scrivora-16-disabled.png"), QSize(16, 16),
                 QIcon::Disabled);
    icon.addFile(QStringLiteral(":/icons/scrivora-32-disabled.png"), QSize(32, 32),
                 QIcon::Disabled);
    QApplication::setWindowIcon(icon);
}

void ShowErrorMessage(QWidget* parent, const QString& message) {
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Scrivora"), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText); // a file name is never taken for markup
    box.exec();
}

bool TForm1::dispatch(void (TForm1::*handler)()) noexcept {
    return dispatch([this, handler] { (this->*handler)(); });
}

bool TForm1::dispatch(const std::function<void()>& handler) noexcept {
    QString message;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    try {
        ShowErrorMessage(this, message);
    } catch (...) {
        // Nothing more can be shown; the program goes on.
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The window's design

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), Arguments(arguments) {
    buildDesign();
    bindEvents();
    Timer1->start();
    dispatch(&TForm1::FormCreate);
    if (Placement == TPlacement::poScreenCenter) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                            screen->availableGeometry()));
    }
}

TForm1::~TForm1() = default;

namespace {

QAction* addEntry(QMenu* menu, const char* name, const QString& caption,
                  const QKeySequence& shortcut = {}, bool enabled = true) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    return action;
}

QAction* addSeparator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

void TForm1::buildDesign() {
    setWindowTitle(QStringLiteral("Scrivora"));
    setGeometry(275, 243, 800, 600);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(11);
    setFont(windowFont);
    QPalette navy = palette();
    navy.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    setPalette(navy);
    setAutoFillBackground(true);

    Memo = new DosTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    setCentralWidget(Memo);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo3 = new QPlainTextEdit(this);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    for (QPlainTextEdit* hidden : {Memo1, Memo3}) {
        hidden->setFocusPolicy(Qt::NoFocus);
        hidden->setEnabled(false);
        hidden->hide();
    }

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(250);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false); // the menu belongs to the window, above the editor
    setMenuBar(MainMenu);
    // The navy shows only around the editor, not behind the menu bar or the editor's frame.
    const QColor plain = QApplication::palette().color(QPalette::Window);
    for (QWidget* w : std::initializer_list<QWidget*>{MainMenu, Memo}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, plain);
        w->setPalette(p);
    }

    File1 = MainMenu->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    New1 = addEntry(File1, "New1", QStringLiteral("New               "), Qt::CTRL | Qt::Key_N);
    Rpen1 = addEntry(File1, "Rpen1", QStringLiteral("Open..."), Qt::CTRL | Qt::Key_O);
    Save1 = addEntry(File1, "Save1", QStringLiteral("Save"), Qt::CTRL | Qt::Key_S);
    SaveAs1 = addEntry(File1, "SaveAs1", QStringLiteral("Save As..."));
    N1 = addSeparator(File1, "N1");
    Print1 = addEntry(File1, "Print1", QStringLiteral("Print"), Qt::CTRL | Qt::Key_P);
    N2 = addSeparator(File1, "N2");
    Exit1 = addEntry(File1, "Exit1", QStringLiteral("Exit"));

    Edit1 = MainMenu->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Undo1 =
        addEntry(Edit1, "Undo1", QStringLiteral("Undo           "), Qt::CTRL | Qt::Key_Z, false);
    N3 = addSeparator(Edit1, "N3");
    Cut1 = addEntry(Edit1, "Cut1", QStringLiteral("Cut"), Qt::CTRL | Qt::Key_X, false);
    Copy1 = addEntry(Edit1, "Copy1", QStringLiteral("Copy"), Qt::CTRL | Qt::Key_C, false);
    Paste1 = addEntry(Edit1, "Paste1", QStringLiteral("Paste"), Qt::CTRL | Qt::Key_V, false);
    Delete1 = addEntry(Edit1, "Delete1", QStringLiteral("Delete"), Qt::Key_Delete, false);
    N4 = addSeparator(Edit1, "N4");
    SelectAll1 = addEntry(Edit1, "SelectAll1", QStringLiteral("Select All"), Qt::CTRL | Qt::Key_A);

    Format1 = MainMenu->addMenu(QStringLiteral("Format"));
    Format1->setObjectName(QStringLiteral("Format1"));
    WordWrap1 = addEntry(Format1, "WordWrap1", QStringLiteral("Word Wrap"));
    WordWrap1->setCheckable(true);
    N7 = addSeparator(Format1, "N7");
    SetFontSize1 = addEntry(Format1, "SetFontSize1", QStringLiteral("Font Size..."));

    About1 = MainMenu->addMenu(QStringLiteral("Help"));
    About1->setObjectName(QStringLiteral("About1"));
    Changelog1 = addEntry(About1, "Changelog1", QStringLiteral("Changelog"));
    N8 = addEntry(About1, "N8", QStringLiteral("About Scrivora"));
    Vista1 = addEntry(About1, "Vista1", QStringLiteral("Vista"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Undo2 = addEntry(PopupMenu1, "Undo2", QStringLiteral("Undo"), {}, false);
    N5 = addSeparator(PopupMenu1, "N5");
    N5->setEnabled(false);
    Cut2 = addEntry(PopupMenu1, "Cut2", QStringLiteral("Cut"), {}, false);
    Copy2 = addEntry(PopupMenu1, "Copy2", QStringLiteral("Copy"), {}, false);
    Paste2 = addEntry(PopupMenu1, "Paste2", QStringLiteral("Paste"), {}, false);
    Delete2 = addEntry(PopupMenu1, "Delete2", QStringLiteral("Delete"), {}, false);
    N6 = addSeparator(PopupMenu1, "N6");
    SelectAll2 = addEntry(PopupMenu1, "SelectAll2", QStringLiteral("Select All"));
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog->setFileMode(QFileDialog::AnyFile);
    SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
}

// Every menu entry and event reaches its handler here, through dispatch().
void TForm1::bindEvents() {
    const auto bind = [this](QAction* entry, void (TForm1::*handler)()) {
        connect(entry, &QAction::triggered, this, [this, handler] { dispatch(handler); });
    };
    bind(New1, &TForm1::New1Click);
    bind(Rpen1, &TForm1::Rpen1Click);
    bind(Save1, &TForm1::Save1Click);
    bind(SaveAs1, &TForm1::SaveAs1Click);
    bind(Print1, &TForm1::Print1Click);
    bind(Exit1, &TForm1::Exit1Click);
    bind(Undo1, &TForm1::Undo1Click);
    bind(Cut1, &TForm1::Cut1Click);
    bind(Copy1, &TForm1::Copy1Click);
    bind(Paste1, &TForm1::Paste1Click);
    bind(Delete1, &TForm1::Delete1Click);
    bind(SelectAll1, &TForm1::SelectAll1Click);
    bind(WordWrap1, &TForm1::WordWrap1Click);
    bind(SetFontSize1, &TForm1::SetFontSize1Click);
    bind(Changelog1, &TForm1::Changelog1Click);
    bind(N8, &TForm1::N8Click);
    bind(Vista1, &TForm1::Vista1Click);
    bind(Undo2, &TForm1::Undo1Click);
    bind(Cut2, &TForm1::Cut1Click);
    bind(Copy2, &TForm1::Copy1Click);
    bind(Paste2, &TForm1::Paste1Click);
    bind(Delete2, &TForm1::Delete1Click);
    bind(SelectAll2, &TForm1::SelectAll1Click);

    connect(Memo, &DosTextEdit::textChanged, this, [this] { dispatch(&TForm1::MemoChange); });
    connect(Memo, &DosTextEdit::selectionChanged, this,
            [this] { dispatch(&TForm1::MemoSelectionChange); });
    connect(Timer1, &QTimer::timeout, this, [this] { dispatch(&TForm1::Timer1Timer); });
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo->viewport()->mapToGlobal(pos)); });
    // FormCreate, FormClose and FormResize are dispatched from the constructor, closeEvent and
    // resizeEvent.
}

// ---------------------------------------------------------------------------------------------
// Window events

void TForm1::FormCreate() {
    LoadSettings(*this);
    OpenStartupDocument();
}

void TForm1::FormClose() {
    SaveSettings(*this);
}

void TForm1::FormResize() {
    Memo->viewport()->repaint();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // When the settings cannot be written, the error has been shown and the window stays.
    if (dispatch(&TForm1::FormClose))
        event->accept();
    else
        event->ignore();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    dispatch(&TForm1::FormResize);
}

// ---------------------------------------------------------------------------------------------
// File commands

QString CurrentFileName;

void TForm1::OpenStartupDocument() {
    // Being written (start-up document step).
}

void TForm1::New1Click() {
    // Being written (New).
}

void TForm1::Rpen1Click() {
    // Being written (Open).
}

void TForm1::Save1Click() {
    // Being written (Save).
}

void TForm1::SaveAs1Click() {
    // Being written (Save As).
}

void TForm1::Print1Click() {
    // Being written (Print).
}

void TForm1::Exit1Click() {
    // Being written (Exit).
}

// ---------------------------------------------------------------------------------------------
// Edit commands and menu state

void TForm1::Undo1Click() {
    // Being written (Undo).
}

void TForm1::Cut1Click() {
    // Being written (Cut).
}

void TForm1::Copy1Click() {
    // Being written (Copy).
}

void TForm1::Paste1Click() {
    // Being written (Paste).
}

void TForm1::Delete1Click() {
    // Being written (Delete).
}

void TForm1::SelectAll1Click() {
    // Being written (Select All).
}

void TForm1::MemoChange() {
    // Being written (Undo entries follow the editor's changes).
}

void TForm1::MemoSelectionChange() {
    // Being written (Cut, Copy and Delete entries follow the selection).
}

void TForm1::Timer1Timer() {
    // Being written (the clipboard poller).
}

// ---------------------------------------------------------------------------------------------
// Format and help commands

void TForm1::WordWrap1Click() {
    Memo->setWordWrap(!Memo->wordWrap());
    WordWrap1->setChecked(Memo->wordWrap());
}

namespace {

// Text to integer, as the platform's conversion takes it. Throws ScrivoraError.
int StrToInt(const QString& text) {
    // Leading blanks, an optional sign, then decimal digits, or hexadecimal digits after "$"
    // or "0x"; nothing may follow. Decimal must fit a 32-bit signed integer; hexadecimal may
    // use all 32 bits, "$FFFFFFFF" being -1.
    const auto invalid = [&text] {
        return ScrivoraError(("'" + text + "' is not a valid integer value").toStdString());
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n)
        throw invalid();
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            throw invalid();
        value = value * base + digit;
        if (value > limit)
            throw invalid();
    }
    if (base == 16)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<int>(negative ? -value : value);
}

} // namespace

void TForm1::SetFontSize1Click() {
    const QString current = QString::number(Memo->fontPointSize());
    bool ok = false;
    QString text =
        QInputDialog::getText(this, QStringLiteral("Font Size..."), QStringLiteral("Size (pt)"),
                              QLineEdit::Normal, current, &ok);
    if (!ok)
        text = current; // Cancel gives back the default text, so the size is set to itself
    Memo->setFontPointSize(StrToInt(text));
}

namespace {

void showInformation(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), text, QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

const char* const ChangelogText = "v1.0.2\r\n"
                                  "======\r\n"
                                  "+ tool now remembers last settings (window pos, maximized, "
                                  "font size, word wrap)\r\n"
                                  "* FIX: selectable font size always displays a 10\r\n"
                                  "       ...no matter which font size is actual selected\r\n"
                                  "\r\n"
                                  "v1.0.1\r\n"
                                  "======\r\n"
                                  "+ selectable font size\r\n"
                                  "+ commandline paramater -max\r\n"
                                  "\r\n"
                                  "v1.0.0\r\n"
                                  "======\r\n"
                                  "first relase";

const char* const AboutText = "Scrivora 1.0.2\r\n"
                              "A text editor that shows every byte of a file as its DOS "
                              "character and saves the very same bytes back.";

const char* const VistaText =
    "on VISTA is the 'run as admninistrator' flag needed to run this tool as intended!";

} // namespace

void TForm1::Changelog1Click() {
    showInformation(this, QString::fromLatin1(ChangelogText));
}

void TForm1::N8Click() {
    showInformation(this, QString::fromLatin1(AboutText));
}

void TForm1::Vista1Click() {
    showInformation(this, QString::fromLatin1(VistaText));
}
