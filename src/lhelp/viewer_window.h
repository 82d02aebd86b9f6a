// The viewer's window: Back and Forward, the contents pane of the open help
// file beside the page, the page's title as the window's title. It is the
// PageDisplay that requests are answered on (request_answer.h).
#pragma once

#include <filesystem>
#include <memory>

#include <QMainWindow>

#include "chm/chm_reader.h"
#include "lhelp/request_answer.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvel::lhelp {

class HelpBrowser;

class ViewerWindow : public QMainWindow, public PageDisplay {
    Q_OBJECT
  public:
    explicit ViewerWindow(QWidget* parent = nullptr);
    ~ViewerWindow() override;

    bool OpenHelpFile(const std::string& utf8Path) override;
    bool HasPage(const std::string& page) const override;
    void ShowPage(const std::string& page, const std::string& fragment) override;
    std::string DefaultPage() const override;

    HelpBrowser* browser() const { return browser_; }
    QTreeWidget* contents() const { return contents_; }

  private:
    void fillContents();
    void selectContentsEntry(const QString& page);
    void showTitle();

    HelpBrowser* browser_;
    QTreeWidget* contents_;
    QAction* back_;
    QAction* forward_;
    std::shared_ptr<const chm::ChmArchive> archive_;
    std::filesystem::path openPath_;
    std::filesystem::file_time_type openTime_{};
};

}  // namespace orvel::lhelp
