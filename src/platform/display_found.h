// Whether a program with a window will find a display, told before Qt is
// started: without one, Qt's X11 and Wayland platforms end the program with an
// abort. The platform is the one Qt would take: "-platform NAME" (or
// "--platform"), else QT_QPA_PLATFORM, else X11 (Wayland in a Wayland session),
// a list separated by ";" trying each in turn. X11 needs DISPLAY (or
// "-display"), Wayland WAYLAND_DISPLAY or a runtime folder holding its
// default socket; any other platform (offscreen, minimal, ...) is left to Qt.
// On Windows and macOS there is always a display.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace orvel {

inline bool DisplayFound(int argc, char** argv) {
#if defined(_WIN32) || defined(__APPLE__)
    (void)argc;
    (void)argv;
    return true;
#else
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    std::string platforms;
    bool displayArgument = false;
    if (set("QT_QPA_PLATFORM")) {
        platforms = std::getenv("QT_QPA_PLATFORM");
    } else {
        const char* session = std::getenv("XDG_SESSION_TYPE");
        platforms =
            session != nullptr && std::strcmp(session, "wayland") == 0 ? "wayland;xcb" : "xcb";
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--")) {
            arg.remove_prefix(1);
        }
        if (arg == "-platform" && i + 1 < argc) {
            platforms = argv[++i];
        } else if (arg == "-display") {
            displayArgument = true;
        }
    }
    std::string_view list = platforms;
    while (true) {
        const std::size_t end = list.find(';');
        const std::string_view entry = list.substr(0, end);
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name == "xcb") {
            if (set("DISPLAY") || displayArgument) {
                return true;
            }
        } else if (name.starts_with("wayland")) {
            if (set("WAYLAND_DISPLAY") || set("XDG_RUNTIME_DIR")) {
                return true;
            }
        } else {
            return true;
        }
        if (end == std::string_view::npos) {
            return false;
        }
        list.remove_prefix(end + 1);
    }
#endif
}

}  // namespace orvel
