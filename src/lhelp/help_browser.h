// The page area of the viewer: a QTextBrowser whose pages, pictures and style
// sheets come out of the open help file. A page is addressed as
// chm:/main/page.html, so that links between pages, "../" and anchors resolve
// as they do on a web server. Nothing else is ever read: a name that the
// file does not hold (an absolute path, a file: address, a "../" beyond the
// file's root) shows as missing, and a page too complex for the page area
// (page_shape.h) is not laid out; a short line says so instead.
#pragma once

#include <memory>

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <QTextObjectInterface>

#include "chm/chm_reader.h"

namespace orvel::lhelp {

class HelpBrowser;

// Draws the pictures of a page in place of Qt's own image handler, which
// reads a picture from the disk by its name whenever the document gives it
// none (as it does for a name that is also the file's style sheet).
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
  public:
    explicit PictureHandler(HelpBrowser* browser);
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
    void forget() { pictures_.clear(); }

  private:
    QImage picture(const QTextDocument* document, const QTextFormat& format);

    HelpBrowser* browser_;
    QHash<QUrl, QImage> pictures_;
};

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The help file the pages come from; nullptr for none.
    void setArchive(std::shared_ptr<const chm::ChmArchive> archive);
    // The address of a page ("/main/a.html") and fragment.
    static QUrl pageUrl(const std::string& page, const std::string& fragment = {});

    QVariant loadResource(int type, const QUrl& name) override;

    // The line shown in place of a page that is not in the file, or that is
    // too complex to lay out.
    static QString missingPageText(const QString& page);
    static QString tooComplexText(const QString& page);

  protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

  private:
    std::shared_ptr<const chm::ChmArchive> archive_;
    PictureHandler* pictures_;
};

}  // namespace orvel::lhelp
