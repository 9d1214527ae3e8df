// The window's own texts, in GBK like every text of the program (the sources are UTF-8 and the
// build compiles narrow literals to GBK).
#pragma once

namespace quorvan::ui::texts {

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
inline constexpr char kOutOfMemory[] = "内存不足，转换未完成";

// The base list: the base right-aligned in two characters, then "进制".
inline constexpr char kBaseItemFormat[] = "%2d进制";

}  // namespace quorvan::ui::texts
