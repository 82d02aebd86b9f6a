// Stored layouts: the descriptions that windows are built from, found by name.
//
// A window class asks the registry for the layout stored under its name (the
// class name in capitals, "TFORM_MAIN" for Tform_main) and builds itself from
// it. The program registers its layouts once at start-up; when the program
// requires stored layouts, a window whose layout is missing cannot be created;
// otherwise Build leaves it as it is (Tform_main then fails on its first
// missing control, LayoutMissingError too).
#pragma once

#include <functional>
#include <map>
#include <stdexcept>

#include <QString>

class QWidget;

namespace orvel {

class LayoutMissingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class LayoutRegistry {
  public:
    using Builder = std::function<void(QWidget* window)>;

    void Register(const QString& name, Builder builder);
    // Builds window from the layout stored under name; throws LayoutMissingError
    // naming className when there is none and stored layouts are required.
    void Build(const QString& name, const char* className, QWidget* window) const;

    void SetRequired(bool required) { required_ = required; }
    bool Required() const { return required_; }

  private:
    std::map<QString, Builder> builders_;
    bool required_ = false;
};

// The program's registry, holding every layout compiled into it.
LayoutRegistry& ProgramLayouts();

// The name the main window's layout is stored under.
inline constexpr const char* kMainLayoutName = "TFORM_MAIN";

// Registers the layouts of this module (the main window's) with registry.
void RegisterMainLayouts(LayoutRegistry& registry);

}  // namespace orvel
