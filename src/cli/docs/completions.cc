#include "cli/docs/completions.h"

#include <string_view>

#include "cli/option_table.h"

namespace gorvane::cli::docs {
namespace {

bool TakesCodePage(const OptionSpec& o) { return std::string_view(o.name) == "codepage"; }

// `text` between single quotes of a POSIX shell.
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// `text` inside the [...] of a zsh _arguments spec.
std::string ZshDescription(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// `text` between single quotes of fish.
std::string FishQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

std::string BashCompletion() {
  std::string words, valued;
  for (const OptionSpec& o : OptionTable()) {
    if (o.short_name) words += std::string(" -") + o.short_name;
    words += std::string(" --") + o.name;
    if (!o.argument || TakesCodePage(o)) continue;
    if (o.short_name) valued += std::string("|-") + o.short_name;
    valued += std::string("|--") + o.name;
  }
  std::string codepage_option;
  for (const OptionSpec& o : OptionTable()) {
    if (TakesCodePage(o)) codepage_option = std::string("--") + o.name;
  }
  return "# bash completion for gorvane                               -*- shell-script -*-\n"
         "_gorvane() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev= i\n"
         "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
         "  # With = among the word breaks, --opt=val arrives as \"--opt\" \"=\" \"val\".\n"
         "  if [[ $cur == = ]]; then\n"
         "    cur=\n"
         "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
         "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
         "  fi\n"
         "  COMPREPLY=()\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
         "      prev= && break\n"
         "    fi\n"
         "  done\n"
         "  case $prev in\n"
         "    " +
         codepage_option +
         ")\n"
         "      mapfile -t COMPREPLY < <(compgen -W '" +
         CodePageList(" ") +
         "' -- \"$cur\")\n"
         "      return ;;\n" +
         (valued.empty() ? "" : "    " + valued.substr(1) + ")\n      return ;;\n") +
         "  esac\n"
         "  if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then\n"
         "    mapfile -t COMPREPLY < <(compgen -W '" +
         words.substr(1) +
         "' -- \"$cur\")\n"
         "    return\n"
         "  fi\n"
         "  compopt -o filenames 2>/dev/null\n"
         "  mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
         "} &&\n"
         "  complete -F _gorvane gorvane\n";
}

std::string ZshCompletion() {
  std::string text = "#compdef gorvane\n_arguments -s -S";
  for (const OptionSpec& o : OptionTable()) {
    const std::string name = std::string("--") + o.name;
    const std::string help = "[" + ZshDescription(o.help_en) + "]";
    std::string value;
    if (o.argument) {
      value = ":" + ZshDescription(o.argument) + ":" + (TakesCodePage(o) ? "(" + CodePageList(" ") + ")" : " ");
    }
    text += " \\\n  ";
    if (o.short_name) {
      const std::string s = std::string("-") + o.short_name;
      text += ShellQuoted("(" + s + " " + name + ")") + "{" + s + (o.argument ? "+" : "") + "," + name +
              (o.argument ? "=" : "") + "}" + ShellQuoted(help + value);
    } else {
      text += ShellQuoted(name + (o.argument ? "=" : "") + help + value);
    }
  }
  return text + " \\\n  '*:path:_files'\n";
}

std::string FishCompletion() {
  std::string text = "# fish completion for gorvane\n";
  for (const OptionSpec& o : OptionTable()) {
    text += "complete -c gorvane";
    if (o.short_name) text += std::string(" -s ") + o.short_name;
    text += std::string(" -l ") + o.name;
    if (o.argument) text += " -x";
    if (TakesCodePage(o)) text += " -a " + FishQuoted(CodePageList(" "));
    text += " -d " + FishQuoted(o.help_en) + "\n";
  }
  return text;
}

}  // namespace gorvane::cli::docs
