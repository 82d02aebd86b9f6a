#include "lhelp/help_browser.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextImageFormat>

#include "lhelp/page_shape.h"

namespace orvel::lhelp {

namespace {

const QString kScheme = QStringLiteral("chm");

// A short page in place of one that cannot be shown.
QString NoticePage(const QString& text) {
    return QStringLiteral("<html><body><p>%1</p></body></html>").arg(text.toHtmlEscaped());
}

// What a picture the file does not hold shows: a grey box.
QImage MissingPicture() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter painter(&image);
    painter.setPen(QColor(0x90, 0x90, 0x90));
    painter.drawRect(0, 0, 15, 15);
    painter.drawLine(0, 0, 15, 15);
    painter.drawLine(0, 15, 15, 0);
    return image;
}

}  // namespace

PictureHandler::PictureHandler(HelpBrowser* browser) : QObject(browser), browser_(browser) {}

// A name relative to the page: the document's base is the page's folder as
// soon as the page is set, before the browser's source follows.
QImage PictureHandler::picture(const QTextDocument* document, const QTextFormat& format) {
    QUrl url = document->baseUrl().resolved(QUrl(format.toImageFormat().name()));
    const auto found = pictures_.constFind(url);
    if (found != pictures_.constEnd()) {
        return *found;
    }
    const QImage picture =
        browser_->loadResource(QTextDocument::ImageResource, url).value<QImage>();
    pictures_.insert(url, picture);
    return picture;
}

// As Qt sizes a picture: the width and height the page gives, the missing one
// in the picture's proportions, in the units of the page area's resolution.
QSizeF PictureHandler::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
    const QTextImageFormat image = format.toImageFormat();
    const QSizeF source = picture(document, format).size();
    QSizeF size(image.width(), image.height());
    const bool hasWidth = image.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = image.hasProperty(QTextFormat::ImageHeight);
    if (!hasWidth) {
        size.setWidth(hasHeight ? size.height() * source.width() / source.height()
                                : source.width());
    }
    if (!hasHeight) {
        size.setHeight(hasWidth ? size.width() * source.height() / source.width()
                                : source.height());
    }
    if (const QPaintDevice* device = document->documentLayout()->paintDevice()) {
        size *= device->logicalDpiY() / 96.0;
    }
    return size;
}

void PictureHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                                const QTextFormat& format) {
    painter->drawImage(rect, picture(document, format));
}

HelpBrowser::HelpBrowser(QWidget* parent)
    : QTextBrowser(parent), pictures_(new PictureHandler(this)) {
    // Links to other sites are not followed: a help file's pages are all in it.
    setOpenExternalLinks(false);
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, pictures_);
}

void HelpBrowser::setArchive(std::shared_ptr<const chm::ChmArchive> archive) {
    archive_ = std::move(archive);
    pictures_->forget();
    clearHistory();
    document()->clear();
}

QUrl HelpBrowser::pageUrl(const std::string& page, const std::string& fragment) {
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(QString::fromStdString(page));
    if (!fragment.empty()) {
        url.setFragment(QString::fromStdString(fragment));
    }
    return url;
}

QString HelpBrowser::missingPageText(const QString& page) {
    return tr("The page \"%1\" is not in this help file.").arg(page);
}

QString HelpBrowser::tooComplexText(const QString& page) {
    return tr("The page \"%1\" is too complex to show.").arg(page);
}

// Every value returned is a valid one, also for what the file does not hold:
// on an invalid value Qt's document reads the name from the disk itself.
QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    QUrl url = name;
    if (url.isRelative()) {
        url = source().resolved(name);
    }
    std::optional<std::string> bytes;
    if (archive_ && url.scheme() == kScheme) {
        bytes = archive_->Read(url.path().toStdString());
    }
    const QString page = url.isRelative() || url.scheme() == kScheme ? url.path() : url.toString();
    switch (type) {
        case QTextDocument::HtmlResource:
        case QTextDocument::MarkdownResource:
            if (!bytes) {
                return NoticePage(missingPageText(page));
            }
            if (!FitsPageArea(MeasurePage(*bytes))) {
                return NoticePage(tooComplexText(page));
            }
            // The pages are ASCII with entities; UTF-8 reads them and any
            // other UTF-8 page alike.
            return QString::fromStdString(*bytes);
        case QTextDocument::StyleSheetResource:
            return bytes ? QString::fromStdString(*bytes) : QString(QLatin1String(""));
        case QTextDocument::ImageResource: {
            QImage image;
            if (bytes) {
                image = QImage::fromData(QByteArray::fromStdString(*bytes));
            }
            return image.isNull() ? MissingPicture() : image;
        }
        default:
            return bytes ? QByteArray::fromStdString(*bytes) : QByteArray("");
    }
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType) {
    // Every page of a help file is HTML, whatever its name ends in.
    QTextBrowser::doSetSource(name, QTextDocument::HtmlResource);
}

}  // namespace orvel::lhelp
