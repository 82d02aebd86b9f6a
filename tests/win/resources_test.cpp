// What the Windows shell and loader read from each program file (the tool,
// and the window and the viewer when they are built): the MAINICON icon at
// every size, the manifest (common controls 6, run as the invoking user,
// per-monitor resolution aware, Windows 10 and 11) and the version
// information that Properties shows.
#include <windows.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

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

// The group icon's directory: a 6-byte header, then 14 bytes an image, whose
// first byte is its width (0 for 256).
TEST_P(Resources, TheProgramIconIsMainIconAtEverySize) {
    const std::string group = Bytes(L"MAINICON", kGroupIcon);
    ASSERT_GE(group.size(), 6u) << "no group icon MAINICON";
    EXPECT_EQ(group[2], 1) << "the group's type is icon";
    const std::size_t count = static_cast<unsigned char>(group[4]);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::set<int> widths;
    for (std::size_t i = 0; i < count; ++i) {
        const int width = static_cast<unsigned char>(group[6 + 14 * i]);
        widths.insert(width == 0 ? 256 : width);
    }
    EXPECT_EQ(widths, (std::set<int>{16, 24, 32, 48, 64, 256}));
}

TEST_P(Resources, TheManifestAsksForCommonControlsSixAsInvokerPerMonitorAware) {
    const std::string manifest = Bytes(MAKEINTRESOURCEW(1), kManifest);
    ASSERT_FALSE(manifest.empty()) << "no manifest with id 1";
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"", "level=\"asInvoker\"",
          ">true/pm</dpiAware>", ">PerMonitorV2</dpiAwareness>",
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

// Read back as Explorer reads it: the fixed part's numbers and the strings
// of the US English, Unicode block.
TEST_P(Resources, TheVersionInformationNamesTheProjectsVersion) {
    const DWORD size = ::GetFileVersionInfoSizeW(GetParam(), nullptr);
    ASSERT_GT(size, 0u) << "no version information";
    std::string info(size, '\0');
    ASSERT_TRUE(::GetFileVersionInfoW(GetParam(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const DWORD wanted_ms = MAKELONG(ORVEL_VERSION_MINOR, ORVEL_VERSION_MAJOR);
    const DWORD wanted_ls = MAKELONG(0, ORVEL_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, wanted_ms);
    EXPECT_EQ(fixed->dwFileVersionLS, wanted_ls);
    EXPECT_EQ(fixed->dwProductVersionMS, wanted_ms);
    EXPECT_EQ(fixed->dwProductVersionLS, wanted_ls);
    const auto text = [&](const std::wstring& name) {
        wchar_t* value = nullptr;
        UINT chars = 0;
        const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
        if (!::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value),
                              &chars) ||
            value == nullptr) {
            return std::wstring();
        }
        return std::wstring(value);
    };
    EXPECT_EQ(text(L"FileVersion"), ORVEL_VERSION_W);
    EXPECT_EQ(text(L"ProductVersion"), ORVEL_VERSION_W);
    EXPECT_EQ(text(L"ProductName"), L"Orvelwords");
    EXPECT_EQ(text(L"CompanyName"), L"Orvelwords developers");
    EXPECT_FALSE(text(L"FileDescription").empty());
    const std::wstring path = GetParam();
    const std::wstring file = path.substr(path.find_last_of(L"/\\") + 1);
    EXPECT_EQ(text(L"OriginalFilename"), file);
}

INSTANTIATE_TEST_SUITE_P(Programs, Resources, ::testing::ValuesIn(kPrograms));

}  // namespace
