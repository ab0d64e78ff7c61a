/*
 * Supplies failure texts in the user's language to the shared error code.
 * UseTranslatedFailureTexts registers two lookups with SetTextSource: one finds a fixed text by
 * its id, the other chooses a more exact message from the system's error number. Each fills its
 * output string and returns true, or returns false and leaves the string as it was. Tr runs at
 * each lookup, so the table itself holds only the English words.
 */
#include "cli/failure_texts.h"

#include "cli/language.h"
#include "cli/messages.h"
#include "errors/string_table.h"
#include "platform/failure_codes.h"

namespace gorvane::cli {
namespace {

struct FailureText {
  unsigned id;  // as in errors/strings.inc
  Msgid text;
};

// N_ marks a string for gettext's extraction, and the translation comes later from Tr. A
// translation has to keep the %1. The search is linear and the first match wins, so the order of
// rows is free but a repeated id would never be reached.
constexpr FailureText kFailureTexts[] = {
    {61446, {N_("an unnamed file")}},
    {61472, {N_("No text describes this failure.")}},
    {61473, {N_("The operation is not supported.")}},
    {61474, {N_("A resource it needs is not available.")}},
    {61475, {N_("Out of memory.")}},
    {61477, {N_("An argument is not valid.")}},
    {61704, {N_("Internal error.")}},
    {61705, {N_("The command failed.")}},
    {61856, {N_("No error.")}},
    {61857, {N_("Unknown error on %1.")}},
    {61858, {N_("%1 was not found.")}},
    {61859, {N_("%1 is not a valid path.")}},
    {61860, {N_("Cannot open %1: too many files are open.")}},
    {61861, {N_("Access to %1 was denied.")}},
    {61862, {N_("The file handle of %1 is not valid.")}},
    {61863, {N_("Cannot remove %1: it is the current folder.")}},
    {61864, {N_("The folder is full; cannot create %1.")}},
    {61865, {N_("Seeking in %1 failed.")}},
    {61866, {N_("Hardware I/O error on %1.")}},
    {61867, {N_("Sharing violation on %1.")}},
    {61868, {N_("Lock violation on %1.")}},
    {61869, {N_("The disk is full (writing %1).")}},
    {61870, {N_("Tried to read past the end of %1.")}},
};

// Only os_error decides here; the cause is ignored.
bool CloserFileFailure(int /*cause*/, long os_error, std::string* pattern) {
  switch (platform::CloserFailureOf(os_error)) {
    case platform::CloserFailure::kPathTooLong: *pattern = Tr(msg::kPathTooLong); return true;
    case platform::CloserFailure::kIsFolder: *pattern = Tr(msg::kIsFolder); return true;
    case platform::CloserFailure::kReadOnly: *pattern = Tr(msg::kReadOnly); return true;
    case platform::CloserFailure::kTooLarge: *pattern = Tr(msg::kTooLarge); return true;
    case platform::CloserFailure::kNoAttributes: *pattern = Tr(msg::kNoAttributes); return true;
    case platform::CloserFailure::kNone: return false;
  }
  // Reached only by a value outside the enumerators listed above.
  return false;
}

bool TranslatedProductString(unsigned id, std::string* text) {
  for (const FailureText& f : kFailureTexts) {
    if (f.id == id) {
      *text = Tr(f.text);
      return true;
    }
  }
  // An id without a row ends here: 61476, for example, falls between 61475 and 61477 and is not
  // listed.
  return false;
}

}  // namespace

void UseTranslatedFailureTexts() { SetTextSource({TranslatedProductString, nullptr, CloserFileFailure}); }

}  // namespace gorvane::cli
