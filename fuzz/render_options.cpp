// render_options.cpp -- fuzz target: quarvel-render's command line.
//
// Input: the words of a command line, separated by NUL bytes, often long
// options taken from the tool's own list. Properties: parsing and the checks
// of the combinations end in success or a usage error, nothing else; a
// request that holds names something to write, a PNG output where --aspect
// or --from-raw asks for one, never -o and --heightmap of one spelling, a
// side above 4097 only with detail, a tile only one of equal square tiles;
// a second parse of the same words gives the same request.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "options.h"

namespace {

// Words the fuzzer may pick by number, so that options and their values
// meet often.
const char* const WORDS[] = {"--seed",
                             "--grain",
                             "--interactive-grain",
                             "--water",
                             "--prepare",
                             "--mode",
                             "--night",
                             "--light",
                             "--eye-x",
                             "--eye-y",
                             "--eye-level",
                             "--jitter",
                             "-o",
                             "--output",
                             "--aspect",
                             "--heightmap",
                             "--heightmap-format",
                             "--heightmap-size",
                             "--flip-y",
                             "--from-raw",
                             "--help",
                             "--version",
                             "-h",
                             "-oh",
                             "-",
                             "x.png",
                             "x.raw",
                             "quick",
                             "polygon",
                             "full",
                             "png16",
                             "png8",
                             "r16",
                             "512",
                             "513",
                             "1,-1,1",
                             "0",
                             "4294967295",
                             "-100",
                             "1e300",
                             "nan",
                             "--",
                             "--seed=",
                             "--mode=full",
                             "--heightmap-detail",
                             "--tiles",
                             "--tile",
                             "2x2",
                             "1,1",
                             "-j",
                             "4097",
                             "16385",
                             "--random-state",
                             "90,80",
                             "0,255,"};

std::string requestText(const RenderRequest& r)
{
    return std::to_string(r.seed.value_or(7)) + (r.seed ? "s" : "") + std::to_string(r.grain.value_or(0)) +
           std::to_string(r.waterLevel) + std::to_string(r.prepareCount) +
           std::to_string(static_cast<int>(r.mode)) + r.output + "|" + r.heightMap + "|" + r.fromRaw + "|" +
           std::to_string(r.aspect) + std::to_string(r.help) + std::to_string(r.version) +
           std::to_string(r.flipY) + std::to_string(r.heightSide) + std::to_string(r.heightDetail) +
           std::to_string(r.tileColumns) + "x" + std::to_string(r.tileRows) + std::to_string(r.tileX) + "," +
           std::to_string(r.tileY) + std::to_string(r.randomState.value_or(7)) + (r.randomState ? "r" : "") +
           std::string(r.waterLevels.begin(), r.waterLevels.end());
}

int parse(const std::vector<std::string>& words, RenderRequest& request)
{
    std::vector<std::string> copies = words;  // getopt permutes argv
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return parseOptions(static_cast<int>(copies.size()), argv.data(), request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quietStandardError();

    std::vector<std::string> words{"quarvel-render"};
    std::string word;
    for (std::size_t i = 0; i < size && words.size() < 24; ++i) {
        const char byte = static_cast<char>(data[i]);
        if (byte == '\0') {
            words.push_back(word);
            word.clear();
        } else if (byte == '\x01' && i + 1 < size) {
            word += WORDS[data[++i] % std::size(WORDS)];
        } else {
            word += byte;
        }
    }
    if (!word.empty())
        words.push_back(word);

    RenderRequest request;
    const int status = parse(words, request);
    fuzzCheck(status == 0 || status == EXIT_USAGE, "parsing succeeds or is a usage error");
    if (status != 0 || request.help || request.version)
        return 0;
    RenderRequest again;
    fuzzCheck(parse(words, again) == 0 && requestText(again) == requestText(request),
              "the same words give the same request");
    const int checked = checkRequest(request);
    fuzzCheck(checked == 0 || checked == EXIT_USAGE, "the checks succeed or are a usage error");
    if (checked != 0)
        return 0;
    fuzzCheck(!request.output.empty() || !request.heightMap.empty(), "a request writes something");
    fuzzCheck(request.output.empty() || request.output != request.heightMap, "-o and --heightmap differ");
    const bool png = request.output == "-" || endsWithNoCase(request.output, ".png");
    fuzzCheck(!request.aspect || png || !endsWithNoCase(request.output, ".raw"), "--aspect has a PNG output");
    fuzzCheck(request.fromRaw.empty() || !endsWithNoCase(request.output, ".raw"), "--from-raw writes a PNG");
    fuzzCheck(request.heightSide <= 4097 || request.heightDetail, "a side above 4097 has detail");
    fuzzCheck(!request.tileGiven ||
                  (request.tileColumns == request.tileRows && request.tileX < request.tileColumns &&
                   request.tileY < request.tileRows && (request.heightSide - 1) % request.tileColumns == 0),
              "a tile is one of equal square tiles");
    return 0;
}
