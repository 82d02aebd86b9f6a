// orvel_chm_writer: the build's tool that turns the help pages into the help
// file.
//   orvel_chm_writer --title TITLE --default PAGE [--contents FILE] PAGES OUT
// Every file under the folder PAGES goes into OUT under its path relative to
// PAGES ("/main/tform_main.btn_open.html"). The file is written beside OUT and
// renamed into place when complete.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chm/chm_writer.h"

namespace fs = std::filesystem;
using orvel::chm::HelpFileSettings;
using orvel::chm::SourceFile;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: orvel_chm_writer --title TITLE --default PAGE [--contents FILE] "
                 "PAGES OUT\n");
    return 2;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<SourceFile> CollectPages(const fs::path& folder) {
    std::vector<SourceFile> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
        // Appended, not "/" + name: GCC 12 warns falsely on that (-Wrestrict).
        std::string name = "/";
        name.append(relative.begin(), relative.end());
        files.push_back({std::move(name), ReadWhole(entry.path())});
    }
    // The directory walk's order is the file system's; the writer sorts, and
    // sorting here as well keeps its errors in a fixed order.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    HelpFileSettings settings;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* value = arg == "--title"      ? &settings.title
                             : arg == "--default"  ? &settings.defaultTopic
                             : arg == "--contents" ? &settings.contentsFile
                                                   : nullptr;
        if (value) {
            if (++i == argc) {
                return Usage();
            }
            *value = argv[i];
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2 || settings.title.empty() || settings.defaultTopic.empty()) {
        return Usage();
    }
    try {
        const fs::path out = positional[1];
        const std::string bytes = orvel::chm::WriteChm(CollectPages(positional[0]), settings);
        if (out.has_parent_path()) {
            fs::create_directories(out.parent_path());
        }
        fs::path partial = out;
        partial += ".partial";
        {
            std::ofstream file(partial, std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            file.close();
            if (!file) {
                throw std::runtime_error("cannot write " + partial.string());
            }
        }
        fs::rename(partial, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "orvel_chm_writer: %s\n", error.what());
        return 1;
    }
    return 0;
}
