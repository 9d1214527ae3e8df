// The converter's own texts. The sources are UTF-8; the build compiles narrow literals to GBK
// (-fexec-charset=GBK), the code page of every text of the program.
#pragma once

namespace quorvan::texts {

inline constexpr char kEnterValidData[] = "请输入有效数据";
inline constexpr char kGroupedOn[] = "数字分组显示";
inline constexpr char kGroupedOff[] = "数字不分组显示";

// sprintf formats of the conversion log entry and the conversion info line.
inline constexpr char kLogSourceFormat[] = " %d进制数:\n";
inline constexpr char kLogTargetFormat[] = " 转%d进制数:\n";
inline constexpr char kInfoFormat[] = "%d进制数转%d进制数";

}  // namespace quorvan::texts
