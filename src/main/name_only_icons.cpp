/*
 * Answers the file dialogs' questions about icon and kind from QFileInfo and the file's name. Both
 * methods test for a root first, since a root is a directory too and would otherwise pass for a
 * folder.
 */
#include "main/name_only_icons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeDatabase>

namespace orvel {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot()) {
        return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    // Qt's own words for these, so a translation of Qt applies to them.
    const char* const context = "QAbstractFileIconProvider";
    if (info.isRoot()) {
        return QCoreApplication::translate(context, "Drive");
    }
    if (info.isDir()) {
        return QCoreApplication::translate(context, "Folder", "All other platforms");
    }
    if (info.isFile()) {
        const QMimeType kind = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        // Some MIME types have no description; the type's name then stands in for it.
        return kind.comment().isEmpty() ? kind.name() : kind.comment();
    }
    // Reached by what is neither folder nor regular file, such as a device or a dangling link.
    return QCoreApplication::translate(context, "Unknown");
}

}  // namespace orvel
