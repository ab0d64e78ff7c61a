// Compiled with -fexec-charset=GB18030: these literals come out in code page 936.
#include "ui/ui_texts.h"

namespace gorvane {

const char kInstructionText[] = "请先打开操作文件夹，默认包含子目录，对 *.C 和 *.CPP 文件操作，删除行注释。";
const char kBusyText[] = "请等待‥‥‥ 正在处理中";
const char kBrowseTitle[] = "选择文件夹";
const char kTitleFontFace[] = "黑体";

}  // namespace gorvane
