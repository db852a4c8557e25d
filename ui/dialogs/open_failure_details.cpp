/*
 * Joins the subject, the reason and hint when not empty, and every device, one line each, devices
 * indented four spaces.
 */
#include "ui/dialogs/open_failure_details.h"

QString OpenFailureDetails(const OpenFailure &failure) {
    std::string text = failure.subject;
    for (const std::string *item : {&failure.reason, &failure.hint})
        if (!item->empty())
            text += "\n" + *item;
    for (const std::string &device : failure.devices)
        text += "\n    " + device;
    return QString::fromStdString(text);
}
