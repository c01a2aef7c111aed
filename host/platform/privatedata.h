#pragma once
// The program's data folder holds private data (the embedded service's database with
// password hashes and every student's name and phone, the diagnostic log, the token file),
// so it is its owner's alone: the folder 0700, what is in it 0600.

#include <QFileDevice>
#include <QString>

namespace privatedata {

// From here on, what the program creates is its owner's only (umask 077), so that no file
// of the data folder, the embedded service's included, is ever readable by others, even
// for a moment. Call first thing in main(), before any thread starts.
void restrictNewFiles();

// Permissions for files made for the user to keep or pass on (downloads, exports): what
// they got before restrictNewFiles(), from the user's own umask.
QFileDevice::Permissions sharedFilePermissions();

// The program's data folder (~/.local/share/Kavri/kavri-crm on Linux).
QString dataFolder();

// Creates `dir` if missing and makes it and everything inside its owner's only: group and
// other access is taken away, the owner's kept. Symbolic links are neither changed nor
// followed. False (with a warning logged) when the folder cannot be made or tightened.
bool secureFolder(const QString &dir);

} // namespace privatedata
