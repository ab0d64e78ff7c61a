// Every text the command shows, in the product's words (UTF-8).
#pragma once

namespace gorvane::cli::msg {

// --help: this head, one line for each option of the table, this tail.
inline constexpr const char kUsageHead[] =
    "用法: gorvane [选项] 路径...\n"
    "\n"
    "C 程序源代码注释删除: 就地改写 C 和 C++ 源文件, 删除其中的行注释, 制表符换成空格。\n"
    "路径是文件夹时, 处理它及其下所有子目录中的 *.C 和 *.CPP 文件;\n"
    "路径是文件时, 不论后缀都处理该文件; 路径是 - 时, 处理标准输入并写到标准输出。\n"
    "\n"
    "选项:\n";
inline constexpr const char kUsageTail[] =
    "\n"
    "此操作将不可恢复: 文件不做备份。处理文件夹前, 若标准输入是终端, 先在终端上确认 (默认: 否)。\n"
    "退出码: 0 成功; 1 有文件处理失败 (或 --check 发现将改变的文件); 2 用法错误; 130 被 Ctrl-C 中断; 128+N 被信号 N 中断。\n";

inline constexpr const char kBadUsage[] = "用法错误: ";
inline constexpr const char kSeeHelp[] = "请用 gorvane --help 查看用法。";
inline constexpr const char kNoPath[] = "没有给出要处理的路径。";
inline constexpr const char kUnknownArg[] = "无法识别的参数: ";
inline constexpr const char kBadValue[] = "选项的值不正确: ";
inline constexpr const char kNeedsValue[] = "选项缺少值: ";
inline constexpr const char kGivenTwice[] = "选项只能给出一次: ";
inline constexpr const char kQuietVerbose[] = "--quiet 和 --verbose 不能同时使用。";
inline constexpr const char kNoStdinCheck[] = "--check 和 --diff 不能用于标准输入 (-)。";
inline constexpr const char kEmptyPath[] = "路径不能为空。";
inline constexpr const char kBadCodePage[] = "不支持的代码页: ";
inline constexpr const char kBadSuffix[] = "后缀列表不正确 (应如 cc,hh,cxx): ";
inline constexpr const char kCodePages[] = "。可用的代码页: ";

// --output: a cleaned copy.
inline constexpr const char kOutputOnePath[] = "--output 只能用于一个文件夹或文件, 不能用于标准输入 (-)。";
inline constexpr const char kOutputNotWith[] = "--output 不能与 --check、--diff、--dry-run 或 --follow-links 同时使用。";
inline constexpr const char kOutputNotEmpty[] = "输出文件夹既不是空文件夹, 也不是本命令未完成的副本: ";
inline constexpr const char kOutputOtherCopy[] =
    "输出文件夹中是另一个未完成的副本 (来自其他路径或用了其他选项), 请用原来的命令完成它或换一个文件夹: ";
inline constexpr const char kOutputNotFolder[] = "输出路径已存在且不是文件夹: ";
inline constexpr const char kOutputExists[] = "输出文件已存在, 不会覆盖: ";
inline constexpr const char kOutputInside[] = "输出路径与要处理的路径相同或互相包含: ";
inline constexpr const char kOutputNoParent[] = "输出路径的上级文件夹不存在: ";
inline constexpr const char kNotCopied[] = "不是普通文件 (管道、套接字或设备), 未复制: ";
inline constexpr const char kCopyUnfinished[] = "副本尚未完成; 再次运行同一命令即可完成。";

// The confirmation, as in the program's dialog.
inline constexpr const char kWarning[] = "注意: 此操作将不可恢复,请先确认以下文件夹是否正确。";
inline constexpr const char kConfirmPrompt[] = "确定 (y) / 取消 (N)? [y/N] ";
inline constexpr const char kNothingChanged[] = "已取消, 未改动任何文件。";

inline constexpr const char kWouldChange[] = "将改变";
inline constexpr const char kCleaned[] = "已清理";
inline constexpr const char kUnchanged[] = "未改变";
inline constexpr const char kSkipped[] = "跳过 (含零字节)";
inline constexpr const char kSkippedHardLinks[] = "跳过 (有多个硬链接)";
inline constexpr const char kSkippedLink[] = "跳过 (符号链接)";
inline constexpr const char kSkippedNotRegular[] = "跳过 (不是普通文件)";
inline constexpr const char kLeftExcluded[] = "跳过 (--exclude 排除)";
inline constexpr const char kLeftVersionControl[] = "跳过 (版本控制文件夹)";
inline constexpr const char kLeftNotSelected[] = "跳过 (后缀不在处理之列)";
inline constexpr const char kWouldDelete[] = "将删除";
inline constexpr const char kDeleted[] = "已删除";
inline constexpr const char kCopied[] = "已复制";
inline constexpr const char kTemporary[] = "清除临时文件";
inline constexpr const char kFolder[] = "文件夹";
inline constexpr const char kFailures[] = "失败:";

inline constexpr const char kInterrupted[] = "已中断: 没有再开始新的文件, 其余文件未处理。";
// Written from a signal handler, so a plain array.
inline constexpr const char kStoppedAtOnce[] =
    "\n已立即中断: 所有文件都完整, 但可能留下临时文件, 下次处理该文件夹时会清除。\n";

// The filter's streams, as failure texts name them.
inline constexpr const char kStdinName[] = "标准输入";
inline constexpr const char kStdoutName[] = "标准输出";
inline constexpr const char kHeldFileName[] = "标准输入的临时文件";
inline constexpr const char kLateZeroByte[] =
    "标准输入在第一个 1 MB 之后才出现零字节; 已输出的文本不完整。请把它存为文件再处理。";
inline constexpr const char kLateNotUtf8[] =
    "标准输入的第一个 1 MB 是 UTF-8, 其后却不是; 已输出的文本不完整。请把它存为文件再处理。";

inline constexpr const char kProgress[] = "请等待‥‥‥ 正在处理中";
inline constexpr const char kDryRunNote[] = "(试运行, 未改动任何文件)";

}  // namespace gorvane::cli::msg
