// The far-heap constructors of the controls take a DialogItem and the
// control's record from the far heap together: both or neither.
#pragma once

#include <new>

#include "dialogs/dialog.h"
#include "platform/dos/dos_heap.h"

namespace dialogs {

template <class Data>
bool NewItemRecords(DialogItem** item, Data** data) {
  void* i = dos::heap_alloc(dos::HeapSource::Far, sizeof(DialogItem));
  void* d = dos::heap_alloc(dos::HeapSource::Far, sizeof(Data));
  if (!i || !d) {
    dos::heap_free(i);
    dos::heap_free(d);
    return false;
  }
  *item = new (i) DialogItem;
  *data = new (d) Data;
  return true;
}

}  // namespace dialogs
