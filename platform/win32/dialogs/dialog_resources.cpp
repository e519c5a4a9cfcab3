// The table of dialog templates that resource modules register, by resource number.
#include <cstdint>

#include "platform/dialog_template.h"

namespace {

struct Entry {
  WORD id;
  // Only the pointer is kept, so the template must stay alive as long as it can be looked up.
  const DLGTEMPLATEDATA* dialog;
};

constexpr int kCapacity = 32;
Entry entries[kCapacity];
int entryCount = 0;

}  // namespace

BOOL WINAPI RegisterDialogTemplate(WORD id, const DLGTEMPLATEDATA* dialog) {
  if (!dialog) return FALSE;
  // A known id gets its new template in place, even when the table is full.
  for (int i = 0; i < entryCount; ++i)
    if (entries[i].id == id) {
      entries[i].dialog = dialog;
      return TRUE;
    }
  if (entryCount == kCapacity) return FALSE;
  entries[entryCount++] = Entry{id, dialog};
  return TRUE;
}

const DLGTEMPLATEDATA* WINAPI FindDialogTemplate(LPCSTR name) {
  // Only a number in the low 16 bits is looked up; a textual name finds nothing.
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  auto id = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  for (int i = 0; i < entryCount; ++i)
    if (entries[i].id == id) return entries[i].dialog;
  return nullptr;
}
