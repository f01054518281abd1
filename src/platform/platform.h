// platform.h -- every device service the program takes from the machine.
//
// Three backends implement this header and the linker picks one:
//   platform/sdl/       the desktop window, keyboard and speaker (quarvel)
//   platform/web/       the browser page: canvas, key events, Web Audio (build/web)
//   platform/headless/  RAM screen, scripted keys, no sound (quarvel-headless, tests)
// The shared pieces (screen memory, text cells, files, console, the key table
// and presentation rules of the windowed two, the scripted typist) live in
// platform/ itself and are linked with any backend.
//
// | group    | operations                                                      |
// |----------|-----------------------------------------------------------------|
// | display  | detectVga setGraphicsMode restoreTextMode loadPalette screenMemory |
// |          | presentFrame toggleFrameRate setTitleNote offerRemake           |
// | text     | gotoCell writeText writeChar writeInteger writeReal readLine    |
// | keyboard | keyPressed keyFreeFor readKey discardKeys idle quitRequested   |
// | speaker  | beep                                                            |
// | clock    | readClock                                                       |
// | memory   | maxAvail allocateBlock freeBlock                                |
// | threads  | flightWorkers                                                   |
// | files    | protectFiles findPicture openForReading                         |
// |          | openInput readBlock closeFile createTemporary writeBlock        |
// |          | seekFile commitFile discardFile writablePath isStream           |
// |          | openStream sameFile reportFileFailure endFileFailure            |
// | console  | consoleLine consoleError oneLine                                |
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---------------------------------------------------------------- display

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;  // 64,000
inline constexpr int PALETTE_BYTES = 768;                          // 256 x (r, g, b), each 0..63

// A screen: one colour index per pixel, offset y * 320 + x, origin top left.
// The screens belong to the callers (a scene holds one); the calls that draw
// or show take one as a plain buffer.
using ScreenSpan = std::span<std::uint8_t, SCREEN_BYTES>;
using ConstScreenSpan = std::span<const std::uint8_t, SCREEN_BYTES>;

// Whether the 320 x 200 x 256 display can be had. Called once, in the console
// phase. The desktop backend says why not on standard error.
bool detectVga();

// Enter the graphics mode on `screen`: every pixel becomes colour 0, and the
// display shows that buffer, as a VGA shows its memory, until the next call
// or restoreTextMode (so a window keeps showing a render as it is drawn).
// The first call opens the window on the desktop.
void setGraphicsMode(ScreenSpan screen);

// Back to the text mode of the start: the window goes away.
void restoreTextMode();

// A 6-bit palette component (0..63) widened to 8 bits, to the nearest:
// (v * 255 + 31) div 63, so 1 -> 4, 32 -> 130, 63 -> 255. Components above 63
// count as 63. The window and every exported picture use this one rule.
std::uint8_t widenComponent(std::uint8_t component);

// Load all 256 entries; the display keeps its own copy, the caller may reuse
// the table.
void loadPalette(std::span<const std::uint8_t, PALETTE_BYTES> palette);

// A live flight has finished a frame: show the screen of the graphics mode
// now, ahead of the keys that may be waiting. Headless shows nothing.
void presentFrame();

// The live flight's frame-rate readout on or off (it starts off): while a
// flight holds its motion keys (holdMotionKeys), the window shows in a
// corner how many frames it presented in the last second, over the picture
// and never in screen memory. Headless only keeps the switch
// (window_notices.h).
void toggleFrameRate();

// A short note after the program's name in the window title ("" for none),
// such as the eye position while flying. Headless keeps it for its tests.
void setTitleNote(std::string_view note);

// What the window's remake key (Shift+F11) says of the last picture: the
// quarvel-render command that makes it again byte for byte, or, when
// `command` is empty, `reason`: why it cannot be made. The desktop writes
// it on standard error and puts a command on the clipboard; the page shows
// it and copies it. Headless only keeps it (window_notices.h).
void offerRemake(std::string_view command, std::string_view reason);

// ------------------------------------------------------------------- text

inline constexpr int TEXT_COLUMNS = 40;
inline constexpr int TEXT_ROWS = 25;
// The text colour: the start-up attribute of a standard screen, top bit clear.
inline constexpr std::uint8_t TEXT_COLOUR = 7;

// The text cursor on a screen's 40 x 25 cells, 1-based; whoever owns the
// screen keeps it (a scene keeps its own).
struct TextCursor {
    int column = 1;
    int row = 1;
};

// Place the text cursor on cell (column 1..40, row 1..25).
void gotoCell(TextCursor& cursor, int column, int row);

// Draw characters at the cursor, each replacing its 8 x 8 cell with its glyph
// in TEXT_COLOUR on colour 0; the cursor moves on one cell per character and
// wraps from column 40 to column 1 of the next row. Nothing is drawn below
// row 25.
void writeChar(ScreenSpan screen, TextCursor& cursor, std::uint8_t code);
void writeText(ScreenSpan screen, TextCursor& cursor, std::string_view text);
// Decimal, leading minus when negative, right-aligned in width (a longer
// number takes the room it needs).
void writeInteger(ScreenSpan screen, TextCursor& cursor, std::int32_t value, int width);
// Fixed point with exactly `decimals` digits, nearest, right-aligned in width.
void writeReal(ScreenSpan screen, TextCursor& cursor, double value, int width, int decimals);

// Line input at the cursor with echo. Printable keys (32..126) are appended
// while the line is shorter than the cells left in the cursor's row, Backspace
// (8) removes the last one, Esc clears the line, Enter ends it. The caller
// keeps the first maxLength characters of the result. Returns at once with
// what was typed when the user asks to quit.
std::string readLine(ScreenSpan screen, TextCursor& cursor, int maxLength);

// --------------------------------------------------------------- keyboard

inline constexpr std::uint8_t KEY_EXTENDED = 0;
inline constexpr std::uint8_t KEY_BACKSPACE = 8;
inline constexpr std::uint8_t KEY_ENTER = 13;
inline constexpr std::uint8_t KEY_ESC = 27;
inline constexpr std::uint8_t KEY_SPACE = 32;
inline constexpr std::uint8_t SCAN_UP = 72;
inline constexpr std::uint8_t SCAN_DOWN = 80;
inline constexpr std::uint8_t SCAN_LEFT = 75;
inline constexpr std::uint8_t SCAN_RIGHT = 77;

// True when a key is waiting; never waits. Long operations call it at every
// step (hundreds of thousands of times), so it costs a few nanoseconds and no
// system call. Once the user has asked to quit it is always true.
bool keyPressed();

// For a long operation that would call keyPressed `polls` times: true when
// none of those calls would find a key, and then they count as made and the
// operation may go on without them; false when one would, and then none is
// made. Costs about one keyPressed call. A key that comes while the
// operation goes on without testing is seen by its next test.
bool keyFreeFor(std::uint32_t polls);

// Wait for one key and return its code. An extended key gives 0 first and its
// scan code on the next call; between the two keyPressed is true. Once the
// user has asked to quit it returns Esc at once.
std::uint8_t readKey();

// Throw away every waiting key, a pending scan code included.
void discardKeys();

// Called once per pass of the menu loops, which poll without pause: the
// desktop waits briefly for events here, headless lets the next scripted key
// arrive.
void idle();

// The live flight's held keys. While holdMotionKeys(true) stands, a motion
// key held down (Up, Down, Left, Right, Page Up, Page Down, in this order in
// the array below) gives its first press as a key as ever and no repeats;
// heldMotion tells how many milliseconds each was held beyond a tap (250 ms)
// since its last call, by the key events' own time stamps, so a released key
// counts only up to its release. False when no motion key is down and none
// was held. Backends without held keys (headless, the page) report none.
inline constexpr int HELD_MOTION_KEYS = 6;
void holdMotionKeys(bool on);
bool heldMotion(std::array<std::int32_t, HELD_MOTION_KEYS>& milliseconds);

// True once the window was closed or the process was asked to terminate;
// the menu then returns as after Quit.
bool quitRequested();

// ---------------------------------------------------------------- speaker

// A 500 Hz tone for 500 ms; returns when it has ended.
void beep();

// ------------------------------------------------------------------ clock

struct ClockTime {
    std::uint8_t hours;       // 0..23
    std::uint8_t minutes;     // 0..59
    std::uint8_t seconds;     // 0..59
    std::uint8_t hundredths;  // 0..99
};

// The time of day; read only to seed the random source.
ClockTime readClock();

// The machine's local time of day with hundredths (a leap second reads as
// 59): what the desktop's clock reads.
ClockTime localClock();

// ----------------------------------------------------------------- memory

// Size of the largest block that allocateBlock can give now.
std::size_t maxAvail();

// Take a block of `size` bytes; false when there is none (a shortage).
bool allocateBlock(std::size_t size);

// Give back a block taken with the same size.
void freeBlock(std::size_t size);

// ---------------------------------------------------------------- threads

// How many threads beside the caller's a live flight may draw its frames
// on: the desktop's spare cores, at most 3; 0 where it draws them itself
// (headless, whose keys are never held, and the page).
int flightWorkers();

// ------------------------------------------------------------------ files
//
// Every operation returns a status: FILE_OK or the system's error number.
// None aborts the program.

inline constexpr int FILE_OK = 0;

struct FileHandle {
    int descriptor = -1;
    std::string temporaryPath;  // the named temporary file, while there is one
    std::string destination;    // what a commit replaces: the target, its links followed
    bool unnamed = false;       // made without a name (O_TMPFILE); named only when committed
    bool replacing = false;     // the destination is a regular file, whose mode and owner stay
    std::uint32_t mode = 0;     // the permission bits the committed file gets
    std::int64_t owner = -1;    // and its owner and group, where the saver may set them
    std::int64_t group = -1;
};

// What openInput found under a name.
enum class InputKind { regular, pipe, device };

// Called once at the start of each program. SIGXFSZ is ignored, so a write
// past the file-size limit fails with EFBIG like any failed save instead of
// ending the process. With `handleTermination`, SIGTERM, SIGINT and SIGHUP
// remove a save's named temporary file and end the process with status
// 128 + the signal; a backend that turns them into a quit passes false.
void protectFiles(bool handleTermination);

// Find the plain file of the current directory whose name equals `name`
// without regard to case; on success `found` holds its real name. Of several
// spellings, `name` itself wins, else the first in byte order (strcmp), so
// the answer never depends on the order of the directory's listing.
bool findPicture(std::string_view name, std::string& found);

// Open an existing regular file for reading without blocking (a FIFO or a
// directory is a failed open).
int openForReading(const std::string& path, FileHandle& file);

// Open anything readable but a directory, waiting for a FIFO's writer; "-"
// is standard input. `kind` says what it is.
int openInput(const std::string& path, FileHandle& file, InputKind& kind);

// Read up to bytes.size() bytes; `moved` gets the count read.
int readBlock(FileHandle& file, std::span<std::uint8_t> bytes, std::size_t& moved);

// Close a file opened for reading or a stream.
void closeFile(FileHandle& file);

// Start replacing `target`: symbolic links are followed to the file they
// name, which is the one replaced. Refused when that is a directory or a
// file the user may not write. The new file is made without a name in the
// destination's directory (or, where the file system cannot, under a name
// that never matches a picture) and gets its name only from commitFile.
int createTemporary(const std::string& target, FileHandle& file);

// Write the bytes; `moved` gets the count written.
int writeBlock(FileHandle& file, std::span<const std::uint8_t> bytes, std::size_t& moved);

// Move to `offset` from the start, where the next writeBlock writes (beyond
// the end, the bytes between read as zeros). Fails on a stream.
int seekFile(FileHandle& file, std::uint64_t offset);

// Give the temporary file the mode of the file it replaces (0666 less the
// umask for a new one), flush it to the disk, put it in place of the
// destination and flush the directory. On failure the temporary file is
// removed and the destination untouched, or at worst already the new file.
int commitFile(FileHandle& file);

// Close and remove a temporary file that will not be committed.
void discardFile(FileHandle& file);

// A name through which a library that opens files itself may write the
// temporary file: its temporary name, or /proc/self/fd/N for one without.
std::string writablePath(const FileHandle& file);

// Whether `path` names (through its links) a FIFO or a character device:
// something to write into, not to replace.
bool isStream(const std::string& path);

// Open a FIFO or a character device for writing, waiting for a reader.
int openStream(const std::string& path, FileHandle& file);

// Whether two names denote the same file: the same device and inode where
// both exist, else the same path once links and ".." are resolved.
bool sameFile(const std::string& first, const std::string& second);

// A save or load failed and the program beeps (and, for a save, waits for a
// key). `text` names the file and the reason, without the program's name.
// The desktop writes it as one line on standard error and shows it in its
// title and in a banner over the picture until endFileFailure (a short
// failure stays up a moment longer); screen memory is never touched.
// Headless only keeps it (window_notices.h).
void reportFileFailure(std::string_view text);

// The beep, and the wait for a key if any, after the failure are over.
void endFileFailure();

// ---------------------------------------------------------------- console

// One line on standard output, flushed (console phases only).
void consoleLine(std::string_view text);

// One line on standard error, flushed; shown as oneLine shows it.
void consoleError(std::string_view text);

// Text as a one-line message shows it: each control character (a newline
// or an escape typed into a name would break or rewrite the line) as '?'.
std::string oneLine(std::string_view text);
