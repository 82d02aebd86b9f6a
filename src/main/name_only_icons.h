// The file dialogs' icons and kinds, told from a file's name and its kind in
// the file system alone.
//
// Qt's own provider asks the MIME database, which reads the first bytes of
// every listed file, on the GUI thread too (when a folder's listing changes).
// A file whose read never ends (/proc/kmsg) then froze the window for good,
// and every other file was read only to pick an icon. This provider never
// opens a file: folders, drives and files get the style's icons, and the
// Type column names a file's kind by its extension.
#pragma once

#include <QFileIconProvider>

namespace orvel {

class NameOnlyIconProvider final : public QFileIconProvider {
  public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

}  // namespace orvel
