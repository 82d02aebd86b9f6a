// What the window tests share: a window built from the program's stored
// layout whose dialogs and error box are replaced by scripted ones.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "main/stored_layout.h"
#include "main/tform_main.h"

class ScriptedWindow {
  public:
    ScriptedWindow() {
        orvel::RegisterMainLayouts(layouts_);
        layouts_.SetRequired(true);
        window = std::make_unique<Tform_main>(layouts_);
        window->setFailureReporter([this](const std::string& m) { failures.push_back(m); });
        window->setDialogRunner([this](QFileDialog& dialog) -> std::optional<QString> {
            seenTitles.push_back(dialog.windowTitle());
            seenSelections.push_back(dialog.selectedFiles().value(0));
            seenFolders.push_back(dialog.directory().absolutePath());
            if (answers.isEmpty() || answers.front().isEmpty()) {
                if (!answers.isEmpty()) {
                    answers.pop_front();
                }
                return std::nullopt;
            }
            return answers.takeFirst();
        });
    }

    std::unique_ptr<Tform_main> window;
    QStringList answers;                // the files the next dialogs give; "" for a cancel
    std::vector<std::string> failures;  // what the error box would show
    QStringList seenTitles, seenSelections, seenFolders;

  private:
    orvel::LayoutRegistry layouts_;
};
