/*
 * Declares QtModals, the Modals implementation answering through real Qt dialogs.
 */
#pragma once

#include "ui/modals.h"

// The real modal windows.
class QtModals : public Modals {
public:
    void ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                     const QString &details) override;
};
