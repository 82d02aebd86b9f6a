// orvel_plain_wordlist: the word list by the plain algorithm, for comparing
// with orvelwords-cli in speed and, byte for byte, in output.
//
//   orvel_plain_wordlist [FILE ...]      (standard input when no FILE or for "-")
//   orvel_plain_wordlist --locale        prints the collation locale it would use
//
// Each file is read whole and decoded into lines as the input pane loads it;
// the lines of all inputs go through the token form of ExtractLineWords into
// sorted arrays searched by binary search with a fresh collator comparison at
// every step, two searches per new word. The list text goes to standard output.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "support/pane_text.h"
#include "support/reference_word_list.h"
#include "wordlist/order/collator.h"
#include "wordlist/reading/text_decoding.h"
#include "wordlist/reading/text_file.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string> names(argv + 1, argv + argc);
        if (names.size() == 1 && names[0] == "--locale") {
            std::printf("%s\n", orvel::MakeUserCollator()->LocaleName().c_str());
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (names.empty()) {
            names.emplace_back("-");
        }
        std::vector<std::string> lines;
        for (const std::string& name : names) {
            const std::string bytes = orvel::ReadWholeFile(name == "-" ? "/dev/stdin" : name);
            for (std::string& line : orvel::SplitLines(orvel::testing::DecodeText(bytes))) {
                lines.push_back(std::move(line));
            }
        }
        const std::unique_ptr<orvel::Collator> collator = orvel::MakeUserCollator();
        const orvel::testing::ReferenceCollection collection =
            orvel::testing::ReferenceRun(lines, *collator);
        if (!orvel::WriteAll(STDOUT_FILENO, collection.ListText())) {
            std::fputs("Stream write error\n", stderr);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvel_plain_wordlist: %s\n", e.what());
        return 1;
    }
}
