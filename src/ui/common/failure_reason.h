#pragma once

// The reason shown after "…できませんでした:" when a file could not be written, read or
// replaced. The common failures (no permission, a full disk, a read-only medium, a file or folder
// not found, a name too long, a file that another program holds open) are told in words of their
// own with the file they are about; so are a save that found the vault file replaced by a vault
// set up anew on another PC, a vault file that a sync client is still writing and a merge that
// the backup folder could not secure, which say what happened and what to do. The rare rest keep
// the system's own description.

#include <QString>
#include <exception>

namespace kiv::ui {

// Another program (antivirus, a sync client, the search indexer) has the file open.
extern const QString FILE_BUSY_TEXT;
// A save found the vault file replaced by a vault under another data key and wrote nothing.
extern const QString OTHER_VAULT_TEXT;
// The same for this vault under a data key changed on another PC, its new password not given.
extern const QString MASTER_CHANGED_TEXT;
// The vault file stayed unreadable or kept changing (a sync client writing it) however long the
// store waited; nothing was written.
extern const QString VAULT_FILE_UNSETTLED_TEXT;
// A merge would have taken something away while the backup folder could not be written; nothing
// was taken in.
extern const QString BACKUPS_UNAVAILABLE_TEXT;

// For a std::system_error whose code (an errno value, or a system code as files::errno_of_code
// reads it) is a common one: its reason, followed by the path in brackets when the failure names
// one (files::FileError, std::filesystem::filesystem_error), FILE_BUSY_TEXT for "busy", with the
// path on the next line. MASTER_CHANGED_TEXT for merge::MasterChangedNotMerged, OTHER_VAULT_TEXT
// for any other merge::OtherVaultNotMerged, VAULT_FILE_UNSETTLED_TEXT
// for merge::VaultFileBusy, BACKUPS_UNAVAILABLE_TEXT for merge::BackupsUnavailable; e.what() for
// any other failure; "不明なエラー" when that is empty.
QString failure_reason(const std::exception& e);

}  // namespace kiv::ui
