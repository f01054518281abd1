// display_options.cpp -- fuzz target: the desktop's display variables
// (QUARVEL_ASPECT, QUARVEL_FILTER, QUARVEL_FULLSCREEN) read into options.
//
// Input: up to three values separated by NUL bytes, each of them often a
// word the parser knows in a random case; the last byte leaves some unset
// and picks the options they go over. Properties: a value is understood
// exactly when it is one of its words in any case, and then sets its option;
// a value unset or not understood keeps the option it goes over; each value
// not understood is named by its variable, and only those.
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/sdl/sdl_internal.h"

namespace {

const char* const WORDS[] = {"4:3", "8:5", "16:10", "square", "sharp", "nearest", "1", "yes", "on",
                             "true", "0", "no", "off", "false", "", " 4:3", "4:3 "};

bool isOneOf(const std::string& value, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (strcasecmp(value.c_str(), word) == 0)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> values(1);
    for (std::size_t i = 0; i < size && values.size() <= 3; ++i) {
        if (data[i] == 0) {
            values.emplace_back();
        } else if (data[i] == 1 && i + 2 < size) {
            std::string word = WORDS[data[++i] % std::size(WORDS)];
            // A case of the fuzzer's choosing, one bit per letter.
            const std::uint8_t cases = data[++i];
            for (std::size_t k = 0; k < word.size(); ++k)
                if (cases >> (k % 8) & 1)
                    word[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[k])));
            values.back() += word;
        } else {
            values.back() += static_cast<char>(data[i]);
        }
    }
    values.resize(3);
    // The last byte of the input leaves a variable unset instead of empty.
    const std::uint8_t unset = size > 0 ? data[size - 1] : 0;
    const char* given[3];
    for (int k = 0; k < 3; ++k)
        given[k] = (unset >> k & 1) ? nullptr : values[k].c_str();

    DisplayOptions base;
    base.aspect = (unset & 8) ? Aspect::Square : Aspect::Monitor;
    base.filter = (unset & 16) ? Filter::Nearest : Filter::Sharp;
    base.fullscreen = (unset & 32) != 0;
    std::vector<std::string> rejected;
    const DisplayOptions options = readDisplayOptions(base, given[0], given[1], given[2], rejected);

    const auto set = [&](int k) { return given[k] != nullptr && *given[k] != '\0'; };
    const bool monitor = set(0) && isOneOf(values[0], {"4:3"});
    const bool square = set(0) && isOneOf(values[0], {"8:5", "16:10", "square"});
    const bool nearest = set(1) && isOneOf(values[1], {"nearest"});
    const bool sharp = set(1) && isOneOf(values[1], {"sharp"});
    const bool on = set(2) && isOneOf(values[2], {"1", "yes", "on", "true"});
    const bool off = set(2) && isOneOf(values[2], {"0", "no", "off", "false"});
    fuzzCheck(options.aspect == (square ? Aspect::Square : monitor ? Aspect::Monitor : base.aspect), "the aspect");
    fuzzCheck(options.filter == (nearest ? Filter::Nearest : sharp ? Filter::Sharp : base.filter), "the filter");
    fuzzCheck(options.fullscreen == (on ? true : off ? false : base.fullscreen), "fullscreen");
    const bool refused[3] = {set(0) && !monitor && !square, set(1) && !nearest && !sharp, set(2) && !on && !off};
    const char* const names[3] = {"QUARVEL_ASPECT", "QUARVEL_FILTER", "QUARVEL_FULLSCREEN"};
    fuzzCheck(rejected.size() == static_cast<std::size_t>(std::count(refused, refused + 3, true)),
              "one line for each value not understood");
    for (int k = 0, line = 0; k < 3; ++k)
        if (refused[k])
            fuzzCheck(rejected[static_cast<std::size_t>(line++)].find(names[k]) != std::string::npos,
                      "a value not understood is named by its variable");
    return 0;
}
