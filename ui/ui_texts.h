// The window's own texts, in GBK like every text of the program (the sources are UTF-8 and the
// build compiles narrow literals to GBK).
#pragma once

namespace quorvan::ui::window_texts {

inline constexpr char kCaption[] = "Quorvan";
inline constexpr char kWelcome[] = "WELCOME TO USE !";
inline constexpr char kCleared[] = "清除数据";

// The change check and the Paste command each name a fault in their own words.
inline constexpr char kChangeRefusedCharacter[] = "请检查：粘贴数据有误！";
inline constexpr char kChangeSecondPoint[] = "请检查：小数点过多！";
inline constexpr char kPasteRefusedCharacter[] = "粘贴数据有误！请检查";
inline constexpr char kPasteSecondPoint[] = "粘贴小数点过多！请检查";

inline constexpr char kSaveQuestion[] = "是否保存转换结果？";
// A failed save: the head, the file's path, the reason, the tail.
inline constexpr char kSaveFailedHead[] = "转换结果未能保存到文件：\n";
inline constexpr char kSaveFailedReason[] = "\n\n原因：";
inline constexpr char kSaveFailedTail[] = "\n\n转换结果仍然保留，可以再次保存。";
// Out of memory: what did not complete.
inline constexpr char kOutOfMemory[] = "内存不足，转换未完成";
inline constexpr char kGroupingOutOfMemory[] = "内存不足，分组未完成";
inline constexpr char kPasteOutOfMemory[] = "内存不足，粘贴未完成";
inline constexpr char kCheckOutOfMemory[] = "内存不足，输入检查未完成";
inline constexpr char kCopyOutOfMemory[] = "内存不足，复制未完成";
inline constexpr char kSaveOutOfMemory[] = "内存不足，保存未完成";
inline constexpr char kEditOutOfMemory[] = "内存不足，编辑未完成";
inline constexpr char kOtherOutOfMemory[] = "内存不足，操作未完成";

// The number field's context menu.
inline constexpr char kMenuUndo[] = "撤消(&U)";
inline constexpr char kMenuCut[] = "剪切(&T)";
inline constexpr char kMenuCopy[] = "复制(&C)";
inline constexpr char kMenuPaste[] = "粘贴(&P)";
inline constexpr char kMenuDelete[] = "删除(&D)";
inline constexpr char kMenuSelectAll[] = "全选(&A)";

// The base list: the base right-aligned in two characters, then "进制".
inline constexpr char kBaseItemFormat[] = "%2d进制";

}  // namespace quorvan::ui::window_texts
