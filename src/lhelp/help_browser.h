// The page area of the viewer: a QTextBrowser whose pages, pictures and style
// sheets come out of the open help file. A page is addressed as
// chm:/main/page.html, so that links between pages, "../" and anchors resolve
// as they do on a web server.
#pragma once

#include <QTextBrowser>

#include <memory>

#include "chm_reader.h"

namespace orvel::lhelp {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    // The help file the pages come from; nullptr for none.
    void SetArchive(std::shared_ptr<const chm::ChmArchive> archive);
    // The address of a page ("/main/a.html") and fragment.
    static QUrl PageUrl(const std::string& page, const std::string& fragment = {});

    QVariant loadResource(int type, const QUrl& name) override;

  private:
    std::shared_ptr<const chm::ChmArchive> archive_;
};

}  // namespace orvel::lhelp
