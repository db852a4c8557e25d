#pragma once

#include <QString>

class QWidget;

enum class MessageIcon { None, Warning };

// Every modal window a handler opens goes through this interface: the application fills it with
// the real dialogs (QtModals), a test with the answers it chooses.
class Modals {
public:
    virtual ~Modals() = default;

    // A message box with one OK button, owned by `owner` and captioned with the application's
    // name. `details` is shown under the text when it is not empty.
    virtual void ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                             const QString &details = {}) = 0;
};
