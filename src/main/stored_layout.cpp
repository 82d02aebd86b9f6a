#include "main/stored_layout.h"

#include "ui_form_main.h"

namespace orvel {

void LayoutRegistry::Register(const QString& name, Builder builder) {
    builders_[name] = std::move(builder);
}

void LayoutRegistry::Build(const QString& name, const char* className, QWidget* window) const {
    const auto found = builders_.find(name);
    if (found == builders_.end()) {
        if (required_) {
            throw LayoutMissingError(std::string("Layout resource ") + name.toStdString() +
                                     " of window class " + className + " not found");
        }
        return;
    }
    found->second(window);
}

LayoutRegistry& ProgramLayouts() {
    static LayoutRegistry registry;
    return registry;
}

void RegisterMainLayouts(LayoutRegistry& registry) {
    registry.Register(QString::fromLatin1(kMainLayoutName), [](QWidget* window) {
        // The generated description creates the controls as children of the
        // window; the window finds them by name afterwards.
        Ui::Tform_main layout;
        layout.setupUi(window);
    });
}

}  // namespace orvel
