// Every text that Quorvan shows: the converter's, the window's and the web page's. The sources
// are UTF-8. GCC builds (Linux, Windows) compile narrow literals to GBK (-fexec-charset=GBK), the
// code page of the window and of the results file; the WebAssembly build (clang) keeps them
// UTF-8, the encoding of the page, which turns the results file into GBK itself.
#pragma once

#include <string>
#include <string_view>

#include "texts/resource_texts.h"

namespace quorvan::texts {

// ---- The converter ------------------------------------------------------------------------------
inline constexpr char kEnterValidData[] = "请输入有效数据";
inline constexpr char kGroupedOn[] = "数字分组显示";
inline constexpr char kGroupedOff[] = "数字不分组显示";
// sprintf formats of the conversion log entry and of the conversion info line.
inline constexpr char kLogSourceFormat[] = " %d进制数:\n";
inline constexpr char kLogTargetFormat[] = " 转%d进制数:\n";
inline constexpr char kInfoFormat[] = "%d进制数转%d进制数";

// ---- The session: status messages ---------------------------------------------------------------
inline constexpr char kCaption[] = QUORVAN_TEXT_CAPTION;
inline constexpr char kWelcome[] = "WELCOME TO USE !";
inline constexpr char kCleared[] = "清除数据";
// The change check and the Paste command each name a fault in their own words.
inline constexpr char kChangeRefusedCharacter[] = "请检查：粘贴数据有误！";
inline constexpr char kChangeSecondPoint[] = "请检查：小数点过多！";
inline constexpr char kPasteRefusedCharacter[] = "粘贴数据有误！请检查";
inline constexpr char kPasteSecondPoint[] = "粘贴小数点过多！请检查";
// What did not complete: out of memory, or any other failure.
inline constexpr char kConversionOutOfMemory[] = "内存不足，转换未完成";
inline constexpr char kGroupingOutOfMemory[] = "内存不足，分组未完成";
inline constexpr char kPasteOutOfMemory[] = "内存不足，粘贴未完成";
inline constexpr char kCheckOutOfMemory[] = "内存不足，输入检查未完成";
inline constexpr char kCopyOutOfMemory[] = "内存不足，复制未完成";
inline constexpr char kSaveOutOfMemory[] = "内存不足，保存未完成";
inline constexpr char kEditOutOfMemory[] = "内存不足，编辑未完成";
inline constexpr char kOtherOutOfMemory[] = "内存不足，操作未完成";
inline constexpr char kConversionFailed[] = "程序出错，转换未完成";
inline constexpr char kGroupingFailed[] = "程序出错，分组未完成";
inline constexpr char kPasteFailed[] = "程序出错，粘贴未完成";
inline constexpr char kCheckFailed[] = "程序出错，输入检查未完成";
inline constexpr char kOtherFailed[] = "程序出错，操作未完成";

// ---- The base list, the clock line, the results file --------------------------------------------
// A base list item: the base right-aligned in two characters, then "进制".
inline constexpr char kBaseItemFormat[] = "%2d进制";
inline constexpr char kClockFormat[] = "☆ %d年%02d月%02d日 %02d:%02d:%02d 星期%s ☆";
inline constexpr const char* kWeekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};
// The header above the conversion log, filled with the clock text.
inline constexpr char kResultsHeaderFormat[] = " 转换日期:\t %s\n 转换结果:\n\n";
inline constexpr char kResultsFileName[] = "转换结果.txt";

// ---- Saving and leaving -------------------------------------------------------------------------
inline constexpr char kSaveQuestion[] = "是否保存转换结果？";
// The web page's question once the results file has gone out as a download, which the page
// cannot see kept or not, and its answers.
inline constexpr char kDownloadKeptQuestion[] = "转换结果文件是否已保存？";
inline constexpr char kYes[] = "是(&Y)";
inline constexpr char kNo[] = "否(&N)";
// A failed save: the head, the file's path, the reason, the tail.
inline constexpr char kSaveFailedHead[] = "转换结果未能保存到文件：\n";
inline constexpr char kSaveFailedReason[] = "\n\n原因：";
inline constexpr char kSaveFailedTail[] = "\n\n转换结果仍然保留，可以再次保存。";
// The reasons, by the error the system gave.
inline constexpr char kSaveNoSpace[] = "磁盘空间不足。";
inline constexpr char kSaveNoPermission[] = "没有写入该文件的权限，或文件为只读。";
inline constexpr char kSaveReadOnlyDisk[] = "磁盘是只读的。";
inline constexpr char kSaveNoFolder[] = "找不到文件夹。";
inline constexpr char kSaveBadName[] = "文件名无效。";
inline constexpr char kSaveDeviceError[] = "读写设备出错。";
inline constexpr char kSaveTooManyFiles[] = "打开的文件过多。";
inline constexpr char kSaveIncomplete[] = "写入未能完成。";
inline constexpr char kSaveSystemErrorFormat[] = "系统错误代码 %d。";

// ---- The number field's context menu ------------------------------------------------------------
inline constexpr char kMenuUndo[] = "撤消(&U)";
inline constexpr char kMenuCut[] = "剪切(&T)";
inline constexpr char kMenuCopy[] = "复制(&C)";
inline constexpr char kMenuPaste[] = "粘贴(&P)";
inline constexpr char kMenuDelete[] = "删除(&D)";
inline constexpr char kMenuSelectAll[] = "全选(&A)";

// ---- Names that assistive technology reads ------------------------------------------------------
inline constexpr char kNumberFieldName[] = "数字";
inline constexpr char kMenuBarName[] = "菜单";
inline constexpr char kClockName[] = "日期时间";
inline constexpr char kGroupStateName[] = "分组状态";
inline constexpr char kMessageName[] = "提示信息";
inline constexpr char kInfoName[] = "转换信息";
// The web page's busy indicator.
inline constexpr char kBusyConverting[] = "正在转换…";
inline constexpr char kBusyGrouping[] = "正在分组…";
// The web page's description: its metadata and the installed app's.
inline constexpr char kWebDescription[] =
    "2 到 62 进制之间转换实数，整数部分与小数部分任意长，逐位精确";

// The base list's item for `base`, e.g. " 2进制", "16进制".
std::string BaseListItem(int base);
// The usage text of the Help window, with CR LF line ends.
std::string HelpText();
// The version line of the About window, e.g. "Quorvan 5.5.0.3 版".
std::string AboutText();

// The text called `name` (the names are listed in texts.cpp; the web page asks by name). An
// unknown name is a mistake in the caller: it throws std::out_of_range, never gives "".
std::string Named(std::string_view name);

}  // namespace quorvan::texts
