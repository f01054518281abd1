// window_notices.cpp -- the notices of a failed file operation, kept for the
// windowed backends to show.
#include "platform/window_notices.h"

#include "platform/platform.h"

// Plain setters and one reader around a single shared record: what is reported or offered stays
// there until a later call replaces it.
WindowNoticesRecord WindowNotices;

void reportFileFailure(std::string_view text)
{
    WindowNotices.failure.assign(text);
    WindowNotices.failing = true;
    ++WindowNotices.failures;
}

void endFileFailure()
{
    // The text and count stay, so a backend can keep showing the notice after the wait ends.
    WindowNotices.failing = false;
}

void offerRemake(std::string_view command, std::string_view reason)
{
    WindowNotices.remakeCommand.assign(command);
    WindowNotices.remakeReason.assign(reason);
}

std::string remakeLine()
{
    // An empty command is the sign that no remake is possible; before any offer, this yields the
    // default reason.
    if (!WindowNotices.remakeCommand.empty())
        return WindowNotices.remakeCommand;
    return "quarvel: cannot remake this picture: " + WindowNotices.remakeReason;
}

void toggleFrameRate()
{
    WindowNotices.frameRate = !WindowNotices.frameRate;
}
