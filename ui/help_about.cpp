/*
 * Ties the usage text and the version window to their dialog templates; the text reaches its
 * control through DoDataExchange.
 */
#include "ui/help_about.h"

#include "res/resource.h"
#include "texts/texts.h"

namespace quorvan::ui {

CHelpDlg::CHelpDlg() : Dialog(IDD_HELP), m_strHelp(texts::HelpText()) {}

void CHelpDlg::DoDataExchange(DataExchange& exchange) { exchange.Text(IDC_HELP_TEXT, m_strHelp); }

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX) {}

}  // namespace quorvan::ui
