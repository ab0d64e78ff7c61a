#include "winfw/message_map.h"

namespace gorvane {

const MessageMap CCmdTarget::kMessageMap{nullptr, {}};

const MessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
  for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
    for (const MessageMapEntry& e : map->entries) {
      if (e.message == message && e.code == code && e.id == id) return &e;
    }
  }
  return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code) {
  const MessageMapEntry* e = FindEntry(WM_COMMAND, code, id);
  if (e == nullptr || e->handler == nullptr) return false;
  (this->*(e->handler))();
  return true;
}

}  // namespace gorvane
