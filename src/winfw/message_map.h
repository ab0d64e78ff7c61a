// Message maps: each class lists the messages and commands it handles in a static
// table chained to its base class's table, the way the rest of the program expects
// handlers to be bound.
#pragma once

#include <windows.h>

#include <span>

namespace gorvane {

class CCmdTarget;

using AFX_PMSG = void (CCmdTarget::*)();
using AFX_PMSG_CURSOR = HCURSOR (CCmdTarget::*)();

struct MessageMapEntry {
  UINT message;                    // WM_COMMAND for commands and control notifications
  UINT code;                       // notification code; 0 (BN_CLICKED) for a plain command
  UINT id;                         // command or control id; 0 for other messages
  AFX_PMSG handler;                // set for handlers without a result
  AFX_PMSG_CURSOR cursor_handler;  // set for WM_QUERYDRAGICON-style handlers
};

struct MessageMap {
  const MessageMap* base;
  std::span<const MessageMapEntry> entries;
};

template <class T>
MessageMapEntry OnCommandEntry(UINT id, void (T::*handler)()) {
  return {WM_COMMAND, 0, id, static_cast<AFX_PMSG>(handler), nullptr};
}
template <class T>
MessageMapEntry OnNotifyEntry(UINT code, UINT id, void (T::*handler)()) {
  return {WM_COMMAND, code, id, static_cast<AFX_PMSG>(handler), nullptr};
}
template <class T>
MessageMapEntry OnMessageEntry(UINT message, void (T::*handler)()) {
  return {message, 0, 0, static_cast<AFX_PMSG>(handler), nullptr};
}
template <class T>
MessageMapEntry OnCursorEntry(UINT message, HCURSOR (T::*handler)()) {
  return {message, 0, 0, nullptr, static_cast<AFX_PMSG_CURSOR>(handler)};
}

// Anything that handles commands: the application object and the windows.
class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  virtual const MessageMap* GetMessageMap() const { return &kMessageMap; }
  // Runs the handler bound to the command; false when this object has none.
  bool OnCmdMsg(UINT id, UINT code);
  // The entry for a message in this object's map or its bases' maps.
  const MessageMapEntry* FindEntry(UINT message, UINT code, UINT id) const;

  static const MessageMap kMessageMap;
};

}  // namespace gorvane
