// text.cpp -- text in 8 x 8 cells drawn over graphics, and line input.
#include <cstdio>

#include "platform/font.h"
#include "platform/platform.h"
#include "platform/window_notices.h"

// Draws character codes as 8 x 8 glyphs straight into screen memory and reads an edited line of
// keys with echo. Numbers are formatted to text first, text goes out code by code through
// writeChar, and the caller's cursor carries the position from one call to the next. Cells count
// from 1, and nothing here scrolls.
void gotoCell(TextCursor& cursor, int column, int row)
{
    cursor.column = column;
    cursor.row = row;
}

// A cell outside the grid draws nothing, but the cursor still moves on and wraps to column 1 of
// the next row.
void writeChar(ScreenSpan screen, TextCursor& cursor, std::uint8_t code)
{
    int& cursorColumn = cursor.column;
    int& cursorRow = cursor.row;
    if (cursorColumn >= 1 && cursorColumn <= TEXT_COLUMNS && cursorRow >= 1 && cursorRow <= TEXT_ROWS) {
        const Glyph& glyph = glyphFor(code);
        // Column 3, row 2 starts at pixel 16, 8.
        const int left = 8 * (cursorColumn - 1);
        const int top = 8 * (cursorRow - 1);
        for (int y = 0; y < 8; ++y) {
            std::uint8_t* pixel = &screen[(top + y) * SCREEN_WIDTH + left];
            // Bit 7 is the leftmost pixel; clear bits write 0, so a glyph fully replaces what its
            // cell showed.
            for (int x = 0; x < 8; ++x)
                pixel[x] = (glyph[y] >> (7 - x) & 1) != 0 ? TEXT_COLOUR : 0;
        }
    }
    if (++cursorColumn > TEXT_COLUMNS) {
        cursorColumn = 1;
        ++cursorRow;
    }
}

void writeText(ScreenSpan screen, TextCursor& cursor, std::string_view text)
{
    for (const char c : text)
        writeChar(screen, cursor, static_cast<std::uint8_t>(c));
}

void writeInteger(ScreenSpan screen, TextCursor& cursor, std::int32_t value, int width)
{
    char digits[16];
    // The width is a minimum, padded with spaces on the left: 42 in width 5 gives three spaces,
    // then 42.
    std::snprintf(digits, sizeof digits, "%*ld", width, static_cast<long>(value));
    writeText(screen, cursor, digits);
}

void writeReal(ScreenSpan screen, TextCursor& cursor, double value, int width, int decimals)
{
    char digits[64];
    std::snprintf(digits, sizeof digits, "%*.*f", width, decimals, value);
    writeText(screen, cursor, digits);
}

namespace {

// Blank one cell of an input line.
void eraseCell(ScreenSpan screen, TextCursor& cursor, int column, int row)
{
    gotoCell(cursor, column, row);
    writeChar(screen, cursor, ' ');
}

}  // namespace

std::string readLine(ScreenSpan screen, TextCursor& cursor, int maxLength)
{
    // The line may run to the end of the row; the caller keeps its first
    // maxLength characters.
    (void)maxLength;
    const int startColumn = cursor.column;
    const int startRow = cursor.row;
    // Starting in the last column leaves room for 1 character, past it for none.
    const std::size_t room = startColumn <= TEXT_COLUMNS ? TEXT_COLUMNS - startColumn + 1 : 0;
    std::string line;
    WindowNotices.lineInput = true;
    WindowNotices.inputRow = startRow;
    while (!quitRequested()) {
        // The caret stands where the next character would go.
        WindowNotices.inputColumn = startColumn + static_cast<int>(line.size());
        const std::uint8_t key = readKey();
        // A quit can make readKey return KEY_ESC, which would wipe the typed line below.
        if (quitRequested())
            break;
        if (key == KEY_EXTENDED) {
            readKey();  // the scan code; no extended key edits the line
        } else if (key == KEY_ENTER) {
            break;
        } else if (key == KEY_BACKSPACE) {
            if (!line.empty()) {
                // Shortened first, so that size() is the offset of the cell to blank.
                line.pop_back();
                eraseCell(screen, cursor, startColumn + static_cast<int>(line.size()), startRow);
            }
        } else if (key == KEY_ESC) {
            while (!line.empty()) {
                line.pop_back();
                eraseCell(screen, cursor, startColumn + static_cast<int>(line.size()), startRow);
            }
        } else if (key >= 32 && key <= 126 && line.size() < room) {
            // Placed from the line's length, since writeChar wraps the cursor after the last
            // column.
            gotoCell(cursor, startColumn + static_cast<int>(line.size()), startRow);
            writeChar(screen, cursor, key);  // the echo
            line.push_back(static_cast<char>(key));
        }
    }
    WindowNotices.lineInput = false;
    gotoCell(cursor, startColumn + static_cast<int>(line.size()), startRow);
    return line;
}
