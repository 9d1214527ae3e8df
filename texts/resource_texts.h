/* The texts of the window's resources (dialogs, menu, string table), as macros: the resource
   script includes this file as well as texts.h, so that the window and the web page show the
   same words. Plain C, for the resource compiler. UTF-8 here; see texts.h for how each build
   encodes them. */
#pragma once

#include "quorvan_version.h"

#define QUORVAN_TEXT_CAPTION "Quorvan"

#define QUORVAN_TEXT_MENU_FILE "文件(&F)"
#define QUORVAN_TEXT_MENU_TOPMOST "窗口总在最前面(&T)"
#define QUORVAN_TEXT_MENU_SAVE "保存转换结果(&S)"
#define QUORVAN_TEXT_MENU_EXIT "退出(&X)"
#define QUORVAN_TEXT_MENU_EDIT "编辑(&E)"
#define QUORVAN_TEXT_MENU_COPY "复制(&C)   Ctrl+C"
#define QUORVAN_TEXT_MENU_PASTE "粘贴(&P)   Ctrl+V"
#define QUORVAN_TEXT_MENU_HELP "帮助(&H)"
#define QUORVAN_TEXT_MENU_VIEW_HELP "查看帮助(&V)"
#define QUORVAN_TEXT_MENU_ABOUT "关于Quorvan(&A)"
#define QUORVAN_TEXT_SYSTEM_MENU_ABOUT "关于 Quorvan(&A)..."

#define QUORVAN_TEXT_BASE_LABEL "选择进制(&B)"
#define QUORVAN_TEXT_GROUP "数字分组"
#define QUORVAN_TEXT_CLEAR "清除"

#define QUORVAN_TEXT_ABOUT_CAPTION "关于 Quorvan"
#define QUORVAN_TEXT_ABOUT_LINE "Quorvan " QUORVAN_VERSION " 版"
#define QUORVAN_TEXT_ABOUT_OK "确定"
#define QUORVAN_TEXT_HELP_CAPTION "帮助与说明"
#define QUORVAN_TEXT_HELP_CLOSE "关闭"
