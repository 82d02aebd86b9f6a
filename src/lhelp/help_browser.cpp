#include "help_browser.h"

#include <QImage>

namespace orvel::lhelp {

namespace {

const QString kScheme = QStringLiteral("chm");

}  // namespace

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Links to other sites are not followed: a help file's pages are all in it.
    setOpenExternalLinks(false);
}

void HelpBrowser::SetArchive(std::shared_ptr<const chm::ChmArchive> archive) {
    archive_ = std::move(archive);
    clearHistory();
    document()->clear();
}

QUrl HelpBrowser::PageUrl(const std::string& page, const std::string& fragment) {
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(QString::fromStdString(page));
    if (!fragment.empty()) {
        url.setFragment(QString::fromStdString(fragment));
    }
    return url;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    QUrl url = name;
    if (url.isRelative()) {
        url = source().resolved(name);
    }
    if (!archive_ || url.scheme() != kScheme) {
        return {};
    }
    const auto bytes = archive_->Read(url.path().toStdString());
    if (!bytes) {
        return {};
    }
    const QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
    switch (type) {
        case QTextDocument::HtmlResource:
        case QTextDocument::StyleSheetResource:
            // The pages are ASCII with entities; UTF-8 reads them and any
            // other UTF-8 page alike.
            return QString::fromUtf8(data);
        case QTextDocument::ImageResource:
            return QImage::fromData(data);
        default:
            return data;
    }
}

}  // namespace orvel::lhelp
