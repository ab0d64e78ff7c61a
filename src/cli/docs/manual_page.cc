/*
 * Builds the whole manual page as one string of roff source, in English or Chinese. ManualPage
 * picks one of two constant sets of words and appends the sections in a fixed order, with the
 * OPTIONS section generated from OptionTable() in between. Help texts from the table pass through
 * Roff and option names through Typed, while the constant words are roff already and go in
 * untouched. Each piece has to end its own line, because the request after it counts only at the
 * start of a line.
 */
#include "cli/docs/manual_page.h"

#include <string_view>

#include "cli/option_table.h"

namespace gorvane::cli::docs {
namespace {

// Text from the table as roff: a backslash prints as itself, and no line may start
// with a control character.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else {
      // An empty result counts as a line start, since ManualPage puts the text right after a
      // newline. The zero-width \& then comes first: a help text with a line ".c files" gives
      // "\&.c files", which prints the dot instead of being read as a request.
      if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) out += "\\&";
      out += c;
    }
  }
  return out;
}

// An option's name as typed: each '-' a minus sign, so that it can be copied and searched.
std::string Typed(std::string_view name) {
  std::string out;
  // "dry-run" becomes "dry\-run"; the two leading dashes are not part of the name and are added by
  // ManualPage.
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// Both sets are filled by position and every member is a const char*, so a swapped or missing
// string still compiles and puts text under the wrong heading. The members are roff source: a
// backslash or a leading dot in them must be escaped by hand.
struct Words {
  const char* header;  // .TH's fourth and fifth fields
  const char* name;
  const char* synopsis_option;
  const char* synopsis_path;
  const char* description;
  const char* code_pages;  // follows the --codepage entry, before the list
  // Section headings, placed after .SH; those with a blank carry their own quotes.
  const char *options, *exit_status, *environment, *examples, *see_also;
  // From here on the members are section bodies, and each must end in a newline so that the next
  // .SH starts a line.
  const char* exits;
  const char* variables;
  const char* example_list;
  const char* see_also_list;
};

// Adjacent literals join into one member, and only a comma ends it. A comma lost between two
// members would merge them and shift all that follow.
constexpr Words kEnglish = {
    "\"User Commands\"",
    "gorvane \\- remove comments from C and C++ source files in place\n",
    "OPTION",
    "PATH",
    ".B gorvane\n"
    "rewrites C and C++ source files in place and removes their line comments\n"
    "(\\fB//\\fR); tabs become spaces.\n"
    "On request it removes block comments, blank lines and surplus spaces too.\n"
    "String and character literals, line splices and preprocessor lines never change,\n"
    "and each file is replaced at once, so that it is always either as it was or fully cleaned.\n"
    ".PP\n"
    "When \\fIPATH\\fR is a folder, every *.c and *.cpp file in it and in all its subfolders\n"
    "is cleaned; when it is a file, that file is cleaned whatever its name; when it is\n"
    "\\fB\\-\\fR, standard input is cleaned to standard output.\n"
    "Files are read as UTF\\-8 or, when they are not UTF\\-8, in an ANSI code page (GBK by default).\n"
    ".PP\n"
    "There is no undo: no file is backed up.\n"
    "Before it walks a folder,\n"
    ".B gorvane\n"
    "asks for confirmation on the terminal when standard input is a terminal;\n"
    "the default answer is no.\n"
    "Without a terminal it never asks.\n",
    "Supported code pages:",
    "OPTIONS",
    "\"EXIT STATUS\"",
    "ENVIRONMENT",
    "EXAMPLES",
    "\"SEE ALSO\"",
    ".TP\n.B 0\nsuccess, or the confirmation was declined\n"
    ".TP\n.B 1\na file or folder failed, or standard input or output could not be read or written\n"
    ".TP\n.B 2\nbad usage: an unknown option, a bad value, an empty path\n"
    ".TP\n.B 130\nstopped by Ctrl\\-C (SIGINT)\n"
    ".TP\n.BI 128+ N\nstopped by signal \\fIN\\fR: 129 SIGHUP, 141 SIGPIPE, 143 SIGTERM\n",
    ".TP\n.BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
    "the language of the messages, read as gettext reads them: Simplified Chinese when they ask\n"
    "for Chinese, English otherwise.\n"
    "Nothing else of the locale changes what is cleaned or how it is shown.\n",
    "Clean a whole tree, block comments and blank lines included, without asking:\n"
    ".PP\n.RS\n.B gorvane \\-\\-yes \\-\\-block\\-comments \\-\\-blank\\-lines src/\n.RE\n"
    ".PP\n"
    "See what would change, headers included:\n"
    ".PP\n.RS\n.B gorvane \\-\\-dry\\-run \\-\\-headers project/\n.RE\n"
    ".PP\n"
    "Use it as a filter:\n"
    ".PP\n.RS\n.B gorvane \\-\\-extra\\-spaces \\- < in.c > out.c\n.RE\n",
    ".BR cpp (1)\n"
    ".PP\n"
    "The file README.md in /usr/share/doc/gorvane tells in full what cleaning does.\n",
};

// Same order of members as kEnglish. Command lines and option names in the examples stay as typed,
// so a renamed option has to be changed in both sets.
constexpr Words kChinese = {
    "\"用户命令\"",
    "gorvane \\- 就地删除 C 和 C++ 源文件中的注释\n",
    "选项",
    "路径",
    ".B gorvane\n"
    "就地改写 C 和 C++ 源文件, 删除其中的行注释 (\\fB//\\fR), 制表符换成空格。\n"
    "按选项还可删除块注释、空行和多余的空格。\n"
    "字符串和字符常量、续行和预处理行都不会改变;\n"
    "每个文件一次替换, 因此始终或者保持原样, 或者已完全清理。\n"
    ".PP\n"
    "\\fI路径\\fR是文件夹时, 处理它及其下所有子目录中的 *.C 和 *.CPP 文件;\n"
    "路径是文件时, 不论后缀都处理该文件;\n"
    "路径是 \\fB\\-\\fR 时, 处理标准输入并写到标准输出。\n"
    "文件按 UTF\\-8 读取; 不是 UTF\\-8 的文件按 ANSI 代码页读取 (默认 GBK)。\n"
    ".PP\n"
    "此操作将不可恢复: 文件不做备份。\n"
    "处理文件夹前, 若标准输入是终端, 先在终端上确认 (默认: 否)。\n"
    "没有终端时不会询问。\n",
    "可用的代码页:",
    "选项",
    "退出码",
    "环境变量",
    "示例",
    "参见",
    ".TP\n.B 0\n成功, 或确认时选择了取消\n"
    ".TP\n.B 1\n有文件或文件夹处理失败, 或无法读写标准输入、标准输出\n"
    ".TP\n.B 2\n用法错误: 无法识别的参数、选项的值不正确、路径为空\n"
    ".TP\n.B 130\n被 Ctrl\\-C (SIGINT) 中断\n"
    ".TP\n.BI 128+ N\n被信号 \\fIN\\fR 中断: 129 SIGHUP, 141 SIGPIPE, 143 SIGTERM\n",
    ".TP\n.BR LANGUAGE \", \" LC_ALL \", \" LC_MESSAGES \", \" LANG\n"
    "按 gettext 的规则选择消息的语言: 要求中文时用简体中文, 否则用英文。\n"
    "区域设置的其余部分不影响清理的结果和显示的方式。\n",
    "处理整个文件夹, 同时删除块注释和空行, 不再确认:\n"
    ".PP\n.RS\n.B gorvane \\-\\-yes \\-\\-block\\-comments \\-\\-blank\\-lines src/\n.RE\n"
    ".PP\n"
    "只列出将会改变的文件, 包括头文件:\n"
    ".PP\n.RS\n.B gorvane \\-\\-dry\\-run \\-\\-headers project/\n.RE\n"
    ".PP\n"
    "作为过滤器使用:\n"
    ".PP\n.RS\n.B gorvane \\-\\-extra\\-spaces \\- < in.c > out.c\n.RE\n",
    ".BR cpp (1)\n"
    ".PP\n"
    "/usr/share/doc/gorvane 中的 README.md 详细说明清理的规则。\n",
};

}  // namespace

std::string ManualPage(Language language, const std::string& version, const std::string& date) {
  const bool english = language == Language::kEnglish;
  // Any language other than kEnglish gets the Chinese words.
  const Words& w = english ? kEnglish : kChinese;
  // To roff this line is a comment, but groff's preconv looks for the coding tag at the very top
  // of a page, so it must come before .TH.
  std::string page = english ? "" : "'\\\" -*- coding: UTF-8 -*-\n";
  // The date and version go in unescaped between quotes; a double quote inside either would end
  // its field early.
  page += ".TH GORVANE 1 \"" + date + "\" \"gorvane " + version + "\" " + w.header + "\n";
  // Chinese text has no blanks to stretch or words to hyphenate: set it ragged right.
  if (!english) page += ".ad l\n.nh\n";
  page += std::string(".SH ") + (english ? "NAME" : "名称") + "\n" + w.name;
  page += std::string(".SH ") + (english ? "SYNOPSIS" : "概述") + "\n";
  // Roff fills these lines into one: gorvane [OPTION]... PATH...
  page += ".B gorvane\n[\\fI" + std::string(w.synopsis_option) + "\\fR]...\n\\fI" + w.synopsis_path + "\\fR...\n";
  page += std::string(".SH ") + (english ? "DESCRIPTION" : "描述") + "\n" + w.description;
  page += std::string(".SH ") + w.options + "\n";
  for (const OptionSpec& o : OptionTable()) {
    // .TP takes the next line as the item's tag and what follows as its body, so everything up to
    // the newline before the help text must stay on a single line.
    page += ".TP\n";
    // A zero short_name means the option has only its long form. An option with short name j, name
    // jobs and argument N gives "\fB\-j\fR, \fB\-\-jobs\fR \fIN\fR".
    if (o.short_name) page += std::string("\\fB\\-") + o.short_name + "\\fR, ";
    page += "\\fB\\-\\-" + Typed(o.name) + "\\fR";
    if (o.argument) page += std::string(" \\fI") + o.argument + "\\fR";
    page += "\n" + Roff(english ? o.help_en : o.help) + "\n";
    // The list hangs on this exact name: if the option were renamed in the table, the page would
    // lose its code pages without any error.
    if (std::string_view(o.name) == "codepage") {
      // .br starts a new line within the same item, which keeps the list in the body of this
      // option.
      page += std::string(".br\n") + w.code_pages + " " + CodePageList(", ") + ".\n";
    }
  }
  page += std::string(".SH ") + w.exit_status + "\n" + w.exits;
  page += std::string(".SH ") + w.environment + "\n" + w.variables;
  page += std::string(".SH ") + w.examples + "\n" + w.example_list;
  page += std::string(".SH ") + w.see_also + "\n" + w.see_also_list;
  return page;
}

}  // namespace gorvane::cli::docs
