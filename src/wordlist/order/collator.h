// Collation: the order and sameness of words, in the user's locale, case ignored.
//
// A Collator compares two words (byte strings of ASCII letters) and makes sort
// keys: byte strings whose plain byte order (memcmp, shorter first on a tie)
// is the same order as Compare. The word sets compare through keys, so each
// distinct word meets the collator once; the plain three-way Compare is what
// the keys are tested against.
//
// Sameness is always "the same letters, case ignored": implementations lower
// the ASCII letters before collating and break a tie of the locale's collation
// by the lowered bytes, so no locale can merge two different spellings or keep
// two case variants apart. The order between different words is the locale's;
// words it finds equal in letters and accents (Hungarian "ccs" and "cscs",
// which differ only in how the contraction is written) come in the order of
// their lowered bytes: "ccs" first.
//
// ICU fills this interface on Linux (icu_collator.h); the Windows build fills
// it with the system's own collation. A failing call throws SystemError.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace orvel {

// The name of the root collation order, the C locale's.
inline constexpr const char* kRootLocale = "root";

class Collator {
  public:
    virtual ~Collator() = default;

    // -1 when a sorts before b, 0 when they are the same word, +1 when after.
    virtual int Compare(std::string_view a, std::string_view b) const = 0;

    // Appends the sort key of word to key.
    virtual void AppendSortKey(std::string_view word, std::string& key) const = 0;

    // The locale this collator follows (kRootLocale for the C locale).
    virtual std::string LocaleName() const = 0;

    // An independent collator with the same settings, for another thread: a
    // collator serves one thread at a time.
    virtual std::unique_ptr<Collator> Clone() const = 0;
};

// Three-way comparison of two sort keys, the order the keys stand for.
int CompareSortKeys(std::string_view a, std::string_view b);

// ASCII letters lowered, every other byte unchanged.
void AppendLowered(std::string_view word, std::string& out);

// The collator for the user's locale: the environment's collation locale
// (LC_ALL, then LC_COLLATE, then LANG); C, POSIX and C.* give the root order.
std::unique_ptr<Collator> MakeUserCollator(std::string* refused = nullptr);

// The collator for a named locale, given as the environment gives it
// ("en_US.UTF-8", "cs_CZ", "C"). A locale without collation data of its own
// follows the root order; so does one the collation refuses (an ICU keyword
// with a value ICU does not know, "en@colStrength=bogus"), and then refused,
// when given, gets a line that says so for the user.
std::unique_ptr<Collator> MakeCollator(std::string_view localeName, std::string* refused = nullptr);

// The collation locale named by an environment, as the C library picks it.
// getenv is passed in so tests need not touch the process environment.
std::string CollationLocaleFromEnvironment(const char* (*getenv)(const char*));

}  // namespace orvel
