// Qt's file dialogs remember their history, last folder, sidebar and columns
// in the user's Qt settings: ~/.config/QtProject.conf, or the registry under
// HKCU\Software\QtProject on Windows, read when a dialog is made and written
// when it goes. This program keeps no settings, and its dialogs remember
// only for the life of the window: while a QtSettingsShut lives, this
// process can neither read nor write those settings, so nothing is left
// behind and nothing another program stored there comes in.
//
// On Linux the settings' folder is moved where no folder can be made, for the
// rest of the process (the program itself uses no settings). On Windows the
// user's registry hive is replaced, for this process and only while the
// object lives, by a key opened for reading that holds no QtProject key: so
// hold one only around making and destroying the dialogs.
#pragma once

namespace orvel {

class QtSettingsShut {
  public:
    QtSettingsShut();
    ~QtSettingsShut();
    QtSettingsShut(const QtSettingsShut&) = delete;
    QtSettingsShut& operator=(const QtSettingsShut&) = delete;

  private:
    void* hive_ = nullptr;  // Windows: the key standing in for the user's hive
};

}  // namespace orvel
