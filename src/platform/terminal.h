// The standard streams: whether a person is at them, the terminal's width, and text
// written to them as the terminal shows it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace gorvane::platform {

// Readies the standard streams: on Windows, bytes pass through them unchanged (no
// CR LF translation) and a console is asked to read terminal sequences. Call first.
void PrepareStandardStreams();

bool StdinIsTerminal();
// Whether stdout and stderr go to a terminal that reads colour and line sequences.
bool StdoutIsTerminal();
bool StderrIsTerminal();
// The width of the terminal on stderr; 80 when it cannot be told.
std::size_t StderrColumns();

// Writes a text of the program's (UTF-8, or on POSIX the locale's character set) to
// `stream`: on a Windows console as the console's own UTF-16, so that it shows right
// whatever the console's code page; elsewhere the bytes as they are. False when
// the stream refused them.
bool WriteText(std::FILE* stream, std::string_view text);

}  // namespace gorvane::platform
