#include "cli/option_table.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "cleaner/dbcs.h"
#include "cleaner/kept_comments.h"
#include "cli/display_text.h"
#include "cli/messages.h"
#include "platform/file.h"

namespace gorvane::cli {
namespace {

// A decimal number in [lo, hi], nothing else.
bool Number(const std::string& text, unsigned lo, unsigned hi, unsigned* value) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && at == end && *value >= lo && *value <= hi;
}

bool Verbosity(CommandLine& line, cli::Verbosity v, std::string* error) {
  if (line.verbosity != Verbosity::kNormal && line.verbosity != v) {
    *error = Tr(msg::kQuietVerbose);
    return false;
  }
  line.verbosity = v;
  return true;
}

// "cc,.hh": each suffix with its dot; lower-cased once the code page is known.
bool Suffixes(CommandLine& line, const std::string& list, std::string* error) {
  std::size_t at = 0;
  do {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::string suffix = list.substr(at, end - at);
    if (!suffix.empty() && suffix.front() == '.') suffix.erase(0, 1);
    if (suffix.empty() || suffix.find_first_of("/\\") != std::string::npos) {
      *error = std::string(Tr(msg::kBadSuffix)) + list;
      return false;
    }
    line.settings.extra_suffixes.push_back("." + suffix);
    at = end + 1;
  } while (at <= list.size());
  return true;
}

Msgid PatternFaultText(PatternFault fault) {
  switch (fault) {
    case PatternFault::kEmpty: return msg::kPatternEmpty;
    case PatternFault::kNothingToRepeat: return msg::kPatternNothingToRepeat;
    case PatternFault::kBadCount: return msg::kPatternBadCount;
    case PatternFault::kOpenBracket: return msg::kPatternOpenBracket;
    case PatternFault::kBadClass: return msg::kPatternBadClass;
    case PatternFault::kCollating: return msg::kPatternCollating;
    case PatternFault::kBadRange: return msg::kPatternBadRange;
    case PatternFault::kNotAscii: return msg::kPatternNotAscii;
    case PatternFault::kOpenParen: return msg::kPatternOpenParen;
    case PatternFault::kBackReference: return msg::kPatternBackReference;
    case PatternFault::kBadEscape: return msg::kPatternBadEscape;
    case PatternFault::kControlEscape: return msg::kPatternControlEscape;
    case PatternFault::kTooLarge: return msg::kPatternTooLarge;
    case PatternFault::kTooSlow: return msg::kPatternTooSlow;
  }
  return msg::kPatternTooLarge;
}

// The kept comments of the options as they stand, compiled once for every file.
bool KeepComments(CommandLine& line, std::string* error) {
  PatternError fault{};
  std::size_t which = 0;
  line.options.kept = KeptComments::Make(line.options.m_bKeepMarkers != 0, line.options.keep_patterns, &fault, &which);
  if (line.options.kept != nullptr || line.options.keep_patterns.empty()) return true;
  // The pattern quoted as a name is, and a caret under the byte at fault.
  const std::string& pattern = line.options.keep_patterns[which];
  std::size_t column = 0;
  const std::string shown = QuoteName(pattern, fault.at, &column);
  char head[512];
  std::snprintf(head, sizeof head, Tr(msg::kBadPattern), fault.at + 1, Tr(PatternFaultText(fault.fault)));
  *error = std::string(head) + "\n  " + shown + "\n  " + std::string(column, ' ') + "^";
  line.options.keep_patterns.erase(line.options.keep_patterns.begin() + static_cast<std::ptrdiff_t>(which));
  return false;
}

using L = CommandLine;
using S = const std::string&;
using E = std::string*;

constexpr OptionSpec kOptions[] = {
    {"headers", 0, nullptr, "包括 *.H 和 *.HPP 文件", N_("also clean *.h and *.hpp files"),
     [](L& l, S, E) {
       l.options.m_bIncludeHeaders = 1;
       return true;
     }},
    {"ext", 0, "LIST", "同时处理这些后缀的文件, 以逗号分隔 (如 cc,hh,cxx)",
     N_("also clean files with these suffixes, comma-separated (e.g. cc,hh,cxx)"), Suffixes, true},
    {"exclude", 0, "GLOB", "跳过与 GLOB 匹配的文件和文件夹 (相对于路径, 规则同 .gitignore; 可重复)",
     N_("leave out files and folders matching GLOB (relative to the PATH, as in .gitignore; repeatable)"),
     [](L& l, S v, E e) {
       if (v.empty()) {
         *e = std::string(Tr(msg::kBadValue)) + "--exclude";
         return false;
       }
       l.settings.excludes.emplace_back(v);
       return true;
     },
     true},
    {"delete-archives", 0, nullptr, "删除 *.RAR 和 *.BAK 文件", N_("delete *.rar and *.bak files"),
     [](L& l, S, E) {
       l.options.m_bDeleteArchives = 1;
       return true;
     }},
    {"block-comments", 0, nullptr, "删除块注释", N_("remove /* */ comments too"),
     [](L& l, S, E) {
       l.options.m_bBlockComments = 1;
       return true;
     }},
    {"blank-lines", 0, nullptr, "删除空行", N_("remove blanks at line ends and empty lines"),
     [](L& l, S, E) {
       l.options.m_bBlankLines = 1;
       return true;
     }},
    {"extra-spaces", 0, nullptr, "删除多空格和制表符", N_("remove surplus spaces and tabs"),
     [](L& l, S, E) {
       l.options.m_bExtraSpaces = 1;
       return true;
     }},
    {"keep-license", 0, nullptr, "保留 /*! 和 //! 注释, 以及含版权或许可声明的文件开头注释",
     N_("keep /*! and //! comments, and the leading comments when one names a copyright or licence"),
     [](L& l, S, E) {
       l.options.m_bKeepLicense = 1;
       return true;
     }},
    {"keep-lines", 0, nullptr, "保留行号: 删除的注释留下其中的换行",
     N_("keep line numbers: a removed comment leaves its line ends"),
     [](L& l, S, E) {
       l.options.m_bKeepLines = 1;
       return true;
     }},
    {"keep-markers", 0, nullptr, "保留编译器和工具读取的注释 (如 // fall through、NOLINT、clang-format off)",
     N_("keep the comments compilers and tools read (// fall through, NOLINT, clang-format off, ...)"),
     [](L& l, S, E e) {
       l.options.m_bKeepMarkers = 1;
       return KeepComments(l, e);
     }},
    {"keep", 0, "PATTERN", "保留文本与 PATTERN (扩展正则表达式) 匹配的注释 (可重复)",
     N_("keep every comment whose text matches PATTERN, an extended regular expression (repeatable)"),
     [](L& l, S v, E e) {
       l.options.keep_patterns.push_back(v);
       return KeepComments(l, e);
     },
     true},
    {"codepage", 0, "CP", "非 UTF-8 文件所用的代码页 (默认 936)",
     N_("the code page of files that are not UTF-8 (default 936)"),
     [](L& l, S v, E e) {
       unsigned cp = 0;
       if (Number(v, 1, 65535, &cp) && IsSupportedCodePage(cp)) {
         l.settings.clean.ansi_codepage = cp;
         return true;
       }
       *e = std::string(Tr(msg::kBadCodePage)) + v + Tr(msg::kCodePages) + CodePageList(", ");
       return false;
     }},
    {"output", 0, "DIR", "不改动路径, 把清理后的副本写到 DIR (DIR 须不存在或为空; 只用于一个路径)",
     N_("leave PATH as it is and write its cleaned copy to DIR (which must not exist or be empty; one PATH only)"),
     [](L& l, S v, E e) {
       if (v.empty()) {
         *e = std::string(Tr(msg::kBadValue)) + "--output";
         return false;
       }
       l.output = v;
       return true;
     }},
    {"yes", 'y', nullptr, "不再确认文件夹, 直接处理", N_("do not ask before walking a folder"),
     [](L& l, S, E) {
       l.yes = true;
       return true;
     }},
    {"dry-run", 0, nullptr, "只列出将会改变、删除和跳过的文件, 不改动任何文件",
     N_("list what would change, be deleted or be skipped; change nothing"),
     [](L& l, S, E) {
       l.settings.clean.dry_run = true;
       return true;
     }},
    {"check", 0, nullptr, "不改动任何文件, 列出将会改变或删除的文件; 有则退出码为 1, 有文件失败则为 2",
     N_("change nothing; list the files that would change or be deleted; exit 1 if any, 2 if a file failed"),
     [](L& l, S, E) {
       l.check = l.settings.clean.dry_run = true;
       return true;
     }},
    {"diff", 0, nullptr, "不改动任何文件, 以统一差异格式 (unified diff) 输出将会做的改动",
     N_("change nothing; print the changes as a unified diff"),
     [](L& l, S, E) {
       l.diff = l.settings.clean.dry_run = true;
       return true;
     }},
    {"jobs", 'j', "N", "同时处理的文件数 (默认: 处理器核数)",
     N_("clean N files at once (default: the number of cores)"),
     [](L& l, S v, E e) {
       if (Number(v, 1, 1024, &l.settings.jobs)) return true;
       *e = std::string(Tr(msg::kBadJobs)) + "'" + EscapeText(v) + "'";
       return false;
     }},
    {"keep-going", 0, nullptr, "遇到失败不停止, 最后列出所有失败",
     N_("do not stop at a failure; list every failure at the end"),
     [](L& l, S, E) {
       l.settings.keep_going = true;
       return true;
     }},
    {"follow-links", 0, nullptr, "跟随文件夹内的符号链接", N_("follow symbolic links inside the folders"),
     [](L& l, S, E) {
       l.settings.follow_links = true;
       return true;
     }},
    {"quiet", 0, nullptr, "只报告失败", N_("report failures only"),
     [](L& l, S, E e) { return Verbosity(l, Verbosity::kQuiet, e); }},
    {"verbose", 0, nullptr, "列出处理的每个文件和文件夹", N_("list every file and folder"),
     [](L& l, S, E e) { return Verbosity(l, Verbosity::kVerbose, e); }},
    {"version", 0, nullptr, "显示版本", N_("show the version"),
     [](L& l, S, E) {
       l.version = true;
       return true;
     }},
    {"help", 0, nullptr, "显示本帮助", N_("show this help"),
     [](L& l, S, E) {
       l.help = true;
       return true;
     }},
};

}  // namespace

std::span<const OptionSpec> OptionTable() { return kOptions; }

std::string CodePageList(const char* separator) {
  std::string list;
  for (unsigned cp : SupportedCodePages()) list += (list.empty() ? "" : separator) + std::to_string(cp);
  return list;
}

namespace {

// The help of --codepage names the default this system gives: 936, or on Windows the
// system's ANSI code page where the cleaner supports it.
std::string WithDefaultCodePage(std::string help) {
  const std::size_t at = help.rfind("936");
  if (at != std::string::npos) {
    help.replace(at, 3, std::to_string(platform::DefaultTextCodePage(IsSupportedCodePage)));
  }
  return help;
}

}  // namespace

std::string HelpText() {
  std::vector<std::string> left;
  std::size_t column = 0;  // where the help texts start: two blanks behind the widest
  for (const OptionSpec& o : kOptions) {
    std::string l = "  ";
    if (o.short_name) l += std::string("-") + o.short_name + ", ";
    l += std::string("--") + o.name;
    if (o.argument) l += std::string(" ") + o.argument;
    column = std::max(column, l.size() + 2);
    left.push_back(std::move(l));
  }
  std::string text = Tr(msg::kUsageHead);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i].resize(column, ' ');
    const std::string help = Tr(Msgid{kOptions[i].help_en});
    text += left[i] + (std::string_view(kOptions[i].name) == "codepage" ? WithDefaultCodePage(help) : help) + "\n";
  }
  return text + Tr(msg::kUsageTail);
}

}  // namespace gorvane::cli
