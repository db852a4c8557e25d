#pragma once

#include <QObject>
#include <QString>

class DisplaySession;
class Modals;
class PortList;
class QWidget;
struct UploadOutcome;

// Open Port and TEST for a window over session, and the boxes that say what went wrong: a port
// that did not open, an upload the display did not take whole, a device gone. A failed upload of
// playback or Live is reported once the session has stopped both.
class PortCommands : public QObject {
    Q_OBJECT

public:
    PortCommands(DisplaySession &session, Modals &modals, QWidget *owner);

    // Opens what the list's field names; a typed entry name selects that entry first.
    void OpenPort(PortList &list);
    void Test();

private:
    // after, unless empty, is a sentence that ends the details.
    void ReportUpload(const UploadOutcome &sent, const QString &after = {});

    DisplaySession &m_session;
    Modals &m_modals;
    QWidget *m_owner;
};
