// The SAUCE dialog: a form of read-only labels and a Close button.
#include "saucedialog.h"
#include "dosglyphs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace saucedialog {
namespace {

// Maps each byte on its own through the DOS glyph table; the uint8_t cast gives bytes 0x80 to 0xFF
// the indices 128 to 255 rather than negative values, and fromUcs4 also holds any glyph beyond
// U+FFFF.
QString glyphs(const std::string& bytes) {
    QString s;
    for (const char c : bytes) {
        const char32_t ch = dosglyphs::toUnicode(std::uint8_t(c));
        s += QString::fromUcs4(&ch, 1);
    }
    return s;
}

// Types 0 to 8 index the table; 9 and above show their number, for example 9 as "Unknown (9)".
QString dataTypeName(int type) {
    static const char* const kNames[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                         "BinaryText", "XBin",      "Archive", "Executable"};
    return type < int(std::size(kNames)) ? QString::fromLatin1(kNames[type])
                                         : QStringLiteral("Unknown (%1)").arg(type);
}

// Names exist only for data type 1; any other data type, or a file type past the table, shows the
// bare number, so data type 1 with file type 1 is "ANSi" while data type 5 with file type 1 is
// "1".
QString fileTypeName(const sauce::Record& r) {
    if (r.dataType == 1) {
        static const char* const kNames[] = {"ASCII",      "ANSi",    "ANSiMation",
                                             "RIP script", "PCBoard", "Avatar",
                                             "HTML",       "Source",  "TundraDraw"};
        if (r.fileType < std::size(kNames))
            return QString::fromLatin1(kNames[r.fileType]);
    }
    return QString::number(r.fileType);
}

QString flagsText(const sauce::Record& r) {
    // The raw flags as eight binary digits padded with zeros, for example 0x11 as "00010001",
    // followed by what the set bits mean.
    QString s = QStringLiteral("%1").arg(r.flags, 8, 2, QChar('0'));
    QStringList meaning;
    if (r.iceColours())
        meaning << QStringLiteral("iCE colours");
    if (const int spacing = r.letterSpacing())
        meaning << QStringLiteral("%1-pixel letters").arg(spacing);
    if (r.dataType == 1 || r.dataType == 5) {
        // Bits 3 and 4 give the aspect ratio, read only for data types 1 and 5; flags 0x10 give 2,
        // "square pixels", and a value of 0 or 3 adds nothing.
        const int aspect = (r.flags >> 3) & 3;
        if (aspect == 1)
            meaning << QStringLiteral("legacy aspect ratio");
        else if (aspect == 2)
            meaning << QStringLiteral("square pixels");
    }
    if (!meaning.isEmpty())
        s += QStringLiteral(" (") + meaning.join(QStringLiteral(", ")) + QLatin1Char(')');
    return s;
}

// Eight ASCII digits are shown as year-month-day, so "19960305" becomes "1996-03-05"; anything
// else, such as a date of spaces, is shown as its glyphs.
QString dateText(const std::string& date) {
    const bool digits = date.size() == 8 && std::all_of(date.begin(), date.end(), [](char c) {
                            return c >= '0' && c <= '9';
                        });
    return digits ? QStringLiteral("%1-%2-%3")
                        .arg(QString::fromLatin1(date.substr(0, 4)),
                             QString::fromLatin1(date.substr(4, 2)),
                             QString::fromLatin1(date.substr(6, 2)))
                  : glyphs(date);
}

} // namespace

QList<QPair<QString, QString>> fields(const sauce::Record& r) {
    // The comment lines become one row, one line each, joined by newlines.
    QStringList comments;
    for (const std::string& line : r.comments)
        comments << glyphs(line);
    return {
        {QStringLiteral("Title"), glyphs(r.title)},
        {QStringLiteral("Author"), glyphs(r.author)},
        {QStringLiteral("Group"), glyphs(r.group)},
        {QStringLiteral("Date"), dateText(r.date)},
        {QStringLiteral("Data type"), dataTypeName(r.dataType)},
        {QStringLiteral("File type"), fileTypeName(r)},
        {QStringLiteral("Width"), QString::number(r.tInfo1)},
        {QStringLiteral("Height"), QString::number(r.tInfo2)},
        {QStringLiteral("Flags"), flagsText(r)},
        {QStringLiteral("Font"), glyphs(r.fontName)},
        {QStringLiteral("Comments"), comments.join(QLatin1Char('\n'))},
    };
}

} // namespace saucedialog

SauceDialog::SauceDialog(const std::optional<sauce::Record>& record, const QFont& dosFont,
                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("SAUCE"));
    auto* layout = new QVBoxLayout(this);
    if (!record) {
        layout->addWidget(new QLabel(QStringLiteral("This document has no SAUCE record."), this));
    } else {
        auto* form = new QFormLayout;
        for (const auto& [label, text] : saucedialog::fields(*record)) {
            auto* value = new QLabel(text, this);
            value->setFont(dosFont);
            // Plain text, so a field holding '<' or '&' is never read as rich text.
            value->setTextFormat(Qt::PlainText);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(label + QLatin1Char(':'), value);
        }
        layout->addLayout(form);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it closes the dialog through rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
