// The Collator of the Windows build: the system's collation (CompareStringEx,
// LCMapStringEx sort keys) for a locale, case ignored, fed words whose ASCII
// letters are lowered.
#pragma once

#include <string>
#include <string_view>

#include "wordlist/order/collator.h"

namespace orvel {

class WinCollator final : public Collator {
  public:
    // windowsLocale is a Windows locale name ("en-US", "cs-CZ"); the empty
    // name is the invariant locale, reported as "root".
    explicit WinCollator(std::wstring windowsLocale);

    int Compare(std::string_view a, std::string_view b) const override;
    void AppendSortKey(std::string_view word, std::string& key) const override;
    std::string LocaleName() const override;
    std::unique_ptr<Collator> Clone() const override;

  private:
    void ToWide(std::string_view lowered, std::wstring& out) const;

    std::wstring locale_;
    // Scratch space reused across calls; a collator serves one thread.
    mutable std::string loweredA_, loweredB_;
    mutable std::wstring wideA_, wideB_;
};

// The Windows locale name for a locale name as an environment gives it, so
// that the same names work on every platform: "cs_CZ.UTF-8" gives "cs-CZ",
// "sr_RS@latin" gives "sr-Latn-RS"; a Windows name ("cs-CZ") stays as it is;
// "", "C", "POSIX" and "C.<codeset>" give "" (the invariant locale).
std::wstring WindowsLocaleFor(std::string_view name);

// The name of the user's default locale ("en-US").
std::wstring UserDefaultLocaleName();

}  // namespace orvel
