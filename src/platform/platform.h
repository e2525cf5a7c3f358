#ifndef PROXYSORT_PLATFORM_PLATFORM_H_
#define PROXYSORT_PLATFORM_PLATFORM_H_

// How the tool asks the system for what it needs, on POSIX and on Windows;
// the one place, besides the program's entry, that knows which it runs on.
// It offers:
//   File         files and the standard streams, read and written with one
//                system call each (file.h)
//   TableMemory  one block of memory for the tables, backed only where used
//                (table_memory.h)
//   showText     text for the user on its stream, a console, or a message
//                box when there is nowhere else to show it (console.h)
//   lastSystemError  the system's words for a failure (system_error.h)
//   Status       a failure held with its subject until it is reported
//                (status.h)
//   kPathSeparators  what ends a file name's folder part (path.h)
//   kManual      where the help sends a user for the manual (manual.h)
//   widened, narrowed  UTF-8 and Windows' UTF-16 (wide_text.h, Windows only)

#include "platform/console.h"
#include "platform/file.h"
#include "platform/manual.h"
#include "platform/path.h"
#include "platform/status.h"
#include "platform/system_error.h"
#include "platform/table_memory.h"
#include "platform/wide_text.h"

#endif  // PROXYSORT_PLATFORM_PLATFORM_H_
