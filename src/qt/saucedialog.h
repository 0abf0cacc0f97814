// The SAUCE dialog (Ctrl+I): the fields of the document's SAUCE record, read-only, its texts
// drawn as DOS glyphs; or a line saying the document has none.
#pragma once

#include "sauce.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <algorithm>

#include <optional>

namespace saucedialog {

// The rows the dialog shows, label and text, in order; the texts' bytes as their DOS glyphs.
QList<QPair<QString, QString>> fields(const sauce::Record& record);

} // namespace saucedialog

class SauceDialog : public QDialog {
    Q_OBJECT
public:
    SauceDialog(const std::optional<sauce::Record>& record, const QFont& dosFont,
                QWidget* parent = nullptr);
};
