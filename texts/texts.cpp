/*
 * Builds the texts that need more than a constant and looks texts up by name. The lookup goes
 * through one table of names first, then turns to the two texts that functions assemble, and it
 * throws when neither has the name. Results are returned as std::string copies in the narrow
 * encoding of the build, so no caller holds a pointer into the tables. Nothing here changes after
 * start-up, and the functions can be called in any order.
 */
#include "texts/texts.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "quorvan_version.h"

namespace quorvan::texts {

std::string BaseListItem(int base) {
    // Sixteen bytes hold any base of two digits in either encoding: two for the number, four (GBK)
    // or six (UTF-8) for the two characters after it, and the final zero, so nine at most. A much
    // longer number would be cut off by snprintf, not overflow.
    char item[16];
    std::snprintf(item, sizeof item, kBaseItemFormat, base);
    return item;
}

std::string HelpText() {
    // The lines are broken by hand and continuation lines are indented with spaces, so rewording
    // one piece may mean moving the breaks in those after it. The last piece has no line end.
    static constexpr const char* kPieces[] = {
        "1.   本软件用于2进制到62进制之间实数的相互转换。\r\n\r\n",
        "2.   转换范围：整数位数、小数位数无限制。\r\n\r\n",
        "3.   使用方法：例如2进制数转10进制数，先选择转换前的进\r\n",
        "      制， 点击下拉列表框选择“2进制”， 在编辑框输入2进\r\n",
        "      制数，  然后选择转换后的进制，  点击下拉列表框选择\r\n",
        "      “10进制”， 转换结果将出现在编辑框。 状态栏右边显\r\n",
        "      示转换信息。\r\n\r\n",
        "4.   点击“数字分组”复选按钮，数字将采用空格分隔显示，\r\n",
        "      2进制数每四位数字一组， 其它进制数每三位数字一组。\r\n",
        "      状态栏左边显示分组状态，再次点击该按钮将取消分组。\r\n\r\n",
        "5.   输入与该进制数无关的字符时， 将发出鸣叫声并拒绝输\r\n",
        "      入该字符。\r\n\r\n",
        "6.   粘贴与该进制数无关的字符时， 将发出鸣叫声并拒绝粘\r\n",
        "      贴该字符，状态栏中间显示错误信息。\r\n\r\n",
        "7.   一次转换中小数点只允许输入一次， 当删除小数点后想\r\n",
        "      再次输入时应先点击“清除”按钮，然后重新输入。\r\n\r\n",
        "8.   按“Esc”键与点击“清除”按钮作用相同，可清除编辑\r\n",
        "      框数据和状态栏中间的错误提示信息。\r\n\r\n",
        "9.   当数据超出编辑框时可使用垂直滚动条查看。\r\n\r\n",
        "10. 文件菜单中的保存功能可将转换结果保存到文本文件。\r\n\r\n",
        "11. 11进制到62进制数的表示方法：10～35用大写字母A～Z\r\n\r\n",
        "      表示，36～61用小写字母a～z表示。\r\n\r\n",
        "12. 如有建议或者疑问请联系作者：\r\n",
        "      请阅读 Quorvan 项目中的 README.md 文件，\r\n",
        "      其中写明了提出建议和报告问题的方式。\r\n",
        "                                             谢谢使用！",
    };
    std::string text;
    for (const char* piece : kPieces) text += piece;
    return text;
}

// The preprocessor and the compiler join the version into this literal, so a new version number
// shows only after a rebuild.
std::string AboutText() { return QUORVAN_TEXT_ABOUT_LINE; }

std::string Named(std::string_view name) {
    // Keys are what callers pass, so renaming one breaks them at run time, not at compile time.
    // "menuCopy" and "menuPaste" are the field's context menu; the menu bar's entries, which show
    // the shortcut keys, are "menuCopyNumber" and "menuPasteNumber".
    static const std::pair<std::string_view, const char*> kNamed[] = {
        {"enterValidData", kEnterValidData},
        {"groupedOn", kGroupedOn},
        {"groupedOff", kGroupedOff},
        {"caption", kCaption},
        {"welcome", kWelcome},
        {"cleared", kCleared},
        {"changeRefusedCharacter", kChangeRefusedCharacter},
        {"changeSecondPoint", kChangeSecondPoint},
        {"pasteRefusedCharacter", kPasteRefusedCharacter},
        {"pasteSecondPoint", kPasteSecondPoint},
        {"conversionOutOfMemory", kConversionOutOfMemory},
        {"groupingOutOfMemory", kGroupingOutOfMemory},
        {"pasteOutOfMemory", kPasteOutOfMemory},
        {"checkOutOfMemory", kCheckOutOfMemory},
        {"copyOutOfMemory", kCopyOutOfMemory},
        {"saveOutOfMemory", kSaveOutOfMemory},
        {"editOutOfMemory", kEditOutOfMemory},
        {"otherOutOfMemory", kOtherOutOfMemory},
        {"conversionFailed", kConversionFailed},
        {"groupingFailed", kGroupingFailed},
        {"pasteFailed", kPasteFailed},
        {"checkFailed", kCheckFailed},
        {"otherFailed", kOtherFailed},
        {"resultsFileName", kResultsFileName},
        {"saveQuestion", kSaveQuestion},
        {"downloadKeptQuestion", kDownloadKeptQuestion},
        {"yes", kYes},
        {"no", kNo},
        {"menuUndo", kMenuUndo},
        {"menuCut", kMenuCut},
        {"menuCopy", kMenuCopy},
        {"menuPaste", kMenuPaste},
        {"menuDelete", kMenuDelete},
        {"menuSelectAll", kMenuSelectAll},
        {"numberFieldName", kNumberFieldName},
        {"menuBarName", kMenuBarName},
        {"clockName", kClockName},
        {"groupStateName", kGroupStateName},
        {"messageName", kMessageName},
        {"infoName", kInfoName},
        {"busyConverting", kBusyConverting},
        {"busyGrouping", kBusyGrouping},
        {"webDescription", kWebDescription},
        {"menuFile", QUORVAN_TEXT_MENU_FILE},
        {"menuTopmost", QUORVAN_TEXT_MENU_TOPMOST},
        {"menuSave", QUORVAN_TEXT_MENU_SAVE},
        {"menuExit", QUORVAN_TEXT_MENU_EXIT},
        {"menuEdit", QUORVAN_TEXT_MENU_EDIT},
        {"menuCopyNumber", QUORVAN_TEXT_MENU_COPY},
        {"menuPasteNumber", QUORVAN_TEXT_MENU_PASTE},
        {"menuHelp", QUORVAN_TEXT_MENU_HELP},
        {"menuViewHelp", QUORVAN_TEXT_MENU_VIEW_HELP},
        {"menuAbout", QUORVAN_TEXT_MENU_ABOUT},
        {"baseLabel", QUORVAN_TEXT_BASE_LABEL},
        {"group", QUORVAN_TEXT_GROUP},
        {"clear", QUORVAN_TEXT_CLEAR},
        {"aboutCaption", QUORVAN_TEXT_ABOUT_CAPTION},
        {"aboutOk", QUORVAN_TEXT_ABOUT_OK},
        {"helpCaption", QUORVAN_TEXT_HELP_CAPTION},
        {"helpClose", QUORVAN_TEXT_HELP_CLOSE},
    };
    // Names match exactly, case included, and the first match wins, so a duplicate key further
    // down would never be reached.
    for (const auto& [key, text] : kNamed) {
        if (key == name) return text;
    }
    // These two come from functions, so they are built only when asked for.
    if (name == "help") return HelpText();
    if (name == "about") return AboutText();
    throw std::out_of_range("no text is called '" + std::string(name) + "'");
}

}  // namespace quorvan::texts
