#pragma once

#include <QSettings>
#include <QTemporaryDir>

// While it lives, the application's settings (QSettings in its native format, for the user) are
// read and written in a fresh folder of their own, so that a test starts from no settings and
// never touches the user's.
class ScratchSettings {
public:
    ScratchSettings() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Path()); }
    ScratchSettings(const ScratchSettings &) = delete;
    ScratchSettings &operator=(const ScratchSettings &) = delete;

    QString Path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};
