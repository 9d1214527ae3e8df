// The two small windows that the main window opens: the usage text and the version.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace quorvan::ui {

class CHelpDlg final : public Dialog {
  public:
    CHelpDlg();

  private:
    void DoDataExchange(DataExchange& exchange) override;
    std::optional<INT_PTR> Dispatch(UINT, WPARAM, LPARAM) override { return std::nullopt; }

    std::string m_strHelp;
};

class CAboutDlg final : public Dialog {
  public:
    CAboutDlg();

  private:
    std::optional<INT_PTR> Dispatch(UINT, WPARAM, LPARAM) override { return std::nullopt; }
};

}  // namespace quorvan::ui
