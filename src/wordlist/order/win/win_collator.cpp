#include "wordlist/order/win/win_collator.h"

#include <windows.h>

#include <algorithm>

#include "platform/system_error.h"
#include "platform/win/windows_text.h"

namespace orvel {
namespace {

// The only flag: case is ignored (the letters are lowered before this too).
constexpr DWORD kCompareFlags = NORM_IGNORECASE;

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::wstring WindowsLocaleFor(std::string_view name) {
    std::string base(name.substr(0, std::min(name.find('@'), name.size())));
    const std::string modifier = name.find('@') == std::string_view::npos
                                     ? ""
                                     : std::string(name.substr(name.find('@') + 1));
    // The codeset says how text is stored, not how it sorts.
    base.resize(std::min(base.find('.'), base.size()));
    if (base.empty() || base == "C" || base == "POSIX") {
        return L"";
    }
    std::replace(base.begin(), base.end(), '_', '-');
    if (modifier == "latin" || modifier == "cyrillic") {
        // Windows writes the script between language and region: sr-Latn-RS.
        const std::string script = modifier == "latin" ? "Latn" : "Cyrl";
        const std::size_t dash = base.find('-');
        base = dash == std::string::npos ? base + "-" + script
                                         : base.substr(0, dash) + "-" + script + base.substr(dash);
    }
    return win::WideFromUtf8(base);
}

std::wstring UserDefaultLocaleName() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) {
        win::ThrowLastError();
    }
    return name;
}

WinCollator::WinCollator(std::wstring windowsLocale) : locale_(std::move(windowsLocale)) {}

std::string WinCollator::LocaleName() const {
    return locale_.empty() ? kRootLocale : win::Utf8FromWide(locale_);
}

std::unique_ptr<Collator> WinCollator::Clone() const {
    return std::make_unique<WinCollator>(locale_);
}

void WinCollator::ToWide(std::string_view lowered, std::wstring& out) const {
    out.clear();
    if (IsAscii(lowered)) {
        out.assign(lowered.begin(), lowered.end());
        return;
    }
    win::AppendWideFromUtf8(lowered, out);
}

int WinCollator::Compare(std::string_view a, std::string_view b) const {
    loweredA_.clear();
    loweredB_.clear();
    AppendLowered(a, loweredA_);
    AppendLowered(b, loweredB_);
    ToWide(loweredA_, wideA_);
    ToWide(loweredB_, wideB_);
    const int r = ::CompareStringEx(locale_.c_str(), kCompareFlags, wideA_.c_str(),
                                    static_cast<int>(wideA_.size()), wideB_.c_str(),
                                    static_cast<int>(wideB_.size()), nullptr, nullptr, 0);
    if (r == 0) {
        win::ThrowLastError();
    }
    if (r != CSTR_EQUAL) {
        return r == CSTR_LESS_THAN ? -1 : 1;
    }
    // The locale calls them equal: only the same letters make the same word.
    const int byBytes = loweredA_.compare(loweredB_);
    return (byBytes > 0) - (byBytes < 0);
}

void WinCollator::AppendSortKey(std::string_view word, std::string& key) const {
    loweredA_.clear();
    AppendLowered(word, loweredA_);
    ToWide(loweredA_, wideA_);
    const std::size_t at = key.size();
    if (wideA_.empty()) {
        // The system makes no key of nothing; a lone terminator sorts first.
        key.push_back('\0');
        return;
    }
    const auto mapInto = [&](std::size_t room) {
        key.resize(at + room);
        return ::LCMapStringEx(locale_.c_str(), LCMAP_SORTKEY | kCompareFlags, wideA_.c_str(),
                               static_cast<int>(wideA_.size()),
                               reinterpret_cast<LPWSTR>(key.data() + at), static_cast<int>(room),
                               nullptr, nullptr, 0);
    };
    int written = mapInto(6 * wideA_.size() + 32);
    if (written == 0 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        const int needed =
            ::LCMapStringEx(locale_.c_str(), LCMAP_SORTKEY | kCompareFlags, wideA_.c_str(),
                            static_cast<int>(wideA_.size()), nullptr, 0, nullptr, nullptr, 0);
        written = needed > 0 ? mapInto(static_cast<std::size_t>(needed)) : 0;
    }
    if (written <= 0) {
        key.resize(at);
        win::ThrowLastError();
    }
    // The system's key ends in its only zero byte. Keep it as the separator
    // and follow it with the lowered word: keys the locale finds equal are
    // then ordered by their letters, exactly as Compare breaks ties.
    key.resize(at + static_cast<std::size_t>(written));
    if (key.back() != '\0') {
        key.push_back('\0');
    }
    key.append(loweredA_);
}

std::unique_ptr<Collator> MakeCollator(std::string_view localeName, std::string*) {
    std::wstring locale = WindowsLocaleFor(localeName);
    // A name the system does not know follows the invariant order, as a
    // locale without collation data of its own does elsewhere.
    if (!locale.empty() && !::IsValidLocaleName(locale.c_str())) {
        locale.clear();
    }
    return std::make_unique<WinCollator>(std::move(locale));
}

std::unique_ptr<Collator> MakeUserCollator(std::string*) {
    return std::make_unique<WinCollator>(UserDefaultLocaleName());
}

}  // namespace orvel
