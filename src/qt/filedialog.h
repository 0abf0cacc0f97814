// The window's file dialogs: Qt's own, which list a name whose bytes are not UTF-8 with
// U+FFFD in place of each byte they cannot decode, and then look for the chosen name through
// that same decoding: no such file, so Open says it is not found and Save As would replace it
// without asking. Here a chosen name that stands for exactly one file Qt cannot see is taken
// as that file (nativepath.h): Open accepts it, Save As asks before replacing it.
#pragma once

#include <QFileDialog>

class FileDialog : public QFileDialog {
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override;
};
