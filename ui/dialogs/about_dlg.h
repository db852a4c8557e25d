#pragma once

#include <QDialog>

// The About box: the application's icon, name and version, and the maker's notice. It opens
// centred over its owner; OK, Enter, Escape and the close box all close it.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget *owner);
};
