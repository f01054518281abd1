// text.cpp -- text in 8 x 8 cells drawn over graphics, and line input.
#include <cstdio>

#include "platform/font.h"
#include "platform/platform.h"
#include "platform/window_notices.h"

namespace {

// The text cursor, 1-based.
int cursorColumn = 1;
int cursorRow = 1;

}  // namespace

void gotoCell(int column, int row)
{
    cursorColumn = column;
    cursorRow = row;
}

void writeChar(std::uint8_t code)
{
    if (cursorColumn >= 1 && cursorColumn <= TEXT_COLUMNS && cursorRow >= 1 && cursorRow <= TEXT_ROWS) {
        const Glyph& glyph = glyphFor(code);
        const int left = 8 * (cursorColumn - 1);
        const int top = 8 * (cursorRow - 1);
        for (int y = 0; y < 8; ++y) {
            std::uint8_t* pixel = &screenMemory[(top + y) * SCREEN_WIDTH + left];
            for (int x = 0; x < 8; ++x)
                pixel[x] = (glyph[y] >> (7 - x) & 1) != 0 ? TEXT_COLOUR : 0;
        }
    }
    if (++cursorColumn > TEXT_COLUMNS) {
        cursorColumn = 1;
        ++cursorRow;
    }
}

void writeText(std::string_view text)
{
    for (const char c : text)
        writeChar(static_cast<std::uint8_t>(c));
}

void writeInteger(std::int32_t value, int width)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%*ld", width, static_cast<long>(value));
    writeText(digits);
}

void writeReal(double value, int width, int decimals)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, "%*.*f", width, decimals, value);
    writeText(digits);
}

namespace {

// Blank one cell of an input line.
void eraseCell(int column, int row)
{
    gotoCell(column, row);
    writeChar(' ');
}

}  // namespace

std::string readLine(int maxLength)
{
    // The line may run to the end of the row; the caller keeps its first
    // maxLength characters.
    (void)maxLength;
    const int startColumn = cursorColumn;
    const int startRow = cursorRow;
    const std::size_t room = startColumn <= TEXT_COLUMNS ? TEXT_COLUMNS - startColumn + 1 : 0;
    std::string line;
    WindowNotices.lineInput = true;
    WindowNotices.inputRow = startRow;
    while (!quitRequested()) {
        // The caret stands where the next character would go.
        WindowNotices.inputColumn = startColumn + static_cast<int>(line.size());
        const std::uint8_t key = readKey();
        if (quitRequested())
            break;
        if (key == KEY_EXTENDED) {
            readKey();  // the scan code; no extended key edits the line
        } else if (key == KEY_ENTER) {
            break;
        } else if (key == KEY_BACKSPACE) {
            if (!line.empty()) {
                line.pop_back();
                eraseCell(startColumn + static_cast<int>(line.size()), startRow);
            }
        } else if (key == KEY_ESC) {
            while (!line.empty()) {
                line.pop_back();
                eraseCell(startColumn + static_cast<int>(line.size()), startRow);
            }
        } else if (key >= 32 && key <= 126 && line.size() < room) {
            gotoCell(startColumn + static_cast<int>(line.size()), startRow);
            writeChar(key);  // the echo
            line.push_back(static_cast<char>(key));
        }
    }
    WindowNotices.lineInput = false;
    gotoCell(startColumn + static_cast<int>(line.size()), startRow);
    return line;
}
