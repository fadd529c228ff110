// The dialogs in which the user checks every security of the open
// security-info file: the verify list, the edit dialog, the type and class
// pickers and the message boxes, on the text-window dialog library.
#pragma once

#include <string>

#include "dialogs/dialog.h"
#include "dialogs/window.h"
#include "portimport/framework/security_info.h"

namespace portimport {

// 0 when the user confirmed a complete list (OK), -1 when cancelled. kind:
// 'T', 'M' or 'Q'; the directory plays no part.
int VerifySecuritiesInDialogs(const std::string& directory, char kind);

// Installs VerifySecuritiesInDialogs as the readers' verify step, the
// importers' screen detection, and a cancel (result 5) for a run whose
// dialogs can get no more input or that SIGHUP, SIGINT or SIGTERM ends.
// For the programs' main.
void InstallVerifyDialogs();

// The pieces, for the program's own use and for tests.
void DrawSecurityListHeader();
void FillSecurityLines(const char** items, std::int16_t top);
int EditSecurity(dialogs::Window* parent, SecurityInfoRecord* rec);
int PickFromList(const char* title, const char* const* texts, int current, dialogs::Window* parent);
int ImportMessageBox(dialogs::Window* parent, const char* title, const char* const* lines);
void ShowIncompleteBox(dialogs::Window* window);
void ShowVerifyIntro(dialogs::Window* window, char kind);
// The list window of the verify dialog (one per program).
dialogs::Window* SecurityListWindow();

}  // namespace portimport
