// options.h -- quarvel-render's command line: parsing, the checks of the
// combinations, the help text.
#pragma once

#include <string>
#include <string_view>

#include "render_request.h"

extern const std::string_view HELP_TEXT;

// Read the command line into `request`; a usage error returns its exit
// status, success 0.
int parseOptions(int argc, char** argv, RenderRequest& request);

// The combinations that make no sense, each named; 0 when the request holds.
int checkRequest(const RenderRequest& request);

// A whole decimal integer in [low, high], nothing around it ("+" allowed).
bool parseInteger(std::string_view text, long long low, long long high, long long& value);

// The shortest text that reads back as exactly this double.
std::string realText(double value);

// Whether `text` ends in `tail`, in any case, with something before it.
bool endsWithNoCase(std::string_view text, std::string_view tail);
