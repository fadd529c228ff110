// The far-heap and static constructors of the controls.
#include <set>

#include "dialogs/button.h"
#include "dialogs/edit_field.h"
#include "dialogs/list_control.h"
#include "platform/dos/dos_heap.h"
#include "testsupport/screen_fixture.h"

namespace dialogs_test {
namespace {

using namespace dialogs;

class DlgConstructorsTest : public ScreenTest {
 protected:
  // One test lowers the heap's limit; without this reset the limit would carry over into the tests
  // that follow.
  void TearDown() override { dos::heap_reset_capacities(); }
  Window window;
  // The null pointer ends the list, so a list built on it counts two entries.
  const char* texts[3] = {"one", "two", nullptr};
  char buffer[9] = "";
};

TEST_F(DlgConstructorsTest, HeapConstructorsFillBothRecords) {
  DialogItem* list = NewList(&window, 1, 1, "", texts, 4);
  DialogItem* edit = NewEdit(&window, 1, 2, "", buffer, 8);
  DialogItem* button = NewButton(&window, 1, 3, " OK ", 10);
  ASSERT_TRUE(list && edit && button);
  EXPECT_EQ(list->type, kItemList);
  EXPECT_EQ(static_cast<ListData*>(list->data)->count, 2);
  EXPECT_EQ(edit->type, kItemEdit);
  EXPECT_EQ(static_cast<EditData*>(edit->data)->width, 8);
  EXPECT_EQ(button->type, kItemButton);
  EXPECT_EQ(static_cast<ButtonData*>(button->data)->hot_key, 10);
  EXPECT_EQ(dos::heap_source(list), dos::HeapSource::Far);
  // Each control is two heap blocks. The record goes first because its address is read from the
  // item.
  for (DialogItem* it : {list, edit, button}) {
    dos::heap_free(it->data);
    dos::heap_free(it);
  }
}

TEST_F(DlgConstructorsTest, HeapConstructorsGiveNullWhenMemoryRunsOut) {
  // Leaves room for the size of one DialogItem, which is too little for an item and its record
  // together. The constructors must therefore fail and give back whatever they had obtained.
  dos::heap_set_capacity(dos::HeapSource::Far, dos::heap_in_use(dos::HeapSource::Far) + sizeof(DialogItem));
  EXPECT_EQ(NewList(&window, 1, 1, "", texts, 4), nullptr);
  EXPECT_EQ(NewEdit(&window, 1, 1, "", buffer, 8), nullptr);
  EXPECT_EQ(NewButton(&window, 1, 1, " OK ", 10), nullptr);
  EXPECT_EQ(dos::heap_blocks_out(dos::HeapSource::Far), 0u);  // nothing half-made is left behind
}

TEST_F(DlgConstructorsTest, StaticButtonsReuseElevenRecordsAndSixteenItems) {
  // Sets drop repeated addresses, so their sizes count the distinct records and items handed out.
  std::set<void*> records, items;
  DialogItem* first = NewButtonStatic(&window, 0, 0, "a", 'a');
  void* first_record = first->data;
  records.insert(first->data);
  items.insert(first);
  for (int i = 1; i < 11; ++i) {
    DialogItem* it = NewButtonStatic(&window, 0, 0, "b", 'b');
    records.insert(it->data);
    items.insert(it);
  }
  EXPECT_EQ(records.size(), 11u);
  DialogItem* twelfth = NewButtonStatic(&window, 0, 0, "c", 'c');
  EXPECT_EQ(twelfth->data, first_record);  // the first button's record is overwritten
  EXPECT_EQ(static_cast<ButtonData*>(first_record)->hot_key, 'c');
  items.insert(twelfth);
  // Edit fields draw on the same ring of items as buttons: 12 buttons and 4 fields use up all 16,
  // and the next control gets the first item again.
  for (int i = 0; i < 4; ++i) items.insert(NewEditStatic(&window, 0, 0, "", buffer, 8));
  EXPECT_EQ(items.size(), 16u);
  EXPECT_EQ(NewListStatic(&window, 0, 0, "", texts, 2), first);  // the ring of items comes round
}

TEST_F(DlgConstructorsTest, StaticListsShareOneRecord) {
  DialogItem* a = NewListStatic(&window, 0, 0, "", texts, 2);
  DialogItem* b = NewListStatic(&window, 0, 0, "", texts, 3);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->data, b->data);
  // The second call asked for 3 rows and the first list now shows 3 too, so two static lists
  // cannot be in use together.
  EXPECT_EQ(static_cast<ListData*>(a->data)->rows, 3);
}

}  // namespace
}  // namespace dialogs_test
