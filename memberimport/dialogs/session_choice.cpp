#include "memberimport/dialogs/session_choice.h"

#include <cstdio>
#include <cstring>

#include "dialogs/mouse.h"
#include "dialogs/progress_message.h"
#include "dialogs/screen_host.h"
#include "memberimport/dialogs/session_dialogs.h"
#include "memberimport/session/session_records.h"
#include "platform/dos/dos_find.h"
#include "platform/screen/keyboard.h"

namespace memberimport {

namespace {

constexpr int kSessionGroup = 15;
constexpr int kNameId = 5;
constexpr int kPasswordId = 6;

// One offered session.
struct SessionEntry {
  char file_name[kSessionFileNameMax + 1];
  char session_name[kSessionNameSize];
  char password[kSessionPasswordSize];
};

void Log(const SessionChoiceHost& host, const std::string& text) {
  if (host.write_log) host.write_log(text);
}

void ShowPadded(const char* format, const char* text) {
  char line[80];
  std::snprintf(line, sizeof line, format, text);
  dialogs::ShowMessage(-1, line);
}

// Fills the entries from the directory's session files, in the order of
// the directory search; returns how many were filled.
int ReadSessionList(const std::string& dir, SessionEntry* entries, OldSessionImage& image) {
  dos::FindData found;
  int count = 0;
  for (int r = dos::find_first(dir + "*.qv", 0, &found); r == dos::kOk && count < kMaxSessionEntries;
       r = dos::find_next(&found)) {
    // A longer name is no DOS name: the fixed entry could not hold it.
    if (found.name.size() > static_cast<std::size_t>(kSessionFileNameMax)) continue;
    SessionEntry& e = entries[count];
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.file_name, found.name.data(), found.name.size());
    dos::Handle file = -1;
    if (dos::open(dir + found.name, dos::Access::Read, &file) != dos::kOk) continue;
    FindSessionRecord(file, image, kSessionGroup, kNameId, e.session_name, sizeof e.session_name);
    // The password is searched from where the name's search stopped; a file
    // that holds it before the name is searched again from its start, so
    // that the order of the records can never leave a session's password
    // unasked.
    if (!FindSessionRecord(file, image, kSessionGroup, kPasswordId, e.password, sizeof e.password) &&
        dos::seek(file, 0, dos::Whence::Begin, nullptr) == dos::kOk)
      FindSessionRecord(file, image, kSessionGroup, kPasswordId, e.password, sizeof e.password);
    dos::close(file);
    ++count;
  }
  return count;
}

}  // namespace

void ShowIncorrectPassword() {
  ShowPadded("%-22s", "Incorrect Password");
  const bool pointer = dialogs::screen_host().have_mouse != 0;
  if (pointer) dialogs::MouseShow();
  // Without a terminal or key script the keyboard ends this wait.
  while (!kbd::key_waiting() && !dialogs::MouseLeftDown()) {}
  if (pointer) dialogs::MouseHide();
  // The press that dismissed the message must not also be taken by the
  // next dialog as a click.
  dialogs::MouseWaitLeftRelease();
}

void ClearSecret(void* buffer, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(buffer);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

bool CheckPassword(char* typed, int size, const char* stored) {
  const bool equal = std::strcmp(typed, stored) == 0;
  ClearSecret(typed, static_cast<std::size_t>(size));
  return equal;
}

std::int16_t FindSessionRecord(dos::Handle file, OldSessionImage& image, int group, int id, char* dest,
                               int n) {
  const SessionField field = OldSessionLayout(image, group, id);
  if (!field.data) return 0;
  SessionRecordHeader h;
  while (TransferRecordHeader(file, &h)) {
    if (h.group != group || h.id != id) {
      if (!SkipRecordBytes(file, h.size)) return 0;
      continue;
    }
    if (h.size != field.size) {
      SkipRecordBytes(file, h.size);
      return 0;
    }
    if (!TransferRecordData(file, field.data, field.size)) return 0;
    int i = 0;
    for (; i < n - 1 && i < field.size && field.data[i] != 0; ++i) dest[i] = static_cast<char>(field.data[i]);
    if (n > 0) dest[i] = '\0';
    return 1;
  }
  return 0;
}

std::int16_t ChooseOldSession(const std::string& dir, std::string* chosen, const SessionChoiceHost& host) {
  chosen->clear();
  ShowPadded("%-40s", "Reading Tessaloranthe 1.12 files ...");

  SessionEntry entries[kMaxSessionEntries];
  const int count = ReadSessionList(dir, entries, *host.image);
  for (int i = 0; i < count; ++i) {
    Log(host, std::string("Files Found ") + entries[i].file_name + "\n");
    Log(host, std::string("Session ") + entries[i].session_name + "\n");
  }
  if (count == 0) return host.result_no_session;

  const char* names[kMaxSessionEntries];
  for (int i = 0; i < count; ++i) names[i] = entries[i].session_name;
  static const char* const kNotices[] = {"You can only import one Tessaloranthe 1.12",
                                         "session into a Tessaloranthe 3.1 member.", nullptr};
  std::int16_t result = 0;
  const int r = ListChooserDialog(names, count, "QV Session Names", kNotices);
  if (r < 0 || r >= count) {
    result = host.result_cancelled;
  } else {
    *chosen = entries[r].file_name;
    for (;;) {
      char typed[kPasswordMaxLength + 1];
      if (PasswordDialog(typed) != 0) {
        ClearSecret(typed, sizeof typed);
        result = host.result_cancelled;
        break;
      }
      if (CheckPassword(typed, sizeof typed, entries[r].password)) break;
      ShowIncorrectPassword();
    }
  }
  // No copy of a stored password outlives the choice.
  for (int i = 0; i < count; ++i) ClearSecret(entries[i].password, sizeof entries[i].password);
  const SessionField stored = OldSessionLayout(*host.image, kSessionGroup, kPasswordId);
  ClearSecret(stored.data, static_cast<std::size_t>(stored.size));

  Log(host, "QV File found " + *chosen + "\n");
  if (result != 0) return result;

  const std::string workport = dir + "workport.por";
  if (dos::access(workport, dos::AccessTest::Exists) != dos::kOk && dos::make_dir(workport) != dos::kOk) {
    Log(host, "Cannot make the directory " + workport + "\n");
    return host.result_workport_failed;
  }
  return 0;
}

}  // namespace memberimport
