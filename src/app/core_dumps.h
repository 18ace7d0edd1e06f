#pragma once

namespace kiv::app {

// Keeps the process's memory (keys, decrypted entries, typed passwords) out of core files and
// crash reports. On POSIX systems the core file size limit becomes 0 and the process is marked
// not dumpable, which also refuses ptrace attachment by non-root processes. On Windows no error
// box holds a crashed process open (SetErrorMode), Windows Error Reporting leaves the heap out
// of its reports (WerSetFlags) and the program is excluded from reporting for the user
// (WerAddExcludedApplication). Called first thing at start. Returns false when any step failed
// (the program runs on).
bool disable_core_dumps();

}  // namespace kiv::app
