#include "main/qt_settings_shut.h"

#include <QSettings>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvel {

QtSettingsShut::QtSettingsShut() {
#ifdef _WIN32
    HKEY readOnly = nullptr;
    // "Control Panel" is in every user's hive and holds no "Software" key:
    // reads find nothing, and no key can be made under a key opened to read.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel", 0, KEY_READ, &readOnly) ==
        ERROR_SUCCESS) {
        if (RegOverridePredefKey(HKEY_CURRENT_USER, readOnly) == ERROR_SUCCESS) {
            hive_ = readOnly;
        } else {
            RegCloseKey(readOnly);
        }
    }
#else
    // A folder under a device file can never be made: QSettings finds no
    // file there and fails to write one, without making any folder.
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
#endif
}

QtSettingsShut::~QtSettingsShut() {
#ifdef _WIN32
    if (hive_ != nullptr) {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(static_cast<HKEY>(hive_));
    }
#endif
}

}  // namespace orvel
