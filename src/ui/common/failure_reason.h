#pragma once

// The reason shown after "…できませんでした:" when a file could not be written, read or
// replaced: the system's own description of the failure, except for a file that another program
// holds open (EBUSY), for a save that found the vault file replaced by a vault set up anew on
// another PC, for a vault file that a sync client is still writing and for a merge that the
// backup folder could not secure: these get messages of their own saying what happened and what
// to do.

#include <QString>
#include <exception>

namespace kiv::ui {

// Another program (antivirus, a sync client, the search indexer) has the file open.
extern const QString FILE_BUSY_TEXT;
// A save found the vault file replaced by a vault under another data key and wrote nothing.
extern const QString OTHER_VAULT_TEXT;
// The vault file stayed unreadable or kept changing (a sync client writing it) however long the
// store waited; nothing was written.
extern const QString VAULT_FILE_UNSETTLED_TEXT;
// A merge would have taken something away while the backup folder could not be written; nothing
// was taken in.
extern const QString BACKUPS_UNAVAILABLE_TEXT;

// FILE_BUSY_TEXT and, on the next line, e.what() for a std::system_error whose code means "busy";
// OTHER_VAULT_TEXT for merge::OtherVaultNotMerged, VAULT_FILE_UNSETTLED_TEXT for
// merge::VaultFileBusy, BACKUPS_UNAVAILABLE_TEXT for merge::BackupsUnavailable; e.what() for any
// other failure; "不明なエラー" when that is empty.
QString failure_reason(const std::exception& e);

}  // namespace kiv::ui
