// Collation: which locale the environment names, and order and sameness under
// English, the C locale and tailored locales, through Compare and sort keys.
#include "wordlist/order/collator.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#ifdef _WIN32
#include "platform/system_error.h"
#include "wordlist/order/win/win_collator.h"
#else
#include "wordlist/order/icu_collator.h"
#endif

namespace orvel {
namespace {

std::map<std::string, std::string>* gEnvironment = nullptr;

const char* FakeGetenv(const char* name) {
    const auto it = gEnvironment->find(name);
    return it == gEnvironment->end() ? nullptr : it->second.c_str();
}

struct EnvironmentCase {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* locale;
};

class EnvironmentTable : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentTable, PicksTheCollationLocaleAsTheCLibraryDoes) {
    std::map<std::string, std::string> environment = GetParam().environment;
    gEnvironment = &environment;
    EXPECT_EQ(CollationLocaleFromEnvironment(&FakeGetenv), GetParam().locale);
    gEnvironment = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentTable,
    ::testing::Values(
        EnvironmentCase{"NothingSet", {}, "C"},
        EnvironmentCase{"LangOnly", {{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        EnvironmentCase{"CollateBeatsLang", {{"LANG", "de_DE"}, {"LC_COLLATE", "cs_CZ"}}, "cs_CZ"},
        EnvironmentCase{"AllBeatsEverything",
                        {{"LANG", "de_DE"}, {"LC_COLLATE", "cs_CZ"}, {"LC_ALL", "hu_HU"}},
                        "hu_HU"},
        EnvironmentCase{"EmptyValuesAreUnset",
                        {{"LC_ALL", ""}, {"LC_COLLATE", ""}, {"LANG", "sv_SE"}},
                        "sv_SE"},
        EnvironmentCase{
            "OtherCategoriesDoNotCount", {{"LC_CTYPE", "cs_CZ"}, {"LC_MESSAGES", "fr"}}, "C"}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
TEST(WindowsLocaleFor, TurnsEnvironmentNamesIntoWindowsNames) {
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"C", L""},
        {"POSIX", L""},
        {"C.UTF-8", L""},
        {"", L""},
        {"en_US.UTF-8", L"en-US"},
        {"cs_CZ", L"cs-CZ"},
        {"cs-CZ", L"cs-CZ"},
        {"de_DE.ISO-8859-1", L"de-DE"},
        {"sr_RS@latin", L"sr-Latn-RS"},
    };
    for (const auto& [name, windowsName] : cases) {
        EXPECT_EQ(WindowsLocaleFor(name), windowsName) << name;
    }
}

// A failing call is the system error with the system's code and message.
TEST(WindowsCollation, AFailingCallIsASystemErrorWithTheSystemsMessage) {
    const WinCollator unknown(L"no-such-locale-at-all");
    try {
        unknown.Compare("abc", "abd");
        FAIL() << "no failure";
    } catch (const SystemError& e) {
        EXPECT_EQ(e.code(), 87);  // ERROR_INVALID_PARAMETER
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("System error, (OS Code 87):\r\n", 0), 0u) << message;
        EXPECT_GT(message.size(), std::string("System error, (OS Code 87):\r\n").size());
    }
    std::string key;
    EXPECT_THROW(unknown.AppendSortKey("abc", key), SystemError);
    EXPECT_EQ(key, "");
}

TEST(WindowsCollation, ReportsTheLocaleInUse) {
    EXPECT_EQ(MakeCollator("C")->LocaleName(), "root");
    EXPECT_EQ(MakeCollator("cs_CZ.UTF-8")->LocaleName(), "cs-CZ");
    EXPECT_EQ(MakeCollator("xx_YY")->LocaleName(), "root");
}
#else
TEST(IcuLocaleFor, TurnsEnvironmentNamesIntoIcuIds) {
    const std::pair<const char*, const char*> cases[] = {
        {"C", "root"}, {"POSIX", "root"},        {"C.UTF-8", "root"}, {"C.utf8", "root"},
        {"", "root"},  {"en_US.UTF-8", "en_US"}, {"cs_CZ", "cs_CZ"},  {"de_DE.ISO-8859-1", "de_DE"},
    };
    for (const auto& [name, id] : cases) {
        EXPECT_EQ(IcuLocaleFor(name), id) << name;
    }
}
#endif

int Sign(int v) {
    return (v > 0) - (v < 0);
}

// Compare and the order of sort keys must agree, or the sets would disagree
// with the plain algorithm.
int KeyOrder(const Collator& c, std::string_view a, std::string_view b) {
    std::string ka, kb;
    c.AppendSortKey(a, ka);
    c.AppendSortKey(b, kb);
    return CompareSortKeys(ka, kb);
}

struct OrderCase {
    const char* locale;
    const char* a;
    const char* b;
    int expected;  // -1: a first, 0: the same word, +1: b first
};

class OrderTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderTable, CompareAndSortKeysAgree) {
    const OrderCase& c = GetParam();
    const std::unique_ptr<Collator> collator = MakeCollator(c.locale);
    EXPECT_EQ(Sign(collator->Compare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(collator->Compare(c.b, c.a)), -c.expected);
    EXPECT_EQ(KeyOrder(*collator, c.a, c.b), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, OrderTable,
    ::testing::Values(
        // English: case ignored, letter by letter, a prefix first.
        OrderCase{"en_US.UTF-8", "THE", "The", 0}, OrderCase{"en_US.UTF-8", "the", "tHE", 0},
        OrderCase{"en_US.UTF-8", "A", "Aa", -1}, OrderCase{"en_US.UTF-8", "lamp", "lamps", -1},
        OrderCase{"en_US.UTF-8", "abel", "ZEAL", -1}, OrderCase{"en_US.UTF-8", "Zion", "apple", 1},
        OrderCase{"en_US.UTF-8", "b", "AB", 1},
        // The C locale keeps case-ignoring sameness and alphabetical order.
        OrderCase{"C", "A", "a", 0}, OrderCase{"C", "Zion", "apple", 1},
        OrderCase{"POSIX", "abc", "ABD", -1}, OrderCase{"C.UTF-8", "LORD", "lord", 0},
        // Tailored locales change the order, never sameness.
        OrderCase{"cs_CZ.UTF-8", "chata", "hrad", 1}, OrderCase{"cs_CZ.UTF-8", "CHATA", "hrad", 1},
        OrderCase{"cs_CZ.UTF-8", "Chata", "cHATA", 0},
        OrderCase{"en_US.UTF-8", "chata", "hrad", -1}, OrderCase{"cy_GB.UTF-8", "tHE", "the", 0},
        OrderCase{"hu_HU.UTF-8", "cSak", "Csak", 0}, OrderCase{"da_DK.UTF-8", "aa", "z", 1},
        OrderCase{"en_US.UTF-8", "aa", "z", -1}, OrderCase{"lt_LT.UTF-8", "y", "j", -1}),
    [](const auto& info) {
        std::string name = std::string(info.param.locale) + "_" + info.param.a + "_" + info.param.b;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name + "_" + std::to_string(info.index);
    });

// Sameness is exactly "the same letters, case ignored" in every locale.
TEST(Collation, SamenessIsTheSameLettersCaseIgnoredInEveryLocale) {
    std::mt19937 rng(99);
    const auto randomWord = [&] {
        std::string w;
        const int length = std::uniform_int_distribution<int>(1, 6)(rng);
        for (int i = 0; i < length; ++i) {
            w.push_back("acCsSzZhHyYdD"[std::uniform_int_distribution<int>(0, 12)(rng)]);
        }
        return w;
    };
    for (const char* locale :
         {"C", "en_US", "cs_CZ", "hu_HU", "cy_GB", "da_DK", "sk_SK", "pl_PL"}) {
        const std::unique_ptr<Collator> collator = MakeCollator(locale);
        for (int i = 0; i < 3000; ++i) {
            const std::string a = randomWord();
            const std::string b = randomWord();
            std::string la, lb;
            AppendLowered(a, la);
            AppendLowered(b, lb);
            const int order = Sign(collator->Compare(a, b));
            ASSERT_EQ(order == 0, la == lb) << locale << ": " << a << " vs " << b;
            ASSERT_EQ(KeyOrder(*collator, a, b), order) << locale << ": " << a << " vs " << b;
        }
    }
}

#ifndef _WIN32
// Hungarian writes a doubled "cs" short as "ccs"; ICU's collation sees the
// two spellings as one in letters and accents. As every tie, they come in the
// order of their lowered bytes, in Compare and in the keys.
TEST(Collation, WordsTheLocaleFindsEqualComeInTheirLoweredBytesOrder) {
    const std::unique_ptr<Collator> collator = MakeCollator("hu_HU.UTF-8");
    for (const auto& [first, second] : std::vector<std::pair<std::string, std::string>>{
             {"ccs", "cscs"}, {"DDZ", "dzdz"}, {"ssz", "SzSz"}, {"Kassza", "kaszsza"}}) {
        EXPECT_EQ(Sign(collator->Compare(first, second)), -1) << first << " vs " << second;
        EXPECT_EQ(Sign(collator->Compare(second, first)), 1) << second << " vs " << first;
        EXPECT_EQ(KeyOrder(*collator, first, second), -1) << first << " vs " << second;
    }
}

// An ICU keyword that ICU refuses is no reason to fail: the root order, with
// a line that names the locale.
TEST(Collation, ARefusedLocaleFollowsTheRootOrder) {
    for (const char* locale : {"en@colCaseLevel=on", "en_US@colStrength=bogus"}) {
        std::string refused;
        const std::unique_ptr<Collator> collator = MakeCollator(locale, &refused);
        EXPECT_EQ(collator->LocaleName(), "root") << locale;
        EXPECT_EQ(refused, "the collation locale \"" + std::string(locale) +
                               "\" cannot be used: the root order is used");
        EXPECT_EQ(Sign(collator->Compare("Abc", "abd")), -1);
    }
    std::string refused;
    MakeCollator("xx_YY", &refused);
    EXPECT_EQ(refused, "") << "a locale without data of its own is not refused";
}

TEST(Collation, ReportsTheLocaleInUse) {
    EXPECT_EQ(MakeCollator("C")->LocaleName(), "root");
    EXPECT_EQ(MakeCollator("cs_CZ.UTF-8")->LocaleName(), "cs");
    // A locale without collation data of its own follows the root order.
    EXPECT_EQ(Sign(MakeCollator("xx_YY")->Compare("Abc", "abd")), -1);
}
#endif

}  // namespace
}  // namespace orvel
