// The choice of one older-version session in mode "w": the user picks it
// from the ".qv" files of the import directory and types its password;
// then the directory "workport.por" is made for the embedded portfolio
// files that the session conversion extracts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "memberimport/session/session_layout.h"
#include "platform/dos/dos_file.h"

namespace memberimport {

// At most this many sessions are offered.
constexpr int kMaxSessionEntries = 20;
// A session file's name without directory: at most 12 characters (DOS 8.3).
constexpr int kSessionFileNameMax = 12;

// What the program hands the choice.
struct SessionChoiceHost {
  // The image that the session records are read into.
  OldSessionImage* image = &TheSessionImage();
  // Writes a text with its own line ends into the program's log stream;
  // empty while the log is not open.
  std::function<void(const std::string& text)> write_log;
  // The program's result codes for the three failures.
  std::int16_t result_workport_failed = 2;
  std::int16_t result_no_session = 12;
  std::int16_t result_cancelled = 13;
};

// Searches forward from the file's position for the record (group, id).
// Found with the field's size: its data is read into the pair's field of
// the image and copied as text into dest (at most n - 1 characters and a
// NUL); 1. Found with another size, or the end of the file: dest unchanged;
// 0. Every other record, and a found one of another size, is skipped by its
// size, so a following search goes on at the next record header.
std::int16_t FindSessionRecord(dos::Handle file, OldSessionImage& image, int group, int id, char* dest,
                               int n);

// The one place where a typed password is compared with a session's
// stored one: exactly, case-sensitively (an empty stored password accepts
// an empty entry). The typed buffer (size bytes) is cleared afterwards,
// whatever the outcome.
bool CheckPassword(char* typed, int size, const char* stored);

// Clears a buffer that held a secret, in a way the compiler keeps.
void ClearSecret(void* buffer, std::size_t size);

// "Incorrect Password" in the Message window until a key is waiting or the
// left mouse button is pressed. The key is not read: it becomes the first
// key of the next password dialog. A press is followed to its release, so
// the next dialog does not take it as a click.
void ShowIncorrectPassword();

// Lists the sessions of `dir` (a prefix of file names ending with the path
// separator), lets the user choose one and asks for its password until it
// is typed right. Returns 0 with the file's name in *chosen; the host's
// codes for no session file (none found or none that opens), a cancel (in
// the list or the password dialog), or "workport.por" that cannot be made.
std::int16_t ChooseOldSession(const std::string& dir, std::string* chosen, const SessionChoiceHost& host);

}  // namespace memberimport
