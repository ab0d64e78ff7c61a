// The application object: starts the main dialog and ends the program with it.
#pragma once

#include "winfw/win_app.h"

namespace gorvane {

class CGorvaneApp : public CWinApp {
 public:
  CGorvaneApp() : CWinApp(nullptr) {}
  // Runs the main dialog modally; always FALSE, so the program ends with the dialog.
  BOOL InitInstance() override;

  const MessageMap* GetMessageMap() const override { return &kMessageMap; }
  static const MessageMap kMessageMap;
};

}  // namespace gorvane
