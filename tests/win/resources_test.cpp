// What the Windows shell and loader read from each program file (the tool,
// and the window when it is built): the MAINICON icon and the manifest
// (common controls 6, run as the invoking user, aware of the screen
// resolution).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// RT_GROUP_ICON and RT_MANIFEST, as the wide names they stand for.
const wchar_t* const kGroupIcon = MAKEINTRESOURCEW(14);
const wchar_t* const kManifest = MAKEINTRESOURCEW(24);

// The program files, as wide paths: ORVEL_PROGRAMS_W lists them.
const wchar_t* const kPrograms[] = {ORVEL_PROGRAMS_W};

class Resources : public ::testing::TestWithParam<const wchar_t*> {
  protected:
    void SetUp() override {
        module_ = ::LoadLibraryExW(GetParam(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr) << "cannot load " << ::GetLastError();
    }
    void TearDown() override {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
        }
    }
    std::string Bytes(const wchar_t* name, const wchar_t* type) const {
        HRSRC resource = ::FindResourceW(module_, name, type);
        if (resource == nullptr) {
            return {};
        }
        HGLOBAL loaded = ::LoadResource(module_, resource);
        const char* data = static_cast<const char*>(::LockResource(loaded));
        return std::string(data, ::SizeofResource(module_, resource));
    }
    HMODULE module_ = nullptr;
};

TEST_P(Resources, TheProgramIconIsMainIcon) {
    const std::string group = Bytes(L"MAINICON", kGroupIcon);
    ASSERT_GE(group.size(), 6u + 14u) << "a group icon with at least one image";
    EXPECT_EQ(group[2], 1) << "the group's type is icon";
    EXPECT_GE(group[4], 1) << "it holds an image";
}

TEST_P(Resources, TheManifestAsksForCommonControlsSixAsInvokerDpiAware) {
    const std::string manifest = Bytes(MAKEINTRESOURCEW(1), kManifest);
    ASSERT_FALSE(manifest.empty()) << "no manifest with id 1";
    for (const char* part : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\"", ">True</dpiAware>"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Resources, ::testing::ValuesIn(kPrograms));

}  // namespace
