#pragma once

// The reason shown after "…できませんでした:" when a file could not be written, read or
// replaced: the system's own description of the failure, except for a file that another program
// holds open (EBUSY), which gets a message of its own saying what happened and what to do.

#include <QString>
#include <exception>

namespace kiv::ui {

// Another program (antivirus, a sync client, the search indexer) has the file open.
extern const QString FILE_BUSY_TEXT;

// FILE_BUSY_TEXT and, on the next line, e.what() for a std::system_error whose code means "busy";
// e.what() for any other failure; "不明なエラー" when that is empty.
QString failure_reason(const std::exception& e);

}  // namespace kiv::ui
