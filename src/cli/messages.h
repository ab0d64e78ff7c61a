// Every text the command shows, by its English words. Each is shown through Tr
// (cli/language.h), in the user's language; po/ holds the translations.
#pragma once

#include "cli/language.h"

namespace gorvane::cli::msg {

// --help: this head, one line for each option of the table, this tail.
inline constexpr Msgid kUsageHead{
    N_("Usage: gorvane [OPTION]... PATH...\n"
       "\n"
       "Remove comments from C and C++ source files in place: line comments go, tabs become spaces.\n"
       "A folder PATH: every *.c and *.cpp file in it and in all its subfolders;\n"
       "a file PATH: that file, whatever its suffix; PATH -: standard input to standard output.\n"
       "\n"
       "Options:\n")};
inline constexpr Msgid kUsageTail{
    N_("\n"
       "There is no undo: no file is backed up. Before it walks a folder, gorvane asks on the terminal "
       "when standard input is one (default: no).\n"
       "Exit status: 0 success; 1 a file failed (with --check: a file would change); 2 bad usage (with --check: "
       "also a file failed); "
       "130 stopped by Ctrl-C; 128+N stopped by signal N.\n")};

inline constexpr Msgid kBadUsage{N_("Bad usage: ")};
inline constexpr Msgid kSeeHelp{N_("See gorvane --help.")};
inline constexpr Msgid kNoPath{N_("No path given.")};
inline constexpr Msgid kUnknownArg{N_("Unknown argument: ")};
inline constexpr Msgid kBadValue{N_("Bad value for option: ")};
inline constexpr Msgid kBadJobs{N_("--jobs takes the number of files to clean at once, from 1 to 1024; given: ")};
inline constexpr Msgid kNeedsValue{N_("Option needs a value: ")};
inline constexpr Msgid kGivenTwice{N_("Option given more than once: ")};
inline constexpr Msgid kQuietVerbose{N_("--quiet and --verbose cannot be used together.")};
inline constexpr Msgid kNoStdinCheck{N_("--check and --diff do not work on standard input (-).")};
inline constexpr Msgid kEmptyPath{N_("A path cannot be empty.")};
inline constexpr Msgid kBadCodePage{N_("Unsupported code page: ")};
inline constexpr Msgid kBadSuffix{N_("Bad suffix list (write it as cc,hh,cxx): ")};
inline constexpr Msgid kCodePages{N_(". Supported code pages: ")};

// --keep PATTERN that is no pattern: where, and why.
inline constexpr Msgid kBadPattern{N_("Bad pattern for --keep, at byte %zu: %s")};
inline constexpr Msgid kPatternEmpty{N_("the pattern is empty")};
inline constexpr Msgid kPatternNothingToRepeat{N_("'*', '+', '?' or '{' has nothing before it to repeat")};
inline constexpr Msgid kPatternBadCount{N_("a count {m,n} takes numbers from 0 to 255, m not above n")};
inline constexpr Msgid kPatternOpenBracket{N_("this '[' is not closed by ']'")};
inline constexpr Msgid kPatternBadClass{N_("an unknown class; there are [:alpha:], [:digit:], [:space:] and the like")};
inline constexpr Msgid kPatternCollating{
    N_("collating elements [.x.] and equivalence classes [=x=] are not supported; write the character itself")};
inline constexpr Msgid kPatternBadRange{N_("the range ends before it begins")};
inline constexpr Msgid kPatternNotAscii{N_("brackets take ASCII characters only")};
inline constexpr Msgid kPatternOpenParen{N_("this '(' is not closed by ')'")};
inline constexpr Msgid kPatternBackReference{N_("back-references such as \\1 are not supported")};
inline constexpr Msgid kPatternBadEscape{
    N_("a backslash goes before a character that is no letter or digit, or makes one of \\< \\> \\b \\B \\w \\W "
       "\\s \\S (write [0-9] for \\d)")};
inline constexpr Msgid kPatternControlEscape{
    N_("\\n, \\t and the like are no escapes here: write [[:space:]] for any blank or line end, or the character "
       "itself")};
inline constexpr Msgid kPatternTooLarge{N_("the pattern is too large")};
inline constexpr Msgid kPatternTooSlow{
    N_("the pattern has too many branches to be read fast (alternatives, '*' and counts such as {0,n}); use "
       "smaller counts or fewer alternatives")};

// --output: a cleaned copy.
inline constexpr Msgid kOutputOnePath{N_("--output takes one folder or file, and not standard input (-).")};
inline constexpr Msgid kOutputNotWith{N_("--output cannot be used with --check, --diff, --dry-run or --follow-links.")};
inline constexpr Msgid kOutputNotEmpty{
    N_("The output folder is neither empty nor an unfinished copy by this command: ")};
inline constexpr Msgid kOutputOtherCopy{
    N_("The output folder holds another unfinished copy (of another path or with other options); finish it with "
       "its own command or choose another folder: ")};
inline constexpr Msgid kOutputNotFolder{N_("The output path exists and is not a folder: ")};
inline constexpr Msgid kOutputExists{N_("The output file exists; it is not overwritten: ")};
inline constexpr Msgid kOutputInside{N_("The output path is the path to clean, or one holds the other: ")};
inline constexpr Msgid kOutputNoParent{N_("The output path's folder does not exist: ")};
inline constexpr Msgid kNotCopied{N_("Not a regular file (a pipe, socket or device); not copied: ")};
inline constexpr Msgid kOutputBusy{N_("Another run is writing the copy; this one leaves it alone: ")};
inline constexpr Msgid kCopyUnfinished{N_("The copy is unfinished; run the same command again to finish it.")};
inline constexpr Msgid kCopyLacksFailures{
    N_("The copy is unfinished: what failed is not in it. Once the cause is mended, the same command finishes it.")};
inline constexpr Msgid kCopiedCount{N_("Other files and links copied: %llu\n")};

// The confirmation, as in the program's dialog.
inline constexpr Msgid kWarning{N_("Note: there is no undo. Check that these are the right folders:")};
inline constexpr Msgid kConfirmPrompt{N_("Go ahead (y) / cancel (N)? [y/N] ")};
inline constexpr Msgid kNothingChanged{N_("Cancelled; no file was changed.")};

// What became of a file or folder, at the start of its line.
inline constexpr Msgid kWouldChange{N_("would change")};
inline constexpr Msgid kCleaned{N_("cleaned")};
inline constexpr Msgid kUnchanged{N_("unchanged")};
inline constexpr Msgid kSkipped{N_("skipped (holds a zero byte)")};
inline constexpr Msgid kSkippedUtf16{N_("skipped (UTF-16 text)")};
inline constexpr Msgid kSkippedHardLinks{N_("skipped (more than one hard link)")};
inline constexpr Msgid kSkippedLink{N_("skipped (symbolic link)")};
inline constexpr Msgid kSkippedNotRegular{N_("skipped (not a regular file)")};
inline constexpr Msgid kLeftExcluded{N_("skipped (--exclude)")};
inline constexpr Msgid kLeftVersionControl{N_("skipped (version-control folder)")};
inline constexpr Msgid kLeftNotSelected{N_("skipped (suffix not chosen)")};
inline constexpr Msgid kLeftArchive{N_("left out (archive)")};
inline constexpr Msgid kWouldDelete{N_("would delete")};
inline constexpr Msgid kDeleted{N_("deleted")};
inline constexpr Msgid kCopied{N_("copied")};
inline constexpr Msgid kTemporary{N_("removed temporary file")};
inline constexpr Msgid kFolder{N_("folder")};
inline constexpr Msgid kFailures{N_("Failures:")};
// A file's line: what became of it, its name, its size before and after.
inline constexpr Msgid kSizes{N_("%s  %s  (%llu → %llu bytes)\n")};
inline constexpr Msgid kByteCount{N_("%llu bytes")};

// The summary.
inline constexpr Msgid kCleanedCounts{
    N_("Files cleaned: %llu; unchanged: %llu; skipped: %llu; archives deleted: %llu\n")};
inline constexpr Msgid kWouldChangeCounts{
    N_("Files that would change: %llu; unchanged: %llu; skipped: %llu; archives that would be deleted: %llu\n")};
// The summary of a copy, which leaves the archives out rather than deleting them.
inline constexpr Msgid kCopyCleanedCounts{
    N_("Files cleaned: %llu; unchanged: %llu; skipped: %llu; archives left out: %llu\n")};
inline constexpr Msgid kByteTotals{N_("Bytes: %llu → %llu\n")};
inline constexpr Msgid kFailureCount{N_("Failures: %llu\n")};
inline constexpr Msgid kTime{N_("Time: %.2f s\n")};

inline constexpr Msgid kInterrupted{N_("Interrupted: no new file was started; the others were left as they were.")};
// Written from a signal handler, which takes it translated ahead.
inline constexpr Msgid kStoppedAtOnce{
    N_("Stopped at once: every file is whole, but temporary files may be left; the next run on the "
       "folder removes them.")};

// The filter's streams, as failure texts name them.
inline constexpr Msgid kStdinName{N_("standard input")};
inline constexpr Msgid kStdoutName{N_("standard output")};
inline constexpr Msgid kHeldFileName{N_("the temporary file of standard input")};
// The held file cannot be made: the first %s is why, with kTemporaryFolder as its name.
inline constexpr Msgid kHeldFileNotMade{N_("The temporary file of standard input could not be created: %s")};
inline constexpr Msgid kTemporaryFolder{N_("the temporary folder %s (set by %s)")};
inline constexpr Msgid kLateZeroByte{
    N_("Standard input holds a zero byte after its first 1 MB; the text written out is incomplete. "
       "Save it to a file and clean that.")};
inline constexpr Msgid kLateNotUtf8{
    N_("Standard input is UTF-8 in its first 1 MB but not after it; the text written out is incomplete. "
       "Save it to a file and clean that.")};

// File failures that the system tells more closely than their cause does.
inline constexpr Msgid kPathTooLong{N_("%1 is too long a path for the system.")};
inline constexpr Msgid kIsFolder{N_("%1 is a folder, not a file.")};
inline constexpr Msgid kReadOnly{N_("%1 is read-only.")};
inline constexpr Msgid kTooLarge{N_("%1 is too large for the file-size limit.")};
inline constexpr Msgid kNoAttributes{
    N_("The file system of %1 does not keep ACLs or extended attributes, which the file has.")};

// Before the failure that kept the pager from starting.
inline constexpr Msgid kNoPager{N_("The diff is shown without a pager: ")};

inline constexpr Msgid kProgress{N_("Cleaning…")};
inline constexpr Msgid kDryRunNote{N_("(dry run: no file was changed)")};

}  // namespace gorvane::cli::msg
