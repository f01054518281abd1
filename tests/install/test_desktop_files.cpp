// test_desktop_files.cpp -- the launcher and the AppStream metadata pass their
// validators, every icon is a PNG of its folder's size, and the bash
// completion completes options, modes and file names.
#include <gtest/gtest.h>

#include <fstream>

#include "install_support.h"

namespace fs = std::filesystem;

namespace {

// Checks the desktop integration files in the source tree's data folder, not installed copies. The
// launcher and metadata go to external validators through runTool and are also searched as text,
// while the icons are found through INSTALLED_FILES and read byte by byte. The completion tests
// take their rows from tables, make sample files in a fresh folder and run a real shell there, so
// file name completions depend only on those files. Tests whose validator, shell or completion
// library is missing are skipped, not failed.
const fs::path DATA = fs::path(QUARVEL_SOURCE_DIR) / "data";

TEST(Launcher, IsValid)
{
    if (findTool("desktop-file-validate").empty())
        GTEST_SKIP() << "desktop-file-validate is not installed (desktop-file-utils)";
    const HeadlessRun run =
        runTool(freshDirectory(), "desktop-file-validate", {(DATA / "quarvel.desktop").string()});
    EXPECT_EQ(run.status, 0);
    // The validator can print warnings and hints and still exit with 0, so both streams must be
    // empty as well.
    EXPECT_EQ(run.out + run.err, "");
}

TEST(Launcher, StartsQuarvelWithItsPictureFolder)
{
    std::ifstream file(DATA / "quarvel.desktop");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The newlines at both ends make this a match of the whole line, so an added argument fails
    // the test. The "~" stays as it is because a launcher's Exec line is not run by a shell;
    // quarvel expands it.
    EXPECT_NE(text.find("\nExec=quarvel --pictures \"~/Pictures/Quarvel\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=quarvel\n"), std::string::npos);
}

TEST(Metainfo, IsValid)
{
    if (findTool("appstreamcli").empty())
        GTEST_SKIP() << "appstreamcli is not installed (appstream)";
    // --no-net keeps the result independent of the network, as links are then not fetched. Only
    // the status is tested; the output is shown when it is not 0.
    const HeadlessRun run =
        runTool(freshDirectory(), "appstreamcli",
                {"validate", "--no-net", "--pedantic", (DATA / "org.example.quarvel.metainfo.xml").string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

TEST(Metainfo, NamesTheProjectsVersionAsTheLatestRelease)
{
    std::ifstream file(DATA / "org.example.quarvel.metainfo.xml");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string tag = "<release version=\"";
    // Only the first release element is read, so a new release must be put above the older ones in
    // the file.
    const std::size_t start = text.find(tag);
    // Must stop the test here: with npos the offsets below would wrap round and read from the
    // wrong place.
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(text.substr(start + tag.size(), text.find('"', start + tag.size()) - start - tag.size()),
              QUARVEL_VERSION);
}

// Width and height from the PNG header: the IHDR chunk comes first, its two
// big-endian words after the 8-byte signature and the chunk's length and type.
TEST(Icons, EachIsAPngOfItsFoldersSize)
{
    const std::string folder = "share/icons/hicolor/";
    int icons = 0;
    for (const InstalledFile& file : INSTALLED_FILES) {
        const std::string path(file.path);
        if (!path.starts_with(folder))
            continue;
        // For "share/icons/hicolor/128x128/apps/quarvel.png" the folder prefix is 20 characters
        // and the next 'x' is at 23, so size is "128".
        const std::string size = path.substr(folder.size(), path.find('x', folder.size()) - folder.size());
        // Rebuilding the path from one number proves the folder is square and the file name is
        // right, before stoi relies on size.
        ASSERT_EQ(path, folder + size + "x" + size + "/apps/quarvel.png");
        // Dropping the 6 characters of "share/" turns the installed path into the one under the
        // data folder.
        const std::vector<std::uint8_t> png = readBytes(DATA / path.substr(6));
        // 24 bytes reach the end of the height: 8 of signature, 4 of length, 4 of type, 4 of width
        // and 4 of height. Stopping here keeps the reads below within the vector.
        ASSERT_GE(png.size(), 24u) << path;
        EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << path;
        // The bytes 0, 0, 1, 0 give 1 << 8, that is 256.
        const auto word = [&](int at) {
            return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        };
        EXPECT_EQ(word(16), std::stoi(size)) << path;
        EXPECT_EQ(word(20), std::stoi(size)) << path;
        ++icons;
    }
    // Without this count the loop would pass with no icon checked, for instance if the prefix no
    // longer matched. Change it when an icon size is added to or taken from INSTALLED_FILES.
    EXPECT_EQ(icons, 8);
}

// The bash completion, driven as bash-completion drives it.
struct CompletionCase {
    std::string_view line;      // the words typed, the last one being completed
    std::string_view expected;  // the completions, sorted
};

// GoogleTest prints a failing parameter through this, so the report shows the typed line and not
// the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const CompletionCase& c)
{
    return out << c.line;
}

class BashCompletion : public testing::TestWithParam<CompletionCase> {};

TEST_P(BashCompletion, Completes)
{
    const fs::path library = "/usr/share/bash-completion/bash_completion";
    if (!fs::exists(library))
        GTEST_SKIP() << "bash-completion is not installed";
    const fs::path folder = freshDirectory();
    // The names cover a picture, a raw file with its ending in capitals, a text file that no case
    // expects, and a 16-bit raw file. The tables below rely on exactly these.
    for (const char* name : {"a.png", "b.RAW", "c.txt", "d.r16"})
        writeBytes(folder / name, {});
    // The line is pasted into a bash array unquoted, so '' in a case becomes an empty last word.
    // The function gets the command, the word being completed and the one before it:
    // "quarvel-render --mode p" gives COMP_CWORD 2, "p" and "--mode". Sorting in the C locale and
    // joining with spaces gives one line that does not depend on the order of COMPREPLY or the
    // user's locale.
    const std::string script = "source " + library.string() + "\nsource " +
                               (DATA / "completion" / "quarvel-render.bash").string() + "\nCOMP_WORDS=(" +
                               std::string(GetParam().line) +
                               ")\n"
                               "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                               "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
                               "_quarvel_render quarvel-render \"${COMP_WORDS[-1]}\" \"${COMP_WORDS[-2]}\"\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort | paste -sd ' '\n";
    // The built program's folder comes first on PATH, so the name quarvel-render finds it before
    // an installed one; the other folders supply bash, sort and paste.
    const fs::path render = fs::path(QUARVEL_RENDER).parent_path();
    const HeadlessRun run =
        runTool(folder, "bash", {"--norc", "-c", script}, {"PATH=" + render.string() + ":/usr/bin:/bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, std::string(GetParam().expected) + "\n");
}

// The whole output is compared, so a new option, mode or format that fits a typed prefix must be
// added to its row, in C locale order.
const CompletionCase COMPLETION_CASES[] = {
    {"quarvel-render --mo", "--mode"},
    {"quarvel-render --heightmap-f", "--heightmap-format"},
    {"quarvel-render --mode ''", "full polygon quick"},
    {"quarvel-render --mode p", "polygon"},
    {"quarvel-render --heightmap-format ''", "exr png16 png8 r16 tiff"},
    {"quarvel-render --heightmap-d", "--heightmap-detail"},
    {"quarvel-render --tiles ''", "2x2 4x4 8x8"},
    {"quarvel-render -o ''", "a.png b.RAW"},
    {"quarvel-render --from-raw ''", "b.RAW"},
    // A .raw height map is raw 16-bit words, in any case.
    {"quarvel-render --heightmap ''", "a.png b.RAW d.r16"},
};

INSTANTIATE_TEST_SUITE_P(QuarvelRender, BashCompletion, testing::ValuesIn(COMPLETION_CASES));

// The zsh completion lists what it should and leaves out what it should not.
struct ZshCase {
    // A space at the end asks for the next word, where the bash cases write ''; without it the
    // last word itself is completed.
    std::string_view line;
    std::vector<std::string> listed;
    // Must not be empty: an empty string is found in any output, and the case would fail.
    std::string_view notListed;
};

std::ostream& operator<<(std::ostream& out, const ZshCase& c)
{
    return out << c.line;
}

class ZshCompletion : public testing::TestWithParam<ZshCase> {};

TEST_P(ZshCompletion, Lists)
{
    if (findTool("zsh").empty())
        GTEST_SKIP() << "zsh is not installed (scripts/install-deps.sh installs it)";
    const fs::path folder = freshDirectory();
    for (const char* name : {"a.png", "b.RAW", "c.txt", "d.r16"})
        writeBytes(folder / name, {});
    // -f keeps zsh from reading the user's startup files. The script gets the completion folder,
    // the built program's folder and the line, in that order, and then the expected words.
    std::vector<std::string> arguments{
        "-f", QUARVEL_SOURCE_DIR "/tests/install/zsh_complete.zsh", (DATA / "completion").string(),
        fs::path(QUARVEL_RENDER).parent_path().string(), std::string(GetParam().line)};
    arguments.insert(arguments.end(), GetParam().listed.begin(), GetParam().listed.end());
    const HeadlessRun run = runTool(folder, "zsh", arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    // These are substring searches, so unlike the bash test an extra completion passes unless it
    // contains notListed.
    for (const std::string& word : GetParam().listed)
        EXPECT_NE(run.out.find(word), std::string::npos) << word << " not in:\n" << run.out;
    EXPECT_EQ(run.out.find(GetParam().notListed), std::string::npos) << run.out;
}

// Each notListed is something a completion that ignored the context could offer: an option where a
// value belongs, or a file with the wrong ending.
const ZshCase ZSH_CASES[] = {
    {"quarvel-render --mode ", {"quick", "polygon", "full"}, "--night"},
    {"quarvel-render --heightmap-format ", {"png16", "png8", "r16", "exr", "tiff"}, "png32"},
    {"quarvel-render --heightmap", {"--heightmap-format", "--heightmap-size", "--heightmap-detail"}, "--mode"},
    {"quarvel-render --tiles ", {"2x2", "4x4", "8x8"}, "--mode"},
    {"quarvel-render -o ", {"a.png", "b.RAW"}, "c.txt"},
    {"quarvel-render --from-raw ", {"b.RAW"}, "a.png"},
};

INSTANTIATE_TEST_SUITE_P(QuarvelRender, ZshCompletion, testing::ValuesIn(ZSH_CASES));

}  // namespace
